// Importing a Standard MIDI File whose notes all sound at once: one note per
// track, every track on the same channel, so that they join one chord.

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

} // namespace
