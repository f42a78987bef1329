/*
 * Takes the keyboard and wheel input of the score view and turns it into commands. A key press
 * goes through a short-lived adapter, which lets the key table work on the view and its score
 * through one interface; keys the table does not take go to the owner's handler. Wheel turns are
 * first gathered into whole notches where they step through pages, zoom, frets or cursor steps,
 * and are passed on directly where they scroll. Viewer mode bypasses the key table and text input.
 */
#include "score/input/KeyTable.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/render/Window.h"

namespace {

// The key table's commands on a view and its score.
class TCvWindowKeyCommands final : public TCvKeyCommands {
public:
    // Dereferences the view's score, so the view must have one. The adapter holds references only
    // and must not outlive the view or the score.
    explicit TCvWindowKeyCommands(TCvWindow& View) : V(View), S(*View.Score()) {}

    bool TextEntry() const override { return V.FTextElement != nullptr; }
    bool Preview() const override { return V.Style() == wsPreview; }
    int CursorPage() const override { return V.FCursorPage; }
    // Counted from the score's page records, not from the view's page rectangles.
    int PageCount() const override { return static_cast<int>(S.PageRecords().size()); }
    int CursorStep() const override { return V.FCursorStep; }
    int ScrollPosition(bool Horizontal) const override { return Bar(Horizontal).Position(); }
    int ScrollMax(bool Horizontal) const override { return Bar(Horizontal).Max(); }
    // Position is the absolute position to jump to, not a distance, as scPosition tells the view.
    void ScrollBarScroll(bool Horizontal, int Position) override
    {
        V.ScrollBarScroll(Bar(Horizontal), scPosition, Position);
    }

    void TextBackspace() override { V.TextBackspace(); }
    void TextNewLine() override { V.TextNewLine(); }
    void TextDeleteChar() override { V.TextDeleteChar(); }
    // Text entry is on exactly while the view has a text element, so clearing the element is what
    // leaves it.
    void LeaveTextEntry() override { V.SetTextElement(nullptr); }
    void CaretHome(bool Shift) override { V.CaretHome(Shift); }
    void CaretEnd(bool Shift) override { V.CaretEnd(Shift); }
    void CaretLeft(bool Shift, bool Ctrl) override { V.CaretLeft(Shift, Ctrl); }
    void CaretRight(bool Shift, bool Ctrl) override { V.CaretRight(Shift, Ctrl); }
    void CaretUp(bool Shift) override { V.CaretUp(Shift); }
    void CaretDown(bool Shift) override { V.CaretDown(Shift); }

    void SetActivePage(int Page) override { V.SetActivePage(Page); }
    void SetCursorStep(int Step) override { V.SetCursorStep(Step); }
    void CursorScoreStart(bool Shift) override { V.CursorScoreStart(Shift); }
    void CursorScoreEnd(bool Shift) override { V.CursorScoreEnd(Shift); }
    void CursorLineStart(bool Shift) override { V.CursorLineStart(Shift); }
    void CursorLineEnd(bool Shift) override { V.CursorLineEnd(Shift); }
    void CursorLeft(bool Shift) override { V.CursorLeft(Shift); }
    void CursorRight(bool Shift) override { V.CursorRight(Shift); }
    void CursorUp() override { V.CursorUp(); }
    void CursorDown() override { V.CursorDown(); }
    void DeleteAtCursor(bool Backspace) override { V.DeleteAtCursor(Backspace); }

    void CopyToClipboard() override { V.CopyToClipboard(); }
    void CutToClipboard() override { V.CutToClipboard(); }
    void PasteFromClipboard(int Mode) override { V.PasteFromClipboard(static_cast<uint8_t>(Mode)); }

    // The editing commands from here to Redo go straight to the score, whereas the cursor, text
    // and clipboard commands above go through the view.
    void InsertMeasures(int Count, bool ActivePartOnly, bool Before) override
    {
        S.InsertMeasures(Count, ActivePartOnly, Before);
    }
    void DeleteMeasures(int Count, bool ActivePartOnly) override { S.DeleteMeasures(Count, ActivePartOnly); }
    void MoveSymbolsToNote(int Direction) override { S.MoveSymbolsToNote(Direction); }
    void MoveSelectionInTime(int Direction) override { S.MoveSelectionInTime(Direction); }
    void MoveSelectionAlt(int) override {} // an empty operation of the score
    void ResizeSelection(int Direction) override { S.ResizeSelection(Direction); }
    void MoveStaff(int Delta) override { S.MoveStaff(Delta); }
    void MoveSelectionUpDown(int Direction) override { S.MoveSelectionUpDown(Direction); }
    void NudgeSelectionVertically(int Direction) override { S.NudgeSelectionVertically(Direction); }
    void SetSelectionUpDown(int Direction) override { S.SetSelectionUpDown(Direction); }
    void StepTabFret(bool Up) override { S.StepTabFret(Up); }
    void Undo(int Count) override { S.Undo(Count); }
    void Redo(int Count) override { S.Redo(Count); }

private:
    TScrollBar& Bar(bool Horizontal) const { return Horizontal ? V.HorzScrollBar() : V.VertScrollBar(); }

    TCvWindow& V;
    TCvScore& S;
};

} // namespace

void TCvWindow::KeyDown(uint16_t& Key, TShiftState Shift)
{
    // A key press keeps the cursor visible for the next blink period.
    RestartCursorBlink();
    // Has to come before the adapter is built, whose constructor needs a score. Without one, the
    // key does not reach OnKeyDown either.
    if (!FScore) return;
    if (IsViewer()) return ViewerKeyDown(Key, Shift);
    TCvWindowKeyCommands commands(*this);
    // The owner sees only the keys that the table left unhandled. Key is passed on by reference,
    // so the table and the handler work on the caller's variable.
    if (!RunKeyTable(commands, Key, Shift) && OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TCvWindow::KeyUp(uint16_t& Key, TShiftState Shift)
{
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TCvWindow::WMChar(uint16_t Char, bool Ctrl)
{
    // The handler runs before the test for a text element, so a text element that it opens or
    // closes already counts for this character.
    if (OnKeyPress) OnKeyPress(this, Char);
    if (FTextElement && !IsViewer()) TextInputChar(static_cast<char16_t>(Char), Ctrl);
}

// Applies one turn and tells whether it was used. The owner's handler comes first and can claim
// the turn; after that the preview style decides, then the modifiers.
bool TCvWindow::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
    if (handled) return true;
    if (FStyle == wsPreview) {
        // A turn away from the user, with a positive delta, goes back one page.
        SetActivePage(WheelDelta > 0 ? FCursorPage - 1 : FCursorPage + 1);
        DoActiveChanged(CursorVoice());
        return true;
    }
    // The modifiers are tested in a fixed order, so with several held Ctrl wins over Alt, and Alt
    // over Shift.
    if (Shift & ssCtrl) {
        SetZoom(WheelDelta < 0 ? FZoom - 25 : FZoom + 25);
        return true;
    }
    if (Shift & ssAlt) {
        SetFret(static_cast<uint8_t>(WheelDelta < 0 ? FCursorFret - 1 : FCursorFret + 1));
        return true;
    }
    if (Shift & ssShift) {
        SetCursorStep(WheelDelta < 0 ? FCursorStep - 1 : FCursorStep + 1);
        return true;
    }
    // Other bits in Shift, such as a held mouse button, fail this test, and the turn is reported
    // as unhandled.
    if (Shift == 0) {
        // Handled only when the view moved: at its end the turn goes on to
        // whatever holds the view (the page around a web control).
        const int before = FVertScrollBar.Position();
        // Scrolls by half the delta after scaling it to the screen: if the scaled delta is 120,
        // the position drops by 60, which moves the view up.
        int position = before - ModelToScreen(WheelDelta) / 2;
        ScrollBarScroll(FVertScrollBar, scPosition, position);
        return FVertScrollBar.Position() != before;
    }
    return false;
}

bool TCvWindow::WheelTurn(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    // Without a modifier a turn scrolls by its own amount (or is left to
    // others while a button is held); the turns that step gather notches.
    if (FStyle != wsPreview && !(Shift & (ssShift | ssAlt | ssCtrl))) {
        // Drops a fraction of a notch left by an earlier stepping turn, so that it does not count
        // towards the next one.
        FWheelNotches.Reset();
        return DoMouseWheel(Shift, WheelDelta, MousePos);
    }
    int notches = FWheelNotches.Add(WheelDelta);
    bool handled = true;
    // Makes one call per whole notch, in the direction of the turn, and the last call's result is
    // returned. When the delta does not yet complete a notch there is no call, but the turn still
    // counts as handled because its amount has been kept.
    for (; notches != 0; notches -= notches > 0 ? 1 : -1)
        handled = DoMouseWheel(Shift, notches > 0 ? TWheelNotches::Notch : -TWheelNotches::Notch, MousePos);
    return handled;
}
