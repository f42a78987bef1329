/*
 * Implements the item base class: its link to an owner, its byte block, and the reading and
 * writing of item lists. Construction registers an item with its owner and destruction unregisters
 * it. A list is stored as a count, then a kind byte and the item's own data for each entry;
 * ReadItemList creates an item from its kind and lets it load itself.
 */
#include "score/model/Item.h"

#include "platform/Bytes.h"
#include "score/model/file/Chunk.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/Routins.h"

#include <typeinfo>

TCvItem::TCvItem(TCvItemOwner* Owner) : FOwner(Owner)
{
    if (FOwner) FOwner->RegisterItem(this);
}

TCvItem::~TCvItem()
{
    if (FOwner) FOwner->UnregisterItem(this);
}

TCvItem* TCvItem::Create(TCvItemOwner* Owner) const { return new TCvItem(Owner); }

void TCvItem::LoadFromStream(TStream&)
{
    // the base class stores nothing
}

void TCvItem::SaveToStream(TStream&) const
{
    // the base class stores nothing
}

void TCvItem::LoadBlockChunk(TStream& Stream)
{
    TCvChunkReader chunk(Stream);
    chunk.Guard([&] { chunk.ReadBlock(FBlock); });
}

void TCvItem::SaveBlockChunk(TStream& Stream, uint16_t Sections) const
{
    TCvChunkWriter chunk(Stream, Sections);
    chunk.WriteBlock(FBlock);
    chunk.Finish();
}

void TCvItem::Assign(const TCvItem& Source)
{
    // Both sides must be exactly TCvItem, so a derived class without its own Assign raises here
    // instead of copying just the block.
    if (typeid(Source) != typeid(TCvItem) || typeid(*this) != typeid(TCvItem)) AssignError(Source);
    FBlock = Source.FBlock;
}

void TCvItem::AssignError(const TCvItem& Source) const
{
    throw Exception(std::string("Cannot assign a ") + Source.ClassName() + " to a " + ClassName());
}

void TCvItem::PutU8(size_t Offset, uint8_t V)
{
    // Writes past the block are dropped silently, so the block needs its size beforehand.
    if (Offset < FBlock.size()) FBlock[Offset] = V;
}

void TCvItem::PutU16(size_t Offset, uint16_t V)
{
    if (Offset + 2 <= FBlock.size()) Bytes::PutU16(FBlock.data() + Offset, V);
}

void TCvItem::PutU32(size_t Offset, uint32_t V)
{
    if (Offset + 4 <= FBlock.size()) Bytes::PutU32(FBlock.data() + Offset, V);
}

// Climbs to the measure through an owning note or pause and, if there is one, the grace group
// around that. An owner item of another kind gives nullptr.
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

int TCvItem::IndexInOwner() const { return FOwner ? FOwner->IndexOfItem(this) : -1; }

void TCvItem::MoveToOwner(TCvItemOwner* Owner)
{
    if (Owner == FOwner) return;
    if (FOwner) {
        // The measure is told before the owner changes, because MeasureOwner starts its climb at
        // FOwner.
        if (FKind == ikNote)
            if (TCvItemOwner* measure = MeasureOwner()) measure->NoteDestroyed(this);
        FOwner->UnregisterItem(this);
    }
    FOwner = Owner;
    if (FOwner) FOwner->RegisterItem(this);
}

void ReadItemList(TStream& Stream, TCvItemOwner* Owner, const char* Message)
{
    const uint16_t count = Message ? ReadListCount(Stream, ItemEntryBytes, Message) : Stream.ReadU16();
    for (unsigned i = 0; i < count; ++i) {
        uint8_t kind = Stream.ReadU8();
        // No item is made that could not read its chunk.
        if (!TCvChunkReader::CanNest()) throw EReadError();
        TCvItem* item = CvEditor::CreateItem(kind, Owner);
        if (!item) {
            // Skipped by its chunk length. A length that does not fit the
            // enclosing chunk leaves nothing to realign on: the caller's chunk
            // is abandoned.
            Stream.Skip(Stream.ReadI32());
            continue;
        }
        // An owner can decline an item, as a column may while LockItems is set. The item still
        // loads, to move the stream past its data, and is deleted afterwards.
        bool kept = Owner && Owner->IndexOfItem(item) >= 0;
        try {
            item->LoadFromStream(Stream);
        } catch (...) {
            // A kept item stays with its owner even when loading fails, so only a declined one is
            // freed here.
            if (!kept) delete item;
            throw;
        }
        if (!kept) delete item; // an owner that declined the item would leak it
    }
}

void WriteItemList(TStream& Stream, const std::vector<TCvItem*>& Items)
{
    CvRoutins::WriteCount(Stream, Items.size());
    for (const TCvItem* item : Items) {
        Stream.WriteU8(item->Kind());
        item->SaveToStream(Stream);
    }
}
