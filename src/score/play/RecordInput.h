#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

class TCvWindow;

// The keys played on a MIDI keyboard while a view records. Each key is
// queued when pressed, stamped with the record position (in step recording
// the cursor's) and the record tick count; its release stores how many ticks
// it was held. The window thread's timer step then puts every released key
// into the score as a recorded note or rest. Input arrives on the device's
// thread; every access to the queue holds one lock.
class TCvRecordInput {
public:
    // What the recording palette has chosen.
    struct TChoices {
        bool Note = true;       // notes; else rests of the played lengths
        bool Chord = false;     // the cursor stays where it is
        bool Dot = false;       // step recording: dotted
        bool DoubleDot = false; // step recording: double-dotted, when not dotted
        int Tremolo = -1;       // the tremolo's position, -1 = none
        int Tuplet = 0;         // notes of the tuplet, 0 = none
        bool DrumNote = false;  // drum notes
        bool BlankNote = false; // notes without a head
        int DrumStyle = 255;    // the drum style, 255 = the standard one (the drum map decides)
        int DrumHead = 0;       // the head of a drum note of a chosen style
        int Velocity = -1;      // the velocity of every note, -1 = as played
    };
    // The key and channel a queued key sounded on.
    struct TSounded {
        bool Found = false;
        uint8_t Key = 0, Channel = 0;
    };

    explicit TCvRecordInput(TCvWindow& View);

    // The device thread's message; nothing during the count-in. Note-on with
    // velocity 0 releases like note-off; other messages are ignored.
    void MidiInput(uint8_t Status, uint8_t Key, uint8_t Velocity);
    // A key pressed, with what it sounded; nothing during the count-in.
    void Press(uint8_t Key, uint8_t Velocity, TSounded Sounded);
    // The latest held press of Key released; what it sounded (Found false
    // when no such press is queued).
    TSounded Release(uint8_t Key);
    // The window thread's timer step: released keys that an earlier step saw
    // are entered in the order they were pressed.
    void RecordTick(const TChoices& Choices);
    // Forgets every queued key (recording stopped).
    void Clear();
    int QueuedCount();

private:
    struct TKey {
        uint8_t Key = 0;
        uint8_t Velocity = 0;
        int32_t Ticks = 0; // at the press; after the release the ticks held
        int32_t Measure = 0;
        int32_t Time = 0;
        bool Seen = false; // by a timer step
        bool Released = false;
        TSounded Sounded;
    };
    void Enter(const TKey& K, const TChoices& Choices);

    TCvWindow& FView;
    std::mutex FLock;
    std::vector<TKey> FQueue;
    // The cursor as the window thread left it, for stamping in step recording.
    int32_t FCursorMeasure = 0;
    int32_t FCursorTime = 0;
    bool FRealTime = false;
};
