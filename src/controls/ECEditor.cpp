/*
 * Couples a line edit to a drop-down host that owns the button, the list and the popups. Edit type
 * and style together decide in UpdateButton which popup is active, and the mouse, key and paint
 * handlers act on that choice. DropDown hands the box's text to the popup, and CloseUp brings the
 * chosen value back. FRecordedText holds the text last taken as known; focusOutEvent compares
 * against it to decide whether to report a change.
 */
#include "controls/ECEditor.h"

#include "controls/ControlPaint.h"
#include "controls/EcCalculator.h"
#include "controls/MessageBeep.h"
#include "platform/FormatSettings.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtStrings.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

using namespace ECEditor;

namespace {

constexpr int kMaxListRows = 24;

bool IsNumberType(TEditType Type) { return Type == etInteger || Type == etReal || Type == etCurrency; }

} // namespace

TECEditor::TECEditor(QWidget* AParent) : QLineEdit(AParent), FHost(this, this)
{
    // Without tracking, moves arrive only while a button is held, and the cursor could not change
    // over the drop button.
    setMouseTracking(true);
    // The type is set directly so that a new box keeps its empty text.
    FEditType = etInteger;
    UpdateButton();
}

std::string TECEditor::Text() const { return FromQString(text()); }

void TECEditor::SetText(const std::string& Value) { setText(ToQString(Value)); }

void TECEditor::SetEditType(TEditType Value)
{
    // While loading, the same type is applied again, which also resets the text to the type's
    // default.
    if (Value == FEditType && !FLoading) return;
    FEditType = Value;
    const TFormatSettings& fs = FormatSettings();
    // A string type keeps the text the box already has.
    if (Value == etDate)
        SetText(FormatDateTime(fs.ShortDateFormat, Date()));
    else if (Value == etTime)
        SetText(FormatDateTime(fs.LongTimeFormat, Now()));
    else if (IsNumberType(Value))
        SetText("0");
    UpdateButton();
}

void TECEditor::SetEditStyle(TEditStyle Value)
{
    if (Value == FEditStyle) return;
    FEditStyle = Value;
    UpdateButton();
}

void TECEditor::SetButtonWidth(int Value)
{
    if (Value == FHost.ButtonWidth) return;
    FHost.ButtonWidth = Value;
    UpdateButton();
}

// Even a plain esEdit box has a button when its type brings a popup.
bool TECEditor::HasButton() const { return FEditStyle != esEdit || FHost.StrategyInUse; }

// Chooses the popup anew after each change of type, style or width. The two list styles win over
// the type; the other styles, esEllipsis included, take the calendar, time or calculator popup of
// the type. Such a popup also dictates the button width: a 16 pixel glyph gives 22, replacing any
// width set before.
void TECEditor::UpdateButton()
{
    FHost.StrategyInUse = false;
    if (FEditStyle == esDropDown || FEditStyle == esDropDownList) {
        FHost.ActiveDropDown = FHost.EnsureList();
    } else {
        const TOverKind kind = FEditType == etDate ? TOverKind::Calendar
            : FEditType == etTime                  ? TOverKind::Time
            : IsNumberType(FEditType)              ? TOverKind::Calculator
                                                   : TOverKind::None;
        if (TECOverEditor* strategy = FHost.UseStrategy(kind)) {
            FHost.StrategyInUse = true;
            FHost.ButtonWidth = strategy->GetGlyph().width() + 6;
        }
    }
    if (FHost.StrategyInUse) FHost.AttachPopup();
    UpdateEditRect();
    update();
}

// The right margin keeps the text from running under the button: a width of 22 reserves 24.
void TECEditor::UpdateEditRect() { setTextMargins(1, 0, HasButton() ? FHost.ButtonWidth + 2 : 0, 0); }

TVariant TECEditor::GetValue() const
{
    const std::string s = Text();
    switch (FEditType) {
    case etInteger: return TVariant(StrToInt(s));
    case etString: return TVariant(s);
    case etDate: return TVariant::Date(StrToDate(s));
    case etTime: return TVariant::Date(StrToTime(s));
    default: return TVariant(StrToFloat(s));
    }
}

void TECEditor::SetValue(const TVariant& V)
{
    SetText(FEditType == etDate ? FormatDateTime(FormatSettings().ShortDateFormat, V.AsDate()) : V.AsString());
    // Recorded so that a value set by code is not reported as the user's change on leaving the
    // box.
    FRecordedText = Text();
}

bool TECEditor::IsValidChar(QChar Key)
{
    // An assigned handler replaces the built-in check entirely.
    if (OnValidChar) return OnValidChar(this, Key);
    // Indexed by TEditType, so the order here must follow that enum.
    static constexpr TValueKind kinds[] = {TValueKind::Integer, TValueKind::Real, TValueKind::Currency,
                                           TValueKind::String,  TValueKind::Date, TValueKind::Time};
    return AcceptsTypedChar(kinds[FEditType], Key);
}

void TECEditor::DropDown()
{
    if (FHost.ListVisible || !FHost.ActiveDropDown) return;
    // The list takes the width of the box; the type's popups keep their own size.
    if (!FHost.StrategyInUse) FHost.ActiveDropDown->resize(width(), FHost.ActiveDropDown->height());
    if (FHost.ActiveDropDown == FHost.List) {
        if (FDropDownList.empty()) return;
        TFont font = FontFromQFont(this->font());
        FHost.FillList(FDropDownList, Text(), kMaxListRows, clWindow, font);
    }
    if (FHost.StrategyInUse && FHost.Strategy) FHost.Strategy->SetText(Text());
    FHost.Show();
}

// Takes the value from the popup before hiding it, then writes it to the box if accepted. A list
// without a selected row gives an empty value, which leaves the text alone, as does an empty value
// from the other popups.
void TECEditor::CloseUp(bool Accept)
{
    if (!FHost.ListVisible || FHost.Updating) return;
    const bool fromList = FHost.ActiveDropDown && FHost.ActiveDropDown == FHost.List;
    std::string value;
    if (fromList && FHost.List->ItemIndex() >= 0)
        value = FHost.List->ItemText(FHost.List->ItemIndex());
    else if (FHost.StrategyInUse && FHost.Strategy)
        value = FHost.Strategy->GetText();
    FHost.Hide();
    update();
    if (!Accept || value.empty()) return;
    if (!fromList && FHost.StrategyInUse) {
        if (Text() != value) {
            SetText(value);
            if (OnChangeData) OnChangeData(this);
        } else if (dynamic_cast<TECOverCalculator*>(FHost.Strategy.data())) {
            // PopupChange may already have copied the result into the box, so equal text does not
            // mean that nothing happened, and the calculator's result is still reported.
            if (OnChangeData) OnChangeData(this);
            FRecordedText = Text();
        }
    } else if (fromList && EditCanModify()) {
        SetText(value);
        if (OnChangeData) OnChangeData(this);
        // Read after the handler, which may have changed the text itself; leaving the box then
        // does not report the same change again.
        FRecordedText = Text();
    }
}

void TECEditor::PopupChange()
{
    // Runs as an update of the host, because CloseUp does nothing while FHost.Updating is set.
    FHost.RunUpdating([this] {
        if (FHost.Strategy) SetText(FHost.Strategy->GetText());
    });
}

void TECEditor::AltArrow()
{
    if (FEditStyle == esEllipsis) {
        if (OnEditButtonClick) OnEditButtonClick(this);
    } else if (FEditStyle == esDropDown || FEditStyle == esDropDownList) {
        if (FHost.ListVisible)
            CloseUp(true);
        else
            DropDown();
    }
}

void TECEditor::keyPressEvent(QKeyEvent* event)
{
    if (HasButton() && FHost.DropDownKeys(event, [this] { AltArrow(); })) return;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad modifier is masked out so that Ctrl+Enter works on the numeric pad too.
    if (FEditStyle == esEllipsis && enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        // The button's shortcut; its character is not typed.
        if (OnEditButtonClick) OnEditButtonClick(this);
        return;
    }
    const QString typed = event->text();
    // Keys that carry no text, such as the arrows, skip the character filter.
    if (typed.isEmpty()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QChar ch = typed[0];
    // Control characters below 32, such as Backspace (8), pass the filter, but an esDropDownList
    // box refuses any key that carries text.
    if ((ch.unicode() >= 32 && !IsValidChar(ch)) || FEditStyle == esDropDownList) {
        MessageBeep();
        return;
    }
    if (ch == QChar(13)) {
        // Enter toggles: with everything selected it drops the selection and puts the cursor at
        // the end, otherwise it selects all.
        if (hasSelectedText() && selectionStart() == 0 && selectedText().size() == text().size()) {
            deselect();
            end(false);
        } else {
            selectAll();
        }
        return;
    }
    if (ch == QChar(9) || ch == QChar(27)) return;
    QLineEdit::keyPressEvent(event);
    update();
}

void TECEditor::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton && HasButton()) {
        // A left press anywhere in the box closes an open popup without accepting and is used up
        // by that, so pressing the button again does not reopen it.
        if (FHost.ListVisible) {
            CloseUp(false);
            return;
        }
        if (FHost.ButtonRect().Contains({p.x(), p.y()})) {
            FHost.Tracking = true;
            FHost.Pressed = true;
            update();
            // With an ellipsis or a click handler nothing drops down here; mouseReleaseEvent calls
            // the handler.
            if (FEditStyle != esEllipsis && !OnEditButtonClick) DropDown();
            return;
        }
    }
    QLineEdit::mousePressEvent(event);
}

void TECEditor::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const bool overButton = HasButton() && FHost.ButtonRect().Contains({p.x(), p.y()});
    setCursor(overButton ? Qt::ArrowCursor : Qt::IBeamCursor);
    // A drag begun on the button is passed on to the popup and does not select text in the box.
    if (FHost.Tracking) {
        FHost.TrackButton(p.x(), p.y());
        FHost.PassDragToDropDown(p.x(), p.y());
        return;
    }
    QLineEdit::mouseMoveEvent(event);
}

void TECEditor::mouseReleaseEvent(QMouseEvent* event)
{
    if (FHost.Tracking) {
        // Taken before StopTracking ends the press, since the click depends on it.
        const bool wasPressed = FHost.Pressed;
        FHost.StopTracking();
        if (event->button() == Qt::LeftButton && wasPressed && OnEditButtonClick) OnEditButtonClick(this);
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TECEditor::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // Kept from QLineEdit, which would select a word.
    if (HasButton() && FHost.ButtonRect().Contains({p.x(), p.y()})) return;
    QLineEdit::mouseDoubleClickEvent(event);
}

void TECEditor::paintEvent(QPaintEvent* event)
{
    const bool button = isEnabled() && !isReadOnly();
    // This style draws frame, text and button itself and bypasses QLineEdit's painting, so no text
    // cursor appears.
    if (button && FEditStyle == esDropDownList) {
        if (hasFrame()) {
            // Lives only in this block: Qt allows one active painter on a widget, and the canvas
            // draws on the same one next.
            QPainter painter(this);
            QStyleOptionFrame frame;
            initStyleOption(&frame);
            style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
        }
        TQtCanvas canvas(this);
        const bool highlight = hasFocus() && !FHost.ListVisible;
        // Centred as the box's text is in its other styles.
        FHost.PaintComboText(canvas, Text(), 0, highlight, clWindow, FontFromQFont(font()), true);
        FHost.PaintComboButton(canvas);
        return;
    }
    QLineEdit::paintEvent(event);
    if (!button) return;
    TQtCanvas canvas(this);
    // Tested before the style, so an esEllipsis box with a date type shows the picture button.
    if (FHost.StrategyInUse)
        FHost.PaintPictureButton(canvas);
    else if (FEditStyle == esDropDown)
        FHost.PaintComboButton(canvas);
    else if (FEditStyle == esEllipsis)
        FHost.PaintEllipsisButton(canvas);
}

void TECEditor::focusInEvent(QFocusEvent* event)
{
    FFocused = true;
    QLineEdit::focusInEvent(event);
    update();
}

void TECEditor::focusOutEvent(QFocusEvent* event)
{
    // Leaving the box discards what the popup holds.
    if (FHost.ListVisible) CloseUp(false);
    FFocused = false;
    QLineEdit::focusOutEvent(event);
    // Catches typed changes: after SetValue recorded "5", leaving with "57" calls OnChangeData.
    // OnExit follows whether or not the text changed.
    if (Text() != FRecordedText && OnChangeData) OnChangeData(this);
    if (OnExit) OnExit(this);
    update();
}

void TECEditor::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    UpdateEditRect();
}
