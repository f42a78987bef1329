#pragma once

// The "CvNotes" clipboard block:
//   u16 group count, per group: i32 ticks from the base time to the group's
//   measure start, u16 item count, the items (kind byte and chunk);
//   u16 object count, u16 page word of the first object, the objects;
//   when the items come from several parts, a trailing parts section: the
//   tag "CvPt", then per group and item a u16, how many parts below the
//   first part of the copy the item's part stood (readers that stop after
//   the objects skip it).
// The block comes from outside (any program can put one on the clipboard):
// Parse checks its whole structure before anything is read from it.

#include "platform/Stream.h"

#include <cstdint>
#include <vector>

class TCvItem;

namespace CvNotesBlock {

// One item or object of the block: its kind and where its chunk (the length
// word first) lies in the stream.
struct TEntry {
    uint8_t Kind = 0;
    int64_t Chunk = 0;
    // Parts below the copy's first part (0 without a parts section).
    uint16_t Part = 0;
};

struct TGroup {
    int32_t TimeOffset = 0;
    std::vector<TEntry> Items;
};

struct TBlock {
    std::vector<TGroup> Groups;
    uint16_t PageWord = 0;
    std::vector<TEntry> Objects;
};

// The offset of the time position that a copy measures its base time from,
// by item kind; -1 for kinds without one.
int CopiedTimeField(uint8_t Kind);

// Reads the structure from the stream's position: every count must fit the
// bytes left and every chunk must lie inside the block. False (Block then
// undefined) for a malformed block; after the objects a whole parts section
// is read, and anything else is ignored.
bool Parse(TStream& Stream, TBlock& Block);

// Writes a list entry: the kind byte and the item's chunk.
void WriteEntry(TStream& Stream, const TCvItem& Item);

// Writes the parts section: the items' part offsets in group and item order.
void WriteParts(TStream& Stream, const std::vector<uint16_t>& Parts);

} // namespace CvNotesBlock
