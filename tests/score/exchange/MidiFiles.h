/*
 * Builds the bytes of a MIDI file from the inside out and flattens the imported score into plain
 * values that tests can compare. A TTrack collects events in call order, each led by its delta
 * time; Bytes closes and frames them as a chunk, and File puts the header before the chunks.
 * Import hands those bytes to a score through a memory stream. Notes and the helpers around it
 * then read the items of a measure back. The builders check no ranges, which lets tests write
 * malformed data on purpose.
 */
#pragma once

// Standard MIDI Files made in memory, the import run on them, and the notes
// of the score it built, for the tests of the MIDI import.

#include "platform/Stream.h"
#include "score/model/Column.h"
#include "score/model/Item.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace MidiFiles {

// Encodes a variable-length quantity: seven bits to a byte, highest group first, with the top bit
// set on every byte but the last. For 640 the low group is 0 and the next is 5, which gives 0x85
// 0x00. Zero still gives one byte. The format allows four bytes, so v should stay below 2^28.
inline std::vector<uint8_t> Quantity(uint32_t v)
{
    std::vector<uint8_t> out{static_cast<uint8_t>(v & 0x7F)};
    while (v >>= 7) out.insert(out.begin(), static_cast<uint8_t>(0x80 | (v & 0x7F)));
    return out;
}

inline void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// The id should have four characters, as it is neither padded nor cut. The length is written high
// byte first and counts the body alone, not the eight bytes before it.
inline std::vector<uint8_t> Chunk(const std::string& id, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> out(id.begin(), id.end());
    const auto n = static_cast<uint32_t>(body.size());
    Append(out,
           {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
            static_cast<uint8_t>(n)});
    Append(out, body);
    return out;
}

// The format's high byte is fixed at 0, so only formats up to 255 can be written. The number of
// tracks is taken as given and must match the chunks that follow. A division of 960 becomes 0x03
// 0xC0.
inline std::vector<uint8_t> Header(uint16_t division, uint16_t format = 1, uint16_t tracks = 1)
{
    return Chunk("MThd",
                 {0, static_cast<uint8_t>(format), static_cast<uint8_t>(tracks >> 8), static_cast<uint8_t>(tracks),
                  static_cast<uint8_t>(division >> 8), static_cast<uint8_t>(division)});
}

// The events of one track; every event takes the delta from the one before.
class TTrack {
public:
    // The bytes go in unchecked, so a caller may leave out the status byte to use running status,
    // or write a broken event.
    TTrack& Raw(uint32_t delta, std::initializer_list<uint8_t> bytes)
    {
        Append(FBody, Quantity(delta));
        FBody.insert(FBody.end(), bytes);
        return *this;
    }
    // The channel counts from 0 and is merged into the status byte without a mask, so it must stay
    // within 0 to 15; channel 9 gives 0x99.
    TTrack& On(uint32_t delta, int channel, int key, int velocity = 100)
    {
        return Raw(delta,
                   {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)});
    }
    TTrack& Off(uint32_t delta, int channel, int key)
    {
        return Raw(delta, {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key), 64});
    }
    // A note of the given length right after the previous event and delta.
    TTrack& Note(uint32_t delta, int channel, int key, uint32_t length, int velocity = 100)
    {
        // The length serves as the delta of the note-off, so the next event counts from the end of
        // this note, not from its start. Overlapping notes need separate On and Off calls.
        return On(delta, channel, key, velocity).Off(length, channel, key);
    }
    // The length comes from the string's size, so the data may hold zero bytes.
    TTrack& Meta(uint32_t delta, uint8_t type, const std::string& data)
    {
        Append(FBody, Quantity(delta));
        Append(FBody, {0xFF, type});
        Append(FBody, Quantity(static_cast<uint32_t>(data.size())));
        FBody.insert(FBody.end(), data.begin(), data.end());
        return *this;
    }
    // The event has room for three bytes, so anything above 0xFFFFFF loses its top bits. 500000,
    // which is 120 quarters a minute, is written as 0x07 0xA1 0x20.
    TTrack& Tempo(uint32_t delta, uint32_t microsecondsPerQuarter)
    {
        return Meta(delta, 0x51,
                    {static_cast<char>(microsecondsPerQuarter >> 16), static_cast<char>(microsecondsPerQuarter >> 8),
                     static_cast<char>(microsecondsPerQuarter)});
    }
    // The denominator is given as a power of two: 3 and 2 mean 3/4, 6 and 3 mean 6/8.
    TTrack& TimeSignature(uint32_t delta, int numerator, int exponent)
    {
        return Meta(delta, 0x58, {static_cast<char>(numerator), static_cast<char>(exponent), 24, 8});
    }
    // Flats are negative: -2 is stored as the byte 0xFE.
    TTrack& KeySignature(uint32_t delta, int sharps, int minor = 0)
    {
        return Meta(delta, 0x59, {static_cast<char>(sharps), static_cast<char>(minor)});
    }
    TTrack& Program(uint32_t delta, int channel, int program)
    {
        return Raw(delta, {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(program)});
    }
    // The chunk, ended by an end-of-track event.
    std::vector<uint8_t> Bytes() const
    {
        // The end event goes on a copy, so the track can be extended and written again afterwards.
        std::vector<uint8_t> body = FBody;
        Append(body, {0, 0xFF, 0x2F, 0});
        return Chunk("MTrk", body);
    }

private:
    std::vector<uint8_t> FBody;
};

inline std::vector<uint8_t> File(const std::vector<TTrack>& tracks, uint16_t division = 128, uint16_t format = 1)
{
    std::vector<uint8_t> out = Header(division, format, static_cast<uint16_t>(tracks.size()));
    for (const TTrack& t : tracks) Append(out, t.Bytes());
    return out;
}

inline void Import(TCvScore& score, const std::vector<uint8_t>& bytes)
{
    // Exceptions of the import pass through to the caller, which the tests of damaged files rely
    // on.
    TMemoryStream stream(bytes);
    score.ReadMidiFile(stream);
}

// A placed note as the tests compare it.
struct TPlaced {
    int Position;
    int Pitch; // octave * 16 + step
    // The written value, while Duration is the sounding length. They part in a triplet: an eighth
    // of one is written as 64 but lasts 42 or 43 ticks.
    int Display;
    int Duration;
    int VoiceKey;
    friend bool operator==(const TPlaced&, const TPlaced&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const TPlaced& n)
{
    return os << "{" << n.Position << ", " << n.Pitch << ", " << n.Display << ", " << n.Duration << ", " << n.VoiceKey
              << "}";
}

// A null measure gives an empty list, so tests may ask for measures the score lacks. The notes
// keep the order of the measure's item list and are not sorted.
inline std::vector<TPlaced> Notes(const TCvMeasure* measure)
{
    std::vector<TPlaced> out;
    if (measure)
        for (const TCvItem* item : measure->Items())
            if (item->Kind() == ikNote)
                out.push_back({item->GetU16(NoteBlock::Position), item->GetU8(NoteBlock::Pitch),
                               item->GetU16(NoteBlock::Length), item->GetU16(NoteBlock::Duration),
                               item->GetU8(NoteBlock::VoiceKey)});
    return out;
}

// Position, written value and sounding length of each note of a measure.
inline std::vector<std::vector<int>> Timing(const TCvMeasure* measure)
{
    std::vector<std::vector<int>> out;
    for (const TPlaced& n : Notes(measure)) out.push_back({n.Position, n.Display, n.Duration});
    return out;
}

// The pointers still belong to the score and must not outlive it.
inline std::vector<const TCvItem*> ItemsOfKind(const std::vector<TCvItem*>& items, uint8_t kind)
{
    std::vector<const TCvItem*> out;
    for (const TCvItem* item : items)
        if (item->Kind() == kind) out.push_back(item);
    return out;
}

// The items of a kind attached to a note.
inline std::vector<const TCvItem*> Attached(const TCvItem* note, uint8_t kind)
{
    // The cast is unchecked, so the item passed in must be a note.
    return ItemsOfKind(static_cast<const TCvNote*>(note)->Items(), kind);
}

// Middle C (MIDI key).
constexpr int KeyC4 = 60;
// Pitch bytes of the keys of octave 5 (MIDI 60..71).
constexpr int PitchC = 5 * 16 + 0, PitchD = 5 * 16 + 1, PitchE = 5 * 16 + 2, PitchF = 5 * 16 + 3, PitchG = 5 * 16 + 4,
              PitchA = 5 * 16 + 5, PitchB = 5 * 16 + 6;

} // namespace MidiFiles
