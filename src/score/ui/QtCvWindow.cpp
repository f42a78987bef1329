/*
 * Sits between Qt and FView and translates in both directions: events become calls on the view
 * with its own key, button and scroll codes, and the view's host calls become updates, bar
 * settings and pointer shapes. FInvalid gathers the widget area whose pixels are out of date;
 * PaintInvalid has the view draw that area into FImage, and paintEvent copies the image to the
 * screen. FInAction links the scroll bar handlers with ScrollBarChanged, so that a bar is not
 * reset while its own action is being handled. Exceptions thrown while painting or handling
 * presses, typed text, the wheel and the mouse are logged here and go no further into Qt's event
 * loop.
 */
#include "score/ui/QtCvWindow.h"

#include "controls/ECFormLanguage.h"
#include "platform/qt/QtCursors.h"
#include "score/model/ScoreMessages.h"

#include "platform/qt/QtCanvas.h"
#include "score/ui/QtInput.h"

#include <QCursor>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <exception>

TQtCvWindow::TQtCvWindow(QWidget* parent)
    : QWidget(parent),
      FHorz(new QScrollBar(Qt::Horizontal, this)),
      FVert(new QScrollBar(Qt::Vertical, this))
{
    // Paint covers every pixel of the image; nothing is erased before it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Input methods commit their text to the view as typed characters.
    setAttribute(Qt::WA_InputMethodEnabled);
    // Moves without a button reach the view too (hover cursors, hints, insert feedback).
    setMouseTracking(true);
    // Both bars are ready before the view gets its host, because host calls reach straight for
    // FHorz and FVert.
    ConnectBar(FHorz);
    ConnectBar(FVert);
    FView.SetHost(this);
}

TQtCvWindow::~TQtCvWindow()
{
    // The play thread ends before the window it posts to.
    FView.Stop();
    // The view is a member and outlives this body, so it must let go of the window before the
    // window is taken down.
    FView.SetHost(nullptr);
}

// Queues the work rather than doing it, so a call from another thread returns at once and
// ProcessPosted runs on the window's own thread. With the window as context, Qt drops a call still
// queued when the window is destroyed.
void TQtCvWindow::PostedCallsWaiting()
{
    QMetaObject::invokeMethod(
        this, [this] { FView.ProcessPosted(); }, Qt::QueuedConnection);
}

// Compares addresses, so the argument must be one of the view's own two bars; whatever is not the
// horizontal one counts as vertical.
QScrollBar* TQtCvWindow::BarOf(const TScrollBar& bar) const { return &bar == &FView.HorzScrollBar() ? FHorz : FVert; }

TScrollBar& TQtCvWindow::ViewBarOf(const QScrollBar* bar)
{
    return bar == FHorz ? FView.HorzScrollBar() : FView.VertScrollBar();
}

// Routes the user's actions on a Qt bar to the view's bar. Qt emits actionTriggered after moving
// sliderPosition but before adopting it as the value, which leaves room to replace it with the
// position the view chose.
void TQtCvWindow::ConnectBar(QScrollBar* q)
{
    // A click on a bar leaves the keyboard focus where it is, so keys keep going to the score.
    q->setFocusPolicy(Qt::NoFocus);
    q->installEventFilter(this);
    // The view decides where a step, a page or the thumb takes the bar.
    connect(q, &QAbstractSlider::actionTriggered, this, [this, q](int action) {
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
        TScrollBar& bar = ViewBarOf(q);
        // While this is set, ScrollBarChanged leaves the Qt value alone; otherwise the view's
        // answer would move the slider in the middle of Qt's own action.
        FInAction = true;
        bar.Scroll(code, q->sliderPosition());
        FInAction = false;
        // Qt takes this as the new value once the handler returns, so the thumb lands where the
        // view stopped, even if that differs from Qt's own step.
        q->setSliderPosition(bar.Position());
    });
    connect(q, &QAbstractSlider::sliderReleased, this, [this, q] {
        TScrollBar& bar = ViewBarOf(q);
        // Letting go of the thumb sends the final position first and then the end of the scroll,
        // so the view knows the resting place before it is told that scrolling is over.
        bar.Scroll(scPosition, q->sliderPosition());
        bar.Scroll(scEndScroll);
    });
}

// Watches the bars for presses, which their slider signals do not report as such. The press is
// only observed: the base class result is returned, so the bar still handles it.
bool TQtCvWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && (watched == FHorz || watched == FVert)) {
        TScrollBar& bar = ViewBarOf(static_cast<QScrollBar*>(watched));
        if (bar.OnMouseDown) bar.OnMouseDown(&bar);
    }
    return QWidget::eventFilter(watched, event);
}

// Copies the state of a view's bar to its Qt bar. The range is set before the value because Qt
// clamps a value to the current range. With Min 0, Max 1000 and PageSize 200 the range is 0 to
// 800; with Max 100 and PageSize 150 it shrinks to 0 to 0 instead of turning negative.
void TQtCvWindow::ScrollBarChanged(TScrollBar& Bar)
{
    QScrollBar* q = BarOf(Bar);
    q->setGeometry(Bar.Left(), Bar.Top(), std::max(Bar.Width(), 0), std::max(Bar.Height(), 0));
    // The platform bar's range Max with a page of PageSize reaches Max - PageSize.
    q->setRange(Bar.Min(), std::max(Bar.Min(), Bar.Max() - Bar.PageSize()));
    // Qt also sizes the thumb by the page step, so it is kept above zero.
    q->setPageStep(std::max(Bar.PageSize(), 1));
    q->setSingleStep(Bar.SmallChange());
    if (!FInAction) q->setValue(Bar.Position());
    q->setToolTip(Bar.ShowHint() ? QString::fromStdString(Bar.Hint()) : QString());
    q->setVisible(Bar.Visible());
}

void TQtCvWindow::ShowScrollBarHint(TScrollBar& Bar)
{
    QScrollBar* q = BarOf(Bar);
    QToolTip::showText(QCursor::pos(), QString::fromStdString(Bar.Hint()), q);
}

void TQtCvWindow::ShowHintAt(TPoint P, const std::string& Text)
{
    if (Text.empty())
        QToolTip::hideText();
    else
        QToolTip::showText(mapToGlobal(QPoint(P.X, P.Y)), QString::fromStdString(Text), this);
}

void TQtCvWindow::ShowMessage(const std::string& Text, const TMessageRef& Ref)
{
    // Shown once the layout that asked for it is over; dropped with the window.
    const std::string translated = Ref.Index >= 0 ? TECFormLanguage::FormMessage(Ref.Record, Ref.Index) : "";
    // A translation is used only when Ref has an index of 0 or more and its text is not empty.
    // Only that translation has its placeholders filled from Ref.Args; Text is shown as it came.
    const QString text =
        QString::fromStdString(translated.empty() ? Text : ScoreMessages::FillPlaceholders(translated, Ref.Args));
    // The text is captured by value, since the arguments may be gone when the timer fires.
    QTimer::singleShot(0, this, [this, text] { QMessageBox::information(this, window()->windowTitle(), text); });
}

TPoint TQtCvWindow::PointerPosition() const
{
    const QPoint p = mapFromGlobal(QCursor::pos());
    return {p.x(), p.y()};
}

void TQtCvWindow::SetPointerShape(TCursor Shape) { setCursor(QtCursorOf(Shape)); }

// Only records the area and schedules a paint, so several calls merge into one later call of the
// view's Paint.
void TQtCvWindow::InvalidateRect(const TRect& R, bool /*Erase*/)
{
    const QRect r(R.Left, R.Top, R.Width(), R.Height());
    if (r.isEmpty()) return;
    FInvalid += r;
    update(r);
}

// Lets the view draw outside a regular paint. Changed is only copied to the screen and not added
// to FInvalid, so the view is not asked to paint over what it has just drawn.
void TQtCvWindow::DrawOnWindow(const TRect& Changed, const std::function<void(TCanvas&)>& Draw)
{
    FitImage();
    {
        // The inner scope ends the canvas, and with it the drawing on the image, before the update
        // is requested.
        TQtCanvas canvas(&FImage);
        Draw(canvas);
    }
    const QRect r(Changed.Left, Changed.Top, Changed.Width(), Changed.Height());
    if (!r.isEmpty()) update(r);
}

void TQtCvWindow::Update()
{
    // Copied first because PaintInvalid empties FInvalid, and repaint still needs to know which
    // area to show at once.
    const QRegion region = FInvalid;
    PaintInvalid();
    repaint(region);
}

// Keeps the image at the widget's size in device pixels: 300 by 200 at a ratio of 1.5 gives 450 by
// 300. Sizes below 1 are raised to 1, as an empty QImage cannot be painted on. A new image holds
// none of the old pixels, so the whole widget becomes invalid.
void TQtCvWindow::FitImage()
{
    const qreal ratio = devicePixelRatioF();
    const QSize size = QSize(std::max(width(), 1), std::max(height(), 1)) * ratio;
    if (FImage.size() == size && FImage.devicePixelRatio() == ratio) return;
    FImage = QImage(size, QImage::Format_RGB32);
    FImage.setDevicePixelRatio(ratio);
    FImage.fill(Qt::white);
    FInvalid = QRegion(rect());
}

void TQtCvWindow::PaintInvalid()
{
    FitImage();
    if (FInvalid.isEmpty()) return;
    // The view gets one rectangle, not the region. Two 10 pixel squares at opposite corners of a
    // 100 pixel area therefore cause the full 100 by 100 to be painted.
    const QRect r = FInvalid.boundingRect();
    // Cleared before painting, so that areas invalidated during the paint stay recorded for the
    // next one, and a paint that throws is not repeated at every later event.
    FInvalid = QRegion();
    try {
        TQtCanvas canvas(&FImage);
        // QRect's right and bottom are the last pixels inside, while TRect's edges lie one past
        // them: x 10 with width 5 has right 14 and is passed as 15.
        FView.Paint(canvas, Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1));
    } catch (const std::exception& e) {
        qWarning("Painting the score view failed: %s", e.what());
    }
}

void TQtCvWindow::paintEvent(QPaintEvent* event)
{
    PaintInvalid();
    QPainter painter(this);
    const QRect r = event->rect();
    const qreal ratio = FImage.devicePixelRatio();
    // The source rectangle is in image pixels, hence the ratio: at 1.5, widget x 10 reads from
    // image x 15.
    painter.drawImage(r, FImage, QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio));
}

void TQtCvWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitImage();
    // Replaces the old region, which may reach beyond the new edges. This and the image are
    // settled before the view hears of the size, since it may call back into the host.
    FInvalid = QRegion(rect());
    FView.WMSize();
}

void TQtCvWindow::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    FView.WMSetFocus();
}

void TQtCvWindow::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    FView.WMKillFocus();
}

void TQtCvWindow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    FView.CMMouseEnter();
}

void TQtCvWindow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    FView.CMMouseLeave();
}

void TQtCvWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) FView.CMEnabledChanged(isEnabled());
}

bool TQtCvWindow::event(QEvent* event)
{
    // Reporting the event as handled keeps Qt from showing a tooltip while hints are off.
    if (event->type() == QEvent::ToolTip && !FShowHint) return true;
    return QWidget::event(event);
}

void TQtCvWindow::keyPressEvent(QKeyEvent* event)
{
    // One event carries both the key and its text: the key first, then each
    // UTF-16 unit of the text as a typed character.
    const TShiftState shift = QtShiftState(event->modifiers());
    uint16_t key = QtVirtualKey(*event);
    // If KeyDown throws, the characters of the same press are dropped with it.
    try {
        FView.KeyDown(key, shift);
        for (const QChar c : event->text()) FView.WMChar(c.unicode(), shift & ssCtrl);
    } catch (const std::exception& e) {
        qWarning("A key of the score view failed: %s", e.what());
    }
    event->accept();
}

void TQtCvWindow::keyReleaseEvent(QKeyEvent* event)
{
    uint16_t key = QtVirtualKey(*event);
    FView.KeyUp(key, QtShiftState(event->modifiers()));
    event->accept();
}

void TQtCvWindow::inputMethodEvent(QInputMethodEvent* event)
{
    try {
        // Only committed text is passed on, not the text still being composed. The event carries
        // no modifiers, so Ctrl is reported as not held.
        for (const QChar c : event->commitString()) FView.WMChar(c.unicode(), false);
    } catch (const std::exception& e) {
        qWarning("Text input of the score view failed: %s", e.what());
    }
    event->accept();
}

void TQtCvWindow::wheelEvent(QWheelEvent* event)
{
    const TShiftState shift = QtShiftState(event->modifiers(), event->buttons());
    // With Alt held some platforms report the vertical wheel as horizontal.
    const QPoint angle = event->angleDelta();
    // The vertical angle wins; the horizontal one counts only with Alt. An angle of (120, 0) gives
    // 120 with Alt and 0 without.
    const int delta = angle.y() != 0 ? angle.y() : (shift & ssAlt) ? angle.x() : 0;
    const QPoint p = event->position().toPoint();
    bool handled = false;
    if (delta != 0) {
        try {
            handled = FView.WheelTurn(shift, delta, TPoint{p.x(), p.y()});
        } catch (const std::exception& e) {
            qWarning("A wheel turn in the score view failed: %s", e.what());
        }
    }
    // A turn the view did not use stays unaccepted, so Qt can offer it to the parent widget.
    event->setAccepted(handled);
}

void TQtCvWindow::MouseButton(QMouseEvent* event, bool Press, TShiftState Extra)
{
    TMouseButton button;
    switch (event->button()) {
    case Qt::LeftButton: button = mbLeft; break;
    case Qt::RightButton: button = mbRight; break;
    case Qt::MiddleButton: button = mbMiddle; break;
    // Other buttons have no counterpart in the view, so their events are left to the parent.
    default: event->ignore(); return;
    }
    // A press reports the buttons held with it; a release those still held.
    const TShiftState shift = QtShiftState(event->modifiers(), event->buttons()) | Extra;
    const QPoint p = event->position().toPoint();
    try {
        if (Press)
            FView.MouseDown(button, shift, p.x(), p.y());
        else
            FView.MouseUp(button, shift, p.x(), p.y());
    } catch (const std::exception& e) {
        qWarning("A mouse click in the score view failed: %s", e.what());
    }
    event->accept();
}

void TQtCvWindow::mousePressEvent(QMouseEvent* event) { MouseButton(event, true, 0); }

// Qt sends this in place of the second press of a double click, so it must count as a press too,
// or the view would get a release without one.
void TQtCvWindow::mouseDoubleClickEvent(QMouseEvent* event) { MouseButton(event, true, ssDouble); }

void TQtCvWindow::mouseReleaseEvent(QMouseEvent* event) { MouseButton(event, false, 0); }

void TQtCvWindow::mouseMoveEvent(QMouseEvent* event)
{
    // Mouse tracking is on, so this also runs with no button held; the flags tell the view whether
    // it is a drag.
    const QPoint p = event->position().toPoint();
    try {
        FView.MouseMove(QtShiftState(event->modifiers(), event->buttons()), p.x(), p.y());
    } catch (const std::exception& e) {
        qWarning("A mouse move in the score view failed: %s", e.what());
    }
    event->accept();
}
