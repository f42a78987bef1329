/*
 * Enters a rest at the cursor as one undoable step, splitting it at bar lines when it does not fit
 * its measure. InsertRest finds the voice, measure and tuplet, refuses what cannot be entered, and
 * then does the writing inside frame.Run, where the final lengths are worked out and each piece
 * goes to RestStep. RestStep makes room in one measure, by moving time in insert mode or by
 * clearing the span otherwise, then lists the new rest and fills what is left open. A measure is
 * recorded with the frame before a rest goes into it, so that undo has its earlier state.
 */
#include "score/edit/Entry.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/RhythmItems.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/UndoStep.h"

#include <algorithm>

using namespace CvEntry;
using namespace CvRhythm;

namespace {

constexpr int RestOffset = 96; // rests of two voices on one staff move apart

// One rest at T into Measure (the rest step of entry); nil when a slash item
// of the voice stands in the way.
TCvPause* RestStep(TEntry& E, TCvMeasure& M, int Index, int T, int D, int d, TCvMark* Tuplet, uint8_t Bracket,
                   const std::vector<int>* Modifiers)
{
    TCvScore& score = E.Score;
    int endMax = -1, x = 0;
    if (E.Insert) {
        // Time is inserted before the index is looked up, because the index has to fit the items
        // as they stand after the shift.
        M.InsertTime(E.Key, T, d);
        x = score.FindItemInsertIndex(&M, E.Key, 0, T);
    } else {
        x = SlotIndex(E, M, T);
        TCvItem* slot = M.GetItem(x);
        if (slot && IsSlash(slot)) {
            const int s = Start(*slot);
            // The slash blocks the rest when the two overlap, and also when it ends exactly at T:
            // a slash from 0 to 100 refuses a rest at 100.
            if (Key(*slot) == E.Key && s + Duration(*slot) >= T && T + d > s) return nullptr;
        } else if (slot && IsRest(slot) && Start(*slot) == T && Duration(*slot) == d && Key(*slot) == E.Key) {
            // An equal rest is replaced by the new one. With endMax at the rest's own end, the gap
            // filling below has nothing to do.
            delete slot;
            endMax = T + d;
        } else {
            // With no later item the span is cleared all the same, so that
            // what reaches into it from before does not overlap the rest.
            const bool note = slot && IsNote(slot);
            endMax = std::max(endMax, ClearKeepingTime(M, E.Key, T, d));
            if (note) M.UpdateBeams(0, true);
        }
        if (slot) {
            // Cleared items before the slot shift it: find its place again.
            const int kept = M.IndexOfItem(slot);
            x = kept >= 0 ? kept : score.FindItemInsertIndex(&M, E.Key, 0, T);
        } else
            x = M.ItemCount(); // after the rests that took the place of what was cleared
    }
    DropMultiRests(E, Index);

    auto* rest = static_cast<TCvPause*>(M.NewUnlistedItem(ikPause));
    SetStart(*rest, T);
    SetLengths(*rest, D, d);
    rest->PutU8(PauseBlock::VoiceKey, static_cast<uint8_t>(E.Key));
    if (M.SeveralVoices(E.Staff))
        rest->PutI16(PauseBlock::Offset, static_cast<int16_t>(E.Voice == 0 ? -RestOffset : RestOffset));
    // The low two bits of Bracket land in bits 2-3, so 3 becomes 0x0C; the other flag bits start
    // at zero.
    rest->PutU8(PauseBlock::Flags, static_cast<uint8_t>((Bracket & 0x03) << 2));
    rest->PutU32(PauseBlock::Color, score.TextColor);
    rest->PutU8(PauseBlock::FontIndex, static_cast<uint8_t>(score.SymbolFontIndex));
    M.InsertItem(std::clamp(x, 0, M.ItemCount()), rest);
    if (Modifiers)
        for (int code : *Modifiers)
            if (code == 45 || code == 46)
                if (TCvItem* dot = CvEditor::CreateItem(ikDots, rest)) {
                    // Code 45 is stored as 0 and code 46 as 1.
                    dot->PutU16(MarkBlock::Length, static_cast<uint16_t>(code - 45));
                    Stamp(score, *dot);
                }

    if (E.Insert && Tuplet) M.ApplyTuplet(Tuplet);
    if (!E.Insert) {
        int length = 0, beat = 1;
        // endMax is still -1 when the slot held a slash that does not block the rest; the gap then
        // reaches to the end of the measure.
        if (endMax == -1 && MeasureTime(M, length, beat)) endMax = length;
        if (T + d < endMax) M.FillGap(E.Key, T + d, endMax, M.IndexOfItem(rest), 0);
    } else
        M.FillWithRests(true, 0, false, -1);
    return rest;
}

} // namespace

TCvPause* TCvScore::InsertRest(int Duration, std::vector<int>* Modifiers, uint8_t Bracket)
{
    TCvEditFrame frame(*this, ukRestEntry, true);
    TCvScoreView* view = frame.View();
    std::optional<TEntry> entry = CvEntry::EntryAtCursor(*this, frame, InsertMode(*this));
    if (!entry) return nullptr;
    TEntry& E = *entry;
    // Counted before NeedMeasure is called, so that RefuseEntry gets the number of measures from
    // before this entry.
    const int measures = E.Part->MeasureCount();
    TCvMeasure* M = CvEntry::NeedMeasure(E, view->FCursorMeasure);
    if (!M) return nullptr;
    int i = view->FCursorMeasure;
    int time = view->FCursorTime;
    int page = view->FCursorPage;
    TCvPause* last = nullptr;
    auto* T = static_cast<TCvMark*>(M->FindTuplet(E.Key, time));
    if (!T && TupletPastBarLine(*M, Modifiers, Duration, time)) {
        RefuseEntry(E, measures);
        return nullptr;
    }

    frame.Record(M);
    frame.Touch(page);
    frame.Run([&] {
        int D = Duration;
        int d = ApplyModifiers(E, *M, Modifiers, D, T) & 0xFFFF;
        if (T) TupletSlot(*T, time, D, d);
        FillEarlierMeasures(E, i, page);
        FLastEntryDuration = static_cast<uint16_t>(d);
        if (T) {
            last = RestStep(E, *M, i, time, D, d, T, Bracket, Modifiers);
        } else {
            // L: the record's own length; L2: the length of the measure written.
            auto lengths = [&](int& L, int& L2) {
                int beat = 1;
                const TCvMeasureLayout* record = MeasureRecord(*M);
                if (!record || !MeasureTime(*M, L2, beat)) return false;
                L = record->Length ? record->Length : L2;
                return true;
            };
            int L = 0, L2 = 0;
            if (!lengths(L, L2)) return;
            // A staff index beyond StaffCounts counts as empty. On an empty staff a whole rest
            // that does not fit is still written as one rest, not split.
            const bool empty = E.Staff >= static_cast<int>(M->StaffCounts.size()) || M->StaffCounts[E.Staff] == 0;
            if (time + d <= L)
                last = RestStep(E, *M, i, time, D, d, nullptr, Bracket, Modifiers);
            else if (D == WholeNote && empty)
                last = RestStep(E, *M, i, time, D, WholeNote, nullptr, Bracket, Modifiers);
            else {
                int rem = d;
                // d already includes these codes. Left in the list, 45 and 46 would make RestStep
                // put dots on each piece, although the pieces are plain values.
                for (int code : {45, 46, 47}) RemoveCode(Modifiers, code);
                while (rem > 0) {
                    D = SplitValue(rem, time, L);
                    if (D == 0) break; // the cursor stands at the bar line: nothing goes past it
                    if (TCvPause* rest = RestStep(E, *M, i, time, D, D, nullptr, Bracket, Modifiers)) last = rest;
                    // The next measure is fetched only when something remains, so a rest ending
                    // exactly at the bar line adds none. With L and L2 at 400, time 300 and rem
                    // 200, a piece of 100 ends the measure and the other 100 starts the next one
                    // at time 0.
                    if (time + D >= L2 && rem > D) {
                        if (E.Insert) M->UpdateBeams(0, true);
                        ++i;
                        M = CvEntry::NeedMeasure(E, i);
                        if (!M || !lengths(L, L2)) return;
                        time = 0;
                        if (rem - D > 0) frame.Record(M);
                    } else
                        time += D;
                    rem -= D;
                }
            }
        }
        ShowHiddenRests(E, *M);
        if (E.Insert && last) {
            // Walks a copy of the list, so that changes JoinNote makes to the measure's items
            // cannot upset the loop.
            for (TCvItem* item : std::vector<TCvItem*>(M->Items()))
                if (IsNote(item) && Key(*item) == E.Key && Start(*item) > Start(*last))
                    M->JoinNote(static_cast<TCvNote*>(item), 0);
            M->UpdateBeams(0, true);
        }
    });
    // For a split rest this is the last piece written; it is null when no piece was.
    return last;
}
