// The first page of each score as the window paints it (NAME.png, the window
// of 1000 x 1300 pixels at the view's zoom) and as the PDF printer prints it
// (NAME.pdf), for the comparison of a change's pixels before and after; see
// first-pages.sh.
//   bench_FirstPages OUT_DIR SCORE...

#include "platform/Printer.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtPictures.h"
#include "platform/qt/QtPrinter.h"
#include "platform/qt/QtScreenCanvas.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

namespace {

// A window painted into an image, as the desktop's paint event does.
class TFirstPageWindow : public TCvWindowHost {
public:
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
    QImage Image{1000, 1300, QImage::Format_ARGB32_Premultiplied};
    TRect Invalid;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT_DIR SCORE...\n", argv[0]);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    RegisterApplicationFonts();
    InstallQtScreenCanvas();
    InstallQtPictures();
    const std::filesystem::path out = argv[1];
    int failed = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string stem = std::filesystem::path(argv[i]).stem().string();
        try {
            TCvScore score;
            score.LoadFromFile(argv[i]);
            TFirstPageWindow host;
            host.Image.fill(Qt::white);
            TCvWindow view;
            view.SetHost(&host);
            view.SetScore(&score);
            view.WMSize();
            {
                TQtCanvas canvas(&host.Image);
                view.Paint(canvas, Rect(0, 0, host.ClientWidth(), host.ClientHeight()));
            }
            if (!host.Image.save(QString::fromStdString((out / (stem + ".png")).string()), "PNG"))
                throw std::runtime_error("the picture was not written");
            TPrintDialog choice;
            choice.PrintRange = prPageNums;
            choice.FromPage = choice.ToPage = 1;
            TQtPrinter printer(TQtPrinter::PdfPrinterName, (out / (stem + ".pdf")).string());
            TPrinter* previous = SetPrinter(&printer);
            view.Print(choice);
            SetPrinter(previous);
            view.SetScore(nullptr);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", argv[i], e.what());
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
