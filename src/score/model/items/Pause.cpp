#include "score/model/items/Pause.h"

#include "score/model/file/Chunk.h"
#include "score/model/items/ItemFactory.h"

#include <algorithm>

TCvPause::TCvPause(TCvItemOwner* owner) : TCvItem(owner)
{
    SetKind(ikPause);
    SetBlockSize(PauseBlock::Size);
    PutU8(PauseBlock::Byte17, 100);
}

TCvPause::~TCvPause()
{
    ClearItems();
}

void TCvPause::AddItem(TCvItem* item)
{
    if (Lock || !item) return;
    FItems.push_back(item);
}

void TCvPause::InsertItem(int index, TCvItem* item)
{
    if (!item) return;
    index = std::clamp(index, 0, ItemCount());
    FItems.insert(FItems.begin() + index, item);
}

void TCvPause::RemoveItem(TCvItem* item)
{
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it != FItems.end()) FItems.erase(it);
}

TCvItem* TCvPause::GetItem(int index) const
{
    return index >= 0 && index < ItemCount() ? FItems[static_cast<size_t>(index)] : nullptr;
}

int TCvPause::IndexOfItem(const TCvItem* item) const
{
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TCvPause::ClearItems()
{
    // Out of the list first: each item's destructor unregisters itself.
    std::vector<TCvItem*> items;
    items.swap(FItems);
    for (auto it = items.rbegin(); it != items.rend(); ++it) delete *it; // last to first
}

void TCvPause::Assign(const TCvItem& source)
{
    const auto* pause = dynamic_cast<const TCvPause*>(&source);
    if (!pause) AssignError(source);
    Block() = pause->Block();
    const std::vector<TCvItem*> items = pause->FItems; // fixed before appending (self-assign)
    for (const TCvItem* from : items) {
        TCvItem* item = CvEditor::CreateItem(from->Kind(), this);
        if (!item) continue;
        if (IndexOfItem(item) < 0) {
            delete item; // declined while locked
            continue;
        }
        item->Assign(*from);
    }
}

void TCvPause::LoadFromStream(TStream& stream)
{
    TCvChunkReader chunk(stream);
    chunk.Guard([&] {
        chunk.ReadBlock(Block());
        if (chunk.Has(2)) ReadItemList(chunk, this);
    });
}

void TCvPause::SaveToStream(TStream& stream) const
{
    TCvChunkWriter chunk(stream, 2);
    chunk.WriteBlock(Block());
    WriteItemList(stream, FItems);
    chunk.Finish();
}
