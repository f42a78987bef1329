/*
 * Draws a track bar from pictures into an off-screen image and turns mouse input into positions.
 * ThumbRect, derived from the position, serves the hit test and the repaint areas, while
 * PaintImage places the thumb by PaintedCenter. A left press may move the thumb and start a drag,
 * moves continue it from FGrab and FLast, and the release ends it. Position changes by mouse go
 * through SetPosition, which clamps them and fires OnChange; SetMin and SetMax may also shift the
 * position, but without that event.
 */
#include "controls/ECImageTrack.h"

#include "controls/ControlPaint.h"
#include "platform/qt/QtCanvas.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

TECImageTrack::TECImageTrack(QWidget* AParent) : QWidget(AParent)
{
    // The pictures are handed out by reference and can change without a setter, so their own
    // change event has to request the repaint.
    for (TPicture* picture : {&FFirstTrackPicture, &FCenterTrackPicture, &FLastTrackPicture, &FButtonPicture})
        picture->OnChange = [this](TObject*) { update(); };
    // PaintImage fills the whole background, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends moves only while a button is down and the hot state would not
    // follow the pointer.
    setMouseTracking(true);
    resize(20, 100);
}

// ---- Properties ----

template <class T> static bool Store(T& field, const T& value)
{
    // The result tells the setters whether a repaint is needed.
    if (field == value) return false;
    field = value;
    return true;
}

void TECImageTrack::SetOrientation(TTrackOrientation Value)
{
    if (Store(FOrientation, Value)) update();
}

void TECImageTrack::SetButtonWidth(int Value)
{
    if (Store(FButtonWidth, Value)) update();
}

void TECImageTrack::SetButtonHeight(int Value)
{
    if (Store(FButtonHeight, Value)) update();
}

void TECImageTrack::SetDrawProgress(bool Value)
{
    if (Store(FDrawProgress, Value)) update();
}

void TECImageTrack::SetLeftOffset(int Value)
{
    if (Store(FLeftOffset, Value)) update();
}

void TECImageTrack::SetRightOffset(int Value)
{
    if (Store(FRightOffset, Value)) update();
}

void TECImageTrack::SetTopOffset(int Value)
{
    if (Store(FTopOffset, Value)) update();
}

void TECImageTrack::SetBottomOffset(int Value)
{
    if (Store(FBottomOffset, Value)) update();
}

void TECImageTrack::SetColor(TColor Value)
{
    if (Store(FColor, Value)) update();
}

// Values at or above Max are ignored, which keeps the range from becoming empty. Order therefore
// matters: to go from 0..100 to 200..300, set Max first.
void TECImageTrack::SetMin(int Value)
{
    if (Value == FMin || Value >= FMax) return;
    FMin = Value;
    if (FPosition < FMin) FPosition = FMin;
    update();
}

// Mirrors SetMin: to go from 0..100 down to -200..-100, set Min first.
void TECImageTrack::SetMax(int Value)
{
    if (Value == FMax || Value <= FMin) return;
    FMax = Value;
    if (FPosition > FMax) FPosition = FMax;
    update();
}

void TECImageTrack::SetPosition(int Value)
{
    // A value beyond an end where the thumb already rests is no change, so OnChange stays silent.
    if (Value == FPosition || (Value >= FMax && FPosition == FMax) || (Value <= FMin && FPosition == FMin)) return;
    // Must be taken before FPosition changes, as ThumbRect is computed from it.
    TRect old = ThumbRect();
    FPosition = std::clamp(Value, FMin, FMax);
    const TRect now = ThumbRect();
    if (FDrawProgress) {
        if (now.Left != old.Left) {
            if (now.Left > old.Left)
                old.Right = now.Right;
            else
                old.Left = now.Left;
            InvalidateRect(old);
        }
    } else {
        InvalidateRect(old);
        InvalidateRect(now);
    }
    if (OnChange) OnChange(this);
}

void TECImageTrack::InvalidateRect(const TRect& R) { update(QRect(R.Left, R.Top, R.Width(), R.Height())); }

// ---- Geometry ----

int TECImageTrack::ThumbCenter() const
{
    // In scroll style the position itself is the pixel coordinate.
    if (FMax != FMin && FStyle == itsScroll) return FPosition;
    return PaintedCenter();
}

int TECImageTrack::PaintedCenter() const
{
    if (FMax == FMin) return FLeftOffset;
    // The left and right offsets bound the travel on vertical bars too. With an extent of 200,
    // offsets of 10 and a range of 0..100, position 50 gives 180 * 50 / 100 + 10 = 100. The 64-bit
    // type keeps the product from overflowing.
    const int64_t travel = Extent() - FLeftOffset - FRightOffset;
    return static_cast<int>(travel * (FPosition - FMin) / (FMax - FMin)) + FLeftOffset;
}

TRect TECImageTrack::ThumbRect() const
{
    const int c = ThumbCenter();
    const int size = Vertical() ? FButtonHeight : FButtonWidth;
    // One spare pixel at either end: centre 100 and size 20 give 89 to 111.
    const int from = c - size / 2 - 1, to = c + size / 2 + 1;
    int acrossFrom, acrossTo;
    const int across = Vertical() ? width() : height();
    if (!FButtonPicture.Empty()) {
        const int picture = Vertical() ? FButtonPicture.Width() : FButtonPicture.Height();
        acrossFrom = (across - picture) / 2;
        acrossTo = acrossFrom + picture;
    } else {
        acrossFrom = FTopOffset;
        acrossTo = across - FBottomOffset;
    }
    return Vertical() ? TRect{acrossFrom, from, acrossTo, to} : TRect{from, acrossFrom, to, acrossTo};
}

QImage TECImageTrack::DrawThumbFrame() const
{
    const QImage& strip = FButtonPicture.Image();
    const QSize size = Vertical() ? QSize(strip.width(), FButtonHeight) : QSize(FButtonWidth, strip.height());
    // At least 1x1, since a painter cannot work on an empty image.
    QImage frame(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
    frame.fill(Qt::black);
    int index = 0;
    // A strip too short for the wanted frame falls back to frame 0. With ButtonWidth 10, the
    // disabled frame needs a strip 40 wide and is drawn from -30, which brings columns 30 to 39
    // into view.
    if (!isEnabled())
        index = strip.width() >= 4 * FButtonWidth ? 3 : 0;
    else if (FHot == 1)
        index = strip.width() > FButtonWidth ? 1 : 0;
    QPainter painter(&frame);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(-index * FButtonWidth, 0, strip);
    return frame;
}

bool TECImageTrack::IsOverThumb(int X, int Y) const
{
    const TRect r = ThumbRect();
    if (!r.Contains({X, Y})) return false;
    if (FButtonPicture.Empty()) return true;
    QImage frame = DrawThumbFrame();
    // The vertical frame is as wide as the whole strip; this cuts it down to one frame.
    if (Vertical()) frame = frame.copy(0, 0, FButtonWidth, FButtonPicture.Height());
    const int x = X - r.Left, y = Y - r.Top;
    // A point past the frame reads no colour, which differs from the transparent one.
    if (!frame.valid(x, y)) return true;
    return frame.pixel(x, y) != frame.pixel(0, FButtonPicture.Height() - 1);
}

// ---- Painting ----

QImage TECImageTrack::PaintImage(const TRect& Clip)
{
    const int w = width(), h = height();
    QImage image(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
    image.fill(ToQColor(FColor));
    {
        // The inner block ends the canvas's life before OnPaint receives the image.
        TQtCanvas canvas(&image);
        canvas.IntersectClipRect(Clip);
        auto draw = [&](const TPicture& picture, int x, int y) {
            if (!picture.Empty() && RectVisible(canvas, Bounds(x, y, picture.Width(), picture.Height())))
                picture.Draw(canvas, x, y, true);
        };
        const TPicture& first = FFirstTrackPicture;
        const TPicture& center = FCenterTrackPicture;
        const TPicture& last = FLastTrackPicture;
        if (!Vertical()) {
            draw(first, 0, (h - first.Height()) / 2);
            const int left = first.Width(), right = w - last.Width();
            // A zero width would loop forever. The last tile may run past the right edge of the
            // centre part: with a width of 100, end pictures of 10 and a centre of 30, tiles start
            // at 10, 40 and 70, and the last picture is then drawn over from 90.
            if (center.Width() > 0)
                for (int x = left; x < right; x += center.Width()) draw(center, x, (h - center.Height()) / 2);
            draw(last, right, (h - last.Height()) / 2);
        } else {
            draw(first, (w - first.Width()) / 2, 0);
            const int top = first.Height(), bottom = h - last.Height();
            if (center.Height() > 0)
                for (int y = top; y < bottom; y += center.Height()) draw(center, (w - center.Width()) / 2, y);
            draw(last, (w - last.Width()) / 2, bottom);
        }
        if (!FButtonPicture.Empty()) {
            const QImage thumb = TransparentBitmap(DrawThumbFrame());
            const int c = PaintedCenter();
            int x, y;
            if (!Vertical()) {
                x = FMax == FMin ? 0 : c - FButtonWidth / 2;
                y = (h - thumb.height()) / 2;
            } else {
                x = (w - thumb.width()) / 2;
                y = FMax == FMin ? 0 : c - FButtonHeight / 2;
            }
            if (RectVisible(canvas, Bounds(x, y, thumb.width(), thumb.height()))) DrawImage(canvas, x, y, thumb);
        }
    }
    if (OnPaint) OnPaint(this, image);
    return image;
}

void TECImageTrack::paintEvent(QPaintEvent* event)
{
    const QRect area = event->rect();
    // QRect::right() and bottom() name the last pixel inside, while TRect takes the edge after it.
    const QImage image = PaintImage({area.left(), area.top(), area.right() + 1, area.bottom() + 1});
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

// ---- Mouse ----

void TECImageTrack::SetHot(int Value)
{
    if (Value == FHot) return;
    FHot = Value;
    InvalidateRect(ThumbRect());
}

void TECImageTrack::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        if (OnMouseDown) OnMouseDown(this, event->button(), event->modifiers(), p.x(), p.y());
        return;
    }
    FPressed = true;
    const int along = Vertical() ? p.y() : p.x();
    if (FStyle == itsTrack) {
        // Max - Min + 1 gives the positions equal shares of the travel. With range 0..100, offset
        // 10 and travel 180, a press at 100 gives 101 * 90 / 180 = 50; a press at 190 gives 101,
        // which SetPosition clamps to 100.
        const int travel = Extent() - FLeftOffset - FRightOffset;
        // A track without room for the thumb's travel has no position to point at.
        if (travel > 0)
            SetPosition(static_cast<int>(static_cast<int64_t>(FMax - FMin + 1) * (along - FLeftOffset) / travel) +
                        FMin);
    } else {
        // Moves the thumb just far enough for its edge to meet the pointer: with half 10, no
        // offset and position 50, a press at 80 gives 70. A press within the thumb's length
        // changes nothing.
        const int half = (Vertical() ? FButtonHeight : FButtonWidth) / 2;
        if (along < FPosition - half)
            SetPosition(along + half - FLeftOffset);
        else if (along > FPosition + half)
            SetPosition(along - half - FLeftOffset);
    }
    if (OnMouseDown) OnMouseDown(this, event->button(), event->modifiers(), p.x(), p.y());
    // Tested after the jump, so a press on the bare track can go straight on as a drag once the
    // thumb lies under the pointer.
    if (IsOverThumb(p.x(), p.y())) {
        FDragging = true;
        FLast = p;
        const TRect r = ThumbRect();
        // Added to a later pointer position, this gives the corner the thumb would have there, so
        // it does not jump to the pointer.
        FGrab = QPoint(r.Left - p.x(), r.Top - p.y());
    }
}

void TECImageTrack::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // A drag keeps the thumb hot even when the pointer slips off it.
    SetHot(FDragging || (FMouseInside && IsOverThumb(p.x(), p.y())) ? 1 : 0);
    if (FDragging && !(width() == FButtonWidth && height() == FButtonHeight)) {
        if (FStyle == itsTrack) {
            const int64_t span = FMax - FMin + 1;
            if (!Vertical() && p.x() != FLast.x()) {
                const int travel = width() - FLeftOffset - FRightOffset;
                if (travel > 0) SetPosition(static_cast<int>(span * (p.x() + FGrab.x()) / travel) + FMin);
            } else if (Vertical() && p.y() != FLast.y()) {
                const int travel = height() - FLeftOffset - FRightOffset;
                if (travel > 0) SetPosition(static_cast<int>(span * (p.y() + FGrab.y()) / travel) + FMin);
            }
        } else {
            // A relative step from the last point, which is why FLast is updated at the end of
            // each move.
            SetPosition(FPosition + (Vertical() ? p.y() - FLast.y() : p.x() - FLast.x()));
        }
    }
    FLast = p;
    if (OnMouseMove) OnMouseMove(this, event->modifiers(), p.x(), p.y());
}

void TECImageTrack::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // Runs before the drag is cleared, so a handler still sees Dragging() as it was.
    if (OnMouseUp) OnMouseUp(this, event->button(), event->modifiers(), p.x(), p.y());
    if (event->button() != Qt::LeftButton) return;
    FDragging = false;
    SetHot(IsOverThumb(p.x(), p.y()) ? 1 : 0);
    // A click needs both a left press taken by this control and a release inside it.
    if (FPressed && rect().contains(p) && OnClick) OnClick(this);
    FPressed = false;
}

void TECImageTrack::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends a double click in place of the second press, so the press handling has to run here
    // for that click to move or drag the thumb.
    mousePressEvent(event);
    if (OnDblClick) OnDblClick(this);
}

void TECImageTrack::enterEvent(QEnterEvent* event)
{
    // A disabled control does not record the entry, and without it mouseMoveEvent leaves the thumb
    // unlit unless it is being dragged.
    if (!isEnabled() || FMouseInside) return;
    FMouseInside = true;
    const QPoint p = event->position().toPoint();
    SetHot(IsOverThumb(p.x(), p.y()) ? 1 : 0);
}

void TECImageTrack::leaveEvent(QEvent*)
{
    if (!isEnabled() || !FMouseInside) return;
    FMouseInside = false;
    SetHot(0);
}
