#pragma once

#include "score/model/Item.h"
#include "score/model/ItemList.h"

class TCvVoice;

// Block offsets of a note.
namespace NoteBlock {
constexpr size_t Pitch = 0;       // octave * 16 + step
constexpr size_t Position = 2;    // u16 ticks
constexpr size_t Length = 4;      // u16 notated length, dots not included
constexpr size_t Duration = 6;    // u16 sounding length
constexpr size_t PlayOffset = 8;  // i16
constexpr size_t PlayLength = 10; // u16, 0 = the sounding length
constexpr size_t Velocity = 12;
constexpr size_t VoiceKey = 13;
constexpr size_t HeadStyle = 14;
constexpr size_t StemLength = 15;
constexpr size_t Flags = 16; // nfChord ...
constexpr size_t Beam = 17;
constexpr size_t Color = 20; // u32 Windows colour
constexpr size_t StringNumber = 24;
constexpr size_t Fret = 25; // fret + 1, 0 = none chosen
constexpr size_t ScoreByte = 26;
constexpr uint16_t Size = 28;
} // namespace NoteBlock

// Note flags (block byte 16).
enum : uint8_t {
    nfChord = 0x01,
    nfHeadDisplaced = 0x02,
    nfStemDown = 0x04,
    nfCollision = 0x08,
    nfBeamFromPrevious = 0x10,
    nfSmall = 0x80,
};

// A note with its attached items (accidentals, dots, articulations, lyrics ...).
class TCvNote : public TCvItem, public TCvItemListOwner {
public:
    explicit TCvNote(TCvItemOwner* Owner);
    ~TCvNote() override;

    const char* ClassName() const override { return "TCvNote"; }
    TCvItem* Create(TCvItemOwner* Owner) const override { return new TCvNote(Owner); }
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) const override;
    // Copies the block and appends copies of the source's attached items.
    void Assign(const TCvItem& Source) override;

    // Attached items. AddItem is ignored while Lock is set.
    void AddItem(TCvItem* Item) { RegisterItem(Item); }
    // Inserts at an index, locked or not (a caller that locks places the item itself).
    void InsertItem(int Index, TCvItem* Item) { FItems.Insert(Index, Item); }
    void RemoveItem(TCvItem* Item) { UnregisterItem(Item); }

    // Pitch from a MIDI key, keeping the attached accidental in step (C sharp is spelled D flat).
    void SetMidiPitch(int Key);

    // TCvItemOwner
    TCvItem* AsItem() override { return this; }
    const TCvItem* AsItem() const override { return this; }

    // Run-time fields, not stored.
    bool Lock = false;
    uint8_t BeamGroup = 0;          // beam group in its measure, 0 = none
    uint8_t SoundingAlteration = 0; // semitones (bits 0-5), bit 6 downwards
    uint8_t LayoutByte = 0;         // bit 0: kept out of beam groups
    // Set by the layout: the staff position (45 + clef offset - diatonic
    // pitch), the MIDI key, channel, program and the voice that plays it.
    uint16_t StaffPosition = 0;
    uint8_t MidiPitch = 0;
    uint8_t Channel = 0;
    uint16_t Program = 0;
    TCvVoice* Voice = nullptr;

protected:
    bool ItemsLocked() const override { return Lock; }
};
