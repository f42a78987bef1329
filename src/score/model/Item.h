#pragma once

#include "platform/Stream.h"
#include "score/model/ItemOwner.h"

#include <cstdint>
#include <vector>

class TCvChunkReader;
struct TCvCalcItem;                 // placed element, defined by the layout
using PCvCalcItem = TCvCalcItem*;

// Item kind codes that more than one class refers to.
enum : uint8_t {
    ikNote = 20,
    ikPause = 21,
    ikGraceGroup = 32,
    ikSlash = 40, // beat-repeat slashes, take the time of notes
    ikMeasureRepeat = 41,
    ikAccidental = 50,
};

// Positions and lengths of items count in ticks, 512 to the whole note.
constexpr int WholeNote = 512;

// State flag: select the item in the active view after the next layout.
constexpr uint8_t isSelectAfterLayout = 0x10;

// Everything in a score below measures, staves and voices: a kind code and a
// fixed-size settings block stored byte for byte, plus what each class adds.
class TCvItem {
public:
    explicit TCvItem(TCvItemOwner* owner);
    virtual ~TCvItem();
    TCvItem(const TCvItem&) = delete;
    TCvItem& operator=(const TCvItem&) = delete;

    virtual const char* ClassName() const { return "TCvItem"; }
    // Virtual constructor: a new item of the same class, registered with owner.
    virtual TCvItem* Create(TCvItemOwner* owner) const;
    virtual void SetKind(uint8_t kind) { FKind = kind; }
    virtual void LoadFromStream(TStream& stream);
    virtual void SaveToStream(TStream& stream) const;
    // Copies from an item of the same class; raises for any other class.
    virtual void Assign(const TCvItem& source);

    TCvItemOwner* Owner() const { return FOwner; }
    uint8_t Kind() const { return FKind; }
    PCvCalcItem Placement() const { return FPlacement; }
    void SetPlacement(PCvCalcItem placement) { FPlacement = placement; }
    uint8_t State() const { return FState; }
    void SetState(uint8_t state) { FState = state; }

    // The settings block. Accessors outside the block read 0 and write nothing.
    uint16_t BlockSize() const { return static_cast<uint16_t>(FBlock.size()); }
    const std::vector<uint8_t>& Block() const { return FBlock; }
    std::vector<uint8_t>& Block() { return FBlock; }
    uint8_t GetU8(size_t offset) const;
    int8_t GetI8(size_t offset) const { return static_cast<int8_t>(GetU8(offset)); }
    uint16_t GetU16(size_t offset) const;
    int16_t GetI16(size_t offset) const { return static_cast<int16_t>(GetU16(offset)); }
    uint32_t GetU32(size_t offset) const;
    int32_t GetI32(size_t offset) const { return static_cast<int32_t>(GetU32(offset)); }
    void PutU8(size_t offset, uint8_t v);
    void PutI8(size_t offset, int8_t v) { PutU8(offset, static_cast<uint8_t>(v)); }
    void PutU16(size_t offset, uint16_t v);
    void PutI16(size_t offset, int16_t v) { PutU16(offset, static_cast<uint16_t>(v)); }
    void PutU32(size_t offset, uint32_t v);
    void PutI32(size_t offset, int32_t v) { PutU32(offset, static_cast<uint32_t>(v)); }

    // The measure that holds the item (through a note, rest or grace group); nil otherwise.
    TCvMeasure* GetMeasure() const;
    // The item's index in its owner's list; -1 without an owner.
    int IndexInOwner() const;
    // Leaves its owner's list and enters Owner's (nil: none); a note leaves the
    // beam lists of the measure it leaves.
    void MoveToOwner(TCvItemOwner* Owner);

protected:
    // Sets the block size of a class; new bytes are 0.
    void SetBlockSize(uint16_t size) { FBlock.assign(size, 0); }
    // Raises the conversion error of an Assign from another class.
    [[noreturn]] void AssignError(const TCvItem& source) const;
    // For a class that holds nothing but its block: Assign from an item of
    // class T only, and the chunk whose section 1 of Sections is the block.
    template <class T> void AssignBlock(const TCvItem& source)
    {
        const auto* from = dynamic_cast<const T*>(&source);
        if (!from) AssignError(source);
        FBlock = from->FBlock;
    }
    void LoadBlockChunk(TStream& stream);
    void SaveBlockChunk(TStream& stream, uint16_t sections = 1) const;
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
// Reading creates each item through CvEditor::CreateItem with owner; a kind the
// factory does not know is skipped by its chunk length, and an item the owner
// declines is freed. With a message, a count that the rest of the stream cannot
// hold raises Exception(message) (ReadListCount).
void ReadItemList(TStream& stream, TCvItemOwner* owner, const char* message = nullptr);
void WriteItemList(TStream& stream, const std::vector<TCvItem*>& items);
