/*
 * Stores the many mark kinds in one class: a common block plus extras that depend on the kind. The
 * kind decides which sections saving writes and loading expects, so it must be set before either
 * is called, and both must test the same conditions in the same order. FTable serves two kinds,
 * sized by the value byte for a tuplet and fixed at seven words for a key signature.
 */
#include "score/model/items/Mark.h"

#include "score/model/file/Chunk.h"
#include "score/model/Routins.h"

namespace {
// The chunk states this count for every kind, even where a kind writes nothing for some of the
// sections.
constexpr uint16_t MarkSections = 6;
}

TCvMark::TCvMark(TCvItemOwner* Owner) : TCvItem(Owner)
{
    SetBlockSize(MarkBlock::Size);
    PutU8(MarkBlock::Extra, 2);
    PutU8(MarkBlock::Byte15, 100);
}

bool TCvMark::IsMarkKind(uint8_t Code) { return HasFamily(Code, kfMark); }

bool TCvMark::HasText(uint8_t Code) { return HasFamily(Code, kfMarkText); }

bool TCvMark::HasExtraByte(uint8_t Code) { return HasFamily(Code, kfMarkExtraByte); }

void TCvMark::SetKind(uint8_t Kind)
{
    TCvItem::SetKind(Kind);
    // Setting the key signature kind again clears the table, so the kind has to be set before the
    // table is filled.
    if (Kind == ikKeySignature) FTable.assign(KeyTableWords, 0);
}

void TCvMark::SetTerm(const TCvTermRecord* Term) { FTerm = Term ? std::make_unique<TCvTermRecord>(*Term) : nullptr; }

void TCvMark::Assign(const TCvItem& Source)
{
    const auto* mark = dynamic_cast<const TCvMark*>(&Source);
    if (!mark) AssignError(Source);
    if (mark == this) return;
    Block() = mark->Block();
    FTable = mark->FTable;
    FText = mark->FText;
    FPassList = mark->FPassList;
    SetTerm(mark->Term());
}

void TCvMark::SaveToStream(TStream& Stream) const
{
    const uint8_t kind = Kind();
    TCvChunkWriter chunk(Stream, MarkSections);
    chunk.WriteBlock(Block());
    // 2: the tuplet's table (as many words as its number, no count) or the volta's pass list
    if (kind == ikTuplet) {
        // The stream holds no word count, so the value byte rules: with a value of 3 and two words
        // in the table, the third is written as 0, and words beyond the value are left out.
        size_t n = GetU8(MarkBlock::Value);
        for (size_t i = 0; i < n; ++i) Stream.WriteU16(i < FTable.size() ? FTable[i] : 0);
    } else if (kind == ikVolta) {
        CvRoutins::WriteString(Stream, FPassList);
    }
    // 3: the text
    if (HasText(kind)) CvRoutins::WriteString(Stream, FText);
    // 4: block byte 20 once more
    if (HasExtraByte(kind)) Stream.WriteU8(GetU8(MarkBlock::Extra));
    // 5: the term record
    WriteTermRecord(Stream, FTerm.get());
    // 6: the key signature's table
    if (kind == ikKeySignature)
        for (size_t i = 0; i < KeyTableWords; ++i) Stream.WriteU16(i < FTable.size() ? FTable[i] : 0);
    chunk.Finish();
}

void TCvMark::LoadFromStream(TStream& Stream)
{
    const uint8_t kind = Kind();
    TCvChunkReader chunk(Stream);
    TStream& s = chunk.Stream();
    chunk.Guard([&] {
        chunk.ReadBlock(Block());
        if (chunk.Has(2)) {
            if (kind == ikTuplet) {
                // This needs the block read above, since the value byte just loaded tells how many
                // words follow.
                FTable.assign(GetU8(MarkBlock::Value), 0);
                for (uint16_t& w : FTable) w = s.ReadU16();
            } else if (kind == ikVolta) {
                CvRoutins::ReadString(s, FPassList);
            }
        }
        if (chunk.Has(3) && HasText(kind)) CvRoutins::ReadString(s, FText);
        // The byte from this section replaces the one that came with the block.
        if (chunk.Has(4) && HasExtraByte(kind)) PutU8(MarkBlock::Extra, s.ReadU8());
        if (chunk.Has(5)) ReadTermRecord(s, FTerm);
        if (chunk.Has(6) && kind == ikKeySignature) {
            FTable.assign(KeyTableWords, 0);
            for (uint16_t& w : FTable) w = s.ReadU16();
        }
    });
}
