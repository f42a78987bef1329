#include "score/edit/NotesBlock.h"

#include "score/model/Item.h"

#include <limits>

namespace CvNotesBlock {

namespace {

// The least an entry takes: its kind byte and its chunk's length word.
constexpr int64_t EntryBytes = 5;
// The group header, and the object count with the page word.
constexpr int64_t GroupBytes = 6;
constexpr int64_t ObjectsHeaderBytes = 4;
constexpr uint8_t PartsTag[4] = {'C', 'v', 'P', 't'};

// The parts section after the objects, when one is there whole: it sets the
// part of every item; anything else leaves them all in the first part.
void ReadParts(TStream& Stream, TBlock& Block)
{
    size_t items = 0;
    for (const TGroup& group : Block.Groups) items += group.Items.size();
    if (Stream.Remaining() < int64_t{sizeof PartsTag} + 2 * static_cast<int64_t>(items)) return;
    for (uint8_t c : PartsTag)
        if (Stream.ReadU8() != c) return;
    for (TGroup& group : Block.Groups)
        for (TEntry& entry : group.Items) entry.Part = Stream.ReadU16();
}

// Reads Count entries, each a kind byte and a chunk skipped by its length;
// Reserve bytes must stay after them.
bool ReadEntries(TStream& Stream, unsigned Count, int64_t Reserve, std::vector<TEntry>& Entries)
{
    if (Stream.Remaining() - Reserve < int64_t{Count} * EntryBytes) return false;
    Entries.reserve(Count);
    for (unsigned i = 0; i < Count; ++i) {
        if (Stream.Remaining() - Reserve < EntryBytes) return false;
        TEntry entry;
        entry.Kind = Stream.ReadU8();
        entry.Chunk = Stream.GetPosition();
        const int32_t length = Stream.ReadI32();
        if (length < 0 || Stream.Remaining() - Reserve < length) return false;
        Stream.Skip(length);
        Entries.push_back(entry);
    }
    return true;
}

} // namespace

int CopiedTimeField(uint8_t Kind)
{
    if (HasFamily(Kind, kfMark) || Kind == ikNote || Kind == ikBend) return 2;
    // A chord symbol has its time too: one standing before the first note
    // must not fall before the paste point.
    if (HasFamily(Kind, kfLyric) || Kind == ikPause || Kind == ikGraceGroup || Kind == ikChordSymbol ||
        Kind == ikChordFrame)
        return 0;
    return -1;
}

bool Parse(TStream& Stream, TBlock& Block)
{
    Block = TBlock();
    try {
        if (Stream.Remaining() < 2 + ObjectsHeaderBytes) return false;
        const uint16_t groups = Stream.ReadU16();
        if (Stream.Remaining() - ObjectsHeaderBytes < int64_t{groups} * GroupBytes) return false;
        Block.Groups.resize(groups);
        for (TGroup& group : Block.Groups) {
            if (Stream.Remaining() - ObjectsHeaderBytes < GroupBytes) return false;
            group.TimeOffset = Stream.ReadI32();
            const uint16_t items = Stream.ReadU16();
            if (!ReadEntries(Stream, items, ObjectsHeaderBytes, group.Items)) return false;
        }
        const uint16_t objects = Stream.ReadU16();
        Block.PageWord = Stream.ReadU16();
        if (!ReadEntries(Stream, objects, 0, Block.Objects)) return false;
        ReadParts(Stream, Block);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void WriteEntry(TStream& Stream, const TCvItem& Item)
{
    Stream.WriteU8(Item.Kind());
    Item.SaveToStream(Stream);
}

void WriteParts(TStream& Stream, const std::vector<uint16_t>& Parts)
{
    for (uint8_t c : PartsTag) Stream.WriteU8(c);
    for (uint16_t part : Parts) Stream.WriteU16(part);
}

} // namespace CvNotesBlock
