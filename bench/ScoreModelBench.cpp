// Loading and freeing scores with very long lists: the time grows with the
// size of the file, not with its square.

#include "platform/Bytes.h"
#include "platform/Stream.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

TBytes Save(TCvScore& score)
{
    TMemoryStream s;
    score.WriteScoreStream(s);
    return s.TakeBytes();
}

// A native file of one piece whose first part is filled by Fill.
TBytes NativeFile(const std::function<void(TCvScore&, TCvPiece&)>& fill)
{
    TCvScore score;
    score.Bracketed([&] {
        TCvPiece* piece = score.AddPiece();
        fill(score, *piece);
    });
    return Save(score);
}

TBytes StavesOfManyVoices(int staves, int voices)
{
    return NativeFile([&](TCvScore&, TCvPiece& piece) {
        TCvPart* part = piece.AddPart();
        part->VoiceBatch([&] {
            for (int s = 0; s < staves; ++s) {
                TCvStaff* staff = part->AddStaff();
                for (int v = 0; v < voices; ++v) staff->AddVoice();
            }
        });
    });
}

TBytes ManyParts(int parts)
{
    return NativeFile([&](TCvScore&, TCvPiece& piece) {
        for (int p = 0; p < parts; ++p) piece.AddPart()->AddStaff()->AddVoice();
    });
}

TBytes ManyMeasures(int measures)
{
    return NativeFile([&](TCvScore&, TCvPiece& piece) {
        TCvPart* part = piece.AddPart();
        part->AddStaff()->AddVoice();
        for (int m = 0; m < measures; ++m) part->AddMeasure();
    });
}

// An older file whose part record holds Staves staff records of one byte each
// (a tag no staff record has: each still makes a staff). With one part record
// every staff becomes a part of its own; with a second (empty) one they all
// stay in the first part.
TBytes OlderFileOfStaves(int staves, bool onePart)
{
    TMemoryStream s;
    s.WriteU8(245);
    s.WriteU16(5);
    s.WriteBuffer("Score", 5);
    s.WriteU16(880); // version
    s.WriteU16(0);   // header fields
    s.WriteU16(onePart ? 1 : 2);
    const int64_t start = s.GetPosition();
    s.WriteU8(251); // part record
    s.WriteI32(0);  // length, patched below
    s.WriteU16(0);  // part fields
    s.WriteU16(static_cast<uint16_t>(staves));
    for (int i = 0; i < staves; ++i) s.WriteU8(0);
    s.WriteU16(0); // column record lists
    s.WriteU16(0); // graphic objects
    const int64_t end = s.GetPosition();
    s.SetPosition(start + 1);
    s.WriteI32(static_cast<int32_t>(end - start));
    s.SetPosition(end);
    if (!onePart) s.WriteU8(0); // a second part record that ends at its tag
    return s.TakeBytes();
}

std::unique_ptr<TCvScore> Load(const TBytes& bytes)
{
    auto score = std::make_unique<TCvScore>();
    TMemoryStream s(bytes);
    score->ReadScoreStream(s);
    return score;
}

void LoadBench(benchmark::State& state, const TBytes& bytes)
{
    for (auto _ : state) {
        std::unique_ptr<TCvScore> score = Load(bytes);
        state.PauseTiming();
        score.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void FreeBench(benchmark::State& state, const TBytes& bytes)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TCvScore> score = Load(bytes);
        state.ResumeTiming();
        score.reset();
    }
}

const TBytes& File(int which)
{
    static const TBytes files[] = {StavesOfManyVoices(8, 10000), ManyParts(65535), ManyMeasures(65535),
                                   OlderFileOfStaves(65535, true), OlderFileOfStaves(65535, false)};
    return files[which];
}

const char* const Names[] = {"Native8StavesOf10000Voices", "Native65535Parts", "Native65535Measures",
                             "Older65535StavesAsParts", "Older65535StavesInOnePart"};

void BM_Load(benchmark::State& state)
{
    state.SetLabel(Names[state.range(0)]);
    LoadBench(state, File(static_cast<int>(state.range(0))));
}

void BM_Free(benchmark::State& state)
{
    state.SetLabel(Names[state.range(0)]);
    FreeBench(state, File(static_cast<int>(state.range(0))));
}

} // namespace

BENCHMARK(BM_Load)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Free)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(3);
