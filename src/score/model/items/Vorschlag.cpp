/*
 * Streams a grace-note group as its block and item list, and rebuilds the note positions when the
 * file is too old to hold them.
 */
#include "score/model/items/Vorschlag.h"

#include "score/model/file/Chunk.h"
#include "score/model/file/FileVersion.h"
#include "score/model/items/Note.h"

namespace {

// Files up to this version stored no usable grace-note positions.
constexpr uint16_t LastVersionWithoutPositions = 1025;

} // namespace

TCvVorschlag::TCvVorschlag(TCvItemOwner* Owner) : TCvItem(Owner)
{
    SetKind(ikGraceGroup);
    SetBlockSize(GraceBlock::Size);
}

TCvVorschlag::~TCvVorschlag() { ClearNotes(); }

void TCvVorschlag::Assign(const TCvItem& Source)
{
    const auto* group = dynamic_cast<const TCvVorschlag*>(&Source);
    if (!group) AssignError(Source);
    Block() = group->Block();
    AppendCopies(group->Notes());
}

void TCvVorschlag::LoadFromStream(TStream& Stream)
{
    TCvChunkReader chunk(Stream);
    chunk.Guard([&] {
        chunk.ReadBlock(Block());
        if (chunk.Has(2)) ReadItemList(chunk.Stream(), this);
    });
    // Runs after the chunk is read, because it needs the loaded notes and their durations.
    if (CvEditor::ReadingFileVersion() <= LastVersionWithoutPositions) {
        uint16_t position = 0;
        for (TCvItem* note : Items()) {
            // The offsets used below are those of a note's block, so items of other kinds are
            // neither changed nor counted.
            if (note->Kind() != ikNote) continue;
            note->PutU16(NoteBlock::Position, position);
            // Notes are laid end to end: durations 32, 32 and 64 give positions 0, 32 and 64.
            position = static_cast<uint16_t>(position + note->GetU16(NoteBlock::Duration));
        }
    }
}

void TCvVorschlag::SaveToStream(TStream& Stream) const
{
    TCvChunkWriter chunk(Stream, 2);
    chunk.WriteBlock(Block());
    WriteItemList(Stream, Items());
    chunk.Finish();
}
