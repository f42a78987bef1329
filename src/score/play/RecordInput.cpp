/*
 * Turns the keys of a MIDI keyboard into notes and rests of the score, across two threads. Press
 * and Release run as input arrives and touch just the queue; RecordTick takes finished keys off it
 * and has Enter write them through the score. Afterwards RecordTick copies the view's cursor and
 * mode, and the next presses are stamped from that copy. Press and Release let go of the record
 * lock before they take the queue's, while Enter runs with the queue's lock held.
 */
#include "score/play/RecordInput.h"

#include "score/model/Drums.h"
#include "score/model/Score.h"
#include "score/render/Window.h"

#include <cstddef>

namespace {

// The step and alteration of each pitch class: sharps, but E flat and B flat.
constexpr int KeyStep[12] = {0, 0, 1, 2, 2, 3, 3, 4, 4, 5, 6, 6};
// Read with KeyStep at the same index: pitch class 3 gives step 2 lowered, E flat, and 6 gives
// step 3 raised, F sharp.
constexpr int KeyAlteration[12] = {0, 1, 0, -1, 0, 0, 1, 0, 1, 0, -1, 0};
// Codes handed to RecordNote and RecordRest in a list. Some serve as bases: a double dot is mcDot
// + 1, a tuplet of 3 is 85 + 3 = 88, and tremolo position 0 is 143 itself.
enum {
    mcFlat = 50,
    mcSharp = 52,
    mcNatural = 54,
    mcDot = 45,
    mcTuplet = 85,
    mcTremolo = 143,
    mcDrumHead = 40,
    mcBlankHead = 41
};

} // namespace

TCvRecordInput::TCvRecordInput(TCvWindow& View) : FView(View)
{
    // Filled here so that a key pressed before the first RecordTick already has a position.
    FCursorMeasure = View.FCursorMeasure;
    FCursorTime = View.FCursorTime;
    FRealTime = View.FRecordRealTime;
}

void TCvRecordInput::MidiInput(uint8_t Status, uint8_t Key, uint8_t Velocity)
{
    // The low four bits carry the channel: 0x93 is a note-on, 0x90, for channel 3.
    const uint8_t kind = Status & 0xF0;
    if (kind == 0x90 && Velocity > 0) {
        TSounded sounded;
        sounded.Key = Key;
        sounded.Channel = Status & 0x0F;
        Press(Key, Velocity, sounded);
    } else if (kind == 0x80 || kind == 0x90)
        Release(Key);
}

void TCvRecordInput::Press(uint8_t Key, uint8_t Velocity, TSounded Sounded)
{
    if (FView.IsRecordCountIn()) return;
    // The record position and count of one tick, read together.
    int ticks = 0, measure = 0, time = 0;
    if (FView.FRecording) {
        std::lock_guard<std::mutex> record(FView.FRecordLock);
        ticks = FView.FRecordTicks;
        measure = FView.FRecordMeasure;
        time = FView.FRecordTime;
    }
    std::lock_guard<std::mutex> lock(FLock);
    TKey k;
    k.Key = Key;
    k.Velocity = Velocity;
    k.Ticks = ticks;
    if (FRealTime) {
        k.Measure = measure;
        k.Time = time;
    } else {
        // Keys pressed between two timer steps share this position, since the copy changes only in
        // RecordTick.
        k.Measure = FCursorMeasure;
        k.Time = FCursorTime;
    }
    Sounded.Found = true;
    k.Sounded = Sounded;
    FQueue.push_back(k);
}

TCvRecordInput::TSounded TCvRecordInput::Release(uint8_t Key)
{
    if (FView.IsRecordCountIn()) return {};
    int ticks = 0;
    if (FView.FRecording) {
        std::lock_guard<std::mutex> record(FView.FRecordLock);
        ticks = FView.FRecordTicks;
    }
    std::lock_guard<std::mutex> lock(FLock);
    // Searched from the newest, as the same key may be queued twice while its first press waits to
    // be entered.
    for (auto k = FQueue.rbegin(); k != FQueue.rend(); ++k)
        if (k->Key == Key && !k->Released) {
            k->Released = true;
            // Pressed at tick 480 and released at 600, the key now holds 120.
            k->Ticks = ticks - k->Ticks;
            return k->Sounded;
        }
    return {};
}

void TCvRecordInput::RecordTick(const TChoices& Choices)
{
    std::lock_guard<std::mutex> lock(FLock);
    for (size_t i = 0; i < FQueue.size();) {
        TKey& k = FQueue[i];
        // A key needs two steps even when it is already released: the first marks it, a later one
        // enters it. A key still held is passed over, so a shorter one pressed after it can go in
        // first.
        if (!k.Seen || !k.Released) {
            k.Seen = true;
            ++i;
            continue;
        }
        // Copied because the erase ends the life of what k refers to; the next key then moves to
        // index i, which therefore stays.
        const TKey entered = k;
        FQueue.erase(FQueue.begin() + static_cast<std::ptrdiff_t>(i));
        Enter(entered, Choices);
    }
    FCursorMeasure = FView.FCursorMeasure;
    FCursorTime = FView.FCursorTime;
    FRealTime = FView.FRecordRealTime;
}

void TCvRecordInput::Enter(const TKey& K, const TChoices& Choices)
{
    TCvScore* score = FView.Score();
    if (!score) return;
    // Key 61 gives octave 5, pitch class 1, so step 0 raised.
    const int pc = K.Key % 12;
    int octave = K.Key / 12, step = KeyStep[pc];
    const int alteration = KeyAlteration[pc];
    std::vector<int> codes;
    // Dots only in step recording, where the lengths are not played.
    if (!FView.FRecordRealTime && !FView.FRecordMetronome) {
        if (Choices.Dot)
            codes.push_back(mcDot);
        else if (Choices.DoubleDot)
            codes.push_back(mcDot + 1);
    }
    if (Choices.Tremolo >= 0) codes.push_back(mcTremolo + Choices.Tremolo);
    if (Choices.Tuplet > 0) codes.push_back(mcTuplet + Choices.Tuplet);
    const auto measure = static_cast<uint16_t>(K.Measure), time = static_cast<uint16_t>(K.Time);
    const int velocity = Choices.Velocity >= 0 ? Choices.Velocity : K.Velocity;
    if (Choices.Note && Choices.DrumNote && Choices.DrumStyle == 255) {
        // The drum map places the played drum on the staff and gives its head.
        int head = 0;
        if (const TCvDrumMapEntry* entry = score->DrumEntryForKey(K.Key)) {
            // A staff position of 58 gives 35, so step 0 of octave 5. Below 23 the step and octave
            // of the key itself stay.
            const int position = entry->StaffPosition() - 23;
            if (position >= 0) {
                step = position % 7;
                octave = position / 7;
            }
            head = entry->DrumInstrument() == 255 ? 255 : entry->DrumInstrument() + 5;
        }
        if (Choices.BlankNote) codes.push_back(mcBlankHead);
        score->RecordNote(measure, time, octave, step, K.Ticks, &codes, static_cast<uint8_t>(velocity),
                          static_cast<uint8_t>(head));
    } else if (Choices.Note) {
        // The accidental the key signature at the cursor does not give already.
        const int inKey = FView.AccidentalAtCursor(static_cast<uint8_t>(step));
        // With F sharp in the key signature, key 65 needs a natural and key 66 gets no code.
        if (inKey != alteration && alteration == 0) codes.push_back(mcNatural);
        if (inKey != alteration && alteration != 0) codes.push_back(alteration > 0 ? mcSharp : mcFlat);
        if (Choices.DrumNote)
            codes.push_back(mcDrumHead);
        else if (Choices.BlankNote)
            codes.push_back(mcBlankHead);
        score->RecordNote(measure, time, octave, step, K.Ticks, &codes, static_cast<uint8_t>(velocity),
                          static_cast<uint8_t>(Choices.DrumNote ? Choices.DrumHead : 0));
    } else
        score->RecordRest(measure, time, K.Ticks, &codes);
    // FLastEntryDuration is read after the entry is recorded, and the advance is given the key's
    // stamped position, not the present cursor.
    if (!Choices.Chord && !FView.FRecordRealTime)
        FView.AdvanceCursor(score->FLastEntryDuration, K.Measure, K.Time, true);
}

void TCvRecordInput::Clear()
{
    std::lock_guard<std::mutex> lock(FLock);
    // A key still held loses its entry too; its later release finds nothing and returns Found
    // false.
    FQueue.clear();
}

int TCvRecordInput::QueuedCount()
{
    std::lock_guard<std::mutex> lock(FLock);
    return static_cast<int>(FQueue.size());
}
