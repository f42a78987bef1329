// The layout of the large score: loading its native file, a full
// recalculation, and the recalculation after one note changes in the middle
// of the score and on its first page, at 50, 100, 200 and 400 measures per
// part. Every run reports the process's peak resident memory. The note edit
// as the user makes it, with the repaint of the window, is in EditBench.cpp.

#include "LargeScore.h"

#include "score/model/LayoutPage.h"
#include "score/model/Score.h"

#include <benchmark/benchmark.h>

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
    const int page = CvBench::PageOf(score, M);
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

} // namespace
