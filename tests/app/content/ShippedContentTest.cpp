// What a new installation brings: every shipped library, list, score and
// picture is what its source makes, reads through the program's own reader
// without a message, and a new settings folder shows it in the wizard, the
// Expressions palette, the chord strip and the drum map.

#include "ShippedContent.h"

#include "app/dialogs/DialogFixture.h"
#include "app/ModalAnswers.h"
#include "controls/Action.h"
#include "dialogs/ChooseInstruments.h"
#include "dialogs/DrumMap.h"
#include "dialogs/NewPart.h"
#include "dialogs/NewPiece.h"
#include "libraries/Chord.h"
#include "libraries/ChordDescription.h"
#include "libraries/Guitars.h"
#include "libraries/Instruments.h"
#include "libraries/Transports.h"
#include "palettes/Chords.h"
#include "palettes/DrumStyles.h"
#include "palettes/Guitar.h"
#include "palettes/Terms.h"
#include "platform/CaseFold.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Stream.h"
#include "score/model/Drums.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Text.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"
#include "score/ui/TermList.h"
#include "services/BrevantInterface.h"
#include "services/ShippedDefaults.h"
#include "shell/AboutModule.h"
#include "shell/FileEditor.h"
#include "shell/LogoModule.h"
#include "shell/ProgramModule.h"
#include "shell/StartModule.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace ShippedContentTestCases {

namespace ShippedContentTests {

namespace fs = std::filesystem;

const fs::path Resources(CV_RESOURCES_DIR);
const fs::path Defaults = Resources / "defaults";

std::vector<uint8_t> FileBytes(const fs::path& File)
{
    std::ifstream in(File, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <class T> void ReadTemplate(const fs::path& File, T& Target)
{
    TFileStream stream(File.string(), fmOpenRead);
    Target.ReadFromStream(stream);
}

// The files are what the tables make. CV_WRITE_SHIPPED_CONTENT=1 writes them
// instead (after a change of a table or of the example's source).
TEST(ShippedContent, TheFilesAreWhatTheirSourcesMake)
{
    const std::vector<ShippedContent::TFile> files = ShippedContent::Make(CV_TEST_DATA_DIR "/content");
    ASSERT_GE(files.size(), 20u);
    const bool write = std::getenv("CV_WRITE_SHIPPED_CONTENT") != nullptr;
    for (const ShippedContent::TFile& file : files) {
        const fs::path target = Resources / file.Path;
        if (write) {
            fs::create_directories(target.parent_path());
            std::ofstream(target, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.Bytes.data()),
                       static_cast<std::streamsize>(file.Bytes.size()));
        }
        EXPECT_EQ(FileBytes(target), file.Bytes) << file.Path << " differs from what its table makes";
    }
    // Made twice, the same bytes: nothing of the time or the machine goes in.
    const std::vector<ShippedContent::TFile> again = ShippedContent::Make(CV_TEST_DATA_DIR "/content");
    ASSERT_EQ(again.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(again[i].Bytes, files[i].Bytes) << files[i].Path;
}

TEST(ShippedContent, TheLibrariesReadWithoutAMessageAndHoldTheirTables)
{
    TCvTransports transports;
    ASSERT_NO_THROW(ReadTemplate(Defaults / "Templates/Default.trn", transports));
    ASSERT_EQ(transports.Count(), static_cast<int>(ShippedContent::Transpositions().size()));

    TCvInstruments instruments;
    ASSERT_NO_THROW(ReadTemplate(Defaults / "Templates/Default.int", instruments));
    ASSERT_EQ(instruments.Count(), static_cast<int>(ShippedContent::Instruments().size()));
    std::set<std::string> groups;
    for (int i = 0; i < instruments.Count(); ++i) {
        const TCvInstrumentDescription& d = *instruments.Get(i);
        const ShippedContent::TInstrumentRow& row = ShippedContent::Instruments()[static_cast<size_t>(i)];
        EXPECT_EQ(d.Name, row.Name);
        EXPECT_EQ(d.StaffCount(), row.Clefs.size()) << d.Name;
        EXPECT_EQ(d.Clefs(), row.Clefs) << d.Name;
        EXPECT_EQ(Transport::Shift(d.Transposition()), row.Semitones) << d.Name;
        // A transposing instrument's transposition has its name in the library.
        if (row.Semitones != 0) {
            EXPECT_GE(transports.IndexOfOffsets(d.TransposeCount(), d.Transposition().data()), 0) << d.Name;
        }
        // Keyboards take a brace, the sections of an orchestra a bracket over the group.
        if (d.StaffCount() > 1) {
            EXPECT_EQ(d.AccoladeStyle(), 0) << d.Name;
        }
        groups.insert(d.Group);
    }
    EXPECT_EQ(groups,
              (std::set<std::string>{"Brass", "Guitars", "Keyboards", "Percussion", "Strings", "Voices", "Woodwinds"}));

    for (const auto& [file, strings, frames] : {std::tuple{"Guitar6.gtr", 6, 20}, std::tuple{"Bass4.gtr", 4, 0}}) {
        TCvGuitarDescription g;
        ASSERT_NO_THROW(ReadTemplate(Defaults / "Templates" / file, g)) << file;
        EXPECT_EQ(g.StringCount(), strings) << file;
        EXPECT_EQ(g.TransposeShift(), -12) << file;
        ASSERT_EQ(g.FrameCount(), frames) << file;
        for (int f = 0; f < g.FrameCount(); ++f) {
            const Guitars::TCvFrame& frame = *g.GetFrame(f);
            EXPECT_EQ(frame.StringMarks().size(), static_cast<size_t>(strings));
            std::vector<TCvChordRecord> tokens;
            CvElements::ChordCodeToTokens(frame.ChordCode().data(), tokens);
            ASSERT_FALSE(tokens.empty());
            EXPECT_NE(tokens[0].Text, "N.C.");
            // Every fretted string has a finger, every muted one is muted in both bytes.
            for (const Guitars::TStringMark& m : frame.StringMarks()) {
                if (m[2] == 255) {
                    EXPECT_EQ(m[1], 255);
                }
                if (m[2] != 0 && m[2] != 255) {
                    EXPECT_TRUE(m[1] >= 1 && m[1] <= 4);
                }
            }
        }
    }

    TIniFile chordList((Defaults / "Chords.ini").string());
    const int chordCount = chordList.ReadInteger("Chords", "ChordMax", 0);
    ASSERT_GE(chordCount, 10);
    for (int i = 0; i < chordCount; ++i) {
        const std::string name = chordList.ReadString("Chords", "Chord" + std::to_string(i), "");
        TCvChordDescription chord;
        ASSERT_NO_THROW(ReadTemplate(Defaults / "Templates" / (name + ".chd"), chord)) << name;
        EXPECT_GE(chord.ItemCount(), 3) << name;
        EXPECT_FALSE(chord.Description.empty()) << name;
        // The strip's caption names the chord as its file does.
        const std::string caption = Chord::ChordDescriptionText(chord);
        if (name != "aug") {
            EXPECT_EQ(caption, "X" + name) << name;
        }
    }
}

// A part with a shipped transposition written as MusicXML and read back has
// the library's entry again, which the part dialogs name.
TEST(ShippedContent, TranspositionsSurviveMusicXMLByTheirLibraryNames)
{
    TCvTransports transports;
    ASSERT_NO_THROW(ReadTemplate(Defaults / "Templates/Default.trn", transports));
    for (int i = 0; i < transports.Count(); ++i) {
        const TCvTransportDescription& d = *transports.Get(i);
        SCOPED_TRACE(d.Name);
        TCvScore score;
        TCvPiece* piece = score.AddPiece();
        TCvPart* part = piece->AddPart();
        part->AddStaff()->AddVoice();
        part->AddMeasure();
        piece->AddColumn();
        for (const TCvTransportEntry& e : d.Entries())
            part->Transport.push_back(static_cast<uint32_t>(e[0]) | static_cast<uint32_t>(e[1]) << 8 |
                                      static_cast<uint32_t>(e[2]) << 16 | static_cast<uint32_t>(e[3]) << 24);
        TMemoryStream written;
        score.WriteMusicXML(written);
        written.SetPosition(0);
        TCvScore back;
        back.Bracketed([&] { back.ReadMusicXML(written); });
        std::vector<TCvTransportEntry> entries;
        for (uint32_t step : back.GetPiece(0)->GetPart(0)->Transport)
            entries.push_back({static_cast<uint8_t>(step), static_cast<uint8_t>(step >> 8),
                               static_cast<uint8_t>(step >> 16), static_cast<uint8_t>(step >> 24)});
        EXPECT_EQ(transports.IndexOfOffsets(static_cast<uint16_t>(entries.size()), entries.data()), i);
    }
}

TEST(ShippedContent, TheTermsReadAsTheirKindsWithoutDuplicates)
{
    TIniFile file((Defaults / "Terms.ini").string());
    const int count = file.ReadInteger("Terms", "TermMax", 0);
    ASSERT_GE(count, 30);
    std::set<std::string> named;
    std::map<std::string, std::vector<int>> values;
    for (int i = 0; i < count; ++i) {
        std::string entry = file.ReadString("Terms", "Term" + std::to_string(i), "");
        ASSERT_EQ(std::count(entry.begin(), entry.end(), ','), 4) << entry;
        const std::string text = entry.substr(0, entry.find(','));
        std::vector<int> v;
        size_t at = entry.find(',');
        for (int k = 0; k < 3; ++k) {
            v.push_back(std::stoi(entry.substr(at + 1)));
            at = entry.find(',', at + 1);
        }
        if (v[0] != 0) {
            EXPECT_TRUE(named.insert(AnsiUpperCase(text)).second) << "duplicate " << text;
        }
        values[text] = v;
    }
    // Dynamics as the dynamic signs play; relative for the hairpin words; tempo words in percent.
    EXPECT_EQ(values["p"], (std::vector<int>{1, 0, 54}));
    EXPECT_EQ(values["ff"], (std::vector<int>{1, 0, 79}));
    EXPECT_EQ(values["cresc."], (std::vector<int>{1, 1, 20}));
    EXPECT_EQ(values["dim."], (std::vector<int>{1, 1, -20}));
    EXPECT_EQ(values["Moderato"], (std::vector<int>{2, 0, 0}));
    EXPECT_LT(values["Largo"][2], values["Adagio"][2]);
    EXPECT_LT(values["Allegro"][2], values["Presto"][2]);
    // "a tempo" undoes one "rit.": the speed after both is within one percent of before.
    const double rit = 1.0 - values["rit."][2] / 100.0, back = 1.0 - values["a tempo"][2] / 100.0;
    EXPECT_NEAR(rit * back, 1.0, 0.01);
    EXPECT_EQ(values["D.C. al Fine"][0], 4);
}

TEST(ShippedContent, TheDrumMapPlaysEveryKeyFromItsOwnNote)
{
    TDrumStyles styles;
    styles.LoadDrumStyles(Resources.string());
    TIniFile file((Defaults / "DrumMap.ini").string());
    TCvScore score;
    for (int s = 0; s < styles.Count(); ++s) styles.Ensure(s)->AddToScore(score);
    score.DrumLookupLocked = true;
    int entries = 0;
    for (int key = DrumMap::FirstKey; key <= DrumMap::LastKey; ++key) {
        const std::string value = file.ReadString("Drums", "Pitch" + std::to_string(key), "");
        if (value.empty()) continue;
        const DrumMap::TEntry e = DrumMap::ParseEntry(value);
        ++entries;
        const int head = std::stoi(e.Head), pos = std::stoi(e.Pos);
        EXPECT_TRUE(head == 255 || head < styles.Count()) << value;
        EXPECT_TRUE(pos >= 56 && pos <= 74) << value;
        EXPECT_EQ(e.Use, "1") << value;
        score.SetDrumMapEntry(static_cast<uint8_t>(key), e.Name, true, static_cast<uint8_t>(pos),
                              static_cast<uint8_t>(head));
    }
    EXPECT_EQ(entries, 47); // the General MIDI percussion keys 35 to 81
    score.DrumLookupLocked = false;
    score.RebuildDrumLookup();
    // No two keys share a note and head, so a written drum note plays its own key.
    std::set<std::pair<int, int>> notes;
    for (const auto& entry : score.DrumMap)
        EXPECT_TRUE(notes.insert({entry->StaffPosition(), entry->DrumInstrument()}).second) << entry->Name;
}

TEST(ShippedContent, TheExampleScoreAndTheTestFileOpen)
{
    TCvScore example;
    ASSERT_NO_THROW(example.LoadFromFile((Resources / "DemoFiles/examples.sfd").string()));
    ASSERT_EQ(example.PieceCount(), 1);
    TCvPiece& piece = *example.GetPiece(0);
    ASSERT_EQ(piece.PartCount(), 3);
    std::map<uint8_t, int> kinds;
    for (int p = 0; p < piece.PartCount(); ++p)
        for (TCvMeasure* m : piece.GetPart(p)->Measures())
            for (TCvItem* item : m->Items()) ++kinds[item->Kind()];
    EXPECT_GE(kinds[ikNote], 60);
    EXPECT_GE(kinds[ikDynamic], 4);
    EXPECT_GE(kinds[ikLyric], 20);
    EXPECT_EQ(kinds[ikChordSymbol], 8);
    // Each chord symbol carries its name, as the Chords palette writes one.
    std::string names;
    for (TCvMeasure* m : piece.GetPart(0)->Measures())
        for (TCvItem* item : m->Items())
            if (item->Kind() == ikChordSymbol)
                for (const TCvChordRecord& r : static_cast<TCvChord*>(item)->Records()) names += r.Text;
    EXPECT_EQ(names, "GDCGEmAm7D7G");
    EXPECT_GE(kinds[ikInscription], 2);
    EXPECT_GE(example.PageRecords().size(), 1u);
    // The heading names the song and its maker, each once.
    std::multiset<std::string> heading;
    for (const TCvItem* item : example.ScoreItems())
        if (item->Kind() == ikText && !static_cast<const TCvText*>(item)->Lines().empty())
            heading.insert(static_cast<const TCvText*>(item)->Lines().front());
    EXPECT_EQ(heading, (std::multiset<std::string>{"Evening Song", "Corvantide5 examples"}));

    TCvScore test;
    ASSERT_NO_THROW(test.LoadFromFile((Resources / "Templates/test.mid").string()));
    ASSERT_GE(test.PieceCount(), 1);
    // The song's performance: every note of the three parts comes back.
    int notes = 0;
    for (int p = 0; p < test.GetPiece(0)->PartCount(); ++p)
        for (TCvMeasure* m : test.GetPiece(0)->GetPart(p)->Measures())
            for (TCvItem* item : m->Items()) notes += item->Kind() == ikNote;
    EXPECT_EQ(notes, kinds[ikNote]);
}

TEST(ShippedContent, TheSplashAndTheAboutBoxShowTheirPicture)
{
    const QImage picture(QString::fromStdString((Resources / "About.bmp").string()));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(577, 484)); // the About box's size: the splash takes the picture's
    // Ink: the staff on the right, the dark band the figure stands on; light where the box writes.
    auto dark = [&](int X, int Y) { return qGray(picture.pixel(X, Y)) < 100; };
    EXPECT_TRUE(dark(460, 40));
    int staffInk = 0, labelInk = 0;
    for (int y = 165; y < 225; ++y)
        for (int x = 200; x < 552; ++x) staffInk += dark(x, y);
    for (int y = 300; y < 440; ++y)
        for (int x = 24; x < 500; ++x) labelInk += dark(x, y);
    EXPECT_GT(staffInk, 1500);
    EXPECT_EQ(labelInk, 0);

    auto* splash = new TFLogoModule(Resources.string() + "/");
    EXPECT_TRUE(splash->HasPicture());
    EXPECT_EQ(splash->size(), QSize(577, 484));
    delete splash;
    TFAboutModule about(Resources.string() + "/");
    about.FormShow();
    EXPECT_TRUE(about.HasPicture());
}

// ---- a new settings folder ----

class FreshSettings : public DialogTest::TDialogFixture {
protected:
    FreshSettings()
    {
        Failures = ShippedDefaults::CopyMissing(Defaults.string(), Paths::SettingsDir());
        DialogServices::Reset();
    }
    std::vector<std::string> Failures;
};

TEST_F(FreshSettings, TheShippedFilesAreCopiedOnceAndTheUsersStay)
{
    EXPECT_TRUE(Failures.empty());
    const fs::path settings = Paths::SettingsDir();
    for (const auto& e : fs::recursive_directory_iterator(Defaults))
        if (e.is_regular_file()) {
            EXPECT_EQ(FileBytes(settings / fs::relative(e.path(), Defaults)), FileBytes(e.path())) << e.path();
        }
    // What the user changed stays; what the user lacks comes back.
    std::ofstream(settings / "Terms.ini") << "[Terms]\nTermMax=1\nTerm0=mine,0,0,0,\n";
    fs::remove(settings / "DrumMap.ini");
    EXPECT_TRUE(ShippedDefaults::CopyMissing(Defaults.string(), settings.string()).empty());
    EXPECT_EQ(TIniFile((settings / "Terms.ini").string()).ReadInteger("Terms", "TermMax", 0), 1);
    EXPECT_TRUE(fs::exists(settings / "DrumMap.ini"));
    // A settings folder that takes no files: each file is reported, nothing raises.
    const fs::path blocked = FFolder / "plain-file";
    std::ofstream(blocked) << "x";
    const std::vector<std::string> refused =
        ShippedDefaults::CopyMissing(Defaults.string(), (blocked / "sub").string());
    EXPECT_GE(refused.size(), 20u);
    for (const std::string& line : refused) EXPECT_NE(line.find((blocked / "sub").string()), std::string::npos) << line;
}

TEST_F(FreshSettings, ThePalettesListsAndDialogsShowTheirEntries)
{
    TFProgramModule main;
    // The Expressions palette: a button for every term, and the score's questions answered.
    TECTermList* terms = main.Terms();
    ASSERT_NE(terms, nullptr);
    EXPECT_EQ(terms->Count(), TIniFile((Defaults / "Terms.ini").string()).ReadInteger("Terms", "TermMax", 0));
    auto* palette = dynamic_cast<TFTerms*>(main.Palettes[TFProgramModule::tpTerms]);
    ASSERT_NE(palette, nullptr);
    ASSERT_NE(palette->FindTerm("CRESC."), nullptr);
    EXPECT_EQ(palette->FindTerm("cresc.")->Kind, 1);
    EXPECT_EQ(palette->FindTerm("Allegro")->Kind, 2);
    EXPECT_EQ(palette->FindTerm("dolce"), nullptr); // an inscription plays nothing
    EXPECT_NE(palette->TermButton(&terms->Items(0)), nullptr);

    // The chord strip: the user chords, and the diagrams of the first guitar kind.
    TFGuitar* guitar = main.Guitar();
    ASSERT_NE(guitar, nullptr);
    ASSERT_EQ(guitar->Guitars.size(), 2u);
    EXPECT_EQ(guitar->Guitars[0]->Name, "Guitar");
    EXPECT_EQ(guitar->Guitars[1]->Name, "Bass guitar");
    auto* chords = dynamic_cast<TFChords*>(main.Palettes[TFProgramModule::tpChords]);
    ASSERT_NE(chords, nullptr);
    EXPECT_EQ(chords->UserChords.size(), 14u);
    chords->RebuildButtons(1600);
    int shown = 0;
    for (const auto& chord : chords->UserChords) shown += chords->ChordButton(chord.get()) != nullptr;
    EXPECT_EQ(shown, 14);
    // In frame mode the strip shows the guitar's diagram of the palette's chord.
    while (chords->AdditionMode() != TFChords::amFrame) chords->AdditionClick();
    for (const auto& [letter, minor] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{2, 0}, std::pair{3, 0},
                                        std::pair{4, 0}, std::pair{5, 0}, std::pair{2, 1}, std::pair{5, 1}}) {
        chords->SetChordNote(letter);
        chords->SetChordMinor(minor);
        chords->RebuildButtons(1600);
        ASSERT_EQ(chords->FrameButtons().size(), 1u) << letter << (minor ? "m" : "");
        const Guitars::TCvFrame* frame = chords->ButtonFrame(chords->FrameButtons()[0]);
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(TFChords::FrameMatches(*frame, chords->BuildChordCode()));
    }

    // The wizard's instruments, by group, and the new-part pop-up.
    {
        TFChooseInstruments choose;
        ASSERT_EQ(choose.TVSource->topLevelItemCount(), 7);
        int listed = 0;
        for (int g = 0; g < choose.TVSource->topLevelItemCount(); ++g)
            listed += choose.TVSource->topLevelItem(g)->childCount();
        EXPECT_EQ(listed, static_cast<int>(ShippedContent::Instruments().size()));
        TFNewPart part;
        TFChooseInstrument* popup = part.ShowInstruments();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->TVInstruments->topLevelItemCount(), 7);
        popup->close();
    }

    // The drum map: the General MIDI percussion keys with their heads and places.
    {
        TFDrumMap map;
        EXPECT_EQ(map.SGDrumMap->Cells(1, TFDrumMap::RowOfKey(36)), "Bass Drum");
        EXPECT_EQ(map.SGDrumMap->Cells(1, TFDrumMap::RowOfKey(42)), "Closed Hi-Hat");
        EXPECT_EQ(map.SGDrumMap->Cells(2, TFDrumMap::RowOfKey(42)), "0");
        EXPECT_EQ(map.SGDrumMap->Cells(1, TFDrumMap::RowOfKey(30)), "");
    }
}

// The example plays its words as the shipped terms read: "rit." in measure 7
// slows the performance by their 15 %, as the MIDI file's tempo shows.
TEST_F(FreshSettings, TheExamplesTempoWordsChangeTheTempoByTheShippedTerms)
{
    TFProgramModule main;
    TCvScore example;
    example.LoadFromFile((Resources / "DemoFiles/examples.sfd").string());
    example.OnGetTerms = [](TObject*, int Kind, void* Text, int& Value1, int& Value2, std::string& Data) {
        return TFFileEditor::CvScoreGetTerms(Kind, static_cast<const std::vector<std::string>*>(Text), Value1, Value2,
                                             Data);
    };
    example.Recalculate(0);
    TMemoryStream midi;
    example.WriteMidiFile(midi);
    // Every tempo event: FF 51 03 and the microseconds of a quarter.
    const std::vector<uint8_t> bytes = midi.Bytes();
    std::vector<int> tempos;
    for (size_t k = 0; k + 6 <= bytes.size(); ++k)
        if (bytes[k] == 0xFF && bytes[k + 1] == 0x51 && bytes[k + 2] == 3)
            tempos.push_back(bytes[k + 3] << 16 | bytes[k + 4] << 8 | bytes[k + 5]);
    ASSERT_EQ(tempos.size(), 2u);
    EXPECT_NEAR(tempos[0], 60000000 / 84, 1); // the metronome mark's 84
    EXPECT_NEAR(tempos[1], tempos[0] * 1.15, 2);
}

// The wizard's Orchestral instruments build playable parts from the shipped library.
TEST_F(FreshSettings, TheWizardBuildsPartsFromTheShippedInstruments)
{
    TCvInstruments library;
    ASSERT_NO_THROW(ReadTemplate(fs::path(Paths::SettingsDir()) / "Templates/Default.int", library));
    std::vector<const TCvInstrumentDescription*> chosen;
    for (const char* name : {"Clarinet in B flat", "Horn in F", "Drum Set", "Piano", "Guitar (tablature)", "Violin",
                             "Viola", "Violoncello"}) {
        const TCvInstrumentDescription* found = nullptr;
        for (int i = 0; i < library.Count(); ++i)
            if (library.Get(i)->Name == name) found = library.Get(i);
        ASSERT_NE(found, nullptr) << name;
        chosen.push_back(found);
    }
    TFNewPiece wizard;
    wizard.ApplyInstruments(chosen, true);
    TCvPiece& piece = *wizard.Section();
    ASSERT_EQ(piece.PartCount(), 8);
    auto accolades = [&](int Part) {
        std::vector<TCvItem*> found;
        for (TCvItem* item : piece.GetPart(Part)->GetMeasure(0)->Items())
            if (item->Kind() == ikAccolade) found.push_back(item);
        return found;
    };
    // Transposing instruments are written above their sound.
    EXPECT_EQ(piece.GetPart(0)->TransportShift(), -2);
    EXPECT_EQ(piece.GetPart(1)->TransportShift(), -7);
    EXPECT_EQ(piece.GetPart(0)->Instrument(), 71);
    // The drum set plays on the percussion channel; no other part does.
    EXPECT_EQ(piece.GetPart(2)->Channel(), 9);
    for (int p : {0, 1, 3, 4, 5, 6, 7}) EXPECT_NE(piece.GetPart(p)->Channel(), 9) << p;
    // The piano: two staves under a brace; the strings: one bracket over the three.
    ASSERT_EQ(piece.GetPart(3)->StaffCount(), 2);
    ASSERT_EQ(accolades(3).size(), 1u);
    EXPECT_EQ(accolades(3)[0]->GetU8(MarkBlock::Value), 0);
    ASSERT_EQ(accolades(5).size(), 1u);
    EXPECT_EQ(accolades(5)[0]->GetU8(MarkBlock::Value), 1);
    EXPECT_EQ(accolades(5)[0]->GetU16(MarkBlock::Length), 2);
    EXPECT_TRUE(accolades(6).empty());
    // The tablature takes six lines tuned as the shipped guitar.
    const TCvStaff& tab = *piece.GetPart(4)->GetStaff(0);
    EXPECT_TRUE(tab.Tablature());
    EXPECT_EQ(tab.LineCount(), 6);
    EXPECT_EQ(tab.GetTuning(0), 52);
    EXPECT_EQ(tab.GetTuning(5), 76);
}

TEST_F(FreshSettings, TheFirstRunOffersTheTestAndOpensTheExample)
{
    auto main = std::make_unique<TFProgramModule>();
    AppTest::TModalAnswers answers;
    bool testShown = false;
    answers.Add([&](QWidget* Modal) {
        auto* dialog = dynamic_cast<TFStartModule*>(Modal);
        ASSERT_NE(dialog, nullptr);
        testShown = dialog->BBTest->isVisibleTo(dialog);
        dialog->CBShowExamples->setChecked(true);
        dialog->BBClose->click();
    });
    ProgramModule::RunFirstStart(*main);
    EXPECT_TRUE(testShown);
    ASSERT_EQ(main->DocumentCount(), 1);
    TFFileEditor* editor = main->GetActiveEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->CvScore.GetPiece(0)->PartCount(), 3);
    // A copy: Save asks where to write and offers no folder of the installation.
    EXPECT_FALSE(editor->HasFile());
    EXPECT_EQ(editor->FileName(), "examples.sfd");
    // The window knows it has a document: its commands and the helper's topics follow it.
    EXPECT_TRUE(main->Action("APlay")->Enabled());
    EXPECT_TRUE(main->Action("APrint")->Enabled());
    ASSERT_FALSE(BrevantInterface::HelperTopics().empty());
    EXPECT_EQ(BrevantInterface::HelperTopics().front(), "Opened");
    main.reset();
}

} // namespace ShippedContentTests

} // namespace ShippedContentTestCases
