/*
 * Gives a string grid typed columns: the TECStringColumn at a grid column's index decides which
 * keys its cells take, which button or popup the editor offers and how a picked value becomes
 * text. Cell text, captions and widths live in the grid, while the column objects hold the
 * settings. CanEditShow gates the editor, UpdateContents fits it to the current column, and input
 * comes back through SetEditText, StoreValue or Step, which write the cell. Drop-down state sits
 * in FHost, shared by the paint, mouse and popup methods. A grid column without a column object is
 * edited as plain text.
 */
#include "controls/ECStringGrid.h"

#include "controls/ControlPaint.h"
#include "controls/MessageBeep.h"
#include "platform/FormatSettings.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtStrings.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

using namespace ECStringGrid;

namespace {

constexpr unsigned kRepeatMs = 150;

bool IsNumber(TEditType Type) { return Type == etInteger || Type == etReal || Type == etCurrency; }

} // namespace

std::string FormatColumnValue(const TECStringColumn* Column, const TVariant& Value)
{
    if (!Column) return Value.AsString();
    const TFormatSettings& fs = FormatSettings();
    switch (Column->EditType()) {
    // The fraction is cut toward zero: 2.9 stores 2 and -2.9 stores -2.
    case etInteger: return std::to_string(static_cast<long long>(std::trunc(Value.AsDouble())));
    case etCurrency: {
        // Cents truncated toward zero; the product is read at 15 significant
        // digits first, so that 2.99 stays 299 cents.
        char buffer[64];
        // For 1.239 the product reads 123.9, is cut to 123 and stored as 1.23.
        std::snprintf(buffer, sizeof buffer, "%.15g", Value.AsDouble() * 100);
        return FloatToStr(std::trunc(std::strtod(buffer, nullptr)) / 100);
    }
    case etDate: return FormatDateTime(fs.ShortDateFormat, Value.AsDate());
    case etTime: return FormatDateTime(fs.LongTimeFormat, Value.AsDate());
    default: return Value.AsString();
    }
}

bool ColumnTypeAccepts(TEditType Type, QChar Key, bool Exponent)
{
    // Indexed by the TEditType value, so the entries must keep the enum's order, and a new edit
    // type needs an entry here or the lookup runs past the end.
    static constexpr TValueKind kinds[] = {TValueKind::Integer, TValueKind::Real, TValueKind::Currency,
                                           TValueKind::String,  TValueKind::Date, TValueKind::Time};
    return AcceptsTypedChar(kinds[Type], Key, Exponent);
}

// ---- TECStringColumn, TECStringColumns ----

int TECStringColumn::Index() const { return FCollection->IndexOf(this); }

// The pointers are borrowed: Clear and Assign destroy the objects behind them.
QObjectList TECStringColumns::Objects() const
{
    QObjectList objects;
    for (const auto& item : FItems) objects.append(item.get());
    return objects;
}

std::string TECStringColumn::Caption() const
{
    const TECStringGrid* grid = FCollection->Grid();
    return grid->RowCount() > 0 && grid->FixedRows() >= 1 ? grid->Cells(Index(), 0) : "";
}

// Without a fixed row the text is dropped, not kept for later, so the grid's rows must be set up
// before its captions.
void TECStringColumn::SetCaption(const std::string& Value)
{
    TECStringGrid* grid = FCollection->Grid();
    if (grid->RowCount() > 0 && grid->FixedRows() >= 1) grid->SetCells(Index(), 0, Value);
}

// Gives 0 while the grid has no fixed row, whatever the real width. SetWidth ignores a 0, so
// assigning from such a column leaves the target's width alone.
int TECStringColumn::Width() const
{
    const TECStringGrid* grid = FCollection->Grid();
    return grid->RowCount() > 0 && grid->FixedRows() >= 1 ? grid->ColWidths(Index()) : 0;
}

void TECStringColumn::SetWidth(int Value)
{
    TECStringGrid* grid = FCollection->Grid();
    if (grid->RowCount() > 0 && Value > 0) grid->SetColWidths(Index(), Value);
}

// This column must already be in its collection, because the caption and width are written to the
// grid at its index.
void TECStringColumn::Assign(const TECStringColumn& Source)
{
    FDropDownList = Source.FDropDownList;
    FEditStyle = Source.FEditStyle;
    FEditType = Source.FEditType;
    SetCaption(Source.Caption());
    SetWidth(Source.Width());
    FDefaultDrawing = Source.FDefaultDrawing;
}

// The collection owns the column. Its address survives later Add calls, since a growing vector
// moves the unique_ptrs and not the columns.
TECStringColumn* TECStringColumns::Add()
{
    FItems.push_back(std::make_unique<TECStringColumn>(this));
    return FItems.back().get();
}

TECStringColumn* TECStringColumns::Items(int Index) const
{
    return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)].get() : nullptr;
}

int TECStringColumns::IndexOf(const TECStringColumn* Column) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<size_t>(i)].get() == Column) return i;
    return -1;
}

void TECStringColumns::Assign(const TECStringColumns& Source)
{
    // Clearing the items would destroy the source of a self-assignment before it was copied.
    if (&Source == this) return;
    FItems.clear();
    for (int i = 0; i < Source.Count(); ++i) Add()->Assign(*Source.Items(i));
}

// ---- TECStringGrid ----

TECStringGrid::TECStringGrid(QWidget* AParent) : TStringGrid(AParent), FColumns(this) {}

TInplaceEdit* TECStringGrid::CreateEditor() { return new TStringInplaceEdit(this); }

bool TECStringGrid::CanEditShow()
{
    bool result = TStringGrid::CanEditShow();
    // A new column starts as esReadOnly, so adding one blocks editing of its cells until another
    // style is set.
    if (result)
        if (const TECStringColumn* column = ColumnOf(Col())) result = column->EditStyle() != esReadOnly;
    // The handler has the last word and can turn the answer either way, even for an esReadOnly
    // column.
    if (OnCanEditShow) OnCanEditShow(this, result);
    if (!result) HideEditor();
    return result;
}

bool TECStringGrid::CanEditAcceptKey(QChar Key)
{
    // Reals also take an exponent here; the editor's own filter refuses it.
    const TECStringColumn* column = ColumnOf(Col());
    return !column || ColumnTypeAccepts(column->EditType(), Key, true);
}

bool TECStringGrid::IsOwnerDrawn(int ACol) const
{
    const TECStringColumn* column = ColumnOf(ACol);
    return column && !column->DefaultDrawing() && OnDrawCell;
}

std::string TECStringGrid::GetEditText(int ACol, int ARow) { return IsOwnerDrawn(ACol) ? "" : Cells(ACol, ARow); }

void TECStringGrid::SetEditText(int ACol, int ARow, const std::string& Value)
{
    // GetEditText gives the editor an empty text for such a column, so storing it back could wipe
    // the cell.
    if (IsOwnerDrawn(ACol)) return;
    // Read before the write, so that OnChangeData fires here just for a real change; StoreValue
    // fires it on every store.
    const std::string previous = Cells(ACol, ARow);
    SetCells(ACol, ARow, Value);
    if (Value != previous && OnChangeData) OnChangeData(this);
}

void TECStringGrid::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState)
{
    // Fixed rows stay with the grid, which keeps the captions of owner-drawn columns visible.
    if (ARow < FixedRows() || !IsOwnerDrawn(ACol))
        TStringGrid::DrawCell(ACol, ARow, ARect, AState);
    else
        OnDrawCell(this, ACol, ARow, ARect, AState);
}

void TECStringGrid::Scrolled()
{
    InvalidateEditor();
    if (OnScroll) OnScroll(this);
}

// ---- TStringInplaceEdit ----

TStringInplaceEdit::TStringInplaceEdit(TECStringGrid* AGrid) : TDropDownInplaceEdit(AGrid), FEndInput(AGrid->OnEndInput)
{
}

TStringInplaceEdit::~TStringInplaceEdit() = default;

// The cast holds because the constructor takes nothing but a TECStringGrid.
TECStringGrid* TStringInplaceEdit::StringGrid() const { return static_cast<TECStringGrid*>(Grid()); }

TECStringColumn* TStringInplaceEdit::Column() const { return StringGrid()->ColumnOf(Grid()->Col()); }

void TStringInplaceEdit::UpdateContents()
{
    setReadOnly(false);
    // With bkNone the column type may still bring a popup: an esDropDown column of type etDate
    // with an empty list gets the calendar instead of a list button.
    TButtonKind kind = bkNone;
    if (const TECStringColumn* column = Column()) {
        switch (column->EditStyle()) {
        case esDropDown:
        case esDropDownList: kind = column->DropDownList().empty() ? bkNone : bkList; break;
        case esEllipsis:
        case esChooseEllipsis: kind = bkEllipsis; break;
        case esUpDown: kind = bkUpDown; break;
        default: break;
        }
    }
    ChooseStrategy(kind);
    SetButtonKind(kind);
    TInplaceEdit::UpdateContents();
    setFont(QFontFromFont(Grid()->Font()));
    BoundsChanged();
}

void TStringInplaceEdit::ChooseStrategy(TButtonKind Kind)
{
    // Cleared first, so that the early return for a button kind or a missing column leaves no
    // strategy in use.
    FHost.StrategyInUse = false;
    const TECStringColumn* column = Column();
    if (Kind != bkNone || !column) return;
    const TEditType type = column->EditType();
    const TOverKind kind = IsNumber(type) ? TOverKind::Calculator
        : type == etDate                  ? TOverKind::Calendar
        : type == etTime                  ? TOverKind::Time
                                          : TOverKind::None;
    if (TECOverEditor* strategy = FHost.UseStrategy(kind)) {
        FHost.StrategyInUse = true;
        // The glyph plus 6 pixels: a 16-pixel glyph makes a 22-pixel button.
        FHost.ButtonWidth = strategy->GetGlyph().width() + 6;
    }
}

void TStringInplaceEdit::DropDown()
{
    if (FHost.ListVisible || isReadOnly() || !FHost.ActiveDropDown) return;
    ChooseStrategy(FButtonKind);
    // A list takes the editor's width; a calculator, calendar or time popup keeps its own.
    if (!FHost.StrategyInUse) FHost.ActiveDropDown->resize(width(), FHost.ActiveDropDown->height());
    const TECStringColumn* column = Column();
    if (!column) return;
    // The drop-down starts from the stored cell, not from the text in the editor.
    const std::string cell = StringGrid()->Cells(Grid()->Col(), Grid()->Row());
    if (FHost.ActiveDropDown == FHost.List)
        FHost.FillList(column->DropDownList(), cell, 0, Grid()->Color(), FontFromQFont(font()));
    if (FHost.StrategyInUse && FHost.Strategy) FHost.Strategy->SetValue(TVariant(cell));
    FHost.Show();
}

void TStringInplaceEdit::StoreValue(const TVariant& Value)
{
    const std::string text = FormatColumnValue(Column(), Value);
    StringGrid()->SetCells(Grid()->Col(), Grid()->Row(), text);
    setText(ToQString(text));
    // Sender is the editor here but the grid in SetEditText, so a handler must not cast it
    // blindly.
    if (StringGrid()->OnChangeData) StringGrid()->OnChangeData(this);
}

void TStringInplaceEdit::CloseUp(bool Accept)
{
    TVariant value;
    bool fromList = false;
    // On false nothing is stored and OnEndInput is not raised.
    if (!TakeDropDownValue(value, fromList)) return;
    // A list closed with no line selected keeps the cell as it was.
    if (Accept && !value.IsEmpty()) StoreValue(value);
    // Also raised when the drop-down was cancelled. FEndInput was copied from the grid in the
    // constructor, so OnEndInput has to be assigned before the editor is created.
    if (FEndInput) FEndInput(this);
}

void TStringInplaceEdit::PopupChange()
{
    FHost.RunUpdating([this] {
        // Each change in the popup reaches the cell at once, before CloseUp runs.
        if (FHost.Strategy) StoreValue(FHost.Strategy->GetValue());
        update();
    });
}

void TStringInplaceEdit::Step()
{
    const int col = Grid()->Col(), row = Grid()->Row();
    // A cell that holds no integer counts as 0, and the upper half steps up.
    const int value = StepInteger(StrToIntDef(StringGrid()->Cells(col, row), 0), FPressedHalf == 0 ? 1 : -1);
    StringGrid()->SetCells(col, row, std::to_string(value));
    setText(QString::number(value));
}

void TStringInplaceEdit::KeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    const TECStringColumn* column = Column();
    // Such a cell takes its values from the list, so Delete must not empty it; KeyPress refuses
    // typed characters for the same style.
    if (Key == Qt::Key_Delete && column && column->EditStyle() == esDropDownList) {
        Key = 0;
        return;
    }
    // The keypad flag is masked out so that Ctrl with the numeric pad's Enter works too. Any
    // further modifier, such as Shift, fails the test.
    if (FButtonKind == bkEllipsis && (Key == Qt::Key_Return || Key == Qt::Key_Enter) &&
        (Shift & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        if (StringGrid()->OnEditButtonClick) StringGrid()->OnEditButtonClick(StringGrid());
        Key = 0;
        return;
    }
    TInplaceEdit::KeyDown(Key, Shift);
}

void TStringInplaceEdit::KeyPress(QChar& Key)
{
    if (const TECStringColumn* column = Column()) {
        // Codes below 32, such as Backspace, skip the type test and reach the editor, except in an
        // esDropDownList column, which refuses them as well.
        if ((Key.unicode() >= 32 && !ColumnTypeAccepts(column->EditType(), Key)) ||
            column->EditStyle() == esDropDownList) {
            MessageBeep();
            Key = QChar();
            return;
        }
    }
    TInplaceEdit::KeyPress(Key);
}

void TStringInplaceEdit::mousePressEvent(QMouseEvent* event)
{
    if (!PressButton(event)) {
        TInplaceEdit::mousePressEvent(event);
        return;
    }
    FHost.Pressed = true;
    // At a height of 21 the halves split at 10: y 0 to 9 is the upper half, 10 to 20 the lower.
    FPressedHalf = event->position().toPoint().y() < height() / 2 ? 0 : 1;
    update();
    if (FButtonKind == bkUpDown) {
        Step();
        FRepeatArmed = false;
        // Drops a timer left from a press whose release never arrived.
        delete FRepeatTimer;
        FRepeatTimer = new TTimer(this);
        FRepeatTimer->SetInterval(kRepeatMs);
        FRepeatTimer->SetOnTimer([this](TObject*) {
            // The first tick just arms the repeat, so a held button steps at 0, 300, 450 and 600
            // ms, and a short click steps once.
            if (FRepeatArmed) Step();
            FRepeatArmed = true;
        });
    } else if (FHost.ActiveDropDown) {
        DropDown();
    }
}

void TStringInplaceEdit::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    setCursor(HasButton() && ButtonRect().Contains({p.x(), p.y()}) ? Qt::ArrowCursor : Qt::IBeamCursor);
    // While the button is held, moves belong to it and the drop-down and must not select text in
    // the editor.
    if (FHost.Tracking) {
        FHost.TrackButton(p.x(), p.y());
        FHost.PassDragToDropDown(p.x(), p.y());
        return;
    }
    TInplaceEdit::mouseMoveEvent(event);
}

void TStringInplaceEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // Done before any test, so that every release ends the stepping.
    delete FRepeatTimer;
    FRepeatTimer = nullptr;
    if (FHost.Tracking) {
        // Read before StopTracking ends the press. The click handler runs last, when tracking is
        // already over.
        const bool wasPressed = FHost.Pressed;
        FHost.StopTracking();
        if (event->button() == Qt::LeftButton && FButtonKind == bkEllipsis && wasPressed &&
            StringGrid()->OnEditButtonClick)
            StringGrid()->OnEditButtonClick(StringGrid());
        return;
    }
    TInplaceEdit::mouseReleaseEvent(event);
}

void TStringInplaceEdit::paintEvent(QPaintEvent* event)
{
    ChooseStrategy(FButtonKind);
    const TECStringColumn* column = Column();
    const bool button = !isReadOnly();
    // A list-only cell is painted whole as a combo box, button included, hence the early return.
    if (button && FButtonKind == bkList && column && column->EditStyle() == esDropDownList) {
        TQtCanvas canvas(this);
        const bool highlight = hasFocus() && !FHost.ListVisible;
        FHost.PaintComboText(canvas, FromQString(text()), 0, highlight, Grid()->Color(), FontFromQFont(font()), false);
        FHost.PaintComboButton(canvas);
        return;
    }
    if (StringGrid()->IsOwnerDrawn(Grid()->Col())) {
        TQtCanvas canvas(this);
        // The handler gets the editor as Sender and draws through Canvas(). The canvas is local to
        // this paint, so the pointer is cleared even if the handler throws.
        FCanvas = &canvas;
        canvas.SetBrush({Grid()->Color(), bsSolid});
        canvas.FillRect({0, 0, width(), height()});
        TryFinally(
            [&] {
                // The rectangle is in the editor's own coordinates, unlike the one DrawCell
                // passes.
                Grid()->OnDrawCell(this, Grid()->Col(), Grid()->Row(), {0, 0, width(), height()}, 0);
            },
            [&] { FCanvas = nullptr; });
    } else {
        TInplaceEdit::paintEvent(event);
    }
    if (!button) return;
    // Painted last so that the button lies over the text or the application's drawing.
    TQtCanvas canvas(this);
    PaintButton(canvas, FPressedHalf);
}
