/*
 * Enters marks and bends at the cursor of the active view, each call in its own edit frame.
 * InsertMark looks for a mark the new values would stand for and reuses it or makes a new one;
 * slashes and measure repeats also clear the time they cover in the voice. InsertBend does the
 * like for a bend on the cursor's staff. The target measure is recorded before its items change,
 * and both methods notify from a closing block that also runs when the work stops early.
 */
#include "score/edit/Entry.h"
#include "score/model/items/Bend.h"
#include "score/model/items/Mark.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/RhythmItems.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/Staff.h"

#include <algorithm>

using namespace CvEntry;
using namespace CvRhythm;

namespace {

// Both insertions open their step with ukMarkEntry. mfOverBarline is the bit InsertMark adds to
// the caller's flags when a measure repeat is entered on a barline.
enum : uint8_t {
    ukMarkEntry = 3,
    mfOverBarline = 0x01,
};
constexpr int TwoVoiceOffset = 96;

// Same uses this to tell sub codes 50 and 51 from the others, so that a mark of one group need not
// replace one of the other.
bool Wedge(int SubCode) { return SubCode == 50 || SubCode == 51; }

// Whether Item is the mark a new one of these values would stand for.
bool Same(const TCvItem& Item, uint8_t Kind, uint8_t SubCode, int VoiceKey, int Time)
{
    if (Item.Kind() != Kind) return false;
    const int key = Item.GetU8(MarkBlock::VoiceKey), at = Item.GetU16(MarkBlock::Position);
    const int sub = Item.GetU8(MarkBlock::Value);
    switch (Kind) {
    // These kinds never match, so each insertion adds another item, even at the same time in the
    // same voice.
    case ikAccolade:
    case ikFingering:
    case ikStringNumber:
    case ikTechnique: return false;
    // The time is not compared: a measure repeat is stored at position 0, so a cursor at 64 finds
    // it as well.
    case ikMeasureRepeat: return key == VoiceKey;
    case ikSlash:
    case ikFermata: return key == VoiceKey && at == Time;
    // A clef counts for its whole staff: keys 16 and 17 both give 1 when divided by 16, so they
    // match.
    case ikClef: return at == Time && (key / 16 == VoiceKey / 16 || key == VoiceKey);
    // Both must be of the same group: 50 matches 51, but not 10, so one dynamic of each group can
    // stand at the same time.
    case ikDynamic: return key == VoiceKey && at == Time && Wedge(sub) == Wedge(SubCode);
    // This works one way only: an existing 50 or 51 is not taken over by another sub code, while a
    // new 50 or 51 does take over a mark with another one.
    default: return key == VoiceKey && at == Time && !(Wedge(sub) && !Wedge(SubCode));
    }
}

// The first match ends the search; if that item is no TCvMark the result is null and later items
// are not tried.
TCvMark* FindEqual(const TCvMeasure& M, uint8_t Kind, uint8_t SubCode, int VoiceKey, int Time)
{
    for (TCvItem* item : M.Items())
        if (Same(*item, Kind, SubCode, VoiceKey, Time)) return dynamic_cast<TCvMark*>(item);
    return nullptr;
}

// Frees what takes time in the voice, with its repeat signs and tuplets.
void ClearVoice(TCvMeasure& M, int VoiceKey)
{
    // Runs from the last index down, because deleting an item moves only those behind it, which
    // have already been looked at.
    for (int i = M.ItemCount() - 1; i >= 0; --i) {
        TCvItem* item = M.GetItem(i);
        const uint8_t kind = item->Kind();
        if ((TakesTime(item) || kind == ikMeasureRepeat || kind == ikTuplet) && Key(*item) == VoiceKey) delete item;
    }
}

// For these marks the Extra byte does not take the caller's placement: it becomes 0 when the mark
// is written, and stays as it is when an equal mark is entered again.
bool KeepsPlacement(uint8_t Kind, uint8_t SubCode) { return Kind == ikBracket || (Kind == ikMuting && SubCode == 2); }

// On a staff with exactly two voices the caller's offset is replaced: voice 0 gets -96, the other
// 96. With any other voice count, or no staff, it is kept.
int TwoVoiceOffsetY(const TEntry& E, int OffsetY)
{
    const TCvStaff* staff = E.Part->GetStaff(E.Staff);
    if (!staff || staff->VoiceCount() != 2) return OffsetY;
    return E.Voice == 0 ? -TwoVoiceOffset : TwoVoiceOffset;
}

} // namespace

TCvMark* TCvScore::InsertMark(uint8_t Kind, uint8_t SubCode, uint16_t Value, uint8_t Flags, int16_t OffsetY,
                              uint8_t Placement)
{
    TCvEditFrame frame(*this, ukMarkEntry, true);
    TCvScoreView* view = frame.View();
    std::optional<TEntry> entry = CvEntry::EntryAtCursor(*this, frame, false);
    if (!entry) return nullptr;
    TEntry& E = *entry;
    const int barline = view->FPointerBarline;
    // The barline's number is also that of the measure before it: barline 3 puts the mark into
    // measure 3, and measure 4 is cleared along with it.
    const bool overBarline = Kind == ikMeasureRepeat && barline >= 0;
    TCvMeasure* M = CvEntry::NeedMeasure(E, overBarline ? barline : view->FCursorMeasure);
    if (!M) return nullptr;
    const int t = view->FCursorTime, page = view->FCursorPage, cursorMeasure = view->FCursorMeasure;
    TCvMark* mark = FindEqual(*M, Kind, SubCode, E.Key, t);
    if (Kind == ikSlash) {
        // A slash ignores the caller's Value and takes its length from the sub code. Where the
        // voice has a tuplet at the cursor nothing is entered, and the result is the slash found
        // there or null.
        Value = SubCode == 1 ? 128 : SubCode == 2 ? 64 : 256;
        if (M->FindTuplet(E.Key, t)) return mark;
    }
    frame.Record(M);

    TryFinally(
        [&] {
            if (Kind == ikSlash) {
                const int length = Value;
                int fill = 0;
                int x = SlotIndex(E, *M, t);
                TCvItem* slot = M->GetItem(x);
                const bool ours = slot && Start(*slot) == t && Key(*slot) == E.Key && Duration(*slot) == length;
                // The same sign is there: the step stays open, nothing changes.
                if (ours && IsSlash(slot)) return;
                // A note or rest of just this length makes room by itself, so fill is the slash's
                // own end and no gap is left: 64 + 128 = 192. Otherwise the range is cleared, and
                // a positive result is the end up to which the voice is filled again.
                if (ours && (IsNote(slot) || IsRest(slot))) {
                    delete slot;
                    fill = t + length;
                    slot = nullptr;
                } else {
                    fill = std::max(fill, M->ClearRange(E.Key, t, length));
                }
                // Clearing can move or remove the slot, so its index is looked up anew; if it is
                // no longer listed, the place is searched by time.
                const int kept = slot ? M->IndexOfItem(slot) : -1;
                x = kept >= 0 ? kept : FindItemInsertIndex(M, E.Key, 0, t);
                DropMultiRests(E, cursorMeasure);
                mark = static_cast<TCvMark*>(M->NewUnlistedItem(ikSlash));
                mark->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(E.Key));
                mark->PutU16(MarkBlock::Position, static_cast<uint16_t>(t));
                M->InsertItem(std::clamp(x, 0, M->ItemCount()), mark);
                OffsetY = static_cast<int16_t>(TwoVoiceOffsetY(E, OffsetY));
                int beat = 1;
                // Without an end from the clearing, the measure's length is used. With t = 64, a
                // length of 128 and a measure of 256, the stretch from 192 to 256 is filled behind
                // the slash.
                if (fill <= 0) MeasureTime(*M, fill, beat);
                if (t + length < fill) M->FillGap(E.Key, t + length, fill, M->IndexOfItem(mark), 0);
            } else if (!mark) {
                const int at = Kind == ikMeasureRepeat ? 0 : t;
                if (Kind == ikMeasureRepeat) {
                    ClearVoice(*M, E.Key);
                    DropMultiRests(E, cursorMeasure);
                    if (overBarline) {
                        TCvMeasure* next = CvEntry::NeedMeasure(E, M->Index + 1);
                        if (next) {
                            // The following measure loses items too, so it is recorded before they
                            // are freed.
                            frame.Record(next);
                            ClearVoice(*next, E.Key);
                        }
                        DropMultiRests(E, cursorMeasure + 1);
                    }
                    OffsetY = static_cast<int16_t>(TwoVoiceOffsetY(E, OffsetY));
                }
                mark = static_cast<TCvMark*>(M->NewUnlistedItem(Kind));
                if (!mark) return;
                mark->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(E.Key));
                mark->PutU16(MarkBlock::Position, static_cast<uint16_t>(at));
                M->InsertItem(std::clamp(FindItemInsertIndex(M, E.Key, 0, at), 0, M->ItemCount()), mark);
            } else if (mark->GetU16(MarkBlock::Length) == Value && mark->GetU8(MarkBlock::Value) == SubCode &&
                       mark->GetU8(MarkBlock::Flags) == Flags) {
                // Only the offsets and the placement can differ here, so the value, the flags and
                // the stamp are left alone.
                mark->PutI16(MarkBlock::OffsetY, OffsetY);
                mark->PutI16(MarkBlock::OffsetX, 0);
                if (!KeepsPlacement(Kind, SubCode)) mark->PutU8(MarkBlock::Extra, Placement);
                Recalculate(page);
                InvalidateWindows();
                return;
            }
            mark->PutU8(MarkBlock::Value, SubCode);
            mark->PutU16(MarkBlock::Length, Value);
            mark->PutU8(MarkBlock::Flags, static_cast<uint8_t>(Flags | (overBarline ? mfOverBarline : 0)));
            mark->PutI16(MarkBlock::OffsetY, OffsetY);
            mark->PutI16(MarkBlock::OffsetX, 0);
            Stamp(*this, *mark);
            mark->PutU8(MarkBlock::Extra, KeepsPlacement(Kind, SubCode) ? 0 : Placement);

            NoRecalcEvent = true;
            switch (Kind) {
            case ikArpeggio:
            case ikTrill:
            case ikTurn:
            case ikMordent:
            case ikFermata:
            case ikStaccato:
            case ikTremolo:
                if (AutoEffect) M->UpdatePerformance(t, 0);
                break;
            default: break;
            }
            Recalculate(page);
            InvalidateWindows();
            // Runs after the recalculation. Only a dynamic passes true, an accent false, and the
            // callback adds the changed measures to this step.
            if ((Kind == ikDynamic || Kind == ikAccent) && AutoVelocity)
                E.Part->UpdateVelocities(M->Index, t, Kind == ikDynamic,
                                         [&](TCvMeasure* Changed) { frame.Record(Changed); });
        },
        [&] {
            // Reached on every way out of the first block, so listeners are told even when the
            // same slash was already there.
            NoRecalcEvent = false;
            if (OnRecalculate) OnRecalculate(this);
            Changed();
        });
    return mark;
}

TCvBend* TCvScore::InsertBend(uint8_t Kind, uint8_t BendType, uint16_t OffsetY)
{
    TCvEditFrame frame(*this, ukMarkEntry, true);
    TCvScoreView* view = frame.View();
    std::optional<TEntry> entry = CvEntry::EntryAtCursor(*this, frame, false);
    if (!entry) return nullptr;
    TEntry& E = *entry;
    TCvMeasure* M = CvEntry::NeedMeasure(E, view->FCursorMeasure);
    if (!M) return nullptr;
    const int t = view->FCursorTime, page = view->FCursorPage;
    TCvBend* bend = nullptr;
    // The mask drops the voice, so there is one bend of a kind per staff and time: key 0x21 finds
    // a bend stored with 0x20.
    for (TCvItem* item : M->Items())
        if (item->Kind() == Kind && (item->GetU8(BendBlock::VoiceKey) & 0xF0) == (E.Key & 0xF0) &&
            item->GetU16(BendBlock::Position) == t) {
            bend = static_cast<TCvBend*>(item);
            break;
        }
    // The same form returns before anything is recorded; another form is written into the existing
    // bend.
    if (bend && bend->GetU8(BendBlock::Form) == BendType) return bend;
    frame.Record(M);
    TryFinally(
        [&] {
            if (!bend) {
                bend = dynamic_cast<TCvBend*>(M->NewUnlistedItem(Kind));
                if (!bend) return;
                bend->PutU8(BendBlock::VoiceKey, static_cast<uint8_t>(E.Key));
                bend->PutU16(BendBlock::Position, static_cast<uint16_t>(t));
                M->InsertItem(std::clamp(FindItemInsertIndex(M, E.Key, 0, t), 0, M->ItemCount()), bend);
            }
            bend->PutU8(BendBlock::Form, BendType);
            bend->PutU16(BendBlock::Value, OffsetY);
            bend->PutI16(BendBlock::Height, 160);
            bend->PutU32(BendBlock::Color, TextColor);
            // Which of the three points rise, by type; risen points stay.
            static const uint8_t rising[6] = {0, 1, 2, 3, 6, 7};
            const size_t points[3] = {BendBlock::BendWidth, BendBlock::HoldWidth, BendBlock::ReleaseWidth};
            // Bit p selects points[p]: type 4 has the entry 6, bits 1 and 2, so the hold and
            // release fields become 80 and the first is untouched. Types from 6 on change none.
            for (int p = 0; p < 3; ++p)
                if (BendType < 6 && (rising[BendType] & (1 << p))) bend->PutI16(points[p], 80);
            NoRecalcEvent = true;
            Recalculate(page);
            InvalidateWindows();
        },
        [&] {
            NoRecalcEvent = false;
            if (OnRecalculate) OnRecalculate(this);
            Changed();
        });
    return bend;
}
