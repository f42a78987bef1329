#include "score/input/KeyTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KeyTableTestCases {

namespace {

// Records each command as "Name(args)"; answers the queries with fixed values.
class TRecordingCommands final : public TCvKeyCommands {
public:
    // Both flags false stand for normal mode. They must be set before the table runs, since the
    // queries below hand them out as they are.
    bool Text = false, Prev = false;
    std::vector<std::string> Calls;

    bool TextEntry() const override { return Text; }
    bool Preview() const override { return Prev; }
    // The fixed answers are the source of the numbers expected in the table. From page 3, turning
    // gives 2 or 4; with 7 pages the last index is 6; from step 60 the cursor goes to 59 or 61.
    int CursorPage() const override { return 3; }
    int PageCount() const override { return 7; }
    int CursorStep() const override { return 60; }
    // The two directions answer differently so that mixing them up shows in the log. Scrolling by
    // 10 turns 100 into 90 or 110 horizontally, and 200 into 190 or 210 vertically.
    int ScrollPosition(bool Horizontal) const override { return Horizontal ? 100 : 200; }
    int ScrollMax(bool Horizontal) const override { return Horizontal ? 500 : 900; }
    void ScrollBarScroll(bool Horizontal, int Position) override
    {
        // The direction goes into the logged name instead of the arguments, so this builds its
        // text by hand, for example "HScroll(90)".
        Log(std::string(Horizontal ? "HScroll(" : "VScroll(") + std::to_string(Position) + ")");
    }

    void TextBackspace() override { Log("TextBackspace"); }
    void TextNewLine() override { Log("TextNewLine"); }
    void TextDeleteChar() override { Log("TextDeleteChar"); }
    void LeaveTextEntry() override { Log("LeaveTextEntry"); }
    void CaretHome(bool Shift) override { Log("CaretHome", Shift); }
    void CaretEnd(bool Shift) override { Log("CaretEnd", Shift); }
    void CaretLeft(bool Shift, bool Ctrl) override { Log("CaretLeft", Shift, Ctrl); }
    void CaretRight(bool Shift, bool Ctrl) override { Log("CaretRight", Shift, Ctrl); }
    void CaretUp(bool Shift) override { Log("CaretUp", Shift); }
    void CaretDown(bool Shift) override { Log("CaretDown", Shift); }
    void SetActivePage(int Page) override { Log("SetActivePage", Page); }
    void SetCursorStep(int Step) override { Log("SetCursorStep", Step); }
    void CursorScoreStart(bool Shift) override { Log("CursorScoreStart", Shift); }
    void CursorScoreEnd(bool Shift) override { Log("CursorScoreEnd", Shift); }
    void CursorLineStart(bool Shift) override { Log("CursorLineStart", Shift); }
    void CursorLineEnd(bool Shift) override { Log("CursorLineEnd", Shift); }
    void CursorLeft(bool Shift) override { Log("CursorLeft", Shift); }
    void CursorRight(bool Shift) override { Log("CursorRight", Shift); }
    void CursorUp() override { Log("CursorUp"); }
    void CursorDown() override { Log("CursorDown"); }
    void DeleteAtCursor(bool Backward) override { Log("DeleteAtCursor", Backward); }
    void CopyToClipboard() override { Log("CopyToClipboard"); }
    void CutToClipboard() override { Log("CutToClipboard"); }
    void PasteFromClipboard(int Mode) override { Log("PasteFromClipboard", Mode); }
    void InsertMeasures(int Count, bool ActivePartOnly, bool Before) override
    {
        // The flags are logged as 0 or 1, so one measure with both flags off reads
        // "InsertMeasures(1,0,0)".
        Log("InsertMeasures", Count, ActivePartOnly, Before);
    }
    void DeleteMeasures(int Count, bool ActivePartOnly) override { Log("DeleteMeasures", Count, ActivePartOnly); }
    void MoveSymbolsToNote(int D) override { Log("MoveSymbolsToNote", D); }
    void MoveSelectionInTime(int D) override { Log("MoveSelectionInTime", D); }
    void MoveSelectionAlt(int D) override { Log("MoveSelectionAlt", D); }
    void ResizeSelection(int D) override { Log("ResizeSelection", D); }
    void MoveStaff(int D) override { Log("MoveStaff", D); }
    void MoveSelectionUpDown(int D) override { Log("MoveSelectionUpDown", D); }
    void NudgeSelectionVertically(int D) override { Log("NudgeSelectionVertically", D); }
    void SetSelectionUpDown(int D) override { Log("SetSelectionUpDown", D); }
    void StepTabFret(bool Up) override { Log("StepTabFret", Up); }
    void Undo(int Count) override { Log("Undo", Count); }
    void Redo(int Count) override { Log("Redo", Count); }

private:
    // Takes any number of arguments that convert to int and appends one entry to Calls. CaretLeft
    // with both flags set becomes "CaretLeft(1,1)".
    template <typename... A> void Log(const std::string& Name, A... Args)
    {
        std::string s = Name;
        // A command without arguments is logged as its bare name, without "()", and the expected
        // strings rely on that.
        if constexpr (sizeof...(Args) > 0) {
            // The fold runs from left to right, and the list is empty only before the first
            // argument, so commas fall between arguments and not in front of them.
            std::string args;
            ((args += (args.empty() ? "" : ",") + std::to_string(static_cast<int>(Args))), ...);
            s += "(" + args + ")";
        }
        Calls.push_back(s);
    }
};

enum TMode { Normal, Text, Preview };

// One key press and its outcome. Key holds either a virtual key code or a plain character such as
// 'C'.
struct TKeyCase {
    uint16_t Key;
    TShiftState Shift;
    TMode Mode;
    // The one call expected; "" consumed doing nothing; "pass" not consumed.
    const char* Call;
};

constexpr TShiftState S = ssShift, A = ssAlt, C = ssCtrl;

// Rows with more modifiers than needed pin down which combination wins. With Ctrl, Shift and Alt
// all held, Left acts as Ctrl+Shift and moves symbols, while Up acts as Ctrl+Alt and sets the
// cursor step, so the order of checks differs between keys. Letters differ too: 'C' without Ctrl
// is consumed with no call, but 'A' is passed on even with Ctrl.
const TKeyCase Cases[] = {
    {VKey::Back, 0, Text, "TextBackspace"},
    {VKey::Back, 0, Normal, "DeleteAtCursor(1)"},
    {VKey::Back, 0, Preview, "DeleteAtCursor(1)"},
    {VKey::Return, C, Text, "TextNewLine"},
    {VKey::Return, C, Normal, "InsertMeasures(1,0,0)"},
    {VKey::Return, C | S, Normal, "InsertMeasures(1,0,0)"},
    {VKey::Return, 0, Normal, ""},
    {VKey::Escape, 0, Text, "LeaveTextEntry"},
    {VKey::Escape, 0, Normal, "LeaveTextEntry"},
    {VKey::Prior, C, Preview, "SetActivePage(0)"},
    {VKey::Prior, C | A, Normal, "SetActivePage(0)"},
    {VKey::Prior, 0, Normal, "SetActivePage(2)"},
    {VKey::Prior, S, Text, "SetActivePage(2)"},
    {VKey::Next, C, Normal, "SetActivePage(6)"},
    {VKey::Next, 0, Normal, "SetActivePage(4)"},
    // Alt turns pages like the plain key.
    {VKey::Prior, A, Normal, "SetActivePage(2)"},
    {VKey::Next, A | S, Normal, "SetActivePage(4)"},
    {VKey::Home, S, Text, "CaretHome(1)"},
    {VKey::Home, C, Preview, "HScroll(0)VScroll(0)"},
    {VKey::Home, C | S, Normal, "CursorScoreStart(1)"},
    {VKey::Home, 0, Normal, "CursorLineStart(0)"},
    {VKey::End, C, Text, "CaretEnd(0)"},
    {VKey::End, 0, Preview, "HScroll(500)VScroll(900)"},
    {VKey::End, C, Normal, "CursorScoreEnd(0)"},
    {VKey::End, S, Normal, "CursorLineEnd(1)"},
    {VKey::Left, S | C, Text, "CaretLeft(1,1)"},
    {VKey::Left, C, Preview, "HScroll(90)"},
    {VKey::Left, C | S, Normal, "MoveSymbolsToNote(-1)"},
    {VKey::Left, C | S | A, Normal, "MoveSymbolsToNote(-1)"},
    {VKey::Left, C, Normal, "MoveSelectionInTime(-1)"},
    {VKey::Left, C | A, Normal, "MoveSelectionInTime(-1)"},
    {VKey::Left, A | S, Normal, "MoveSelectionAlt(-1)"},
    {VKey::Left, A, Normal, "ResizeSelection(-1)"},
    {VKey::Left, S, Normal, "CursorLeft(1)"},
    {VKey::Right, C, Text, "CaretRight(0,1)"},
    {VKey::Right, 0, Preview, "HScroll(110)"},
    {VKey::Right, C | S, Normal, "MoveSymbolsToNote(1)"},
    {VKey::Right, C, Normal, "MoveSelectionInTime(1)"},
    {VKey::Right, A | S, Normal, "MoveSelectionAlt(1)"},
    {VKey::Right, A, Normal, "ResizeSelection(1)"},
    {VKey::Right, 0, Normal, "CursorRight(0)"},
    {VKey::Up, S, Text, "CaretUp(1)"},
    {VKey::Up, C | A, Preview, "VScroll(190)"},
    {VKey::Up, C | A, Normal, "SetCursorStep(61)"},
    {VKey::Up, C | A | S, Normal, "SetCursorStep(61)"},
    {VKey::Up, C | S, Normal, "MoveStaff(-1)"},
    {VKey::Up, C, Normal, "MoveSelectionUpDown(-1)"},
    {VKey::Up, A | S, Normal, "NudgeSelectionVertically(-1)"},
    {VKey::Up, S, Normal, "SetSelectionUpDown(-1)"},
    {VKey::Up, 0, Normal, "CursorUp"},
    {VKey::Down, 0, Text, "CaretDown(0)"},
    {VKey::Down, 0, Preview, "VScroll(210)"},
    {VKey::Down, C | A, Normal, "SetCursorStep(59)"},
    {VKey::Down, C | S, Normal, "MoveStaff(1)"},
    {VKey::Down, C, Normal, "MoveSelectionUpDown(1)"},
    {VKey::Down, A, Normal, "NudgeSelectionVertically(1)"},
    {VKey::Down, S, Normal, "SetSelectionUpDown(1)"},
    {VKey::Down, 0, Normal, "CursorDown"},
    {VKey::Insert, C | S, Normal, "CopyToClipboard"},
    {VKey::Insert, S, Text, "PasteFromClipboard(0)"},
    {VKey::Insert, 0, Normal, ""},
    {VKey::Delete, S, Text, "CutToClipboard"},
    {VKey::Delete, C, Text, "TextDeleteChar"},
    {VKey::Delete, C, Normal, "DeleteMeasures(1,0)"},
    {VKey::Delete, 0, Preview, "DeleteAtCursor(0)"},
    {'C', C, Text, "CopyToClipboard"},
    {'C', 0, Normal, ""},
    {'V', C, Normal, "PasteFromClipboard(0)"},
    {'V', S, Normal, ""},
    {'X', C, Normal, "CutToClipboard"},
    {'X', A, Normal, ""},
    {'Z', C | S, Normal, "Redo(1)"},
    {'Z', C, Text, "Undo(1)"},
    {'Z', 0, Normal, ""},
    {VKey::Add, 0, Text, "StepTabFret(1)"},
    {VKey::Add, C, Preview, "StepTabFret(1)"},
    {VKey::Subtract, 0, Normal, "StepTabFret(0)"},
    {'A', 0, Normal, "pass"},
    {'A', C, Text, "pass"},
    {'0', 0, Normal, "pass"},
    {VKey::F1, 0, Normal, "pass"},
    {VKey::Space, 0, Normal, "pass"},
};

TEST(KeyTable, EachKeyRunsTheRowItsModeAndModifiersSelect)
{
    for (const TKeyCase& c : Cases) {
        // A new recorder for each row keeps the calls of one row out of the next.
        TRecordingCommands r;
        // At most one of the two flags gets set here; for Normal both stay false.
        r.Text = c.Mode == Text;
        r.Prev = c.Mode == Preview;
        const bool consumed = RunKeyTable(r, c.Key, c.Shift);
        std::string calls;
        // Calls are joined without a separator, so a row that expects two, such as
        // "HScroll(0)VScroll(0)", also fixes their order.
        for (const std::string& s : r.Calls) calls += s;
        const std::string expected = c.Call;
        SCOPED_TRACE(testing::Message() << "key " << c.Key << " shift " << int(c.Shift) << " mode " << c.Mode);
        // A consumed key that does nothing and a key passed on both leave the log empty; the
        // return value is what tells them apart.
        EXPECT_EQ(consumed, expected != "pass");
        EXPECT_EQ(calls, expected == "pass" ? "" : expected);
    }
}

// If preview were asked first, both keys would log scroll calls instead of caret calls.
TEST(KeyTable, TextEntryIsTestedBeforePreview)
{
    TRecordingCommands r;
    r.Text = r.Prev = true;
    // The same recorder serves both keys, so the final comparison covers the two calls in
    // sequence.
    RunKeyTable(r, VKey::Home, 0);
    RunKeyTable(r, VKey::Up, 0);
    EXPECT_EQ(r.Calls, (std::vector<std::string>{"CaretHome(0)", "CaretUp(0)"}));
}

TEST(WheelNotches, StepsOncePerWholeNotchAndRestartsWhenTurnedBack)
{
    // Rest is the remainder expected after the turn, not before it.
    struct TTurn {
        int Delta, Notches, Rest;
    };
    // A notch is 120. Three turns of 40 add up to one, and 250 is two notches with 10 left. The
    // turn of -30 then leaves -30 rather than -20, because the 10 is dropped. Adding -100 makes
    // -130, one notch back with -10 left, and -230 brings that to -240, exactly two.
    const TTurn turns[] = {
        {40, 0, 40},     {40, 0, 80},   {40, 1, 0},   // a touchpad's small turns make one notch
        {120, 1, 0},     {360, 3, 0},   {250, 2, 10}, // whole notches at once
        {-30, 0, -30},                                // turned back: the forward rest is dropped
        {-100, -1, -10}, {-230, -2, 0}, {0, 0, 0},    //
    };
    // One counter lives through all rows, so inserting or moving a row changes the remainders
    // expected after it.
    TWheelNotches w;
    for (const TTurn& t : turns) {
        SCOPED_TRACE(t.Delta);
        // Add has to come before Rest, which reads what the turn left behind.
        EXPECT_EQ(w.Add(t.Delta), t.Notches);
        EXPECT_EQ(w.Rest(), t.Rest);
    }
}

} // namespace

} // namespace KeyTableTestCases
