/*
 * Turns one key press plus its modifier state into at most a few calls on the command object,
 * which does all the editing, moving and scrolling. The text entry and preview states are read
 * once up front, and where both matter text entry wins over preview, with normal score editing
 * last. Arrow keys that get past both states go to the two helpers, which choose by modifiers
 * alone. Nothing is stored here between calls.
 */
#include "score/input/KeyTable.h"

namespace {

// Up and Down outside text entry and preview; Dir -1 is Up.
void VerticalKey(TCvKeyCommands& C, int Dir, bool Shift, bool Alt, bool Ctrl)
{
    // Pairs are tested before single modifiers, or the plain Ctrl branch would swallow them. Dir
    // is subtracted so that Up raises the step: from step 2, Up gives 2 - (-1) = 3.
    if (Ctrl && Alt)
        C.SetCursorStep(C.CursorStep() - Dir);
    else if (Ctrl && Shift)
        C.MoveStaff(Dir);
    else if (Ctrl)
        C.MoveSelectionUpDown(Dir);
    else if (Alt)
        C.NudgeSelectionVertically(Dir);
    else if (Shift)
        C.SetSelectionUpDown(Dir);
    else if (Dir < 0)
        C.CursorUp();
    else
        C.CursorDown();
}

// Left and Right outside text entry and preview; Dir -1 is Left.
void HorizontalKey(TCvKeyCommands& C, int Dir, bool Shift, bool Alt, bool Ctrl)
{
    // Ctrl+Alt has no branch of its own here and lands in the Ctrl one. Shift alone is not a
    // separate case either, but is passed on to the cursor call.
    if (Ctrl && Shift)
        C.MoveSymbolsToNote(Dir);
    else if (Ctrl)
        C.MoveSelectionInTime(Dir);
    else if (Alt && Shift)
        C.MoveSelectionAlt(Dir);
    else if (Alt)
        C.ResizeSelection(Dir);
    else if (Dir < 0)
        C.CursorLeft(Shift);
    else
        C.CursorRight(Shift);
}

} // namespace

// True means the key belongs to this table, not that a command ran: 'C' without Ctrl does nothing
// and still returns true. Only keys with no case return false.
bool RunKeyTable(TCvKeyCommands& C, uint16_t Key, TShiftState Shift)
{
    const bool shift = Shift & ssShift, alt = Shift & ssAlt, ctrl = Shift & ssCtrl;
    const bool text = C.TextEntry();
    const bool preview = C.Preview();
    const auto scrollBy = [&C](bool Horizontal, int Delta) {
        C.ScrollBarScroll(Horizontal, C.ScrollPosition(Horizontal) + Delta);
    };
    const auto scrollBoth = [&C](bool ToEnd) {
        C.ScrollBarScroll(true, ToEnd ? C.ScrollMax(true) : 0);
        C.ScrollBarScroll(false, ToEnd ? C.ScrollMax(false) : 0);
    };
    switch (Key) {
    case VKey::Back:
        if (text)
            C.TextBackspace();
        else
            C.DeleteAtCursor(true);
        return true;
    case VKey::Return:
        if (text)
            C.TextNewLine();
        else if (ctrl)
            C.InsertMeasures(1, false, false);
        return true;
    case VKey::Escape: C.LeaveTextEntry(); return true;
    case VKey::Prior:
    case VKey::Next: {
        const bool up = Key == VKey::Prior;
        // Pages count from 0, so the last is PageCount() - 1. Without Ctrl the step is relative to
        // the cursor's page: from 3, Next asks for 4.
        if (ctrl)
            C.SetActivePage(up ? 0 : C.PageCount() - 1);
        else
            C.SetActivePage(C.CursorPage() + (up ? -1 : 1));
        return true;
    }
    case VKey::Home:
    case VKey::End: {
        const bool end = Key == VKey::End;
        if (text)
            end ? C.CaretEnd(shift) : C.CaretHome(shift);
        else if (preview)
            scrollBoth(end);
        else if (ctrl)
            end ? C.CursorScoreEnd(shift) : C.CursorScoreStart(shift);
        else
            end ? C.CursorLineEnd(shift) : C.CursorLineStart(shift);
        return true;
    }
    case VKey::Left:
    case VKey::Right: {
        const int dir = Key == VKey::Left ? -1 : 1;
        if (text)
            dir < 0 ? C.CaretLeft(shift, ctrl) : C.CaretRight(shift, ctrl);
        else if (preview)
            scrollBy(true, 10 * dir);
        else
            HorizontalKey(C, dir, shift, alt, ctrl);
        return true;
    }
    case VKey::Up:
    case VKey::Down: {
        const int dir = Key == VKey::Up ? -1 : 1;
        if (text)
            dir < 0 ? C.CaretUp(shift) : C.CaretDown(shift);
        else if (preview)
            scrollBy(false, 10 * dir);
        else
            VerticalKey(C, dir, shift, alt, ctrl);
        return true;
    }
    case VKey::Insert:
        if (ctrl)
            C.CopyToClipboard();
        else if (shift)
            C.PasteFromClipboard(0);
        return true;
    case VKey::Delete:
        // Shift is tested before text entry, so Shift+Delete cuts in both states. Ctrl+Delete
        // removes a measure only outside text entry; inside it, Ctrl is ignored and one character
        // goes.
        if (shift)
            C.CutToClipboard();
        else if (text)
            C.TextDeleteChar();
        else if (ctrl)
            C.DeleteMeasures(1, false);
        else
            C.DeleteAtCursor(false);
        return true;
    case 'C':
        if (ctrl) C.CopyToClipboard();
        return true;
    case 'V':
        if (ctrl) C.PasteFromClipboard(0);
        return true;
    case 'X':
        if (ctrl) C.CutToClipboard();
        return true;
    case 'Z':
        // Redo has to be tested first, since Ctrl alone also matches Ctrl+Shift+Z and would undo
        // instead.
        if (ctrl && shift)
            C.Redo(1);
        else if (ctrl)
            C.Undo(1);
        return true;
    case VKey::Add: C.StepTabFret(true); return true;
    case VKey::Subtract: C.StepTabFret(false); return true;
    default: return false;
    }
}
