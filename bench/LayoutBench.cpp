// The layout of the large score: loading its native file, a full
// recalculation, and the recalculation after one note changes in the middle
// of the score and on its first page, at 50, 100, 200 and 400 measures per
// part. Every run reports the process's peak resident memory. Then a note
// edit as the user makes it, in a view with Qt's fonts: the edit command, its
// recalculation and the repaint of the window, on the first page, in the
// middle and on the last page of the 400-measure score.

#include "LargeScore.h"

#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtScreenCanvas.h"
#include "score/model/LayoutPage.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

// Peak resident memory of the process in megabytes (VmHWM).
double PeakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// The generated score saved once per size as a native file.
std::string ScoreFile(int Measures)
{
    static std::map<int, std::string> files;
    std::string& name = files[Measures];
    if (name.empty()) {
        name = (std::filesystem::temp_directory_path() / ("cv-layout-bench-" + std::to_string(Measures) + ".sfd"))
                   .string();
        TCvScore score;
        CvBench::BuildLargeScore(score, Measures);
        score.SaveToFile(name);
    }
    return name;
}

// The page that shows measure M of the first piece.
int PageOf(TCvScore& Score, int M)
{
    for (int p = 0; p < Score.PageCount; ++p) {
        const TCvLayoutPage& page = *Score.PageRecords()[p];
        if (!page.Empty && page.FirstMeasure <= M && M <= page.LastMeasure) return p;
    }
    return 0;
}

void Report(benchmark::State& State, TCvScore& Score)
{
    State.counters["pages"] = Score.PageCount;
    State.counters["peak_MB"] = PeakMegabytes();
}

void BM_Load(benchmark::State& State)
{
    const std::string file = ScoreFile(static_cast<int>(State.range(0)));
    std::unique_ptr<TCvScore> score;
    for (auto _ : State) {
        State.PauseTiming();
        score = std::make_unique<TCvScore>();
        State.ResumeTiming();
        score->LoadFromFile(file); // reading ends with the first layout
    }
    Report(State, *score);
}
BENCHMARK(BM_Load)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

// A loaded score per size, kept for the recalculation benchmarks.
TCvScore& Loaded(int Measures)
{
    static std::map<int, std::unique_ptr<TCvScore>> scores;
    auto& score = scores[Measures];
    if (!score) {
        score = std::make_unique<TCvScore>();
        score->LoadFromFile(ScoreFile(Measures));
    }
    return *score;
}

void BM_FullRecalculate(benchmark::State& State)
{
    TCvScore& score = Loaded(static_cast<int>(State.range(0)));
    for (auto _ : State) score.Recalculate(0);
    Report(State, score);
}
BENCHMARK(BM_FullRecalculate)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

// One note of part Part in measure M changes its pitch; the score recalculates
// from the page that shows the measure, as an edit there does.
void EditBench(benchmark::State& State, int M)
{
    TCvScore& score = Loaded(static_cast<int>(State.range(0)));
    score.Recalculate(0);
    TCvPiece& piece = *score.GetPiece(0);
    TCvMeasure* measure = piece.GetPart(7)->GetMeasure(M);
    TCvItem* note = nullptr;
    for (TCvItem* item : measure->Items())
        if (item->Kind() == ikNote) note = item;
    const uint8_t pitch = note->GetU8(NoteBlock::Pitch);
    const int page = PageOf(score, M);
    bool up = true;
    for (auto _ : State) {
        note->PutU8(NoteBlock::Pitch, static_cast<uint8_t>(up ? pitch + 1 : pitch));
        up = !up;
        score.Recalculate(page);
    }
    note->PutU8(NoteBlock::Pitch, pitch);
    State.counters["from_page"] = page;
    Report(State, score);
}

void BM_EditMiddle(benchmark::State& State) { EditBench(State, static_cast<int>(State.range(0)) / 2); }
BENCHMARK(BM_EditMiddle)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_EditFirstPage(benchmark::State& State) { EditBench(State, 1); }
BENCHMARK(BM_EditFirstPage)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

// The Qt services the program installs at start-up, without a display.
void StartQt()
{
    static QGuiApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "bench_LayoutBench";
        static char* argv[] = {name, nullptr};
        auto* a = new QGuiApplication(argc, argv);
        RegisterApplicationFonts();
        InstallQtScreenCanvas();
        return a;
    }();
    (void)app;
}

// A window of 1200 x 900 pixels whose invalid part is painted into an image,
// as the desktop's paint event does.
class TImageWindow : public TCvWindowHost {
public:
    int ClientWidth() const override { return 1200; }
    int ClientHeight() const override { return 900; }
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
    void Repaint(TCvWindow& View)
    {
        if (Invalid.IsEmpty()) return;
        TQtCanvas canvas(&Image);
        View.Paint(canvas, Invalid);
        Invalid = {};
    }
    QImage Image{1200, 900, QImage::Format_ARGB32_Premultiplied};
    TRect Invalid;
};

// The 400-measure score open in a view.
struct TEditView {
    TCvScore Score;
    TImageWindow Host;
    TCvWindow View;

    TEditView()
    {
        Score.LoadFromFile(ScoreFile(400));
        View.SetHost(&Host);
        View.SetScore(&Score);
        View.WMSize();
        Host.Repaint(View);
    }
    ~TEditView() { View.SetScore(nullptr); }
};

// The notes of part 8 at the start of measure M step up and down a line in
// turn (the command of the arrow keys), the score recalculates and the
// window repaints what changed.
void NoteEditBench(benchmark::State& State, int M)
{
    StartQt();
    static TEditView v;
    TCvWindow& view = v.View;
    const int page = PageOf(v.Score, M);
    view.FCursorPiece = 0;
    view.FCursorPart = 7;
    view.FCursorStaff = 0;
    view.FCursorVoice = 0;
    view.FCursorMeasure = M;
    view.FCursorTime = 0;
    view.FCursorPage = page;
    view.ScrollToCursor(page, false);
    v.Host.Repaint(view);
    int direction = 1;
    for (auto _ : State) {
        v.Score.MoveSelectionUpDown(direction);
        direction = -direction;
        v.Host.Repaint(view);
    }
    State.counters["page"] = page;
    State.counters["pages"] = v.Score.PageCount;
}

void BM_NoteEditFirstPage(benchmark::State& State) { NoteEditBench(State, 1); }
BENCHMARK(BM_NoteEditFirstPage)->Unit(benchmark::kMillisecond);

void BM_NoteEditMiddle(benchmark::State& State) { NoteEditBench(State, 200); }
BENCHMARK(BM_NoteEditMiddle)->Unit(benchmark::kMillisecond);

void BM_NoteEditLastPage(benchmark::State& State) { NoteEditBench(State, 398); }
BENCHMARK(BM_NoteEditLastPage)->Unit(benchmark::kMillisecond);

} // namespace
