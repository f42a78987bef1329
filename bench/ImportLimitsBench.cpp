// Importing the constructed files that once lost work or stalled the readers:
// texts too long to store, parts times measures past the budget, a measure of
// 40,000 directions, a chord of 10,001 notes, 30,000 backups in one measure.
// Each is read into a fresh score with the import's recalculation, as a load
// reads it (or refused).

#include "MidiFiles.h"
#include "QtBench.h"

#include "platform/Exception.h"
#include "score/model/Score.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Builds oversized MusicXML and MIDI files in memory and times how long a score takes to read or
// refuse each one. The maker functions return the finished bytes; the MusicXML ones that need a
// single crowded measure pass their body through OneMeasure. Each BM_ function makes its file
// before the timed loop starts and hands it to Import, which gives every iteration a new score and
// stream. A refusal is a normal outcome here and is reported as a counter beside the time.
const std::string XmlHead = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// The chord element makes a note start with the one before it, so the first note of a chord must
// be written without it.
std::string NoteXml(char Step, bool Chord)
{
    return std::string("<note>") + (Chord ? "<chord/>" : "") + "<pitch><step>" + Step +
        "</step><octave>4</octave></pitch><duration>4</duration></note>";
}

std::vector<uint8_t> LongTexts()
{
    // 70,000 characters are more than a 16-bit length can count (65,535). The same text serves as
    // title, rights, part name and words, so one import meets the limit in four places.
    const std::string text(70000, 'a');
    const std::string xml = XmlHead + "<score-partwise><work><work-title>" + text +
        "</work-title></work><identification><rights>" + text +
        "</rights></identification><part-list><score-part id=\"P1\"><part-name>" + text +
        "</part-name></score-part></part-list><part id=\"P1\"><measure><attributes><divisions>1</divisions>"
        "</attributes><direction><direction-type><words>" +
        text + "</words></direction-type></direction>" + NoteXml('C', false) + "</measure></part></score-partwise>";
    return {xml.begin(), xml.end()};
}

std::vector<uint8_t> ManyParts()
{
    std::string xml = XmlHead + "<score-partwise><part-list>";
    // Only P0 gets a body below; the other 1,999 parts are merely declared. The file stays small
    // while 2,000 parts times 400 measures ask for 800,000.
    for (int i = 0; i < 2000; ++i) xml += "<score-part id=\"P" + std::to_string(i) + "\"/>";
    xml += "</part-list><part id=\"P0\">";
    for (int m = 0; m < 400; ++m) xml += "<measure/>";
    xml += "</part></score-partwise>";
    return {xml.begin(), xml.end()};
}

// Divisions is 1, so durations and offsets in Body count quarter notes: the duration 4 of NoteXml
// fills a 4/4 measure.
std::vector<uint8_t> OneMeasure(const std::string& Body)
{
    const std::string xml = XmlHead +
        "<score-partwise><part-list><score-part id=\"P1\"/></part-list><part id=\"P1\"><measure>"
        "<attributes><divisions>1</divisions></attributes>" +
        Body + "</measure></part></score-partwise>";
    return {xml.begin(), xml.end()};
}

std::vector<uint8_t> Directions()
{
    std::string body;
    // The offsets run 3, 2, 1, 0 and start over, so the directions do not arrive in order of time
    // and each offset is shared by 10,000 of them.
    for (int i = 0; i < 40000; ++i)
        body += "<direction><direction-type><words>" + std::to_string(i % 10) + "</words></direction-type><offset>" +
            std::to_string(3 - i % 4) + "</offset></direction>";
    return OneMeasure(body + NoteXml('C', false));
}

std::vector<uint8_t> Chord()
{
    std::string body;
    // Steps run downwards: 10000 % 7 is 4, so the first note is G, then F, E, D, C, B, and the
    // last is C. With one octave there are just seven pitches, each repeated many times.
    for (int i = 0; i < 10001; ++i) body += NoteXml("CDEFGAB"[(10000 - i) % 7], i > 0);
    return OneMeasure(body);
}

// Two hands with one voice number, each note written again after a backup:
// every stretch of the measure asks which line its voice takes.
std::vector<uint8_t> Stretches()
{
    std::string body = "<attributes><staves>2</staves></attributes>";
    // Each backup takes back the note's whole duration, so all 30,000 notes start at the beginning
    // of the measure, alternating between staff 1 and staff 2.
    for (int i = 0; i < 30000; ++i)
        body += "<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration><voice>1</voice><staff>" +
            std::to_string(1 + i % 2) + "</staff></note><backup><duration>1</duration></backup>";
    return OneMeasure(body);
}

std::vector<uint8_t> MidiTracks()
{
    using namespace MidiFiles;
    std::vector<TTrack> tracks(2000);
    // i % 16 and i / 16 together differ for every track: i / 16 reaches only 124, so % 128 never
    // wraps. The one note stands at 128 * 4 * 199 = 101,888, which makes the score long as well as
    // wide.
    for (int i = 0; i < 2000; ++i)
        tracks[i]
            .Meta(0, 0x03, "T" + std::to_string(i))
            .Program(0, i % 16, i / 16 % 128)
            .Note(128 * 4 * 199, i % 16, KeyC4, 128);
    return File(tracks);
}

std::vector<uint8_t> MidiTexts()
{
    using namespace MidiFiles;
    const std::string text(70000, 'a');
    TTrack track;
    track.Meta(0, 0x03, text).Meta(0, 0x01, "/" + text).Meta(0, 0x06, text);
    for (int i = 0; i < 70; ++i) track.Meta(0, 0x02, std::string(1000, 'c'));
    track.Note(0, 0, KeyC4, 128);
    return File({track});
}

void Import(benchmark::State& State, const std::vector<uint8_t>& Bytes, bool Midi)
{
    CvBench::StartQt("bench_ImportLimitsBench");
    int refused = 0;
    for (auto _ : State) {
        // Making the score and the stream is kept out of the time, as is destroying the score
        // below. The stream must be new each time because reading uses it up.
        State.PauseTiming();
        auto score = std::make_unique<TCvScore>();
        TMemoryStream stream(Bytes);
        State.ResumeTiming();
        try {
            if (Midi)
                score->ReadMidiFile(stream);
            else
                score->Bracketed([&] { score->ReadMusicXML(stream); });
        } catch (const Exception&) {
            // The time up to the throw still counts for the iteration. Exceptions of other types
            // are not caught here and end the run.
            ++refused;
        }
        State.PauseTiming();
        score.reset();
        State.ResumeTiming();
    }
    State.counters["KB"] = static_cast<double>(Bytes.size()) / 1024;
    // A flag rather than a count: 1 if at least one iteration was refused, whatever the number of
    // iterations.
    State.counters["refused"] = refused > 0 ? 1 : 0;
}

void BM_MusicXMLLongTexts(benchmark::State& State) { Import(State, LongTexts(), false); }
void BM_MusicXML2000Parts(benchmark::State& State) { Import(State, ManyParts(), false); }
void BM_MusicXML40000Directions(benchmark::State& State) { Import(State, Directions(), false); }
void BM_MusicXMLChordOf10001(benchmark::State& State) { Import(State, Chord(), false); }
void BM_MusicXML30000Stretches(benchmark::State& State) { Import(State, Stretches(), false); }
void BM_Midi2000Tracks(benchmark::State& State) { Import(State, MidiTracks(), true); }
void BM_MidiLongTexts(benchmark::State& State) { Import(State, MidiTexts(), true); }

} // namespace

BENCHMARK(BM_MusicXMLLongTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MusicXML2000Parts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MusicXML40000Directions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MusicXMLChordOf10001)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MusicXML30000Stretches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Midi2000Tracks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MidiLongTexts)->Unit(benchmark::kMillisecond);
