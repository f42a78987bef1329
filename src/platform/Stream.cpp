/*
 * Implements binary streams over memory and over POSIX file descriptors. The base class builds its
 * typed reads and writes, skipping and copying on the virtual Read, Write and Seek, which the two
 * stream classes supply. Read and Write may handle fewer bytes than asked and return the count,
 * whereas ReadBuffer and WriteBuffer treat a short count as an error and throw. The streams hold a
 * single position shared by reading and writing, so mixed calls affect each other.
 */
#include "platform/Stream.h"

#include "platform/FileError.h"

#include "platform/Bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// ---- TStream ----

int64_t TStream::GetSize()
{
    // The size is found by moving to the end, so the position is saved first and restored after.
    int64_t pos = Seek(0, soCurrent);
    int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

int64_t TStream::Remaining()
{
    int64_t rest = GetSize() - GetPosition();
    // The position may lie beyond the end, which counts as nothing left rather than a negative
    // rest.
    return rest > 0 ? rest : 0;
}

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    // A count of 0 succeeds without calling Read, so buffer may then be null. When it throws, the
    // bytes that could be read have already been consumed.
    if (count < 0 || (count != 0 && Read(buffer, count) != count)) throw EReadError();
}

void TStream::RequireAvailable(int64_t count)
{
    if (count < 0 || count > Remaining()) throw EReadError();
}

void TStream::Skip(int64_t count)
{
    // Seek alone would accept a target beyond the end, so a length that is too large is caught
    // here and not at some later read.
    RequireAvailable(count);
    Seek(count, soCurrent);
}

std::vector<uint8_t> TStream::ReadBytes(int64_t count)
{
    // Checked before the vector is allocated, so a wrong length taken from a damaged file throws
    // instead of asking for a huge block of memory.
    RequireAvailable(count);
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    ReadBuffer(bytes.data(), count);
    return bytes;
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count < 0 || (count != 0 && Write(buffer, count) != count)) throw EWriteError();
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    // A count of 0 means the whole source from its start, whatever its position; other counts copy
    // from where the source stands.
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    int64_t done = 0;
    std::vector<uint8_t> chunk(static_cast<size_t>(std::min<int64_t>(count, 1 << 16)));
    while (done < count) {
        // Copies in pieces of at most 65536 bytes: a count of 150000 goes as 65536, 65536 and
        // 18928. If the source ends early, ReadBuffer throws and the pieces already written stay
        // in the target.
        int64_t n = std::min<int64_t>(count - done, static_cast<int64_t>(chunk.size()));
        source.ReadBuffer(chunk.data(), n);
        WriteBuffer(chunk.data(), n);
        done += n;
    }
    return done;
}

uint8_t TStream::ReadU8()
{
    uint8_t b[1];
    ReadBuffer(b, 1);
    return b[0];
}
int8_t TStream::ReadI8() { return static_cast<int8_t>(ReadU8()); }
uint16_t TStream::ReadU16()
{
    uint8_t b[2];
    ReadBuffer(b, 2);
    // The byte order is settled in Bytes alone; the signed variants only cast the unsigned result,
    // so both always agree.
    return Bytes::GetU16(b);
}
int16_t TStream::ReadI16() { return static_cast<int16_t>(ReadU16()); }
uint32_t TStream::ReadU32()
{
    uint8_t b[4];
    ReadBuffer(b, 4);
    return Bytes::GetU32(b);
}
int32_t TStream::ReadI32() { return static_cast<int32_t>(ReadU32()); }

void TStream::WriteU8(uint8_t v) { WriteBuffer(&v, 1); }
void TStream::WriteI8(int8_t v) { WriteU8(static_cast<uint8_t>(v)); }
void TStream::WriteU16(uint16_t v)
{
    uint8_t b[2];
    Bytes::PutU16(b, v);
    WriteBuffer(b, 2);
}
void TStream::WriteI16(int16_t v) { WriteU16(static_cast<uint16_t>(v)); }
void TStream::WriteU32(uint32_t v)
{
    uint8_t b[4];
    Bytes::PutU32(b, v);
    WriteBuffer(b, 4);
}
void TStream::WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
void TStream::WriteBytes(const std::vector<uint8_t>& bytes)
{
    WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// ---- TMemoryStream ----

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    int64_t size = GetSize();
    // Seek allows a position past the end; reading there gives 0 bytes and leaves the position
    // alone.
    if (count <= 0 || FPosition >= size) return 0;
    int64_t n = std::min(count, size - FPosition);
    std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0) return 0;
    int64_t end = FPosition + count;
    // Writing past the end fills the gap with zeros: with 4 bytes stored and the position at 10,
    // writing 2 bytes makes the size 12 and bytes 4 to 9 zero.
    if (end > GetSize()) FData.resize(static_cast<size_t>(end));
    std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
    FPosition = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPosition : GetSize();
    int64_t pos = base + offset;
    // Only the start is a limit. A position beyond the end is kept, and the data grows only when
    // something is written there.
    FPosition = pos < 0 ? 0 : pos;
    return FPosition;
}

void TMemoryStream::SetSize(int64_t newSize)
{
    FData.resize(static_cast<size_t>(std::max<int64_t>(newSize, 0)));
    // Unlike Seek, shrinking pulls the position back to the new end.
    if (FPosition > GetSize()) FPosition = GetSize();
}

void TMemoryStream::Clear()
{
    FData.clear();
    FPosition = 0;
}

std::vector<uint8_t> TMemoryStream::TakeBytes()
{
    std::vector<uint8_t> out;
    // The swap hands over the memory without copying the bytes and leaves the stream empty, ready
    // for new use.
    out.swap(FData);
    FPosition = 0;
    return out;
}

void TMemoryStream::LoadFromStream(TStream& source)
{
    // Takes the whole source whatever its position, and replaces what this stream held.
    source.SetPosition(0);
    int64_t size = source.GetSize();
    FData.assign(static_cast<size_t>(size), 0);
    source.ReadBuffer(FData.data(), size);
    FPosition = 0;
}

// Writes all bytes from the start, regardless of this stream's position, which does not change.
void TMemoryStream::SaveToStream(TStream& target) { target.WriteBuffer(FData.data(), GetSize()); }

void TMemoryStream::LoadFromFile(const std::string& fileName)
{
    TFileStream file(fileName, fmOpenRead);
    LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const std::string& fileName)
{
    TFileStream file(fileName, fmCreate);
    SaveToStream(file);
}

// ---- TFileStream ----

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : FFileName(fileName)
{
    int flags = O_CLOEXEC;
    switch (mode) {
    case fmOpenRead: flags |= O_RDONLY; break;
    case fmOpenReadWrite: flags |= O_RDWR; break;
    // An existing file is emptied, whereas O_EXCL in the next mode makes the open fail when the
    // file already exists.
    case fmCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case fmCreateExclusive: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    }
    // The process's umask takes its bits away from 0666 when a file is created.
    FHandle = ::open(fileName.c_str(), flags, 0666);
    if (FHandle < 0) {
        // Saved at once, because the calls that follow may change errno.
        const int error = errno;
        const std::string why = std::strerror(error);
        if (mode == fmOpenRead || mode == fmOpenReadWrite)
            throw EFileOpenError("Cannot open file \"" + fileName + "\". " + why, error);
        throw EFileCreateError("Cannot create file \"" + fileName + "\". " + why, error);
    }
    struct stat info {};
    // POSIX lets a directory be opened for reading and fails only at the first read, so it is
    // refused here. The destructor does not run when a constructor throws, hence the close by
    // hand.
    if (::fstat(FHandle, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(FHandle);
        FHandle = -1;
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(EISDIR));
    }
}

// Takes over an open descriptor, which the destructor will close; the caller must not close it
// too. The name serves for error messages.
TFileStream::TFileStream(int handle, std::string fileName) : FFileName(std::move(fileName)), FHandle(handle) {}

TFileStream::~TFileStream()
{
    if (FHandle >= 0) ::close(FHandle);
}

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    int64_t done = 0;
    auto* p = static_cast<uint8_t*>(buffer);
    // One read call may return less than asked, so it goes on until count bytes are in, the file
    // ends or an error comes. A call interrupted by a signal is repeated; other errors just end
    // the loop with a short count.
    while (done < count) {
        ssize_t n = ::read(FHandle, p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    int64_t done = 0;
    auto* p = static_cast<const uint8_t*>(buffer);
    while (done < count) {
        ssize_t n = ::write(FHandle, p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        // A stream opened for reading writes nothing; a device that fails (a
        // full disk, a quota) raises with the system's reason.
        if (n < 0 && errno == EBADF) break;
        if (n < 0) {
            const int error = errno;
            throw EFileWriteError("Cannot write \"" + FFileName + "\": " + std::strerror(error), error);
        }
        // Leaves with a short count, which WriteBuffer turns into EWriteError, instead of looping
        // without progress.
        if (n == 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    off_t pos = ::lseek(FHandle, static_cast<off_t>(offset), whence);
    if (pos < 0) {
        // Seeking before the start leaves the position at the start, as for memory streams.
        pos = ::lseek(FHandle, 0, SEEK_SET);
    }
    return static_cast<int64_t>(pos);
}

void TFileStream::SetSize(int64_t newSize)
{
    if (::ftruncate(FHandle, static_cast<off_t>(std::max<int64_t>(newSize, 0))) != 0) {
        const int error = errno;
        throw EFileWriteError("Cannot set the size of \"" + FFileName + "\": " + std::strerror(error), error);
    }
    // ftruncate does not move the file position, so one beyond the new end is brought back, as in
    // the memory stream.
    if (GetPosition() > newSize) SetPosition(newSize);
}

void TFileStream::Flush()
{
    // Write passes data straight to the system with no buffer in between, so what remains is to
    // have the system bring it to the device.
    if (::fsync(FHandle) != 0) {
        const int error = errno;
        throw EFileWriteError("Cannot write \"" + FFileName + "\": " + std::strerror(error), error);
    }
}
