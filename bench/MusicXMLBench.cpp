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

// The reader alone: the load's closing recalculation is the layout's.
void BM_ReadMusicXML(benchmark::State& State)
{
    TLargeDocument& doc = Document();
    for (auto _ : State) {
        State.PauseTiming();
        auto score = std::make_unique<TCvScore>();
        TMemoryStream stream(doc.Bytes);
        score->BeginUpdate();
        State.ResumeTiming();
        score->ReadMusicXML(stream);
        State.PauseTiming();
        --score->UpdateCount; // freed without the recalculation
        score.reset();
        State.ResumeTiming();
    }
    State.counters["MB"] = static_cast<double>(doc.Bytes.size()) / 1e6;
}
BENCHMARK(BM_ReadMusicXML)->Unit(benchmark::kMillisecond);

// Reading with the load's update bracket, whose end recalculates the layout.
void BM_ReadMusicXMLAndRecalculate(benchmark::State& State)
{
    TLargeDocument& doc = Document();
    for (auto _ : State) {
        State.PauseTiming();
        auto score = std::make_unique<TCvScore>();
        TMemoryStream stream(doc.Bytes);
        State.ResumeTiming();
        score->Bracketed([&] { score->ReadMusicXML(stream); });
        State.PauseTiming();
        score.reset();
        State.ResumeTiming();
    }
}
BENCHMARK(BM_ReadMusicXMLAndRecalculate)->Unit(benchmark::kMillisecond);

} // namespace
