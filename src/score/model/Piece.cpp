/*
 * Keeps a piece's part and column lists, its settings block and its name, and answers timing
 * questions across its parts. The constructor enters the piece in its score; the destructor frees
 * both lists and takes it out again. Parts and columns join and leave through the insert, register
 * and remove methods, which keep the stored indexes in step and do nothing while LockLists is set.
 * Setters return early on an equal value, otherwise store it and tell the score. Saving and
 * loading must agree on the section order, because the loader tests sections by number.
 */
#include "score/model/Piece.h"

#include "score/model/Column.h"
#include "score/model/file/Arrays.h"
#include "score/model/file/Chunk.h"
#include "score/model/Item.h"
#include "score/model/Measure.h"
#include "score/model/OwnedList.h"
#include "score/model/Part.h"
#include "score/model/RhythmItems.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"

#include <algorithm>

TCvPiece::TCvPiece(TCvScore* Score) : FScore(Score), FBlock(TSettings::Size, 0)
{
    if (!Score) throw Exception("Is not owner of the Score");
    Bytes::PutI16(&FBlock[TSettings::Tempo], 60);
    Bytes::PutU16(&FBlock[TSettings::SeparatedPage], 1);
    // A raising OnAddItem handler ends the construction: the score must not
    // keep the half-made piece (no destructor will take it out).
    try {
        Score->RegisterPiece(this);
    } catch (...) {
        Score->RemovePiece(this);
        throw;
    }
}

TCvPiece::~TCvPiece()
{
    // The children go first, while the piece still stands in the score's list.
    ClearParts();
    ClearColumns();
    FScore->RemovePiece(this);
}

void TCvPiece::Assign(const TCvPiece& Source)
{
    // Without this test the clearing below would free the very parts and columns that are to be
    // copied.
    if (&Source == this) return;
    // Copies only as much as the shorter block holds; a longer target keeps its remaining bytes.
    std::copy_n(Source.FBlock.begin(), std::min(Source.FBlock.size(), FBlock.size()), FBlock.begin());
    // The cast limits this assignment to the adjustment arrays of the base class.
    static_cast<TCvLayoutArrays&>(*this) = Source;
    ClearParts();
    ClearColumns();
    for (const TCvPart* src : Source.FParts) AddPart()->Assign(*src);
    for (const TCvColumn* src : Source.FColumns) AddColumn()->Assign(*src);
    FScore->DoItemChanged(this, nullptr);
}

int TCvPiece::IndexInScore() const
{
    // Index is only a hint: it is checked against the score first, and a stale one falls back to
    // the search, which gives -1 for a piece not in the list.
    if (FScore->GetPiece(Index) == this) return Index;
    for (int i = 0; i < FScore->PieceCount(); ++i)
        if (FScore->GetPiece(i) == this) return i;
    return -1;
}

// Parts -----------------------------------------------------------------------

TCvPart* TCvPiece::GetPart(int Index) const { return CvLists::At(FParts, Index); }

TCvPart* TCvPiece::AddPart()
{
    auto* part = new TCvPart(this);
    FScore->RecalculatePiece(IndexInScore());
    FScore->InvalidateWindows();
    return part;
}

void TCvPiece::InsertPart(TCvPart* Part, int Index)
{
    if (LockLists) return;
    const int at = CvLists::InsertAt(FParts, Index);
    FParts.insert(FParts.begin() + at, Part);
    CvLists::Renumber(FParts, at);
    // Reported after the renumbering, so that a handler finds the part in the list under its final
    // Index. Recalculating is left to the caller, unlike in AddPart.
    FScore->DoAddItem(Part, nullptr);
}

void TCvPiece::RemovePart(TCvPart* Part)
{
    if (LockLists) return;
    // Reported while the part is still listed and its Index still holds.
    FScore->DoDeleteItem(Part, nullptr);
    CvLists::Renumber(FParts, CvLists::EraseOne(FParts, Part));
}

bool TCvPiece::MovePartEntry(int From, int To)
{
    if (!CvLists::Move(FParts, From, To)) return false;
    CvLists::Renumber(FParts);
    return true;
}

void TCvPiece::RenumberParts() { CvLists::Renumber(FParts); }

void TCvPiece::ClearParts() { CvLists::FreeAll(FParts); }

// Columns ---------------------------------------------------------------------

TCvColumn* TCvPiece::GetColumn(int Index) const { return CvLists::At(FColumns, Index); }

TCvColumn* TCvPiece::AddColumn() { return new TCvColumn(this); }

TCvColumn* TCvPiece::NeedColumn(int Index)
{
    if (Index < 0) return nullptr;
    while (ColumnCount() <= Index) {
        const int before = ColumnCount();
        TCvColumn* column = AddColumn();
        // With the lists locked the count does not grow: the column belongs to no list and is
        // freed here, and the loop would otherwise never end.
        if (ColumnCount() == before) {
            delete column;
            return nullptr;
        }
    }
    return GetColumn(Index);
}

void TCvPiece::RegisterColumn(TCvColumn* Column)
{
    if (LockLists) return;
    FColumns.push_back(Column);
    Column->Index = ColumnCount() - 1;
}

void TCvPiece::InsertColumn(TCvColumn* Column, int Index)
{
    // The lock must be lifted before a column made under it can be put in.
    if (LockLists) return;
    const int at = CvLists::InsertAt(FColumns, Index);
    FColumns.insert(FColumns.begin() + at, Column);
    CvLists::Renumber(FColumns, at);
}

void TCvPiece::RemoveColumn(TCvColumn* Column)
{
    if (LockLists) return;
    CvLists::Renumber(FColumns, CvLists::EraseOne(FColumns, Column));
}

void TCvPiece::RenumberColumns() { CvLists::Renumber(FColumns); }

void TCvPiece::ClearColumns() { CvLists::FreeAll(FColumns); }

// Queries ---------------------------------------------------------------------

void TCvPiece::RecalculateFrom() { FScore->RecalculatePiece(IndexInScore()); }

int TCvPiece::FindFreeChannel() const
{
    // With channels 1 to 8 taken the answer is 10, since 9 is skipped.
    for (int channel = 1; channel <= 15; ++channel) {
        if (channel == 9) continue;
        bool used = false;
        for (const TCvPart* part : FParts) used = used || part->Channel() == channel;
        if (!used) return channel;
    }
    return 0;
}

int TCvPiece::MeasuresDuration(int First, int Last, int Cap) const
{
    const int records = static_cast<int>(MeasureLayouts.size());
    auto length = [&](int k) { return k < records && MeasureLayouts[k] ? MeasureLayouts[k]->Length : 0; };
    int l = 0;
    // A range that starts past the laid-out measures never reads a record in the loop, so the last
    // one's length is fetched beforehand.
    if (First >= MeasureCount && MeasureCount >= 1 && records > 0) l = length(MeasureCount - 1);
    int sum = 0;
    for (int k = First; k <= Last; ++k) {
        if (k < 0) continue; // no measure stands before the first
        // Past MeasureCount l keeps its value. With lengths 100, 80 and 60, measures 1 to 4 give
        // 80 + 60 + 60 + 60 = 260.
        if (k < MeasureCount) l = length(k);
        sum += l;
        // Tested after adding, so the result may exceed Cap: the same range with a Cap of 130
        // stops at 140.
        if (sum >= Cap) break;
    }
    return sum;
}

uint16_t TCvPiece::PrevTimeInMeasure(int N, uint16_t T) const
{
    int best = -1;
    for (const TCvPart* part : FParts)
        if (const TCvMeasure* measure = part->GetMeasure(N))
            best = std::max(best, CvRhythm::LastStartBefore(*measure, T));
    // T itself comes back when no part has an earlier start, so a caller can tell that there was
    // no step.
    return best < 0 ? T : static_cast<uint16_t>(best);
}

uint16_t TCvPiece::NextTimeInMeasure(int N, uint16_t T, bool AtEnd) const
{
    int best = CvRhythm::NoTime;
    for (const TCvPart* part : FParts)
        if (const TCvMeasure* measure = part->GetMeasure(N))
            best = std::min(best, CvRhythm::FirstStartAfter(*measure, T));
    if (best < CvRhythm::NoTime) return static_cast<uint16_t>(best);
    // With no later start in any part, AtEnd steps to the measure's end, provided that the measure
    // has a layout record.
    if (AtEnd && N >= 0 && N < static_cast<int>(MeasureLayouts.size()) && MeasureLayouts[N])
        return MeasureLayouts[N]->Length;
    return T;
}

// Setters ---------------------------------------------------------------------

void TCvPiece::SetName(const std::string& S)
{
    if (S == FName) return;
    FName = S;
    FScore->DoItemChanged(this, nullptr);
    FScore->DoChanged(this);
}

void TCvPiece::SetTempo(int16_t T)
{
    if (T == Tempo()) return;
    Bytes::PutI16(&FBlock[TSettings::Tempo], T);
    FScore->DoChanged(this);
}

void TCvPiece::SetPickup(uint16_t P)
{
    if (P == Pickup()) return;
    Bytes::PutU16(&FBlock[TSettings::Pickup], P);
    // The new value is already in the block when the recalculation starts, and the windows are
    // invalidated only after it.
    RecalculateFrom();
    FScore->InvalidateWindows();
    FScore->DoChanged(this);
}

void TCvPiece::SetSeparatedStaves(uint8_t B)
{
    if (B == SeparatedStaves()) return;
    FBlock[TSettings::SeparatedStaves] = B;
    RecalculateFrom();
    FScore->InvalidateWindows();
    FScore->DoItemChanged(this, nullptr);
    FScore->DoChanged(this);
}

// Chunk -----------------------------------------------------------------------

void TCvPiece::SaveToStream(TStream& Stream) const
{
    // The block is section 1, the name 2, the parts 3 and the columns 4; the offsets take 5 to 9
    // and HideEmptyRows is 10. A change here needs the same change in LoadFromStream and
    // SectionCount.
    TCvChunkWriter chunk(Stream, SectionCount);
    chunk.WriteBlock(FBlock);
    CvRoutins::WriteString(Stream, FName);
    CvRoutins::WriteCount(Stream, FParts.size());
    for (const TCvPart* part : FParts) part->SaveToStream(Stream);
    CvRoutins::WriteCount(Stream, FColumns.size());
    for (const TCvColumn* column : FColumns) column->SaveToStream(Stream);
    WriteOffsets(Stream);
    CvArrays::Write(Stream, HideEmptyRows);
    chunk.Finish();
}

void TCvPiece::LoadFromStream(TStream& Stream)
{
    TCvChunkReader chunk(Stream);
    chunk.Guard([&] {
        TStream& s = chunk.Stream();
        chunk.ReadBlock(FBlock);
        // Some readers take any value but 0 as separated, others only 1.
        FBlock[TSettings::SeparatedStaves] = FBlock[TSettings::SeparatedStaves] != 0 ? 1 : 0;
        if (chunk.Has(2)) CvRoutins::ReadString(s, FName);
        if (chunk.Has(3)) {
            const unsigned count = chunk.ReadCount(ChunkEntryBytes, "Error reading parts");
            // Each part joins the piece before it is read, and is added behind those already
            // listed.
            for (unsigned i = 0; i < count; ++i) AddPart()->LoadFromStream(s);
        }
        if (chunk.Has(4)) {
            const unsigned count = chunk.ReadCount(ChunkEntryBytes, "Error reading columns");
            for (unsigned i = 0; i < count; ++i) AddColumn()->LoadFromStream(s);
        }
        ReadOffsets(chunk, 5);
        if (chunk.Has(10)) CvArrays::Read(s, HideEmptyRows);
    });
    FScore->DoItemChangedSafe(this, nullptr);
}
