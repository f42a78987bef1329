/*
 * Runs the drop-down side of an edit on behalf of a client. A strategy (calendar, time or
 * calculator) or a list is created on demand, Show places and opens whatever ActiveDropDown points
 * to, and keys, drags and mouse releases are passed on to it. Results return through the client's
 * PopupChange and CloseUp. AttachPopup follows UseStrategy and sets ActiveDropDown; FillList does
 * not, so for a list it has to be set before Show. The painting methods at the end draw the button
 * and text from the same ButtonRect and Pressed state that mouse tracking uses.
 */
#include "controls/DropDownHost.h"

#include "controls/ControlPaint.h"
#include "controls/EcCalculator.h"
#include "controls/EcCalendar.h"
#include "controls/ECTime.h"
#include "controls/ScreenArea.h"
#include "platform/FormatSettings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>
#include <cstdint>
#include <limits>

// Judges a single character, not its place in the text, so a second sign or separator also passes.
// Control characters such as backspace are refused for the numeric, date and time kinds, so a
// caller that wants them must let them by itself.
bool AcceptsTypedChar(TValueKind Kind, QChar Key, bool Exponent)
{
    const TFormatSettings& fs = FormatSettings();
    const char16_t c = Key.unicode();
    const bool digit = c >= '0' && c <= '9', sign = c == '+' || c == '-';
    switch (Kind) {
    case TValueKind::Integer: return digit || sign;
    case TValueKind::Real:
    case TValueKind::Currency:
        return digit || sign || Key == QLatin1Char(fs.DecimalSeparator) ||
            (Exponent && Kind == TValueKind::Real && (c == 'E' || c == 'e'));
    case TValueKind::Date: return digit || Key == QLatin1Char(fs.DateSeparator);
    case TValueKind::Time: return digit || Key == QLatin1Char(fs.TimeSeparator);
    default: return true;
    }
}

int StepInteger(int Value, int Delta)
{
    // Added in 64 bits because the sum may not fit an int: 2147483647 plus 1 is held at 2147483647
    // instead of overflowing.
    const int64_t stepped = static_cast<int64_t>(Value) + Delta;
    return static_cast<int>(
        std::clamp<int64_t>(stepped, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

TDropDownHost::TDropDownHost(QLineEdit* AEdit, TDropDownClient* AClient)
    : ButtonWidth(QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent)),
      FEdit(AEdit),
      FClient(AClient)
{
}

TECOverEditor* TDropDownHost::UseStrategy(TOverKind Kind)
{
    if (Kind == TOverKind::None) return nullptr;
    if (Strategy && FKind == Kind) return Strategy;
    // A change of kind destroys the previous strategy, so pointers returned by earlier calls must
    // not be kept. Asking for the same kind again returns the existing object, and None leaves it
    // in place.
    delete Strategy.data();
    switch (Kind) {
    case TOverKind::Calendar: Strategy = new TECOverCalendar(FEdit); break;
    case TOverKind::Time: Strategy = new TECOverTime(FEdit); break;
    default: Strategy = new TECOverCalculator(FEdit); break;
    }
    FKind = Kind;
    // Both callbacks hold this, so the host must still exist whenever the strategy reports. The
    // result code is not looked at: each result closes the drop-down as accepted.
    Strategy->SetOnChange([this](TObject*) { FClient->PopupChange(); });
    Strategy->SetOnResult([this](TObject*, TModalResult) { FClient->CloseUp(true); });
    return Strategy;
}

void TDropDownHost::AttachPopup()
{
    if (!Strategy) return;
    Popup = Strategy->GetPopup(FEdit);
    Popup->OnMouseUp = [this](TObject*, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
        // Passing the popup itself lets ListMouseUp tell it from the list, as the two treat mouse
        // buttons differently.
        ListMouseUp(Popup, Button, X, Y);
    };
    ActiveDropDown = Popup.data();
}

TPopupListbox* TDropDownHost::EnsureList()
{
    if (!List) {
        List = new TPopupListbox(FEdit);
        List->OnMouseUp = [this](TObject*, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
            ListMouseUp(List, Button, X, Y);
        };
    }
    return List;
}

void TDropDownHost::FillList(const std::vector<std::string>& Lines, const std::string& Text, int MaxRows, TColor Color,
                             const TFont& Font)
{
    TPopupListbox* list = EnsureList();
    // Font and lines go in before the list is asked for its item height and widest line.
    list->SetColors(Color, Font);
    list->SetLines(Lines);
    int rows = static_cast<int>(Lines.size());
    if (MaxRows > 0) rows = std::min(rows, MaxRows);
    // 20 lines with MaxRows 8 and an item height of 16 give 8 * 16 + 4 = 132 pixels. A MaxRows of
    // 0 or less sets no limit.
    list->resize(list->width(), rows * list->ItemHeight() + 4);
    list->SetItemIndex(list->IndexOf(Text));
    // Room for a scroll bar is added only when some lines do not fit. The width can only grow
    // here, so a minimum width is set by sizing the list beforehand: a widest line of 100 with a
    // 17-pixel bar needs 123.
    const int scrollBar = static_cast<int>(Lines.size()) > rows ? ButtonWidth : 0;
    list->resize(std::max(list->width(), list->WidestLine() + 6 + scrollBar), list->height());
}

QPoint TDropDownHost::DropDownPosition(QPoint HostTopLeft, QSize HostSize, QSize DropSize, const QRect& Area)
{
    int y = HostTopLeft.y() + HostSize.height();
    // Opens above the host when there is no room below. A host at (100, 700) of 120 x 20 with a
    // 200 x 150 drop-down in an area 800 high would reach 870, so y becomes 550. The right edges
    // line up, giving x = 20, and x is held at the area's left edge.
    if (y + DropSize.height() > Area.y() + Area.height()) y = HostTopLeft.y() - DropSize.height();
    const int x = std::max(Area.x(), HostTopLeft.x() + HostSize.width() - DropSize.width());
    return {x, y};
}

void TDropDownHost::Show()
{
    if (ListVisible || !ActiveDropDown) return;
    const QPoint host = FEdit->mapToGlobal(QPoint(0, 0));
    ActiveDropDown->move(DropDownPosition(host, FEdit->size(), ActiveDropDown->size(), WorkAreaAt(host)));
    ActiveDropDown->show();
    ActiveDropDown->raise();
    ListVisible = true;
    FEdit->update();
    // The focus stays with the edit while the drop-down is open; DropDownKeys hands the keys on
    // from there.
    FEdit->setFocus();
}

void TDropDownHost::Hide()
{
    // Whichever widget of the application holds the mouse lets go of it, so that a popup does not
    // keep the grab once hidden.
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    if (ActiveDropDown) ActiveDropDown->hide();
    ListVisible = false;
}

void TDropDownHost::RunUpdating(const std::function<void()>& Step)
{
    // A flag and not a count: the end of an inner run would clear it for the outer one, so runs
    // must not be nested.
    Updating = true;
    TryFinally(Step, [this] { Updating = false; });
}

bool TDropDownHost::DropDownKeys(QKeyEvent* Event, const std::function<void()>& AltArrow)
{
    const int key = Event->key();
    const bool alt = Event->modifiers() & Qt::AltModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && !alt) {
        // With nothing open, Enter and Esc are left to the caller, as false means the key was not
        // used.
        if (!ListVisible) return false;
        if (key != Qt::Key_Escape && StrategyInUse && Strategy && Strategy->IsValidKey(QChar(13)) && ActiveDropDown) {
            // A popup that takes Enter as a key of its own (the calculator's "=")
            // finishes its pending step and then closes through its result.
            QKeyEvent enter(QEvent::KeyPress, key, Event->modifiers(), QStringLiteral("\r"));
            QApplication::sendEvent(ActiveDropDown, &enter);
        } else {
            // Enter accepts and Esc cancels.
            FClient->CloseUp(key != Qt::Key_Escape);
        }
        return true;
    }
    // Tested before keys are forwarded, so Alt with an arrow reaches AltArrow whether the
    // drop-down is open or closed.
    if (alt && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        AltArrow();
        return true;
    }
    if (ListVisible && ActiveDropDown) {
        // An open drop-down receives all remaining keys, and they count as used even if it ignores
        // them.
        QApplication::sendEvent(ActiveDropDown, Event);
        return true;
    }
    return false;
}

TRect TDropDownHost::ButtonRect() const
{
    // Inside the edit's frame, when it has one.
    const int f = FEdit->hasFrame() ? FEdit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, FEdit) : 0;
    // For an edit of 120 x 22 with a frame of 2 and a 17-pixel button this is (101, 2, 118, 20).
    return {FEdit->width() - f - ButtonWidth, f, FEdit->width() - f, FEdit->height() - f};
}

bool TDropDownHost::TrackButton(int X, int Y)
{
    const bool pressed = ButtonRect().Contains({X, Y});
    // Repaints only when the mouse crosses the button's border; the result tells whether the
    // pressed state changed.
    if (pressed == Pressed) return false;
    Pressed = pressed;
    FEdit->update();
    return true;
}

void TDropDownHost::StopTracking()
{
    if (!Tracking) return;
    Tracking = false;
    Pressed = false;
    FEdit->releaseMouse();
    FEdit->update();
}

bool TDropDownHost::PassDragToDropDown(int X, int Y)
{
    if (!ListVisible || !ActiveDropDown) return false;
    const QPoint global = FEdit->mapToGlobal(QPoint(X, Y));
    const QPoint p = ActiveDropDown->mapFromGlobal(global);
    if (!ActiveDropDown->rect().contains(p)) return false;
    // The edit gives up the mouse first, so that further moves of the held button can reach the
    // drop-down.
    StopTracking();
    QWidget* target = ActiveDropDown;
    // The rows of a scrolling list receive their mouse events in the viewport, not in the list
    // widget.
    if (auto* list = dynamic_cast<TPopupListbox*>(target)) target = list->viewport();
    const QPointF local = target->mapFromGlobal(QPointF(global));
    // The user pressed the button over the edit, so the drop-down never saw it. This made-up press
    // lets it carry on as if the button had gone down at this point.
    QMouseEvent press(QEvent::MouseButtonPress, local, QPointF(global), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    return true;
}

void TDropDownHost::ListMouseUp(QWidget* Sender, Qt::MouseButton Button, int X, int Y)
{
    // The strategy's popup reacts to the left button only, the list to whichever button is
    // released.
    if (!Sender || (Sender == Popup && Button != Qt::LeftButton)) return;
    // A release outside the sender closes without accepting: at a width of 100, X = 99 accepts and
    // X = 100 cancels.
    FClient->CloseUp(X >= 0 && X < Sender->width() && Y >= 0 && Y < Sender->height());
}

namespace {

void RaisedEdge(TCanvas& Canvas, TRect R, bool Flat)
{
    if (Flat) {
        Canvas.SetBrush({clBtnFace, bsSolid});
        Canvas.SetPen({clBtnShadow});
        Canvas.Rectangle(R);
    } else {
        DrawEdge(Canvas, R, BDR_RAISEDOUTER | BDR_RAISEDINNER, BF_RECT | BF_MIDDLE);
    }
}

} // namespace

void TDropDownHost::PaintPictureButton(TCanvas& Canvas)
{
    const TRect r = ButtonRect();
    RaisedEdge(Canvas, r, Pressed);
    if (!Strategy) return;
    QImage glyph = TransparentBitmap(Strategy->GetGlyph());
    if (glyph.isNull()) return;
    // Centred by halving the spare space: a 9-pixel glyph in a 17-pixel button starts 4 pixels in.
    TRect target{r.Left + (r.Width() - glyph.width()) / 2, r.Top + (r.Height() - glyph.height()) / 2, 0, 0};
    target.Right = target.Left + glyph.width();
    target.Bottom = target.Top + glyph.height();
    // A glyph too big for the button less 2 pixels fills the button inset by 1 in that direction.
    if (glyph.width() > r.Width() - 2) target.Left = r.Left + 1, target.Right = r.Right - 1;
    if (glyph.height() > r.Height() - 2) target.Top = r.Top + 1, target.Bottom = r.Bottom - 1;
    // Each direction is fitted separately, so proportions may change: a 16-pixel glyph in a
    // 17-pixel button is squeezed to 15. The lower bound of 1 keeps the requested size valid in a
    // very small button.
    if (target.Width() != glyph.width() || target.Height() != glyph.height())
        glyph = glyph.scaled(std::max(1, target.Width()), std::max(1, target.Height()));
    const int shift = Pressed ? 1 : 0;
    DrawImage(Canvas, target.Left + shift, target.Top + shift, glyph);
}

void TDropDownHost::PaintComboButton(TCanvas& Canvas)
{
    DrawClassicScrollArrow(Canvas, ButtonRect(), TArrowDirection::Down, Pressed);
}

void TDropDownHost::PaintEllipsisButton(TCanvas& Canvas)
{
    const TRect r = ButtonRect();
    RaisedEdge(Canvas, r, Pressed);
    // Dot size grows with the button: 17 / 8 gives 2-pixel dots that start 4 pixels apart, leaving
    // gaps of 2.
    const int s = ButtonWidth > 7 ? ButtonWidth / 8 : 1;
    const int shift = Pressed ? 1 : 0;
    const int x = r.Left + r.Width() / 2 - 1 + shift, y = r.Top + r.Height() / 2 - 1 + shift;
    Canvas.SetBrush({clBlack, bsSolid});
    for (int dx : {-2 * s, 0, 2 * s}) Canvas.FillRect({x + dx, y, x + dx + s, y + s});
}

void TDropDownHost::PaintUpDownButton(TCanvas& Canvas, int DownHalf)
{
    const TRect r = ButtonRect();
    const int mid = r.Bottom / 2;
    // DownHalf picks the half shown pressed, 0 for up and 1 for down; another value leaves both
    // raised.
    DrawClassicScrollArrow(Canvas, {r.Left, r.Top, r.Right, mid}, TArrowDirection::Up, Pressed && DownHalf == 0);
    DrawClassicScrollArrow(Canvas, {r.Left, mid, r.Right, r.Bottom}, TArrowDirection::Down, Pressed && DownHalf == 1);
}

void TDropDownHost::PaintComboText(TCanvas& Canvas, const std::string& Text, int Alignment, bool Highlight,
                                   TColor Color, const TFont& Font, bool Centred)
{
    // The client area: inside the edit's frame, left of the button.
    const TRect button = ButtonRect();
    // The button's Top equals the frame width, so it also serves as the left inset.
    const TRect client{button.Top, button.Top, button.Left, button.Bottom};
    Canvas.SetFont(Font);
    Canvas.SetBrush({Highlight ? clHighlight : Color, bsSolid});
    if (Highlight) Canvas.SetFontColor(clHighlightText);
    const TRect box{client.Left + 1, client.Top + 1, client.Right - 1, client.Bottom - 1};
    Canvas.FillRect(client);
    const TSize size = Canvas.TextExtent(Text);
    // Alignment 2 centres, 1 sets the text right, and other values set it left. In a client 100
    // wide, a text of 40 starts 30, 57 or 2 pixels from its left edge.
    const int x = client.Left +
        (Alignment == 2       ? (client.Width() - size.cx) / 2
             : Alignment == 1 ? client.Width() - size.cx - 3
                              : 2);
    // The clip holds long text inside box and is undone before the focus frame is drawn.
    Canvas.SaveDC();
    Canvas.IntersectClipRect(box);
    Canvas.TextOut(x, client.Top + (Centred ? (client.Height() - size.cy) / 2 : 2), Text);
    Canvas.RestoreDC(-1);
    if (Highlight) {
        Canvas.SetPen({clHighlightText, 1, psDot});
        // Without the clear brush the rectangle would fill its inside and cover the text.
        Canvas.SetBrushStyle(bsClear);
        Canvas.Rectangle(box);
    }
}
