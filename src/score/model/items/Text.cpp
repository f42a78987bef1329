/*
 * Keeps a placed text as a block, a list of lines and a font name, stored as three chunk sections
 * in that order.
 */
#include "score/model/items/Text.h"

#include "score/model/file/Chunk.h"
#include "score/model/Routins.h"

TCvText::TCvText(TCvItemOwner* Owner) : TCvItem(Owner)
{
    SetKind(ikText);
    SetBlockSize(TextBlock::Size);
}

void TCvText::Assign(const TCvItem& Source)
{
    const auto* text = dynamic_cast<const TCvText*>(&Source);
    if (!text) AssignError(Source);
    Block() = text->Block();
    FFontName = text->FFontName;
    const std::vector<std::string> lines = text->FLines; // the source may be this text
    FLines.insert(FLines.end(), lines.begin(), lines.end());
    // Width 0 makes the layout measure again, which is needed because the combined lines may
    // differ from the source's.
    PutI16(TextBlock::Width, 0);
    PutI16(TextBlock::Height, 0);
}

void TCvText::LoadFromStream(TStream& Stream)
{
    TCvChunkReader chunk(Stream);
    chunk.Guard([&] {
        TStream& s = chunk.Stream();
        chunk.ReadBlock(Block());
        if (chunk.Has(2)) CvRoutins::ReadWideList(s, FLines);
        // Tested apart from the lines, so a chunk that ends after them leaves the font name as it
        // was.
        if (chunk.Has(3)) CvRoutins::ReadString(s, FFontName);
    });
}

void TCvText::SaveToStream(TStream& Stream) const
{
    TCvChunkWriter chunk(Stream, 3);
    chunk.WriteBlock(Block());
    CvRoutins::WriteWideList(Stream, FLines);
    CvRoutins::WriteString(Stream, FFontName);
    chunk.Finish();
}
