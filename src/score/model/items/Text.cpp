#include "score/model/items/Text.h"

#include "score/model/file/Chunk.h"
#include "score/model/Routins.h"

TCvText::TCvText(TCvItemOwner* owner) : TCvItem(owner)
{
    SetKind(200);
    SetBlockSize(TextBlock::Size);
}

void TCvText::Assign(const TCvItem& source)
{
    const auto* text = dynamic_cast<const TCvText*>(&source);
    if (!text) AssignError(source);
    Block() = text->Block();
    FFontName = text->FFontName;
    const std::vector<std::string> lines = text->FLines; // the source may be this text
    FLines.insert(FLines.end(), lines.begin(), lines.end());
    PutI16(TextBlock::Word4, 0);
    PutI16(TextBlock::Word6, 0);
}

void TCvText::LoadFromStream(TStream& stream)
{
    TCvChunkReader chunk(stream);
    chunk.Guard([&] {
        TStream& s = chunk.Stream();
        chunk.ReadBlock(Block());
        if (chunk.Has(2)) CvRoutins::ReadWideList(s, FLines);
        if (chunk.Has(3)) CvRoutins::ReadString(s, FFontName);
    });
}

void TCvText::SaveToStream(TStream& stream) const
{
    TCvChunkWriter chunk(stream, 3);
    chunk.WriteBlock(Block());
    CvRoutins::WriteWideList(stream, FLines);
    CvRoutins::WriteString(stream, FFontName);
    chunk.Finish();
}
