/*
 * Scrolls a panel by moving its child widgets, with arrow buttons in place of scroll bars.
 * UpdateButtons measures the children against the panel and shows the arrows that are needed; it
 * runs again after a resize, a child event or a layout setter. Arrow clicks and mouse drags both
 * end in ScrollContent, which limits the distance, moves the children and calls UpdateButtons.
 * FLayoutRunning and FScrolling keep the panel from reacting to child events it causes itself.
 */
#include "controls/ECScrollPanel.h"

#include "controls/ControlPaint.h"
#include "controls/Timer.h"
#include "platform/qt/QtCanvas.h"

#include <QChildEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

namespace ECScrollPanel {

TECButtonScroll::TECButtonScroll(QWidget* AOwner, int Direction) : QWidget(AOwner), FDirection(Direction)
{
    resize(14, 14);
    hide();
}

TECButtonScroll::~TECButtonScroll() = default;

void TECButtonScroll::Paint(TCanvas& Canvas)
{
    static const TArrowDirection directions[] = {TArrowDirection::Left, TArrowDirection::Up, TArrowDirection::Right,
                                                 TArrowDirection::Down};
    const TRect r{0, 0, width(), height()};
    const TArrowDirection direction = directions[FDirection & 3];
    if (ThemesEnabled())
        DrawThemedScrollArrow(Canvas, r, direction,
                              FPressed   ? TThemeState::Pressed
                                  : FHot ? TThemeState::Hot
                                         : TThemeState::Normal);
    else
        DrawClassicScrollArrow(Canvas, r, direction, FPressed);
}

void TECButtonScroll::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TQtCanvas canvas(&painter);
    Paint(canvas);
}

// Runs on each timer tick while the button is held. FRepeated tells mouseReleaseEvent that the
// hold has already clicked, so letting go adds no further click.
void TECButtonScroll::Tick()
{
    if (OnClick) OnClick(this);
    FRepeated = true;
    FPressed = false;
}

// A press only starts the timer; the click comes from the first tick or, if the button is let go
// earlier, from the release. With an interval of 20, a press of 10 ms gives one click, made by
// mouseReleaseEvent.
void TECButtonScroll::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    FPressed = true;
    repaint();
    FTimer = std::make_unique<TTimer>();
    FTimer->SetInterval(static_cast<unsigned>(std::max(0, Interval ? Interval() : 20)));
    FTimer->SetOnTimer([this](TObject*) { Tick(); });
}

void TECButtonScroll::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    FTimer.reset();
    FPressed = false;
    repaint();
    if (!FRepeated && OnClick) OnClick(this);
    FRepeated = false;
}

// UpdateButtons may hide the button under the mouse once the end is reached; dropping the timer
// ends the repeat.
void TECButtonScroll::hideEvent(QHideEvent*)
{
    FTimer.reset();
    FRepeated = false;
}

void TECButtonScroll::enterEvent(QEnterEvent*)
{
    if (FHot || !isEnabled() || QWidget::mouseGrabber()) return;
    FHot = true;
    repaint();
}

void TECButtonScroll::leaveEvent(QEvent*)
{
    if (!FHot || !isEnabled()) return;
    FHot = false;
    repaint();
}

} // namespace ECScrollPanel

using ECScrollPanel::TECButtonScroll;

TECScrollPanel::TECScrollPanel(QWidget* AParent) : QWidget(AParent)
{
    // Qt does not clear the background of an opaque widget, so Paint has to cover the panel
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(100, 100);
    FWallPaper.OnChange = [this](TObject*) { update(); };
}

TECScrollPanel::~TECScrollPanel()
{
    // The buttons go with the panel; no layout while they do.
    FLayoutRunning = true;
}

// Compares pointers only, so it also works for a child that is already being destroyed.
bool TECScrollPanel::IsButton(const QObject* Object) const
{
    return std::find(FButtons.begin(), FButtons.end(), Object) != FButtons.end();
}

// Windows that merely have the panel as parent are left out, as are the arrow buttons. Hidden
// children do count.
QList<QWidget*> TECScrollPanel::Content() const
{
    QList<QWidget*> children;
    for (QObject* child : this->children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow() && !IsButton(widget))
            children.append(widget);
    return children;
}

// ---- Setters ----

void TECScrollPanel::SetHorzScroll(bool Value)
{
    if (Value == FHorzScroll) return;
    FHorzScroll = Value;
    UpdateButtons();
}

void TECScrollPanel::SetVertScroll(bool Value)
{
    if (Value == FVertScroll) return;
    FVertScroll = Value;
    UpdateButtons();
}

void TECScrollPanel::SetButtonOffset(int Value)
{
    if (Value == FButtonOffset) return;
    FButtonOffset = Value;
    UpdateButtons();
}

void TECScrollPanel::SetButtonSize(int Value)
{
    if (Value == FButtonSize) return;
    FButtonSize = Value;
    UpdateButtons();
}

void TECScrollPanel::SetRightBottomSpace(int Value)
{
    if (Value == FRightBottomSpace) return;
    FRightBottomSpace = Value;
    UpdateButtons();
}

void TECScrollPanel::SetBlackBorder(bool Value)
{
    if (Value == FBlackBorder) return;
    FBlackBorder = Value;
    UpdateButtons();
    update();
}

void TECScrollPanel::SetBorderColor(TColor Value)
{
    if (Value == FBorderColor) return;
    FBorderColor = Value;
    UpdateButtons();
    update();
}

void TECScrollPanel::SetStep(int Value)
{
    // ScrollContent divides by FStep, so a value of zero or less is ignored and the old step
    // stays.
    if (Value > 0) FStep = Value;
}

void TECScrollPanel::SetBevelOuter(TPanelBevel Value)
{
    FBevelOuter = Value;
    update();
}

void TECScrollPanel::SetBevelInner(TPanelBevel Value)
{
    FBevelInner = Value;
    update();
}

void TECScrollPanel::SetBevelWidth(int Value)
{
    FBevelWidth = std::max(1, Value);
    update();
}

void TECScrollPanel::SetBorderWidth(int Value)
{
    FBorderWidth = std::max(0, Value);
    update();
}

void TECScrollPanel::SetColor(TColor Value)
{
    FColor = Value;
    update();
}

// ---- Layout ----

void TECScrollPanel::UpdateButtons()
{
    // Starts as the panel's own area and grows to take in the children. In a panel 100 wide, a
    // child at x 80 with width 50 and a space of 5 gives Right = 135, so the right arrow is
    // needed.
    TRect extent{0, 0, width(), height()};
    for (QWidget* child : Content()) {
        const QRect g = child->geometry();
        extent.Left = std::min(extent.Left, g.x());
        extent.Top = std::min(extent.Top, g.y());
        extent.Right = std::max(extent.Right, g.x() + g.width() + FRightBottomSpace);
        extent.Bottom = std::max(extent.Bottom, g.y() + g.height() + FRightBottomSpace);
    }

    // Set for the rest of the method and cleared on every way out. Creating a button sends the
    // panel a ChildAdded event before FButtons holds its pointer, so IsButton could not recognise
    // it; the flag makes childEvent ignore it.
    struct TRunning {
        bool& Flag;
        explicit TRunning(bool& flag) : Flag(flag) { Flag = true; }
        ~TRunning() { Flag = false; }
    } running(FLayoutRunning);

    const int offset = FButtonOffset == 0 ? 6 : FButtonOffset;
    const int size = FButtonSize == 0 ? 14 : FButtonSize;
    // The left and up arrows also stay while the content is scrolled, even with no child at a
    // negative position. A child that started at x 40 and was scrolled by 30 lies at 10, and the
    // left arrow is still needed to bring it back.
    const bool needed[4] = {FHorzScroll && (extent.Left < 0 || FScrolledX > 0),
                            FVertScroll && (extent.Top < 0 || FScrolledY > 0), FHorzScroll && width() < extent.Right,
                            FVertScroll && height() < extent.Bottom};
    for (int direction = 0; direction < 4; ++direction) {
        TECButtonScroll*& button = FButtons[static_cast<size_t>(direction)];
        if (!needed[direction]) {
            if (button) button->hide();
            continue;
        }
        if (!button) {
            button = new TECButtonScroll(this, direction);
            button->resize(size, size);
            button->Interval = [this] { return FTimeOut; };
            static const int steps[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
            // The content moves against the arrow: left gives +Step in x, which brings hidden
            // content in from the left. FStep is read at each click, so a later SetStep applies to
            // existing buttons.
            button->OnClick = [this, direction](TObject*) {
                ScrollContent(steps[direction][0] * FStep, steps[direction][1] * FStep);
            };
        }
        const int right = width() - button->width() - offset;
        const int bottom = height() - button->height() - offset;
        switch (direction) {
        case 0: button->move(offset, bottom); break;
        case 1: button->move(right, offset); break;
        default: button->move(right, bottom); break;
        }
        button->raise();
        button->show();
    }
    update();
}

// Positive distances move the content right or down, back towards its start; negative ones move it
// on towards its far end. Both are limited before anything moves, so FScrolledX and FScrolledY
// match the real displacement and never go below zero.
void TECScrollPanel::ScrollContent(int DX, int DY)
{
    const QList<QWidget*> content = Content();
    if (DX < 0 || DY < 0) {
        int right = width(), bottom = height();
        for (QWidget* child : content) {
            right = std::max(right, child->x() + child->width() + FRightBottomSpace);
            bottom = std::max(bottom, child->y() + child->height() + FRightBottomSpace);
        }
        // Down to the largest multiple of Step not beyond the content's far edge.
        auto limit = [this](int delta, int room) {
            // room is the distance to the far edge, zero or negative. It is rounded up to whole
            // steps, so the content can stop up to Step - 1 pixels past the edge. With Step 10 and
            // room -25, a delta of -50 becomes -30, while -20 passes unchanged.
            if (delta < 0 && delta < room) {
                int steps = -room / FStep + (-room % FStep != 0 ? 1 : 0);
                return -steps * FStep;
            }
            return delta;
        };
        DX = limit(DX, width() - right);
        DY = limit(DY, height() - bottom);
    }
    // Stops at the start position: with 15 scrolled, a DX of 20 is cut to 15 and FScrolledX
    // becomes 0.
    if (FScrolledX - DX < 0) {
        DX = FScrolledX;
        FScrolledX = 0;
    } else {
        FScrolledX -= DX;
    }
    if (FScrolledY - DY < 0) {
        DY = FScrolledY;
        FScrolledY = 0;
    } else {
        FScrolledY -= DY;
    }
    if (DX == 0 && DY == 0) return;
    // Keeps eventFilter from laying out the buttons after each child's move; one UpdateButtons at
    // the end does it.
    FScrolling = true;
    for (QWidget* child : content) {
        child->move(child->x() + DX, child->y());
        child->move(child->x(), child->y() + DY);
    }
    FScrolling = false;
    UpdateButtons();
}

void TECScrollPanel::resizeEvent(QResizeEvent*) { UpdateButtons(); }

void TECScrollPanel::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    if (event->type() != QEvent::ChildAdded && event->type() != QEvent::ChildRemoved) return;
    QObject* child = event->child();
    if (FLayoutRunning || IsButton(child)) return;
    // A child on its way out is no longer a widget by its type.
    if (event->type() == QEvent::ChildAdded) {
        if (!child->isWidgetType()) return;
        // The filter reports the child's later moves and resizes. It stays installed when the
        // child gets another parent, hence the parent check in eventFilter.
        child->installEventFilter(this);
    }
    UpdateButtons();
}

// A child moved or resized: the panel lays its buttons out again, as after aligning its controls.
bool TECScrollPanel::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched->parent() == this &&
        !FLayoutRunning && !FScrolling && !IsButton(watched))
        UpdateButtons();
    return QWidget::eventFilter(watched, event);
}

// ---- Mouse ----

void TECScrollPanel::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    FDragging = true;
    FLastX = event->position().toPoint().x();
    FLastY = event->position().toPoint().y();
}

void TECScrollPanel::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    if (!FDragging) return;
    // Qt stacks override cursors, so the hand is set once per drag and taken off once on release.
    if (!FHandCursor) {
        QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
        FHandCursor = true;
    }
    const QPoint p = event->position().toPoint();
    ScrollContent(p.x() - FLastX, p.y() - FLastY);
    // Stored even when the scroll was cut short, so turning back at the end of the content moves
    // it at once.
    FLastX = p.x();
    FLastY = p.y();
}

void TECScrollPanel::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (FHandCursor) {
        QGuiApplication::restoreOverrideCursor();
        FHandCursor = false;
    }
    FDragging = false;
}

// ---- Painting ----

void TECScrollPanel::Paint(TCanvas& Canvas)
{
    TRect r{0, 0, width(), height()};
    if (FBlackBorder) {
        Canvas.SetBrush({FColor, bsClear});
        Canvas.SetPen({FBorderColor, 1, psSolid, pmCopy});
        Canvas.Rectangle(r);
        Canvas.SetBrush({FColor, bsSolid});
        r = InflateRect(r, -1, -1);
    } else {
        auto bevel = [&](TPanelBevel kind) {
            if (kind == bvNone) return;
            const bool lowered = kind == bvLowered;
            Frame3D(Canvas, r, lowered ? clBtnShadow : clBtnHighlight, lowered ? clBtnHighlight : clBtnShadow,
                    FBevelWidth);
        };
        bevel(FBevelOuter);
        Frame3D(Canvas, r, FColor, FColor, FBorderWidth);
        bevel(FBevelInner);
    }
    if (!FWallPaper.Empty()) {
        const int w = FWallPaper.Width(), h = FWallPaper.Height();
        for (int y = 0; y < r.Bottom; y += h)
            for (int x = 0; x < r.Right; x += w) FWallPaper.Draw(Canvas, x, y);
    } else {
        Canvas.SetBrush({FColor, bsSolid});
        Canvas.FillRect(r);
    }
    if (OnPaint) {
        // The canvas belongs to the caller, so Canvas() gives it out just for the length of the
        // handler.
        FCanvas = &Canvas;
        OnPaint(this);
        FCanvas = nullptr;
    }
}

void TECScrollPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    TQtCanvas canvas(&painter);
    const QRect area = event->rect();
    // QRect's right() and bottom() name the last pixel inside, while TRect ends one past it: an
    // area 100 wide at 0 has right() 99 and is passed as 100.
    canvas.IntersectClipRect({area.left(), area.top(), area.right() + 1, area.bottom() + 1});
    Paint(canvas);
}
