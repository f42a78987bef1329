// Importing a Standard MIDI File whose notes all sound at once: one note per
// track, every track on the same channel, so that they join one chord; and
// one of many measures whose second staff stays empty after its first.

#include "platform/Stream.h"
#include "score/model/Score.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

void Put32(std::vector<uint8_t>& Out, uint32_t V)
{
    for (int shift = 24; shift >= 0; shift -= 8) Out.push_back(static_cast<uint8_t>(V >> shift));
}

// A format 1 file of Tracks one-note tracks, keys spread over the keyboard.
std::vector<uint8_t> SimultaneousNotes(int Tracks)
{
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    file.push_back(static_cast<uint8_t>(Tracks >> 8));
    file.push_back(static_cast<uint8_t>(Tracks));
    file.push_back(0);
    file.push_back(128);
    for (int t = 0; t < Tracks; ++t) {
        const uint8_t key = static_cast<uint8_t>(24 + t % 72);
        const std::vector<uint8_t> body = {0, 0x90, key, 100, 0x81, 0x00, 0x80, key, 64, 0, 0xFF, 0x2F, 0};
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        Put32(file, static_cast<uint32_t>(body.size()));
        file.insert(file.end(), body.begin(), body.end());
    }
    return file;
}

void BM_ImportSimultaneousNotes(benchmark::State& State)
{
    const std::vector<uint8_t> bytes = SimultaneousNotes(static_cast<int>(State.range(0)));
    for (auto _ : State) {
        TCvScore score;
        TMemoryStream stream(bytes);
        score.ReadMidiFile(stream);
        benchmark::DoNotOptimize(score.PieceCount());
    }
    State.SetComplexityN(State.range(0));
}
BENCHMARK(BM_ImportSimultaneousNotes)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void PutQuantity(std::vector<uint8_t>& Out, uint32_t V)
{
    std::vector<uint8_t> bytes{static_cast<uint8_t>(V & 0x7F)};
    while (V >>= 7) bytes.insert(bytes.begin(), static_cast<uint8_t>(0x80 | (V & 0x7F)));
    Out.insert(Out.end(), bytes.begin(), bytes.end());
}

// Two piano tracks on one channel, the hands of two staves, in 4/4: the right
// hand four quarter notes in each of Measures measures, the left hand a whole
// note in the first only.
std::vector<uint8_t> EmptyLeftHand(int Measures)
{
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 128};
    auto track = [&](int Notes, uint8_t Key, uint32_t Length) {
        std::vector<uint8_t> body;
        for (int m = 0; m < Notes; ++m) {
            body.insert(body.end(), {0, 0x90, static_cast<uint8_t>(Key + m % 4), 100});
            PutQuantity(body, Length);
            body.insert(body.end(), {0x80, static_cast<uint8_t>(Key + m % 4), 64});
        }
        body.insert(body.end(), {0, 0xFF, 0x2F, 0});
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        Put32(file, static_cast<uint32_t>(body.size()));
        file.insert(file.end(), body.begin(), body.end());
    };
    track(4 * Measures, 72, 128);
    track(1, 48, 4 * 128);
    return file;
}

void BM_ImportEmptyStaff(benchmark::State& State)
{
    const std::vector<uint8_t> bytes = EmptyLeftHand(static_cast<int>(State.range(0)));
    for (auto _ : State) {
        TCvScore score;
        TMemoryStream stream(bytes);
        score.ReadMidiFile(stream);
        benchmark::DoNotOptimize(score.PieceCount());
    }
}
BENCHMARK(BM_ImportEmptyStaff)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

} // namespace
