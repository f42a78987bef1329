// The Modify palette: each button calls its operation on the active score,
// hold-to-repeat, the alignment code, the page-break dialog, the pop-ups,
// the toggles kept in step with the score, and its picture.
#include "app/ModalAnswers.h"
#include "app/palettes/ButtonProbe.h"
#include "app/palettes/PaletteTestSupport.h"
#include "controls/Action.h"
#include "controls/ECPageControl.h"
#include "dialogs/ModifyPopups.h"
#include "palettes/Modify.h"
#include "platform/Stream.h"
#include "score/model/Column.h"
#include "score/model/items/Note.h"
#include "score/model/Score.h"
#include "score/render/Window.h"

#include <QElapsedTimer>
#include <QSpinBox>
#include <QTimer>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace PaletteTest;

namespace ModifyPaletteTestCases {

namespace {

// Presses the buttons of the Modify palette on a small score and compares the result with what
// direct score calls give. The fixture enters four eighths and selects them, and the tests select
// again before an operation that needs it. Results are compared as saved bytes, pitches, switch
// values or stored settings, with undo leading back to the starting state. Further tests cover the
// alignment code, the dialog and pop-ups, the toggle states and a grabbed picture, and a second
// fixture runs the buttons with no document open.
class ModifyPaletteTest : public TPaletteFixture {
protected:
    ModifyPaletteTest()
    {
        // Has to come first, because View and Score both go through Editor.
        Editor = &NewDocument();
        // C D E F eighths at the start of measure 1, all selected.
        View().SetCursorMeasure(1, 0, false);
        // Steps 0 to 3 of octave 5 give the pitches 60, 62, 64 and 65 that later tests start from.
        // The cursor moves on by the note's length of 64 after each insertion.
        for (int step : {0, 1, 2, 3}) {
            std::vector<int> none;
            Score().InsertNote(5, step, 64, &none, 0, 0, false);
            View().AdvanceCursor(64, -1, -1, false);
        }
        Select();
    }

    TCvWindow& View() { return Editor->CvWindow(); }
    TCvScore& Score() { return Editor->CvScore; }
    TFModify& M() { return *Main->Modify(); }
    // Puts the cursor back in measure 1 before selecting, so that every operation starts from the
    // same cursor and the same selection.
    void Select()
    {
        View().SetCursorMeasure(1, 0, false);
        Editor->SelectAll();
    }
    // Writes the whole score to memory, so two states can be compared byte for byte. State that
    // the stream does not hold goes unnoticed by such a comparison.
    std::vector<uint8_t> Saved()
    {
        TMemoryStream s;
        Score().WriteScoreStream(s);
        return s.TakeBytes();
    }
    // The pitches of measure 1's notes in list order.
    std::vector<int> Pitches()
    {
        std::vector<int> pitches;
        for (TCvItem* item : Score().ActivePart()->GetMeasure(1)->Items())
            if (item->Kind() == ikNote) pitches.push_back(static_cast<TCvNote*>(item)->MidiPitch);
        return pitches;
    }
    // A press and release as the mouse gives them: a click button clicks, a
    // repeat button acts on its release.
    static void Press(TECCharButton* Button)
    {
        if (ButtonProbe::HasMouseEvents(Button)) {
            // Position 2 is near the left edge, away from the drop part that some buttons have on
            // the right.
            ButtonProbe::MouseDown(Button, 2);
            ButtonProbe::MouseUp(Button, 2);
        } else {
            // The down state is set before the click is sent. An ungrouped button is always put
            // down, while a grouped one is toggled, so one that was down comes up.
            ButtonProbe::SetDown(Button, !ButtonProbe::Down(Button) || ButtonProbe::Group(Button) == 0);
            ButtonProbe::ClickOnly(Button);
        }
    }
    // Undoes whatever was recorded since the count was Steps: with 7 steps now and Steps 5 it
    // undoes 2. If nothing was recorded it undoes 0, which lets it follow operations that may do
    // nothing.
    void UndoTo(int Steps) { Score().Undo(Score().GetUndoCount() - Steps); }

    TFFileEditor* Editor = nullptr;
};

// Each row is run twice from the same state, once through the button and once through Direct, and
// the two results must match. A button wired to the wrong call or the wrong sign shows up as a
// difference.
TEST_F(ModifyPaletteTest, EveryButtonCallsItsScoreOperation)
{
    using TCall = std::function<void(TCvScore&)>;
    TFModify& m = M();
    // Direct is the call the button is expected to make, arguments included. Up and left are
    // negative, but the right staff offset runs the other way: increasing it passes -8, where
    // increasing the left one passes 8.
    struct {
        TECCharButton* Button;
        const char* Name;
        TCall Direct;
        // 0 may leave the fixture as it is, 1 changes it, 2 changes it
        // without an undo step, 3 only records a step (its undo does not
        // give back the saved bytes).
        int Check;
    } rows[] = {
        {m.CBMoveUp, "Move up", [](TCvScore& s) { s.MoveSelectionUpDown(-1); }, 1},
        {m.CBMoveDown, "Move down", [](TCvScore& s) { s.MoveSelectionUpDown(1); }, 1},
        {m.CBOctaveUp, "Move up by octave", [](TCvScore& s) { s.MoveSelectionUpDown(-7); }, 1},
        {m.CBOctaveDown, "Move down by octave", [](TCvScore& s) { s.MoveSelectionUpDown(7); }, 1},
        {m.CBPitchUp, "Direct transpose", [](TCvScore& s) { s.TransposeSelection(1); }, 1},
        {m.CBPitchDown, "Reverce transpose", [](TCvScore& s) { s.TransposeSelection(-1); }, 1},
        {m.CBMoveLeft, "Move left", [](TCvScore& s) { s.MoveSelectionInTime(-1); }, 0},
        {m.CBMoveRight, "Move right", [](TCvScore& s) { s.MoveSelectionInTime(1); }, 0},
        {m.CBSizeIncrease, "Size increase", [](TCvScore& s) { s.ResizeSelection(1); }, 0},
        {m.CBSizeDecrease, "Size decrease", [](TCvScore& s) { s.ResizeSelection(-1); }, 0},
        {m.CBDecOffDole, "Decrease space before", [](TCvScore& s) { s.OffsetSpacing(TCvScore::skNoteSpace, -8); },
         true},
        {m.CBIncOffDole, "Increase space before", [](TCvScore& s) { s.OffsetSpacing(TCvScore::skNoteSpace, 8); }, 1},
        {m.CBStaffUp, "Move staff up", [](TCvScore& s) { s.OffsetSpacing(TCvScore::skStaffTop, -8); }, 1},
        {m.CBStaffDown, "Move staff down", [](TCvScore& s) { s.OffsetSpacing(TCvScore::skStaffTop, 8); }, 1},
        {m.CBIncLeftStaff, "Increase left offset of staff",
         [](TCvScore& s) { s.OffsetSpacing(TCvScore::skStaffLeft, 8); }, 1},
        {m.CBDecLeftStaff, "Decrease left offset of staff",
         [](TCvScore& s) { s.OffsetSpacing(TCvScore::skStaffLeft, -8); }, 1},
        {m.CBIncRightStaff, "Increase right offset of staff",
         [](TCvScore& s) { s.OffsetSpacing(TCvScore::skStaffRight, -8); }, 1},
        {m.CBDecRightStaff, "Decrease right offset of staff",
         [](TCvScore& s) { s.OffsetSpacing(TCvScore::skStaffRight, 8); }, 1},
        {m.CBIncOffsetMeasure, "Increase space after measure",
         [](TCvScore& s) { s.OffsetSpacing(TCvScore::skMeasureSpace, 8); }, 1},
        {m.CBDecOffsetMeasure, "Decrease space after measure",
         [](TCvScore& s) { s.OffsetSpacing(TCvScore::skMeasureSpace, -8); }, 0},
        {m.CBLineUp, "Stem up", [](TCvScore& s) { s.SetSelectionUpDown(-1); }, 0},
        {m.CBLineDown, "Stem down", [](TCvScore& s) { s.SetSelectionUpDown(1); }, 1},
        {m.CBBeamUp, "Beam up", [](TCvScore& s) { s.ChangeBeam(-1, true); }, 0},
        {m.CBBeamDown, "Beam down", [](TCvScore& s) { s.ChangeBeam(1, true); }, 0},
        {m.CBUnionNotes, "Join notes", [](TCvScore& s) { s.JoinNotes(false); }, 0},
        {m.CBSplitNotes, "Unjoin", [](TCvScore& s) { s.JoinNotes(true); }, 0},
        {m.CBSplitNote, "Split notes to pair", [](TCvScore& s) { s.SplitNotePairs(true); }, 0},
        {m.CBUnionNote, "Join pair of notes", [](TCvScore& s) { s.SplitNotePairs(false); }, 0},
        {m.CBNotesOffset, "Offset note", [](TCvScore& s) { s.OffsetNotes(); }, 3},
        {m.CBHalfTone, "Change halftone", [](TCvScore& s) { s.HalfToneSelection(); }, 0},
        {m.CBHorzAlign, "Horizontal align", [](TCvScore& s) { s.AlignSelectionHorizontally(); }, 0},
        {m.CBVertAlign, "Vertical align", [](TCvScore& s) { s.AlignSelectionVertically(); }, 0},
        {m.CBCalcVelocity, "Velocity calculate", [](TCvScore& s) { s.CalcSelectedVelocities(); }, 0},
        {m.CBCalcEffects, "Effects calculate", [](TCvScore& s) { s.CalcSelectedEffects(); }, 0},
        {m.CBCalcChords, "Calculate chords", [](TCvScore& s) { s.CalcSelectedChords(); }, 0},
        {m.CBMeasureAlign, "Measures align", [](TCvScore& s) { s.SetMeasureAlign(128, 127); }, 2},
        {m.CBStaffAlign, "Staffs align", [](TCvScore& s) { s.SetStaffAlign(1, 254, 0, -1); }, 2},
        {m.CBAddStaffBreak, "Staff break", [](TCvScore& s) { s.SetStaffBreak(1); }, 1},
        {m.CBBarUnionStyle, "Beaming note style", [](TCvScore& s) { s.SetMeasureUnion(0, 0); }, 0},
        {m.CBMeasureAlignStyle, "Measure align style", [](TCvScore& s) { s.SetMeasureAlign(0, 128); }, 0},
    };
    // Undo cannot take these switches back, so they are cleared by hand. The second argument is
    // the mask of bits to keep: 127 clears only bit 128 of the measure value, and 254 clears only
    // bit 1 of the staff value.
    auto release = [&] {
        Score().SetMeasureAlign(0, 127);
        Score().SetStaffAlign(0, 254, 0, -1);
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        EXPECT_EQ(ButtonProbe::Widget(r.Button)->toolTip().toStdString(), r.Name);
        const int steps = Score().GetUndoCount();
        // Remembers the newest undo step, null when there is none, so that a row with Check 3 can
        // tell whether the press put a new step on top.
        const TCvUndoStep* last = steps > 0 ? Score().GetUndoStep(steps - 1) : nullptr;
        Select();
        const std::vector<uint8_t> before = Saved();
        Press(r.Button);
        ButtonProbe::SetDown(r.Button, false);
        if (r.Check == 3) {
            EXPECT_NE(Score().GetUndoStep(Score().GetUndoCount() - 1), last);
            UndoTo(steps);
            continue;
        }
        if (r.Check == 2) {
            // Switches without an undo step: the switch bytes compared.
            const std::pair<int, int> pressed{Score().GetMeasureAlign(), Score().GetStaffAlign()};
            release();
            r.Direct(Score());
            EXPECT_EQ(pressed, (std::pair<int, int>{Score().GetMeasureAlign(), Score().GetStaffAlign()}));
            // Equal results could also mean that neither way did anything. At least one switch
            // must therefore be set after the press.
            EXPECT_NE(pressed, (std::pair<int, int>{0, 0}));
            release();
            continue;
        }
        const std::vector<uint8_t> pressed = Saved();
        UndoTo(steps);
        // The direct call must start from the same score as the press did, so the undo has to
        // restore every saved byte first.
        EXPECT_TRUE(Saved() == before);
        // Gives the direct call the same cursor and selection that the press had.
        Select();
        r.Direct(Score());
        const std::vector<uint8_t> direct = Saved();
        UndoTo(steps);
        EXPECT_TRUE(pressed == direct);
        // Without this a button and a direct call that both do nothing would pass. Rows with Check
        // 0 are allowed to leave the score unchanged.
        if (r.Check >= 1) EXPECT_FALSE(pressed == before);
    }
    // The transpose amounts: PitchUp and PitchDown (stored positive).
    m.PitchUp = 3;
    m.PitchDown = 5;
    Select();
    Press(m.CBPitchUp);
    // Three semitones up from the fixture's notes: 60 becomes 63 and 65 becomes 68.
    EXPECT_EQ(Pitches(), (std::vector<int>{63, 65, 67, 68}));
    Select();
    Press(m.CBPitchDown);
    // There is no undo in between, so this press works on the raised notes: 63 - 5 = 58 and 68 - 5
    // = 63.
    EXPECT_EQ(Pitches(), (std::vector<int>{58, 60, 62, 63}));
}

// Covers the two ways a repeat button acts. If no tick came while it was held, the release
// performs the one step; if ticks came, they have done the work and the release adds nothing.
TEST_F(ModifyPaletteTest, HoldingRepeatsEveryTickAndAShortClickActsOnce)
{
    TFModify& m = M();
    ASSERT_EQ(Pitches(), (std::vector<int>{60, 62, 64, 65}));
    // A short click: one step on the release.
    ButtonProbe::MouseDown(m.CBMoveUp, 5);
    EXPECT_TRUE(m.Repeating());
    EXPECT_EQ(m.TClick->interval(), 100);
    // The press alone must not move anything, otherwise a short click would act twice.
    EXPECT_EQ(Pitches(), (std::vector<int>{60, 62, 64, 65}));
    ButtonProbe::MouseUp(m.CBMoveUp, 5);
    EXPECT_FALSE(m.Repeating());
    // A step follows the scale and not a fixed number of semitones: 60 goes to 62, but 64 goes to
    // 65.
    EXPECT_EQ(Pitches(), (std::vector<int>{62, 64, 65, 67}));
    // Held for three ticks: three steps, none on the release.
    Select();
    ButtonProbe::MouseDown(m.CBMoveUp, 5);
    // The tick handler is called directly, so the count does not depend on the clock. Three scale
    // steps take 62 through 64 and 65 to 67.
    for (int tick = 0; tick < 3; ++tick) m.TClickTimer();
    ButtonProbe::MouseUp(m.CBMoveUp, 5);
    EXPECT_EQ(Pitches(), (std::vector<int>{67, 69, 71, 72}));
    // The timer really ticks while the button is held.
    Select();
    ButtonProbe::MouseDown(m.CBMoveDown, 5);
    // Limits the wait below to 30 seconds, so a timer that never fires ends in a failed check and
    // not in a hang.
    QElapsedTimer clock;
    clock.start();
    while (Pitches().front() == 67 && clock.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    ButtonProbe::MouseUp(m.CBMoveDown, 5);
    // Only the direction is checked, because the number of ticks that get through before the
    // release is not fixed.
    EXPECT_LT(Pitches().front(), 67);
    // A press on the drop part of "Direct transpose" transposes nothing.
    Select();
    const std::vector<int> now = Pitches();
    QWidget* pitchUp = ButtonProbe::Widget(m.CBPitchUp);
    // Three pixels from the right edge lies in the drop part, so neither the press nor the release
    // may start a transposition.
    ButtonProbe::MouseDown(m.CBPitchUp, pitchUp->width() - 3);
    EXPECT_FALSE(m.Repeating());
    ButtonProbe::MouseUp(m.CBPitchUp, pitchUp->width() - 3);
    EXPECT_EQ(Pitches(), now);
}

// The alignment code stays within its style's range: it never sets the measures-aligned bit.
TEST_F(ModifyPaletteTest, AlignmentCodesStayInTheirStylesRange)
{
    // Style 1 gives 50 plus the interval, held within 50 to 99: 5 gives 55, 100 gives 99 and -20
    // gives 50. Style 2 gives 100 plus the count, at most 127, so a count of 3 gives 103. Style 0
    // stays at 49 or below. An inactive alignment or an unknown style gives 0. The top value 127
    // still fits below bit 0x80.
    const struct {
        bool Active;
        int Style, Interval, Count, Code;
    } codes[] = {
        {true, 0, 5, 3, 15},   {true, 1, 5, 3, 55},   {true, 2, 5, 3, 103},   {false, 1, 5, 3, 0},
        {true, 3, 5, 3, 0},    {true, 0, 39, 3, 49},  {true, 0, 80, 3, 49},   {true, 1, 49, 3, 99},
        {true, 1, 100, 3, 99}, {true, 2, 0, 27, 127}, {true, 2, 0, 100, 127}, {true, 1, -20, 3, 50},
    };
    for (const auto& c : codes)
        EXPECT_EQ(TFModify::AlignmentCode(c.Active, c.Style, c.Interval, c.Count), c.Code)
            << c.Style << " " << c.Interval << " " << c.Count;
    // Into the score: the measures-aligned bit stays as it was (the first system line).
    View().SetCursorMeasure(0, 0, false);
    TFModify& m = M();
    // Before and After are the whole byte. The row that starts at 0x80 with 20 added and is
    // inactive must end at 0x80: the code is cleared and the high bit stays.
    const struct {
        uint8_t Before;
        bool Active;
        int Style, Interval, Count;
        uint8_t After;
    } rows[] = {
        {0, true, 1, 5, 3, 55},   {0x80, true, 1, 5, 3, 0x80 | 55}, {0x80 | 20, false, 0, 0, 3, 0x80},
        {0, true, 1, 100, 3, 99}, {0, true, 2, 0, 100, 127},        {0x80, true, 0, 80, 3, 0x80 | 49},
    };
    for (const auto& r : rows) {
        // A mask of 0 keeps no old bits, so the byte becomes exactly Before, whatever the previous
        // row left in it.
        Score().SetMeasureAlign(r.Before, 0);
        m.HorzAlign = r.Active;
        m.HorzAlignStyle = r.Style;
        m.NoteInterval = r.Interval;
        m.AlignMeasureCount = r.Count;
        m.ButtonClick(m.CBMeasureAlignStyle);
        EXPECT_EQ(Score().GetMeasureAlign(), r.After) << int(r.Before) << " " << r.Style << " " << r.Interval;
    }
    // The pop-up stores its four values, writes them and applies the code.
    auto* popup = dynamic_cast<TFAlignMeasure*>(m.ShowAlignMeasure());
    ASSERT_NE(popup, nullptr);
    popup->SetActive(true);
    popup->SetAlignStyle(1);
    popup->SetNoteInterval(7);
    // The handler is called by hand after the pop-up's values are set, since it takes them from
    // the pop-up it is given.
    popup->OnChange(popup);
    EXPECT_EQ(Ini().ReadInteger("Modify", "NoteInterval", -1), 7);
    EXPECT_TRUE(Ini().ReadBool("Modify", "HorzAlign", false));
    // The last row above leaves bit 0x80 set, so it is masked off here. What remains is the style
    // 1 code, 50 + 7 = 57.
    EXPECT_EQ(Score().GetMeasureAlign() & 0x7F, 57);
    popup->close();
}

TEST_F(ModifyPaletteTest, PageBreakAsksForThePageCount)
{
    TFModify& m = M();
    // Reads the break of the column at the cursor. The -1 for a missing column keeps that case
    // apart from 0, a column without a break.
    auto pageBreak = [&] {
        const TCvColumn* c = Score().ActiveColumn();
        return c ? c->PageBreak() : -1;
    };
    View().SetCursorMeasure(2, 0, false);
    const std::vector<uint8_t> before = Saved();
    {
        AppTest::TModalAnswers answers;
        // The answer is queued before the click, because the dialog is modal and the click does
        // not return until it is closed.
        answers.Add(answers.Click("Cancel"));
        ButtonProbe::SetDown(m.CBAddPageBreak, true);
        ButtonProbe::ClickOnly(m.CBAddPageBreak);
        EXPECT_EQ(answers.Answered(), 1u);
    }
    EXPECT_TRUE(Saved() == before);
    // Cancelling leaves the button down although the score has no break. UpdateButtons brings it
    // back in line with the score.
    EXPECT_TRUE(ButtonProbe::Down(m.CBAddPageBreak)); // until the next update
    m.UpdateButtons();
    EXPECT_FALSE(ButtonProbe::Down(m.CBAddPageBreak));
    {
        AppTest::TModalAnswers answers;
        answers.Add([](QWidget* Modal) {
            Modal->findChild<QSpinBox*>("UDCount")->setValue(2);
            static_cast<TFPageCount*>(Modal)->BBOk->click();
        });
        ButtonProbe::SetDown(m.CBAddPageBreak, true);
        ButtonProbe::ClickOnly(m.CBAddPageBreak);
    }
    // The stored value is one more than the number entered: 2 in the dialog gives 3. That leaves 0
    // for "no break", as the last check of this test expects.
    EXPECT_EQ(pageBreak(), 3);
    m.UpdateButtons();
    EXPECT_TRUE(ButtonProbe::Down(m.CBAddPageBreak));
    // Clicking the button in its up state removes the break. No answer is queued here, so this
    // path has to work without the dialog.
    ButtonProbe::SetDown(m.CBAddPageBreak, false);
    ButtonProbe::ClickOnly(m.CBAddPageBreak);
    EXPECT_EQ(pageBreak(), 0);
}

TEST_F(ModifyPaletteTest, TogglesFollowTheScoreAndTheMainWindowsCommands)
{
    TFModify& m = M();
    View().SetCursorMeasure(1, 0, false);
    // The rows come in pairs and their order matters: each delete command takes back what the row
    // before it set. No refresh is called in between, so the command itself has to update the
    // button.
    struct {
        const char* Action;
        TECCharButton* Button;
        bool Down;
    } rows[] = {
        {"AMeasureAlign", m.CBMeasureAlign, true},   {"ADeleteMeasureAlign", m.CBMeasureAlign, false},
        {"AStaffAlign", m.CBStaffAlign, true},       {"ADeleteStaffAlign", m.CBStaffAlign, false},
        {"AAddStaffBreak", m.CBAddStaffBreak, true}, {"ADeleteStaffBreak", m.CBAddStaffBreak, false},
    };
    for (const auto& r : rows) {
        Main->Action(r.Action)->Execute();
        EXPECT_EQ(ButtonProbe::Down(r.Button), r.Down) << r.Action;
    }
    // A cursor move refreshes them too.
    Score().SetStaffBreak(1);
    Main->RefreshSelectionPalettes();
    EXPECT_TRUE(ButtonProbe::Down(m.CBAddStaffBreak));
    // The break was set at measure 1. With the cursor in measure 3 the button must come up,
    // although the break is still in the score.
    View().SetCursorMeasure(3, 0, false);
    Main->RefreshSelectionPalettes();
    EXPECT_FALSE(ButtonProbe::Down(m.CBAddStaffBreak));
}

TEST_F(ModifyPaletteTest, PopupsStoreTheirValues)
{
    TFModify& m = M();
    const std::vector<int> pitches = Pitches();
    auto* up = dynamic_cast<TFHeightTranspose*>(m.ShowTranspose(true));
    ASSERT_NE(up, nullptr);
    // The pop-up works with signed amounts: it opens at 1 for up and at -1 for down.
    EXPECT_EQ(up->GetPitch(), 1);
    up->OnChange(up, 4);
    up->close();
    auto* down = dynamic_cast<TFHeightTranspose*>(m.ShowTranspose(false));
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->GetPitch(), -1);
    // The sign is dropped when the amount is stored, so -6 becomes a PitchDown of 6. The button
    // supplies the direction.
    down->OnChange(down, -6);
    down->close();
    EXPECT_EQ(m.PitchUp, 4);
    EXPECT_EQ(m.PitchDown, 6);
    EXPECT_EQ(Ini().ReadInteger("Modify", "PitchUp", -1), 4);
    EXPECT_EQ(Ini().ReadInteger("Modify", "PitchDown", -1), 6);
    EXPECT_EQ(Pitches(), pitches); // the pop-ups transpose nothing
    // Beaming: stored, written and applied.
    auto* beams = dynamic_cast<TFBarUnion*>(m.ShowBarUnion());
    ASSERT_NE(beams, nullptr);
    beams->SetActive(true);
    beams->SetUnionStyle(2);
    // Taken just before the handler runs, so the difference found afterwards comes from applying
    // the beaming.
    const std::vector<uint8_t> before = Saved();
    beams->OnChange(beams);
    beams->close();
    EXPECT_TRUE(m.BarUnionActive);
    EXPECT_EQ(m.BarUnionCount, 2);
    EXPECT_EQ(Ini().ReadInteger("Modify", "BarUnionCount", -1), 2);
    EXPECT_FALSE(Saved() == before);
    // A second palette reads the keys.
    TFModify second;
    // The second palette was created after the pop-ups wrote their settings and is given nothing
    // by the first, so these values can only have come from the stored keys.
    EXPECT_EQ(second.PitchUp, 4);
    EXPECT_EQ(second.PitchDown, 6);
    EXPECT_TRUE(second.BarUnionActive);
}

TEST_F(ModifyPaletteTest, PalettePicture)
{
    // The window is sized and shown and the sheet made active before the grab, so that the palette
    // is laid out and docked when it is drawn.
    Main->resize(1100, 700);
    Main->show();
    Main->SetToolsHeight(140);
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpModify]);
    TFModify& m = M();
    // Set directly on the palette, without the pop-up, to give the button an amount to draw.
    m.PitchUp = 12;
    ButtonProbe::SetDown(m.CBMeasureAlign, true);
    ASSERT_TRUE(m.Docked());
    const QImage image = m.PClient->grab().toImage();
    EXPECT_TRUE(image.save(QString::fromStdString((DialogTest::OutputFolder() / "modify-palette.png").string())));
    // "+12" in green in the transpose button's top right corner.
    const QRect r = ButtonProbe::Widget(m.CBPitchUp)->geometry();
    int green = 0;
    // Looks only at the top 12 pixel rows of the button's right half, where the amount is drawn,
    // so green elsewhere on the palette does not count.
    for (int y = r.top(); y < r.top() + 12; ++y)
        for (int x = r.center().x(); x <= r.right(); ++x) {
            const QColor c(image.pixel(x, y));
            // Adds 1 for a pixel whose green clearly exceeds its red and blue. A colour of 0, 128,
            // 0 counts, while a grey of 128, 128, 128 does not.
            green += c.green() > c.red() + 30 && c.green() > c.blue() + 10;
        }
    // A handful of pixels is enough, so the check does not depend on the exact shape of the
    // digits.
    EXPECT_GT(green, 4);
    // The hidden buttons stay hidden.
    EXPECT_FALSE(ButtonProbe::Widget(m.CBUnionRow)->isVisible());
    EXPECT_FALSE(ButtonProbe::Widget(m.CBDeletePageBreak)->isVisible());
}

// Adds nothing to the base fixture and opens no document, which is the state its test needs.
class ModifyWithoutDocument : public TPaletteFixture {};

// Without a document no button changes anything and nothing fails.
TEST_F(ModifyWithoutDocument, EveryButtonDoesNothing)
{
    TFModify& m = *Main->Modify();
    // Checks the precondition: with an editor open the test would pass without having tried the
    // case it is for.
    ASSERT_EQ(Main->GetActiveEditor(), nullptr);
    for (TECCharButton* b : m.VisibleButtons()) {
        if (b == m.CBAddPageBreak) continue; // its dialog needs a document to open
        if (ButtonProbe::HasMouseEvents(b)) {
            ButtonProbe::MouseDown(b, 2);
            ButtonProbe::MouseUp(b, 2);
        } else {
            ButtonProbe::ClickOnly(b);
        }
    }
    // The page-break button is left out of the loop and pressed here in its down state, the one
    // that asks for a page count when a document is open.
    ButtonProbe::SetDown(m.CBAddPageBreak, true);
    ButtonProbe::ClickOnly(m.CBAddPageBreak);
    m.UpdateButtons();
    // Confirms that no modal dialog is left open after the presses.
    EXPECT_FALSE(QApplication::activeModalWidget());
}

} // namespace

} // namespace ModifyPaletteTestCases
