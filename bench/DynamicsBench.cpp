// Dynamic levels and note velocities of the large score, and of one ten times
// as long.

#include "LargeScore.h"

#include "score/model/Score.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// The score with every measure formatted (the page layout is not needed for
// the dynamics) and a host that answers every question.
struct TFormattedScore {
    TCvScore Score;

    explicit TFormattedScore(int Measures)
    {
        Score.AutoVelocity = false;
        CvBench::BuildLargeScore(Score, Measures);
        TCvPiece& piece = *Score.GetPiece(0);
        int m = 0;
        while (Score.FormatMeasure(0, m)) ++m;
        piece.MeasureCount = m;
        Score.OnGetDinamics = [](TObject*, int ItemType, int Kind) { return ItemType == 110 ? 20 + Kind : 10; };
    }
};

TFormattedScore& Formatted(int Measures)
{
    static std::map<int, std::unique_ptr<TFormattedScore>> scores;
    auto& score = scores[Measures];
    if (!score) score = std::make_unique<TFormattedScore>(Measures);
    return *score;
}

void BM_RebuildDynamics(benchmark::State& State)
{
    TCvScore& score = Formatted(static_cast<int>(State.range(0))).Score;
    for (auto _ : State) score.RebuildDynamics();
}
BENCHMARK(BM_RebuildDynamics)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_CalcAllVelocities(benchmark::State& State)
{
    TCvScore& score = Formatted(static_cast<int>(State.range(0))).Score;
    score.RebuildDynamics();
    for (auto _ : State) score.CalcAllVelocities();
}
BENCHMARK(BM_CalcAllVelocities)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace
