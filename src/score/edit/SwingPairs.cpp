// Long-short playback of equal note pairs under triplet-feel marks.

#include "score/model/Column.h"
#include "score/model/Item.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"

#include <algorithm>
#include <vector>

namespace {

// Walks the measures from the first one, carrying the swing marks forward, and from StartMeasure
// on rewrites the play values of adjacent equal notes in one part and voice. A pair under an
// active mark of its own note length is played long-short, and other pairs have their play values
// zeroed. SwingCandidate decides which notes may pair at all, and the undo step gets the measure
// before its notes change.
bool SwingCandidate(const TCvItem* Item)
{
    return Item && Item->Kind() == ikNote && !(Item->GetU8(NoteBlock::Flags) & nfChord) &&
        Item->GetU16(NoteBlock::Length) == Item->GetU16(NoteBlock::Duration);
}

} // namespace

void TCvScore::ApplySwingPairs(int StartMeasure, TCvUndoStep* Step)
{
    TCvPiece* piece = ActivePiece();
    if (!piece) return;
    const int records = std::min<int>(piece->MeasureCount, static_cast<int>(piece->MeasureLayouts.size()));
    // The marks in force in each measure: the last one of the measure before
    // when it is on, then those of the measure's own column.
    std::vector<TCvItem*> inForce;
    // Starts at 0 even for a later StartMeasure, because a mark set earlier may still be in force
    // there.
    for (int r = 0; r < records; ++r) {
        std::vector<TCvItem*> list;
        // A mark with value 0 is not carried on, but within its own measure it stays listed and
        // can end the feel.
        if (!inForce.empty() && inForce.back()->GetU8(MarkBlock::Value) != 0) list.push_back(inForce.back());
        bool own = false;
        if (TCvColumn* column = piece->GetColumn(r))
            for (TCvItem* item : column->Items())
                if (item && item->Kind() == ikSwing) {
                    list.push_back(item);
                    own = true;
                }
        inForce = std::move(list);
        if (r < StartMeasure) continue;

        // Pairs are sought within one measure, so none crosses a barline.
        std::vector<TCvItem*> notes;
        for (TCvPart* part : piece->Parts())
            if (TCvMeasure* measure = part->GetMeasure(r))
                for (TCvItem* item : measure->Items())
                    if (item && item->Kind() == ikNote) notes.push_back(item);
        for (size_t i = 0; i < notes.size(); ++i) {
            TCvItem* a = notes[i];
            const int value = a->GetU16(NoteBlock::Length);
            if (!SwingCandidate(a) || (value != 64 && value != 32)) continue;
            const int position = a->GetU16(NoteBlock::Position);
            const TCvMeasure* measure = a->GetMeasure();
            for (size_t j = i + 1; j < notes.size(); ++j) {
                TCvItem* b = notes[j];
                if (!SwingCandidate(b) || b->GetMeasure()->Part() != measure->Part() ||
                    b->GetU8(NoteBlock::VoiceKey) != a->GetU8(NoteBlock::VoiceKey) ||
                    b->GetU16(NoteBlock::Length) != value || b->GetU16(NoteBlock::Position) != position + value)
                    continue;
                if (Step) {
                    // A failed snapshot does not stop the edit.
                    try {
                        SnapshotMeasure(Step, a->GetMeasure(), -1);
                    } catch (...) {
                    }
                }
                // The last match wins. Only the first note's position counts: a mark at 64 leaves
                // a pair starting at 0 alone.
                const TCvItem* feel = nullptr;
                for (const TCvItem* mark : inForce)
                    if (mark->GetU16(MarkBlock::Position) <= position && mark->GetU16(MarkBlock::Length) == value)
                        feel = mark;
                if (feel && feel->GetU8(MarkBlock::Value) != 0) {
                    // For value 64 the first note plays 96, the second is offset by 32 and plays
                    // 32, together still 128.
                    a->PutU16(NoteBlock::PlayLength, static_cast<uint16_t>(value + value / 2));
                    b->PutI16(NoteBlock::PlayOffset, static_cast<int16_t>(value / 2));
                    b->PutU16(NoteBlock::PlayLength, static_cast<uint16_t>(value / 2));
                } else {
                    // Clears what an earlier call left when the mark is gone or off.
                    a->PutU16(NoteBlock::PlayLength, 0);
                    b->PutI16(NoteBlock::PlayOffset, 0);
                    b->PutU16(NoteBlock::PlayLength, 0);
                }
            }
        }
        // Later measures inherit this measure's last mark, so a change at StartMeasure cannot
        // reach them.
        if (r > StartMeasure && own && inForce.back()->Owner() == piece->GetColumn(r)) break;
    }
}
