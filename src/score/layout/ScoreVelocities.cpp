// Note velocities from the dynamic levels of the pieces.

#include "score/layout/LevelWalk.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint8_t BracketMask = 0x0C; // beam and bracket byte: the bracket around the head

} // namespace

void TCvScore::RebuildDynamics()
{
    for (TCvPiece* piece : FPieces) piece->RebuildDynamics();
}

// Gives 0 when no piece is active.
int TCvScore::ActivePieceDuration(int First, int Last)
{
    TCvPiece* piece = ActivePiece();
    return piece ? piece->MeasuresDuration(First, Last) : 0;
}

// Adds the table's amount only when a bracket bit is set and a handler is assigned; otherwise
// Velocity comes back as it is, without the limits. The sum is held to 0..127: 120 with an amount
// of 20 gives 127, and 10 with -30 gives 0.
int TCvScore::BracketedHeadVelocity(uint8_t Flags, int Velocity)
{
    if ((Flags & BracketMask) == 0 || !OnGetDinamics) return Velocity;
    // The dynamics table keeps the bracketed head's amount under the slur's code.
    const int v = Velocity + static_cast<int16_t>(OnGetDinamics(this, ikSlur, 0));
    return v <= 0 ? 0 : std::min(v, 127);
}

// A note without a measure, part or piece yields -1, which CalcNoteVelocity takes as a sign to
// leave the stored velocity alone.
int TCvScore::NoteVelocity(const TCvItem& Note)
{
    const TCvMeasure* measure = Note.GetMeasure();
    const TCvPiece* piece = measure && measure->Part() ? measure->Part()->Piece() : nullptr;
    if (!piece) return -1;
    const int level = piece->VelocityAt(measure, Note.GetU16(NoteBlock::Position));
    return BracketedHeadVelocity(Note.GetU8(NoteBlock::Beam), level);
}

void TCvScore::CalcNoteVelocity(TCvItem* Item)
{
    if (!Item || Item->Kind() != ikNote) return;
    if (const int v = NoteVelocity(*Item); v >= 0) Item->PutU8(NoteBlock::Velocity, static_cast<uint8_t>(v));
}

// One level walk serves all the notes of a part, where NoteVelocity asks the piece again for each
// note.
void TCvScore::CalcAllVelocities()
{
    for (const TCvPiece* piece : FPieces) {
        // Without records of this layout its notes keep the velocities they have.
        if (piece->OutdatedRecords) continue;
        for (const TCvPart* part : piece->Parts()) {
            TCvLevelWalk levels(*piece, part->Index);
            for (const TCvMeasure* measure : part->Measures())
                for (TCvItem* item : measure->Items())
                    if (item->Kind() == ikNote) {
                        const int level = levels.At(measure->Index, item->GetU16(NoteBlock::Position));
                        const int v = BracketedHeadVelocity(item->GetU8(NoteBlock::Beam), level);
                        item->PutU8(NoteBlock::Velocity, static_cast<uint8_t>(v));
                    }
        }
    }
}

// With All set, covers the notes from Position on in measure Start and every note of the later
// measures; otherwise only those exactly at Position in Start. For Start 3 and Position 64, All
// takes measure 3 from 64 and the whole of measure 4 onward. A negative Start with All covers the
// whole part, without All nothing.
void TCvPart::UpdateVelocities(int Start, int Position, bool All, const std::function<void(TCvMeasure*)>& BeforeChange)
{
    if (Start >= MeasureCount()) return;
    TCvScore& score = *FPiece->Score();
    TCvLevelWalk levels(*FPiece, Index);
    const int last = All ? MeasureCount() - 1 : Start;
    for (int m = std::max(Start, 0); m <= last; ++m) {
        TCvMeasure* measure = GetMeasure(m);
        bool told = false;
        for (TCvItem* item : measure->Items()) {
            if (item->Kind() != ikNote) continue;
            const int start = item->GetU16(NoteBlock::Position);
            if (All ? m > Start || start >= Position : start == Position) {
                const int level = levels.At(measure->Index, start);
                const auto velocity =
                    static_cast<uint8_t>(score.BracketedHeadVelocity(item->GetU8(NoteBlock::Beam), level));
                // Unchanged notes are passed over before the callback, so a measure whose
                // velocities all stay is never reported.
                if (velocity == item->GetU8(NoteBlock::Velocity)) continue;
                // Runs once per measure and ahead of its first write, so the callback still finds
                // the old velocities.
                if (BeforeChange && !told) BeforeChange(measure);
                told = true;
                item->PutU8(NoteBlock::Velocity, velocity);
            }
        }
    }
}
