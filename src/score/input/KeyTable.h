#pragma once

#include "platform/Keys.h"

#include <cstdint>

// What the score view's key table acts on: the view's modes, its cursor and
// caret, its scroll bars and the editing commands of its score. The view
// implements it over itself and its score; tests record the calls.
class TCvKeyCommands {
public:
    virtual ~TCvKeyCommands() = default;

    // Modes: text entry (a text element is being edited) and preview.
    virtual bool TextEntry() const = 0;
    virtual bool Preview() const = 0;
    virtual int CursorPage() const = 0;
    virtual int PageCount() const = 0;
    virtual int CursorStep() const = 0;
    // Position and maximum of the horizontal or the vertical scroll bar.
    virtual int ScrollPosition(bool Horizontal) const = 0;
    virtual int ScrollMax(bool Horizontal) const = 0;
    // Scrolls a bar to an absolute position (limited to its range).
    virtual void ScrollBarScroll(bool Horizontal, int Position) = 0;

    // Text entry.
    virtual void TextBackspace() = 0;
    virtual void TextNewLine() = 0;
    virtual void TextDeleteChar() = 0;
    virtual void LeaveTextEntry() = 0;
    virtual void CaretHome(bool Shift) = 0;
    virtual void CaretEnd(bool Shift) = 0;
    virtual void CaretLeft(bool Shift, bool Ctrl) = 0;
    virtual void CaretRight(bool Shift, bool Ctrl) = 0;
    virtual void CaretUp(bool Shift) = 0;
    virtual void CaretDown(bool Shift) = 0;

    // The cursor.
    virtual void SetActivePage(int Page) = 0;
    virtual void SetCursorStep(int Step) = 0;
    virtual void CursorScoreStart(bool Shift) = 0;
    virtual void CursorScoreEnd(bool Shift) = 0;
    virtual void CursorLineStart(bool Shift) = 0;
    virtual void CursorLineEnd(bool Shift) = 0;
    virtual void CursorLeft(bool Shift) = 0;
    virtual void CursorRight(bool Shift) = 0;
    virtual void CursorUp() = 0;
    virtual void CursorDown() = 0;
    virtual void DeleteAtCursor(bool Backward) = 0;

    // The clipboard.
    virtual void CopyToClipboard() = 0;
    virtual void CutToClipboard() = 0;
    virtual void PasteFromClipboard(int Mode) = 0;

    // Editing commands of the score.
    virtual void InsertMeasures(int Count, bool ActivePartOnly, bool Before) = 0;
    virtual void DeleteMeasures(int Count, bool ActivePartOnly) = 0;
    virtual void MoveSymbolsToNote(int Direction) = 0;
    virtual void MoveSelectionInTime(int Direction) = 0;
    virtual void MoveSelectionAlt(int Direction) = 0;
    virtual void ResizeSelection(int Direction) = 0;
    virtual void MoveStaff(int Delta) = 0;
    virtual void MoveSelectionUpDown(int Direction) = 0;
    virtual void NudgeSelectionVertically(int Direction) = 0;
    virtual void SetSelectionUpDown(int Direction) = 0;
    virtual void StepTabFret(bool Up) = 0;
    virtual void Undo(int Count) = 0;
    virtual void Redo(int Count) = 0;
};

// Runs the row of the key table that Key with Shift selects; false when the
// key has no row (the caller passes it on).
bool RunKeyTable(TCvKeyCommands& C, uint16_t Key, TShiftState Shift);
