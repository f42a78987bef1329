/*
 * Hosts a strip control inside a bevelled frame. The strip knows only its client area: FrameWidth
 * is subtracted from mouse positions on the way in and added to rectangles and bar places on the
 * way out. One flag, FDirty, marks the whole image as out of date; PaintImage then has the strip
 * redraw all of it, and paintEvent copies the image and draws the bevels around it. Changes of
 * size or frame refit the image before the strip is told.
 */
#include "score/ui/QtLaneStrip.h"

#include "platform/qt/QtCanvas.h"
#include "score/ui/QtInput.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>
#include <exception>

// Takes ownership of the control, which must not be null because the body uses it at once. The
// bars are connected before the strip gets its host, since host calls work on them.
TQtLaneStrip::TQtLaneStrip(std::unique_ptr<TCvStripControl> Control, QWidget* parent)
    : QWidget(parent),
      FHorz(new QScrollBar(Qt::Horizontal, this)),
      FVert(new QScrollBar(Qt::Vertical, this)),
      FStrip(std::move(Control))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    resize(100, 100);
    ConnectBar(FHorz, FStrip->HorzScrollBar());
    ConnectBar(FVert, FStrip->VertScrollBar());
    FStrip->SetHost(this);
}

// The strip is destroyed after this body and must not keep a pointer to the window until then.
TQtLaneStrip::~TQtLaneStrip() { FStrip->SetHost(nullptr); }

// Frame -------------------------------------------------------------------------

int TQtLaneStrip::FrameWidth() const
{
    // Each bevel present adds its width: two bevels of width 1 make a frame of 2 pixels, a single
    // one makes 1, and bkNone makes 0 whatever the bevels are.
    if (FBevelKind == bkNone) return 0;
    return ((FBevelInner != bvNone ? 1 : 0) + (FBevelOuter != bvNone ? 1 : 0)) * FBevelWidth;
}

// A new frame changes the client area without resizing the widget, so no resize event comes and
// its steps are done here. FDirty is set explicitly because FitImage sets it only when it makes a
// new image.
void TQtLaneStrip::FrameChanged()
{
    FitImage();
    FStrip->WMSize();
    FDirty = true;
    update();
}

void TQtLaneStrip::SetBevelKind(TBevelKind Value)
{
    FBevelKind = Value;
    FrameChanged();
}

void TQtLaneStrip::SetBevelInner(TPanelBevel Value)
{
    FBevelInner = Value;
    FrameChanged();
}

void TQtLaneStrip::SetBevelOuter(TPanelBevel Value)
{
    FBevelOuter = Value;
    FrameChanged();
}

void TQtLaneStrip::SetBevelWidth(int Value)
{
    // Turning a bevel off is done with bvNone or bkNone, not with a width of 0.
    FBevelWidth = std::max(Value, 1);
    FrameChanged();
}

// Host --------------------------------------------------------------------------

int TQtLaneStrip::ClientWidth() const { return std::max(width() - 2 * FrameWidth(), 0); }
// A widget smaller than its frame has an empty client area, not a negative one: height 3 with a
// frame of 2 gives 0 instead of -1.
int TQtLaneStrip::ClientHeight() const { return std::max(height() - 2 * FrameWidth(), 0); }

// The rectangle limits only what is copied to the screen; the strip itself is repainted whole, so
// no region is kept.
void TQtLaneStrip::InvalidateRect(const TRect& R, bool /*Erase*/)
{
    if (R.IsEmpty()) return;
    FDirty = true;
    const int f = FrameWidth();
    update(QRect(R.Left + f, R.Top + f, R.Width(), R.Height()));
}

void TQtLaneStrip::Update()
{
    // Without a pending change the image is already current. Otherwise it is brought up to date
    // before this returns, even though the screen follows later.
    if (!FDirty) return;
    PaintImage();
    // Shown at the next paint: repaint() would paint the main window's other
    // pending regions now, the score view's while an edit is under way too.
    update();
}

QScrollBar* TQtLaneStrip::BarOf(const TScrollBar& Bar) const
{
    return &Bar == &FStrip->HorzScrollBar() ? FHorz : FVert;
}

// Hands the actions of a Qt bar to the strip's bar and then sets the slider to the position the
// strip settled on, which Qt adopts as the value after the signal. Bar is captured by reference
// and must live as long as the connection; the strip that owns it stays with this window.
void TQtLaneStrip::ConnectBar(QScrollBar* Q, TScrollBar& Bar)
{
    Q->setFocusPolicy(Qt::NoFocus);
    connect(Q, &QAbstractSlider::actionTriggered, this, [this, Q, &Bar](int action) {
        TScrollCode code;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: code = scLineDown; break;
        case QAbstractSlider::SliderSingleStepSub: code = scLineUp; break;
        case QAbstractSlider::SliderPageStepAdd: code = scPageDown; break;
        case QAbstractSlider::SliderPageStepSub: code = scPageUp; break;
        case QAbstractSlider::SliderToMinimum: code = scTop; break;
        case QAbstractSlider::SliderToMaximum: code = scBottom; break;
        case QAbstractSlider::SliderMove: code = scTrack; break;
        default: return;
        }
        // Stops ScrollBarChanged from setting the value while Qt is still in the middle of this
        // action.
        FInAction = true;
        Bar.Scroll(code, Q->sliderPosition());
        FInAction = false;
        Q->setSliderPosition(Bar.Position());
    });
}

// The strip places its bars in client coordinates, so the frame is added to their position but not
// to their size. The range comes before the value, which Qt clamps to it: Min 0, Max 500 and
// PageSize 100 allow values from 0 to 400.
void TQtLaneStrip::ScrollBarChanged(TScrollBar& Bar)
{
    QScrollBar* q = BarOf(Bar);
    const int f = FrameWidth();
    q->setGeometry(Bar.Left() + f, Bar.Top() + f, std::max(Bar.Width(), 0), std::max(Bar.Height(), 0));
    q->setRange(Bar.Min(), std::max(Bar.Min(), Bar.Max() - Bar.PageSize()));
    q->setPageStep(std::max(Bar.PageSize(), 1));
    q->setSingleStep(Bar.SmallChange());
    if (!FInAction) q->setValue(Bar.Position());
    q->setVisible(Bar.Visible());
}

// Draws straight into the image without a full paint. FDirty is left as it is, so if it was set,
// the next paint redraws the strip over this drawing.
void TQtLaneStrip::DrawOnWindow(const TRect& Changed, const std::function<void(TCanvas&)>& Draw)
{
    FitImage();
    {
        TQtCanvas canvas(&FImage);
        Draw(canvas);
    }
    const int f = FrameWidth();
    if (!Changed.IsEmpty()) update(QRect(Changed.Left + f, Changed.Top + f, Changed.Width(), Changed.Height()));
}

// Gives client coordinates, which are negative when the pointer is on the frame or beyond it at
// the left or top.
TPoint TQtLaneStrip::PointerPosition() const
{
    const QPoint p = mapFromGlobal(QCursor::pos());
    return {p.x() - FrameWidth(), p.y() - FrameWidth()};
}

void TQtLaneStrip::SetPointerShape(TCursor Shape)
{
    // Only the two sizing shapes are told apart; any other shape shows as the arrow.
    setCursor(QCursor(Shape == crSizeNS ? Qt::SizeVerCursor : Shape == crSizeWE ? Qt::SizeHorCursor : Qt::ArrowCursor));
}

// Painting ----------------------------------------------------------------------

void TQtLaneStrip::FitImage()
{
    const qreal ratio = devicePixelRatioF();
    // The image covers the client area only, in device pixels: 200 by 50 at a ratio of 2 gives 400
    // by 100. At least 1 by 1 is needed, as an empty image cannot be painted on.
    const QSize size = QSize(std::max(ClientWidth(), 1), std::max(ClientHeight(), 1)) * ratio;
    if (FImage.size() == size && FImage.devicePixelRatio() == ratio) return;
    FImage = QImage(size, QImage::Format_RGB32);
    FImage.setDevicePixelRatio(ratio);
    FImage.fill(Qt::white);
    FDirty = true;
}

void TQtLaneStrip::PaintImage()
{
    FitImage();
    // Cleared after FitImage, which may set it, and before the paint, so that an invalidation made
    // while painting asks for another one. A paint that throws is not tried again until something
    // sets the flag anew.
    FDirty = false;
    try {
        TQtCanvas canvas(&FImage);
        FStrip->Paint(canvas);
    } catch (const std::exception& e) {
        qWarning("Painting a lane strip failed: %s", e.what());
    }
}

void TQtLaneStrip::paintEvent(QPaintEvent* /*event*/)
{
    if (FDirty) PaintImage();
    QPainter painter(this);
    const int f = FrameWidth();
    // The image carries its device-pixel ratio, so Qt draws it at client size and only the offset
    // of the frame is needed.
    painter.drawImage(QPoint(f, f), FImage);
    // The bevels, outer first: lowered ones dark at the top and left.
    QRect r = rect();
    // Skipped bevels leave r untouched, and each drawn line shrinks it by one pixel, so the bevels
    // take up exactly FrameWidth pixels. With two bevels of width 1, the outer one lies at offset
    // 0 and the inner one at offset 1.
    for (TPanelBevel bevel : {FBevelOuter, FBevelInner}) {
        if (FBevelKind == bkNone || bevel == bvNone) continue;
        const QColor dark = bevel == bvLowered ? QColor(128, 128, 128) : QColor(255, 255, 255);
        const QColor light = bevel == bvLowered ? QColor(255, 255, 255) : QColor(128, 128, 128);
        for (int k = 0; k < FBevelWidth; ++k) {
            painter.setPen(dark);
            painter.drawLine(r.left(), r.top(), r.right(), r.top());
            painter.drawLine(r.left(), r.top(), r.left(), r.bottom());
            // Drawn after the dark lines, so the bottom left and top right corner pixels take this
            // colour.
            painter.setPen(light);
            painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
            painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
            r.adjust(1, 1, -1, -1);
        }
    }
}

void TQtLaneStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitImage();
    FDirty = true;
    // Comes last, so that the strip finds an image of the new size if it draws in response.
    FStrip->WMSize();
}

void TQtLaneStrip::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    FStrip->WMSetFocus();
}

void TQtLaneStrip::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    FStrip->WMKillFocus();
}

// Input -------------------------------------------------------------------------

void TQtLaneStrip::keyPressEvent(QKeyEvent* event)
{
    uint16_t key = QtVirtualKey(*event);
    try {
        // Nothing reads key after this call, so the typed characters follow even if KeyDown
        // changes it. The text is split into whole code points, so a character outside the basic
        // plane arrives as one KeyPress, not two.
        FStrip->KeyDown(key, QtShiftState(event->modifiers()));
        // The characters the key typed; the Delete key types none.
        for (char32_t c : event->text().toUcs4())
            if (c != 0x7F) FStrip->KeyPress(c);
    } catch (const std::exception& e) {
        qWarning("A key of a lane strip failed: %s", e.what());
    }
    event->accept();
}

void TQtLaneStrip::keyReleaseEvent(QKeyEvent* event)
{
    uint16_t key = QtVirtualKey(*event);
    FStrip->KeyUp(key, QtShiftState(event->modifiers()));
    event->accept();
}

void TQtLaneStrip::MouseButton(QMouseEvent* event, bool Press)
{
    TMouseButton button;
    switch (event->button()) {
    case Qt::LeftButton: button = mbLeft; break;
    case Qt::RightButton: button = mbRight; break;
    case Qt::MiddleButton: button = mbMiddle; break;
    default: event->ignore(); return;
    }
    const TShiftState shift = QtShiftState(event->modifiers(), event->buttons());
    // A click on the frame is passed on too, with coordinates outside the client area: (1, 1) with
    // a frame of 2 becomes (-1, -1).
    const QPoint p = event->position().toPoint() - QPoint(FrameWidth(), FrameWidth());
    try {
        if (Press)
            FStrip->MouseDown(button, shift, p.x(), p.y());
        else
            FStrip->MouseUp(button, shift, p.x(), p.y());
    } catch (const std::exception& e) {
        qWarning("A mouse click in a lane strip failed: %s", e.what());
    }
    event->accept();
}

void TQtLaneStrip::mousePressEvent(QMouseEvent* event) { MouseButton(event, true); }
// The strip gets the second press of a double click as an ordinary press, without a double-click
// flag.
void TQtLaneStrip::mouseDoubleClickEvent(QMouseEvent* event) { MouseButton(event, true); }
void TQtLaneStrip::mouseReleaseEvent(QMouseEvent* event) { MouseButton(event, false); }

void TQtLaneStrip::mouseMoveEvent(QMouseEvent* event)
{
    // During a drag Qt keeps sending moves from outside the widget, so the position can be
    // negative or past the client size.
    const QPoint p = event->position().toPoint() - QPoint(FrameWidth(), FrameWidth());
    try {
        FStrip->MouseMove(QtShiftState(event->modifiers(), event->buttons()), p.x(), p.y());
    } catch (const std::exception& e) {
        qWarning("A mouse move in a lane strip failed: %s", e.what());
    }
    event->accept();
}
