/*
 * Stores lyric lines, their font name and an optional term record beside a fixed block. Saving
 * writes four sections in the order block, lines, font name, term, and loading must read them in
 * that same order. A section the chunk lacks leaves its field as it was.
 */
#include "score/model/items/Lyric.h"

#include "score/model/file/Chunk.h"
#include "score/model/Routins.h"

TCvLyric::TCvLyric(TCvItemOwner* Owner) : TCvItem(Owner)
{
    SetKind(ikLyric);
    SetBlockSize(LyricBlock::Size);
}

void TCvLyric::SetTerm(const TCvTermRecord* Term)
{
    // The item owns its own copy. It is made before the old record is freed, so passing this
    // item's own Term() works.
    if (Term)
        FTerm = std::make_unique<TCvTermRecord>(*Term);
    else
        FTerm.reset();
}

void TCvLyric::Assign(const TCvItem& Source)
{
    const auto* lyric = dynamic_cast<const TCvLyric*>(&Source);
    if (!lyric) AssignError(Source);
    // MidiData and NextSyllable are not copied, as the layout sets them.
    Block() = lyric->Block();
    FText = lyric->FText;
    FLines = lyric->FLines;
    SetTerm(lyric->Term());
}

void TCvLyric::LoadFromStream(TStream& Stream)
{
    TCvChunkReader chunk(Stream);
    chunk.Guard([&] {
        TStream& s = chunk.Stream();
        chunk.ReadBlock(Block());
        if (chunk.Has(2)) CvRoutins::ReadWideList(s, FLines);
        if (chunk.Has(3)) CvRoutins::ReadString(s, FText);
        if (chunk.Has(4)) ReadTermRecord(s, FTerm);
    });
}

void TCvLyric::SaveToStream(TStream& Stream) const
{
    TCvChunkWriter chunk(Stream, 4);
    chunk.WriteBlock(Block());
    CvRoutins::WriteWideList(Stream, FLines);
    CvRoutins::WriteString(Stream, FText);
    WriteTermRecord(Stream, FTerm.get());
    chunk.Finish();
}
