// The first page of each score as the window paints it (NAME.png, the window
// of 1000 x 1300 pixels at the view's zoom) and as the PDF printer prints it
// (NAME.pdf), for the comparison of a change's pixels before and after; see
// first-pages.sh.
//   bench_FirstPages OUT_DIR SCORE...

#include "QtBench.h"

#include "platform/Printer.h"
#include "platform/qt/QtPrinter.h"
#include "score/model/Score.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT_DIR SCORE...\n", argv[0]);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    CvBench::InstallQtServices();
    const std::filesystem::path out = argv[1];
    int failed = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string stem = std::filesystem::path(argv[i]).stem().string();
        try {
            TCvScore score;
            score.LoadFromFile(argv[i]);
            CvBench::TImageWindow host(1000, 1300);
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
