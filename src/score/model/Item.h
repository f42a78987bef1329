#pragma once

#include "platform/Bytes.h"
#include "platform/Stream.h"
#include "score/model/ItemKinds.h"
#include "score/model/ItemOwner.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class TCvChunkReader;
struct TCvCalcItem; // placed element, defined by the layout
using PCvCalcItem = TCvCalcItem*;

// Positions and lengths of items count in ticks, 512 to the whole note.
constexpr int WholeNote = 512;

// State flag: select the item in the active view after the next layout.
constexpr uint8_t isSelectAfterLayout = 0x10;
// State flag: a note or lyric that playback has lit (the note sounds).
constexpr uint8_t isPlayLit = 0x40;
// State flag: a note that continues a tie ending on it, within its measure or
// from the one played before; set by the layout, read by the performance.
constexpr uint8_t isTieContinued = 0x80;

// Everything in a score below measures, staves and voices: a kind code and a
// fixed-size settings block stored byte for byte, plus what each class adds.
class TCvItem {
public:
    explicit TCvItem(TCvItemOwner* Owner);
    virtual ~TCvItem();
    TCvItem(const TCvItem&) = delete;
    TCvItem& operator=(const TCvItem&) = delete;

    virtual const char* ClassName() const { return "TCvItem"; }
    // Virtual constructor: a new item of the same class, registered with owner.
    virtual TCvItem* Create(TCvItemOwner* Owner) const;
    virtual void SetKind(uint8_t Kind) { FKind = Kind; }
    virtual void LoadFromStream(TStream& Stream);
    virtual void SaveToStream(TStream& Stream) const;
    // Copies from an item of the same class; raises for any other class.
    virtual void Assign(const TCvItem& Source);

    TCvItemOwner* Owner() const { return FOwner; }
    uint8_t Kind() const { return FKind; }
    PCvCalcItem Placement() const { return FPlacement; }
    void SetPlacement(PCvCalcItem Placement)
    {
        if (PlacementLog) PlacementLog->emplace(this, FPlacement);
        FPlacement = Placement;
    }
    // While set, the placement each item had before its first change is
    // entered here (a layout that may keep earlier placements).
    static inline thread_local std::unordered_map<TCvItem*, PCvCalcItem>* PlacementLog = nullptr;
    uint8_t State() const { return FState; }
    void SetState(uint8_t State) { FState = State; }

    // The settings block. Accessors outside the block read 0 and write nothing.
    uint16_t BlockSize() const { return static_cast<uint16_t>(FBlock.size()); }
    const std::vector<uint8_t>& Block() const { return FBlock; }
    std::vector<uint8_t>& Block() { return FBlock; }
    // Inline: the layout reads item fields millions of times in a large score.
    uint8_t GetU8(size_t Offset) const { return Offset < FBlock.size() ? FBlock[Offset] : 0; }
    int8_t GetI8(size_t Offset) const { return static_cast<int8_t>(GetU8(Offset)); }
    uint16_t GetU16(size_t Offset) const
    {
        return Offset + 2 <= FBlock.size() ? Bytes::GetU16(FBlock.data() + Offset) : 0;
    }
    int16_t GetI16(size_t Offset) const { return static_cast<int16_t>(GetU16(Offset)); }
    uint32_t GetU32(size_t Offset) const
    {
        return Offset + 4 <= FBlock.size() ? Bytes::GetU32(FBlock.data() + Offset) : 0;
    }
    int32_t GetI32(size_t Offset) const { return static_cast<int32_t>(GetU32(Offset)); }
    void PutU8(size_t Offset, uint8_t V);
    void PutI8(size_t Offset, int8_t V) { PutU8(Offset, static_cast<uint8_t>(V)); }
    void PutU16(size_t Offset, uint16_t V);
    void PutI16(size_t Offset, int16_t V) { PutU16(Offset, static_cast<uint16_t>(V)); }
    void PutU32(size_t Offset, uint32_t V);
    void PutI32(size_t Offset, int32_t V) { PutU32(Offset, static_cast<uint32_t>(V)); }

    // The measure that holds the item (through a note, rest or grace group); nil otherwise.
    TCvMeasure* GetMeasure() const;
    // The item's index in its owner's list; -1 without an owner.
    int IndexInOwner() const;
    // Leaves its owner's list and enters Owner's (nil: none); a note leaves the
    // beam lists of the measure it leaves.
    void MoveToOwner(TCvItemOwner* Owner);

protected:
    // Sets the block size of a class; new bytes are 0.
    void SetBlockSize(uint16_t Size) { FBlock.assign(Size, 0); }
    // Raises the conversion error of an Assign from another class.
    [[noreturn]] void AssignError(const TCvItem& Source) const;
    // For a class that holds nothing but its block: Assign from an item of
    // class T only, and the chunk whose section 1 of Sections is the block.
    template <class T> void AssignBlock(const TCvItem& Source)
    {
        const auto* from = dynamic_cast<const T*>(&Source);
        if (!from) AssignError(Source);
        FBlock = from->FBlock;
    }
    void LoadBlockChunk(TStream& Stream);
    void SaveBlockChunk(TStream& Stream, uint16_t Sections = 1) const;
    // The owner whose AsMeasure() GetMeasure returns; nil when there is none.
    TCvItemOwner* MeasureOwner() const;

private:
    TCvItemOwner* FOwner;
    uint8_t FKind = 0;
    PCvCalcItem FPlacement = nullptr;
    uint8_t FState = 0;
    std::vector<uint8_t> FBlock;
};

// Item list sections: u16 count, then per item its kind byte and its chunk.
// Reading creates each item through CvEditor::CreateItem with Owner; a kind the
// factory does not know is skipped by its chunk length, and an item the owner
// declines is freed. With a Message, a count that the rest of the stream cannot
// hold raises Exception(Message) (ReadListCount).
void ReadItemList(TStream& Stream, TCvItemOwner* Owner, const char* Message = nullptr);
void WriteItemList(TStream& Stream, const std::vector<TCvItem*>& Items);
