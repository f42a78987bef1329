#pragma once

#include <QEvent>
#include <QPoint>
#include <QRect>

class QWidget;

// How a control is dragged: a plain drag, or a dock drag that asks the dock
// sites (the notebooks) under the mouse whether they take the control.
enum TDragKind { dkDrag, dkDock };
TDragKind DragKind(const QWidget* Control);
void SetDragKind(QWidget* Control, TDragKind Kind);

// Sent to the control when its dock drag ends with a drop: the dock site that
// took it (nil when none did) and the drop point in screen coordinates.
class TEndDockEvent : public QEvent {
public:
    static QEvent::Type EventType();
    TEndDockEvent(QWidget* ATarget, int AX, int AY) : QEvent(EventType()), Target(ATarget), X(AX), Y(AY) {}
    QWidget* Target;
    int X, Y;
};

// The dock drag of a control, begun while a mouse button is down. It starts
// once the mouse has moved Threshold pixels from the start point in either
// direction; from then on the outline of the control (its window's rectangle
// moved with the mouse, or the dock site that accepts it) follows the mouse.
// Releasing the button docks the control into an accepting notebook and sends
// it a TEndDockEvent. A release before the threshold, or Esc, ends the drag
// without a drop.
namespace DockDrag {

// False when Control is not of the dock kind or a drag is under way.
bool BeginDrag(QWidget* Control, QPoint Start, int Threshold);
// Whether a drag is under way, and whether it has passed its threshold.
bool Dragging();
bool Started();
// The outline shown (screen coordinates); empty before the threshold.
QRect DragRect();
void CancelDrag();

} // namespace DockDrag
