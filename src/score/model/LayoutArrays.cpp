/*
 * Stores and restores the manual layout offsets as five consecutive chunk sections, whose order
 * must match between writing and reading.
 */
#include "score/model/LayoutArrays.h"

#include "score/model/file/Arrays.h"
#include "score/model/file/Chunk.h"

void TCvLayoutArrays::WriteOffsets(TStream& Stream) const
{
    CvArrays::Write(Stream, StaffOffsets);
    CvArrays::Write(Stream, SystemLeftOffsets);
    CvArrays::Write(Stream, SystemRightOffsets);
    CvArrays::Write(Stream, MeasureOffsets);
    CvArrays::WriteAlign(Stream, MeasureAlign);
}

void TCvLayoutArrays::ReadOffsets(TCvChunkReader& Chunk, unsigned First)
{
    TStream& s = Chunk.Stream();
    std::vector<int16_t>* offsets[] = {&StaffOffsets, &SystemLeftOffsets, &SystemRightOffsets, &MeasureOffsets};
    // With First 3, staff offsets are section 3 and alignment section 7. Arrays whose section is
    // absent keep their contents.
    for (unsigned k = 0; k < 4; ++k)
        if (Chunk.Has(First + k)) CvArrays::Read(s, *offsets[k]);
    if (Chunk.Has(First + 4)) CvArrays::ReadAlign(s, MeasureAlign);
}
