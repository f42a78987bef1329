#pragma once

#include "platform/Canvas.h"
#include "platform/Object.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <string>

// A flat-faced push button that never takes the focus: a raised frame with a
// centred glyph or caption, drawn sunk while pressed or held down.
class TSpeedButton : public QWidget, public TObject {
public:
    explicit TSpeedButton(QWidget* AParent);

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    void SetGlyph(const QImage& Value);
    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& Value);
    bool Down() const { return FDown; }
    void SetDown(bool Value);
    int Tag = 0;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

    void Click();
    void Paint(TCanvas& Canvas);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::string FCaption;
    QImage FGlyph;
    TFont FFont;
    bool FDown = false;
    bool FPressed = false;
};

// Up and down arrows over a position that wraps or stops at its limits; a
// click on a half steps the position and raises OnClick.
class TUpDown : public QWidget, public TObject {
public:
    enum TUDBtnType { btNext, btPrev };
    explicit TUpDown(QWidget* AParent);

    int Min = 0;
    int Max = 100;
    bool Wrap = false;
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    std::function<void(TObject* Sender, TUDBtnType Button)> OnClick;

    // A click on the upper (btNext) or lower half.
    void Click(TUDBtnType Button);
    void Paint(TCanvas& Canvas);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int FPosition = 0;
    int FPressedHalf = -1;
};
