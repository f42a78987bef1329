/*
 * Keeps guitar descriptions and the chord frames they own, and reads and writes them as streams of
 * fields in a fixed order. A guitar's string count governs its frames: changing it refits their
 * marks, and a frame stores no count of its own, so the guitar's block has to be read before its
 * frames. Lists of guitars are loaded and saved through an ini file of names. Deleting a guitar,
 * removing a frame or replacing a list is announced through the one shared Notice while the
 * objects concerned are still alive.
 */
#include "libraries/Guitars.h"

#include "platform/Bytes.h"
#include "platform/Paths.h"
#include "score/model/items/ChordData.h"

#include <algorithm>

namespace {

// u16 count n, then n tuning bytes: the first 24 are taken, the rest skipped.
void ReadTuning(TStream& Stream, std::array<uint8_t, GuitarBlock::MaxStrings>& Tuning)
{
    const uint16_t n = Stream.ReadU16();
    // Reading goes into a copy, so an exception halfway leaves the old tuning whole.
    std::array<uint8_t, GuitarBlock::MaxStrings> read = Tuning;
    Template::ReadSizedBlock(Stream, n, read.data(), read.size());
    Tuning = read;
}

// Count must not exceed MaxStrings, the size of the array; SetStringCount and the guitar's
// ReadFromStream both hold the string count to that limit.
void WriteTuning(TStream& Stream, const std::array<uint8_t, GuitarBlock::MaxStrings>& Tuning, uint8_t Count)
{
    Stream.WriteU16(Count);
    Stream.WriteBuffer(Tuning.data(), Count);
}

} // namespace

namespace Guitars {

TCvFrame::TCvFrame(TCvGuitarDescription* Owner) : FOwner(Owner)
{
    if (FOwner) FitStrings(FOwner->StringCount());
}

void TCvFrame::SetFretRowCount(uint8_t Count)
{
    FBlock[GuitarFrameBlock::FretRows] = Count;
    // The flags must keep one entry per row, as the row count in the block is also the number of
    // flag bytes in the stream. Added rows start at 0.
    FFlags.resize(Count, 0);
}

void TCvFrame::GetStringMark(int Index, TStringMark& Mark) const
{
    if (Index >= 0 && Index < static_cast<int>(FMarks.size())) Mark = FMarks[static_cast<size_t>(Index)];
}

// Value packs the three bytes of a mark, lowest first: 0x030128 stores 0x28, 1 and 3. An index
// past the present marks lengthens the array, with empty marks in between.
void TCvFrame::SetStringMark(int Index, int32_t Value)
{
    if (Index < 0 || Index >= GuitarBlock::MaxStrings) return;
    if (Index >= static_cast<int>(FMarks.size())) FMarks.resize(static_cast<size_t>(Index) + 1, TStringMark{});
    FMarks[static_cast<size_t>(Index)] = {static_cast<uint8_t>(Value), static_cast<uint8_t>(Value >> 8),
                                          static_cast<uint8_t>(Value >> 16)};
}

uint8_t TCvFrame::GetFretFlag(int Row) const
{
    return Row >= 0 && Row < static_cast<int>(FFlags.size()) ? FFlags[static_cast<size_t>(Row)] : 0;
}

void TCvFrame::SetFretFlag(int Row, uint8_t Flag)
{
    if (Row >= 0 && Row < static_cast<int>(FFlags.size())) FFlags[static_cast<size_t>(Row)] = Flag;
}

bool TCvFrame::ReadFromStream(TStream& Stream)
{
    if (Stream.ReadU8() != GuitarFrameBlock::Marker) return false;
    const uint16_t count = Stream.ReadU16();
    if (count >= 1) {
        // The block is filled as a copy and assigned afterwards, so a read that throws does not
        // leave it half changed.
        std::array<uint8_t, GuitarFrameBlock::Size> block = FBlock;
        Template::ReadSizedBlock(Stream, Stream.ReadU8(), block.data(), block.size());
        FBlock = block;
    }
    // Marks and flags are sized before their fields are read, because the stream gives no count
    // for either: 6 strings mean 18 bytes of marks, and the row count just read gives the number
    // of flag bytes.
    FitStrings(FOwner ? FOwner->StringCount() : FMarks.size());
    FFlags.resize(FretRows(), 0);
    if (count >= 2) {
        std::vector<uint8_t> code = Stream.ReadBytes(Stream.ReadU16());
        CvElements::NormalizeChordData(code);
        // A chord code is kept at two bytes at least, a pair of zeros standing for no chord;
        // WriteToStream does the same.
        if (code.empty()) code = {0, 0};
        FChordCode = std::move(code);
    }
    if (count >= 3) FFlags = Stream.ReadBytes(FretRows());
    if (count >= 4) {
        const std::vector<uint8_t> bytes = Stream.ReadBytes(int64_t{3} * static_cast<int64_t>(FMarks.size()));
        for (size_t i = 0; i < FMarks.size(); ++i) FMarks[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    }
    // No lengths frame the fields: past the ones known here the next frame cannot be found.
    return count <= 4;
}

void TCvFrame::WriteToStream(TStream& Stream) const
{
    Stream.WriteU8(GuitarFrameBlock::Marker);
    Stream.WriteU16(4);
    Stream.WriteU8(GuitarFrameBlock::Size);
    Stream.WriteBuffer(FBlock.data(), GuitarFrameBlock::Size);
    std::vector<uint8_t> code = FChordCode;
    if (code.empty()) code = {0, 0};
    // The length goes out as 16 bits, and a longer code would be cut to a wrong length that
    // misplaces everything after it.
    if (code.size() > 0xFFFF) throw Exception("Chord code too long to store");
    Stream.WriteU16(static_cast<uint16_t>(code.size()));
    Stream.WriteBytes(code);
    std::vector<uint8_t> flags = FFlags;
    // Exactly as many flags as the block's row count are written, since the reader takes that
    // many.
    flags.resize(FretRows(), 0);
    Stream.WriteBytes(flags);
    // The owner's string count wins over the marks held, because the reader sizes the marks by it;
    // strings without a mark are written as empty ones.
    const size_t strings = FOwner ? FOwner->StringCount() : FMarks.size();
    for (size_t i = 0; i < strings; ++i) {
        const TStringMark mark = i < FMarks.size() ? FMarks[i] : TStringMark{};
        Stream.WriteBuffer(mark.data(), 3);
    }
}

std::string ListFileName() { return Paths::SettingsDir() + "Guitars.ini"; }

std::vector<std::unique_ptr<TCvGuitarDescription>> LoadGuitarList(const std::string& IniFile)
{
    std::vector<std::unique_ptr<TCvGuitarDescription>> guitars;
    for (const std::string& name :
         Template::ReadList(IniFile, "Guitar", "GuitarMax", "Guitar", Template::GuitarFile.Extension)) {
        auto guitar = std::make_unique<TCvGuitarDescription>();
        guitar->FileName = name;
        try {
            guitar->Load();
        } catch (const std::exception&) {
            continue; // a kind whose file does not read is left out
        }
        guitars.push_back(std::move(guitar));
    }
    return guitars;
}

void SaveGuitarList(const std::string& IniFile, const std::vector<std::unique_ptr<TCvGuitarDescription>>& Guitars)
{
    std::vector<std::string> names;
    for (const auto& guitar : Guitars) {
        // The guitars are saved before the list of names, so if one Save throws, the ini file is
        // left as it was.
        guitar->Save();
        names.push_back(guitar->FileName);
    }
    Template::WriteList(IniFile, "Guitar", "GuitarMax", "Guitar", names);
}

TLibraryNotice& Notice()
{
    // Created at the first call and shared by all callers, so listeners and senders meet at the
    // same object.
    static TLibraryNotice notice;
    return notice;
}

void DeleteGuitar(std::vector<std::unique_ptr<TCvGuitarDescription>>& List, const TCvGuitarDescription* Guitar)
{
    const auto it = std::find_if(List.begin(), List.end(), [Guitar](const auto& G) { return G.get() == Guitar; });
    if (it == List.end()) return;
    // The guitar leaves the list first but lives until the function ends, so listeners can still
    // compare or read the pointer they are given. They must let go of it during Tell.
    const std::unique_ptr<TCvGuitarDescription> taken = std::move(*it);
    List.erase(it);
    Notice().Tell(taken.get());
}

void ReplaceList(std::vector<std::unique_ptr<TCvGuitarDescription>>& List,
                 std::vector<std::unique_ptr<TCvGuitarDescription>> Fresh)
{
    // After the swap Fresh holds the old guitars and keeps them alive through Tell, so listeners
    // can drop their pointers before the objects are destroyed.
    std::swap(List, Fresh);
    Notice().Tell();
}

} // namespace Guitars

TCvGuitarDescription::TCvGuitarDescription()
{
    FBlock[GuitarBlock::StringCount] = 6;
    FBlock[GuitarBlock::FretCount] = 24;
    FBlock[GuitarBlock::Timbre] = 24;
}

void TCvGuitarDescription::SetStringCount(int Count)
{
    Count = std::clamp(Count, 0, static_cast<int>(GuitarBlock::MaxStrings));
    const int present = StringCount();
    if (Count > present) {
        const uint8_t pitch = present > 0 ? FTuning[static_cast<size_t>(present - 1)] : 0;
        // New strings take the pitch of the last present one in both tunings. The loop begins at
        // that last string: going from 6 to 8 with pitch 40 at index 5 sets indices 5 to 7 to 40,
        // in the second tuning too. Shrinking leaves the pitches beyond the count in place.
        for (int i = std::max(present - 1, 0); i < Count; ++i) {
            FTuning[static_cast<size_t>(i)] = pitch;
            FSecondTuning[static_cast<size_t>(i)] = pitch;
        }
    }
    FBlock[GuitarBlock::StringCount] = static_cast<uint8_t>(Count);
    for (auto& frame : FFrames) frame->FitStrings(static_cast<size_t>(Count));
}

void TCvGuitarDescription::SetFretCount(int Count)
{
    FBlock[GuitarBlock::FretCount] = static_cast<uint8_t>(std::clamp(Count, 0, int{GuitarBlock::MaxFrets}));
}

uint8_t TCvGuitarDescription::GetTuning(int Index) const
{
    // The limit is the array's size, not the string count, so a pitch can be read or set for an
    // index the guitar does not use at present.
    return Index >= 0 && Index < GuitarBlock::MaxStrings ? FTuning[static_cast<size_t>(Index)] : 0;
}

void TCvGuitarDescription::SetTuning(int Index, uint8_t Pitch)
{
    if (Index >= 0 && Index < GuitarBlock::MaxStrings) FTuning[static_cast<size_t>(Index)] = Pitch;
}

uint8_t TCvGuitarDescription::GetSecondTuning(int Index) const
{
    return Index >= 0 && Index < GuitarBlock::MaxStrings ? FSecondTuning[static_cast<size_t>(Index)] : 0;
}

void TCvGuitarDescription::SetSecondTuning(int Index, uint8_t Pitch)
{
    if (Index >= 0 && Index < GuitarBlock::MaxStrings) FSecondTuning[static_cast<size_t>(Index)] = Pitch;
}

void TCvGuitarDescription::SetTransposition(uint16_t Count, const TCvTransportEntry* Entries)
{
    Transport::Assign(FTransposition, Count, Entries);
    // The block carries its own copy of the entry count, which must be renewed after each change
    // of the entries.
    Bytes::PutU16(&FBlock[GuitarBlock::TransposeCount], TransposeCount());
}

Guitars::TCvFrame* TCvGuitarDescription::GetFrame(int Index) const
{
    return Index >= 0 && Index < FrameCount() ? FFrames[static_cast<size_t>(Index)].get() : nullptr;
}

Guitars::TCvFrame* TCvGuitarDescription::AddFrame()
{
    // The frame gets this guitar as its owner and fits its marks to the string count. The guitar
    // keeps ownership; the returned pointer stays valid when more frames are added, as each frame
    // is a separate allocation.
    FFrames.push_back(std::make_unique<Guitars::TCvFrame>(this));
    return FFrames.back().get();
}

// Hands ownership to the caller, or null when the frame is not in this guitar. Listeners are told
// after the frame has left the list and before the caller can destroy it. The frame's owner
// pointer is not cleared, so the guitar has to outlive any further use of it.
std::unique_ptr<Guitars::TCvFrame> TCvGuitarDescription::RemoveFrame(Guitars::TCvFrame* Frame)
{
    auto it = std::find_if(FFrames.begin(), FFrames.end(), [&](const auto& f) { return f.get() == Frame; });
    if (it == FFrames.end()) return nullptr;
    std::unique_ptr<Guitars::TCvFrame> taken = std::move(*it);
    FFrames.erase(it);
    Guitars::Notice().Tell(taken.get());
    return taken;
}

void TCvGuitarDescription::ReadFromStream(TStream& Stream)
{
    const Template::THeader header = Template::ReadHeader(Stream, Template::GuitarFile, FileVersion);
    const uint16_t count = header.FieldCount;
    // The field count in the header tells how far to read, and fields beyond it keep their present
    // values. A return inside the lambda ends the whole reading, so the fields after the frames
    // are then skipped too.
    Template::ReadFields([&] {
        if (count >= 1) {
            std::array<uint8_t, GuitarBlock::Size> block = FBlock;
            Template::ReadSizedBlock(Stream, Stream.ReadU8(), block.data(), block.size());
            // The arrays hold 24 strings and the frets go to 48.
            block[GuitarBlock::StringCount] = std::min(block[GuitarBlock::StringCount], GuitarBlock::MaxStrings);
            block[GuitarBlock::FretCount] = std::min(block[GuitarBlock::FretCount], GuitarBlock::MaxFrets);
            FBlock = block;
            // The entries come with field 6; until then there are none.
            FTransposition.clear();
            // The count from the stored block is dropped, so it cannot disagree with the entry
            // list when field 6 is absent.
            Bytes::PutU16(&FBlock[GuitarBlock::TransposeCount], 0);
            for (auto& frame : FFrames) frame->FitStrings(StringCount());
        }
        if (count >= 2) Name = Template::ReadStoredString(Stream);
        if (count >= 3) ReadTuning(Stream, FTuning);
        if (count >= 4) {
            const uint16_t frames = Stream.ReadU16();
            for (unsigned i = 0; i < frames; ++i) {
                if (Stream.Remaining() == 0) return;             // the frames after the data's end are absent
                // The frame is added before it is read because it needs its owner's string count;
                // one that returns false stays in the list with what it has read.
                if (!AddFrame()->ReadFromStream(Stream)) return; // what follows cannot be found
            }
        }
        if (count >= 5) ReadTuning(Stream, FSecondTuning);
        if (count >= 6) {
            const std::vector<TCvTransportEntry> entries = Transport::ReadEntries(Stream);
            SetTransposition(static_cast<uint16_t>(entries.size()), entries.data());
        }
    });
}

void TCvGuitarDescription::WriteToStream(TStream& Stream) const
{
    // Checked before the first byte goes out, as the frame count is stored in 16 bits.
    if (FFrames.size() > 0xFFFF) throw Exception("Too many frames to store (more than 65535)");
    Template::WriteHeader(Stream, Template::GuitarFile);
    std::array<uint8_t, GuitarBlock::Size> block = FBlock;
    // The method is const, so the current entry count is put into a copy of the block.
    Bytes::PutU16(&block[GuitarBlock::TransposeCount], TransposeCount());
    Stream.WriteU8(GuitarBlock::Size);
    Stream.WriteBuffer(block.data(), GuitarBlock::Size);
    Template::WriteStoredString(Stream, Name);
    WriteTuning(Stream, FTuning, StringCount());
    Stream.WriteU16(static_cast<uint16_t>(FFrames.size()));
    for (const auto& frame : FFrames) frame->WriteToStream(Stream);
    WriteTuning(Stream, FSecondTuning, StringCount());
    Transport::WriteEntries(Stream, FTransposition);
}
