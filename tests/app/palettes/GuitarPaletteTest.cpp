// The Guitar palette: frets entering chords into the active document's score,
// the fretboard showing the cursor's notes and played MIDI notes, the guitar
// kinds and their files, its keys, the Play button and its pictures.
#include "PaletteTestSupport.h"

#include "app/RecordingMidi.h"
#include "ButtonProbe.h"
#include "controls/ECPageControl.h"
#include "libraries/ECGuitar.h"
#include "libraries/Transports.h"
#include "palettes/Guitar.h"
#include "palettes/GuitarName.h"
#include "platform/Midi.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Note.h"
#include "score/model/Score.h"
#include "score/render/Window.h"

#include <QListWidget>

#include <algorithm>
#include <utility>
#include <vector>

using namespace PaletteTest;

namespace GuitarPaletteTestCases {

namespace {

// Fixture for the palette cases. A test sets frets on the board or calls the palette's handlers,
// then reads the result back through Entered(), which looks at the score, or Frets(), which looks
// at the board. Board strings count from the top, 0 first, while guitar tunings and chord records
// count from the lowest string.
class GuitarPaletteTest : public TPaletteFixture {
protected:
    GuitarPaletteTest()
    {
        // Previews start switched off, so that setting frets sends no notes; the play test turns
        // them on for its last part.
        Main->SetIntSetting(psPlayGuitar, 0);
        Editor = &NewDocument();
        // Entered() reads the start of measure 1, so the cursor has to stand there before frets
        // are set.
        View().SetCursorMeasure(1, 0, false);
    }

    // These accessors go through Editor and Main on every call, so none of them may be used once a
    // test has reset Main.
    TCvWindow& View() { return Editor->CvWindow(); }
    TCvScore& Score() { return Editor->CvScore; }
    TFGuitar& G() { return *Main->Guitar(); }
    TECGuitar& Board() { return *G().GGuitar; }

    // The pitches of the notes at the start of measure 1, lowest first.
    std::vector<int> Entered()
    {
        // A measure that doesn't exist gives an empty list, the same as a measure without notes at
        // position 0. The notes are sorted because a chord's items need not lie in pitch order.
        std::vector<int> pitches;
        if (TCvMeasure* m = Score().ActivePart()->GetMeasure(1))
            for (TCvItem* item : m->Items())
                if (item->Kind() == ikNote && item->GetU16(NoteBlock::Position) == 0)
                    pitches.push_back(static_cast<TCvNote*>(item)->MidiPitch);
        std::sort(pitches.begin(), pitches.end());
        return pitches;
    }
    std::vector<int> Frets()
    {
        // One value per string, top string first: 0 is a cleared string, 1 the open string, and v
        // the pitch v - 1 semitones above the open one.
        std::vector<int> frets;
        for (int i = 0; i < Board().StringCount(); ++i) frets.push_back(Board().GetFret(i));
        return frets;
    }
    // A guitar kind appended to the palette's list: open pitches from the lowest string.
    TCvGuitarDescription& AddGuitar(const std::string& Name, const std::vector<int>& Tuning, int Frets = 24,
                                    bool Doubled = false, int SecondShift = 12)
    {
        // The description lives on the heap and the list holds its pointer, so the returned
        // reference survives later additions to the list. It ends when Guitars is cleared.
        auto g = std::make_unique<TCvGuitarDescription>();
        g->Name = Name;
        // The name doubles as the file name, so a guitar called "Standard" is saved as
        // Standard.gtr.
        g->FileName = Name;
        g->SetStringCount(static_cast<int>(Tuning.size()));
        g->SetFretCount(Frets);
        for (size_t i = 0; i < Tuning.size(); ++i) {
            g->SetTuning(static_cast<int>(i), static_cast<uint8_t>(Tuning[i]));
            // The second course is the first moved by SecondShift, e.g. 40 + 12 = 52. It is stored
            // for single-strung guitars too; SetSecondPair decides whether the guitar counts as
            // doubled.
            g->SetSecondTuning(static_cast<int>(i), static_cast<uint8_t>(Tuning[i] + SecondShift));
        }
        g->SetSecondPair(Doubled);
        G().Guitars.push_back(std::move(g));
        return *G().Guitars.back();
    }
    // Lowest string first, so board string 5 is 40 and board string 0 is 64. This lies an octave
    // below the default tuning used without guitars, 52 to 76.
    static std::vector<int> Standard() { return {40, 45, 50, 55, 59, 64}; }

    TFFileEditor* Editor = nullptr;
};

TEST_F(GuitarPaletteTest, WithoutGuitarsTheBoardHasSixStringsAndTheDefaultTuning)
{
    ASSERT_TRUE(G().Guitars.empty());
    EXPECT_EQ(Board().StringCount(), 6);
    EXPECT_EQ(Board().FretCount(), 24);
    // NoteName takes the fret first and the string second, and fret -1 is the open string. The
    // name comes from open + fret + 1, here 76 + 1 = 77, and 77 % 12 = 5 is F.
    EXPECT_EQ(G().NoteName(0, 0), "F");  // E + 1
    EXPECT_EQ(G().NoteName(-1, 5), "E"); // the low open string
    EXPECT_EQ(G().NoteName(2, 2), "Bb"); // G + 3
    // Kind 1's row: 76, 72, 68 ...
    G().GuitarKind = 1;
    EXPECT_EQ(G().NoteName(-1, 2), "G#");
    EXPECT_EQ(G().NoteName(0, 1), "C#");
    // The main part of the kind button steps through no guitars.
    G().GuitarKind = 0;
    G().CBGuitarKindClick();
    EXPECT_EQ(G().GuitarKind, 0);
    EXPECT_FALSE(Ini().ValueExists("Guitar", "GuitarKind"));
}

// A kind index past the default table's two rows names and enters like row 0.
TEST_F(GuitarPaletteTest, KindsPastTheTuningTableTakeTheFirstRow)
{
    for (int kind : {2, 3, 7, 200}) {
        SCOPED_TRACE(kind);
        // The kind is assigned directly because no guitar is listed that it could select;
        // ApplyGuitar then brings the board in line with it.
        G().GuitarKind = kind;
        G().ApplyGuitar();
        for (int s = 0; s < 6; ++s) {
            // The open pitches of row 0, top string first.
            const int open = std::vector<int>{76, 71, 67, 62, 57, 52}[static_cast<size_t>(s)];
            EXPECT_EQ(G().OpenPitch(s, kind), open);
            for (int f = -1; f < 3; ++f)
                EXPECT_EQ(G().NoteName(f, s),
                          (std::vector<std::string>{"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb",
                                                    "B"}[static_cast<size_t>((open + f + 1) % 12)]));
        }
    }
}

// Value v on a string enters its open pitch + v - 1. For the C chord that is 71 + 1 = 72, 67 + 0 =
// 67, 62 + 2 = 64 and 57 + 3 = 60.
TEST_F(GuitarPaletteTest, FretsEnterTheWholeChordAtTheCursor)
{
    struct {
        const char* Name;
        std::vector<std::pair<int, int>> Clicks; // string (0 the top), value
        std::vector<int> Expected;
    } rows[] = {
        {"the low open string", {{5, 1}}, {52}},
        {"two open strings", {{0, 1}, {1, 1}}, {71, 76}},
        {"a third fret", {{0, 4}}, {79}},
        {"two strings of one pitch enter one note", {{0, 1}, {1, 6}}, {76}},
        {"a set fret clicked again clears its string", {{0, 3}, {1, 3}, {0, 3}}, {73}},
        {"the last string cleared leaves no note", {{2, 2}, {2, 2}}, {}},
        {"a C chord", {{1, 2}, {2, 1}, {3, 3}, {4, 4}}, {60, 64, 67, 72}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        // Clears the board but not the score, so the notes of the row before are still at the
        // cursor. Each row's exact match therefore also shows that a new chord replaces the old
        // one instead of adding to it.
        G().ResetDefaults();
        View().SetCursorMeasure(1, 0, false);
        for (const auto& [string, value] : r.Clicks) Board().SetFret(string, value);
        EXPECT_EQ(Entered(), r.Expected);
        // Entering a chord leaves the cursor in place, so that the next fret changes the same
        // chord.
        EXPECT_EQ(View().FCursorMeasure, 1);
        EXPECT_EQ(View().FCursorTime, 0);
    }
    // The records carry the string (0 the lowest) and the fret value.
    G().ResetDefaults();
    Board().SetFret(0, 3);
    const auto records = G().ChordRecords();
    // One record per string, in board order from the top. Fret value 3 on the top string gives key
    // 76 + 2 = 78, and board string 0 is recorded as 5 - 0 = 5. A string without a fret keeps its
    // record, with key 0.
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0].Key, 78);
    EXPECT_EQ(records[0].String, 5);
    EXPECT_EQ(records[0].Fret, 3);
    EXPECT_EQ(records[1].Key, 0);
    // Each change is one step; the palette's own changes enter nothing.
    const TCvUndoStep* last = Score().GetUndoStep(Score().GetUndoCount() - 1);
    // Both calls set the board's frets themselves. If they entered notes the way a click does, the
    // newest undo step would no longer be the one held in last.
    G().ResetDefaults();
    G().ShowSelection();
    EXPECT_EQ(Score().GetUndoStep(Score().GetUndoCount() - 1), last);
    Board().SetFret(5, 4);
    EXPECT_NE(Score().GetUndoStep(Score().GetUndoCount() - 1), last);
}

TEST_F(GuitarPaletteTest, DoubledStringsEnterAtMostTwentyFourNotes)
{
    // First courses 30 to 53 and second courses 60 to 83. The two ranges don't meet, so no pitch
    // occurs twice and the limit of 24 is what cuts the chord, not the merging of equal pitches.
    std::vector<int> tuning;
    for (int i = 0; i < 24; ++i) tuning.push_back(30 + i);
    AddGuitar("Twelve pairs", tuning, 24, true, 30);
    G().SetGuitarKind(0);
    ASSERT_EQ(Board().StringCount(), 24);
    // While Suppress is set a fret change enters nothing, so the 24 frets are set without 24
    // separate entries. The call to GGuitarFretChanged below then enters the whole chord once.
    G().Suppress = true;
    for (int i = 0; i < 24; ++i) Board().SetFret(i, 2);
    G().Suppress = false;
    // 48 sounding strings, 48 pitches: the first 24 enter.
    const auto records = G().ChordRecords();
    ASSERT_EQ(records.size(), 24u);
    for (const TCvChordNote& n : records) EXPECT_NE(n.Key, 0);
    // The first record is the top string, the last of the tuning: 30 + 23 open, and value 2 adds
    // one semitone, which makes 54.
    EXPECT_EQ(records.front().Key, 30 + 23 + 1);
    G().GGuitarFretChanged();
    EXPECT_EQ(Entered().size(), 24u);
    // A doubled guitar's second course enters beside the first.
    G().Guitars.clear();
    AddGuitar("Twelve strings", Standard(), 20, true, 12);
    // Selects kind 0 again, now the new guitar, and clears the frets left from the 24-string one.
    G().ResetDefaults();
    View().SetCursorMeasure(1, 0, false);
    Board().SetFret(5, 1);
    EXPECT_EQ(Entered(), (std::vector<int>{40, 52}));
}

TEST_F(GuitarPaletteTest, TheBoardShowsTheCursorNotesAndPlayedNotes)
{
    AddGuitar("Standard", Standard());
    G().SetGuitarKind(0);
    // Entered, then shown again from the score: each note on the highest free string that holds it.
    Board().SetFret(0, 1);
    Board().SetFret(5, 1);
    ASSERT_EQ(Entered(), (std::vector<int>{40, 64}));
    // The board is emptied first, so the frets compared below can only come from reading the
    // score.
    G().ResetDefaults();
    G().SetGuitarKind(0);
    G().ShowSelection();
    EXPECT_EQ(Frets(), (std::vector<int>{1, 0, 0, 0, 0, 1}));
    // A C chord: 48 C3, 52 E3, 55 G3, 60 C4, 64 E4.
    View().SetCursorMeasure(2, 0, false);
    const TCvChordNote chord[] = {{48}, {52}, {55}, {60}, {64}};
    Score().InsertChordNotes(5, chord, true, 64);
    // The cursor is put back on the chord's start, whether or not inserting has moved it, because
    // ShowSelection reads the notes at the cursor.
    View().SetCursorMeasure(2, 0, false);
    G().ShowSelection();
    // From the top: 64 open on 64, 60 one above 59, 55 open on 55, 52 two above 50, 48 three above
    // 45. The lowest string gets nothing.
    EXPECT_EQ(Frets(), (std::vector<int>{1, 2, 1, 3, 4, 0}));
    // No note at the cursor: every string cleared.
    View().SetCursorMeasure(3, 0, false);
    G().ShowSelection();
    EXPECT_EQ(Frets(), (std::vector<int>(6, 0)));

    // Played notes are only shown. The undo count is compared again after the last message to
    // prove that none was entered.
    const int steps = Score().GetUndoCount();
    struct {
        const char* Name;
        // Status is a MIDI status byte: its high half is the message kind (0x90 note on, 0x80 note
        // off), its low half the channel. The rows build on each other, so each expects what the
        // earlier ones left on the board, and their order matters. Channel 1 is shown like channel
        // 0. Key 88 is the open top string 64 plus the 24 frets, one more than value 24 reaches
        // (87).
        uint8_t Status, Key;
        std::vector<int> Expected;
    } midi[] = {
        {"below the lowest string: nothing", 0x90, 30, {0, 0, 0, 0, 0, 0}},
        {"G4 on the top string", 0x90, 67, {4, 0, 0, 0, 0, 0}},
        {"D3 on the fourth string", 0x91, 50, {4, 0, 0, 1, 0, 0}},
        {"G4 off", 0x80, 67, {0, 0, 0, 1, 0, 0}},
        {"E2 on the low string", 0x90, 40, {0, 0, 0, 1, 0, 1}},
        {"top open + frets: no string holds it, the lowest is cleared", 0x90, 88, {0, 0, 0, 1, 0, 0}},
        {"above the span: nothing", 0x90, 100, {0, 0, 0, 1, 0, 0}},
        {"a controller: nothing", 0xB0, 50, {0, 0, 0, 1, 0, 0}},
        {"D3 off", 0x81, 50, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& m : midi) {
        G().ShowMidiNote(m.Status, m.Key);
        EXPECT_EQ(Frets(), m.Expected) << m.Name;
    }
    EXPECT_EQ(Score().GetUndoCount(), steps);
}

TEST_F(GuitarPaletteTest, GuitarFilesRoundTripThroughTheList)
{
    TCvGuitarDescription& a = AddGuitar("Standard", Standard(), 22);
    // Timbre and transposition are set to values of their own, so that the comparison below covers
    // more than the tuning and counts.
    a.SetTimbre(25);
    const TCvTransportEntry up = Transport::MakeEntry(2);
    a.SetTransposition(1, &up);
    AddGuitar("Twelve", Standard(), 19, true, 12);
    G().SaveGuitars();
    ASSERT_TRUE(std::filesystem::exists(Templates() / "Standard.gtr"));
    ASSERT_TRUE(std::filesystem::exists(FFolder / "Corvantide5" / "Guitars.ini"));
    // A new palette reads the guitar list when it is constructed, so the two descriptions compared
    // below come from the files and not from memory.
    TFGuitar second;
    ASSERT_EQ(second.Guitars.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const TCvGuitarDescription& was = *G().Guitars[i];
        const TCvGuitarDescription& read = *second.Guitars[i];
        EXPECT_EQ(read.Name, was.Name);
        EXPECT_EQ(read.FileName, was.FileName);
        EXPECT_EQ(read.Block(), was.Block());
        for (int s = 0; s < 6; ++s) {
            EXPECT_EQ(read.GetTuning(s), was.GetTuning(s));
            EXPECT_EQ(read.GetSecondTuning(s), was.GetSecondTuning(s));
        }
        EXPECT_EQ(read.TransposeShift(), was.TransposeShift());
    }
    // A listed guitar whose file went is left out.
    std::filesystem::remove(Templates() / "Standard.gtr");
    TFGuitar third;
    ASSERT_EQ(third.Guitars.size(), 1u);
    EXPECT_EQ(third.Guitars[0]->Name, "Twelve");
}

TEST_F(GuitarPaletteTest, KeysKindAndDuration)
{
    AddGuitar("Six", Standard(), 20);
    AddGuitar("Seven", {35, 40, 45, 50, 55, 59, 64}, 24, true);
    G().SetGuitarKind(0);
    EXPECT_EQ(Board().FretCount(), 20);
    // The main part steps to the next guitar and wraps after the last, 0 to 1 to 0 with two
    // listed, and writes the new kind to the settings.
    G().CBGuitarKindClick();
    EXPECT_EQ(G().GuitarKind, 1);
    EXPECT_EQ(Board().StringCount(), 7);
    EXPECT_EQ(Ini().ReadInteger("Guitar", "GuitarKind", -1), 1);
    G().CBGuitarKindClick();
    EXPECT_EQ(G().GuitarKind, 0);
    // The popup: the kinds listed, a click chooses kind and display style.
    TFGuitarName* names = G().ShowGuitarNames();
    ASSERT_EQ(names->LBGuitars->count(), 2);
    EXPECT_EQ(names->LBGuitars->item(1)->text(), "Seven");
    EXPECT_TRUE(ButtonProbe::Down(names->CBLeftTop));
    // These two calls only set up the choice in the popup; ListClick hands both the kind and the
    // direction to the palette.
    names->SetGuitar(1);
    names->SetDisplayStyle(3);
    names->ListClick();
    EXPECT_EQ(G().GuitarKind, 1);
    EXPECT_EQ(Board().Direction(), gdRightBottom);
    EXPECT_EQ(Ini().ReadInteger("Guitar", "GuitarDirection", -1), 3);
    // Numpad + and - wrap and write; the main part halves without writing.
    struct {
        // Durations double or halve between 8 and 512 and wrap at both ends. Written is the value
        // found in the settings afterwards, with -1 for none, as for a plus that doesn't come from
        // the numpad.
        int Start, Key;
        Qt::KeyboardModifiers Shift;
        int Expected, Written;
    } keys[] = {
        {512, Qt::Key_Plus, Qt::KeypadModifier, 8, 8},    {64, Qt::Key_Plus, Qt::KeypadModifier, 128, 128},
        {8, Qt::Key_Minus, Qt::KeypadModifier, 512, 512}, {32, Qt::Key_Minus, Qt::KeypadModifier, 16, 16},
        {64, Qt::Key_Plus, Qt::NoModifier, 64, -1},
    };
    for (const auto& k : keys) {
        // false keeps the starting value out of the settings, and the key is deleted as well, so a
        // value found later was written by FormKeyDown.
        G().SetDuration(k.Start, false);
        Ini().DeleteKey("Guitar", "GuitarDuration");
        G().FormKeyDown(k.Key, k.Shift);
        EXPECT_EQ(G().GuitarDuration, k.Expected) << k.Start;
        EXPECT_EQ(Ini().ReadInteger("Guitar", "GuitarDuration", -1), k.Written) << k.Start;
    }
    Ini().DeleteKey("Guitar", "GuitarDuration");
    G().SetDuration(32, false);
    G().CBGuitarDurationClick();
    EXPECT_EQ(G().GuitarDuration, 16);
    // The button wraps earlier than the numpad keys: after 16 comes 512, without passing 8.
    G().CBGuitarDurationClick();
    EXPECT_EQ(G().GuitarDuration, 512);
    EXPECT_EQ(ButtonProbe::Byte(G().CBGuitarDuration), 42);
    EXPECT_FALSE(Ini().ValueExists("Guitar", "GuitarDuration"));
    // Ctrl+arrows move the unfocused view's cursor, and go no further.
    View().SetCursorMeasure(1, 0, false);
    EXPECT_TRUE(G().RouteKey(Qt::Key_Right, Qt::ControlModifier));
    // Either is accepted, a later time in measure 1 or a later measure, since the size of the step
    // is not what is checked here.
    EXPECT_TRUE(View().FCursorMeasure > 1 || View().FCursorTime > 0);
    EXPECT_FALSE(G().RouteKey(Qt::Key_Delete, Qt::ControlModifier));
    // The lesson start.
    Board().SetFret(0, 3);
    const int steps = Score().GetUndoCount();
    // Kind 1, duration 512, the right-bottom direction and a set fret are in place by now, so
    // every value checked below really has to change back. The undo count shows that clearing the
    // frets enters nothing.
    G().ResetDefaults();
    EXPECT_EQ(G().GuitarKind, 0);
    EXPECT_EQ(G().GuitarDuration, 64);
    EXPECT_EQ(Board().Direction(), gdLeftTop);
    EXPECT_EQ(Frets(), (std::vector<int>(6, 0)));
    EXPECT_EQ(Score().GetUndoCount(), steps);
}

TEST_F(GuitarPaletteTest, PlaySoundsTheBoardWithTheGuitarsProgramAndTransposition)
{
    // The recording backend writes through a pointer to log, so log is declared before devices and
    // outlives it.
    std::vector<CvTest::TMidiMessage> log;
    TMidiDevices devices;
    devices.AddBackend(std::make_unique<CvTest::TRecordingBackend>(&log));
    devices.Refresh();
    // The window keeps using this local object, which is why Main is reset at the end of the test,
    // before devices is destroyed.
    Main->SetMidiDevices(&devices);
    auto noteOns = [&] {
        std::vector<int> keys;
        for (const auto& m : log)
            if (m[0] == 0x90) keys.push_back(m[1]);
        return keys;
    };
    // Without a guitar: program 24, the default tuning.
    Board().SetFret(0, 1);
    Board().SetFret(5, 3);
    log.clear();
    G().CBPlayClick();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), (CvTest::TMidiMessage{0xC0, 24, 0}));
    // Strings sound from the top down: 76 open, then 52 + 2 = 54.
    EXPECT_EQ(noteOns(), (std::vector<int>{76, 54}));
    // A doubled guitar transposed up 2 with its own program.
    TCvGuitarDescription& g = AddGuitar("Twelve", Standard(), 24, true, 12);
    g.SetTimbre(25);
    const TCvTransportEntry up = Transport::MakeEntry(2);
    g.SetTransposition(1, &up);
    G().ResetDefaults();
    // The fret is set without entering it, so what is logged afterwards comes from the Play button
    // alone.
    G().Suppress = true;
    Board().SetFret(5, 1);
    G().Suppress = false;
    log.clear();
    G().CBPlayClick();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), (CvTest::TMidiMessage{0xC0, 25, 0}));
    // The low string's two courses, 40 and 52, each raised by the transposition of 2.
    EXPECT_EQ(noteOns(), (std::vector<int>{42, 54}));
    // Entered notes sound when "PlayGuitar" is on.
    Main->SetIntSetting(psPlayGuitar, 1);
    log.clear();
    Board().SetFret(0, 1);
    std::vector<int> sounded = noteOns();
    std::sort(sounded.begin(), sounded.end());
    // The whole chord sounds, not just the string that changed. The pitches are those entered in
    // the score, without the transposition the Play button adds: 40 where Play sent 42.
    EXPECT_EQ(sounded, (std::vector<int>{40, 52, 64, 76}));
    // The window goes before the devices its preview notes are sent to.
    Main.reset();
}

TEST_F(GuitarPaletteTest, PalettePicturesDockedAndFloating)
{
    Main->resize(1000, 700);
    Main->show();
    Main->SetToolsHeight(140);
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpGuitar]);
    AddGuitar("Twelve", Standard(), 20, true, 12);
    G().SetGuitarKind(0);
    Board().SetFret(0, 4);
    Board().SetFret(4, 3);
    // The positions checked next belong to the docked layout, so the test stops here if the
    // palette is not docked.
    ASSERT_TRUE(G().Docked());
    auto save = [](const QImage& Image, const char* Name) {
        EXPECT_TRUE(Image.save(QString::fromStdString((DialogTest::OutputFolder() / Name).string())));
    };
    // Compares colours without their alpha byte. QRect's bottom() and right() are the last row and
    // column inside the rectangle, hence <= in the loops.
    auto count = [](const QImage& Image, const QRect& R, QRgb Colour) {
        int n = 0;
        for (int y = R.top(); y <= R.bottom(); ++y)
            for (int x = R.left(); x <= R.right(); ++x) n += (Image.pixel(x, y) & 0xFFFFFFu) == (Colour & 0xFFFFFFu);
        return n;
    };
    // Docked: the board leaves 40 pixels at the right for the button column.
    QWidget* kind = ButtonProbe::Widget(G().CBGuitarKind);
    EXPECT_EQ(Board().width(), G().PClient->width() - 40);
    EXPECT_EQ(kind->x(), Board().width() + 1);
    EXPECT_GT(ButtonProbe::Widget(G().CBPlay)->y(), ButtonProbe::Widget(G().CBGuitarDuration)->y());
    // The picture is taken of PClient, so a button's geometry can be used as a pixel rectangle in
    // it only while the button is a direct child of PClient.
    const QImage docked = G().PClient->grab().toImage();
    save(docked, "guitar-palette.png");
    // The kind button: grey string lines, doubled.
    EXPECT_GT(count(docked, kind->geometry(), qRgb(128, 128, 128)), 40);
    // Floating: the buttons in a row over the board.
    Main->SetGuitarAttached(false);
    EXPECT_EQ(kind->y(), 0);
    EXPECT_GT(ButtonProbe::Widget(G().CBPlay)->x(), ButtonProbe::Widget(G().CBGuitarDuration)->x());
    // The board now begins where the button row ends, instead of giving up width to a column.
    EXPECT_EQ(Board().y(), kind->height());
    save(G().grab().toImage(), "guitar-palette-floating.png");
}

} // namespace

} // namespace GuitarPaletteTestCases
