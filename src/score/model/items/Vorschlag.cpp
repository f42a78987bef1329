#include "score/model/items/Vorschlag.h"

#include "score/model/file/Chunk.h"
#include "score/model/file/FileVersion.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Note.h"

#include <algorithm>

namespace {

// Files up to this version stored no usable grace-note positions.
constexpr uint16_t LastVersionWithoutPositions = 1025;

} // namespace

TCvVorschlag::TCvVorschlag(TCvItemOwner* owner) : TCvItem(owner)
{
    SetKind(ikGraceGroup);
    SetBlockSize(GraceBlock::Size);
}

TCvVorschlag::~TCvVorschlag()
{
    ClearNotes();
}

void TCvVorschlag::AddNote(TCvItem* note)
{
    if (Lock || !note) return;
    FNotes.push_back(note);
}

void TCvVorschlag::RemoveNote(TCvItem* note)
{
    auto it = std::find(FNotes.begin(), FNotes.end(), note);
    if (it != FNotes.end()) FNotes.erase(it);
}

void TCvVorschlag::DeleteNote(int index)
{
    if (index >= 0 && index < NoteCount()) FNotes.erase(FNotes.begin() + index);
}

TCvItem* TCvVorschlag::GetNote(int index) const
{
    return index >= 0 && index < NoteCount() ? FNotes[static_cast<size_t>(index)] : nullptr;
}

int TCvVorschlag::IndexOfNote(const TCvItem* note) const
{
    auto it = std::find(FNotes.begin(), FNotes.end(), note);
    return it == FNotes.end() ? -1 : static_cast<int>(it - FNotes.begin());
}

void TCvVorschlag::ClearNotes()
{
    // Out of the list first: each note's destructor unregisters itself.
    std::vector<TCvItem*> notes;
    notes.swap(FNotes);
    for (auto it = notes.rbegin(); it != notes.rend(); ++it) delete *it; // last to first
}

void TCvVorschlag::Assign(const TCvItem& source)
{
    const auto* group = dynamic_cast<const TCvVorschlag*>(&source);
    if (!group) AssignError(source);
    Block() = group->Block();
    const std::vector<TCvItem*> notes = group->FNotes; // fixed before appending (self-assign)
    for (const TCvItem* from : notes) {
        TCvItem* note = CvEditor::CreateItem(from->Kind(), this);
        if (!note) continue;
        if (IndexOfNote(note) < 0) {
            delete note; // declined while locked
            continue;
        }
        note->Assign(*from);
    }
}

void TCvVorschlag::LoadFromStream(TStream& stream)
{
    TCvChunkReader chunk(stream);
    chunk.Guard([&] {
        chunk.ReadBlock(Block());
        if (chunk.Has(2)) ReadItemList(chunk, this);
    });
    if (CvEditor::ReadingFileVersion() <= LastVersionWithoutPositions) {
        uint16_t position = 0;
        for (TCvItem* note : FNotes) {
            if (note->Kind() != ikNote) continue;
            note->PutU16(NoteBlock::Position, position);
            position = static_cast<uint16_t>(position + note->GetU16(NoteBlock::Duration));
        }
    }
}

void TCvVorschlag::SaveToStream(TStream& stream) const
{
    TCvChunkWriter chunk(stream, 2);
    chunk.WriteBlock(Block());
    WriteItemList(stream, FNotes);
    chunk.Finish();
}
