/*
 * Reads and writes integers of 8 to 64 bits, low byte first, by shifting single bytes, so neither
 * the machine's byte order nor the alignment of p matters. Signed forms go through the unsigned
 * ones, and 64-bit values are two 32-bit halves with the low half at p. No function checks a
 * length: the caller must have as many bytes at p as the value is wide.
 */
#pragma once

#include <cstdint>
#include <cstring>

// Little-endian access to byte buffers. Fixed blocks of the score classes are
// byte arrays read and written only through these, never as C++ structs.
namespace Bytes {

inline uint8_t GetU8(const uint8_t* p) { return p[0]; }
inline int8_t GetI8(const uint8_t* p) { return static_cast<int8_t>(p[0]); }
inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t GetI16(const uint8_t* p) { return static_cast<int16_t>(GetU16(p)); }
inline uint32_t GetU32(const uint8_t* p)
{
    // Each byte is widened before its shift, since a top byte of 0x80 or more would not fit an int
    // when shifted by 24. The bytes 78 56 34 12 give 0x12345678.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
        (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }
inline uint64_t GetU64(const uint8_t* p)
{
    return static_cast<uint64_t>(GetU32(p)) | (static_cast<uint64_t>(GetU32(p + 4)) << 32);
}

inline void PutU8(uint8_t* p, uint8_t v) { p[0] = v; }
inline void PutI8(uint8_t* p, int8_t v) { p[0] = static_cast<uint8_t>(v); }
inline void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutI16(uint8_t* p, int16_t v) { PutU16(p, static_cast<uint16_t>(v)); }
inline void PutU32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
inline void PutI32(uint8_t* p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }
inline void PutU64(uint8_t* p, uint64_t v)
{
    PutU32(p, static_cast<uint32_t>(v));
    PutU32(p + 4, static_cast<uint32_t>(v >> 32));
}

} // namespace Bytes
