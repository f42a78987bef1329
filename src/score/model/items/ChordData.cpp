#include "score/model/items/ChordData.h"

#include "score/model/Routins.h"

#include <algorithm>

namespace CvElements {

void NormalizeChordData(std::vector<uint8_t>& data)
{
    if (data.empty()) return;
    if (data.size() < 2) data.resize(2, 0);
    size_t counted = 2 + size_t(data[0]) + size_t(data[1]);
    if (data.size() < counted) data.resize(counted, 0);
}

std::vector<uint8_t> CopyChordData(const uint8_t* data, size_t available)
{
    std::vector<uint8_t> bytes;
    if (data && available > 0) {
        size_t counted = 2 + size_t(data[0]) + (available > 1 ? size_t(data[1]) : 0);
        bytes.assign(data, data + std::min(counted, available));
    }
    NormalizeChordData(bytes);
    return bytes;
}

void ReadChordData(TStream& stream, std::vector<uint8_t>& data)
{
    std::vector<uint8_t> bytes = stream.ReadBytes(stream.ReadU16());
    NormalizeChordData(bytes);
    data.swap(bytes);
}

void WriteChordData(TStream& stream, const std::vector<uint8_t>& data)
{
    if (data.empty()) {
        stream.WriteU16(2);
        stream.WriteU16(0);
        return;
    }
    CvRoutins::WriteCount(stream, data.size());
    stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
}

} // namespace CvElements
