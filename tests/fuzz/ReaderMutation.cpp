// Mutation runs of the program's readers of outside input, run on demand (not
// a test; build the check preset for the sanitizers, or release to time).
//
//   cvmutate seeds DIR
//       writes seeds the project makes itself (native and older score files,
//       a notes clipboard block, a score template, library files, pictures,
//       a news feed) into DIR.
//   cvmutate READER SEED... [--seconds N] [--random N] [--slow MS] [--keep DIR]
//       mutates the seeds (bit flips, bytes set, put in, taken out, ranges
//       repeated, spliced from another seed, counts made huge, numbers of a
//       text made extreme) and gives each input to the reader for N seconds
//       (default 120). Each input is in DIR/current-READER first, so the input
//       a sanitizer stops at is kept; inputs slower than MS milliseconds
//       (default 2000) are kept as DIR/slow-READER-K. The last line counts
//       the inputs tried, read and refused.
//   cvmutate READER FILE... --replay
//       gives each file once to the reader, as it is, and times it.
//
// Readers: score legacy musicxml midi library lists settings language help
// markup news lessons template picture clipboard.

#include "controls/LanguageFile.h"
#include "dialogs/NewComposition.h"
#include "help/MarkupView.h"
#include "help/RssReader.h"
#include "help/TicherModule.h"
#include "help/XMLHelp.h"
#include "libraries/ChordDescription.h"
#include "libraries/Guitars.h"
#include "libraries/Instruments.h"
#include "libraries/SymbolDescription.h"
#include "libraries/Template.h"
#include "libraries/Tones.h"
#include "libraries/Transports.h"
#include "palettes/DrumStyles.h"
#include "platform/Canvas.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtScreenCanvas.h"
#include "platform/Stream.h"
#include "platform/StringList.h"
#include "score/model/items/Image.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "score/ui/TermList.h"
#include "services/ProgramSettings.h"

#include "LegacyWriter.h"
#include "ScoreFileSamples.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace ReaderMutationCases {

using TBytes = std::vector<uint8_t>;

// A file that cannot be opened gives no bytes. The buffer iterators copy each byte as it is, where
// formatted reading would skip white space.
TBytes ReadBytes(const fs::path& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& Path, const TBytes& Bytes)
{
    // Truncating matters because the same path is written for input after input, and the rest of a
    // longer one must not stay behind. The stream closes on return, so the reader that opens the
    // file next finds it complete.
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

TBytes BytesOf(const std::string& Text) { return TBytes(Text.begin(), Text.end()); }

// ---- mutations ----

class TMutator {
public:
    // Only a reference to the seeds is kept, so the vector must outlive the mutator and must not
    // change meanwhile. Mutate and the splicing edit both index it and need at least one seed.
    TMutator(const std::vector<TBytes>& Seeds, unsigned Random) : FSeeds(Seeds), FRandom(Random) {}

    // Gives a number from 0 to N - 1, and 0 for N = 0, where the distribution would have no valid
    // range. A caller that uses the result as an index has to rule out an empty range itself.
    size_t Pick(size_t N) { return N ? std::uniform_int_distribution<size_t>(0, N - 1)(FRandom) : 0; }

    TBytes Mutate(size_t Seed)
    {
        // Works on a copy, so each input starts from an intact seed. The one to four edits build
        // on each other: a count raised by one may be cut in half by the next.
        TBytes b = FSeeds[Seed];
        const size_t edits = 1 + Pick(4);
        for (size_t e = 0; e < edits; ++e) Edit(b);
        return b;
    }

private:
    // Makes one change of eleven kinds with equal chance. Some picks change nothing, for example a
    // bit flip at the very end, so an input can equal its seed.
    void Edit(TBytes& B)
    {
        static const uint8_t interesting[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, 0x3C, 0x3E, 0x22, 0x0A, 0x3D, 0x5B};
        static const char* const numbers[] = {
            "2147483647", "-2147483648", "4294967296", "65536", "99999999999999999999",
            "1e308",      "nan",         "-1",         "0",     "32768"};
        static const uint64_t counts16[] = {0xFFFF, 0x8000, 0x7FFF, 0x0100};
        static const uint64_t counts32[] = {0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, 0x00010000};
        // The place may also be the end of the input, which lets bytes be appended. The cases that
        // change a byte in place therefore check it against the size first.
        const size_t at = Pick(B.size() + 1);
        // Writes a value low byte first over what is there and stops at the end of the input
        // without growing it. With 0x0100 and two bytes, 00 and then 01 are written; at the last
        // place only the 00 fits.
        auto put = [&](size_t Pos, uint64_t Value, int Bytes) {
            for (int k = 0; k < Bytes && Pos + k < B.size(); ++k) B[Pos + k] = static_cast<uint8_t>(Value >> (8 * k));
        };
        switch (Pick(11)) {
        case 0:
            if (at < B.size()) B[at] ^= static_cast<uint8_t>(1u << Pick(8));
            break;
        case 1:
            if (at < B.size())
                B[at] = Pick(2) ? interesting[Pick(std::size(interesting))] : static_cast<uint8_t>(FRandom());
            break;
        case 2: { // bytes put in
            const size_t n = 1 + Pick(8);
            // The iterator is made anew for each byte, since inserting may move the vector's
            // storage.
            for (size_t k = 0; k < n; ++k) B.insert(B.begin() + static_cast<long>(at), static_cast<uint8_t>(FRandom()));
            break;
        }
        case 3: // a range taken out
            // Takes out 1 to 32 bytes, fewer when the end is nearer: at place 95 of 100 at most
            // five go.
            if (at < B.size())
                B.erase(B.begin() + static_cast<long>(at),
                        B.begin() + static_cast<long>(std::min(B.size(), at + 1 + Pick(32))));
            break;
        case 4: // the end cut off
            B.resize(at);
            break;
        case 5: { // a range repeated, up to a few thousand times
            if (B.empty()) break;
            // The length is limited by what follows the start: from 90 in 100 bytes, it is 1 to
            // 10. As from lies below the size, at least one byte is left to take.
            const size_t from = Pick(B.size()), n = 1 + Pick(std::min<size_t>(64, B.size() - from));
            // A copy is needed because the insertion below may move the bytes of B while they are
            // still being read.
            const TBytes range(B.begin() + static_cast<long>(from), B.begin() + static_cast<long>(from + n));
            // Three times in four the range is repeated up to 8 times, otherwise up to 4000 times.
            // With 64 bytes at most, that is 256000 bytes, within the 1 MiB bound of the loop.
            const size_t times = Pick(4) ? 1 + Pick(8) : 1 + Pick(4000);
            TBytes many;
            for (size_t k = 0; k < times && many.size() < (1u << 20); ++k)
                many.insert(many.end(), range.begin(), range.end());
            B.insert(B.begin() + static_cast<long>(at), many.begin(), many.end());
            break;
        }
        case 6: { // spliced from another seed
            // The splice comes from an intact seed, which may be the very one being changed. Bytes
            // of another file bring structures that are valid in themselves to a place where the
            // reader does not expect them.
            const TBytes& other = FSeeds[Pick(FSeeds.size())];
            if (other.empty()) break;
            const size_t from = Pick(other.size()), n = 1 + Pick(std::min<size_t>(256, other.size() - from));
            B.insert(B.begin() + static_cast<long>(at), other.begin() + static_cast<long>(from),
                     other.begin() + static_cast<long>(from + n));
            break;
        }
        case 7: // a 16-bit count at its extremes
            put(at, counts16[Pick(std::size(counts16))], 2);
            break;
        case 8: // a 32-bit count or length at its extremes
            put(at, counts32[Pick(std::size(counts32))], 4);
            break;
        case 9: { // a number of a text made extreme: the digits at a place replaced
            // Looks for the first digit from the place on and takes the whole run with its dots,
            // so in "width=12.5" the 12.5 is replaced as one. A place inside a number replaces
            // only its rest: from the second digit of 120, the 1 stays in front. Without any digit
            // ahead the number is appended.
            size_t d = at;
            while (d < B.size() && !(B[d] >= '0' && B[d] <= '9')) ++d;
            size_t end = d;
            while (end < B.size() && ((B[end] >= '0' && B[end] <= '9') || B[end] == '.')) ++end;
            const std::string n = numbers[Pick(std::size(numbers))];
            if (d < B.size()) B.erase(B.begin() + static_cast<long>(d), B.begin() + static_cast<long>(end));
            B.insert(B.begin() + static_cast<long>(std::min(d, B.size())), n.begin(), n.end());
            break;
        }
        default: { // a number put in
            // Between two digits this makes one longer number, anywhere else a number where none
            // was.
            const std::string n = numbers[Pick(std::size(numbers))];
            B.insert(B.begin() + static_cast<long>(at), n.begin(), n.end());
            break;
        }
        }
    }

    const std::vector<TBytes>& FSeeds;
    std::mt19937 FRandom;
};

// ---- the readers ----

// What a reader did with an input: read it, refused it, or read something it
// then could not keep (a fault worth a look).
enum TOutcome { oRead, oRefused, oFault };

// One context serves all inputs of a run. Names is filled once before the first input, and Seeds
// is indexed with the same number as the seed bytes. Fault holds the text of the latest fault and
// has a meaning only right after a reader returned oFault.
struct TContext {
    fs::path Work;                  // scratch folder of the files the readers open
    std::vector<fs::path> Seeds;    // the seed files
    std::vector<std::string> Names; // names found in the seeds (forms, topics)
    std::string Fault;              // what the last oFault was
};

using TReader = std::function<TOutcome(TContext&, const TBytes&, size_t Seed)>;

// A score that was read must save, and its update bracket must be closed.
TOutcome Kept(TContext& C, TCvScore& Score)
{
    // Checked before saving, so that an open bracket is reported as such whatever the writer does
    // with it.
    if (Score.UpdateCount != 0) {
        C.Fault = "update bracket left open";
        return oFault;
    }
    try {
        TMemoryStream out;
        Score.WriteScoreStream(out);
    } catch (const Exception& e) {
        C.Fault = std::string("read but not saved: ") + e.what();
        return oFault;
    }
    return oRead;
}

// Makes the reader for a score format. The formats differ here only in the file name handed to
// LoadFromStream. The lambda keeps the pointer and not a copy of the name, so Name must stay valid
// as long as the reader; the callers pass literals.
TReader ScoreFileReader(const char* Name)
{
    return [Name](TContext& C, const TBytes& B, size_t) {
        TCvScore score;
        TMemoryStream s(B);
        try {
            score.LoadFromStream(s, Name);
        } catch (const Exception&) {
            // A refused input must leave the bracket closed too. The comma expression stores the
            // fault text and then gives oFault as the result.
            return score.UpdateCount == 0 ? oRefused : (C.Fault = "update bracket left open", oFault);
        }
        return Kept(C, score);
    };
}

// Reading alone could leave an object that cannot be written again, so it is written to a second
// stream as well. An exception from either step goes up to LibraryReader.
template <class T> TOutcome ReadLibrary(const TBytes& B)
{
    T object;
    TMemoryStream s(B);
    object.ReadFromStream(s);
    TMemoryStream out;
    object.WriteToStream(out);
    return oRead;
}

TOutcome LibraryReader(TContext& C, const TBytes& B, size_t Seed)
{
    // The type is chosen by the extension of the seed, as damaged bytes cannot be relied on to
    // tell it. After a splice the bytes may partly belong to another type.
    const std::string ext = C.Seeds[Seed].extension().string();
    try {
        if (ext == Template::TransportFile.Extension) return ReadLibrary<TCvTransports>(B);
        if (ext == Template::InstrumentFile.Extension) return ReadLibrary<TCvInstruments>(B);
        if (ext == Template::ToneFile.Extension) return ReadLibrary<TCvTones>(B);
        if (ext == Template::GuitarFile.Extension) return ReadLibrary<TCvGuitarDescription>(B);
        if (ext == Template::ChordFile.Extension) return ReadLibrary<TCvChordDescription>(B);
        if (ext == Template::SymbolFile.Extension) return ReadLibrary<TCvSymbolDescription>(B);
    } catch (const Exception&) {
        return oRefused;
    }
    // A seed with any other extension is reported as a fault and not as a refusal, so that a wrong
    // file among the seeds does not pass as a well-behaved run.
    C.Fault = "no library reader for " + ext;
    return oFault;
}

// The five list files as the program reads them, all from the same bytes.
TOutcome ListReader(TContext& C, const TBytes& B, size_t)
{
    // The lists and the terms get the path of this file, while LoadDrumStyles gets only the folder
    // it lies in.
    const fs::path file = C.Work / "Drums.ini";
    WriteBytes(file, B);
    size_t n = Template::ReadList(file.string(), "Chords", "ChordMax", "Chord", Template::ChordFile.Extension).size();
    n += Template::ReadList(file.string(), "Guitar", "GuitarMax", "Guitar", Template::GuitarFile.Extension).size();
    n += Template::ReadList(file.string(), "Symbols", "SymbolMax", "Symbol", Template::SymbolFile.Extension).size();
    TECTermList terms(file.string());
    terms.LoadTerms(TIniFile(file.string()));
    TDrumStyles drums;
    drums.LoadDrumStyles(C.Work.string());
    // The sum is formed before the question mark applies, so a single item in any of the five
    // lists counts as read.
    return n + static_cast<size_t>(terms.Count()) + static_cast<size_t>(drums.Count()) ? oRead : oRefused;
}

// Every section and key of a settings file, read as each type.
TOutcome SettingsReader(TContext& C, const TBytes& B, size_t)
{
    const fs::path file = C.Work / "ProgramSetting.ini";
    WriteBytes(file, B);
    TIniFile ini(file.string());
    if (!ini.ReadError().empty()) return oRefused;
    TStringList sections, keys;
    ini.ReadSections(sections);
    for (int s = 0; s < sections.Count(); ++s) {
        const std::string section = sections.Strings(s);
        ini.ReadSection(section, keys);
        for (int k = 0; k < keys.Count(); ++k) {
            // Each key is read as every type whatever its value looks like, so text meets the
            // number conversions. ReadCount gets the first half of the key as its last argument:
            // for "GuitarMax" that is 9 / 2 = 4 letters, "Guit".
            const std::string key = keys.Strings(k);
            (void)ini.ReadString(section, key, "");
            (void)ini.ReadInteger(section, key, 0);
            (void)ini.ReadFloat(section, key, 0);
            (void)ini.ReadCount(section, key, key.substr(0, key.size() / 2));
        }
        // The key list is handed over again here, which has to wait until the loop over it has
        // ended.
        ini.ReadSectionValues(section, keys);
    }
    return oRead;
}

TOutcome LanguageReader(TContext& C, const TBytes& B, size_t)
{
    TMemoryStream s(B);
    std::optional<TBytes> bytes = ReadLanguageBlock(s);
    if (!bytes) return oRefused;
    TLanguageBlock block(std::move(*bytes));
    // Every name collected from the seeds is looked up, whether this block still has it or not.
    // The messages are asked for from -1 to 39, so that both ends of a table are passed.
    for (const std::string& name : C.Names)
        if (std::optional<TLanguageRecord> record = block.FindFormRecord(name)) {
            (void)record->Entries();
            for (int i = -1; i < 40; ++i) (void)record->Message(i);
        }
    return oRead;
}

// A help viewer showing (up to four of) the topics of the seed container.
TOutcome HelpReader(TContext& C, const TBytes& B, size_t)
{
    const fs::path file = C.Work / "Help.xcf";
    WriteBytes(file, B);
    // The viewer is new for each input and is never shown. It gets its size by hand so that Layout
    // has a width to work with.
    TECXMLHelp help;
    help.resize(500, 400);
    help.SetFileName(file.string());
    for (const std::string& topic : C.Names) help.AddTopic(topic);
    help.LoadContainer();
    help.Layout();
    // Having no nodes stands for a refusal, since a viewer does not report a bad file by an
    // exception here.
    return help.Nodes().empty() ? oRefused : oRead;
}

TOutcome MarkupReader(TContext&, const TBytes& B, size_t)
{
    TECXMLHelp help;
    help.resize(500, 400);
    TMemoryStream s(B);
    // The bytes go straight to the parser, without the container around them that HelpReader
    // needs, so changes reach the markup itself.
    help.ParseMarkup(s, static_cast<int32_t>(B.size()), 0);
    help.Layout();
    return help.Nodes().empty() ? oRefused : oRead;
}

TOutcome NewsReader(TContext& C, const TBytes& B, size_t)
{
    const fs::path file = C.Work / "News.rss";
    WriteBytes(file, B);
    TECRssReader news;
    news.resize(400, 300);
    news.SetFileName(file.string());
    news.LoadFeed(); // read again, as a refresh does
    // Judged after the second reading, so a feed that shows nothing after the refresh counts as
    // refused.
    return news.Nodes().empty() ? oRefused : oRead;
}

// A lesson script as its player reads it: the tokens and their keywords.
TOutcome LessonReader(TContext&, const TBytes& B, size_t)
{
    TMemoryStream s(B);
    std::vector<TECXMLToken> tokens;
    int32_t depth = 0;
    ECXMLHelp::TokenizeMarkup(s, 10000000, 0, depth, tokens);
    int known = 0;
    // Tokens come out of almost any text, so the number of known keywords decides: without a
    // single one the input counts as refused.
    for (const TECXMLToken& token : tokens) known += TicherModule::FindKeyword(token.Text) != 0;
    return known ? oRead : oRefused;
}

// The new-score wizard choosing the template.
struct TWizard {
    // Built once for the whole run, when the file already exists under its name. Later inputs only
    // replace the contents of the file, and the dialog reads it when the entry is chosen.
    std::unique_ptr<TFNewComposition> Dialog;
    fs::path File;
};

TOutcome TemplateReader(TContext&, const TBytes& B, size_t, TWizard& W)
{
    WriteBytes(W.File, B);
    QComboBox* list = W.Dialog->CBTemplates;
    const int index = list->findText("Mutated");
    // findText gives -1 when the entry is missing. Entry 0 is ruled out too, because it serves as
    // the resting choice below.
    if (index <= 0) return oRefused;
    // The combo box reports a choice only when it changes. Going to 0 first makes the next line a
    // real change; otherwise the entry would still be chosen from the input before and the new
    // bytes would not be read.
    list->setCurrentIndex(0);
    list->setCurrentIndex(index);
    return oRead;
}

// The picture's size as drawing and layout take it, drawn, and read as an
// image item's file.
TOutcome PictureReader(TContext& C, const TBytes& B, size_t Seed)
{
    // The size comes from the damaged bytes and may be anything. Below it is limited to the image:
    // 7 by 5 is drawn as it is, 5000 by 40 as 80 by 40. The second drawing fills the whole image,
    // so the drawing code also runs when the size found is tiny.
    const TSize size = PictureSize(B.data(), B.size());
    QImage image(80, 60, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so it is filled before anything is drawn over it.
    image.fill(0);
    {
        TQtCanvas canvas(&image);
        canvas.StretchDraw(TRect{0, 0, std::min(size.cx, 80), std::min(size.cy, 60)}, B.data(), B.size());
        canvas.StretchDraw(TRect{0, 0, 80, 60}, B.data(), B.size());
    }
    // The extension of the seed is kept, so the file is read under the name of its own format.
    // Only this reading may refuse the input: the drawing above stands outside the try, and an
    // exception from it is counted as a fault by Run.
    const fs::path file = C.Work / ("Picture" + C.Seeds[Seed].extension().string());
    WriteBytes(file, B);
    try {
        (void)ReadGraphicFile(file.string());
    } catch (const Exception&) {
        return oRefused;
    }
    return oRead;
}

// Notes pasted from a clipboard block into the seed score.
TOutcome ClipboardReader(TContext& C, const TBytes& B, size_t, const TBytes& Score)
{
    // The score is read anew for each input, so notes pasted before do not pile up. It is read
    // outside the try, because a failure here concerns the seed and not the clipboard block.
    TCvScore score;
    TMemoryStream file(Score);
    score.ReadScoreStream(file);
    TCvWindow view;
    // The view only points to the score, and both ways out take the score from it again before the
    // two are destroyed.
    view.SetScore(&score);
    TMemoryStream s(B);
    try {
        view.ReadNotesClipboard(s);
    } catch (const Exception&) {
        view.SetScore(nullptr);
        return score.UpdateCount == 0 ? oRefused : (C.Fault = "update bracket left open", oFault);
    }
    // Saved while the view is still attached, as the program would do after pasting.
    const TOutcome outcome = Kept(C, score);
    view.SetScore(nullptr);
    return outcome;
}

// The notes of the first two measures of the first part as a clipboard block.
TBytes NotesBlock(const TBytes& Score)
{
    TCvScore score;
    TMemoryStream file(Score);
    score.ReadScoreStream(file);
    TCvWindow view;
    view.SetScore(&score);
    // A score without a piece or a part leaves this null, and the loop below then selects nothing.
    // Items without a placement are passed over as well, since the selection holds placements.
    const TCvPart* part = score.GetPiece(0) ? score.GetPiece(0)->GetPart(0) : nullptr;
    for (int m = 0; part && m < std::min(2, part->MeasureCount()); ++m)
        for (TCvItem* item : part->GetMeasure(m)->Items())
            if (item->Placement()) view.AddToSelection(item->Placement());
    TMemoryStream s;
    view.WriteNotesClipboard(s);
    view.SetScore(nullptr);
    return s.TakeBytes();
}

// Identifiers of a seed (runs of letters, digits and '_' that start with a
// letter), as form names of a language file or topic names of a container.
std::vector<std::string> NamesIn(const TBytes& B, bool Digits)
{
    // The set drops repeated names and gives them back in sorted order, so the same seed leads to
    // the same list.
    std::set<std::string> names;
    std::string run;
    // Runs one step past the end with a zero byte, which closes a name that reaches up to the last
    // byte.
    for (size_t i = 0; i <= B.size(); ++i) {
        const char c = i < B.size() ? static_cast<char>(B[i]) : 0;
        // The cast is needed because isalnum is undefined for negative values, which bytes above
        // 127 would be where char is signed.
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            run += c;
            continue;
        }
        // Names of 2 to 39 characters are kept. With Digits a run may also start with a digit:
        // "9a" counts for a help container but not for a language file. A run that does not fit is
        // dropped whole and not trimmed.
        if (run.size() >= 2 && run.size() < 40 && (Digits || std::isalpha(static_cast<unsigned char>(run[0]))))
            names.insert(run);
        run.clear();
    }
    return {names.begin(), names.end()};
}

// ---- seeds the project makes ----

int WriteSeeds(const fs::path& Folder, const std::string& Corpus)
{
    fs::create_directories(Folder);
    {
        TCvScore score;
        FileSample::BuildScore(score, 11);
        WriteBytes(Folder / "Sample.sfd", FileSample::Save(score));
    }
    // The score to import is optional. Without it there is neither Imported.sfd nor Notes.clp, and
    // the other seeds are still written.
    if (!Corpus.empty()) {
        TCvScore score;
        score.LoadFromFile(Corpus);
        TMemoryStream s;
        score.WriteScoreStream(s);
        const TBytes imported = s.TakeBytes();
        WriteBytes(Folder / "Imported.sfd", imported);
        // The block is taken from the same bytes as Imported.sfd, so the two files make a matching
        // pair for the clipboard reader: notes and a score to paste them into.
        WriteBytes(Folder / "Notes.clp", NotesBlock(imported));
    }
    WriteBytes(Folder / "Legacy880.sfd", LegacyFile::Write(LegacyFile::Sample(880)));
    WriteBytes(Folder / "Legacy768.sfd", LegacyFile::Write(LegacyFile::Sample(768, 250)));
    {
        TCvTones tones;
        tones.Add()->MajorName = "Own";
        TMemoryStream s;
        tones.WriteToStream(s);
        WriteBytes(Folder / "Own.ton", s.TakeBytes());
    }
    {
        TCvSymbolDescription symbol;
        symbol.Name = "Sym";
        TMemoryStream s;
        symbol.WriteToStream(s);
        WriteBytes(Folder / "Own.smb", s.TakeBytes());
    }
    {
        ::setenv("XDG_CONFIG_HOME", (Folder / "config").c_str(), 1);
        // The configuration folder was just moved into the seed folder, which has to come before
        // the settings are set up. Building seeds thus leaves the user's own settings alone.
        InitializeProgramSettings((Folder / "config" / "ProgramSetting.ini").string());
        {
            // The inner block destroys the wizard before the settings it may use are taken down.
            TFNewComposition wizard;
            wizard.SaveTemplate((Folder / "Default.ctf").string());
        }
        FinalizeProgramSettings();
        fs::remove_all(Folder / "config");
    }
    for (const char* format : {"PNG", "BMP", "JPG", "GIF"}) {
        QImage image(7, 5, QImage::Format_RGB32);
        image.fill(0x336699);
        image.save(QString::fromStdString((Folder / (std::string("Picture.") + format)).string()), format);
    }
    // An icon of one 2x2 bitmap and a placeable metafile of 1 by 1 inch.
    WriteBytes(Folder / "Picture.ico",
               {0,  0,    1, 0,    1, 0,    2,    2, 0, 0,    1,    0,    32,   0,    48, 0, 0, 0, 22, 0, 0,    0,
                40, 0,    0, 0,    2, 0,    0,    0, 4, 0,    0,    0,    1,    0,    32, 0, 0, 0, 0,  0, 0,    0,
                0,  0,    0, 0,    0, 0,    0,    0, 0, 0,    0,    0,    0,    0,    0,  0, 0, 0, 0,  0, 0xFF, 0,
                0,  0xFF, 0, 0xFF, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0,  0, 0, 0, 0,  0, 0,    0});
    WriteBytes(Folder / "Picture.wmf",
               {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0,  0, 0, 0, 0xA0, 0x05, 0xA0, 0x05, 0xA0, 0x05, 0, 0, 0, 0, 0x31, 0x3A,
                1,    0,    9,    0,    0, 3, 12, 0, 0, 0, 0,    0,    0,    0,    0,    0,    3, 0, 0, 0, 0,    0});
    // The two items differ on purpose: the first has every field, with an entity and a tag in its
    // description and a full date; the second has no link or description and a short date with a
    // two-digit year.
    WriteBytes(Folder / "News.rss",
               BytesOf("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>News</title>"
                       "<item><title>First</title><link>http://localhost/1</link><description>One &amp; "
                       "<b>two</b></description><pubDate>Mon, 03 Jan 2027 10:20:30 GMT</pubDate></item>"
                       "<item><title>Second</title><pubDate>4 Feb 27</pubDate></item></channel></rss>"));
    std::cout << "seeds written to " << Folder << "\n";
    return 0;
}

// Sets up the reader with the given name, then either replays the seeds or feeds it mutated ones
// until the time is up. Negative Seconds stand for a replay. The result is the exit code: 2 for an
// unknown reader, 1 when a mutation run had faults or slow inputs, else 0.
int Run(const std::string& Name, const std::vector<fs::path>& SeedFiles, double Seconds, unsigned Random, double SlowMs,
        const fs::path& Keep)
{
    TContext context;
    context.Seeds = SeedFiles;
    // Each reader has a scratch folder of its own, so runs of different readers can share one Keep
    // folder.
    context.Work = Keep / ("work-" + Name);
    fs::create_directories(context.Work);
    std::vector<TBytes> seeds;
    // Order and number match SeedFiles, since one index is used for the bytes here and for the
    // path there.
    for (const fs::path& p : SeedFiles) seeds.push_back(ReadBytes(p));

    // The readers for templates and the clipboard hold references to these two, so they are
    // declared here, outside the branches, and live until Run returns.
    TWizard wizard;
    TBytes clipboardScore;
    TReader reader;
    if (Name == "score" || Name == "legacy")
        reader = ScoreFileReader("Mutated.sfd");
    else if (Name == "musicxml")
        reader = ScoreFileReader("Mutated.xml");
    else if (Name == "midi")
        reader = ScoreFileReader("Mutated.mid");
    else if (Name == "library")
        reader = LibraryReader;
    else if (Name == "lists")
        reader = ListReader;
    else if (Name == "settings")
        reader = SettingsReader;
    else if (Name == "language" || Name == "help") {
        // For a language file all names are taken. For help at most four are kept, and only those
        // that the first container really has as topics. The count is tested first, so the
        // container is not searched again once four are found.
        for (const TBytes& s : seeds)
            for (const std::string& n : NamesIn(s, Name == "help"))
                if (Name == "language" ||
                    (context.Names.size() < 4 && TECXMLHelp::ContainerHasTopic(SeedFiles[0].string(), n)))
                    context.Names.push_back(n);
        reader = Name == "language" ? TReader(LanguageReader) : TReader(HelpReader);
    } else if (Name == "markup")
        reader = MarkupReader;
    else if (Name == "news")
        reader = NewsReader;
    else if (Name == "lessons")
        reader = LessonReader;
    else if (Name == "picture")
        reader = PictureReader;
    else if (Name == "template") {
        ::setenv("XDG_CONFIG_HOME", context.Work.c_str(), 1);
        InitializeProgramSettings((context.Work / "ProgramSetting.ini").string());
        wizard.File = Template::Folder() + "Mutated.ctf";
        fs::create_directories(fs::path(wizard.File).parent_path());
        // The intact first seed is on disk before the dialog is built, so that the dialog can list
        // it. TemplateReader then finds the entry by its name "Mutated".
        WriteBytes(wizard.File, seeds[0]);
        wizard.Dialog = std::make_unique<TFNewComposition>();
        // The lambda adds the wizard, the one argument that the common reader type does not have.
        reader = [&wizard](TContext& C, const TBytes& B, size_t S) { return TemplateReader(C, B, S, wizard); };
    } else if (Name == "clipboard") {
        // Seeds are clipboard blocks (".clp") and the score they paste into.
        for (size_t i = 0; i < SeedFiles.size(); ++i)
            if (SeedFiles[i].extension() != ".clp") clipboardScore = seeds[i];
        reader = [&clipboardScore](TContext& C, const TBytes& B, size_t S) {
            return ClipboardReader(C, B, S, clipboardScore);
        };
    } else {
        std::cerr << "unknown reader " << Name << "\n";
        return 2;
    }

    if (Seconds < 0) { // replay: each seed once, as it is
        for (size_t i = 0; i < seeds.size(); ++i) {
            // The score among the seeds is where the blocks are pasted and not an input itself, so
            // it is not replayed.
            if (Name == "clipboard" && SeedFiles[i].extension() != ".clp") continue;
            const auto t0 = std::chrono::steady_clock::now();
            const TOutcome outcome = reader(context, seeds[i], i);
            std::cout << SeedFiles[i].string() << ": "
                      << (outcome == oRead          ? "read"
                              : outcome == oRefused ? "refused"
                                                    : "fault: " + context.Fault)
                      << " in "
                      << static_cast<long>(
                             std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count())
                      << " ms\n";
        }
        return 0;
    }
    // The same Random with the same seed files in the same order gives the same inputs again, as
    // long as the standard library is the same; how its distributions pick is not fixed by the
    // standard.
    TMutator mutator(seeds, Random);
    const fs::path current = Keep / ("current-" + Name);
    const auto start = std::chrono::steady_clock::now();
    long tried = 0, read = 0, refused = 0, faults = 0, slow = 0;
    double slowest = 0;
    std::map<std::string, long> faultKinds;
    // The time is looked at only between inputs, so a slow last input makes the run longer than
    // Seconds.
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < Seconds) {
        size_t seed = mutator.Pick(seeds.size());
        // Picks again until a clipboard block comes up, so at least one seed must be a ".clp"
        // file.
        if (Name == "clipboard")
            while (SeedFiles[seed].extension() != ".clp") seed = mutator.Pick(seeds.size());
        const TBytes input = mutator.Mutate(seed);
        WriteBytes(current, input);
        // Taken after the input is stored, so that writing the current file does not count. Files
        // a reader writes for itself do.
        const auto t0 = std::chrono::steady_clock::now();
        TOutcome outcome;
        try {
            outcome = reader(context, input, seed);
        } catch (const std::exception& e) {
            outcome = oFault;
            context.Fault = std::string("escaped: ") + e.what();
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++tried;
        slowest = std::max(slowest, ms);
        // A slow input is also counted by its outcome, so the slow ones are part of the read,
        // refused or faulty ones and do not add to them.
        if (ms > SlowMs) WriteBytes(Keep / ("slow-" + Name + "-" + std::to_string(++slow)), input);
        if (outcome == oRead) ++read;
        if (outcome == oRefused) ++refused;
        if (outcome == oFault) {
            // Faults are grouped by the first 80 characters of their text, and only the first
            // input of each group is kept. The file number is the running count of all faults: for
            // kinds A, A, B the files are fault 1 and fault 3.
            if (faultKinds[context.Fault.substr(0, 80)]++ == 0)
                WriteBytes(Keep / ("fault-" + Name + "-" + std::to_string(++faults)), input);
            else
                ++faults;
        }
    }
    // Removed only after a run that came to its end, so a file left here is the input at which the
    // run stopped.
    fs::remove(current);
    for (const auto& [kind, count] : faultKinds) std::cout << Name << " fault x" << count << ": " << kind << "\n";
    std::cout << Name << ": " << tried << " inputs, " << read << " read, " << refused << " refused, " << faults
              << " faults, " << slow << " slower than " << SlowMs << " ms (slowest " << static_cast<long>(slowest)
              << " ms)\n";
    return faults || slow ? 1 : 0;
}

} // namespace ReaderMutationCases

int main(int argc, char** argv)
{
    using namespace ReaderMutationCases;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The platform was chosen before this line because the application reads it while starting. It
    // was set without overwriting, so a platform given from outside still wins. Fonts, the screen
    // canvas and the widgets of the readers all need the application first.
    QApplication app(argc, argv);
    RegisterApplicationFonts();
    InstallQtScreenCanvas();
    // Tested before the general usage check, as "seeds" takes a folder and an optional score in
    // place of seed files.
    if (argc >= 3 && std::string(argv[1]) == "seeds") return WriteSeeds(argv[2], argc > 3 ? argv[3] : "");
    if (argc < 3) {
        std::cerr << "usage: cvmutate seeds DIR [MUSICXML] | cvmutate READER SEED... [--seconds N] [--random N] "
                     "[--slow MS] [--keep DIR]\n";
        return 2;
    }
    std::vector<fs::path> seeds;
    double seconds = 120, slow = 2000;
    unsigned random = 1;
    fs::path keep = fs::temp_directory_path() / "cvmutate";
    // Options and seed files may be mixed in any order. The ++i in a branch steps over the value
    // of the option, so that it is not taken for a seed file, and a later option replaces an
    // earlier one.
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--replay")
            seconds = -1;
        else if (a == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (a == "--random" && i + 1 < argc)
            random = static_cast<unsigned>(std::atol(argv[++i]));
        else if (a == "--slow" && i + 1 < argc)
            slow = std::atof(argv[++i]);
        else if (a == "--keep" && i + 1 < argc)
            keep = argv[++i];
        else
            seeds.emplace_back(a);
    }
    fs::create_directories(keep);
    return Run(argv[1], seeds, seconds, random, slow, keep);
}
