/*
 * Keeps counted chord buffers in step with their first two bytes. Copying and reading both end in
 * NormalizeChordData, so what they yield is either empty or at least as long as its counts say.
 */
#include "score/model/items/ChordData.h"

#include "score/model/Routins.h"

#include <algorithm>

namespace CvElements {

void NormalizeChordData(std::vector<uint8_t>& Data)
{
    if (Data.empty()) return;
    if (Data.size() < 2) Data.resize(2, 0);
    size_t counted = 2 + size_t(Data[0]) + size_t(Data[1]);
    if (Data.size() < counted) Data.resize(counted, 0);
}

std::vector<uint8_t> CopyChordData(const uint8_t* Data, size_t Available)
{
    std::vector<uint8_t> bytes;
    if (Data && Available > 0) {
        // With the bytes 3, 1, 9 this gives 6: three are copied and three zeros follow. Bytes past
        // the count are dropped.
        size_t counted = 2 + size_t(Data[0]) + (Available > 1 ? size_t(Data[1]) : 0);
        bytes.assign(Data, Data + std::min(counted, Available));
    }
    NormalizeChordData(bytes);
    return bytes;
}

void ReadChordData(TStream& Stream, std::vector<uint8_t>& Data)
{
    std::vector<uint8_t> bytes = Stream.ReadBytes(Stream.ReadU16());
    NormalizeChordData(bytes);
    Data.swap(bytes);
}

void WriteChordData(TStream& Stream, const std::vector<uint8_t>& Data)
{
    // Reading this back gives two zero bytes, not an empty buffer.
    if (Data.empty()) {
        Stream.WriteU16(2);
        Stream.WriteU16(0);
        return;
    }
    CvRoutins::WriteCount(Stream, Data.size());
    Stream.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
}

} // namespace CvElements
