#include "score/model/items/TermRecord.h"

#include "platform/Bytes.h"
#include "score/model/Routins.h"

#include <algorithm>

namespace {
constexpr uint16_t TermFixedSize = 5; // term kind, mode, value
}

void ReadTermRecord(TStream& stream, std::unique_ptr<TCvTermRecord>& term)
{
    uint16_t size = stream.ReadU16();
    if (size == 0) {
        term.reset();
        return;
    }
    uint8_t fixed[TermFixedSize] = {};
    uint16_t take = std::min(size, TermFixedSize);
    stream.ReadBuffer(fixed, take);
    stream.Skip(size - take);
    auto record = std::make_unique<TCvTermRecord>();
    record->TermKind = fixed[0];
    record->Mode = Bytes::GetU16(fixed + 1);
    record->Value = Bytes::GetI16(fixed + 3);
    CvRoutins::ReadString(stream, record->Data);
    term = std::move(record);
}

void WriteTermRecord(TStream& stream, const TCvTermRecord* term)
{
    if (!term) {
        stream.WriteU16(0);
        return;
    }
    uint8_t fixed[TermFixedSize];
    fixed[0] = term->TermKind;
    Bytes::PutU16(fixed + 1, term->Mode);
    Bytes::PutI16(fixed + 3, term->Value);
    stream.WriteU16(TermFixedSize);
    stream.WriteBuffer(fixed, TermFixedSize);
    CvRoutins::WriteString(stream, term->Data);
}
