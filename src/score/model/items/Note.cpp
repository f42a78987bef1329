/*
 * Manages a note's block and the items it owns, such as its accidental. Saving writes the block
 * and then the item list, and loading reads them back in that order. SetMidiPitch turns a MIDI key
 * into an octave and step byte, then makes the owned accidentals agree with it, creating one
 * through CreateItem if needed.
 */
#include "score/model/items/Note.h"

#include "score/model/file/Chunk.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Mark.h"

#include <algorithm>

namespace {
constexpr uint16_t NoteSections = 2;
constexpr uint8_t HeadStyleSmallOld = 1; // older files marked small notes by their head style
} // namespace

TCvNote::TCvNote(TCvItemOwner* Owner) : TCvItem(Owner)
{
    SetBlockSize(NoteBlock::Size);
    TCvItem::SetKind(ikNote); // the only kind of this class
    PutU8(NoteBlock::Velocity, 64);
    PutU8(NoteBlock::StemLength, 20);
}

TCvNote::~TCvNote()
{
    // The owned items go first, while the note and its list still exist, because an item's
    // destructor takes it out of that list. A note may have no measure, hence the test below.
    ClearItems();
    if (TCvItemOwner* measure = MeasureOwner()) measure->NoteDestroyed(this);
}

void TCvNote::Assign(const TCvItem& Source)
{
    const auto* note = dynamic_cast<const TCvNote*>(&Source);
    if (!note) AssignError(Source);
    Block() = note->Block();
    AppendCopies(note->Items());
}

void TCvNote::SaveToStream(TStream& Stream) const
{
    TCvChunkWriter chunk(Stream, NoteSections);
    chunk.WriteBlock(Block());
    WriteItemList(Stream, FItems.Items());
    chunk.Finish();
}

void TCvNote::LoadFromStream(TStream& Stream)
{
    TCvChunkReader chunk(Stream);
    chunk.Guard([&] {
        chunk.ReadBlock(Block());
        if (chunk.Has(2)) ReadItemList(chunk.Stream(), this);
    });
    // The head style itself is kept, so saving such a note again writes both it and the flag.
    if (GetU8(NoteBlock::HeadStyle) == HeadStyleSmallOld) PutU8(NoteBlock::Flags, GetU8(NoteBlock::Flags) | nfSmall);
}

namespace {

// Accidental code of an alteration in semitones.
uint8_t AccidentalCode(int Alteration)
{
    // Zero falls to the default and gives 5, so callers should ask only for a real alteration;
    // SetMidiPitch passes just -1 or 1.
    switch (Alteration) {
    case -2: return 1;
    case -1: return 0;
    case 1: return 2;
    case 2: return 3;
    default: return Alteration > 0 ? 6 : 5;
    }
}

} // namespace

void TCvNote::SetMidiPitch(int Key)
{
    static const uint8_t steps[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    Key = std::clamp(Key, 0, 127);
    int alteration = 0;
    switch (Key % 12) {
    case 1:
        // Key 61 becomes 63, which stays in octave 5 and finds step 1 (D), so the pitch byte is 5
        // * 16 + 1 = 81 with a flat.
        Key += 2;
        alteration = -1;
        break; // C sharp is written D flat
    case 3:
    case 6:
    case 8:
    case 10: alteration = 1; break;
    default: break;
    }
    // The high four bits hold the octave and the low four the step. Key 66 gives 5 * 16 + 3 = 83,
    // an F, and its sharp comes from the accidental below.
    PutU8(NoteBlock::Pitch, static_cast<uint8_t>((Key / 12) * 16 + steps[Key % 12]));

    bool handled = false;
    // Counting down keeps the remaining indexes valid when an item is deleted. The first
    // accidental met is reused and others are deleted; a natural pitch deletes them all.
    for (int i = ItemCount() - 1; i >= 0; --i) {
        TCvItem* item = FItems.Get(i);
        if (item->Kind() != ikAccidental) continue;
        if (!handled && alteration != 0) {
            item->PutU8(MarkBlock::Value, AccidentalCode(alteration));
        } else {
            delete item; // leaves the list through its destructor
        }
        handled = true;
    }
    if (!handled && alteration != 0) {
        bool locked = Lock;
        Lock = false;
        TCvItem* accidental = CvEditor::CreateItem(ikAccidental, this);
        // Lock goes back to its former value, not simply to true, so a note that was not locked
        // stays that way.
        Lock = locked;
        if (accidental) accidental->PutU8(MarkBlock::Value, AccidentalCode(alteration));
    }
}
