// Reading and writing the large score as MusicXML (about 8 MB).

#include "LargeScore.h"
#include "QtBench.h"

#include "score/model/Score.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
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

// Times the reading of Bytes into a new score, with the import's
// recalculation when Recalculate says so.
void TimeReading(benchmark::State& State, const std::vector<uint8_t>& Bytes, bool Recalculate)
{
    for (auto _ : State) {
        State.PauseTiming();
        auto score = std::make_unique<TCvScore>();
        TMemoryStream stream(Bytes);
        score->BeginUpdate();
        State.ResumeTiming();
        score->ReadMusicXML(stream);
        if (Recalculate) score->EndUpdate();
        State.PauseTiming();
        if (!Recalculate) --score->UpdateCount;
        score.reset();
        State.ResumeTiming();
    }
}

// One reading per iteration into a fresh score; making and freeing the score
// are not timed. With Recalculate the load's update bracket ends as a load's
// does, with the layout's recalculation; without it the reader alone is timed.
void ReadDocument(benchmark::State& State, bool Recalculate)
{
    TLargeDocument& doc = Document();
    TimeReading(State, doc.Bytes, Recalculate);
    State.counters["MB"] = static_cast<double>(doc.Bytes.size()) / 1e6;
}

void BM_ReadMusicXML(benchmark::State& State) { ReadDocument(State, false); }
BENCHMARK(BM_ReadMusicXML)->Unit(benchmark::kMillisecond);

void BM_ReadMusicXMLAndRecalculate(benchmark::State& State) { ReadDocument(State, true); }
BENCHMARK(BM_ReadMusicXMLAndRecalculate)->Unit(benchmark::kMillisecond);

// The reading alone of the file CV_BENCH_MUSICXML names (as made by
// gen-musicxml.py), read into memory once; skipped when it names none.
void BM_ReadMusicXMLFile(benchmark::State& State)
{
    const char* name = std::getenv("CV_BENCH_MUSICXML");
    std::ifstream in(name ? name : "", std::ios::binary);
    if (!in) {
        State.SkipWithError("CV_BENCH_MUSICXML names no file");
        return;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TimeReading(State, bytes, false);
    State.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_ReadMusicXMLFile)->Unit(benchmark::kMillisecond);

// A document of many parts of one measure each: reading and the import's
// recalculation should grow with the parts, not with their square.
void BM_ReadManyParts(benchmark::State& State)
{
    const int parts = static_cast<int>(State.range(0));
    std::string xml = R"(<?xml version="1.0"?><score-partwise><part-list>)";
    for (int p = 0; p < parts; ++p) xml += "<score-part id=\"P" + std::to_string(p) + "\"/>";
    xml += "</part-list>";
    for (int p = 0; p < parts; ++p)
        xml += "<part id=\"P" + std::to_string(p) +
            "\"><measure><attributes><divisions>1</divisions></attributes><note><pitch><step>C</step>"
            "<octave>4</octave></pitch><duration>4</duration></note></measure></part>";
    xml += "</score-partwise>";
    const std::vector<uint8_t> bytes(xml.begin(), xml.end());
    TimeReading(State, bytes, true);
    State.SetComplexityN(parts);
}
BENCHMARK(BM_ReadManyParts)->RangeMultiplier(2)->Range(500, 4000)->Unit(benchmark::kMillisecond)->Complexity();

// Opening the document as a ".xml" file, as the program opens it: with Qt's
// fonts measuring, the reading and the import's layout. Registered last, so
// that the cases above keep the fixed metrics they were measured with.
void BM_LoadFromFileXml(benchmark::State& State)
{
    CvBench::StartQt("bench_MusicXMLBench");
    TLargeDocument& doc = Document();
    const std::string file = (std::filesystem::temp_directory_path() / "cv-musicxml-bench.xml").string();
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(doc.Bytes.data()), static_cast<std::streamsize>(doc.Bytes.size()));
    }
    int pages = 0;
    for (auto _ : State) {
        State.PauseTiming();
        auto score = std::make_unique<TCvScore>();
        State.ResumeTiming();
        score->LoadFromFile(file);
        State.PauseTiming();
        pages = score->PageCount;
        score.reset();
        State.ResumeTiming();
    }
    std::filesystem::remove(file);
    State.counters["MB"] = static_cast<double>(doc.Bytes.size()) / 1e6;
    State.counters["pages"] = pages;
}
BENCHMARK(BM_LoadFromFileXml)->Unit(benchmark::kMillisecond);

} // namespace
