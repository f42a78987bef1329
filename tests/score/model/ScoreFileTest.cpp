/*
 * Checks the native score file from both sides: the exact bytes a save writes, and what a load
 * makes of whole, altered, cut and foreign bytes. Most tests save a score to a vector, patch it at
 * a known offset, load it into a second score and look at the values or the exception that result.
 * Tests of SaveToFile and LoadFromFile work in a folder of their own under the test output folder.
 * Many also check that UpdateCount is back at 0, since a failed read must still close its update
 * bracket.
 */
#include "score/model/file/FileVersion.h"
#include "score/model/Page.h"
#include "score/render/Window.h"
#include "ScoreFileSamples.h"
#include "ScoreFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace ScoreFileTestCases {

namespace {

namespace fs = std::filesystem;
using FileSample::Load;
using FileSample::Save;

// Before the block stand 3 lead bytes, 17 bytes of text, the version word at 20, the section count
// at 22 and the block's size at 24, which makes 26.
constexpr size_t BlockAt = 26; // the settings block in a file
// The block is 68 bytes long in a file saved here: 26 + 68 = 94.
constexpr size_t PageAt = 94;
// The page's length field takes 4 bytes and counts 136 more: 94 + 4 + 136 = 234. This holds only
// while the settings block has its usual size.
constexpr size_t PiecesAt = 234;

// A file that cannot be opened gives an empty vector and no exception, so it shows up as a failed
// comparison in the caller.
std::vector<uint8_t> ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream closes when the function returns, so the bytes are on hand for a reader that opens
// the same path next.
void WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Empties the folder first, because some tests count its entries and files of an earlier run would
// spoil the count. A second call with the same name deletes what the first caller wrote, so each
// test uses a name of its own.
fs::path TestDir(const std::string& name)
{
    fs::path dir = fs::path(CV_TEST_OUTPUT_DIR) / "score-file" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The file with its settings block stored in another size: the first bytes of
// the block, then 0xEE filler.
std::vector<uint8_t> WithBlockSize(const std::vector<uint8_t>& file, uint16_t size)
{
    // The first 24 bytes stay as they are and the size follows, low byte first. With size 70 all
    // 68 block bytes and two filler bytes are written; with size 60 the last 8 block bytes are
    // lost. What follows the block is copied unchanged, only shifted.
    std::vector<uint8_t> out(file.begin(), file.begin() + 24);
    out.push_back(static_cast<uint8_t>(size));
    out.push_back(static_cast<uint8_t>(size >> 8));
    for (size_t i = 0; i < size; ++i) out.push_back(i < 68 ? file[BlockAt + i] : 0xEE);
    out.insert(out.end(), file.begin() + PageAt, file.end());
    return out;
}

// Offsets from the end of a file whose ExtraDataSize is extra.
size_t ZoomAt(const std::vector<uint8_t>& f, size_t extra) { return f.size() - extra - 10; }
// In a file of 1000 bytes with 3 extra ones, zoom starts at 987 and tempo at 991; two more bytes
// and then the extra data from 997 end the file.
size_t TempoAt(const std::vector<uint8_t>& f, size_t extra) { return f.size() - extra - 6; }

} // namespace

TEST(ScoreFile, FirstBytesAndTheValuesWithoutAView)
{
    TCvScore score;
    const std::vector<uint8_t> f = Save(score);
    const std::vector<uint8_t> head = {0xFB, 0x11, 0x00};
    ASSERT_GT(f.size(), PiecesAt);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), f.begin()));
    EXPECT_EQ(std::string(f.begin() + 3, f.begin() + 20), "Brevant data file");
    // Three words, low byte first: version 0x0403 (1027), 15 sections and a settings block of 68
    // bytes.
    const std::vector<uint8_t> next = {0x03, 0x04, 0x0F, 0x00, 0x44, 0x00};
    EXPECT_TRUE(std::equal(next.begin(), next.end(), f.begin() + 20));
    // Equal only because a new score has a MinPageCount of 0; any other value is written as zero.
    EXPECT_TRUE(std::equal(score.Settings().begin(), score.Settings().end(), f.begin() + BlockAt));
    EXPECT_EQ(Bytes::GetI32(&f[PageAt]), 136);
    EXPECT_EQ(Bytes::GetU16(&f[PiecesAt]), 0);
    EXPECT_EQ(Bytes::GetI32(&f[ZoomAt(f, 0)]), 100);
    EXPECT_EQ(Bytes::GetI32(&f[TempoAt(f, 0)]), 100);

    // Without a view the file gets 100 for both values, as checked above. With one attached, the
    // view's own zoom and tempo scale must be written instead.
    TCvWindow view;
    view.SetScore(&score);
    view.SetZoom(80);
    view.SetTempoScale(50);
    const std::vector<uint8_t> g = Save(score);
    EXPECT_EQ(Bytes::GetI32(&g[ZoomAt(g, 0)]), 80);
    EXPECT_EQ(Bytes::GetI32(&g[TempoAt(g, 0)]), 50);
    view.SetScore(nullptr);
}

TEST(ScoreFile, RoundTripThroughAFile)
{
    TCvScore score;
    FileSample::BuildScore(score);
    const fs::path dir = TestDir("roundtrip");
    const fs::path file = dir / "full.sfd";
    score.SaveToFile(file.string());
    const std::vector<uint8_t> saved = ReadFile(file);
    EXPECT_EQ(saved, Save(score));
    // The folder was emptied at the start, so a single entry means that only the saved file is
    // there.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1); // no temporary left

    TCvScore loaded;
    TEventLog log(loaded);
    loaded.LoadFromFile(file.string());
    EXPECT_EQ(log.Recalculations, 1); // one bracket around the whole read
    // Saving again and comparing bytes covers everything the writer stores; the checks below name
    // single values so that a failure is easier to place.
    EXPECT_EQ(Save(loaded), saved);
    EXPECT_EQ(loaded.PieceCount(), 2);
    EXPECT_EQ(loaded.Composer, "Composer \xC4");
    EXPECT_EQ(loaded.Description, score.Description);
    EXPECT_EQ(loaded.DrumInstruments.Count(), 2);
    EXPECT_EQ(loaded.UserSymbols.Count(), 1);
    EXPECT_EQ(loaded.DrumEntryForKey(42)->Name, "Hi-hat"); // the lookups are rebuilt
    EXPECT_EQ(loaded.ExtraData, (std::vector<uint8_t>{1, 0, 1}));
    EXPECT_EQ(loaded.Page()->PaperSize(), A4);
    EXPECT_EQ(loaded.Version, CvEditor::CurrentFileVersion);
    EXPECT_FALSE(loaded.Importing);
    EXPECT_TRUE(loaded.LayoutDone); // cleared before the recalculation that ends the read

    // Loading again replaces; the drum lists and user symbols do not grow.
    loaded.LoadFromFile(file.string());
    EXPECT_EQ(loaded.DrumMap.size(), 3u);
    EXPECT_EQ(loaded.UserSymbols.Count(), 1);
    EXPECT_EQ(loaded.DrumInstruments.Count(), 2);
    EXPECT_EQ(Save(loaded), saved);
}

// Saving writes the native file whatever the name says: a score saved as
// "song.mid" keeps its notation, which the native reader gives back.
TEST(ScoreFile, SaveToFileWritesTheNativeFileWhateverTheName)
{
    TCvScore score;
    FileSample::BuildScore(score);
    const fs::path dir = TestDir("any-name");
    for (const char* name : {"song.mid", "song.KAR", "song.midi", "song.xml"}) {
        SCOPED_TRACE(name);
        const fs::path file = dir / name;
        score.SaveToFile(file.string());
        const std::vector<uint8_t> saved = ReadFile(file);
        EXPECT_EQ(saved, Save(score));
        const fs::path native = dir / "song.sfd";
        // LoadFromFile picks its reader by the extension, so the bytes must be loaded under a
        // native name. Each round uses the same copy, hence the overwriting.
        fs::copy_file(file, native, fs::copy_options::overwrite_existing);
        TCvScore loaded;
        loaded.LoadFromFile(native.string());
        EXPECT_EQ(loaded.PieceCount(), 2);
        EXPECT_EQ(Save(loaded), saved);
    }
}

TEST(ScoreFile, SettingsBlockOfAnotherSize)
{
    TCvScore source;
    source.Composer = "After the block";
    Bytes::PutI16(&source.Settings()[TCvScore::TSettings::OffsetStem], 7);
    const std::vector<uint8_t> file = Save(source);

    TCvScore larger;
    // Two bytes more than the block holds: the reader must step over them, or the sections behind
    // the block, Composer among them, would be read from the wrong place.
    Load(larger, WithBlockSize(file, 70));
    EXPECT_EQ(larger.Settings(), source.Settings());
    EXPECT_EQ(larger.Composer, "After the block");

    TCvScore smaller;
    // Values set before the load show which bytes the reader touches: those past the stored size
    // must keep what the target had.
    Bytes::PutI16(&smaller.Settings()[TCvScore::TSettings::OffsetAfterStart], 33);
    smaller.Settings()[67] = 0x99;
    Load(smaller, WithBlockSize(file, 60));
    EXPECT_EQ(smaller.OffsetAfterStart(), 33); // at 62: beyond the stored 60 bytes
    // The 7 of the source lies in the part cut off, so the target stays at 0.
    EXPECT_EQ(smaller.OffsetStem(), 0);
    EXPECT_EQ(smaller.Settings()[67], 0x99);
    EXPECT_EQ(smaller.OffsetAfterSize(), 16); // at 56: read
    EXPECT_EQ(smaller.Composer, "After the block");
}

TEST(ScoreFile, FourSectionsKeepTheRest)
{
    TCvScore source;
    FileSample::BuildScore(source);
    std::vector<uint8_t> file = Save(source);
    // Lowers the section count from 15 to 4. The bytes of the later sections are still in the
    // file, but the reader must stop before them.
    Bytes::PutU16(&file[22], 4);

    TCvScore target;
    TCvWindow view;
    view.SetScore(&target);
    view.SetZoom(150);
    // The target gets values of its own in the later sections, so that values kept can be told
    // from values read or cleared.
    target.Composer = "Kept";
    target.Description = {"kept"};
    target.SetDrumMapEntry(50, "Kept", true, 70, 0);
    target.ExtraData = {9, 9};
    Load(target, file);
    EXPECT_EQ(target.PieceCount(), 2);
    EXPECT_EQ(target.ScoreItemCount(), source.ScoreItemCount());
    EXPECT_EQ(target.Composer, "Kept");
    EXPECT_EQ(target.Description, std::vector<std::string>{"kept"});
    EXPECT_EQ(target.DrumMap.size(), 1u);
    EXPECT_EQ(view.Zoom(), 150);
    EXPECT_EQ(target.EmptyPagesBefore(), 1); // from the block
    // The settings block just read announces 3 extra bytes, but the section with them is not
    // reached. Both the target's old bytes and the size must therefore end up empty, or the two
    // would disagree.
    EXPECT_TRUE(target.ExtraData.empty());
    EXPECT_EQ(target.ExtraDataSize(), 0);
    view.SetScore(nullptr);
}

TEST(ScoreFile, ZoomAndTempoScaleGoThroughTheViewsLimits)
{
    TCvScore source;
    const std::vector<uint8_t> file = Save(source);
    // Low values are raised to the view's minimum, 25 for zoom and 10 for tempo scale, and a zoom
    // of 990 comes down to 975. Each row gives the stored pair and then the pair the view must
    // show.
    struct TCase {
        int32_t Zoom, Tempo;
        int32_t ExpectZoom, ExpectTempo;
    } cases[] = {
        {1200, 100, 120, 100}, // 1000 and more: ignored
        {80, 300, 80, 300},    {990, 5, 975, 10}, {0, 0, 25, 10}, {-5, -70, 25, 10},
    };
    for (const TCase& c : cases) {
        std::vector<uint8_t> f = file;
        Bytes::PutI32(&f[ZoomAt(f, 0)], c.Zoom);
        Bytes::PutI32(&f[TempoAt(f, 0)], c.Tempo);
        TCvScore target;
        TCvWindow view;
        view.SetScore(&target);
        // 120 differs from the default of 100 and from both limits, so a stored zoom that is
        // ignored can be told from one that was reset or limited. The view must be attached before
        // the load to receive the values at all.
        view.SetZoom(120);
        Load(target, f);
        EXPECT_EQ(view.Zoom(), c.ExpectZoom) << c.Zoom;
        EXPECT_EQ(view.TempoScale(), c.ExpectTempo) << c.Tempo;
        view.SetScore(nullptr);
    }
}

TEST(ScoreFile, SettingsCorrectedOnRead)
{
    TCvScore source;
    std::vector<uint8_t> file = Save(source);
    // 5000 is too many and becomes 0, while 1000, tried next on the same score, is still accepted.
    Bytes::PutI32(&file[BlockAt + TCvScore::TSettings::MinPageCount], 5000);
    TCvScore a;
    Load(a, file);
    EXPECT_EQ(a.MinPageCount(), 0);
    Bytes::PutI32(&file[BlockAt + TCvScore::TSettings::MinPageCount], 1000);
    Load(a, file);
    EXPECT_EQ(a.MinPageCount(), 1000);

    // A file older than the layout defaults gets them.
    std::vector<uint8_t> old = Save(source);
    // A DefaultWidth of 100 is what makes the reader take the file for an old one. OffsetStem and
    // UnreadWord get values of their own to show which fields the correction replaces: the word
    // becomes 192, the stem offset stays at 5.
    Bytes::PutU16(&old[BlockAt + TCvScore::TSettings::DefaultWidth], 100);
    Bytes::PutI16(&old[BlockAt + TCvScore::TSettings::OffsetStem], 5);
    Bytes::PutI16(&old[BlockAt + TCvScore::TSettings::UnreadWord], 1);
    TCvScore b;
    Load(b, old);
    EXPECT_EQ(b.DefaultWidth(), 448);
    EXPECT_EQ(b.DefaultStartDole(), 128);
    EXPECT_EQ(b.MinContentWidth(), 256);
    EXPECT_EQ(b.DefaultEndDole(), 64);
    EXPECT_EQ(Bytes::GetI16(&b.Settings()[TCvScore::TSettings::UnreadWord]), 192);
    // OffsetAfterSize is 16 in a file with current settings, so 0 here comes from the correction
    // and not from the file.
    for (int16_t v : {b.OffsetAfterStart(), b.OffsetAfterSize()}) EXPECT_EQ(v, 0);
    EXPECT_EQ(b.OffsetAfterClef(), 0);
    EXPECT_EQ(b.OffsetAfterTone(), 0);
    EXPECT_EQ(b.OffsetStem(), 5);
}

TEST(ScoreFile, MinPageCountIsWrittenAsZero)
{
    TCvScore score;
    score.SetMinPageCount(4);
    const std::vector<uint8_t> f = Save(score);
    EXPECT_EQ(Bytes::GetI32(&f[BlockAt + TCvScore::TSettings::MinPageCount]), 0);
    // The zero goes into the file only; saving must leave the score's own value alone.
    EXPECT_EQ(score.MinPageCount(), 4);
}

TEST(ScoreFile, ScoreItemsLyricsDroppedUnknownKindsSkipped)
{
    TCvScore score;
    // Kind 33 stands between two kinds that are kept, so the test also shows that the items around
    // it stay in order and intact.
    CvEditor::CreateItem(200, &score);
    CvEditor::CreateItem(33, &score);
    CvEditor::CreateItem(202, &score);
    score.Composer = "After";
    TCvScore loaded;
    Load(loaded, Save(score));
    ASSERT_EQ(loaded.ScoreItemCount(), 2);
    EXPECT_EQ(loaded.GetScoreItem(0)->Kind(), 200);
    EXPECT_EQ(loaded.GetScoreItem(1)->Kind(), 202);

    // An item kind no class reads is skipped by its chunk's length.
    std::vector<uint8_t> f = Save(score);
    ASSERT_EQ(f[PiecesAt + 4], 200); // no pieces, item count, then the first kind
    f[PiecesAt + 4] = 199;
    TCvScore other;
    Load(other, f);
    ASSERT_EQ(other.ScoreItemCount(), 1);
    EXPECT_EQ(other.GetScoreItem(0)->Kind(), 202);
    // Composer is stored after the items, so it reads correctly only if the skip ended exactly at
    // the next item.
    EXPECT_EQ(other.Composer, "After");
}

TEST(ScoreFile, WhatIsNotAScoreFileRaises)
{
    TCvScore source;
    const std::vector<uint8_t> good = Save(source);
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        std::string Message; // empty: the stream's read error
    } cases[] = {
        {"first byte", {0x00, 0x11, 0x00}, "This is not Brevant file"},
        {"header",
         [&] {
             // Offset 5 is the first "e" of "Brevant", the text that starts at 3, so a difference
             // in case alone is refused.
             auto b = good;
             b[5] = 'E';
             return b;
         }(),
         "This is not Brevant file"},
        {"header cut", {0xFB, 0x11, 0x00, 'B'}, "This is not Brevant file"},
        {"pieces",
         [&] {
             // The count is checked before any piece is read; 10001 is refused though the file
             // holds no pieces.
             auto b = good;
             Bytes::PutU16(&b[PiecesAt], 10001);
             return b;
         }(),
         "Error reading pieces"},
        {"items",
         [&] {
             // With no pieces in the file the item count follows the piece count directly, two
             // bytes on.
             auto b = good;
             Bytes::PutU16(&b[PiecesAt + 2], 10001);
             return b;
         }(),
         "Error reading score items"},
        {"cut", std::vector<uint8_t>(good.begin(), good.end() - 3), ""},
        {"empty", {}, ""},
    };
    // In the case "cut" the missing 3 bytes are the last two of the file and one of the tempo
    // scale, which leaves 3 of its 4 bytes, so the read fails at the very end. "header cut" also
    // runs short of data, yet must be reported as a foreign file.
    for (const TCase& c : cases) {
        TCvScore target;
        // A filled target shows what a refused read does to a score that already had content.
        FileSample::BuildScore(target);
        TMemoryStream s(c.Bytes);
        try {
            target.ReadScoreStream(s);
            ADD_FAILURE() << c.Name << ": no exception";
        } catch (const EReadError& e) {
            // Only the cases with an empty Message may end here. This handler stands before the
            // general one, which would compare the texts.
            EXPECT_TRUE(c.Message.empty()) << c.Name << ": " << e.what();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Message) << c.Name;
        }
        EXPECT_EQ(target.UpdateCount, 0) << c.Name; // the bracket is closed
        // A file refused at its header still costs the target its content: the two pieces and the
        // score items built above are gone.
        if (c.Message == "This is not Brevant file") {
            EXPECT_EQ(target.PieceCount(), 0) << c.Name;
            EXPECT_EQ(target.ScoreItemCount(), 0) << c.Name;
        }
    }
}

TEST(ScoreFile, OlderFilesGoToTheLegacyReader)
{
    for (uint8_t first : {uint8_t(245), uint8_t(250)}) {
        TCvScore target;
        // One byte is enough to choose the reader but not to fill a score, so an exception is
        // allowed here. Only the message of the native header check is ruled out, as it would mean
        // that the byte was not recognized.
        TMemoryStream s(std::vector<uint8_t>{first});
        try {
            target.ReadScoreStream(s);
        } catch (const Exception& e) {
            EXPECT_NE(e.Message(), "This is not Brevant file") << int(first);
        }
        EXPECT_EQ(target.UpdateCount, 0);
    }
}

TEST(ScoreFile, VersionWordOfAFileWithoutPieces)
{
    TCvScore source;
    std::vector<uint8_t> f = Save(source);
    // Without pieces, hardly anything in the file depends on the version, so the word can be
    // changed alone.
    Bytes::PutU16(&f[20], 1025);
    TCvScore target;
    Load(target, f);
    EXPECT_EQ(target.Version, 1025);
    // The version being read is kept outside the score, so it must be back at the current one
    // after the load or it would reach into later reads.
    EXPECT_EQ(CvEditor::ReadingFileVersion(), CvEditor::CurrentFileVersion);
}

TEST(ScoreFile, LoadFromFileChoosesTheReaderByExtension)
{
    const fs::path dir = TestDir("dispatch");
    TCvScore source;
    const std::vector<uint8_t> native = Save(source);
    const char* const compressed =
        "Compressed MusicXML files (.mxl) cannot be read: open the MusicXML document (.musicxml or .xml) they hold";
    struct TCase {
        const char* Name;
        const char* Message; // nil: read as a native file
        int Pieces;          // a refusing importer keeps the piece it began
        bool Kept;           // refused before the score changed
    } cases[] = {
        {"a.MID", "This is not a MIDI file", 1, false},
        {"a.midi", "This is not a MIDI file", 1, false},
        {"a.Rmi", "This is not a MIDI file", 1, false},
        {"a.kar", "This is not a MIDI file", 1, false},
        {"a.XML", "This is not MusicXML file!", 1, true},
        {"a.musicxml", "This is not MusicXML file!", 1, true},
        {"a.MXL", compressed, 1, true},
        {"a.sfd", nullptr, 0, false},
        {"a.mid.sfd", nullptr, 0, false},
        {"noextension", nullptr, 0, false},
    };
    // Each file holds the same native bytes, so only the extension can make the results differ.
    // Upper and lower case count alike, and of "a.mid.sfd" only the last part counts.
    for (const TCase& c : cases) {
        WriteFile(dir / c.Name, native);
        TCvScore target;
        // The name marks the old piece. PieceCount alone cannot tell it from a piece an importer
        // began, since both give 1.
        target.AddPiece()->AddPart()->SetName("Mine");
        try {
            target.LoadFromFile((dir / c.Name).string());
            // Reached only when nothing was thrown, which is right only for the rows without a
            // message.
            EXPECT_EQ(c.Message, nullptr) << c.Name;
        } catch (const Exception& e) {
            ASSERT_NE(c.Message, nullptr) << c.Name << ": " << e.what();
            EXPECT_EQ(e.Message(), c.Message) << c.Name;
        }
        EXPECT_EQ(target.PieceCount(), c.Pieces) << c.Name;
        const TCvPiece* piece = target.GetPiece(0);
        // The native rows end with no pieces, so the piece is tested before its parts are looked
        // at.
        const bool kept = piece && piece->PartCount() == 1 && piece->GetPart(0)->Name() == "Mine";
        EXPECT_EQ(kept, c.Kept) << c.Name;
        EXPECT_FALSE(target.Importing) << c.Name;
        EXPECT_EQ(target.UpdateCount, 0) << c.Name;
    }
}

TEST(ScoreFile, MissingFileRaisesAndChangesNothing)
{
    TCvScore score;
    score.AddPiece();
    score.Composer = "Mine";
    // TestDir has just made the folder empty, so the file cannot exist. The open must fail before
    // the old piece and Composer are touched.
    EXPECT_THROW(score.LoadFromFile((TestDir("missing") / "none.sfd").string()), EFOpenError);
    EXPECT_EQ(score.PieceCount(), 1);
    EXPECT_EQ(score.Composer, "Mine");
    EXPECT_EQ(score.UpdateCount, 0);
}

TEST(ScoreFile, ACutFileIsReportedAsDamaged)
{
    const fs::path dir = TestDir("cut");
    const fs::path file = dir / "Song.sfd";
    TCvScore written;
    FileSample::BuildScore(written);
    written.SaveToFile(file.string());
    std::vector<uint8_t> bytes = ReadFile(file);
    ASSERT_GT(bytes.size(), 200u);
    const std::string damaged = "The file \"" + file.string() + "\" is damaged or incomplete and cannot be opened";
    // Cut inside the header: the reader runs out of data.
    WriteFile(file, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40));
    try {
        TCvScore score;
        score.LoadFromFile(file.string());
        ADD_FAILURE() << "a cut header read";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), damaged);
    }
    // Cut anywhere later: read as far as it goes, or refused as damaged, never with the stream's own words.
    for (size_t keep = 41; keep < bytes.size(); keep += std::max<size_t>(1, bytes.size() / 23)) {
        WriteFile(file, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep)));
        try {
            TCvScore score;
            score.LoadFromFile(file.string());
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), damaged) << keep;
        } catch (const Exception& e) {
            // Refusals such as a bad count may keep their own wording, but the stream's text must
            // not reach the user.
            EXPECT_EQ(std::string(e.what()).find("Stream read error"), std::string::npos) << keep;
        }
    }
}

TEST(ScoreFile, FailedSaveLeavesTheOldFile)
{
    const fs::path dir = TestDir("failed-save");
    const fs::path file = dir / "score.sfd";
    TCvScore score;
    FileSample::BuildScore(score);
    score.SaveToFile(file.string());
    const std::vector<uint8_t> before = ReadFile(file);

    // Writing stops half-way, at a text too long to store (section 5).
    score.Composer.assign(70000, 'x');
    EXPECT_THROW(score.SaveToFile(file.string()), Exception);
    // The old bytes are unchanged and nothing lies beside them, so the failed attempt has removed
    // its own output.
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // The rename over the target fails (a folder stands there).
    score.Composer = "ok";
    fs::create_directory(dir / "folder.sfd");
    EXPECT_THROW(score.SaveToFile((dir / "folder.sfd").string()), Exception);
    EXPECT_TRUE(fs::is_directory(dir / "folder.sfd"));
    // The two entries are score.sfd and the folder itself; a third would be a temporary left
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST(ScoreFile, CorpusFilesAreRefusedClearly)
{
    // The corpus holds MIDI and MusicXML files only; the native reader must
    // refuse each with a message of its own and leave the score usable.
    const fs::path corpus = CvTest::CorpusFolder();
    CV_NEED_CORPUS(corpus);
    int files = 0;
    // One score takes all the files in turn, so a refusal that left it in a bad state would show
    // in the next round.
    TCvScore score;
    for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const std::vector<uint8_t> bytes = ReadFile(entry.path());
        TMemoryStream s(bytes);
        try {
            score.ReadScoreStream(s);
            ADD_FAILURE() << entry.path() << " was read as a score file";
        } catch (const Exception& e) {
            EXPECT_FALSE(e.Message().empty()) << entry.path();
        }
        // Stops the test at the first open bracket, as the same score goes on to the next file and
        // later results would mean little.
        ASSERT_EQ(score.UpdateCount, 0) << entry.path();
    }
    // A folder without files would otherwise pass without having tested anything.
    EXPECT_GT(files, 0);
}

} // namespace ScoreFileTestCases
