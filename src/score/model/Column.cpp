/*
 * Ties a measure column to its piece and copies, saves and loads its three parts: settings block,
 * items and spacing offsets. The piece must outlive the column, whose destructor still calls it.
 */
#include "score/model/Column.h"

#include "score/model/file/Arrays.h"
#include "score/model/file/Chunk.h"
#include "score/model/Item.h"
#include "score/model/Piece.h"

#include <algorithm>

TCvColumn::TCvColumn(TCvPiece* Piece) : FPiece(Piece), FBlock(TSettings::Size, 0)
{
    if (!Piece) throw Exception("Is not owner of the Piece");
    Piece->RegisterColumn(this);
}

TCvColumn::~TCvColumn()
{
    ClearItems();
    FPiece->RemoveColumn(this);
}

void TCvColumn::Assign(const TCvColumn& Source)
{
    // Clearing the items first would destroy the source when it is this very column.
    if (&Source == this) return;
    ClearItems();
    std::copy_n(Source.FBlock.begin(), std::min(Source.FBlock.size(), FBlock.size()), FBlock.begin());
    DoleOffsets = Source.DoleOffsets;
    AppendCopies(Source.Items());
}

void TCvColumn::DeleteKind42Items()
{
    // Runs backwards because removing an item shortens the list and would shift entries not yet
    // visited.
    for (int i = ItemCount() - 1; i >= 0; --i) {
        TCvItem* item = FItems.Get(i);
        if (item && item->Kind() == ikMultiRest) {
            FItems.Remove(item);
            delete item;
        }
    }
}

void TCvColumn::SaveToStream(TStream& Stream) const
{
    TCvChunkWriter chunk(Stream, SectionCount);
    chunk.WriteBlock(FBlock);
    WriteItemList(Stream, Items());
    CvArrays::Write(Stream, DoleOffsets);
    chunk.Finish();
}

void TCvColumn::LoadFromStream(TStream& Stream)
{
    TCvChunkReader chunk(Stream);
    chunk.Guard([&] {
        chunk.ReadBlock(FBlock);
        // A chunk with fewer sections leaves the remaining parts as they were.
        if (chunk.Has(2)) ReadItemList(chunk.Stream(), this, "Error reading column items");
        if (chunk.Has(3)) CvArrays::Read(chunk.Stream(), DoleOffsets);
    });
}
