// Reading and writing the large score as MusicXML (about 8 MB).

#include "LargeScore.h"

#include "score/model/Score.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The large score, laid out, and its MusicXML document.
struct TLargeDocument {
    TCvScore Score;
    std::vector<uint8_t> Bytes;

    TLargeDocument()
    {
        CvBench::BuildLargeScore(Score);
        CvBench::PlaceAllMeasures(Score);
        TMemoryStream stream;
        Score.WriteMusicXML(stream);
        Bytes = stream.TakeBytes();
    }
};

TLargeDocument& Document()
{
    static TLargeDocument document;
    return document;
}

void BM_WriteMusicXML(benchmark::State& State)
{
    TLargeDocument& doc = Document();
    for (auto _ : State) {
        TMemoryStream stream;
        doc.Score.WriteMusicXML(stream);
        benchmark::DoNotOptimize(stream.GetSize());
    }
    State.counters["MB"] = static_cast<double>(doc.Bytes.size()) / 1e6;
}
BENCHMARK(BM_WriteMusicXML)->Unit(benchmark::kMillisecond);

// One reading per iteration into a fresh score; making and freeing the score
// are not timed. With Recalculate the load's update bracket ends as a load's
// does, with the layout's recalculation; without it the reader alone is timed.
void ReadDocument(benchmark::State& State, bool Recalculate)
{
    TLargeDocument& doc = Document();
    for (auto _ : State) {
        State.PauseTiming();
        auto score = std::make_unique<TCvScore>();
        TMemoryStream stream(doc.Bytes);
        score->BeginUpdate();
        State.ResumeTiming();
        score->ReadMusicXML(stream);
        if (Recalculate) score->EndUpdate();
        State.PauseTiming();
        if (!Recalculate) --score->UpdateCount;
        score.reset();
        State.ResumeTiming();
    }
    State.counters["MB"] = static_cast<double>(doc.Bytes.size()) / 1e6;
}

void BM_ReadMusicXML(benchmark::State& State) { ReadDocument(State, false); }
BENCHMARK(BM_ReadMusicXML)->Unit(benchmark::kMillisecond);

void BM_ReadMusicXMLAndRecalculate(benchmark::State& State) { ReadDocument(State, true); }
BENCHMARK(BM_ReadMusicXMLAndRecalculate)->Unit(benchmark::kMillisecond);

} // namespace
