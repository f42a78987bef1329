#pragma once

#include "platform/Canvas.h"
#include "platform/Object.h"

#include <QImage>
#include <QString>
#include <QWidget>

// A square dial on which the user picks a text angle (degrees 0..359,
// counter-clockwise from the right) by clicking or dragging; the caption is
// written at that angle as a preview of rotated text.
class TOrientation : public QWidget, public TObject {
public:
    explicit TOrientation(QWidget* AParent = nullptr);

    int Angle() const { return FAngle; }
    // A new value redraws the dial; the same value does nothing.
    void SetAngle(int Value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    QString FontName() const { return FFontName; }

    // Fired after the user sets the angle with the mouse.
    TNotifyEvent OnChange;

    // The dial face without the caption.
    const QImage& BackBuffer();
    TPoint Centre() const;
    int Radius() const { return width() / 2; }
    // The screen point of the dial point (A, B) on the ray of Degrees.
    TPoint DialPoint(double A, double B, int Degrees) const;
    // The angle of the ray from the centre through the screen point (X, Y).
    int AngleAt(int X, int Y) const;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;

private:
    void RenderBuffer();
    void PickAt(int X, int Y);

    int FAngle = 0;
    QString FFontName = "Arial";
    QString FCaption = "Insciption";
    QImage FBuffer;
};

// A font like Font turned by Degrees: the same face, size and styles, the
// height taken from the size at the font's resolution, the escapement in
// tenths of a degree and the default quality.
TFont CreateRotatedFont(const TFont& Font, int Degrees);
