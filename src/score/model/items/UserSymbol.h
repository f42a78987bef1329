#pragma once

#include "platform/Stream.h"
#include "score/model/ItemList.h"

#include <cstdint>
#include <vector>

// Block offsets of a user symbol.
namespace UserSymbolBlock {
constexpr size_t Word0 = 0; // i16
constexpr size_t Word2 = 2; // i16
constexpr uint16_t Size = 8;
} // namespace UserSymbolBlock

// A named group of items that the user inserts as one symbol; the score keeps
// the names. Owns its items.
class TCvUserSymbol : public TCvItemListOwner {
public:
    TCvUserSymbol();
    ~TCvUserSymbol() override;
    TCvUserSymbol(const TCvUserSymbol&) = delete;
    TCvUserSymbol& operator=(const TCvUserSymbol&) = delete;

    void LoadFromStream(TStream& Stream);
    void SaveToStream(TStream& Stream) const;

    uint16_t BlockSize() const { return static_cast<uint16_t>(FBlock.size()); }
    const std::vector<uint8_t>& Block() const { return FBlock; }
    std::vector<uint8_t>& Block() { return FBlock; }

    // Frees the items.
    void Clear() { ClearItems(); }
    // Appends copies of the items; items of a kind the factory does not know are left out.
    void AssignItems(const std::vector<TCvItem*>& Items) { AppendCopies(Items); }

private:
    std::vector<uint8_t> FBlock;
};
