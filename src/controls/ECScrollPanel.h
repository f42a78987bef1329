#pragma once

#include "controls/Picture.h"
#include "platform/Canvas.h"
#include "platform/Object.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class TTimer;

enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

using TECOnPaintEvent = std::function<void(TObject* Sender)>;

namespace ECScrollPanel {

// A small arrow button of the scroll panel that repeats its click while held.
class TECButtonScroll : public QWidget, public TObject {
public:
    // Direction: 0 left, 1 up, 2 right, 3 down.
    TECButtonScroll(QWidget* AOwner, int Direction);
    ~TECButtonScroll() override;

    int Direction() const { return FDirection; }
    bool Pressed() const { return FPressed; }
    bool Hot() const { return FHot; }
    // Set by the panel.
    TNotifyEvent OnClick;
    // The repeat interval; the panel's TimeOut.
    std::function<int()> Interval;

    void Paint(TCanvas& Canvas);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Tick();

    int FDirection;
    bool FPressed = false;
    std::unique_ptr<TTimer> FTimer; // only while held
    bool FRepeated = false;
    bool FHot = false;
};

} // namespace ECScrollPanel

// A panel whose children may lie beyond its client area. Instead of scroll
// bars it shows small arrow buttons in its corners while content lies outside;
// each click moves every child by Step pixels, holding repeats every TimeOut
// milliseconds, and the content can be dragged with the mouse.
class TECScrollPanel : public QWidget, public TObject {
    Q_OBJECT

public:
    explicit TECScrollPanel(QWidget* AParent = nullptr);
    ~TECScrollPanel() override;

    bool HorzScroll() const { return FHorzScroll; }
    void SetHorzScroll(bool Value);
    bool VertScroll() const { return FVertScroll; }
    void SetVertScroll(bool Value);
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int Value) { FTimeOut = Value; }
    int ButtonOffset() const { return FButtonOffset; }
    void SetButtonOffset(int Value);
    int ButtonSize() const { return FButtonSize; }
    void SetButtonSize(int Value);
    int RightBottomSpace() const { return FRightBottomSpace; }
    void SetRightBottomSpace(int Value);
    bool BlackBorder() const { return FBlackBorder; }
    void SetBlackBorder(bool Value);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value);
    int Step() const { return FStep; }
    void SetStep(int Value);
    TPicture& WallPaper() { return FWallPaper; }
    void SetWallPaper(const TPicture& Value) { FWallPaper.Assign(Value); }
    TECOnPaintEvent OnPaint;
    // The canvas the panel paints on, for OnPaint handlers; nil outside painting.
    TCanvas* Canvas() const { return FCanvas; }

    // Panel look.
    TPanelBevel BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TPanelBevel Value);
    TPanelBevel BevelInner() const { return FBevelInner; }
    void SetBevelInner(TPanelBevel Value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);

    // How far the content has been moved left and up from where it started.
    int ScrolledX() const { return FScrolledX; }
    int ScrolledY() const { return FScrolledY; }
    // The arrow button of a direction (0 left, 1 up, 2 right, 3 down); nil until first needed.
    ECScrollPanel::TECButtonScroll* Button(int Direction) const { return FButtons[static_cast<size_t>(Direction)]; }

    // Measures the content and shows, hides and places the arrow buttons.
    void UpdateButtons();
    // Moves every child but the buttons by (DX, DY), within the content.
    void ScrollContent(int DX, int DY);
    void Paint(TCanvas& Canvas);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsButton(const QObject* Object) const;
    QList<QWidget*> Content() const;

    bool FHorzScroll = true;
    bool FVertScroll = true;
    std::array<ECScrollPanel::TECButtonScroll*, 4> FButtons{};
    bool FLayoutRunning = false;
    bool FScrolling = false;
    int FButtonOffset = 0;
    int FButtonSize = 0;
    bool FBlackBorder = false;
    TColor FBorderColor = clBlack;
    int FRightBottomSpace = 0;
    int FTimeOut = 20;
    int FScrolledX = 0;
    int FScrolledY = 0;
    bool FDragging = false;
    bool FHandCursor = false;
    int FStep = 1;
    int FLastX = 0;
    int FLastY = 0;
    TPicture FWallPaper;
    TPanelBevel FBevelOuter = bvRaised;
    TPanelBevel FBevelInner = bvNone;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
    TColor FColor = clBtnFace;
    TCanvas* FCanvas = nullptr;
};
