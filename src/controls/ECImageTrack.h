#pragma once

#include "controls/ControlEvents.h"
#include "controls/Picture.h"
#include "platform/Canvas.h"
#include "platform/Object.h"

#include <QImage>
#include <QWidget>

#include <functional>

enum TTrackOrientation { toHorizontal, toVertical };
enum TImageTrackStyle { itsTrack, itsScroll };

// May draw on the finished picture of the control before it is shown.
using TOnPaintEvent = std::function<void(TObject* Sender, QImage& Bitmap)>;

// A track bar drawn entirely from pictures: a track of a first, a repeated
// centre and a last picture, and a thumb that moves between Min and Max. The
// thumb answers the mouse only where its picture is opaque: the colour of its
// lower-left pixel counts as transparent.
class TECImageTrack : public QWidget, public TObject {
    Q_OBJECT

public:
    explicit TECImageTrack(QWidget* AParent = nullptr);

    TPicture& FirstTrackPicture() { return FFirstTrackPicture; }
    TPicture& CenterTrackPicture() { return FCenterTrackPicture; }
    TPicture& LastTrackPicture() { return FLastTrackPicture; }
    // A strip of frames, each ButtonWidth wide: 0 normal, 1 hot, 3 disabled.
    TPicture& ButtonPicture() { return FButtonPicture; }

    TTrackOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TTrackOrientation Value);
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int Value);
    int ButtonHeight() const { return FButtonHeight; }
    void SetButtonHeight(int Value);
    bool DrawProgress() const { return FDrawProgress; }
    void SetDrawProgress(bool Value);
    TImageTrackStyle Style() const { return FStyle; }
    void SetStyle(TImageTrackStyle Value) { FStyle = Value; }
    int LeftOffset() const { return FLeftOffset; }
    void SetLeftOffset(int Value);
    int RightOffset() const { return FRightOffset; }
    void SetRightOffset(int Value);
    int TopOffset() const { return FTopOffset; }
    void SetTopOffset(int Value);
    int BottomOffset() const { return FBottomOffset; }
    void SetBottomOffset(int Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);

    TNotifyEvent OnChange;
    TOnPaintEvent OnPaint;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

    int HotState() const { return FHot; }
    bool Dragging() const { return FDragging; }
    // Centre of the thumb along the track, in client pixels.
    int ThumbCenter() const;
    // Where the thumb is painted: the scaled position in either style.
    int PaintedCenter() const;
    TRect ThumbRect() const;
    bool IsOverThumb(int X, int Y) const;
    // The thumb's current frame: ButtonWidth wide (ButtonHeight high when vertical).
    QImage DrawThumbFrame() const;
    // The finished picture of the control.
    QImage PaintImage(const TRect& Clip);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool Vertical() const { return FOrientation == toVertical; }
    int Extent() const { return Vertical() ? height() : width(); }
    void SetHot(int Value);
    void InvalidateRect(const TRect& R);

    TPicture FFirstTrackPicture, FCenterTrackPicture, FLastTrackPicture, FButtonPicture;
    TTrackOrientation FOrientation = toHorizontal;
    int FPosition = 0;
    int FMin = 0;
    int FMax = 100;
    int FButtonWidth = 0;
    int FButtonHeight = 0;
    bool FDrawProgress = false;
    TImageTrackStyle FStyle = itsTrack;
    int FLeftOffset = 0, FRightOffset = 0, FTopOffset = 0, FBottomOffset = 0;
    TColor FColor = clBtnFace;

    int FHot = 0;
    bool FDragging = false;
    bool FMouseInside = false;
    QPoint FLast;
    QPoint FGrab;
    bool FPressed = false;
};
