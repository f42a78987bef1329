// What File > Export > to PDF does, as a whole process: the file opened as
// the program opens it (reading ends with the layout), every page printed by
// the program's own PDF printer. Timed from the outside, beside other
// programs; see vs-peer.sh.
//   bench_PdfExport SCORE OUT.pdf

#include "QtBench.h"

#include "platform/Printer.h"
#include "platform/qt/QtHeap.h"
#include "platform/qt/QtPrinter.h"
#include "score/model/Page.h"
#include "score/model/Score.h"
#include "score/render/Window.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include <sys/resource.h>

namespace {

double SecondsSince(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// The process's peak resident memory so far, in MB: the kernel's count, the
// one /proc/self/status shows as VmHWM, without reading and parsing that file.
double PeakMB()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return usage.ru_maxrss / 1024.0; // kB
}

} // namespace

int main(int argc, char** argv)
{
    const auto start = std::chrono::steady_clock::now();
    ConfigureProcessHeap();
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SCORE OUT.pdf\n", argv[0]);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    CvBench::InstallQtServices();
    const double started = SecondsSince(start);
    const double startPeak = PeakMB();
    try {
        // As a document window opens it: a MIDI file prints on a new score's page.
        TCvScore score;
        score.Page()->PutNewScorePage();
        score.LoadFromFile(argv[1]);
        const double loaded = SecondsSince(start);
        const double loadPeak = PeakMB();
        TPrintDialog choice;
        choice.Copies = 1;
        choice.FromPage = 1;
        choice.ToPage = score.PageCount;
        TQtPrinter printer(TQtPrinter::PdfPrinterName, argv[2]);
        TPrinter* previous = SetPrinter(&printer);
        TCvWindow view;
        view.SetScore(&score);
        view.Print(choice);
        view.SetScore(nullptr);
        SetPrinter(previous);
        // The phases, for a look inside the whole process's time.
        std::printf("%d pages; start %.3f s, load and layout %.3f s, print %.3f s; "
                    "peak memory after start %.1f MB, after load %.1f MB, after print %.1f MB\n",
                    score.PageCount, started, loaded - started, SecondsSince(start) - loaded, startPeak, loadPeak,
                    PeakMB());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
    // The PDF is written and closed: the teardown of the application, its font
    // database and fontconfig's configuration frees nothing the system does
    // not take back as the process ends.
    std::fflush(nullptr);
    std::_Exit(0);
}
