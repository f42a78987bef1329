// The cost of a note edit as the user makes it, beside the repaint of the
// page it shows: the large score (16 parts of 400 measures) open in a window
// of 1200 x 900 pixels with Qt's fonts, the cursor on a note of part 8 on the
// first page, in the middle and on the last page. BM_Repaint paints the whole
// window again (the pages shown); BM_NoteEdit steps the note up and down a
// line in turn with the command of the arrow keys, the score recalculates and
// the window repaints what the edit invalidated. BM_NoteEdit also times a bare
// repaint of the same window after each edit, outside its own time, and
// reports the medians: command_ms (edit and recalculation), edit_ms (with the
// repaint), repaint_ms, and edit_per_repaint (edit_ms / repaint_ms).

#include "LargeScore.h"

#include "QtBench.h"
#include "score/model/LayoutPage.h"
#include "score/model/Score.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The large score, saved once as a native file and opened in a view.
struct TEditView {
    TCvScore Score;
    CvBench::TImageWindow Host{1200, 900};
    TCvWindow View;

    TEditView()
    {
        const std::string file = (std::filesystem::temp_directory_path() / "cv-edit-bench.sfd").string();
        {
            TCvScore built;
            CvBench::BuildLargeScore(built);
            built.SaveToFile(file);
        }
        Score.LoadFromFile(file);
        View.SetHost(&Host);
        View.SetScore(&Score);
        View.WMSize();
        Host.Repaint(View);
    }
    ~TEditView() { View.SetScore(nullptr); }
};

TEditView& EditView()
{
    CvBench::StartQt("bench_EditBench");
    static TEditView v;
    return v;
}

// The cursor on the first note of part 8 in measure M, its page in the window.
int ShowMeasure(TEditView& V, int M)
{
    TCvWindow& view = V.View;
    const int page = CvBench::PageOf(V.Score, M);
    view.FCursorPiece = 0;
    view.FCursorPart = 7;
    view.FCursorStaff = 0;
    view.FCursorVoice = 0;
    view.FCursorMeasure = M;
    view.FCursorTime = 0;
    view.FCursorPage = page;
    view.ScrollToCursor(page, false);
    V.Host.Repaint(view);
    return page;
}

void BareRepaint(TEditView& V)
{
    V.Score.InvalidateWindows();
    V.Host.Repaint(V.View);
}

double MillisecondsSince(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
}

double Median(std::vector<double> Values)
{
    if (Values.empty()) return 0;
    std::nth_element(Values.begin(), Values.begin() + Values.size() / 2, Values.end());
    return Values[Values.size() / 2];
}

void BM_Repaint(benchmark::State& State)
{
    TEditView& v = EditView();
    const int page = ShowMeasure(v, static_cast<int>(State.range(0)));
    for (auto _ : State) BareRepaint(v);
    State.counters["page"] = page;
}
BENCHMARK(BM_Repaint)->Arg(1)->Arg(200)->Arg(398)->Unit(benchmark::kMillisecond);

void BM_NoteEdit(benchmark::State& State)
{
    TEditView& v = EditView();
    const int page = ShowMeasure(v, static_cast<int>(State.range(0)));
    std::vector<double> command, edit, repaint;
    int direction = 1;
    for (auto _ : State) {
        const auto start = std::chrono::steady_clock::now();
        v.Score.MoveSelectionUpDown(direction);
        command.push_back(MillisecondsSince(start));
        v.Host.Repaint(v.View);
        edit.push_back(MillisecondsSince(start));
        direction = -direction;
        State.PauseTiming();
        const auto bare = std::chrono::steady_clock::now();
        BareRepaint(v);
        repaint.push_back(MillisecondsSince(bare));
        State.ResumeTiming();
    }
    const double r = Median(repaint);
    State.counters["page"] = page;
    State.counters["command_ms"] = Median(command);
    State.counters["edit_ms"] = Median(edit);
    State.counters["repaint_ms"] = r;
    State.counters["edit_per_repaint"] = r > 0 ? Median(edit) / r : 0;
}
BENCHMARK(BM_NoteEdit)->Arg(1)->Arg(200)->Arg(398)->Unit(benchmark::kMillisecond);

} // namespace
