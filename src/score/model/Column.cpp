#include "score/model/Column.h"

#include "score/model/file/Arrays.h"
#include "score/model/file/Chunk.h"
#include "score/model/Item.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/Piece.h"

#include <algorithm>

TCvColumn::TCvColumn(TCvPiece* Piece) : FPiece(Piece), FBlock(TSettings::Size, 0)
{
    if (!Piece)
        throw Exception("Is not owner of the Piece");
    Piece->RegisterColumn(this);
}

TCvColumn::~TCvColumn()
{
    ClearItems();
    FPiece->RemoveColumn(this);
}

void TCvColumn::Assign(const TCvColumn& Source)
{
    if (&Source == this)
        return;
    ClearItems();
    std::copy_n(Source.FBlock.begin(), std::min(Source.FBlock.size(), FBlock.size()), FBlock.begin());
    DoleOffsets = Source.DoleOffsets;
    for (const TCvItem* src : Source.Items())
        if (TCvItem* item = CvEditor::CreateItem(src->Kind(), this))
            item->Assign(*src);
}

TCvItem* TCvColumn::GetItem(int Index) const
{
    return FItems.Get(Index);
}

void TCvColumn::AddItem(TCvItem* Item)
{
    if (!LockItems)
        FItems.Add(Item);
}

void TCvColumn::RemoveItem(TCvItem* Item)
{
    FItems.Remove(Item);
}

int TCvColumn::IndexOfItem(const TCvItem* Item) const
{
    return FItems.IndexOf(Item);
}

void TCvColumn::ClearItems()
{
    FItems.Clear();
}

void TCvColumn::DeleteKind42Items()
{
    for (int i = ItemCount() - 1; i >= 0; --i) {
        TCvItem* item = FItems.Get(i);
        if (item && item->Kind() == 42) {
            FItems.Remove(item);
            delete item;
        }
    }
}

void TCvColumn::SaveToStream(TStream& Stream) const
{
    TCvChunkWriter chunk(Stream, SectionCount);
    chunk.WriteBlock(FBlock);
    WriteItemList(Stream, FItems.Items());
    CvArrays::Write(Stream, DoleOffsets);
    chunk.Finish();
}

void TCvColumn::LoadFromStream(TStream& Stream)
{
    TCvChunkReader chunk(Stream);
    chunk.Guard([&] {
        chunk.ReadBlock(FBlock);
        if (chunk.Has(2))
            ReadItemList(chunk, this, TCvChunkReader::MaxListCount, "Error reading column items");
        if (chunk.Has(3))
            CvArrays::Read(chunk.Stream(), DoleOffsets);
    });
}
