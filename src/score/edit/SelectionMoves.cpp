// Moving the selection in time: marks and objects by the nudge step, notes and
// tuplets by the length of the event beside them, symbols to the event before
// or after them.

#include "score/edit/SelectionWork.h"
#include "score/model/CalcItem.h"
#include "score/model/Column.h"
#include "score/model/Item.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/RhythmItems.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/UndoStep.h"
#include "score/render/Window.h"

#include <algorithm>
#include <cstdint>

namespace {

using namespace CvSelection;

// Gathers the selected items into a TCvSelectionWork and rewrites their time or offset fields in
// place. In a time move, ordinary notes go through TTimeMove, which frees what lies in the way,
// shifts the note with its chord or tuplet, and refills the voice with rests; other kinds get a
// plain nudge of their horizontal words. Notes are kept in time order, and the list is walked from
// the end the move heads for, so one selected note does not overwrite the next. Undo records are
// taken before an item is changed, and a dropped list entry reads as null afterwards.
// Recalculation follows in the closing step of each run.
constexpr uint8_t MoveKind = 20;
constexpr uint8_t ColumnMoveKind = 21; // a barline offset changed first

constexpr size_t GraceOffset = 8; // grace-note group: horizontal offset
constexpr size_t MarkFlags = 6;

// The horizontal words the time move nudges, by kind; whether the item is a
// page object. None for the kinds it leaves alone.
TNudgeWords HorizontalWords(uint8_t Kind)
{
    // Tested ahead of the switch, so a kind of the mark family gets offset 8 whatever the cases
    // below say.
    if (HasFamily(Kind, kfMark)) return {{8}};
    switch (Kind) {
    case ikSlur: return {{4, 8}};
    case ikChordSymbol:
    case ikLyric:
    case ikInscription:
    case ikInstrumentName: return {{4}};
    case ikChordFrame: return {{2}};
    case ikBend: return {{12}};
    case ikOleObject:
    case ikText:
    case ikImage:
    case ikRectangle:
    case ikEllipse:
    case ikPageMark: return {{0}, true};
    // Kinds with several horizontal words list them all, so that one step shifts them together and
    // the distances between them stay the same.
    case ikLine: return {{0, 4}, true};
    case ikArc:
    case ikPie:
    case ikSegment: return {{0, 8, 12}, true};
    default: return {};
    }
}

// Moves notes and tuplets by the event beside them in their voice.
class TTimeMove {
public:
    TTimeMove(TCvSelectionWork& Work, int Direction, int S) : W(Work), FDirection(Direction), FS(S) {}

    void Note(TCvNote* N)
    {
        // M and L are set here for the private methods, which rely on them; a note without a
        // measure is left where it is.
        TCvMeasure* m = N->GetMeasure();
        if (!m) return;
        CvRhythm::TMeasureTime time;
        CvRhythm::GetMeasureTime(*m, time);
        M = m;
        L = time.Length;
        // A note inside a tuplet cannot move alone: the tuplet found at its voice and start moves
        // as a whole, with the notes in it.
        if (TCvItem* tuplet = M->FindTuplet(CvRhythm::Key(*N), CvRhythm::Start(*N)))
            Tuplet(N, tuplet);
        else
            Single(N);
    }

private:
    // The event of a voice that ends (Before) or starts at T: its length, and
    // the tuplet mark that is freed when the move goes ahead.
    struct TNeighbour {
        // The length used when no event touches the time exactly, for instance in a gap of the
        // voice.
        int Length = 8;
        TCvItem* Tuplet = nullptr;
    };

    TNeighbour Neighbour(int Key, int T, bool Before) const
    {
        // The first match in item order wins. The edge must equal T: with T = 16 and Before set,
        // an event from 8 to 16 gives length 8, while one from 12 to 20 is passed over.
        for (TCvItem* item : M->Items()) {
            const uint8_t kind = item->Kind();
            if (kind != ikNote && kind != ikPause && kind != ikSlash && kind != ikTuplet) continue;
            if (CvRhythm::Key(*item) != Key) continue;
            const int at = Before ? CvRhythm::End(*item) : CvRhythm::Start(*item);
            if (at != T) continue;
            return {CvRhythm::Duration(*item), kind == ikTuplet ? item : nullptr};
        }
        return {};
    }

    // The neighbour is taken: a tuplet mark is freed.
    void Take(const TNeighbour& Neighbour)
    {
        // Clear skips tuplet marks, so the mark of a neighbouring tuplet has to be freed here
        // while Clear removes its notes.
        if (Neighbour.Tuplet) W.Free(Neighbour.Tuplet);
    }

    // Frees the events of a voice that overlap [A, A + N), and its
    // measure-repeat signs.
    void Clear(int Key, int A, int N)
    {
        bool beamed = false;
        // Runs from the last index down, so that freeing an item does not disturb the indexes
        // still to be visited.
        for (int i = M->ItemCount() - 1; i >= 0; --i) {
            TCvItem* item = M->GetItem(i);
            const uint8_t kind = item->Kind();
            if (CvRhythm::Key(*item) != Key) continue;
            // Both ranges are half-open, so events that merely touch the range stay. With A = 16
            // and N = 8, an event from 8 to 16 is kept and one from 12 to 20 is freed.
            const bool overlaps = CvRhythm::Start(*item) < A + N && CvRhythm::End(*item) > A;
            if (((kind == ikNote || kind == ikPause || kind == ikSlash) && overlaps) || kind == ikMeasureRepeat) {
                // Noted before the item is freed; the beams are then updated once, after the loop.
                if (kind == ikNote && static_cast<TCvNote*>(item)->BeamGroup != 0) beamed = true;
                W.Free(item);
            }
        }
        if (beamed) M->UpdateBeams(0, true);
    }

    // Moves the notes and rests of a voice that overlap [A, B) by Shift; they
    // leave the work list.
    void Shift(int Key, int A, int B, int By)
    {
        for (TCvItem* item : M->Items()) {
            if ((item->Kind() != ikNote && item->Kind() != ikPause) || CvRhythm::Key(*item) != Key) continue;
            if (CvRhythm::Start(*item) < B && CvRhythm::End(*item) > A) {
                CvRhythm::SetStart(*item, CvRhythm::Start(*item) + By);
                // The outer loop still holds these items; without the drop, a selected note of the
                // tuplet would set off a second move.
                W.Drop(item);
            }
        }
    }

    void Moved(int Key, int From, int To, int CursorShift)
    {
        // Rests first fill the gap the move left, then those between From and To are merged. The
        // callers pass the stretch behind a move to the left, or the stretch from 0 up to the new
        // start for a move to the right.
        M->FillWithRests(true, 0, false, -1);
        M->MergeRests(Key, From, To);
        W.View()->SetCursorTime(W.View()->FCursorTime + CursorShift);
        W.Changed = true;
    }

    void Tuplet(TCvNote* N, TCvItem* T)
    {
        const int key = CvRhythm::Key(*T);
        const int start = CvRhythm::Start(*T);
        const int span = CvRhythm::Duration(*T);
        if (FS < 0) {
            // A tuplet that starts closer to the beginning of the measure than one nudge step
            // stays put.
            if (start + FS < 0) return;
            const TNeighbour before = Neighbour(key, start, true);
            const int d = before.Length;
            if (d > start) return; // it would leave the measure
            // Recorded only after the bounds check, so a refused move records nothing, and before
            // anything is freed or shifted.
            W.Record(N);
            Take(before);
            // Must come before Shift, as the tuplet's notes land in the very range cleared here.
            // With start 16, span 16 and d 8, the range 8 to 16 is emptied, the notes and the
            // tuplet move back by 8, and rests are merged from 24 to L.
            Clear(key, start - d, d);
            Shift(key, start, start + span, -d);
            CvRhythm::SetStart(*T, start - d);
            Moved(key, start - d + span, L, -d);
        } else {
            const TNeighbour after = Neighbour(CvRhythm::Key(*N), start + span, false);
            const int d = after.Length;
            // The far edge may reach the end of the measure but not pass it: start 16, span 16 and
            // d 8 need L to be at least 40.
            if (start + span + d > L) return;
            W.Record(N);
            Take(after);
            Clear(key, start + span, d);
            Shift(key, start, start + span, d);
            CvRhythm::SetStart(*T, start + d);
            Moved(key, 0, start + d, d);
        }
    }

    // The neighbour of the first note handled in a measure serves the later
    // notes of that measure.
    TNeighbour Measured(int Key, int T, bool Before)
    {
        // Matched by measure alone, not by voice. Moving the first note changes the events around
        // the later ones, so a fresh lookup could give another distance. The tuplet is left null
        // because the first caller has already received its mark.
        if (M == FMeasured) return {FLength, nullptr};
        const TNeighbour found = Neighbour(Key, T, Before);
        FMeasured = M;
        FLength = found.Length;
        return found;
    }

    // The other notes of a chord at Position move along.
    void Chord(TCvNote* N, int Key, int Position, int By)
    {
        // N itself is skipped and placed by the caller. The others leave the work list, or a chord
        // with several selected notes would move once for each of them.
        if (!(N->GetU8(NoteBlock::Flags) & nfChord)) return;
        for (TCvItem* item : M->Items())
            if (item != N && item->Kind() == ikNote && CvRhythm::Key(*item) == Key &&
                CvRhythm::Start(*item) == Position) {
                CvRhythm::SetStart(*item, Position + By);
                W.Drop(item);
            }
    }

    void Single(TCvNote* N)
    {
        const int key = CvRhythm::Key(*N);
        const int position = CvRhythm::Start(*N);
        const int end = CvRhythm::End(*N);
        if (FDirection < 0 && position > 0) {
            // With a note from 24 to 32 and a neighbour of length 16, d is 16: the range 8 to 24
            // is cleared, the note starts at 8, and rests are merged from 16 to L.
            const TNeighbour before = Measured(key, position, true);
            const int d = before.Length;
            if (d > position) return; // it would leave the measure
            W.Record(N);
            Take(before);
            // Has to precede the new start times, since the moved notes will stand inside the
            // cleared range.
            Clear(key, position - d, d);
            Chord(N, key, position, -d);
            CvRhythm::SetStart(*N, position - d);
            Moved(key, end - d, L, -d);
        } else if (FDirection > 0 && end + 8 <= L) {
            // Reached only with at least 8 units left after the note: with L = 64, a note ending
            // at 60 stays, and no length is remembered for its measure.
            const TNeighbour after = Measured(key, end, false);
            const int d = after.Length;
            if (end + d > L) return;
            W.Record(N);
            Take(after);
            Clear(key, end, d);
            Chord(N, key, position, d);
            CvRhythm::SetStart(*N, position + d);
            Moved(key, 0, position + d, d);
        }
    }

    TCvSelectionWork& W;
    int FDirection;
    int FS;
    TCvMeasure* M = nullptr;
    int L = 0;
    // Null at first, so the first note always looks up its neighbour; the object lives for one
    // command, and so does the remembered length.
    TCvMeasure* FMeasured = nullptr;
    int FLength = 8;
};

} // namespace

// Barline offsets are changed while the selection is being gathered; everything else is collected
// first and moved afterwards. With nothing collected, the notes of the cursor's voice at the
// cursor time are taken instead.
void TCvScore::MoveSelectionInTime(int Direction)
{
    TCvSelectionWork work(*this, MoveKind);
    TCvWindow* view = work.View();
    if (!view) return;
    const int s = work.NudgeStep(Direction);
    // The notes of one voice stand in time order, equal positions in
    // selection order.
    auto insertNote = [&](TCvItem* Note) {
        if (work.Contains(Note)) return;
        const int key = Note->GetU8(NoteBlock::VoiceKey);
        const int position = Note->GetU16(NoteBlock::Position);
        // Inserts before the first later note of the same voice, or at the end if there is none.
        // With 0 and 16 listed, 8 goes between them, and a second 8 goes after the first.
        const auto later = std::find_if(work.Items.begin(), work.Items.end(), [&](const TCvItem* x) {
            return x && x->Kind() == ikNote && x->GetU8(NoteBlock::VoiceKey) == key &&
                x->GetU16(NoteBlock::Position) > position;
        });
        work.Items.insert(later, Note);
    };
    work.Run(
        [&] {
            work.GatherSelection(
                [&](TCvCalcItem* Element, int Page) {
                    auto* piece = Element->Staff && Element->Staff->Part() ? Element->Staff->Part()->Piece() : nullptr;
                    if (!piece || !Element->Layout) return true;
                    work.Frame().SetKind(ColumnMoveKind);
                    // The count is taken before NeedColumn, which may add columns; those from this
                    // index on are recorded as inserted, so the undo step knows of them.
                    const int had = piece->ColumnCount();
                    TCvColumn* column = piece->NeedColumn(Element->Layout->Index);
                    if (!column) return true;
                    for (int c = had; c < piece->ColumnCount(); ++c)
                        work.Frame().RecordLayout(piece->GetColumn(c), laInserted);
                    work.Frame().Record(column);
                    auto* word = &column->Block()[TCvColumn::TSettings::NumberOffset];
                    // The sum is held at zero or above: an offset of 3 with a step of -5 would
                    // give -2 and is stored as 0.
                    const int offset = Bytes::GetI16(word) + s;
                    Bytes::PutI16(word, static_cast<int16_t>(offset < 0 ? 0 : offset));
                    work.Changed = true;
                    work.Touch(Page);
                    return true;
                },
                [&](TCvCalcItem* Element, int Page) {
                    work.Touch(Page);
                    if (Element->Item->Kind() == ikNote)
                        insertNote(Element->Item);
                    else
                        work.Add(Element->Item);
                    return true;
                });
            work.GatherObjects();
            // Puts the kind back, as a barline handled during gathering has switched it to
            // ColumnMoveKind.
            work.Frame().SetKind(MoveKind);
            if (work.Items.empty()) {
                // The staff is in the high four bits and the voice in the low four, as in a note's
                // voice key: staff 1, voice 2 gives 18.
                const int key = view->FCursorStaff * 16 + view->FCursorVoice;
                if (TCvMeasure* measure = ActiveMeasure())
                    for (TCvItem* item : measure->Items())
                        if (item->Kind() == ikNote && CvRhythm::Key(*item) == key &&
                            CvRhythm::Start(*item) == view->FCursorTime)
                            work.Add(item);
                if (!work.Items.empty()) work.Touch(view->FCursorPage);
            }
            // Rests are left alone, and filling and merging may free them.
            for (TCvItem* item : work.Items)
                if (item && item->Kind() == ikPause) work.Drop(item);
            view->MarkSelectionForRelayout();

            TTimeMove move(work, Direction, s);
            // Fixed before the loop; dropping an item must leave a null in its place and not
            // shorten the list, or the indexes counted from the end would slip.
            const int count = static_cast<int>(work.Items.size());
            for (int k = 0; k < count; ++k) {
                // Left moves run forwards and right moves backwards. With notes of length 8 at 8
                // and 16 going left, the one at 8 must leave first; otherwise moving the other to
                // 8 would free it.
                TCvItem* item = work.Items[static_cast<size_t>(s < 0 ? k : count - 1 - k)];
                if (!item) continue;
                const uint8_t kind = item->Kind();
                if (kind == ikNote) {
                    // A note owned by a grace-note group keeps its time; the offset of the group
                    // is nudged instead.
                    if (auto* group = dynamic_cast<TCvVorschlag*>(item->Owner())) {
                        work.Record(item);
                        NudgeWords(*group, {{GraceOffset}}, s);
                        work.Changed = true;
                    } else {
                        move.Note(static_cast<TCvNote*>(item));
                    }
                    work.Drop(item);
                    continue;
                }
                const TNudgeWords words = HorizontalWords(kind);
                if (words.Count() == 0) continue;
                if (words.PageObject)
                    work.RecordObject(item);
                else
                    work.Record(item);
                NudgeWords(*item, words, s);
                work.Changed = true;
            }
        },
        [&] {
            // No page was touched, so there is nothing to recalculate or redraw. A touched page
            // without a change still gets the cursor snap and the repaint.
            if (work.Low >= TCvSelectionWork::NoPage) return;
            if (work.Changed) Recalculate(work.Low);
            view->SnapCursorToNote();
            InvalidateWindows();
            Changed();
        });
}

void TCvScore::MoveSymbolsToNote(int Direction)
{
    TCvSelectionWork work(*this, MoveKind);
    TCvWindow* view = work.View();
    if (!view) return;
    // Zero counts as left.
    const bool left = Direction < 1;
    work.Run(
        [&] {
            work.GatherSelection();
            work.GatherObjects();
            view->MarkSelectionForRelayout();
            for (TCvItem* item : work.Items) {
                if (!item) continue;
                const uint8_t kind = item->Kind();
                if (kind == ikGlissando) {
                    work.Record(item);
                    // Flips one bit whichever way the command goes, so a second call restores the
                    // first state.
                    item->PutU8(MarkFlags, item->GetU8(MarkFlags) ^ 0x01);
                    work.Changed = true;
                    continue;
                }
                // Chord symbols and lyrics keep their time in the block's first word.
                const bool text = kind == ikChordSymbol || kind == ikLyric;
                // The three kinds of block keep their time at their own offsets; the chosen field
                // serves both the read here and the write below.
                const size_t field = kind == ikChordSymbol ? ChordBlock::Position
                    : kind == ikLyric                      ? LyricBlock::Position
                                                           : MarkBlock::Position;
                const int old = item->GetU16(field);
                int time = old;
                // Staff symbols step through the starts of the part's items,
                // tempo marks and repeats through the times of the column.
                if (text || HasFamily(kind, kfStaffSymbol) || kind == ikClef || kind == ikUserSymbol) {
                    // The search needs the part and the measure index; an item lacking either is
                    // skipped unchanged.
                    const TCvMeasure* measure = item->GetMeasure();
                    if (!measure || !measure->Part()) continue;
                    const auto at = static_cast<uint16_t>(old);
                    time = left ? measure->Part()->PrevItemStart(measure->Index, at)
                                : measure->Part()->NextItemStart(measure->Index, at);
                } else if (kind == ikTempo || kind == ikSwing || kind == ikBeginRepeat || kind == ikEndRepeat) {
                    // These marks belong to a column rather than a measure, so the owner must be a
                    // TCvColumn that has a piece.
                    const auto* column = dynamic_cast<const TCvColumn*>(item->Owner());
                    if (!column || !column->Piece()) continue;
                    const auto at = static_cast<uint16_t>(old);
                    time = left ? column->Piece()->PrevTimeInMeasure(column->Index, at)
                                : column->Piece()->NextTimeInMeasure(column->Index, at, kind == ikEndRepeat);
                } else {
                    continue;
                }
                // Only a time strictly on the requested side counts. Moving right from 16, a
                // result of 16 leaves the symbol alone without a record, while 24 is written.
                if (left ? time >= old : time <= old) continue;
                work.Record(item);
                item->PutU16(field, static_cast<uint16_t>(time));
                work.Changed = true;
            }
        },
        [&] { work.End(false, false); });
}

void TCvScore::MoveSelectionAlt(int) {}
