#pragma once

#include "controls/ECScrollPanel.h"
#include "score/render/WindowHost.h"
#include "score/ui/LaneStrip.h"

#include <QImage>
#include <QWidget>

#include <memory>

class QScrollBar;

// How the frame of a strip is drawn: tiled bevels on every side, or none.
enum TBevelKind { bkNone, bkTile };

// The desktop window of a strip under the view: a control with a bevelled
// frame that owns the strip, keeps its pixels in an image, has the strip paint it and
// hands the strip its mouse, key, focus and size events. Its two scroll bars
// follow the strip's.
class TQtLaneStrip : public QWidget, private TCvWindowHost {
public:
    explicit TQtLaneStrip(std::unique_ptr<TCvStripControl> Control, QWidget* parent = nullptr);
    ~TQtLaneStrip() override;

    TCvStripControl& Control() { return *FStrip; }
    // The control as a velocity or playback strip; raises for another control.
    TCvLaneStrip& Strip() { return dynamic_cast<TCvLaneStrip&>(*FStrip); }
    const QImage& Image() const { return FImage; }
    // Paints the whole client area into the image.
    void PaintImage();

    TBevelKind BevelKind() const { return FBevelKind; }
    void SetBevelKind(TBevelKind Value);
    TPanelBevel BevelInner() const { return FBevelInner; }
    void SetBevelInner(TPanelBevel Value);
    TPanelBevel BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TPanelBevel Value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);
    // Width of the frame on each side.
    int FrameWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int ClientWidth() const override;
    int ClientHeight() const override;
    void InvalidateRect(const TRect& R, bool Erase) override;
    void Update() override;
    void ScrollBarChanged(TScrollBar& Bar) override;
    void ShowScrollBarHint(TScrollBar&) override {}
    void SetShowHint(bool) override {}
    void SetFocus() override { setFocus(Qt::OtherFocusReason); }
    void DrawOnWindow(const TRect& Changed, const std::function<void(TCanvas&)>& Draw) override;
    TPoint PointerPosition() const override;
    void SetPointerShape(TCursor Shape) override;

    QScrollBar* BarOf(const TScrollBar& Bar) const;
    void ConnectBar(QScrollBar* Q, TScrollBar& Bar);
    void FitImage();
    void FrameChanged();
    void MouseButton(QMouseEvent* event, bool Press);

    QScrollBar* FHorz;
    QScrollBar* FVert;
    QImage FImage;
    bool FDirty = true;
    bool FInAction = false;
    TBevelKind FBevelKind = bkTile;
    TPanelBevel FBevelInner = bvLowered;
    TPanelBevel FBevelOuter = bvLowered;
    int FBevelWidth = 1;
    // The strip paints into the image: declared last, it goes first.
    std::unique_ptr<TCvStripControl> FStrip;
};
