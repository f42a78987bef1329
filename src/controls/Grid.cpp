/*
 * Draws and scrolls a grid of cells, moves its current cell by mouse and keyboard, and runs the
 * edit box laid over that cell. Qt events enter through viewportEvent, keyPressEvent and
 * resizeEvent and are passed on to virtual methods that derived grids can override. Cell moves by
 * key or click go through FocusCell, which asks SelectCell, and then MoveColRow, which repaints,
 * scrolls, updates the editor and calls Click. FLeftCol and FTopRow name the first scrolled column
 * and row in view; ColLeft and RowTop derive positions from them, and painting, hit testing and
 * editor placement depend on those. UpdateScrollBars must run after a change to counts, sizes or
 * scroll position, because it limits both values and passes them to the scroll bars. The string
 * grid at the end adds text storage on top.
 */
#include "controls/Grid.h"

#include "controls/ControlPaint.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtStrings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

// QRect's right and bottom are the last pixel inside, while TRect's are one past it. A QRect 10
// wide at x 0 has right() 9 and becomes Right 10.
TRect ToRect(const QRect& r) { return {r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

} // namespace

// ---- TInplaceEdit ----

TInplaceEdit::TInplaceEdit(TCustomGrid* AGrid) : QLineEdit(AGrid->viewport()), FGrid(AGrid)
{
    setFrame(false);
    // Stays hidden until UpdateEdit has placed it on a cell.
    hide();
    // textEdited fires for the user's edits but not for setText, so loading a cell in
    // UpdateContents does not write the text back to the grid.
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& text) { FGrid->SetEditText(FGrid->Col(), FGrid->Row(), FromQString(text)); });
}

void TInplaceEdit::UpdateContents()
{
    setText(ToQString(FGrid->GetEditText(FGrid->Col(), FGrid->Row())));
    selectAll();
}

void TInplaceEdit::Move(const TRect& R)
{
    setGeometry(R.Left, R.Top, R.Width(), R.Height());
    // A change of position alone causes no resizeEvent, so the notification is made here as well.
    // When the size changes too, BoundsChanged may run twice, so overrides must tolerate that.
    BoundsChanged();
}

void TInplaceEdit::KeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    // Gives the key to the grid and then zeroes it, which makes keyPressEvent stop before the line
    // edit sees it.
    auto toGrid = [&] {
        FGrid->KeyDown(Key, Shift);
        Key = 0;
    };
    // Left, Home, Right and End leave the cell only when the caret has nowhere further to go and
    // nothing is selected. With the text "abc", Right at position 3 goes to the grid, while at
    // position 2 it moves the caret. In an empty cell all four go to the grid.
    const bool noSelection = selectedText().isEmpty();
    switch (Key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Escape: toGrid(); break;
    case Qt::Key_Left:
    case Qt::Key_Home:
        if (noSelection && cursorPosition() == 0) toGrid();
        break;
    case Qt::Key_Right:
    case Qt::Key_End:
        if (noSelection && cursorPosition() == text().size()) toGrid();
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!(Shift & Qt::AltModifier)) toGrid();
        break;
    default: break;
    }
}

void TInplaceEdit::KeyPress(QChar& Key)
{
    // Keeps the character as typed, because Key may be nulled below while the last test still
    // needs the original code.
    const char16_t c = Key.unicode();
    if (c >= 32 && !FGrid->CanEditAcceptKey(Key)) Key = QChar();
    if (Key == QChar(9) || Key == QChar(27)) Key = QChar();
    // Enter never reaches the line edit: it toggles between the whole text selected and no
    // selection with the caret at the end.
    if (Key == QChar(13)) {
        if (hasSelectedText() && selectedText().size() == text().size())
            deselect(), setCursorPosition(static_cast<int>(text().size()));
        else
            selectAll();
        Key = QChar();
    }
    // Whatever would change the text needs CanEditModify: printable characters, Backspace (8),
    // Ctrl+V (22) and Ctrl+X (24). Ctrl+C is 3 and passes without the question.
    if (!Key.isNull() && (c >= 32 || c == 8 || c == 22 || c == 24) && !FGrid->CanEditModify()) Key = QChar();
}

void TInplaceEdit::keyPressEvent(QKeyEvent* event)
{
    int key = event->key();
    KeyDown(key, event->modifiers());
    if (key == 0) return;
    const QString text = event->text();
    // Control with a printable character is a shortcut and skips KeyPress. Control characters such
    // as 22 still go through it, so paste and cut can be refused.
    if (!text.isEmpty() && !(event->modifiers() & Qt::ControlModifier && text[0].unicode() >= 32)) {
        QChar ch = text[0];
        KeyPress(ch);
        if (ch.isNull()) return;
        // An override of KeyPress may put another character in place of the typed one. The line
        // edit reads the text from the event, so a new event has to carry it.
        if (ch != text[0]) {
            QKeyEvent changed(event->type(), event->key(), event->modifiers(), QString(ch));
            QLineEdit::keyPressEvent(&changed);
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TInplaceEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    BoundsChanged();
}

void TInplaceEdit::focusOutEvent(QFocusEvent* event) { QLineEdit::focusOutEvent(event); }

// ---- TCustomGrid ----

TCustomGrid::TCustomGrid(QWidget* AParent) : QAbstractScrollArea(AParent), FColWidths(5, 64)
{
    setFocusPolicy(Qt::StrongFocus);
    // Paint fills the whole requested area itself, so Qt need not erase the background first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    FFont.Color = clWindowText;
    UpdateScrollBars();
}

TCustomGrid::~TCustomGrid() = default;

void TCustomGrid::SetBorderless(bool Value)
{
    setFrameStyle(Value ? QFrame::NoFrame : QFrame::Panel | QFrame::Sunken);
    UpdateScrollBars();
}

void TCustomGrid::SetColCount(int Value)
{
    Value = std::max(Value, 1);
    if (Value == ColCount()) return;
    // New columns get the default width; when shrinking, the rightmost widths are dropped and the
    // others kept.
    FColWidths.resize(static_cast<size_t>(Value), FDefaultColWidth);
    // At least one column must stay non-fixed, or the clamp ranges in ClampCurrent would be
    // reversed. With 2 fixed columns and a new count of 2, one fixed column remains.
    if (FFixedCols >= Value) FFixedCols = Value - 1;
    ClampCurrent();
    UpdateScrollBars();
    InvalidateGrid();
}

void TCustomGrid::SetRowCount(int Value)
{
    Value = std::max(Value, 1);
    if (Value == FRowCount) return;
    FRowCount = Value;
    if (FFixedRows >= Value) FFixedRows = Value - 1;
    ClampCurrent();
    UpdateScrollBars();
    InvalidateGrid();
}

void TCustomGrid::SetFixedCols(int Value)
{
    FFixedCols = std::clamp(Value, 0, ColCount() - 1);
    // Changing the fixed part also scrolls back to the first non-fixed column.
    FLeftCol = FFixedCols;
    ClampCurrent();
    UpdateScrollBars();
    InvalidateGrid();
}

void TCustomGrid::SetFixedRows(int Value)
{
    FFixedRows = std::clamp(Value, 0, FRowCount - 1);
    FTopRow = FFixedRows;
    ClampCurrent();
    UpdateScrollBars();
    InvalidateGrid();
}

// Brings the current cell and the scroll position back into the non-fixed range. It assigns
// directly, so neither SelectCell nor Click runs when the current cell shifts here. The fixed
// counts must already be below the totals.
void TCustomGrid::ClampCurrent()
{
    FCol = std::clamp(FCol, FFixedCols, ColCount() - 1);
    FRow = std::clamp(FRow, FFixedRows, FRowCount - 1);
    FLeftCol = std::clamp(FLeftCol, FFixedCols, ColCount() - 1);
    FTopRow = std::clamp(FTopRow, FFixedRows, FRowCount - 1);
}

void TCustomGrid::SetDefaultColWidth(int Value)
{
    FDefaultColWidth = Value;
    // Overwrites widths set one by one with SetColWidths.
    std::fill(FColWidths.begin(), FColWidths.end(), Value);
    UpdateScrollBars();
    InvalidateGrid();
    InvalidateEditor();
}

void TCustomGrid::SetDefaultRowHeight(int Value)
{
    FDefaultRowHeight = Value;
    UpdateScrollBars();
    InvalidateGrid();
    InvalidateEditor();
}

int TCustomGrid::ColWidths(int Index) const
{
    return Index >= 0 && Index < ColCount() ? FColWidths[static_cast<size_t>(Index)] : 0;
}

void TCustomGrid::SetColWidths(int Index, int Value)
{
    if (Index < 0 || Index >= ColCount() || FColWidths[static_cast<size_t>(Index)] == Value) return;
    FColWidths[static_cast<size_t>(Index)] = Value;
    UpdateScrollBars();
    InvalidateGrid();
    InvalidateEditor();
}

void TCustomGrid::SetGridLineWidth(int Value)
{
    FGridLineWidth = Value;
    InvalidateGrid();
}

void TCustomGrid::SetOptions(TGridOptions Value)
{
    if (Value == FOptions) return;
    FOptions = Value;
    // ShowEditor still asks CanEditShow, so the always-show option has no effect without
    // goEditing. Dropping that option while goEditing stays leaves an open editor open.
    if (FOptions & goAlwaysShowEditor)
        ShowEditor();
    else if (!(FOptions & goEditing))
        HideEditor();
    InvalidateGrid();
}

void TCustomGrid::SetColor(TColor Value)
{
    FColor = Value;
    InvalidateGrid();
}

void TCustomGrid::SetFixedColor(TColor Value)
{
    FFixedColor = Value;
    InvalidateGrid();
}

void TCustomGrid::SetFont(const TFont& Value)
{
    FFont = Value;
    InvalidateGrid();
}

int TCustomGrid::LineWidthX(bool fixed) const
{
    return FOptions & (fixed ? goFixedVertLine : goVertLine) ? FGridLineWidth : 0;
}

int TCustomGrid::LineWidthY(bool fixed) const
{
    return FOptions & (fixed ? goFixedHorzLine : goHorzLine) ? FGridLineWidth : 0;
}

TSize TCustomGrid::ClientSize() const { return {viewport()->width(), viewport()->height()}; }

// Left edge of a column in the client area, or -1 when it is scrolled out behind the fixed ones.
// With widths of 64, lines of 1, one fixed column and FLeftCol 3, column 3 is at 65, column 4 at
// 130 and column 2 gives -1.
int TCustomGrid::ColLeft(int ACol) const
{
    int x = 0;
    for (int c = 0; c < FFixedCols && c < ACol; ++c) x += ColWidths(c) + LineWidthX(true);
    if (ACol < FFixedCols) return x;
    if (ACol < FLeftCol) return -1;
    for (int c = FLeftCol; c < ACol; ++c) x += ColWidths(c) + LineWidthX(false);
    return x;
}

// The same for rows, where the equal heights allow a multiplication. With height 24, lines of 1,
// one fixed row and FTopRow 3, row 5 starts at 25 + 2 * 25 = 75.
int TCustomGrid::RowTop(int ARow) const
{
    int y = 0;
    for (int r = 0; r < FFixedRows && r < ARow; ++r) y += FDefaultRowHeight + LineWidthY(true);
    if (ARow < FFixedRows) return y;
    if (ARow < FTopRow) return -1;
    return y + (ARow - FTopRow) * (FDefaultRowHeight + LineWidthY(false));
}

TRect TCustomGrid::CellRect(int ACol, int ARow) const
{
    if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= FRowCount) return {};
    const int x = ColLeft(ACol), y = RowTop(ARow);
    const TSize client = ClientSize();
    // A cell that starts inside the client area but runs past its edge still gets its full
    // rectangle, without the grid line.
    if (x < 0 || y < 0 || x >= client.cx || y >= client.cy) return {};
    return {x, y, x + ColWidths(ACol), y + FDefaultRowHeight};
}

// A coordinate that hits no column or row leaves -1 in that output. The line right of or below a
// cell counts as part of it: with a first column of 64 and a line of 1, X 64 is still column 0.
void TCustomGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) const
{
    ACol = ARow = -1;
    for (int c = 0; c < ColCount(); ++c) {
        const int x = ColLeft(c);
        if (x < 0) continue;
        if (X >= x && X < x + ColWidths(c) + LineWidthX(c < FFixedCols)) {
            ACol = c;
            break;
        }
    }
    for (int r = 0; r < FRowCount; ++r) {
        const int y = RowTop(r);
        if (y < 0) continue;
        if (Y >= y && Y < y + FDefaultRowHeight + LineWidthY(r < FFixedRows)) {
            ARow = r;
            break;
        }
    }
}

int TCustomGrid::VisibleRowCount() const
{
    const int fixed = RowTop(FFixedRows < FRowCount ? FFixedRows : 0);
    const int step = FDefaultRowHeight + LineWidthY(false);
    // Zero row height and line width would make the division below divide by zero.
    if (step <= 0) return 0;
    return std::clamp((ClientSize().cy - fixed) / step, 0, FRowCount - FFixedRows);
}

// Counts the scrolled columns that fit whole, including their line. At a client width of 200 with
// 65 per column and one fixed, the right edges are 130, 195 and 260, so the result is 2.
int TCustomGrid::VisibleColCount() const
{
    int x = 0;
    for (int c = 0; c < FFixedCols; ++c) x += ColWidths(c) + LineWidthX(true);
    int n = 0;
    for (int c = FLeftCol; c < ColCount(); ++c) {
        x += ColWidths(c) + LineWidthX(false);
        if (x > ClientSize().cx) break;
        ++n;
    }
    return n;
}

void TCustomGrid::UpdateScrollBars()
{
    // Setting a range or value can call scrollContentsBy, which returns at once while this flag is
    // set.
    FSyncingScroll = true;
    // A client area too small for one row counts as showing one, so the range still reaches the
    // last row.
    const int rows = FRowCount - FFixedRows, visibleRows = std::max(VisibleRowCount(), 1);
    // The view never scrolls further than needed to show the last row and column.
    FTopRow = std::min(FTopRow, FFixedRows + std::max(0, rows - visibleRows));
    // Walks left from the last column to find the furthest useful FLeftCol. With 5 columns of 65,
    // one fixed, and a width of 200, 135 remain; column 4 leaves 70, column 3 leaves 5, and column
    // 2 no longer fits, so FLeftCol may be at most 3.
    int room = ClientSize().cx;
    for (int c = 0; c < FFixedCols; ++c) room -= ColWidths(c) + LineWidthX(true);
    int lastLeft = ColCount() - 1;
    room -= ColWidths(lastLeft) + LineWidthX(false);
    while (lastLeft > FFixedCols && room >= ColWidths(lastLeft - 1) + LineWidthX(false)) {
        --lastLeft;
        room -= ColWidths(lastLeft) + LineWidthX(false);
    }
    FLeftCol = std::min(FLeftCol, std::max(FFixedCols, lastLeft));
    verticalScrollBar()->setRange(0, std::max(0, rows - visibleRows));
    verticalScrollBar()->setPageStep(visibleRows);
    // The bars count from the first non-fixed row or column: value 0 means FTopRow equals
    // FFixedRows.
    verticalScrollBar()->setValue(FTopRow - FFixedRows);
    const int cols = ColCount() - FFixedCols, visibleCols = std::max(VisibleColCount(), 1);
    horizontalScrollBar()->setRange(0, std::max(0, cols - visibleCols));
    horizontalScrollBar()->setPageStep(visibleCols);
    horizontalScrollBar()->setValue(FLeftCol - FFixedCols);
    FSyncingScroll = false;
}

// Ignores the deltas and reads the positions back from the bars, whose unit is one row or column,
// not a pixel.
void TCustomGrid::scrollContentsBy(int, int)
{
    if (FSyncingScroll) return;
    FTopRow = std::clamp(FFixedRows + verticalScrollBar()->value(), FFixedRows, FRowCount - 1);
    FLeftCol = std::clamp(FFixedCols + horizontalScrollBar()->value(), FFixedCols, ColCount() - 1);
    InvalidateGrid();
    InvalidateEditor();
    Scrolled();
}

void TCustomGrid::SetTopRow(int Value)
{
    Value = std::clamp(Value, FFixedRows, std::max(FFixedRows, FRowCount - 1));
    if (Value == FTopRow) return;
    FTopRow = Value;
    // May lower FTopRow again when the last row is already in view from a smaller one.
    UpdateScrollBars();
    InvalidateGrid();
    InvalidateEditor();
    Scrolled();
}

void TCustomGrid::SetLeftCol(int Value)
{
    Value = std::clamp(Value, FFixedCols, std::max(FFixedCols, ColCount() - 1));
    if (Value == FLeftCol) return;
    FLeftCol = Value;
    UpdateScrollBars();
    InvalidateGrid();
    InvalidateEditor();
    Scrolled();
}

void TCustomGrid::ScrollInView(int ACol, int ARow)
{
    if (ARow >= FFixedRows) {
        const int visible = std::max(VisibleRowCount(), 1);
        if (ARow < FTopRow)
            SetTopRow(ARow);
        else if (ARow >= FTopRow + visible)
            SetTopRow(ARow - visible + 1);
    }
    if (ACol >= FFixedCols) {
        if (ACol < FLeftCol)
            SetLeftCol(ACol);
        else
            while (ACol > FLeftCol && ColLeft(ACol) + ColWidths(ACol) > ClientSize().cx) SetLeftCol(FLeftCol + 1);
    }
}

void TCustomGrid::InvalidateCell(int ACol, int ARow)
{
    const TRect r = CellRect(ACol, ARow);
    // The line beside and below the cell is painted with it, so it is added to the area.
    if (!r.IsEmpty()) viewport()->update(r.Left, r.Top, r.Width() + FGridLineWidth, r.Height() + FGridLineWidth);
}

void TCustomGrid::InvalidateRow(int ARow)
{
    const int y = RowTop(ARow);
    if (y >= 0) viewport()->update(0, y, ClientSize().cx, FDefaultRowHeight + FGridLineWidth);
}

void TCustomGrid::InvalidateCol(int ACol)
{
    const int x = ColLeft(ACol);
    if (x >= 0) viewport()->update(x, 0, ColWidths(ACol) + FGridLineWidth, ClientSize().cy);
}

void TCustomGrid::InvalidateGrid() { viewport()->update(); }

bool TCustomGrid::SelectCell(int ACol, int ARow)
{
    bool can = true;
    if (OnSelectCell) OnSelectCell(this, ACol, ARow, can);
    return can;
}

void TCustomGrid::FocusCell(int ACol, int ARow)
{
    // Clamped before the question, so SelectCell is asked only about non-fixed cells. A step past
    // the edge, such as Up in the first row, asks about the current cell again and moves nothing.
    ACol = std::clamp(ACol, FFixedCols, ColCount() - 1);
    ARow = std::clamp(ARow, FFixedRows, FRowCount - 1);
    if (!SelectCell(ACol, ARow)) return;
    MoveColRow(ACol, ARow);
}

void TCustomGrid::MoveColRow(int ACol, int ARow)
{
    ACol = std::clamp(ACol, FFixedCols, ColCount() - 1);
    ARow = std::clamp(ARow, FFixedRows, FRowCount - 1);
    const bool moved = ACol != FCol || ARow != FRow;
    // The old cell must be invalidated while FCol and FRow still point at it; the new one is
    // invalidated after scrolling, when its place is final.
    if (moved) {
        if (FOptions & goRowSelect)
            InvalidateRow(FRow);
        else
            InvalidateCell(FCol, FRow);
        FCol = ACol;
        FRow = ARow;
    }
    ScrollInView(ACol, ARow);
    if (FOptions & goRowSelect)
        InvalidateRow(FRow);
    else
        InvalidateCell(FCol, FRow);
    // An open editor is reloaded even when the cell stays the same, whereas Click runs only after
    // a real move and sees the new FCol and FRow.
    if (moved || FEditorMode || FOptions & goAlwaysShowEditor) UpdateEdit();
    if (moved) Click();
}

bool TCustomGrid::CanEditShow()
{
    if (!(FOptions & goEditing) || FOptions & goRowSelect || Designing()) return false;
    // A permanent editor does not depend on focus; otherwise the focus must be in the grid or one
    // of its children, which include the editor itself.
    if (FOptions & goAlwaysShowEditor) return true;
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

TInplaceEdit* TCustomGrid::CreateEditor() { return new TInplaceEdit(this); }

void TCustomGrid::SetEditorMode(bool Value)
{
    if (Value)
        ShowEditor();
    else
        HideEditor();
}

void TCustomGrid::ShowEditor()
{
    // Set first, because UpdateEdit returns at once when neither this flag nor goAlwaysShowEditor
    // is on.
    FEditorMode = true;
    UpdateEdit();
}

void TCustomGrid::HideEditor()
{
    FEditorMode = false;
    if (FInplaceEdit && FInplaceEdit->isVisible()) {
        // Read before hiding, since a hidden widget loses the focus. The grid takes it back only
        // if the editor had it.
        const bool hadFocus = FInplaceEdit->hasFocus();
        FInplaceEdit->hide();
        if (hadFocus) setFocus();
    }
}

void TCustomGrid::UpdateEdit()
{
    if (!(FEditorMode || FOptions & goAlwaysShowEditor)) return;
    if (!CanEditShow()) {
        // A refusal also clears FEditorMode, so the editor does not open later by itself.
        HideEditor();
        return;
    }
    // Created on first use and then kept for all cells. TInplaceEdit makes itself a child of the
    // viewport, so Qt deletes it with the grid.
    if (!FInplaceEdit) FInplaceEdit = CreateEditor();
    FEditorMode = true;
    FInplaceEdit->Move(CellRect(FCol, FRow));
    FInplaceEdit->UpdateContents();
    // Loading the cell may have widened its column.
    FInplaceEdit->Move(CellRect(FCol, FRow));
    // When the current cell is out of view the editor is not shown, but FEditorMode stays on.
    if (!CellRect(FCol, FRow).IsEmpty()) {
        FInplaceEdit->show();
        if (hasFocus()) FInplaceEdit->setFocus();
    }
}

// Only moves or hides a visible editor; it neither reloads the text nor changes FEditorMode.
void TCustomGrid::InvalidateEditor()
{
    if (!FInplaceEdit || !FInplaceEdit->isVisible()) return;
    const TRect r = CellRect(FCol, FRow);
    if (r.IsEmpty())
        FInplaceEdit->hide();
    else
        FInplaceEdit->Move(r);
}

void TCustomGrid::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState)
{
    if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}

void TCustomGrid::Paint(TCanvas& Canvas, const TRect& Area)
{
    // Canvas() is valid only while this method runs; it is null again at the end.
    FCanvas = &Canvas;
    Canvas.SetBrush({FColor, bsSolid});
    Canvas.FillRect(Area);
    // Focus in the editor counts as the grid's own, so the current cell keeps its focused state
    // while editing.
    const bool focused = hasFocus() || (FInplaceEdit && FInplaceEdit->hasFocus());
    for (int r = 0; r < FRowCount; ++r) {
        if (r >= FFixedRows && r < FTopRow) continue;
        const int y = RowTop(r);
        if (y >= ClientSize().cy) break;
        for (int c = 0; c < ColCount(); ++c) {
            if (c >= FFixedCols && c < FLeftCol) continue;
            const TRect cell = CellRect(c, r);
            if (cell.IsEmpty()) continue;
            const bool fixed = c < FFixedCols || r < FFixedRows;
            TGridDrawState state = fixed ? gdFixed : 0;
            const bool current = r == FRow && (c == FCol || FOptions & goRowSelect);
            if (!fixed && current) {
                state |= gdSelected;
                if (focused) state |= gdFocused;
            }
            // The line below and right of the cell.
            const int lx = LineWidthX(fixed), ly = LineWidthY(fixed);
            Canvas.SetBrush({fixed ? clBlack : clSilver, bsSolid});
            // Drawn before the clip is set, because the lines lie outside the cell's rectangle.
            // Both strips include the corner where they meet.
            if (lx) Canvas.FillRect({cell.Right, cell.Top, cell.Right + lx, cell.Bottom + ly});
            if (ly) Canvas.FillRect({cell.Left, cell.Bottom, cell.Right + lx, cell.Bottom + ly});
            // Clip, font and colors set for one cell must not carry over to the next, whatever
            // DrawCell does.
            Canvas.SaveDC();
            Canvas.IntersectClipRect(cell);
            Canvas.SetFont(FFont);
            // The current cell is highlighted when the grid lacks focus, or when
            // goDrawFocusSelected is set. The default options lack that flag, so a focused current
            // cell keeps the normal color.
            const bool highlight = state & gdSelected && (!(state & gdFocused) || FOptions & goDrawFocusSelected);
            Canvas.SetBrush({fixed ? FFixedColor : highlight ? clHighlight : FColor, bsSolid});
            if (highlight) Canvas.SetFontColor(clHighlightText);
            Canvas.FillRect(cell);
            DrawCell(c, r, cell, state);
            Canvas.RestoreDC(-1);
        }
    }
    FCanvas = nullptr;
}

bool TCustomGrid::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint: {
        const QRect area = static_cast<QPaintEvent*>(event)->rect();
        TQtCanvas canvas(viewport());
        canvas.IntersectClipRect(ToRect(area));
        Paint(canvas, ToRect(area));
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        // Focus comes before the click is handled, because CanEditShow may depend on it.
        if (focusPolicy() != Qt::NoFocus && !hasFocus()) setFocus(Qt::MouseFocusReason);
        if (event->type() == QEvent::MouseButtonDblClick)
            DblClick(p.x(), p.y());
        else
            MouseDown(e->button(), e->modifiers(), p.x(), p.y());
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        MouseMove(e->modifiers(), e->position().toPoint().x(), e->position().toPoint().y());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        MouseUp(e->button(), e->modifiers(), e->position().toPoint().x(), e->position().toPoint().y());
        return true;
    }
    default: return QAbstractScrollArea::viewportEvent(event);
    }
}

void TCustomGrid::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)
{
    if (Button == Qt::LeftButton) {
        int c, r;
        MouseToCell(X, Y, c, r);
        // Rejects fixed cells and also the -1 of a miss, since the fixed counts are never
        // negative.
        if (c >= FFixedCols && r >= FFixedRows) {
            // The first click selects a cell and a second one on it opens the editor.
            if (c == FCol && r == FRow && FOptions & goEditing)
                ShowEditor();
            else
                FocusCell(c, r);
        }
    }
    // Called after the move, so the handler sees the new current cell.
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TCustomGrid::MouseMove(Qt::KeyboardModifiers, int, int) {}

void TCustomGrid::MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)
{
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TCustomGrid::DblClick(int, int)
{
    if (OnDblClick) OnDblClick(this);
}

void TCustomGrid::KeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
    const bool ctrl = Shift & Qt::ControlModifier;
    // At least 1, so paging moves even when no whole row fits. FocusCell stops a jump past the end
    // at the last row.
    const int page = std::max(VisibleRowCount(), 1);
    switch (Key) {
    case Qt::Key_Up: FocusCell(FCol, FRow - 1); break;
    case Qt::Key_Down: FocusCell(FCol, FRow + 1); break;
    case Qt::Key_Left: FocusCell(FCol - 1, FRow); break;
    case Qt::Key_Right: FocusCell(FCol + 1, FRow); break;
    case Qt::Key_PageUp: FocusCell(FCol, FRow - page); break;
    case Qt::Key_PageDown: FocusCell(FCol, FRow + page); break;
    case Qt::Key_Home: ctrl ? FocusCell(FCol, FFixedRows) : FocusCell(FFixedCols, FRow); break;
    case Qt::Key_End: ctrl ? FocusCell(FCol, FRowCount - 1) : FocusCell(ColCount() - 1, FRow); break;
    case Qt::Key_Tab:
        if (FOptions & goTabs) FocusCell(FCol + 1, FRow);
        break;
    case Qt::Key_F2: ShowEditor(); break;
    case Qt::Key_Escape:
        if (!(FOptions & goAlwaysShowEditor)) HideEditor();
        break;
    default: break;
    }
}

void TCustomGrid::KeyPress(QChar& Key)
{
    if (Key == QChar(13) && !(FOptions & goAlwaysShowEditor)) {
        if (FEditorMode)
            HideEditor();
        else
            ShowEditor();
        Key = QChar();
    }
}

void TCustomGrid::keyPressEvent(QKeyEvent* event)
{
    int key = event->key();
    KeyDown(key, event->modifiers());
    if (key == 0 || event->text().isEmpty()) return;
    QChar ch = event->text()[0];
    KeyPress(ch);
    if (ch.isNull()) return;
    // Typing on a cell opens the editor with all text selected and sends the key on, so the
    // character replaces the old content and still passes the editor's own key checks. If the
    // editor cannot be shown, the character is dropped.
    if (FOptions & goEditing && (ch.unicode() >= 32 || ch.unicode() == 8)) {
        ShowEditor();
        if (FInplaceEdit && FInplaceEdit->isVisible()) {
            FInplaceEdit->selectAll();
            QKeyEvent typed(QEvent::KeyPress, event->key(), event->modifiers(), QString(ch));
            QApplication::sendEvent(FInplaceEdit, &typed);
        }
    }
}

void TCustomGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Runs before the scroll bars are computed, so an override can fit the column widths to the
    // new size first.
    SizeChanged();
    UpdateScrollBars();
    InvalidateEditor();
    if (OnResize) OnResize(this);
}

void TCustomGrid::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The focus state affects the highlight, so the current cell is repainted.
    InvalidateCell(FCol, FRow);
    if (FOptions & goAlwaysShowEditor) UpdateEdit();
}

void TCustomGrid::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    InvalidateCell(FCol, FRow);
}

// ---- TStringGrid ----

std::string TStringGrid::Cells(int ACol, int ARow) const
{
    // Storage grows only as cells are written and is independent of ColCount and RowCount;
    // whatever was never stored reads as empty.
    if (ARow < 0 || ARow >= static_cast<int>(FCells.size())) return "";
    const auto& row = FCells[static_cast<size_t>(ARow)];
    return ACol >= 0 && ACol < static_cast<int>(row.size()) ? row[static_cast<size_t>(ACol)] : "";
}

void TStringGrid::SetCells(int ACol, int ARow, const std::string& Value)
{
    if (ACol < 0 || ARow < 0) return;
    // Grows just as far as needed: writing column 2, row 3 into an empty grid makes 4 rows, of
    // which only the last holds strings, 3 of them.
    if (static_cast<int>(FCells.size()) <= ARow) FCells.resize(static_cast<size_t>(ARow) + 1);
    auto& row = FCells[static_cast<size_t>(ARow)];
    if (static_cast<int>(row.size()) <= ACol) row.resize(static_cast<size_t>(ACol) + 1);
    row[static_cast<size_t>(ACol)] = Value;
    InvalidateCell(ACol, ARow);
}

void TStringGrid::DefaultDrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState)
{
    if (Canvas()) Canvas()->TextOut(ARect.Left + 2, ARect.Top + 2, Cells(ACol, ARow));
}

void TStringGrid::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState)
{
    // The text goes first, so an OnDrawCell handler paints over it.
    DefaultDrawCell(ACol, ARow, ARect, AState);
    TCustomGrid::DrawCell(ACol, ARow, ARect, AState);
}
