/*
 * Edits a value of the view's current property node in place. UpdateContents chooses the button
 * from the edit style of the column or, without one, of the node; a cell left without a button can
 * still get a calculator, calendar or time popup by its type in PrepareOverEditor. The mouse and
 * key handlers then step the value, open the popup or call OnEditButtonClick. Steps and popup
 * results are stored with SetValue on the node, and ShowNodeValue reads the text back from there.
 * FHost holds the popup and button state that pressing, painting and closing share.
 */
#include "controls/PropInplaceEditor.h"

#include "controls/ControlPaint.h"
#include "controls/ECPropertyView.h"
#include "controls/MessageBeep.h"
#include "platform/FormatSettings.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtStrings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

using namespace ECPropertyView;

namespace {

constexpr unsigned kFirstRepeatMs = 200, kRepeatMs = 50;

int ScrollBarWidth() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

} // namespace

TPropInplaceEditor::TPropInplaceEditor(TECPropertyView* AGrid) : TDropDownInplaceEdit(AGrid)
{
    FHost.ButtonWidth = ScrollBarWidth();
}

TPropInplaceEditor::~TPropInplaceEditor() = default;

TECPropertyView* TPropInplaceEditor::View() const { return static_cast<TECPropertyView*>(Grid()); }

TECPropertyNode* TPropInplaceEditor::Node() const { return View()->GetCurrentNode(); }

// Values are counted from grid column 1, so column 1 edits value 0.
int TPropInplaceEditor::ValueIndex() const { return Grid()->Col() - 1; }

void TPropInplaceEditor::UpdateContents()
{
    TECPropertyView* view = View();
    TECPropertyNode* node = Node();
    // While the view is selecting, or without a node, the editor keeps its former state.
    if (view->Selecting() || !node) return;
    const TECPropertyColumn* column = view->Columns().Items(view->Col());
    const TEditStyle style = column ? column->EditStyle() : node->EditStyle();
    // A negative column width means none is set and leaves the host's width alone.
    if (column && column->ButtonWidth() >= 0) FHost.ButtonWidth = column->ButtonWidth();
    setReadOnly(false);
    TButtonKind kind = bkNone;
    switch (style) {
    case esDropDown:
        // The drop-down style needs lines from the column or the node; with both lists empty the
        // cell gets no list button.
        kind = (column && !column->DropDownList().empty()) || !node->DropDownList().empty() ? bkList : bkNone;
        break;
    case esEllipsis: kind = bkEllipsis; break;
    case esUpDown: kind = bkUpDown; break;
    case esTrackBar: kind = bkTrack; break;
    default: break;
    }
    FAlignment = static_cast<int>(node->Alignment());
    // Has to come before the widening below, because it can change FHost.ButtonWidth.
    PrepareOverEditor(kind);
    if (view->CanEditShow() && column) {
        // The column makes room for the button; SelectCell gives the width back.
        TECPropertyColumn* widened = view->Columns().Items(view->Col());
        // The original width is remembered once and the button is always added to that, so
        // repeated calls do not add up: a column of 80 with a button of 17 becomes 97 each time,
        // not 114.
        if (!widened->RememberedWidth()) widened->SetRememberedWidth(widened->Width());
        widened->SetWidth(widened->RememberedWidth() + FHost.ButtonWidth);
    }
    SetButtonKind(kind);
    TInplaceEdit::UpdateContents();
    setFont(QFontFromFont(view->Font()));
    BoundsChanged();
}

// Decides whether the cell's type brings its own popup, and how wide its button is. StrategyInUse
// starts as false on each call, so a cell with another button kind never keeps the popup of the
// cell edited before. DropDown and paintEvent call it again to match the node that is current at
// that time.
void TPropInplaceEditor::PrepareOverEditor(TButtonKind Kind)
{
    FHost.StrategyInUse = false;
    if (Kind != bkNone) return;
    TECPropertyView* view = View();
    const TEditType type = view->GetEditType(Node(), view->Col());
    const TOverKind over = type == etInteger || type == etReal || type == etCurrency ? TOverKind::Calculator
        : type == etDate                                                             ? TOverKind::Calendar
        : type == etTime                                                             ? TOverKind::Time
                                                                                     : TOverKind::None;
    if (TECOverEditor* strategy = FHost.UseStrategy(over)) {
        FHost.StrategyInUse = true;
        const int width = view->GetButtonWidth(Node(), view->Col());
        // A width of -1 from the view means none is set; the glyph then gets 6 pixels of room, so
        // a glyph of 16 gives a button of 22.
        FHost.ButtonWidth = width == -1 ? strategy->GetGlyph().width() + 6 : width;
    } else if (FHost.ButtonWidth == -1) {
        FHost.ButtonWidth = ScrollBarWidth();
    }
}

TRect TPropInplaceEditor::ButtonRect() const
{
    // The track bar takes the whole editor rather than a strip at its side.
    return FButtonKind == bkTrack ? TRect{0, 0, width(), height()} : FHost.ButtonRect();
}

void TPropInplaceEditor::ShowNodeValue()
{
    if (TECPropertyNode* node = Node()) setText(ToQString(node->GetValue(ValueIndex()).AsString()));
}

// Opens the list or the typed popup under the editor. A list is refilled on each opening, with the
// column's lines if it has some and the node's otherwise, and starts from the text in the box. A
// typed popup starts from the value stored in the node, not from that text.
void TPropInplaceEditor::DropDown()
{
    if (FHost.ListVisible || isReadOnly() || !FHost.ActiveDropDown) return;
    PrepareOverEditor(FButtonKind);
    TECPropertyNode* node = Node();
    if (!node) return;
    if (FHost.ActiveDropDown == FHost.List) {
        FHost.List->resize(width(), FHost.List->height());
        const TECPropertyColumn* column = View()->Columns().Items(View()->Col());
        const std::vector<std::string>& lines =
            column && !column->DropDownList().empty() ? column->DropDownList() : node->DropDownList();
        FHost.FillList(lines, FromQString(text()), 0, View()->Color(), FontFromQFont(font()));
    }
    if (FHost.StrategyInUse && FHost.Strategy) FHost.Strategy->SetValue(node->GetValue(ValueIndex()));
    FHost.Show();
}

// Ends the popup and takes its value. Without Accept, or when the node is gone, neither the node
// nor the text is touched. A typed popup's value is always stored once accepted.
void TPropInplaceEditor::CloseUp(bool Accept)
{
    TVariant value;
    bool fromList = false;
    if (!TakeDropDownValue(value, fromList)) return;
    TECPropertyNode* node = Node();
    if (!Accept || !node) return;
    // A list closed with no item selected keeps the value as it was.
    if (FHost.StrategyInUse || (fromList && !value.IsEmpty() && !value.IsNull())) node->SetValue(ValueIndex(), value);
    ShowNodeValue();
}

void TPropInplaceEditor::PopupChange()
{
    // Only typed popups store their value while they change; a choice from a list waits for
    // CloseUp.
    if (!FHost.StrategyInUse) return;
    FHost.RunUpdating([this] {
        TECPropertyNode* node = Node();
        if (node && FHost.Strategy) node->SetValue(ValueIndex(), FHost.Strategy->GetValue());
        ShowNodeValue();
        update();
    });
}

// Steps from the text in the box, where text that is no integer counts as 0, and then shows what
// the node holds after SetValue, so the next step starts from there.
void TPropInplaceEditor::StepValue()
{
    TECPropertyNode* node = Node();
    if (!node) return;
    const int value = StepInteger(StrToIntDef(FromQString(text()), 0), FDownHalf == 0 ? 1 : -1);
    node->SetValue(ValueIndex(), TVariant(value));
    ShowNodeValue();
}

// Timer handler for a held arrow. The press itself steps at 0 ms, the tick at 200 ms only shortens
// the interval and arms the repeat, and steps follow at 250 ms, 300 ms and so on. A short click
// therefore gives a single step.
void TPropInplaceEditor::RepeatStep()
{
    if (FRepeating) StepValue();
    if (FRepeatTimer) FRepeatTimer->SetInterval(kRepeatMs);
    FRepeating = true;
}

void TPropInplaceEditor::TrackButton(int X, int Y)
{
    if (!FHost.TrackButton(X, Y) && FHost.Pressed) return;
    // The half is set only when the host's TrackButton returns true with the button pressed;
    // otherwise the earlier one stays. With a bottom of 20, Y 9 is the upper half (0, up) and Y 10
    // the lower (1, down).
    if (FHost.Pressed) FDownHalf = Y < ButtonRect().Bottom / 2 ? 0 : 1;
}

bool TPropInplaceEditor::IsValidChar(QChar Key) const
{
    return PropertyTypeAccepts(View()->GetEditType(Node(), View()->Col()), Key, false);
}

void TPropInplaceEditor::KeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    TECPropertyView* view = View();
    const bool altOnly =
        Shift.testFlag(Qt::AltModifier) && !(Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier));
    // Delete would change the text of a cell whose value may only be chosen, so it stops here.
    if (Key == Qt::Key_Delete && view->GetChooseOnly(Node(), view->Col())) {
        Key = 0;
        return;
    }
    // The keyboard's way to press the ellipsis; it needs Alt alone, while the arrows below also
    // accept Alt with other modifiers.
    if (FButtonKind == bkEllipsis && Key == Qt::Key_Down && altOnly) {
        // The flag is up exactly while the application's handler runs; the finally part lowers it.
        view->SetEditButtonClicking(true);
        TryFinally(
            [&] {
                if (view->OnEditButtonClick) view->OnEditButtonClick(view);
            },
            [&] { view->SetEditButtonClicking(false); });
        Key = 0;
        return;
    }
    if (FButtonKind == bkUpDown && (Key == Qt::Key_Up || Key == Qt::Key_Down) && Shift & Qt::AltModifier) {
        FDownHalf = Key == Qt::Key_Up ? 0 : 1;
        RepeatStep();
        Key = 0;
        return;
    }
    if (FButtonKind == bkTrack && (Key == Qt::Key_Left || Key == Qt::Key_Right) && Shift & Qt::AltModifier) {
        Key = 0;
        return;
    }
    TInplaceEdit::KeyDown(Key, Shift);
}

void TPropInplaceEditor::KeyPress(QChar& Key)
{
    TECPropertyView* view = View();
    if (Node()) {
        const bool chooseOnly = view->GetChooseOnly(Node(), view->Col());
        // A choose-only cell refuses every character. Elsewhere the type is checked only from code
        // 32 up, so that control characters such as Backspace still reach the edit box.
        if (chooseOnly || (Key.unicode() >= 32 && !IsValidChar(Key))) {
            MessageBeep();
            Key = QChar();
            return;
        }
    }
    TInplaceEdit::KeyPress(Key);
}

// An up/down button steps at once and starts the repeat timer, and a button with a drop-down opens
// it on the press. The ellipsis waits for the release.
void TPropInplaceEditor::mousePressEvent(QMouseEvent* event)
{
    if (PressButton(event)) {
        const QPoint p = event->position().toPoint();
        FHost.Pressed = false;
        TrackButton(p.x(), p.y());
        if (FButtonKind == bkUpDown) {
            StepValue();
            FRepeating = false;
            delete FRepeatTimer;
            FRepeatTimer = new TTimer(this);
            FRepeatTimer->SetInterval(kFirstRepeatMs);
            FRepeatTimer->SetOnTimer([this](TObject*) { RepeatStep(); });
        } else if (FButtonKind != bkTrack && FHost.ActiveDropDown) {
            DropDown();
        }
    }
    TInplaceEdit::mousePressEvent(event);
}

void TPropInplaceEditor::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    setCursor(HasButton() && ButtonRect().Contains({p.x(), p.y()}) ? Qt::ArrowCursor : Qt::IBeamCursor);
    if (FHost.Tracking) {
        TrackButton(p.x(), p.y());
        // A drag that the open popup takes over must not also select text in the edit box.
        if (FHost.PassDragToDropDown(p.x(), p.y())) return;
    }
    TInplaceEdit::mouseMoveEvent(event);
}

void TPropInplaceEditor::mouseReleaseEvent(QMouseEvent* event)
{
    // Any release ends the repeat, and the null pointer lets RepeatStep run without a timer.
    delete FRepeatTimer;
    FRepeatTimer = nullptr;
    // Read before StopTracking, so that the ellipsis test below sees the state at the moment of
    // release.
    const bool wasPressed = FHost.Pressed;
    FHost.StopTracking();
    if (event->button() == Qt::LeftButton && FButtonKind == bkEllipsis && wasPressed) {
        TECPropertyView* view = View();
        view->SetEditButtonClicking(true);
        TryFinally(
            [&] {
                if (view->OnEditButtonClick) view->OnEditButtonClick(view);
            },
            [&] { view->SetEditButtonClicking(false); });
    }
    TInplaceEdit::mouseReleaseEvent(event);
}

void TPropInplaceEditor::paintEvent(QPaintEvent* event)
{
    if (isReadOnly()) {
        TInplaceEdit::paintEvent(event);
        return;
    }
    PrepareOverEditor(FButtonKind);
    TECPropertyView* view = View();
    // A choose-only list cell is drawn entirely as a combo box, without the base class's edit
    // text. The highlight goes while the list is open.
    if (FButtonKind == bkList && view->GetChooseOnly(Node(), view->Col())) {
        TQtCanvas canvas(this);
        const bool highlight = hasFocus() && !FHost.ListVisible;
        FHost.PaintComboText(canvas, FromQString(text()), FAlignment, highlight, view->Color(), FontFromQFont(font()),
                             true);
        FHost.PaintComboButton(canvas);
        return;
    }
    // The track bar covers the whole box, so the text beneath it is not drawn.
    if (FButtonKind != bkTrack) TInplaceEdit::paintEvent(event);
    TQtCanvas canvas(this);
    PaintButton(canvas, FDownHalf);
}
