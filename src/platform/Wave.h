#pragma once

#include "platform/Stream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A PCM wave format: samples per second, 1 or 2 channels, 8 or 16 bits a sample.
struct TWaveFormat {
    int SampleRate = 32000;
    int Channels = 2;
    int BitsPerSample = 16;
    int BlockAlign() const { return Channels * BitsPerSample / 8; }
    int BytesPerSecond() const { return BlockAlign() * SampleRate; }
};

// The 44-byte header of a PCM wave file whose sample data take DataBytes.
constexpr int WaveHeaderSize = 44;
void WriteWaveHeader(TStream& Stream, const TWaveFormat& Format, uint32_t DataBytes);

// Interleaved 16-bit stereo frames as the format's samples (mono: the mean of
// both channels; 8 bits: unsigned, 128 the silence), appended to Out.
void ConvertFrames(const int16_t* Stereo, size_t Frames, const TWaveFormat& Format, std::vector<uint8_t>& Out);
