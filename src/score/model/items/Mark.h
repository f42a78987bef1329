#pragma once

#include "score/model/Item.h"
#include "score/model/items/TermRecord.h"

#include <memory>
#include <string>
#include <vector>

class TCvVoice;

// Block offsets of a mark.
namespace MarkBlock {
constexpr size_t Value = 0;    // clef, key, accidental code, tuplet number, dynamic ...
constexpr size_t Position = 2; // u16 ticks
constexpr size_t Length = 4;   // u16, per kind
constexpr size_t Flags = 6;
constexpr size_t OffsetX = 8;  // i16 horizontal offset, eighths of a layout unit
constexpr size_t OffsetY = 10; // i16 vertical offset
// Word 12 means one thing per kind:
constexpr size_t TupletBracket = 12; // i16 a tuplet's bracket offset
constexpr size_t LineEnd = 12;       // i16 a hairpin's, bracket's or line mark's end offset
constexpr size_t VoiceKey = 14;
constexpr size_t Byte15 = 15; // 100 when created
constexpr size_t Color = 16;  // u32 Windows colour
constexpr size_t Extra = 20;  // per-kind byte, 2 when created
constexpr size_t FontIndex = 21;
constexpr uint16_t Size = 24;
} // namespace MarkBlock

// Bits of the flag byte of a staccato, tenuto or accent that a file placed on
// one side of its note: the layout keeps it there.
constexpr uint8_t mfPlacedAbove = 0x40, mfPlacedBelow = 0x80;

// Clefs, key and time signatures, articulations, dynamics, repeats, voltas and
// the other symbols placed by time: a 24-byte block plus a few kind-dependent
// extras (a word table, two texts, a term record).
class TCvMark : public TCvItem {
public:
    static constexpr size_t KeyTableWords = 7;

    explicit TCvMark(TCvItemOwner* Owner);

    // Whether the item kind table gives a code to this class.
    static bool IsMarkKind(uint8_t Code);
    // Kinds that store the first text, and those that repeat block byte 20 in a section.
    static bool HasText(uint8_t Code);
    static bool HasExtraByte(uint8_t Code);

    const char* ClassName() const override { return "TCvMark"; }
    TCvItem* Create(TCvItemOwner* Owner) const override { return new TCvMark(Owner); }
    void SetKind(uint8_t Kind) override;
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) const override;
    void Assign(const TCvItem& Source) override;

    // Tuplets: the sounding length of each note place; key signatures: 7 words
    // (low byte the accidental shown, bits 8-11 the step it alters).
    const std::vector<uint16_t>& Table() const { return FTable; }
    std::vector<uint16_t>& Table() { return FTable; }
    // The text shown (time signatures, measure numbers, rehearsal marks, fingerings ...).
    const std::string& Text() const { return FText; }
    void SetText(const std::string& Text) { FText = Text; }
    // A volta's pass list, such as "1-3,5".
    const std::string& PassList() const { return FPassList; }
    void SetPassList(const std::string& Text) { FPassList = Text; }
    const TCvTermRecord* Term() const { return FTerm.get(); }
    void SetTerm(const TCvTermRecord* Term);

    // Set by the layout: the voice a beat repeat, pedal or octave line belongs
    // to, and the MIDI channel of a key signature or pedal mark.
    TCvVoice* Voice = nullptr;
    uint8_t Channel = 0;
    // Set by the layout: the code of the key signature in force before this
    // one on its part, whose places a key of code 0 fills with naturals.
    uint8_t ReplacedKey = 0;
    // Set by the layout: the bytes of a user symbol's MIDI data term.
    std::vector<uint8_t> MidiData;

private:
    std::vector<uint16_t> FTable;
    std::string FText;
    std::string FPassList;
    std::unique_ptr<TCvTermRecord> FTerm;
};
