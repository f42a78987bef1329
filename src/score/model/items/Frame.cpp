#include "score/model/items/Frame.h"

#include "score/model/file/Chunk.h"
#include "score/model/items/ChordData.h"

#include <algorithm>

TCvFrame::TCvFrame(TCvItemOwner* owner) : TCvItem(owner)
{
    SetKind(36);
    SetBlockSize(FrameBlock::Size);
    PutU8(FrameBlock::Byte9, 24);
    PutU8(FrameBlock::FretRows, 5);
    FitArrays();
}

void TCvFrame::FitArrays()
{
    FFretFlags.resize(FretCount(), 0);
    FStringMarks.resize(StringCount(), TStringMark{});
}

void TCvFrame::SetStringCount(uint8_t count)
{
    PutU8(FrameBlock::StringCount, count);
    FitArrays();
}

void TCvFrame::SetFretCount(uint8_t count)
{
    PutU8(FrameBlock::FretRows, count);
    FitArrays();
}

void TCvFrame::SetStringMark(int index, const TStringMark& mark)
{
    if (index >= 0 && index < static_cast<int>(FStringMarks.size())) FStringMarks[size_t(index)] = mark;
}

TCvFrame::TStringMark TCvFrame::GetStringMark(int index) const
{
    if (FStringMarks.empty()) return TStringMark{};
    if (index < 0 || index >= static_cast<int>(FStringMarks.size())) index = 0;
    return FStringMarks[size_t(index)];
}

void TCvFrame::SetFretFlag(int row, uint8_t flag)
{
    if (row >= 0 && row < static_cast<int>(FFretFlags.size())) FFretFlags[size_t(row)] = flag;
}

uint8_t TCvFrame::GetFretFlag(int row) const
{
    if (FFretFlags.empty()) return 0;
    if (row < 0 || row >= static_cast<int>(FFretFlags.size())) row = 0;
    return FFretFlags[size_t(row)];
}

void TCvFrame::SetChordData(const uint8_t* data, size_t available)
{
    FChordData = CvElements::CopyChordData(data, available);
}

void TCvFrame::Assign(const TCvItem& source)
{
    const auto* frame = dynamic_cast<const TCvFrame*>(&source);
    if (!frame) AssignError(source);
    Block() = frame->Block();
    FChordData = frame->FChordData;
    FFretFlags = frame->FFretFlags;
    FStringMarks = frame->FStringMarks;
    FitArrays();
}

void TCvFrame::LoadFromStream(TStream& stream)
{
    TCvChunkReader chunk(stream);
    chunk.Guard([&] {
        TStream& s = chunk.Stream();
        chunk.ReadBlock(Block());
        FitArrays();
        if (chunk.Has(2)) CvElements::ReadChordData(s, FChordData);
        if (chunk.Has(3)) s.ReadBuffer(FFretFlags.data(), static_cast<int64_t>(FFretFlags.size()));
        if (chunk.Has(4))
            for (TStringMark& mark : FStringMarks) s.ReadBuffer(mark.data(), static_cast<int64_t>(mark.size()));
    });
}

void TCvFrame::SaveToStream(TStream& stream) const
{
    TCvChunkWriter chunk(stream, 4);
    chunk.WriteBlock(Block());
    CvElements::WriteChordData(stream, FChordData);
    // As many as the block's counts say, whatever was done to the block.
    for (int row = 0; row < FretCount(); ++row)
        stream.WriteU8(row < static_cast<int>(FFretFlags.size()) ? FFretFlags[size_t(row)] : 0);
    for (int index = 0; index < StringCount(); ++index) {
        TStringMark mark = index < static_cast<int>(FStringMarks.size()) ? FStringMarks[size_t(index)] : TStringMark{};
        stream.WriteBuffer(mark.data(), static_cast<int64_t>(mark.size()));
    }
    chunk.Finish();
}
