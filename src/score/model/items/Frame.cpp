/*
 * Holds a chord frame whose block bytes say how many fret flags and string marks it has. The count
 * setters, loading and assigning all refit the arrays after the block changes, so that index
 * checks against the array sizes agree with the counts. The stored flags and marks carry no length
 * of their own: loading and saving both take it from the block, which therefore has to be the
 * first section.
 */
#include "score/model/items/Frame.h"

#include "score/model/file/Chunk.h"
#include "score/model/items/ChordData.h"

#include <algorithm>

TCvFrame::TCvFrame(TCvItemOwner* Owner) : TCvItem(Owner)
{
    SetKind(ikChordFrame);
    SetBlockSize(FrameBlock::Size);
    PutU8(FrameBlock::Byte9, 24);
    PutU8(FrameBlock::FretRows, 5);
    FitArrays();
}

// Entries that still fit keep their values and new ones are zeros. A smaller count drops the tail
// for good: 6 strings cut to 4 and set back to 6 end with two zero marks.
void TCvFrame::FitArrays()
{
    FFretFlags.resize(FretCount(), 0);
    FStringMarks.resize(StringCount(), TStringMark{});
}

void TCvFrame::SetStringCount(uint8_t Count)
{
    PutU8(FrameBlock::StringCount, Count);
    FitArrays();
}

void TCvFrame::SetFretCount(uint8_t Count)
{
    PutU8(FrameBlock::FretRows, Count);
    FitArrays();
}

void TCvFrame::SetStringMark(int Index, const TStringMark& Mark)
{
    if (Index >= 0 && Index < static_cast<int>(FStringMarks.size())) FStringMarks[size_t(Index)] = Mark;
}

TCvFrame::TStringMark TCvFrame::GetStringMark(int Index) const
{
    if (FStringMarks.empty()) return TStringMark{};
    // A negative index reads the first mark too.
    if (Index < 0 || Index >= static_cast<int>(FStringMarks.size())) Index = 0;
    return FStringMarks[size_t(Index)];
}

void TCvFrame::SetFretFlag(int Row, uint8_t Flag)
{
    if (Row >= 0 && Row < static_cast<int>(FFretFlags.size())) FFretFlags[size_t(Row)] = Flag;
}

uint8_t TCvFrame::GetFretFlag(int Row) const
{
    if (FFretFlags.empty()) return 0;
    if (Row < 0 || Row >= static_cast<int>(FFretFlags.size())) Row = 0;
    return FFretFlags[size_t(Row)];
}

void TCvFrame::SetChordData(const uint8_t* Data, size_t Available)
{
    FChordData = CvElements::CopyChordData(Data, Available);
}

void TCvFrame::Assign(const TCvItem& Source)
{
    const auto* frame = dynamic_cast<const TCvFrame*>(&Source);
    if (!frame) AssignError(Source);
    Block() = frame->Block();
    FChordData = frame->FChordData;
    FFretFlags = frame->FFretFlags;
    FStringMarks = frame->FStringMarks;
    // Refits the copies in case the source's block was changed without its arrays.
    FitArrays();
}

void TCvFrame::LoadFromStream(TStream& Stream)
{
    TCvChunkReader chunk(Stream);
    chunk.Guard([&] {
        TStream& s = chunk.Stream();
        chunk.ReadBlock(Block());
        // Must come after the block and before sections 3 and 4: with 5 rows and 6 strings these
        // read 5 and 18 bytes.
        FitArrays();
        if (chunk.Has(2)) CvElements::ReadChordData(s, FChordData);
        if (chunk.Has(3)) s.ReadBuffer(FFretFlags.data(), static_cast<int64_t>(FFretFlags.size()));
        if (chunk.Has(4))
            for (TStringMark& mark : FStringMarks) s.ReadBuffer(mark.data(), static_cast<int64_t>(mark.size()));
    });
}

void TCvFrame::SaveToStream(TStream& Stream) const
{
    TCvChunkWriter chunk(Stream, 4);
    chunk.WriteBlock(Block());
    CvElements::WriteChordData(Stream, FChordData);
    // As many as the block's counts say, whatever was done to the block.
    for (int row = 0; row < FretCount(); ++row)
        Stream.WriteU8(row < static_cast<int>(FFretFlags.size()) ? FFretFlags[size_t(row)] : 0);
    // Marks missing from the array go out as zeros, because the loader reads as many as the block
    // counts.
    for (int index = 0; index < StringCount(); ++index) {
        TStringMark mark = index < static_cast<int>(FStringMarks.size()) ? FStringMarks[size_t(index)] : TStringMark{};
        Stream.WriteBuffer(mark.data(), static_cast<int64_t>(mark.size()));
    }
    chunk.Finish();
}
