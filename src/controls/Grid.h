#pragma once

#include "controls/ControlEvents.h"
#include "controls/MessageBeep.h"
#include "platform/Canvas.h"
#include "platform/Object.h"

#include <QAbstractScrollArea>
#include <QLineEdit>

#include <functional>
#include <string>
#include <vector>

// Grid options as the class library numbers them.
using TGridOptions = unsigned;
constexpr TGridOptions goFixedVertLine = 1, goFixedHorzLine = 2, goVertLine = 4, goHorzLine = 8, goRangeSelect = 0x10,
                       goDrawFocusSelected = 0x20, goEditing = 0x200, goTabs = 0x400, goRowSelect = 0x800,
                       goAlwaysShowEditor = 0x1000, goThumbTracking = 0x2000;
constexpr TGridOptions goDefaultOptions = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;

using TGridDrawState = unsigned;
constexpr TGridDrawState gdSelected = 1, gdFocused = 2, gdFixed = 4;

using TDrawCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State)>;
using TSelectCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;
using TKeyPressHandler = std::function<void(QChar& Key)>;

class TCustomGrid;

// The edit box a grid places over its current cell. Keys arrive in two steps
// as on the window system: KeyDown with the key code (0 = consumed), then
// KeyPress with the character (null = dropped).
class TInplaceEdit : public QLineEdit, public TObject {
public:
    explicit TInplaceEdit(TCustomGrid* AGrid);

    TCustomGrid* Grid() const { return FGrid; }
    // Loads the current cell's text.
    virtual void UpdateContents();
    // The edit's size or place changed.
    virtual void BoundsChanged() {}
    void Move(const TRect& R);

    virtual void KeyDown(int& Key, Qt::KeyboardModifiers Shift);
    virtual void KeyPress(QChar& Key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TCustomGrid* FGrid;
};

// A grid of cells with fixed rows and columns, a current cell, column widths,
// rows of one height, scrolling by whole rows and columns and the in-place
// editor protocol (CanEditShow, GetEditText, SetEditText ...).
class TCustomGrid : public QAbstractScrollArea, public TObject {
public:
    explicit TCustomGrid(QWidget* AParent = nullptr);
    ~TCustomGrid() override;

    int ColCount() const { return static_cast<int>(FColWidths.size()); }
    void SetColCount(int Value);
    int RowCount() const { return FRowCount; }
    void SetRowCount(int Value);
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int Value);
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int Value);
    int DefaultColWidth() const { return FDefaultColWidth; }
    void SetDefaultColWidth(int Value);
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int Value);
    int ColWidths(int Index) const;
    void SetColWidths(int Index, int Value);
    int GridLineWidth() const { return FGridLineWidth; }
    void SetGridLineWidth(int Value);
    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(TColor Value);
    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& Value);
    // Without a frame the cells fill the whole control.
    void SetBorderless(bool Value);

    int Col() const { return FCol; }
    int Row() const { return FRow; }
    void SetCol(int Value) { FocusCell(Value, FRow); }
    void SetRow(int Value) { FocusCell(FCol, Value); }
    int TopRow() const { return FTopRow; }
    void SetTopRow(int Value);
    int LeftCol() const { return FLeftCol; }
    void SetLeftCol(int Value);
    int VisibleRowCount() const;
    int VisibleColCount() const;

    bool EditorMode() const { return FEditorMode; }
    void SetEditorMode(bool Value);
    TInplaceEdit* InplaceEditor() const { return FInplaceEdit; }

    TSize ClientSize() const;
    // The cell's rectangle in the client area; empty when it is not in view.
    TRect CellRect(int ACol, int ARow) const;
    void MouseToCell(int X, int Y, int& ACol, int& ARow) const;
    void InvalidateCell(int ACol, int ARow);
    void InvalidateRow(int ARow);
    void InvalidateCol(int ACol);
    void InvalidateGrid();
    // Moves the current cell when SelectCell allows it.
    void FocusCell(int ACol, int ARow);
    // The current cell without asking SelectCell.
    void MoveColRow(int ACol, int ARow);

    void Paint(TCanvas& Canvas, const TRect& Area);
    bool Designing() const { return false; }

    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TQtKeyEvent OnKeyDown;
    TNotifyEvent OnResize;
    TNotifyEvent OnDblClick;

    // The editing protocol.
    virtual bool CanEditShow();
    virtual bool CanEditModify() { return true; }
    virtual bool CanEditAcceptKey(QChar) { return true; }
    virtual std::string GetEditText(int, int) { return ""; }
    virtual void SetEditText(int, int, const std::string&) {}
    void ShowEditor();
    void HideEditor();
    // Places the editor on the current cell again (after scrolling).
    void InvalidateEditor();

    virtual void KeyDown(int& Key, Qt::KeyboardModifiers Shift);
    virtual void KeyPress(QChar& Key);
    virtual void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    virtual void MouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
    virtual void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    virtual void DblClick(int X, int Y);

protected:
    virtual void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState);
    virtual bool SelectCell(int ACol, int ARow);
    virtual TInplaceEdit* CreateEditor();
    // The client area changed size.
    virtual void SizeChanged() {}
    // The grid scrolled.
    virtual void Scrolled() {}
    // The current cell moved.
    virtual void Click() {}
    // The canvas of the running DrawCell.
    TCanvas* Canvas() const { return FCanvas; }
    void UpdateEdit();

    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int LineWidthX(bool fixed) const;
    int LineWidthY(bool fixed) const;
    int ColLeft(int ACol) const;
    int RowTop(int ARow) const;
    void UpdateScrollBars();
    void ScrollInView(int ACol, int ARow);
    void ClampCurrent();

    std::vector<int> FColWidths;
    int FRowCount = 5;
    int FFixedCols = 1;
    int FFixedRows = 1;
    int FDefaultColWidth = 64;
    int FDefaultRowHeight = 24;
    int FGridLineWidth = 1;
    TGridOptions FOptions = goDefaultOptions;
    TColor FColor = clWindow;
    TColor FFixedColor = clBtnFace;
    TFont FFont;
    int FCol = 1;
    int FRow = 1;
    int FTopRow = 1;
    int FLeftCol = 1;
    bool FEditorMode = false;
    bool FSyncingScroll = false;
    TInplaceEdit* FInplaceEdit = nullptr;
    TCanvas* FCanvas = nullptr;
};

// A grid that keeps a text per cell.
class TStringGrid : public TCustomGrid {
public:
    explicit TStringGrid(QWidget* AParent = nullptr) : TCustomGrid(AParent) {}
    std::string Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const std::string& Value);

    std::string GetEditText(int ACol, int ARow) override { return Cells(ACol, ARow); }
    void SetEditText(int ACol, int ARow, const std::string& Value) override { SetCells(ACol, ARow, Value); }

protected:
    void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) override;
    // The string grid's own drawing: the cell's text 2 pixels in from its corner.
    void DefaultDrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState);

private:
    std::vector<std::vector<std::string>> FCells; // [row][col]
};
