// Printing and picture export of the large score: its native file loaded
// (reading ends with the layout) and every page printed to PDF on A4, at 50, 100,
// 200 and 400 measures per part; one page exported as each picture format.
// The PDF and the pictures of the last run stay in the temporary folder.

#include "LargeScore.h"
#include "QtBench.h"

#include "platform/Printer.h"
#include "platform/qt/QtPrinter.h"
#include "platform/Stream.h"
#include "score/model/Page.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

std::string TempPath(const std::string& Name) { return (std::filesystem::temp_directory_path() / Name).string(); }

// A window that shows nothing: printing and export draw on their own devices.
class TNoWindow : public TCvHiddenHost {
public:
    TNoWindow() : TCvHiddenHost(1000, 800) {}
};

// A score in a view, as the print and export commands make one.
struct TPrintView {
    TCvScore Score;
    TNoWindow Host;
    TCvWindow View;

    explicit TPrintView(const std::string& File)
    {
        Score.LoadFromFile(File);
        View.SetHost(&Host);
        View.SetScore(&Score);
        View.WMSize();
    }
    ~TPrintView() { View.SetScore(nullptr); }
};

// The generated score saved once per size as a native file.
std::string ScoreFile(int Measures)
{
    static std::map<int, std::string> files;
    std::string& name = files[Measures];
    if (name.empty()) {
        name = TempPath("cv-print-bench-" + std::to_string(Measures) + ".sfd");
        TCvScore score;
        CvBench::BuildLargeScore(score, Measures);
        // On A4, the paper the PDF printer prints on.
        score.BeginUpdate();
        score.Page()->SetDimension(TCvPage::diWidth, 210);
        score.Page()->SetDimension(TCvPage::diHeight, 297);
        score.EndUpdate();
        score.SaveToFile(name);
    }
    return name;
}

void BM_LoadLayoutPrintPdf(benchmark::State& State)
{
    CvBench::StartQt("bench_PrintBench");
    const int measures = static_cast<int>(State.range(0));
    const std::string file = ScoreFile(measures);
    const std::string pdf = TempPath("cv-print-bench-" + std::to_string(measures) + ".pdf");
    int pages = 0;
    for (auto _ : State) {
        TPrintView v(file);
        TQtPrinter printer(TQtPrinter::PdfPrinterName, pdf);
        TPrinter* previous = SetPrinter(&printer);
        v.View.Print(TPrintDialog{});
        SetPrinter(previous);
        pages = v.Score.PageCount;
    }
    State.counters["pages"] = pages;
    State.counters["pdf_kB"] = static_cast<double>(std::filesystem::file_size(pdf)) / 1024;
}
BENCHMARK(BM_LoadLayoutPrintPdf)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

// The generated score of Parts parts as a MusicXML file on A4, made when the
// temporary folder does not hold it yet: a run of one case in a process of
// its own (the paired runs against other programs) then measures opening
// and printing only. Delete the files to make them again.
std::string XmlFile(int Parts, int Measures)
{
    const std::string name =
        TempPath("cv-print-bench-" + std::to_string(Parts) + "x" + std::to_string(Measures) + ".xml");
    if (!std::filesystem::exists(name)) {
        TCvScore score;
        CvBench::BuildLargeScore(score, Measures, Parts);
        score.BeginUpdate();
        score.Page()->SetDimension(TCvPage::diWidth, 210);
        score.Page()->SetDimension(TCvPage::diHeight, 297);
        score.EndUpdate();
        TFileStream out(name, fmCreate);
        score.WriteMusicXML(out);
    }
    return name;
}

// A MusicXML file opened as the program opens it (reading and the import's
// layout), then every page printed to PDF.
void BM_OpenXmlPrintPdf(benchmark::State& State)
{
    CvBench::StartQt("bench_PrintBench");
    const int parts = static_cast<int>(State.range(0)), measures = static_cast<int>(State.range(1));
    const std::string file = XmlFile(parts, measures);
    const std::string pdf =
        TempPath("cv-print-bench-" + std::to_string(parts) + "x" + std::to_string(measures) + ".pdf");
    int pages = 0;
    for (auto _ : State) {
        TPrintView v(file);
        TQtPrinter printer(TQtPrinter::PdfPrinterName, pdf);
        TPrinter* previous = SetPrinter(&printer);
        v.View.Print(TPrintDialog{});
        SetPrinter(previous);
        pages = v.Score.PageCount;
    }
    State.counters["pages"] = pages;
    State.counters["xml_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
}
BENCHMARK(BM_OpenXmlPrintPdf)->Args({2, 50})->Args({16, 400})->Unit(benchmark::kMillisecond);

// Page 1 of the 400-measure score at zoom 100 (32 bits, JPEG quality 90).
void BM_ExportPage(benchmark::State& State)
{
    CvBench::StartQt("bench_PrintBench");
    static TPrintView v(ScoreFile(400));
    static const char* const names[] = {"bmp", "gif", "jpg", "wmf"};
    const auto format = static_cast<uint8_t>(State.range(0));
    TMemoryStream stream;
    for (auto _ : State) {
        stream.SetSize(0);
        stream.SetPosition(0);
        v.View.ExportPage(stream, format, 1, 1, 1, 90, false);
    }
    State.SetLabel(names[format]);
    State.counters["kB"] = static_cast<double>(stream.GetSize()) / 1024;
    std::ofstream(TempPath(std::string("cv-print-bench-page1.") + names[format]), std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.Memory()), static_cast<std::streamsize>(stream.GetSize()));
}
BENCHMARK(BM_ExportPage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
