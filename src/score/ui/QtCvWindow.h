#pragma once

#include "score/render/Window.h"
#include "score/render/WindowHost.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

class QScrollBar;

// The desktop window of a score view: a widget that owns a TCvWindow, keeps
// the window's pixels in an image at the screen's device-pixel ratio, has the
// view paint the invalid part of it and copies the image to the screen. Its
// two scroll bars follow the view's.
class TQtCvWindow : public QWidget, private TCvWindowHost {
public:
    explicit TQtCvWindow(QWidget* parent = nullptr);
    ~TQtCvWindow() override;

    TCvWindow& View() { return FView; }
    // The window's image as it stands (what the screen shows after the next paint).
    const QImage& Image() const { return FImage; }
    // Has the view paint what is invalid into the image.
    void PaintInvalid();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int ClientWidth() const override { return width(); }
    int ClientHeight() const override { return height(); }
    void InvalidateRect(const TRect& R, bool Erase) override;
    void Update() override;
    void ScrollBarChanged(TScrollBar& Bar) override;
    void ShowScrollBarHint(TScrollBar& Bar) override;
    void SetShowHint(bool Show) override { FShowHint = Show; }
    void SetFocus() override { setFocus(Qt::OtherFocusReason); }
    void PostedCallsWaiting() override;
    void DrawOnWindow(const TRect& Changed, const std::function<void(TCanvas&)>& Draw) override;
    void ShowHintAt(TPoint P, const std::string& Text) override;
    TPoint PointerPosition() const override;
    void SetPointerShape(TCursor Shape) override;
    void ShowMessage(const std::string& Text, const TMessageRef& Ref = {}) override;

    QScrollBar* BarOf(const TScrollBar& bar) const;
    TScrollBar& ViewBarOf(const QScrollBar* bar);
    void ConnectBar(QScrollBar* bar);
    // A new image when the size or the device-pixel ratio changed.
    void FitImage();
    // Hands a press (with ssDouble for a double click) or a release to the view.
    void MouseButton(QMouseEvent* event, bool Press, TShiftState Extra);

    QScrollBar* FHorz;
    QScrollBar* FVert;
    QImage FImage;
    QRegion FInvalid;
    bool FShowHint = true;
    bool FInAction = false; // a user action on a bar is being handed to the view
    TCvWindow FView;
};
