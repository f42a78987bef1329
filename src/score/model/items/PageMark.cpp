/*
 * Keeps a page field as a block plus one string, and converts the field kind of older files while
 * loading, so that saving writes the newer form.
 */
#include "score/model/items/PageMark.h"

#include "score/model/file/Chunk.h"
#include "score/model/file/FileVersion.h"
#include "score/model/Routins.h"

namespace {

// Files before this version kept the field kind in the low four bits.
constexpr uint16_t FirstVersionWithHighFieldKind = 1027;

} // namespace

TCvPageMark::TCvPageMark(TCvItemOwner* Owner) : TCvItem(Owner)
{
    SetKind(ikPageMark);
    SetBlockSize(PageMarkBlock::Size);
}

void TCvPageMark::Assign(const TCvItem& Source)
{
    const auto* mark = dynamic_cast<const TCvPageMark*>(&Source);
    if (!mark) AssignError(Source);
    Block() = mark->Block();
    FText = mark->FText;
    // Width and Height share these words and were measured for the source, so the copy starts
    // unmeasured.
    PutI16(PageMarkBlock::Word4, 0);
    PutI16(PageMarkBlock::Word6, 0);
}

void TCvPageMark::LoadFromStream(TStream& Stream)
{
    TCvChunkReader chunk(Stream);
    chunk.Guard([&] {
        chunk.ReadBlock(Block());
        // Must follow ReadBlock, which supplies the byte: a stored 0x03 becomes 0x30, and the
        // former high bits are shifted out.
        if (CvEditor::ReadingFileVersion() < FirstVersionWithHighFieldKind)
            PutU8(PageMarkBlock::Field, static_cast<uint8_t>(GetU8(PageMarkBlock::Field) << 4));
        if (chunk.Has(2)) CvRoutins::ReadString(chunk.Stream(), FText);
    });
}

void TCvPageMark::SaveToStream(TStream& Stream) const
{
    TCvChunkWriter chunk(Stream, 2);
    chunk.WriteBlock(Block());
    CvRoutins::WriteString(Stream, FText);
    chunk.Finish();
}
