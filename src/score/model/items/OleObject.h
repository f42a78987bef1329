#pragma once

#include "score/model/Item.h"

#include <utility>
#include <vector>

// Block offsets of an embedded object.
namespace OleObjectBlock {
constexpr size_t X = 0; // i16, eighths of a layout unit
constexpr size_t Y = 2;
constexpr size_t Width = 4; // 8 times the object's size in pixels
constexpr size_t Height = 6;
constexpr size_t Page = 8;   // 1-based page number
constexpr size_t Flags = 10; // bit 0 behind the music
constexpr uint16_t Size = 16;
} // namespace OleObjectBlock

// An embedded object of another program (kind 161). Object embedding does not
// exist on this platform: the object's stored data is kept as opaque bytes and
// written back unchanged; nothing is ever made from it.
class TCvOleObject : public TCvItem {
public:
    explicit TCvOleObject(TCvItemOwner* Owner);

    const char* ClassName() const override { return "TCvOleObject"; }
    TCvItem* Create(TCvItemOwner* Owner) const override { return new TCvOleObject(Owner); }
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) const override;
    void Assign(const TCvItem& Source) override;

    // Everything stored after the block, as read.
    const std::vector<uint8_t>& ObjectData() const { return FObjectData; }
    void SetObjectData(std::vector<uint8_t> Data) { FObjectData = std::move(Data); }

private:
    std::vector<uint8_t> FObjectData;
};
