#include "score/model/items/PageMark.h"

#include "score/model/file/Chunk.h"
#include "score/model/file/FileVersion.h"
#include "score/model/Routins.h"

namespace {

// Files before this version kept the field kind in the low four bits.
constexpr uint16_t FirstVersionWithHighFieldKind = 1027;

} // namespace

TCvPageMark::TCvPageMark(TCvItemOwner* owner) : TCvItem(owner)
{
    SetKind(215);
    SetBlockSize(PageMarkBlock::Size);
}

void TCvPageMark::Assign(const TCvItem& source)
{
    const auto* mark = dynamic_cast<const TCvPageMark*>(&source);
    if (!mark) AssignError(source);
    Block() = mark->Block();
    FText = mark->FText;
    PutI16(PageMarkBlock::Word4, 0);
    PutI16(PageMarkBlock::Word6, 0);
}

void TCvPageMark::LoadFromStream(TStream& stream)
{
    TCvChunkReader chunk(stream);
    chunk.Guard([&] {
        chunk.ReadBlock(Block());
        if (CvEditor::ReadingFileVersion() < FirstVersionWithHighFieldKind)
            PutU8(PageMarkBlock::Field, static_cast<uint8_t>(GetU8(PageMarkBlock::Field) << 4));
        if (chunk.Has(2)) CvRoutins::ReadString(chunk.Stream(), FText);
    });
}

void TCvPageMark::SaveToStream(TStream& stream) const
{
    TCvChunkWriter chunk(stream, 2);
    chunk.WriteBlock(Block());
    CvRoutins::WriteString(stream, FText);
    chunk.Finish();
}
