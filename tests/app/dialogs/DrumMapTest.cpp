// The drum map dialog: entries read and written, the Use and Pos pictures,
// names kept free of commas, its place from the settings.

#include "dialogs/DrumMap.h"
#include "app/RecordingMidi.h"
#include "controls/ECCharButton.h"
#include "DialogFixture.h"
#include "palettes/ChooseDrum.h"
#include "palettes/DrumStyles.h"
#include "platform/IniFile.h"
#include "platform/qt/QtCanvas.h"
#include "score/model/items/Note.h"
#include "score/model/Score.h"
#include "shell/ProgramModule.h"
#include "WindowLanguage.h"

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

namespace DrumMapTestCases {

namespace {

// Checks the drum map from the cutting of a stored value to the dialog's grid, its saved file, the
// score and the MIDI output. The dialog tests run on the settings folder that the base fixture
// makes anew for each test. Most follow one path: write a map file, open a dialog that fills its
// grid from it, act on the cells, then read the result from the grid, the file or a second dialog.
// The plain entry tests need no settings and call the parsing and drawing helpers directly. The
// file has to be written before the dialog or score that is to show it is made.
class DrumMapDialog : public DialogTest::TDialogFixture {
protected:
    // Values go in as raw text, so a test can store short or odd entries such as "Snare" or
    // "Odd,x,300,1". Key 36 is stored as Pitch36 in the section Drums.
    static void WriteMap(const std::vector<std::pair<int, std::string>>& Entries)
    {
        TIniFile file(DrumMap::FileName());
        for (const auto& [key, value] : Entries) file.WriteString("Drums", "Pitch" + std::to_string(key), value);
        file.UpdateFile();
    }
    static std::string Stored(int Key)
    {
        return TIniFile(DrumMap::FileName()).ReadString("Drums", "Pitch" + std::to_string(Key), "<none>");
    }
    // Cells come in the order Pitch, Name, Head, Pos, Use. The highest key stands first below the
    // captions, so key 87 is row 1, key 36 is row 52 and key 26 is row 62.
    static std::vector<std::string> Row(TFDrumMap& Dialog, int Key)
    {
        std::vector<std::string> cells;
        for (int c = 0; c < 5; ++c) cells.push_back(Dialog.SGDrumMap->Cells(c, TFDrumMap::RowOfKey(Key)));
        return cells;
    }
};

TEST(DrumMapEntries, ValuesAreCutAtTheirCommas)
{
    // A field that is absent takes its default: head 255, position 64, use 0. A head or position
    // that is present but empty stays empty, as ",,," shows, while an empty last field still
    // becomes 0. Only the first three commas cut, so whatever follows the third stays together as
    // "1,x".
    struct {
        const char* Value;
        DrumMap::TEntry Entry;
    } const cases[] = {
        {"Bass Drum,3,62,1", {"Bass Drum", "3", "62", "1"}},
        {"Snare", {"Snare", "255", "64", "0"}},
        {"Snare,4", {"Snare", "4", "64", "0"}},
        {"Snare,4,66", {"Snare", "4", "66", "0"}},
        {"Snare,4,66,", {"Snare", "4", "66", "0"}},
        {",,,", {"", "", "", "0"}},
        {"Hat,7,70,1,x", {"Hat", "7", "70", "1,x"}},
    };
    for (const auto& c : cases) EXPECT_EQ(DrumMap::ParseEntry(c.Value), c.Entry) << c.Value;
}

TEST(DrumMapEntries, KeysAreNamedByNoteAndOctave)
{
    // The octave is the key divided by 12, less one: 61 / 12 gives 5, so C#4. The keys 26 and 87
    // are the two ends of the dialog's grid. Black keys have mixed spellings, C# but Bb and Eb.
    const std::pair<int, const char*> cases[] = {{26, "D1"},  {35, "B1"},  {36, "C2"},
                                                 {61, "C#4"}, {70, "Bb4"}, {87, "Eb6"}};
    for (const auto& [key, name] : cases) EXPECT_EQ(DrumMap::KeyName(key), name) << key;
}

TEST(DrumMapEntries, StaffPictureShortensLinesBeyondTheStaff)
{
    const bool T = true, F = false;
    // Positions 60 to 68 are drawn where they are, without extra lines. Beyond them the head is
    // moved back into that range: 69 goes to 67 with one line above, 59 to 61 with one line below.
    // Far positions stop at three lines above with the head at 68, or two below with the head at
    // 60, so 74 and 80 look alike. The first three flags are the lines above, the last two those
    // below.
    struct {
        int Pos;
        std::array<bool, 5> Ledger;
        int Head;
    } const cases[] = {
        {64, {F, F, F, F, F}, 64}, {60, {F, F, F, F, F}, 60}, {68, {F, F, F, F, F}, 68}, {69, {T, F, F, F, F}, 67},
        {70, {T, F, F, F, F}, 68}, {74, {T, T, T, F, F}, 68}, {80, {T, T, T, F, F}, 68}, {59, {F, F, F, F, T}, 61},
        {58, {F, F, F, F, T}, 60}, {56, {F, F, F, T, T}, 60}, {0, {F, F, F, T, T}, 60},
    };
    for (const auto& c : cases) {
        const DrumMap::TStaffPicture picture = DrumMap::StaffPicture(c.Pos);
        EXPECT_EQ(picture.Ledger, c.Ledger) << c.Pos;
        EXPECT_EQ(picture.HeadPos, c.Head) << c.Pos;
    }
}

// The dialog opens in the loaded language and follows a change of it: title,
// column captions and buttons.
TEST_F(DrumMapDialog, ItsTextsStandInTheChosenLanguage)
{
    // Declared before the engine that gets its address, so it is destroyed after it.
    QObject owner;
    TECLanguage engine(&owner);
    // Loaded before the dialog is made, so the title check below covers a dialog that opens in
    // German; the table after it covers the changes of language while the dialog is open.
    engine.LoadLanguage("DEU");
    TFDrumMap d;
    EXPECT_EQ(d.windowTitle().toStdString(), "Schlagzeugbelegung");
    WindowLanguage::ExpectTexts(
        engine, d, *d.FLDrumStyle,
        {{"DEU", {{"SGDrumMap.Columns[0].Caption", "Ton"}, {"BBSave.Caption", "Speichern"}}},
         {"UKR",
          {{"Caption", "\u041a\u0430\u0440\u0442\u0430 \u0443\u0434\u0430\u0440\u043d\u0438\u0445"},
           {"SGDrumMap.Columns[1].Caption", "\u041d\u0430\u0437\u0432\u0430"},
           {"BBTest.Caption", "\u041f\u0440\u043e\u0441\u043b\u0443\u0445\u0430\u0442\u0438"}}},
         {"ENU", {{"Caption", "Drum map"}, {"SGDrumMap.Columns[4].Caption", "Use"}, {"BBCancel.Caption", "Cancel"}}}});
}

TEST_F(DrumMapDialog, FillsEveryKeyHighestFirst)
{
    WriteMap({{36, "Bass Drum,3,62,1"}, {38, "Snare"}});
    TFDrumMap dialog;
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Drum map");
    // 62 keys, 26 to 87, and the caption row.
    EXPECT_EQ(dialog.SGDrumMap->RowCount(), 63);
    EXPECT_EQ(dialog.SGDrumMap->Cells(0, 1), "Eb6");
    EXPECT_EQ(dialog.SGDrumMap->Cells(0, 62), "D1");
    EXPECT_EQ(Row(dialog, 36), (std::vector<std::string>{"C2", "Bass Drum", "3", "62", "1"}));
    EXPECT_EQ(Row(dialog, 38), (std::vector<std::string>{"D2", "Snare", "255", "64", "0"}));
    // A key without an entry still has its row, with an empty name and the same defaults a short
    // entry gets.
    EXPECT_EQ(Row(dialog, 40), (std::vector<std::string>{"E2", "", "255", "64", "0"}));
    const std::vector<std::string> captions = {"Pitch", "Name", "Head", "Pos", "Use"};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(dialog.SGDrumMap->Cells(c, 0), captions[static_cast<size_t>(c)]);
}

TEST_F(DrumMapDialog, SaveTrimsNamesDeletesEmptyOnesAndKeepsTheRest)
{
    WriteMap({{36, "Bass Drum,3,62,1"}, {38, "Snare,4,66,1"}, {42, "Hat,6,70,0"}});
    {
        TFDrumMap dialog;
        TECStringGrid& grid = *dialog.SGDrumMap;
        // A name of blanks only counts as empty. Saving then deletes the key's entry, although its
        // head and position cells are still filled.
        grid.SetCells(1, TFDrumMap::RowOfKey(38), "   ");
        grid.SetCells(1, TFDrumMap::RowOfKey(42), "  Closed Hat ");
        // Key 49 had no entry; a name is enough to have it saved. The head and use cells that are
        // not touched here go to the file with their defaults, 255 and 0.
        grid.SetCells(1, TFDrumMap::RowOfKey(49), "Crash");
        grid.SetCells(3, TFDrumMap::RowOfKey(49), "72");
        dialog.BBSaveClick();
    }
    EXPECT_EQ(Stored(36), "Bass Drum,3,62,1");
    EXPECT_EQ(Stored(38), "<none>");
    EXPECT_EQ(Stored(42), "Closed Hat,6,70,0");
    EXPECT_EQ(Stored(49), "Crash,255,72,0");
    // A key that never got a name is not written, even though its row shows default values.
    EXPECT_EQ(Stored(40), "<none>");
    TFDrumMap again;
    EXPECT_EQ(Row(again, 42), (std::vector<std::string>{"F#2", "Closed Hat", "6", "70", "0"}));
    EXPECT_EQ(Row(again, 49), (std::vector<std::string>{"C#3", "Crash", "255", "72", "0"}));
}

TEST_F(DrumMapDialog, NamesNeverTakeACommaSoTheFieldsSurviveAReload)
{
    TFDrumMap dialog;
    TDrumMapGrid& grid = *dialog.SGDrumMap;
    const int row = TFDrumMap::RowOfKey(37);
    // CanEditAcceptKey is not told a cell, so the name cell is focused before it is asked.
    grid.FocusCell(1, row);
    EXPECT_FALSE(grid.CanEditAcceptKey(','));
    EXPECT_TRUE(grid.CanEditAcceptKey('a'));
    // Only the comma is dropped; the blank after it stays, which gives "Stick side".
    grid.SetEditText(1, row, "Stick, side");
    EXPECT_EQ(grid.Cells(1, row), "Stick side");
    // Text set past the editor is cleaned on saving.
    grid.SetCells(1, TFDrumMap::RowOfKey(39), "Clap, hand");
    grid.SetCells(4, row, "1");
    dialog.BBSaveClick();
    EXPECT_EQ(Stored(37), "Stick side,255,64,1");
    // With its comma kept, the entry "Clap, hand,255,64,0" would be cut on reload into the name
    // "Clap", the head " hand", the position "255" and the use "64,0".
    EXPECT_EQ(Stored(39), "Clap hand,255,64,0");
    TFDrumMap again;
    EXPECT_EQ(Row(again, 37), (std::vector<std::string>{"C#2", "Stick side", "255", "64", "1"}));
}

TEST_F(DrumMapDialog, APressOnAUseCellTurnsIt)
{
    WriteMap({{36, "Bass Drum,3,62,1"}, {38, "Snare,4,66,0"}, {40, "Odd,4,66,yes"}});
    TFDrumMap dialog;
    dialog.show();
    TDrumMapGrid& grid = *dialog.SGDrumMap;
    // Only "1" counts as ticked: it turns to "0", and any other text tried here, "0" or "yes",
    // turns to "1".
    const std::pair<int, const char*> cases[] = {{36, "0"}, {38, "1"}, {40, "1"}};
    for (const auto& [key, after] : cases) {
        const int row = TFDrumMap::RowOfKey(key);
        // Key 36 is in row 52, so the grid is scrolled to the row before its cell is measured. The
        // assertion below stops the test if the cell has no width, since a press would then miss
        // it.
        grid.SetTopRow(row);
        const TRect r = grid.CellRect(4, row);
        ASSERT_LT(r.Left, r.Right) << key;
        grid.MouseDown(Qt::LeftButton, {}, r.Left + 3, r.Top + 3);
        EXPECT_EQ(grid.Cells(4, row), after) << key;
    }
    // Other columns do not turn it.
    const TRect name = grid.CellRect(1, TFDrumMap::RowOfKey(40));
    // Key 40 was the last case, so its row is still scrolled into view and the name cell can be
    // pressed.
    grid.MouseDown(Qt::LeftButton, {}, name.Left + 3, name.Top + 3);
    EXPECT_EQ(grid.Cells(4, TFDrumMap::RowOfKey(40)), "1");
}

TEST_F(DrumMapDialog, TakesOnlyItsCornerFromTheSettings)
{
    // Left and top are judged apart. A number far off the screen, such as -5000, becomes 0, while
    // -100 is kept. A part that is missing or no number leaves that direction at the dialog's
    // default place: "x,50" centres the left and still takes 50 for the top.
    struct {
        const char* Bounds;
        bool LeftCentred;
        int Left;
        bool TopCentred;
        int Top;
    } const cases[] = {
        {"40,50,900,900", false, 40, false, 50},
        {"-100,-30,10,10", false, -100, false, -30},
        {"-5000,50,10,10", false, 0, false, 50},
        {"40,-5000,10,10", false, 40, false, 0},
        {"x,50", true, 0, false, 50},
        {"40,", false, 40, true, 0},
    };
    int centredLeft = 0, centredTop = 0, width = 0, height = 0;
    {
        // The settings are new, so no bounds are stored yet and this dialog gives the default
        // place and size the cases are compared with.
        TFDrumMap dialog;
        centredLeft = dialog.x();
        centredTop = dialog.y();
        width = dialog.width();
        height = dialog.height();
        dialog.reject(); // kept when the dialog closes
    }
    EXPECT_EQ(Ini().ReadString("DrumMap", "Bounds", ""),
              std::to_string(centredLeft) + "," + std::to_string(centredTop) + "," + std::to_string(width) + "," +
                  std::to_string(height));
    for (const auto& c : cases) {
        Ini().WriteString("DrumMap", "Bounds", c.Bounds);
        TFDrumMap dialog;
        EXPECT_EQ(dialog.x(), c.LeftCentred ? centredLeft : c.Left) << c.Bounds;
        EXPECT_EQ(dialog.y(), c.TopCentred ? centredTop : c.Top) << c.Bounds;
        // The stored width is not used, be it 900 or 10; the dialog keeps its own.
        EXPECT_EQ(dialog.width(), width) << c.Bounds;
    }
}

TEST_F(DrumMapDialog, NewScoresTakeTheEntriesOfTheFile)
{
    WriteMap({{36, "Bass Drum,3,62,1"}, {38, "Snare"}, {40, "Odd,x,300,1"}});
    TCvScore score;
    // Key 81 is not in the file and has to survive the loading; key 36 is in both and has to be
    // replaced by the file's entry.
    score.SetDrumMapEntry(81, "Triangle", true, 70, 255);
    score.SetDrumMapEntry(36, "Old", false, 60, 1);
    TFProgramModule::LoadDrumMap(score);
    // For "Odd,x,300,1" the head is no number and the position 300 is not accepted, so they fall
    // back to 255 and 64, while the name and the use flag are still taken.
    struct {
        int Key;
        const char* Name;
        bool Play;
        int Pos, Head;
    } const cases[] = {{36, "Bass Drum", true, 62, 3},
                       {38, "Snare", false, 64, 255},
                       {40, "Odd", true, 64, 255},
                       {81, "Triangle", true, 70, 255}};
    // Three keys from the file and key 81. A second entry for key 36 would make five, so the
    // search below cannot meet duplicates.
    ASSERT_EQ(score.DrumMap.size(), 4U);
    for (const auto& c : cases) {
        const TCvDrumMapEntry* entry = nullptr;
        for (const auto& e : score.DrumMap)
            if (e->Key() == c.Key) entry = e.get();
        ASSERT_TRUE(entry) << c.Key;
        EXPECT_EQ(entry->Name, c.Name);
        EXPECT_EQ(entry->Play(), c.Play) << c.Key;
        EXPECT_EQ(entry->StaffPosition(), c.Pos) << c.Key;
        EXPECT_EQ(entry->DrumInstrument(), c.Head) << c.Key;
    }
    // The lookup was rebuilt with the new entries.
    EXPECT_FALSE(score.DrumLookupLocked);
    ASSERT_TRUE(score.DrumEntryForKey(36));
    EXPECT_EQ(score.DrumEntryForKey(36)->Name, "Bass Drum");
}

// An 88-byte format-1 drum file: a conductor track; a note (key Key) whose
// note-off comes at its note-on; a quarter on key 33, below the map's keys.
std::vector<uint8_t> DrumFileWithANoteWithoutLength(uint8_t Key)
{
    std::vector<uint8_t> bytes;
    // The track lengths in the chunk headers are written by hand and must follow any change of the
    // events: 8 + 6 + 7 + 4 = 25 for the first track. The whole is 14 + 33 + 20 + 21 = 88 bytes.
    const auto add = [&](std::initializer_list<uint8_t> Part) { bytes.insert(bytes.end(), Part); };
    add({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 3, 0x01, 0xE0}); // 480 ticks a quarter
    add({'M', 'T', 'r', 'k', 0, 0, 0, 25});
    add({0, 0xFF, 0x58, 4, 4, 2, 24, 8});      // 4/4
    add({0, 0xFF, 0x59, 2, 0, 0});             // C major
    add({0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20}); // 120 a minute
    add({0, 0xFF, 0x2F, 0});
    add({'M', 'T', 'r', 'k', 0, 0, 0, 12});
    // 0x99 and 0x89 are note-on and note-off on channel 9, counted from 0. The zero before 0x89 is
    // the time between them, which leaves the note without length.
    add({0, 0x99, Key, 100, 0, 0x89, Key, 0}); // on and off at one tick
    add({0, 0xFF, 0x2F, 0});
    add({'M', 'T', 'r', 'k', 0, 0, 0, 13});
    // The time 0x83 0x60 is a variable-length number: 3 * 128 + 96 = 480 ticks, one quarter.
    add({0, 0x99, 33, 100, 0x83, 0x60, 0x89, 33, 0}); // a quarter later off
    add({0, 0xFF, 0x2F, 0});
    return bytes;
}

// Such a file opens as File > Open opens it, with the map of the settings
// (none, or the one that comes with the program): the note without length
// is written as the shortest value, every note on the grid.
TEST_F(DrumMapDialog, ADrumNoteWithoutLengthOpensWithOrWithoutAMap)
{
    const std::filesystem::path path = FFolder / "drums.mid";
    // Key 96 lies above the grid's highest key, 87, and key 42 lies within it.
    for (const bool shipped : {false, true})
        for (const uint8_t key : {96, 42}) {
            SCOPED_TRACE(testing::Message() << (shipped ? "the map of the program" : "no map") << ", key " << int{key});
            // The file of the round before has to go: the rounds without a map need it absent, and
            // copy_file fails when its target already exists.
            std::filesystem::remove(DrumMap::FileName());
            if (shipped)
                std::filesystem::copy_file(std::filesystem::path(CV_RESOURCES_DIR) / "defaults" / "DrumMap.ini",
                                           DrumMap::FileName());
            const std::vector<uint8_t> bytes = DrumFileWithANoteWithoutLength(key);
            ASSERT_EQ(bytes.size(), 88u);
            // The stream is a temporary, closed at the end of this statement, so the bytes are on
            // disk before the score loads them.
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            TCvScore score;
            TFProgramModule::LoadDrumMap(score);
            // Makes sure the round really runs with or without a map, as its trace says.
            ASSERT_EQ(score.DrumMap.empty(), !shipped);
            ASSERT_NO_THROW(score.LoadFromFile(path.string()));
            // Both note tracks play on channel 9 and end up in one part; the conductor track adds
            // none.
            ASSERT_EQ(score.GetPiece(0)->PartCount(), 1);
            const TCvPart* part = score.GetPiece(0)->GetPart(0);
            EXPECT_EQ(part->Channel(), 9);
            EXPECT_EQ(part->StaffCount(), 2);
            // Both start the measure (on one staff, the quarter goes on tied
            // after the chord they make).
            int starting = 0;
            for (const TCvItem* note : DialogTest::ItemsOf(part->GetMeasure(0), ikNote)) {
                const int position = note->GetU16(NoteBlock::Position), value = note->GetU16(NoteBlock::Length);
                starting += position == 0;
                EXPECT_EQ(position % score.Quantize, 0) << position;
                EXPECT_EQ(value % score.Quantize, 0) << value;
                // A length of 0 would pass the grid check above, since 0 is a multiple of any
                // step, so the lower bound is checked as well.
                EXPECT_GE(value, score.Quantize);
            }
            EXPECT_EQ(starting, 2);
        }
}

TEST_F(DrumMapDialog, Picture)
{
    // The four highest keys fill the first rows, which are in view without scrolling. Their
    // positions give a head far above the staff, far below it, in the middle and just above it.
    WriteMap({{87, "Ride Bell,255,80,1"}, {86, "Low,255,56,1"}, {85, "Middle,255,64,0"}, {84, "High,255,69,1"}});
    TFDrumMap dialog;
    ASSERT_TRUE(DialogTest::SavePicture(dialog, "drum-map.png"));
    // The viewport is grabbed rather than the dialog, so that the cell rectangles can be used as
    // pixel coordinates in the image. SavePicture has already shown the dialog.
    const QImage image = dialog.SGDrumMap->viewport()->grab().toImage();
    // Counts the pixels of a cell darker than grey 100, which takes in lines and text but not a
    // light background.
    const auto dark = [&](int Col, int Key) {
        const TRect r = dialog.SGDrumMap->CellRect(Col, TFDrumMap::RowOfKey(Key));
        int count = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (qGray(image.pixel(x, y)) < 100) ++count;
        return count;
    };
    // A ticked Use box holds the mark besides its frame.
    EXPECT_GT(dark(4, 87), dark(4, 85) + 10);
    // The box that is not ticked still has its frame.
    EXPECT_GT(dark(4, 85), 20);
    // Every staff shows its lines and head.
    for (int key : {87, 86, 85, 84}) EXPECT_GT(dark(3, key), 40) << key;
    // The drawn columns leave the texts of the others standing.
    for (int col : {0, 1, 2}) EXPECT_GT(dark(col, 87), 10) << col;
}

// The Head column shows the style's glyph and chooses it in the drum-style popup.
TEST_F(DrumMapDialog, HeadCellsShowAndChooseDrumStyles)
{
    // The test draws style 2 and presses button 1, so fewer than three styles would leave it
    // without them.
    ASSERT_GE(DrumStyles::PaletteStyles().Count(), 3);
    // The heads are a style's number, 255 for the standard head, a number beyond the styles and a
    // text that is no number. The last two leave their cells blank.
    WriteMap({{87, "Ride,2,64,1"}, {86, "Low,255,64,1"}, {85, "None,200,64,1"}, {84, "Text,abc,64,1"}});
    TFDrumMap dialog;
    dialog.show();
    const QImage image = dialog.SGDrumMap->viewport()->grab().toImage();
    const auto dark = [&](int Key) {
        const TRect r = dialog.SGDrumMap->CellRect(2, TFDrumMap::RowOfKey(Key));
        int count = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (qGray(image.pixel(x, y)) < 100) ++count;
        return count;
    };
    EXPECT_GT(dark(87), 15); // a style's stem and head
    EXPECT_GT(dark(86), 15); // the standard head
    EXPECT_EQ(dark(85), 0);  // beyond the styles: nothing
    EXPECT_EQ(dark(84), 0);
    // The style's glyph is the painter's, 4 pixels left and 2 up in the cell.
    const TRect cell = dialog.SGDrumMap->CellRect(2, TFDrumMap::RowOfKey(87));
    QImage face(cell.Width(), cell.Height(), QImage::Format_RGB32);
    face.fill(Qt::white);
    {
        TQtCanvas canvas(&face);
        // The rectangle starts at -4, -2, which shifts the glyph just as the grid does, so the two
        // images can be compared pixel by pixel. The canvas goes out of scope before the face is
        // read.
        DrumStyles::DrawDrumStyle(canvas, DrumStyles::PaletteStyles().Item(2), false,
                                  TRect{-4, -2, cell.Width() - 4, cell.Height() - 2}, false);
    }
    int same = 0, ink = 0;
    for (int y = 0; y < cell.Height(); ++y)
        for (int x = 0; x < cell.Width(); ++x)
            if (qGray(face.pixel(x, y)) < 100) {
                ++ink;
                same += qGray(image.pixel(cell.Left + x, cell.Top + y)) < 100;
            }
    EXPECT_GT(ink, 15);
    // Four fifths of the painter's dark pixels must be dark in the grid too; with 20 of them, 16
    // are enough. The check on the ink before it keeps an empty drawing from passing.
    EXPECT_GE(same, ink * 8 / 10);

    // ChooseHead is given no key and works on the current row. The QPointer becomes null by itself
    // if the popup is deleted.
    dialog.SGDrumMap->SetRow(TFDrumMap::RowOfKey(86));
    QPointer<TFChooseDrum> popup = dialog.ChooseHead();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->Standard);
    EXPECT_TRUE(popup->ExtraButton()->Down()); // 255: the standard head
    const TRect headCell = dialog.SGDrumMap->CellRect(2, TFDrumMap::RowOfKey(86));
    const QPoint corner = dialog.SGDrumMap->mapToGlobal(QPoint(headCell.Right, headCell.Bottom));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The popup hangs from the lower edge of the cell if it fits on the screen, else it stands
    // above. With the corner at 1000, a height of 200 and a screen 1080 high, 1200 is too far, so
    // its top is 1000 - 200 - 18 = 782. QRect's bottom and right are the last pixel inside, hence
    // the + 1.
    if (corner.y() + popup->height() <= screen.bottom() + 1) {
        EXPECT_EQ(popup->y(), corner.y());
    } else {
        EXPECT_EQ(popup->y(), corner.y() - popup->height() - 18);
    }
    EXPECT_LE(popup->x() + popup->width(), screen.right() + 1);
    // The button's index is the style number that lands in the Head cell, as text.
    popup->DrumButtonClick(popup->Buttons()[1]);
    EXPECT_EQ(dialog.SGDrumMap->Cells(2, TFDrumMap::RowOfKey(86)), "1");
    ASSERT_TRUE(DialogTest::SavePicture(dialog, "drum-map-heads.png"));
}

// Test sounds the current row's key on the drum channel after program 0;
// without a main window or an output nothing is sent.
TEST_F(DrumMapDialog, TestSoundsTheCurrentKeyOnTheDrumChannel)
{
    // The recording backend writes through this pointer, so the log is declared before the devices
    // and outlives them.
    std::vector<CvTest::TMidiMessage> log;
    TMidiDevices devices;
    devices.AddBackend(std::make_unique<CvTest::TRecordingBackend>(&log));
    devices.Refresh();
    {
        // No program module exists yet, so the click has nowhere to send to.
        TFDrumMap dialog;
        dialog.SGDrumMap->SetRow(TFDrumMap::RowOfKey(38));
        dialog.BBTest->click();
        EXPECT_TRUE(log.empty());
    }
    auto main = std::make_unique<TFProgramModule>();
    main->SetMidiDevices(&devices);
    TFDrumMap dialog;
    for (int key : {38, 87, 26}) {
        SCOPED_TRACE(key);
        log.clear();
        dialog.SGDrumMap->SetRow(TFDrumMap::RowOfKey(key));
        dialog.BBTest->click();
        // The status bytes are 192, 128 and 144, each plus channel 9: program 0, then note-off and
        // note-on for the key, at 64. The off comes first, so a key still sounding from an earlier
        // click is ended before it starts again. No map was written, so keys without a name sound
        // too.
        EXPECT_EQ(log, (std::vector<CvTest::TMidiMessage>{{201, 0, 0}, {137, key, 64}, {153, key, 64}}));
    }
}

} // namespace

} // namespace DrumMapTestCases
