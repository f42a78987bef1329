/*
 * Builds a wave header in memory, writes it to the stream in one call, and packs 16-bit stereo
 * into sample bytes; both must be given the same format for header and data to agree.
 */
#include "platform/Wave.h"

#include "platform/Bytes.h"

void WriteWaveHeader(TStream& Stream, const TWaveFormat& Format, uint32_t DataBytes)
{
    uint8_t h[WaveHeaderSize] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    // The RIFF size leaves out its own first 8 bytes: 1000 data bytes give 1036.
    Bytes::PutU32(h + 4, DataBytes + WaveHeaderSize - 8);
    Bytes::PutU32(h + 16, 16); // the size of the format chunk
    Bytes::PutU16(h + 20, 1);  // PCM
    Bytes::PutU16(h + 22, static_cast<uint16_t>(Format.Channels));
    Bytes::PutU32(h + 24, static_cast<uint32_t>(Format.SampleRate));
    Bytes::PutU32(h + 28, static_cast<uint32_t>(Format.BytesPerSecond()));
    Bytes::PutU16(h + 32, static_cast<uint16_t>(Format.BlockAlign()));
    Bytes::PutU16(h + 34, static_cast<uint16_t>(Format.BitsPerSample));
    h[36] = 'd';
    h[37] = 'a';
    h[38] = 't';
    h[39] = 'a';
    Bytes::PutU32(h + 40, DataBytes);
    Stream.WriteBuffer(h, WaveHeaderSize);
}

void ConvertFrames(const int16_t* Stereo, size_t Frames, const TWaveFormat& Format, std::vector<uint8_t>& Out)
{
    const bool mono = Format.Channels == 1, eight = Format.BitsPerSample == 8;
    Out.reserve(Out.size() + Frames * static_cast<size_t>(Format.BlockAlign()));
    auto put = [&](int Sample) {
        if (eight) {
            // Keeps the high byte, shifted to unsigned: -32768 becomes 0, 32767 becomes 255.
            Out.push_back(static_cast<uint8_t>((Sample >> 8) + 128));
        } else {
            // Low byte first, as wave data require: 0x1234 goes out as 34 12.
            Out.push_back(static_cast<uint8_t>(Sample & 0xFF));
            Out.push_back(static_cast<uint8_t>((Sample >> 8) & 0xFF));
        }
    };
    for (size_t k = 0; k < Frames; ++k) {
        const int left = Stereo[2 * k], right = Stereo[2 * k + 1];
        if (mono) {
            // The sum is an int, so two full-scale samples cannot overflow; halves round toward
            // zero.
            put((left + right) / 2);
        } else {
            put(left);
            put(right);
        }
    }
}
