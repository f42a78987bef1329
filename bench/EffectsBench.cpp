// Playback effects of the large score, and of one ten times as long, with a
// staccato, a tremolo and a trill in every measure of every part.

#include "LargeScore.h"

#include "score/model/Score.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

struct TEffectScore {
    TCvScore Score;

    explicit TEffectScore(int Measures)
    {
        Score.AutoVelocity = false;
        CvBench::BuildLargeScore(Score, Measures);
        for (TCvPart* part : Score.GetPiece(0)->Parts())
            for (TCvMeasure* measure : part->Measures()) {
                CvBench::Detail::Mark(measure, 141, 0, 0);
                CvBench::Detail::Mark(measure, 143, 128, 0)->PutU16(MarkBlock::Length, 2);
                CvBench::Detail::Mark(measure, 113, 256, 0)->PutU16(MarkBlock::Length, 128);
            }
    }
};

TEffectScore& Score(int Measures)
{
    static std::map<int, std::unique_ptr<TEffectScore>> scores;
    auto& score = scores[Measures];
    if (!score) score = std::make_unique<TEffectScore>(Measures);
    return *score;
}

void BM_CalcAllEffects(benchmark::State& State)
{
    TCvScore& score = Score(static_cast<int>(State.range(0))).Score;
    for (auto _ : State) score.CalcAllEffects();
}
BENCHMARK(BM_CalcAllEffects)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace
