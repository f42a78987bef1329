#pragma once

#include "score/model/CalcItem.h"
#include "score/model/ElementPool.h"
#include "score/model/PartLayout.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

class TCvItem;
struct TCvLayoutSystem;

// Kinds of time slot.
enum : uint8_t {
    tsOrdinary = 0,
    tsTempoTerm = 2,
    tsMidiTerm = 3,
};

// A playback event of a measure: read by the player and the MIDI writer.
struct TCvTimeSlot {
    TCvItem* Item = nullptr;
    uint16_t Position = 0; // ticks from the measure start
    int16_t Duration = 0;  // ticks, or a tempo term's percentage + 100
    uint8_t SlotKind = tsOrdinary;
};

// A mark that bears on loudness, as the formatter meets it; its levels are
// filled by the dynamics pass.
struct TCvDynamicEntry {
    TCvItem* Item = nullptr;
    uint16_t PartIndex = 0;
    uint16_t Position = 0;
    uint16_t Span = 0; // ticks of a gradual change, 0 = a step
    uint8_t StartLevel = 64;
    uint8_t EndLevel = 64;
    uint8_t NoteOnly = 0;
    uint8_t Unresolved = 0;
};

// Content class (bits 4-5 of Flags) and the other flag bits.
enum : uint8_t {
    mlContentMask = 0x30,
    mlOneRest = 0x10,   // exactly one rest and nothing else
    mlContent = 0x20,   // notes or other timed content
    mlSpaced = 0x01,    // placed in a system: set by the spacing step of the page layout
    mlMultiRest = 0x80, // a multi-measure rest stands in the column
};

// What the layout computes for one measure index of a piece: timing, running
// counters carried from measure to measure, fixed widths and the pool of
// placed elements. Records live as long as their piece and are reused.
struct TCvMeasureLayout {
    TCvMeasureLayout() = default;
    TCvMeasureLayout(const TCvMeasureLayout&) = delete;
    TCvMeasureLayout& operator=(const TCvMeasureLayout&) = delete;

    TCvLayoutSystem* System = nullptr;
    uint16_t Index = 0; // the measure index
    uint16_t PlayEntry = 0;
    int32_t Left = 0;
    int32_t TopY = 0;
    int32_t Right = 0;
    int32_t BottomY = 0;
    // Ticks from the piece start: 32 bits, so that spanners are carried right
    // past the 16 bits a word holds.
    uint32_t StartTick = 0;
    uint16_t TimeSignature = 0; // numerator * 256 + denominator
    uint16_t Length = 0;        // ticks: numerator * 512 / denominator
    uint16_t NextSignature = 0; // what the next measure inherits
    uint16_t NextLength = 0;
    uint8_t SlotsPlaced = 0;
    // One word per tick: high byte the pixels needed before the position, low
    // byte after it; positions once the spacing has placed them. Only grows.
    std::vector<uint16_t> Slots;
    uint8_t NumberShown = 0;
    TCvCalcItem* NumberPlacement = nullptr;
    uint16_t Number = 0;
    int16_t ExtraMeasures = 0;
    TCvItem* RehearsalItem = nullptr;
    uint16_t Rehearsal = 0;
    std::vector<TCvItem*> TempoMarks;
    TCvItem* Kind37Item = nullptr;
    std::vector<TCvPartLayout> Parts;     // by part index
    std::vector<TCvCalcItem*> Continuing; // earlier placements reaching into this measure
    uint16_t ClefWidth = 0;
    uint16_t KeyWidth = 0;
    uint16_t TimeWidth = 0;
    uint16_t Width = 0;
    uint16_t BeginWidth = 0;
    uint16_t RepeatStartWidth = 0;
    uint16_t RepeatEndWidth = 0;
    uint16_t CancelWidth = 0;
    uint16_t PlacedWidth = 0;
    uint8_t Flags = 0;
    uint16_t CalcCount = 0; // valid entries of CalcItems
    TCvElementPool CalcItems;
    double Duration = 0;  // milliseconds
    double MsPerTick = 0; // in force at the measure end
    double StartTime = 0;
    std::vector<TCvTimeSlot> TimeSlots; // sorted by position
    std::vector<TCvCalcItem*> Ties;
    // The play order's tie carry has seen the measure as it is: neither
    // formatted nor placed on its page since.
    bool TiesCarried = false;
    uint16_t DynamicCount = 0;
    std::vector<TCvDynamicEntry> Dynamics;
    std::vector<TCvItem*> ColumnMarks;
    std::vector<TCvCalcItem*> OctaveLines;
    std::vector<TCvCalcItem*> Lyrics;
    std::vector<TCvCalcItem*> VoiceTexts;
    // The boxes of VoiceTexts as the formatter measured them, before a page
    // places them: later systems repeat part names from these.
    std::vector<TRect> VoiceTextBoxes;
    TCvItem* VoltaItem = nullptr;
    TCvItem* CodaItem = nullptr;

    int SlotCapacity() const { return static_cast<int>(Slots.size()); }
    // The x of tick T from the measure's left edge: its slot's, clamped to the
    // slots (past the last tick, the last slot's); 0 without slots.
    int SlotOffset(int64_t T) const
    {
        const int n = std::min<int>(Length, SlotCapacity());
        return n <= 0 ? 0 : Slots[static_cast<size_t>(std::clamp<int64_t>(T, 0, n - 1))];
    }
    // The x of tick T on the system.
    int SlotX(int64_t T) const { return Left + SlotOffset(T); }
    // The element at CalcCount (appended zeroed when the pool is short); the
    // count grows by one. The caller initialises it.
    TCvCalcItem* TakeElement();
    // An element outside the pool, listed in VoiceTexts and owned here.
    TCvCalcItem* AddFreeVoiceText();
    // Empties VoiceTexts and frees the elements it owns.
    void ClearVoiceTexts();
    // The elements outside the pool, in the order they were added.
    const std::vector<std::unique_ptr<TCvCalcItem>>& FreeVoiceTexts() const { return FFreeTexts; }
    // Inserts a slot, keeping positions sorted: after the last entry of a
    // lower position, or TieBreak places after the last of the same one.
    TCvTimeSlot& AddTimeSlot(TCvItem* Item, int Position, int TieBreak = 1)
    {
        return InsertTimeSlot(TimeSlots, Item, Position, TieBreak);
    }
    static TCvTimeSlot& InsertTimeSlot(std::vector<TCvTimeSlot>& Slots, TCvItem* Item, int Position, int TieBreak = 1);
    // Appends a dynamics entry; one of the same part and position as the
    // last entry takes its place and moves it up one.
    TCvDynamicEntry& AddDynamic(TCvItem* Item, int PartIndex, int Position);

    // The record's values and its elements' values, to be put back into the
    // same objects by Restore: a formatting tried on the record then leaves
    // no trace in it, and pointers to its elements keep what they pointed at.
    struct TSaved;
    std::unique_ptr<TSaved> Save();
    void Restore(TSaved& Saved);

private:
    std::vector<std::unique_ptr<TCvCalcItem>> FFreeTexts;
};

struct TCvMeasureLayout::TSaved {
    TCvMeasureLayout Values;
    std::vector<TCvCalcItem> Elements;
    std::vector<std::unique_ptr<TCvCalcItem>> FreeTexts;
};
