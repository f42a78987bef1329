/*
 * Reads and writes an optional record as a size word, fixed fields and a string, with size 0
 * standing for no record.
 */
#include "score/model/items/TermRecord.h"

#include "platform/Bytes.h"
#include "score/model/Routins.h"

#include <algorithm>

namespace {
constexpr uint16_t TermFixedSize = 5; // term kind, mode, value
}

void ReadTermRecord(TStream& Stream, std::unique_ptr<TCvTermRecord>& Term)
{
    uint16_t size = Stream.ReadU16();
    if (size == 0) {
        Term.reset();
        return;
    }
    uint8_t fixed[TermFixedSize] = {};
    // Size 3 fills kind and mode and leaves value 0; size 8 takes 5 bytes and skips 3, so the
    // string is read from its proper place.
    uint16_t take = std::min(size, TermFixedSize);
    Stream.ReadBuffer(fixed, take);
    Stream.Skip(size - take);
    auto record = std::make_unique<TCvTermRecord>();
    record->TermKind = fixed[0];
    record->Mode = Bytes::GetU16(fixed + 1);
    record->Value = Bytes::GetI16(fixed + 3);
    CvRoutins::ReadString(Stream, record->Data);
    // The caller's record is replaced only after the string has been read.
    Term = std::move(record);
}

void WriteTermRecord(TStream& Stream, const TCvTermRecord* Term)
{
    if (!Term) {
        // No string follows a zero size, matching the early return in ReadTermRecord.
        Stream.WriteU16(0);
        return;
    }
    uint8_t fixed[TermFixedSize];
    fixed[0] = Term->TermKind;
    Bytes::PutU16(fixed + 1, Term->Mode);
    Bytes::PutI16(fixed + 3, Term->Value);
    Stream.WriteU16(TermFixedSize);
    Stream.WriteBuffer(fixed, TermFixedSize);
    CvRoutins::WriteString(Stream, Term->Data);
}
