#pragma once

// The desktop's Qt services for the benchmarks that measure with Qt's fonts,
// paint or print, and a window that paints into an image.

#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtPictures.h"
#include "platform/qt/QtScreenCanvas.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdlib>

namespace CvBench {

// What the program installs at start-up beside its application object: its
// fonts, the screen canvas and the picture codecs.
inline void InstallQtServices()
{
    RegisterApplicationFonts();
    InstallQtScreenCanvas();
    InstallQtPictures();
}

// An application without a display and the services above, made once for the
// benchmark program NAME.
inline void StartQt(const char* Name)
{
    static QGuiApplication* app = [Name] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char* argv[] = {const_cast<char*>(Name), nullptr};
        auto* a = new QGuiApplication(argc, argv);
        InstallQtServices();
        return a;
    }();
    (void)app;
}

// A window whose invalid part is painted into an image, as the desktop's
// paint event does.
class TImageWindow : public TCvWindowHost {
public:
    TImageWindow(int Width, int Height) : Image(Width, Height, QImage::Format_ARGB32_Premultiplied) {}
    int ClientWidth() const override { return Image.width(); }
    int ClientHeight() const override { return Image.height(); }
    void InvalidateRect(const TRect& R, bool) override { Invalid = UnionRect(Invalid, R); }
    void Update() override {}
    void ScrollBarChanged(TScrollBar&) override {}
    void ShowScrollBarHint(TScrollBar&) override {}
    void SetShowHint(bool) override {}
    void SetFocus() override {}
    void DrawOnWindow(const TRect&, const std::function<void(TCanvas&)>& Draw) override
    {
        TQtCanvas canvas(&Image);
        Draw(canvas);
    }
    // Paints what was invalidated since the last repaint.
    void Repaint(TCvWindow& View)
    {
        if (Invalid.IsEmpty()) return;
        TQtCanvas canvas(&Image);
        View.Paint(canvas, Invalid);
        Invalid = {};
    }
    QImage Image;
    TRect Invalid;
};

} // namespace CvBench
