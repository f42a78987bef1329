#include "score/model/items/UserSymbol.h"

#include "score/model/file/Chunk.h"
#include "score/model/Item.h"
#include "score/model/items/ItemFactory.h"

#include <algorithm>

TCvUserSymbol::TCvUserSymbol() : FBlock(UserSymbolBlock::Size, 0) {}

TCvUserSymbol::~TCvUserSymbol()
{
    Clear();
}

TCvItem* TCvUserSymbol::GetItem(int index) const
{
    return index >= 0 && index < ItemCount() ? FItems[static_cast<size_t>(index)] : nullptr;
}

void TCvUserSymbol::Clear()
{
    // Out of the list first: each item's destructor unregisters itself.
    std::vector<TCvItem*> items;
    items.swap(FItems);
    for (auto it = items.rbegin(); it != items.rend(); ++it) delete *it; // last to first
}

void TCvUserSymbol::AssignItems(const std::vector<TCvItem*>& items)
{
    const std::vector<TCvItem*> sources = items; // may be this symbol's own list
    for (const TCvItem* from : sources) {
        if (TCvItem* item = CvEditor::CreateItem(from->Kind(), this)) item->Assign(*from);
    }
}

void TCvUserSymbol::RegisterItem(TCvItem* item)
{
    if (item) FItems.push_back(item);
}

void TCvUserSymbol::UnregisterItem(TCvItem* item)
{
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it != FItems.end()) FItems.erase(it);
}

int TCvUserSymbol::IndexOfItem(const TCvItem* item) const
{
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TCvUserSymbol::LoadFromStream(TStream& stream)
{
    TCvChunkReader chunk(stream);
    chunk.Guard([&] {
        chunk.ReadBlock(FBlock);
        if (chunk.Has(2)) ReadItemList(chunk, this);
    });
}

void TCvUserSymbol::SaveToStream(TStream& stream) const
{
    TCvChunkWriter chunk(stream, 2);
    chunk.WriteBlock(FBlock);
    WriteItemList(stream, FItems);
    chunk.Finish();
}
