// Opening one crowded measure, at 10,000 and at 40,000 of its items: word
// directions at one place, above the staff and below it among dynamics,
// chord symbols before one note, lyric lines of one note, a chord of that
// many notes; writing the opened chord and directions as MusicXML, and saving
// and reopening the directions as a native file. The cost of each is to grow with
// the items, not their square: four times the items within about five times
// the time.

#include "QtBench.h"

#include "platform/Stream.h"
#include "score/model/Score.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string NoteXml(char Step, bool Chord)
{
    return std::string("<note>") + (Chord ? "<chord/>" : "") + "<pitch><step>" + Step +
        "</step><octave>4</octave></pitch><duration>4</duration></note>";
}

std::vector<uint8_t> OneMeasure(const std::string& Body)
{
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                            "<score-partwise><part-list><score-part id=\"P1\"/></part-list><part id=\"P1\"><measure>"
                            "<attributes><divisions>1</divisions></attributes>" +
        Body + "</measure></part></score-partwise>";
    return {xml.begin(), xml.end()};
}

std::vector<uint8_t> Directions(int Count)
{
    std::string body;
    for (int i = 0; i < Count; ++i)
        body += "<direction><direction-type><words>" + std::to_string(i % 10) + "</words></direction-type></direction>";
    return OneMeasure(body + NoteXml('C', false));
}

// Words and dynamics under the staff at one place, a dynamic every tenth.
std::vector<uint8_t> DirectionsBelow(int Count)
{
    std::string body;
    for (int i = 0; i < Count; ++i)
        body += std::string(R"(<direction placement="below"><direction-type>)") +
            (i % 10 == 0 ? "<dynamics><p/></dynamics>" : "<words>" + std::to_string(i % 10) + "</words>") +
            "</direction-type></direction>";
    return OneMeasure(body + NoteXml('C', false));
}

std::vector<uint8_t> ChordSymbols(int Count)
{
    static const char* const kinds[] = {"major", "minor", "dominant", "diminished"};
    std::string body;
    for (int i = 0; i < Count; ++i)
        body += std::string("<harmony><root><root-step>") + "CDEFGAB"[i % 7] + "</root-step></root><kind>" +
            kinds[i % 4] + "</kind></harmony>";
    return OneMeasure(body + NoteXml('C', false));
}

// Numbered lines at first, then, past the offset a number can give, lines
// at one place that stack.
std::vector<uint8_t> Lyrics(int Count)
{
    std::string body = "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration>";
    for (int i = 0; i < Count; ++i)
        body += "<lyric number=\"" + std::to_string(i + 1) + "\"><text>" + std::to_string(i % 10) + "</text></lyric>";
    return OneMeasure(body + "</note>");
}

std::vector<uint8_t> Chord(int Count)
{
    std::string body;
    for (int i = 0; i < Count; ++i) body += NoteXml("CDEFGAB"[i % 7], i > 0);
    return OneMeasure(body);
}

// Opens the document as the program opens a file: read, laid out, fitted.
void Open(benchmark::State& State, std::vector<uint8_t> (*Make)(int))
{
    CvBench::StartQt("bench_CrowdedMeasureBench");
    const std::vector<uint8_t> bytes = Make(static_cast<int>(State.range(0)));
    for (auto _ : State) {
        State.PauseTiming();
        auto score = std::make_unique<TCvScore>();
        TMemoryStream stream(bytes);
        State.ResumeTiming();
        score->LoadFromStream(stream, "crowded.musicxml");
        State.PauseTiming();
        benchmark::DoNotOptimize(score->PageCount);
        score.reset();
        State.ResumeTiming();
    }
    State.counters["KB"] = static_cast<double>(bytes.size()) / 1024;
}

// Writes the opened document as MusicXML, as Save as does.
void Export(benchmark::State& State, std::vector<uint8_t> (*Make)(int))
{
    CvBench::StartQt("bench_CrowdedMeasureBench");
    const std::vector<uint8_t> bytes = Make(static_cast<int>(State.range(0)));
    TCvScore score;
    TMemoryStream in(bytes);
    score.LoadFromStream(in, "crowded.musicxml");
    for (auto _ : State) {
        TMemoryStream out;
        score.WriteMusicXML(out);
        benchmark::DoNotOptimize(out.GetSize());
    }
}

// Saves the opened document as the native file and opens that again.
void Reopen(benchmark::State& State, std::vector<uint8_t> (*Make)(int))
{
    CvBench::StartQt("bench_CrowdedMeasureBench");
    const std::vector<uint8_t> bytes = Make(static_cast<int>(State.range(0)));
    TCvScore score;
    TMemoryStream in(bytes);
    score.LoadFromStream(in, "crowded.musicxml");
    for (auto _ : State) {
        TMemoryStream native;
        score.WriteScoreStream(native);
        native.SetPosition(0);
        auto opened = std::make_unique<TCvScore>();
        opened->LoadFromStream(native, "crowded.sfd");
        State.PauseTiming();
        benchmark::DoNotOptimize(opened->PageCount);
        opened.reset();
        State.ResumeTiming();
    }
}

void BM_Directions(benchmark::State& State) { Open(State, Directions); }
void BM_DirectionsBelow(benchmark::State& State) { Open(State, DirectionsBelow); }
void BM_ChordSymbols(benchmark::State& State) { Open(State, ChordSymbols); }
void BM_Lyrics(benchmark::State& State) { Open(State, Lyrics); }
void BM_Chord(benchmark::State& State) { Open(State, Chord); }
void BM_ExportDirections(benchmark::State& State) { Export(State, Directions); }
void BM_ExportChord(benchmark::State& State) { Export(State, Chord); }
void BM_ReopenDirections(benchmark::State& State) { Reopen(State, Directions); }

} // namespace

BENCHMARK(BM_Directions)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectionsBelow)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChordSymbols)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lyrics)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chord)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportDirections)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportChord)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReopenDirections)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
