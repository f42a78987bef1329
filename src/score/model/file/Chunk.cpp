/*
 * Stores a chunk whose length word is filled in last, and reads it back through a view that stops
 * at the chunk's end. The writer puts 0 where the length belongs, the caller appends sections, and
 * Finish goes back to patch it; the reader works out the end first and then hands out the view.
 * Both keep a nesting depth per thread, raised in the constructor and lowered in the destructor,
 * so a chunk object must die on the thread that made it.
 */
#include "score/model/file/Chunk.h"

#include <algorithm>

// ---- TCvChunkView ----

int64_t TCvChunkView::Read(void* Buffer, int64_t Count)
{
    int64_t pos = FBase.GetPosition();
    // The base stream's position is shared with the view, so the room left is worked out afresh on
    // each call; at or past the end it is zero or negative and nothing is read.
    int64_t n = std::min(Count, FEnd - pos);
    if (n <= 0) return 0;
    return FBase.Read(Buffer, n);
}

int64_t TCvChunkView::Write(const void*, int64_t)
{
    return 0; // read-only: WriteBuffer raises
}

int64_t TCvChunkView::Seek(int64_t Offset, TSeekOrigin Origin)
{
    if (Origin == soEnd) return FBase.Seek(FEnd + Offset, soBeginning);
    return FBase.Seek(Offset, Origin);
}

void TCvChunkView::SetSize(int64_t) { throw EWriteError(); }

namespace {
thread_local int WriteDepth = 0;
thread_local int ReadDepth = 0;
} // namespace

// ---- TCvChunkWriter ----

TCvChunkWriter::TCvChunkWriter(TStream& Stream, uint16_t Sections) : FStream(Stream)
{
    if (WriteDepth >= MaxChunkDepth) throw Exception("Items nested too deeply to store");
    FStart = Stream.GetPosition();
    Stream.WriteI32(0); // patched by Finish
    Stream.WriteU16(Sections);
    ++WriteDepth; // last: a constructor that raises runs no destructor
    FCounted = true;
}

TCvChunkWriter::~TCvChunkWriter()
{
    if (FCounted) --WriteDepth;
}

void TCvChunkWriter::WriteBlock(const std::vector<uint8_t>& Block)
{
    if (Block.size() > 0xFFFF) throw Exception("Block too large to store");
    FStream.WriteU16(static_cast<uint16_t>(Block.size()));
    FStream.WriteBuffer(Block.data(), static_cast<int64_t>(Block.size()));
}

void TCvChunkWriter::Finish()
{
    if (FFinished) return;
    FFinished = true;
    // The length word does not count its own 4 bytes: a chunk begun at 100 and finished at 116
    // stores 12.
    int64_t length = FStream.GetPosition() - FStart - 4;
    if (length > INT32_MAX) throw Exception("Chunk too large to store");
    FStream.SetPosition(FStart);
    FStream.WriteI32(static_cast<int32_t>(length));
    FStream.Seek(0, soEnd);
}

// ---- TCvChunkReader ----

bool TCvChunkReader::CanNest() { return ReadDepth < MaxChunkDepth; }

TCvChunkReader::TCvChunkReader(TStream& Stream) : FStream(Stream), FView(Stream, 0)
{
    if (ReadDepth >= MaxChunkDepth) throw EReadError();
    FStoredLength = Stream.ReadI32();
    FStart = Stream.GetPosition();
    int64_t available = std::max<int64_t>(Stream.GetSize() - FStart, 0);
    int64_t length = FStoredLength;
    if (length < 0 || length > available) {
        FDamaged = true;
        length = available;
    }
    FEnd = FStart + length;
    FView.SetEnd(FEnd);
    ++ReadDepth; // last: a constructor that raises runs no destructor
    FCounted = true;
}

TCvChunkReader::~TCvChunkReader()
{
    if (FCounted) --ReadDepth;
    NeverRaise([&] { End(); }); // the stream has failed anyway
}

void TCvChunkReader::End()
{
    if (FEnded) return;
    FEnded = true;
    FStream.SetPosition(FEnd);
}

void TCvChunkReader::ReadBlock(std::vector<uint8_t>& Block)
{
    FSections = FView.ReadU16();
    if (FSections < 1) return;
    uint16_t stored = FView.ReadU16();
    size_t own = Block.size();
    // With 20 bytes stored and 16 owned, 16 are read and 4 skipped, which leaves the view at
    // section 2.
    size_t take = std::min<size_t>(stored, own);
    FView.ReadBuffer(Block.data(), static_cast<int64_t>(take));
    if (stored > own) FView.Skip(static_cast<int64_t>(stored - own));
}

uint16_t ReadListCount(TStream& Stream, int64_t EntryBytes, const char* Message)
{
    const uint16_t count = Stream.ReadU16();
    if (count * EntryBytes > Stream.Remaining()) throw Exception(Message);
    return count;
}

uint16_t TCvChunkReader::ReadCount(int64_t EntryBytes, const char* Message)
{
    return ReadListCount(FView, EntryBytes, Message);
}
