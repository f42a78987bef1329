#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TClock;

// The notes that palettes and dialogs sound briefly. Each entry is
// channel shl 24 + key shl 16 + cycles left (one cycle 7.8125 ms, 128 a
// second); a thread of its own (TPlayThread) counts them down and switches
// each note off when it is due, then ends when none is left. The queue and its
// lock live as long as this object; the main window owns it.
class TPreviewNotes {
public:
    // Opens the output when it is not open; false when it stays closed.
    using TOpenOutput = std::function<bool()>;
    // Sends one short message to the output.
    using TSend = std::function<void(uint8_t Status, uint8_t Data1, uint8_t Data2)>;
    // Sleeps the given milliseconds.
    using TSleep = std::function<void(uint64_t Milliseconds)>;

    static constexpr double CycleMilliseconds = 7.8125;

    // Clock: where the cycles take their time (the current clock when nil);
    // Sleep: how the thread waits (a real sleep when empty).
    TPreviewNotes(TOpenOutput OpenOutput, TSend Send, TClock* Clock = nullptr, TSleep Sleep = {});
    // Sends the note-offs of the notes still queued and ends the thread.
    ~TPreviewNotes();
    TPreviewNotes(const TPreviewNotes&) = delete;
    TPreviewNotes& operator=(const TPreviewNotes&) = delete;

    static uint32_t Entry(int Channel, int Key, int Cycles);
    // Queues a note; starts the thread when none runs.
    void Add(int Channel, int Key, int Cycles);
    // Whether the thread runs.
    bool Running();
    std::vector<uint32_t> Queue();
    // Waits until the thread has ended (tests; the thread ends by itself).
    void WaitForThread();
    // Program end: every queued note is switched off here (not by the thread),
    // the queue emptied and the thread waited for.
    void Shutdown();

private:
    void Execute();
    uint64_t Ticks() const;

    TOpenOutput FOpenOutput;
    TSend FSend;
    TClock* FClock;
    TSleep FSleep;
    std::mutex FLock;
    std::vector<uint32_t> FQueue;
    bool FRunning = false;
    std::thread FThread;
};
