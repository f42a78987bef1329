#pragma once

#include "platform/Exception.h"

#include <cstdint>
#include <string>
#include <vector>

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// A byte stream with the semantics the score classes rely on: a position that
// may be set past the end (the next read then fails), short reads reported by
// Read and raised by ReadBuffer, little-endian typed access.
class TStream {
public:
    virtual ~TStream() = default;

    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t GetSize();
    virtual void SetSize(int64_t newSize) = 0;

    int64_t GetPosition() { return Seek(0, soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, soBeginning); }
    int64_t Remaining();

    // Raise EReadError / EWriteError when not all bytes move.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Every count read from data is bounded by the data at hand: a count below
    // 0 or past the end raises EReadError before the position moves or anything
    // is allocated.
    void RequireAvailable(int64_t count);
    void Skip(int64_t count);
    std::vector<uint8_t> ReadBytes(int64_t count);
    // Copies count bytes from source (all of it from its start when count is 0).
    int64_t CopyFrom(TStream& source, int64_t count);

    uint8_t ReadU8();
    int8_t ReadI8();
    uint16_t ReadU16();
    int16_t ReadI16();
    uint32_t ReadU32();
    int32_t ReadI32();
    void WriteU8(uint8_t v);
    void WriteI8(int8_t v);
    void WriteU16(uint16_t v);
    void WriteI16(int16_t v);
    void WriteU32(uint32_t v);
    void WriteI32(int32_t v);
    void WriteBytes(const std::vector<uint8_t>& bytes);
};

// A stream over a growing byte buffer; the buffer can be taken whole.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) : FData(std::move(bytes)) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return static_cast<int64_t>(FData.size()); }
    void SetSize(int64_t newSize) override;

    void Clear();
    uint8_t* Memory() { return FData.data(); }
    const uint8_t* Memory() const { return FData.data(); }
    const std::vector<uint8_t>& Bytes() const { return FData; }
    std::vector<uint8_t> TakeBytes();

    void LoadFromStream(TStream& source);
    void SaveToStream(TStream& target);
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);

private:
    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};

enum TFileMode {
    fmOpenRead,       // existing file, read only
    fmOpenReadWrite,  // existing file, read and write
    fmCreate,         // create or truncate
    fmCreateExclusive // create; fails when the file exists
};

// A stream on a file of the file system.
class TFileStream : public TStream {
public:
    TFileStream(const std::string& fileName, TFileMode mode);
    // A stream over a file opened already, whose handle it takes over and
    // closes; its messages name the file fileName.
    TFileStream(int handle, std::string fileName);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;

    // Writes the file's data through to the disk; raises on failure.
    void Flush();
    const std::string& FileName() const { return FFileName; }
    int Handle() const { return FHandle; }

private:
    std::string FFileName;
    int FHandle = -1;
};
