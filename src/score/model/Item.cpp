#include "score/model/Item.h"

#include "platform/Bytes.h"
#include "score/model/file/Chunk.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/Routins.h"

#include <typeinfo>

TCvItem::TCvItem(TCvItemOwner* owner) : FOwner(owner)
{
    if (FOwner) FOwner->RegisterItem(this);
}

TCvItem::~TCvItem()
{
    if (FOwner) FOwner->UnregisterItem(this);
}

TCvItem* TCvItem::Create(TCvItemOwner* owner) const
{
    return new TCvItem(owner);
}

void TCvItem::LoadFromStream(TStream&)
{
    // the base class stores nothing
}

void TCvItem::SaveToStream(TStream&) const
{
    // the base class stores nothing
}

void TCvItem::LoadBlockChunk(TStream& stream)
{
    TCvChunkReader chunk(stream);
    chunk.Guard([&] { chunk.ReadBlock(FBlock); });
}

void TCvItem::SaveBlockChunk(TStream& stream, uint16_t sections) const
{
    TCvChunkWriter chunk(stream, sections);
    chunk.WriteBlock(FBlock);
    chunk.Finish();
}

void TCvItem::Assign(const TCvItem& source)
{
    if (typeid(source) != typeid(TCvItem) || typeid(*this) != typeid(TCvItem)) AssignError(source);
    FBlock = source.FBlock;
}

void TCvItem::AssignError(const TCvItem& source) const
{
    throw Exception(std::string("Cannot assign a ") + source.ClassName() + " to a " + ClassName());
}

uint8_t TCvItem::GetU8(size_t offset) const
{
    return offset < FBlock.size() ? FBlock[offset] : 0;
}

uint16_t TCvItem::GetU16(size_t offset) const
{
    return offset + 2 <= FBlock.size() ? Bytes::GetU16(FBlock.data() + offset) : 0;
}

uint32_t TCvItem::GetU32(size_t offset) const
{
    return offset + 4 <= FBlock.size() ? Bytes::GetU32(FBlock.data() + offset) : 0;
}

void TCvItem::PutU8(size_t offset, uint8_t v)
{
    if (offset < FBlock.size()) FBlock[offset] = v;
}

void TCvItem::PutU16(size_t offset, uint16_t v)
{
    if (offset + 2 <= FBlock.size()) Bytes::PutU16(FBlock.data() + offset, v);
}

void TCvItem::PutU32(size_t offset, uint32_t v)
{
    if (offset + 4 <= FBlock.size()) Bytes::PutU32(FBlock.data() + offset, v);
}

TCvItemOwner* TCvItem::MeasureOwner() const
{
    TCvItemOwner* owner = FOwner;
    if (!owner) return nullptr;
    if (const TCvItem* ownerItem = owner->AsItem()) {
        uint8_t kind = ownerItem->Kind();
        if (kind != ikNote && kind != ikPause && kind != ikGraceGroup) return nullptr;
        owner = ownerItem->Owner();
        if (owner && (kind == ikNote || kind == ikPause)) {
            const TCvItem* group = owner->AsItem();
            if (group && group->Kind() == ikGraceGroup) owner = group->Owner();
        }
    }
    return owner && owner->AsMeasure() ? owner : nullptr;
}

TCvMeasure* TCvItem::GetMeasure() const
{
    TCvItemOwner* owner = MeasureOwner();
    return owner ? owner->AsMeasure() : nullptr;
}

int TCvItem::IndexInOwner() const
{
    return FOwner ? FOwner->IndexOfItem(this) : -1;
}

void TCvItem::MoveToOwner(TCvItemOwner* Owner)
{
    if (Owner == FOwner) return;
    if (FOwner) {
        if (FKind == ikNote)
            if (TCvItemOwner* measure = MeasureOwner()) measure->NoteDestroyed(this);
        FOwner->UnregisterItem(this);
    }
    FOwner = Owner;
    if (FOwner) FOwner->RegisterItem(this);
}

void ReadItemList(TStream& stream, TCvItemOwner* owner, const char* message)
{
    const uint16_t count = message ? ReadListCount(stream, ItemEntryBytes, message) : stream.ReadU16();
    for (unsigned i = 0; i < count; ++i) {
        uint8_t kind = stream.ReadU8();
        // No item is made that could not read its chunk.
        if (!TCvChunkReader::CanNest()) throw EReadError();
        TCvItem* item = CvEditor::CreateItem(kind, owner);
        if (!item) {
            // Skipped by its chunk length. A length that does not fit the
            // enclosing chunk leaves nothing to realign on: the caller's chunk
            // is abandoned.
            stream.Skip(stream.ReadI32());
            continue;
        }
        bool kept = owner && owner->IndexOfItem(item) >= 0;
        try {
            item->LoadFromStream(stream);
        } catch (...) {
            if (!kept) delete item;
            throw;
        }
        if (!kept) delete item; // an owner that declined the item would leak it
    }
}

void WriteItemList(TStream& stream, const std::vector<TCvItem*>& items)
{
    CvRoutins::WriteCount(stream, items.size());
    for (const TCvItem* item : items) {
        stream.WriteU8(item->Kind());
        item->SaveToStream(stream);
    }
}
