#include "score/model/items/Lyric.h"

#include "score/model/file/Chunk.h"
#include "score/model/Routins.h"

TCvLyric::TCvLyric(TCvItemOwner* owner) : TCvItem(owner)
{
    SetKind(33);
    SetBlockSize(LyricBlock::Size);
}

void TCvLyric::SetTerm(const TCvTermRecord* term)
{
    if (term)
        FTerm = std::make_unique<TCvTermRecord>(*term);
    else
        FTerm.reset();
}

void TCvLyric::Assign(const TCvItem& source)
{
    const auto* lyric = dynamic_cast<const TCvLyric*>(&source);
    if (!lyric) AssignError(source);
    Block() = lyric->Block();
    FText = lyric->FText;
    FLines = lyric->FLines;
    SetTerm(lyric->Term());
}

void TCvLyric::LoadFromStream(TStream& stream)
{
    TCvChunkReader chunk(stream);
    chunk.Guard([&] {
        TStream& s = chunk.Stream();
        chunk.ReadBlock(Block());
        if (chunk.Has(2)) CvRoutins::ReadWideList(s, FLines);
        if (chunk.Has(3)) CvRoutins::ReadString(s, FText);
        if (chunk.Has(4)) ReadTermRecord(s, FTerm);
    });
}

void TCvLyric::SaveToStream(TStream& stream) const
{
    TCvChunkWriter chunk(stream, 4);
    chunk.WriteBlock(Block());
    CvRoutins::WriteWideList(stream, FLines);
    CvRoutins::WriteString(stream, FText);
    WriteTermRecord(stream, FTerm.get());
    chunk.Finish();
}
