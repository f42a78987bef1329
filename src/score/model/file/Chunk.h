#pragma once

#include "platform/Stream.h"

#include <cstdint>
#include <vector>

// The chunk every class of the score tree stores itself as:
//   i32 length of the rest | u16 section count | u16 block size, block | sections 2..N
// Readers take what they know and skip the rest, so files of newer and older
// versions read both ways.

// A read-only view of a stream that ends at a chunk's end: reads stop there,
// so nothing inside a chunk can consume its parent's bytes. Positions are those
// of the underlying stream; GetSize() is the chunk's end.
class TCvChunkView : public TStream {
public:
    TCvChunkView(TStream& Base, int64_t End) : FBase(Base), FEnd(End) {}

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t GetSize() override { return FEnd; }
    void SetSize(int64_t NewSize) override;
    void SetEnd(int64_t End) { FEnd = End; }

private:
    TStream& FBase;
    int64_t FEnd;
};

// List sections: a u16 count, then the entries. A list of sub-chunks takes at
// least the length word of each, a list of items the kind byte and length word.
constexpr int64_t ChunkEntryBytes = 4;
constexpr int64_t ItemEntryBytes = 5;

// Reads a list's count. Any count the writer can store is read, as long as the
// rest of the stream can hold that many entries of at least entryBytes each;
// a count it cannot hold raises Exception(message).
uint16_t ReadListCount(TStream& Stream, int64_t EntryBytes, const char* Message);

// Chunks nest at most this deep, counted from the outermost chunk being written
// or read (the tree is a few levels deep; notes can hold notes). The writer
// refuses a deeper chunk and the reader stops there, so everything written
// reads back and nothing deeper exhausts the stack.
constexpr int MaxChunkDepth = 64;

// Writes one chunk at the end of a stream. Usage:
//   TCvChunkWriter chunk(stream, 2); chunk.WriteBlock(FBlock); ...; chunk.Finish();
// A chunk nested deeper than MaxChunkDepth raises Exception.
class TCvChunkWriter {
public:
    TCvChunkWriter(TStream& Stream, uint16_t Sections);
    ~TCvChunkWriter();
    TCvChunkWriter(const TCvChunkWriter&) = delete;
    TCvChunkWriter& operator=(const TCvChunkWriter&) = delete;

    TStream& Stream() { return FStream; }
    // Section 1: u16 block size, then the block.
    void WriteBlock(const std::vector<uint8_t>& Block);
    // Patches the length and moves to the end of the stream.
    void Finish();

private:
    TStream& FStream;
    int64_t FStart;
    bool FFinished = false;
    bool FCounted = false;
};

// Reads one chunk. The constructor reads the length (a short read raises); a
// length that is negative or runs past the end of the stream (for a nested
// chunk: its parent's end) marks the chunk damaged and is cut to what is there.
// Everything read through Stream() stops at the chunk's end. End() - called by
// the destructor at the latest - positions the underlying stream after the chunk.
//
//   TCvChunkReader chunk(stream);
//   chunk.Guard([&] { chunk.ReadBlock(FBlock); if (chunk.Has(2)) ...; });
class TCvChunkReader {
public:
    // A chunk nested deeper than MaxChunkDepth is damaged data: the constructor
    // raises EReadError. CanNest tells whether one more chunk can be read
    // inside those being read; readers ask before they make the object that
    // would read it.
    static bool CanNest();

    explicit TCvChunkReader(TStream& Stream);
    ~TCvChunkReader();
    TCvChunkReader(const TCvChunkReader&) = delete;
    TCvChunkReader& operator=(const TCvChunkReader&) = delete;

    TStream& Stream() { return FView; }
    int64_t Start() const { return FStart; }     // first byte after the length
    int64_t EndPosition() const { return FEnd; } // first byte after the chunk
    int64_t StoredLength() const { return FStoredLength; }
    bool Damaged() const { return FDamaged; }

    // Reads the section count and, when there is one, section 1: min(stored, own)
    // bytes into Block; a larger stored block is skipped, a smaller one leaves
    // the rest of Block as it was.
    void ReadBlock(std::vector<uint8_t>& Block);
    uint16_t Sections() const { return FSections; }
    bool Has(unsigned Section) const { return FSections >= Section; }

    // A u16 list count, as ReadListCount within the chunk.
    uint16_t ReadCount(int64_t EntryBytes, const char* Message);

    // Runs body, swallows what it raises (the object keeps what was read), then End().
    template <class F> void Guard(F&& Body)
    {
        try {
            Body();
        } catch (const std::exception&) {
            FFailed = true;
        }
        End();
    }
    bool Failed() const { return FFailed; }

    void End();

private:
    TStream& FStream;
    int64_t FStart;
    int64_t FEnd;
    int64_t FStoredLength;
    bool FDamaged = false;
    bool FFailed = false;
    bool FEnded = false;
    bool FCounted = false;
    uint16_t FSections = 0;
    TCvChunkView FView;
};
