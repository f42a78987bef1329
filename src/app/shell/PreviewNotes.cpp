/*
 * Counts down sounding notes on a thread that starts on demand and sends each note-off when its
 * count runs out. Add queues an entry and starts the thread if the running flag is clear; Execute
 * clears that flag under the same lock in which it finds the queue empty, so a note added at that
 * moment is either seen by the old thread or starts a new one. Shutdown takes over the remaining
 * notes and then joins.
 */
#include "shell/PreviewNotes.h"

#include "platform/Clock.h"

#include <chrono>
#include <cstddef>

TPreviewNotes::TPreviewNotes(TOpenOutput OpenOutput, TSend Send, TClock* Clock, TSleep Sleep)
    : FOpenOutput(std::move(OpenOutput)),
      FSend(std::move(Send)),
      FClock(Clock),
      FSleep(std::move(Sleep))
{
    if (!FSleep)
        FSleep = [](uint64_t Milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds)); };
}

TPreviewNotes::~TPreviewNotes() { Shutdown(); }

uint32_t TPreviewNotes::Entry(int Channel, int Key, int Cycles)
{
    // Channel 9, key 38 and 64 cycles pack to 0x09260040, which lasts 64 times 7.8125, or 500 ms.
    return (static_cast<uint32_t>(Channel & 0xFF) << 24) | (static_cast<uint32_t>(Key & 0xFF) << 16) |
        static_cast<uint32_t>(Cycles & 0xFFFF);
}

uint64_t TPreviewNotes::Ticks() const { return FClock ? FClock->TickCount() : Clock().TickCount(); }

void TPreviewNotes::Add(int Channel, int Key, int Cycles)
{
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(FLock);
        FQueue.push_back(Entry(Channel, Key, Cycles));
        if (!FRunning) start = FRunning = true;
    }
    if (!start) return;
    // The thread before has cleared its flag and is returning.
    if (FThread.joinable()) FThread.join();
    FThread = std::thread([this] { Execute(); });
}

bool TPreviewNotes::Running()
{
    std::lock_guard<std::mutex> lock(FLock);
    return FRunning;
}

std::vector<uint32_t> TPreviewNotes::Queue()
{
    std::lock_guard<std::mutex> lock(FLock);
    return FQueue;
}

void TPreviewNotes::WaitForThread()
{
    if (FThread.joinable()) FThread.join();
}

void TPreviewNotes::Execute()
{
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (FQueue.empty()) {
            FRunning = false;
            return;
        }
    }
    // A closed output leaves the entries for the next thread.
    if (!FOpenOutput()) {
        std::lock_guard<std::mutex> lock(FLock);
        FRunning = false;
        return;
    }
    // Cycle k starts no earlier than the start plus k cycles: late cycles catch up.
    double next = static_cast<double>(Ticks());
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(FLock);
            // Going backwards lets an entry be erased without shifting those still to be visited.
            for (size_t i = FQueue.size(); i-- > 0;) {
                const uint32_t entry = FQueue[i];
                const uint32_t cycles = entry & 0xFFFF;
                // A count of 0 is due at once rather than after 65535 cycles.
                if (cycles <= 1) {
                    FSend(static_cast<uint8_t>(0x80 | ((entry >> 24) & 0x0F)),
                          static_cast<uint8_t>((entry >> 16) & 0x7F), 64);
                    FQueue.erase(FQueue.begin() + static_cast<std::ptrdiff_t>(i));
                } else
                    FQueue[i] = (entry & 0xFFFF0000u) | (cycles - 1);
            }
            if (FQueue.empty()) {
                FRunning = false;
                return;
            }
        }
        // The sum stays fractional so that rounding does not build up: from 1000 the due times are
        // 1007, 1015, 1023 and 1031.
        next += CycleMilliseconds;
        const uint64_t due = static_cast<uint64_t>(next), now = Ticks();
        if (due > now) FSleep(due - now);
    }
}

void TPreviewNotes::Shutdown()
{
    {
        std::lock_guard<std::mutex> lock(FLock);
        // Notes still sounding are switched off before the output goes.
        for (uint32_t entry : FQueue)
            FSend(static_cast<uint8_t>(0x80 | ((entry >> 24) & 0x0F)), static_cast<uint8_t>((entry >> 16) & 0x7F), 64);
        // The empty queue is what makes the thread return at its next pass; without it the join
        // below would wait for the longest note.
        FQueue.clear();
    }
    if (FThread.joinable()) FThread.join();
}
