// How exactly the player keeps time: a score of four parts with sixteenth-note
// runs, tempo changes and a ritardando plays one minute of music through a log
// sink on the real clock. Reported: each message's offset from its tick's due
// time (median, 99th percentile, maximum, in milliseconds), the drift of the
// last message from the layout's time of its tick, and the play thread's CPU
// time as a share of the run; once idle and once with every other core busy.

#include "platform/Midi.h"
#include "platform/Pacer.h"
#include "score/model/Column.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/render/Window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int Parts = 4;
constexpr int Measures = 28;

// Sixteenth runs in every part; the tempo moves at measures 8 and 16 (marks)
// and slows by 2 % a measure from measure 20 on (terms).
void BuildScore(TCvScore& Score)
{
    Score.BeginUpdate();
    TCvPiece* piece = Score.AddPiece();
    piece->SetTempo(120);
    for (int p = 0; p < Parts; ++p) {
        TCvPart* part = piece->AddPart();
        part->SetChannel(static_cast<uint8_t>(p));
        part->AddStaff()->AddVoice();
        for (int m = 0; m < Measures; ++m) {
            TCvMeasure* measure = part->AddMeasure();
            for (int k = 0; k < 16; ++k) {
                auto* note = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, measure));
                const int diatonic = 28 + p * 3 + (k * 5 + m) % 9;
                note->PutU8(NoteBlock::Pitch, static_cast<uint8_t>((diatonic / 7) * 16 + diatonic % 7));
                note->PutU16(NoteBlock::Position, static_cast<uint16_t>(k * 32));
                note->PutU16(NoteBlock::Length, 32);
                note->PutU16(NoteBlock::Duration, 32);
            }
            if (p == 0 && m >= 20) {
                auto* term = static_cast<TCvLyric*>(CvEditor::CreateItem(34, measure));
                term->Lines().push_back("rit.");
                TCvTermRecord record;
                record.TermKind = 2;
                record.Value = -2;
                term->SetTerm(&record);
            }
        }
    }
    for (int m = 0; m < Measures; ++m) piece->AddColumn();
    for (int m : {8, 16}) {
        auto* mark = static_cast<TCvMark*>(CvEditor::CreateItem(6, piece->GetColumn(m)));
        mark->PutU8(MarkBlock::Value, 2);
        mark->PutU16(MarkBlock::Length, static_cast<uint16_t>(m == 8 ? 150 : 96));
    }
    Score.EndUpdate();
}

double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

void BM_PlaybackTiming(benchmark::State& State)
{
    const bool loaded = State.range(0) != 0;
    TCvScore score;
    BuildScore(score);
    score.Recalculate(0);
    TCvWindow view;
    view.SetScore(&score);
    TSystemPacer& pacer = static_cast<TSystemPacer&>(Pacer());
    TMidiLogSink sink([&] { return pacer.Now(); });
    sink.Open();
    std::mutex lock;
    std::vector<double> offsets;
    double firstCpu = -1, lastCpu = 0, firstSend = 0, lastSend = 0, lastIdeal = 0, firstIdeal = 0;
    view.OnPlayShort = [&](TObject*, uint8_t Status, uint8_t Data1, uint8_t Data2, int, bool) {
        sink.SendShort(Status, Data1, Data2);
        const double now = pacer.Now();
        std::lock_guard<std::mutex> g(lock);
        offsets.push_back(now - view.FPlay.FPlayDue);
        // The layout's time of the tick, at tempo scale 100.
        const TCvPiece& piece = *score.GetPiece(view.FPlay.FPlayPiece);
        if (view.FPlay.FPlayEntry < piece.PlayCount) {
            const TCvPlayEntry& e = piece.PlayOrder[view.FPlay.FPlayEntry];
            const TCvMeasureLayout& r = *piece.MeasureLayouts[e.Measure];
            const double ideal = e.StartTime + view.FPlay.FPlayTick * r.MsPerTick;
            if (firstCpu < 0) {
                firstCpu = ThreadCpuMs();
                firstSend = now;
                firstIdeal = ideal;
            }
            lastCpu = ThreadCpuMs();
            lastSend = now;
            lastIdeal = ideal;
        }
    };
    view.OnPlayLong = [](TObject*, const void*, uint16_t, int) {};

    std::atomic<bool> busy{loaded};
    std::vector<std::thread> load;
    if (loaded)
        for (unsigned i = 1; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
            load.emplace_back([&] {
                volatile double x = 0;
                while (busy) x = x + 1;
            });
    for (auto _ : State) {
        offsets.clear();
        firstCpu = -1;
        view.Play();
        while (view.FPlay.FPlaying) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        view.Stop();
    }
    busy = false;
    for (auto& t : load) t.join();
    view.SetScore(nullptr);

    std::sort(offsets.begin(), offsets.end());
    auto at = [&](double q) {
        return offsets.empty() ? 0 : offsets[std::min(offsets.size() - 1, size_t(q * offsets.size()))];
    };
    State.counters["messages"] = static_cast<double>(offsets.size());
    State.counters["median_ms"] = at(0.5);
    State.counters["p99_ms"] = at(0.99);
    State.counters["max_ms"] = offsets.empty() ? 0 : offsets.back();
    State.counters["music_s"] = (lastIdeal - firstIdeal) / 1000;
    State.counters["drift_ms"] = (lastSend - firstSend) - (lastIdeal - firstIdeal);
    State.counters["cpu_pct"] = lastSend > firstSend ? 100 * (lastCpu - firstCpu) / (lastSend - firstSend) : 0;
}

} // namespace

BENCHMARK(BM_PlaybackTiming)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
