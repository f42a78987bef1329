/*
 * Moves a control with the mouse and docks it into a notebook that accepts it. BeginDrag puts a
 * single TDockDragger into Current, and that object watches the application's events: moves go to
 * Track, which picks the site and places the frame, a release goes on to Drop, and Esc ends the
 * drag. Since the drag is ended from inside its own event filter, EndCurrent empties Current at
 * once but leaves the object to be deleted later.
 */
#include "controls/DockDrag.h"

#include "controls/ECPageControl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QRubberBand>
#include <QWidget>

#include <cstdlib>
#include <memory>

TDragKind DragKind(const QWidget* Control)
{
    // A control without the property reads as 0, which is dkDrag, so dock dragging has to be
    // switched on with SetDragKind.
    return Control && Control->property("DragKind").toInt() == dkDock ? dkDock : dkDrag;
}

void SetDragKind(QWidget* Control, TDragKind Kind)
{
    if (Control) Control->setProperty("DragKind", static_cast<int>(Kind));
}

QEvent::Type TEndDockEvent::EventType()
{
    // Registered once, on first use; every later call returns the same number, so receivers can
    // compare against it.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

namespace {

class TDockDragger : public QObject {
public:
    TDockDragger(QWidget* Control, QPoint Start, int Threshold)
        : FControl(Control),
          FStart(Start),
          FThreshold(Threshold),
          FOffset(Control->geometry().topLeft() - Start)
    {
        qApp->installEventFilter(this);
    }
    ~TDockDragger() override { qApp->removeEventFilter(this); }

    bool Started() const { return FStarted; }
    QRect Outline() const { return FStarted ? FOutline : QRect(); }

protected:
    bool eventFilter(QObject*, QEvent* Event) override;

private:
    void Track(QPoint P);
    void Drop(QPoint P);
    TECPageControl* SiteAt(QPoint P) const;

    QPointer<QWidget> FControl;
    QPoint FStart;
    int FThreshold;
    QPoint FOffset; // from the start point to the control's top-left
    bool FStarted = false;
    QRect FOutline;
    QPointer<TECPageControl> FSite; // the site that accepts the control at the mouse
    std::unique_ptr<QRubberBand> FFrame;
};

std::unique_ptr<TDockDragger> Current;

// Ends the drag after the event that ended it has been handled.
void EndCurrent()
{
    // A new drag can begin right away, while the old object stays alive until the event loop runs,
    // because its eventFilter may still be on the call stack.
    if (Current) Current.release()->deleteLater();
}

TECPageControl* TDockDragger::SiteAt(QPoint P) const
{
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* site = dynamic_cast<TECPageControl*>(widget);
        // A site inside the dragged control is passed over, since the control cannot be docked
        // into its own child.
        if (!site || !site->DockSite() || !site->isVisible() || (FControl && FControl->isAncestorOf(site))) continue;
        if (QRect(site->mapToGlobal(QPoint(0, 0)), site->size()).contains(P)) return site;
    }
    return nullptr;
}

void TDockDragger::Track(QPoint P)
{
    if (!FStarted) {
        // Waits only while both distances are below the threshold: with 5, a move of (5, 0) starts
        // the drag. Once started, going back to the start point does not undo it.
        if (std::abs(P.x() - FStart.x()) < FThreshold && std::abs(P.y() - FStart.y()) < FThreshold) return;
        FStarted = true;
    }
    // Chosen afresh on each move, so a site the mouse has left, or one that now refuses, is not
    // docked into on release.
    FSite = nullptr;
    // If the control's corner was at (90, 80) and the drag began at (100, 100), the offset is
    // (-10, -20), and the mouse at (150, 150) puts the outline at (140, 130).
    FOutline = QRect(P + FOffset, FControl->size());
    if (TECPageControl* site = SiteAt(P)) {
        bool accept = true;
        const TRect rect = site->DockOver(FControl, P.x(), P.y(), accept);
        if (accept) {
            FSite = site;
            FOutline = QRect(rect.Left, rect.Top, rect.Width(), rect.Height());
        }
    }
    if (!FFrame) FFrame = std::make_unique<QRubberBand>(QRubberBand::Rectangle);
    FFrame->setGeometry(FOutline);
    FFrame->show();
}

void TDockDragger::Drop(QPoint P)
{
    FFrame.reset();
    QWidget* target = nullptr;
    if (FSite) {
        FSite->DockClient(FControl, Rect(0, 0, FSite->width(), FSite->height()));
        target = FSite;
    }
    // Sent after docking, and also when no site took the control; the target is then nil.
    TEndDockEvent end(target, P.x(), P.y());
    QApplication::sendEvent(FControl, &end);
}

bool TDockDragger::eventFilter(QObject*, QEvent* Event)
{
    // A finished dragger stays installed as a filter until it is deleted, and must not react to
    // events in that time.
    if (Current.get() != this) return false;
    // The control may be destroyed during the drag; the drag then ends without a drop.
    if (!FControl) {
        EndCurrent();
        return false;
    }
    switch (Event->type()) {
    case QEvent::MouseMove: {
        Track(static_cast<QMouseEvent*>(Event)->globalPosition().toPoint());
        // Moves are withheld from the widgets only after the threshold, so until then the control
        // sees ordinary mouse input. The release below follows the same rule, which lets a plain
        // click through.
        return FStarted;
    }
    case QEvent::MouseButtonRelease: {
        // The release point counts as the last move.
        const QPoint p = static_cast<QMouseEvent*>(Event)->globalPosition().toPoint();
        Track(p);
        const bool started = FStarted;
        if (started) Drop(p);
        EndCurrent();
        return started;
    }
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(Event)->key() != Qt::Key_Escape) return false;
        EndCurrent();
        return true;
    default: return false;
    }
}

} // namespace

namespace DockDrag {

bool BeginDrag(QWidget* Control, QPoint Start, int Threshold)
{
    if (!Control || DragKind(Control) != dkDock || Dragging()) return false;
    Current = std::make_unique<TDockDragger>(Control, Start, Threshold);
    return true;
}

bool Dragging() { return Current != nullptr; }

bool Started() { return Current && Current->Started(); }

QRect DragRect() { return Current ? Current->Outline() : QRect(); }

// No TEndDockEvent is sent on this path.
void CancelDrag() { EndCurrent(); }

} // namespace DockDrag
