// The Intervals palette: one click enters a note at an interval from the
// cursor's note, spelled against the alteration in force; its keys, settings
// and pictures.
#include "PaletteTestSupport.h"

#include "app/RecordingMidi.h"
#include "ButtonProbe.h"
#include "controls/ECPageControl.h"
#include "palettes/Intervals.h"
#include "palettes/PaletteEntry.h"
#include "platform/Midi.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/Score.h"
#include "score/render/Window.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace PaletteTest;

namespace IntervalsPaletteTestCases {

namespace {

// Fixture for the interval cases. A typical case places a reference note, moves the cursor,
// presses palette keys, clicks an interval and compares the strings NotesAt() builds from the
// score. Undoing back to a saved step count then gives the next row the same score.
class IntervalsPaletteTest : public TPaletteFixture {
protected:
    IntervalsPaletteTest()
    {
        // Previews are off by default here; the test of sounded pitches turns them on.
        Main->SetIntSetting(psPlayMouse, 0);
        Editor = &NewDocument();
        View().SetCursorMeasure(1, 0, false);
        // The hook is shared by the whole program and the lambda captures this fixture, so it must
        // not stay set after the fixture is gone.
        PaletteEntry::ReportError = [this](const std::string& Message) { Reported.push_back(Message); };
    }
    // Clears the hook before Reported is destroyed, or a later error would be written to a dead
    // vector.
    ~IntervalsPaletteTest() override { PaletteEntry::ReportError = nullptr; }

    TCvWindow& View() { return Editor->CvWindow(); }
    TCvScore& Score() { return Editor->CvScore; }
    TFIntervals& P() { return *Main->Intervals(); }

    // "pitch octave.step [accidental mark values]" of the notes of a measure at Position.
    std::vector<std::string> NotesAt(int Measure, int Position)
    {
        // The measure must exist, since its pointer is used without a check. Notes are sorted as
        // text, which matches pitch order while all keys have two digits.
        std::vector<std::string> found;
        for (TCvItem* item : Score().ActivePart()->GetMeasure(Measure)->Items()) {
            if (item->Kind() != ikNote || item->GetU16(NoteBlock::Position) != Position) continue;
            const auto* note = static_cast<TCvNote*>(item);
            // The pitch byte holds the octave in its high half and the step in its low half, with
            // C as step 0: 82 is 5 * 16 + 2, the E of octave 5, printed as "5.2".
            const int pitch = item->GetU8(NoteBlock::Pitch);
            std::string s =
                std::to_string(note->MidiPitch) + " " + std::to_string(pitch / 16) + "." + std::to_string(pitch % 16);
            std::vector<std::string> marks;
            for (const TCvItem* a : note->Items())
                marks.push_back(std::to_string(a->Kind()) + ":" + std::to_string(a->GetU8(MarkBlock::Value)));
            // Marks are sorted too, so the order in which they were attached to the note doesn't
            // matter.
            std::sort(marks.begin(), marks.end());
            for (const std::string& m : marks) s += " " + m;
            found.push_back(s);
        }
        std::sort(found.begin(), found.end());
        return found;
    }
    // A reference note of MIDI Key at the start of Measure, spelled with a sharp on black keys.
    void Reference(int Measure, int Key)
    {
        // Key 61 gives octave 61 / 12 = 5 and step 0 with the sharp added, so C sharp; key 64
        // gives octave 5, step 2, without a mark.
        static const int steps[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
        static const bool black[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
        // This moves the cursor, so callers have to place it again before they click an interval.
        View().SetCursorMeasure(Measure, 0, false);
        std::vector<int> marks;
        if (black[Key % 12]) marks.push_back(52);
        // A failed ASSERT only leaves this helper, not the calling test, which goes on without the
        // reference note.
        ASSERT_NE(Score().InsertNote(Key / 12, steps[Key % 12], 64, &marks, 0, 0, false), nullptr);
    }
    void Press(const std::vector<int>& Keys)
    {
        for (int k : Keys) P().FormKeyDown(k, Qt::NoModifier);
    }

    TFFileEditor* Editor = nullptr;
    std::vector<std::string> Reported;
};

// A button's index is its interval in semitones, 0 to 24. The hint gives the same distance in
// whole tones, so 7 semitones read "3 1/2".
TEST_F(IntervalsPaletteTest, NamesAndHintsOfTheIntervalButtons)
{
    ASSERT_EQ(P().IntervalButtons.size(), 25u);
    const struct {
        int N;
        const char *Name, *Hint;
    } rows[] = {{0, "1", "0"},       {1, "s.2", "1/2"},      {2, "b.2", "1"},   {3, "s.3", "1 1/2"},
                {4, "b.3", "2"},     {5, "4", "2 1/2"},      {7, "5", "3 1/2"}, {12, "8", "6"},
                {17, "11", "8 1/2"}, {23, "b.14", "11 1/2"}, {24, "15", "12"}};
    for (const auto& r : rows) {
        TECCharButton* b = P().IntervalButtons[static_cast<size_t>(r.N)];
        EXPECT_EQ(ButtonProbe::Caption(b), r.Name);
        EXPECT_EQ(ButtonProbe::Widget(b)->toolTip().toStdString(), r.Hint);
        EXPECT_EQ(ButtonProbe::Widget(b)->objectName().toStdString(), "CBInterval" + std::to_string(r.N));
    }
    // Columns of three from the right edge of the dot button.
    QWidget* dot = ButtonProbe::Widget(P().CBDot);
    QWidget* first = ButtonProbe::Widget(P().IntervalButtons[0]);
    QWidget* fourth = ButtonProbe::Widget(P().IntervalButtons[3]);
    QWidget* third = ButtonProbe::Widget(P().IntervalButtons[2]);
    // The buttons fill each column downwards before the next one starts. Rows are 19 pixels apart,
    // 18 of height and 1 of gap, so the third stands at 4 + 2 * 19 = 42. Columns are 37 apart, 35
    // of width and 2 of gap.
    EXPECT_EQ(first->x(), dot->x() + dot->width() + 2);
    EXPECT_EQ(first->y(), 4);
    EXPECT_EQ(third->y(), 42);
    EXPECT_EQ(fourth->x() - first->x(), 37);
    EXPECT_EQ(first->width(), 35);
    EXPECT_EQ(first->height(), 18);
}

TEST_F(IntervalsPaletteTest, IntervalsEnterNotesFromTheCursorNote)
{
    struct {
        const char* Name;
        int Reference;                     // MIDI key at measure 1's start; -1 none
        std::vector<int> Keys;             // palette keys pressed first
        // At 64 the cursor stands just behind the reference note, which is 64 long, and the
        // interval is still counted from it. At 0 it stands on the note itself, where chord mode
        // adds the new one.
        int CursorTime;                    // the cursor in measure 1 before the click
        int N;                             // semitones
        std::vector<std::string> Expected; // the notes at Position
        // Times count from the start of measure 1. A plain click moves the cursor by the length
        // entered, a click in chord mode leaves it. The dotted row goes from 64 to 160 because a
        // dotted 64 is 96 long. With no reference note the result is C 60, whatever the interval.
        int Position, CursorAfter;
    } rows[] = {
        {"s.3 higher after E: G, the cursor moves on", 64, {}, 64, 3, {"67 5.4"}, 64, 128},
        {"s.3 into the chord", 64, {Qt::Key_R}, 0, 3, {"64 5.2", "67 5.4"}, 0, 0},
        {"b.2 higher from C sharp: E flat", 61, {}, 64, 2, {"63 5.2 50:0"}, 64, 128},
        {"lower 8 from C 60 into the chord", 60, {Qt::Key_N, Qt::Key_R}, 0, 12, {"48 4.0", "60 5.0"}, 0, 0},
        {"no note: C at octave 5", -1, {}, 0, 7, {"60 5.0"}, 0, 64},
        {"dotted: the length comes from the score", 64, {Qt::Key_U}, 64, 5, {"69 5.5 45:0"}, 64, 160},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        // Escape takes back what the row before pressed: dots, chord mode and the lower direction.
        P().FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
        Press(r.Keys);
        // Counted before the reference note goes in, so the undo at the end of the row removes
        // that note as well as the entered one.
        const int steps = Score().GetUndoCount();
        if (r.Reference >= 0) Reference(1, r.Reference);
        View().SetCursorMeasure(1, r.CursorTime, false);
        P().IntervalClick(r.N);
        // A measure is 512 long here, so measure and time are joined into one number that can be
        // compared with CursorAfter.
        EXPECT_EQ(View().FCursorMeasure * 512 + View().FCursorTime, 512 + r.CursorAfter);
        EXPECT_EQ(NotesAt(1, r.Position), r.Expected);
        Score().Undo(Score().GetUndoCount() - steps);
    }
    EXPECT_TRUE(Reported.empty());
}

// A sign only where the wanted alteration differs from the one in force.
TEST_F(IntervalsPaletteTest, SignsFollowTheAlterationInForce)
{
    View().SetCursorMeasure(0, 0, false);
    ASSERT_NE(Score().InsertKeySignature(1, nullptr, 0), nullptr); // G major: F sharp
    // Step 3 is F, and 1 means it is raised. This makes sure the key signature is in force before
    // the rows rely on it.
    ASSERT_EQ(View().AccidentalAtCursor(3), 1);
    struct {
        const char* Name;
        int Reference, N;
        bool Higher;
        // In the marks, 50:0 is a flat, 50:2 a sharp and 50:4 a natural. The black keys are always
        // spelled the same way in these tests: 61 as C sharp, 63 as E flat, 66 as F sharp.
        const char* Expected;
    } rows[] = {
        {"F sharp as the key has it: no sign", 64, 2, true, "66 5.3"},
        {"F against the key: a natural", 64, 1, true, "65 5.3 50:4"},
        {"G: nothing alters it", 64, 3, true, "67 5.4"},
        {"E flat: a flat", 64, 1, false, "63 5.2 50:0"},
        {"C sharp: a sharp", 64, 3, false, "61 5.0 50:2"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        // Taken after the key signature was inserted, so undoing a row leaves the signature in
        // place.
        const int steps = Score().GetUndoCount();
        Reference(0, r.Reference);
        P().FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
        if (!r.Higher) P().FormKeyDown(Qt::Key_N, Qt::NoModifier);
        View().SetCursorMeasure(0, 64, false);
        P().IntervalClick(r.N);
        EXPECT_EQ(NotesAt(0, 64), std::vector<std::string>{r.Expected});
        Score().Undo(Score().GetUndoCount() - steps);
    }
    // A C sharp earlier in the measure: C takes a natural, and after it none.
    Reference(0, 61);
    P().FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
    P().FormKeyDown(Qt::Key_N, Qt::NoModifier);
    View().SetCursorMeasure(0, 64, false);
    // 61 - 1 = 60. The C sharp is still in force in this measure, so C needs the natural.
    P().IntervalClick(1);
    EXPECT_EQ(NotesAt(0, 64), std::vector<std::string>{"60 5.0 50:4"});
    // Interval 0 repeats the C just entered. The first click has moved the cursor to 128, and the
    // natural is now what is in force, so no sign is written.
    P().IntervalClick(0);
    EXPECT_EQ(NotesAt(0, 128), std::vector<std::string>{"60 5.0"});
}

// The pitch is kept within the keys a note can be entered at (A0 to C8) and
// sounds when "PlayMouse" is on.
TEST_F(IntervalsPaletteTest, PitchesStayInTheEntryRangeAndSound)
{
    // Declared before devices, whose backend keeps a pointer to it.
    std::vector<CvTest::TMidiMessage> log;
    TMidiDevices devices;
    devices.AddBackend(std::make_unique<CvTest::TRecordingBackend>(&log));
    devices.Refresh();
    Main->SetMidiDevices(&devices);
    Main->SetIntSetting(psPlayMouse, 1);
    struct {
        int Reference, N;
        bool Lower;
        // The key after limiting: 10 - 24 = -14 becomes 21 and 108 + 24 = 132 becomes 108. The
        // other two rows lie inside the range and stay as they are, 67 and 60.
        int Sounded;
    } rows[] = {{10, 24, true, 21}, {108, 24, false, 108}, {64, 3, false, 67}, {64, 4, true, 60}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Reference);
        const int steps = Score().GetUndoCount();
        Reference(1, r.Reference);
        P().FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
        if (r.Lower) P().FormKeyDown(Qt::Key_N, Qt::NoModifier);
        View().SetCursorMeasure(1, 64, false);
        // Drops anything sent while the row was being set up, so exactly one note-on must remain,
        // the one from the click.
        log.clear();
        P().IntervalClick(r.N);
        std::vector<int> on;
        for (const auto& m : log)
            if ((m[0] & 0xF0) == 0x90) on.push_back(m[1]);
        EXPECT_EQ(on, std::vector<int>{r.Sounded});
        Score().Undo(Score().GetUndoCount() - steps);
    }
    // Main still refers to the local devices, so it has to go first. P(), View() and Score() can't
    // be used after this.
    Main.reset();
}

TEST_F(IntervalsPaletteTest, KeysAndSettings)
{
    // Defaults.
    EXPECT_EQ(P().IntervalDuration, 64);
    EXPECT_TRUE(ButtonProbe::Down(P().CBUp));
    EXPECT_FALSE(ButtonProbe::Down(P().CBChordAddition));
    EXPECT_EQ(ButtonProbe::Caption(P().CBOctave), "0");
    // U: none, dot, double dot, none.
    const std::vector<std::pair<bool, bool>> dots = {{true, false}, {false, true}, {false, false}};
    // One key steps through three states, and the two dot buttons are never down together.
    for (const auto& [dot, doubleDot] : dots) {
        P().FormKeyDown(Qt::Key_U, Qt::NoModifier);
        EXPECT_EQ(ButtonProbe::Down(P().CBDot), dot);
        EXPECT_EQ(ButtonProbe::Down(P().CBDoubleDot), doubleDot);
    }
    // N, R, O, J, T and Esc.
    P().FormKeyDown(Qt::Key_N, Qt::NoModifier);
    EXPECT_TRUE(ButtonProbe::Down(P().CBDown));
    // The default passed to the read is the opposite of the expected value, so a key that was
    // never written fails the check.
    EXPECT_FALSE(Ini().ReadBool("Intervals", "IntervalUp", true));
    P().FormKeyDown(Qt::Key_R, Qt::NoModifier);
    EXPECT_TRUE(Ini().ReadBool("Intervals", "IntervalChord", false));
    // Six presses run 1, 2, 3, 4, 5, 0; the seventh below gives 1, which stays set for the second
    // palette at the end.
    for (int i = 0; i < 6; ++i) P().FormKeyDown(Qt::Key_O, Qt::NoModifier);
    EXPECT_EQ(ButtonProbe::Caption(P().CBOctave), "0"); // after 5 comes 0
    P().FormKeyDown(Qt::Key_O, Qt::NoModifier);
    EXPECT_EQ(Ini().ReadInteger("Intervals", "IntervalOctave", -1), 1);
    P().FormKeyDown(Qt::Key_J, Qt::NoModifier);
    P().FormKeyDown(Qt::Key_T, Qt::NoModifier);
    P().FormKeyDown(Qt::Key_U, Qt::NoModifier);
    EXPECT_TRUE(ButtonProbe::Down(P().CBTreole));
    EXPECT_TRUE(ButtonProbe::Down(P().CBTremolo));
    // Escape lifts the buttons and turns the direction up again, and writes the direction. It
    // leaves the octave alone, as the caption "1" at the end of the test shows.
    P().FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
    for (TECCharButton* b : {P().CBChordAddition, P().CBDot, P().CBDoubleDot, P().CBTreole, P().CBTremolo})
        EXPECT_FALSE(ButtonProbe::Down(b));
    EXPECT_TRUE(ButtonProbe::Down(P().CBUp));
    EXPECT_TRUE(Ini().ReadBool("Intervals", "IntervalUp", false));
    // Durations: numpad + and -, D; each writes the key.
    struct {
        int Start, Key;
        Qt::KeyboardModifiers Shift;
        int Expected;
    } keys[] = {{512, Qt::Key_Plus, Qt::KeypadModifier, 8},
                {8, Qt::Key_Minus, Qt::KeypadModifier, 512},
                {64, Qt::Key_D, Qt::NoModifier, 32},
                {8, Qt::Key_D, Qt::NoModifier, 512}};
    for (const auto& k : keys) {
        // The starting value always differs from the expected one, so the settings check proves
        // that the key press wrote its own result.
        P().SetDuration(k.Start);
        P().FormKeyDown(k.Key, k.Shift);
        EXPECT_EQ(P().IntervalDuration, k.Expected);
        EXPECT_EQ(Ini().ReadInteger("Intervals", "IntervalDuration", -1), k.Expected);
    }
    // The last row left the duration at 512; the Guitar palette's duration button is expected to
    // have the same byte at that length.
    EXPECT_EQ(ButtonProbe::Byte(P().CBIntervalDuration), 42);
    // A second palette reads what the first wrote.
    P().FormKeyDown(Qt::Key_N, Qt::NoModifier);
    // Built while the first palette still exists, so its values can only come from the settings:
    // duration 512 from the last row, the lower direction from the N above and octave 1 from the
    // seventh O.
    TFIntervals second;
    EXPECT_EQ(second.IntervalDuration, 512);
    EXPECT_TRUE(ButtonProbe::Down(second.CBDown));
    EXPECT_EQ(ButtonProbe::Caption(second.CBOctave), "1");
}

TEST_F(IntervalsPaletteTest, PalettePicture)
{
    Main->resize(1000, 700);
    Main->show();
    Main->SetToolsHeight(140);
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpIntervals]);
    P().FormKeyDown(Qt::Key_T, Qt::NoModifier);
    // The first U sets the single dot, the second replaces it with the double dot whose pixels are
    // counted below.
    P().FormKeyDown(Qt::Key_U, Qt::NoModifier);
    P().FormKeyDown(Qt::Key_U, Qt::NoModifier);
    ASSERT_TRUE(P().Docked());
    const QImage image = P().PClient->grab().toImage();
    EXPECT_TRUE(image.save(QString::fromStdString((DialogTest::OutputFolder() / "intervals-palette.png").string())));
    // The pressed double dot: grey and black dots.
    const QRect r = ButtonProbe::Widget(P().CBDoubleDot)->geometry();
    int black = 0, grey = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = image.pixel(x, y) & 0xFFFFFF;
            // Each comparison adds 1 or 0. The alpha byte was masked off above, so pure black is
            // 0.
            black += c == 0;
            grey += c == 0x808080;
        }
    EXPECT_GT(black, 20);
    EXPECT_GT(grey, 10);
}

} // namespace

} // namespace IntervalsPaletteTestCases
