// Pieces, parts, staves and voices moved at the active view's cursor, within
// their lists or into another owner; the voice keys of the items follow
// moved staves and voices, and their items go with them.

#include "platform/Exception.h"
#include "score/edit/EditFrame.h"
#include "score/edit/KeyedItems.h"
#include "score/model/ItemKinds.h"
#include "score/model/ItemList.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Liga.h"
#include "score/model/Measure.h"
#include "score/model/OwnedList.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/RhythmItems.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/Staff.h"
#include "score/model/UndoStep.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <vector>

using namespace CvKeyed;

namespace {

constexpr int StemUpLimit = 40; // a lone voice's stem points up up to this staff position
constexpr int16_t RestShift = 96;

// A place from old to old + Delta within a list of Count, clamped to it.
int Clamped(int Old, int Delta, int Count)
{
    return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(Old) + Delta, 0, std::max(Count - 1, 0)));
}

// Where a number between the old and the new place of a moved entry goes.
int Renumbered(int N, int Old, int New)
{
    if (N == Old) return New;
    if (New < Old && N >= New && N < Old) return N + 1;
    if (Old < New && N > Old && N <= New) return N - 1;
    return N;
}

// A note's stem and a rest's height by the voice rule of Staff: tablature,
// stems up; one voice, stems by the pitch against the clef and rests on the
// middle; several, voice 0 up and the others down.
void PlaceByVoice(TCvItem* Item, const TCvStaff& Staff, int Clef)
{
    const bool several = Staff.VoiceCount() >= 2;
    const int voice = Item->GetU8(static_cast<size_t>(VoiceKeyOffset(Item->Kind()))) & 0x0F;
    if (Item->Kind() == ikNote) {
        const uint8_t pitch = Item->GetU8(NoteBlock::Pitch);
        const bool down =
            !Staff.Tablature() && (several ? voice != 0 : (pitch & 15) + (pitch >> 4) * 7 - Clef > StemUpLimit);
        const uint8_t flags = Item->GetU8(NoteBlock::Flags);
        Item->PutU8(NoteBlock::Flags, down ? flags | nfStemDown : flags & ~nfStemDown);
    } else if (Item->Kind() == ikPause) {
        Item->PutI16(PauseBlock::Offset, !several ? 0 : voice != 0 ? RestShift : -RestShift);
    }
}

// Measure Index of Part, appended measures recorded so that undo takes them away.
TCvMeasure* NeedPartMeasure(TCvEditFrame& Frame, TCvPart* Part, int Index)
{
    const int before = Part->MeasureCount();
    TCvMeasure* measure = Part->NeedMeasure(Index);
    for (int m = before; m < Part->MeasureCount(); ++m) Frame.RecordLayout(Part->GetMeasure(m), laInserted);
    return measure;
}

// Items taken out of a measure (gathered from the last to the first) go into
// Target in their old order, each at the place for its key and its own time.
void InsertAtTheirTime(TCvScore& Score, TCvMeasure* Target, const std::vector<TCvItem*>& Taken)
{
    for (auto it = Taken.rbegin(); it != Taken.rend(); ++it) {
        TCvItem* item = *it;
        Target->NoRegister = true;
        item->MoveToOwner(Target);
        Target->NoRegister = false;
        const int key = item->GetU8(static_cast<size_t>(VoiceKeyOffset(item->Kind())));
        Target->InsertItem(Score.FindItemInsertIndex(Target, key, 0, CvEditor::ItemTime(*item)), item);
    }
}

// The staff-voice bytes of a part's measures follow a staff moved from From
// to To within the part.
void MoveStaffVoiceBytes(TCvPart* Part, int From, int To)
{
    for (TCvMeasure* measure : Part->Measures()) {
        std::vector<uint8_t>& bytes = measure->StaffVoices;
        if (std::max(From, To) >= static_cast<int>(bytes.size())) continue;
        const uint8_t moved = bytes[static_cast<size_t>(From)];
        bytes.erase(bytes.begin() + From);
        bytes.insert(bytes.begin() + To, moved);
    }
}

// A moved staff's byte leaves Source (nil: none) and stands at Index in
// Target: each measure's bytes keep describing its own part's staves.
void CarryStaffVoiceByte(TCvMeasure* Source, int Staff, TCvMeasure* Target, int Index)
{
    uint8_t moved = 0;
    if (Source && Staff < static_cast<int>(Source->StaffVoices.size())) {
        moved = Source->StaffVoices[static_cast<size_t>(Staff)];
        Source->StaffVoices.erase(Source->StaffVoices.begin() + Staff);
    }
    std::vector<uint8_t>& bytes = Target->StaffVoices;
    if (static_cast<int>(bytes.size()) < Index) bytes.resize(static_cast<size_t>(Index), 0);
    bytes.insert(bytes.begin() + Index, moved);
}

// An insertion index: the end (Count) for one outside 0..Count.
int EndIfOutside(int Index, int Count) { return Index < 0 || Index > Count ? Count : Index; }

// A staff or voice move from a place of one part to a place of another.
TCvTreeMove MoveBetween(uint8_t Level, const TCvPart* From, int FromStaff, int FromIndex, const TCvPart* To,
                        int ToStaff, int ToIndex)
{
    return {Level,     From->Piece()->IndexInScore(), From->Index, FromStaff,
            FromIndex, To->Piece()->IndexInScore(),   To->Index,   ToStaff,
            ToIndex};
}

// The start of a move that takes items from one part into another: the
// move's record, the measures of both parts as they stand, then the move.
bool StartMoveBetweenParts(TCvScore& Score, TCvEditFrame& Frame, const TCvTreeMove& Move, TCvPart* From, TCvPart* To)
{
    NeverRaise([&] { Score.SnapshotMove(Frame.Step(), Move); });
    for (TCvPart* part : {From, To})
        for (TCvMeasure* measure : part->Measures()) Frame.Record(measure);
    return Score.MoveTreeEntry(Move);
}

// The slurs a note begins end in the voice Rekey gives their end's key. The
// layout takes an end left outside the part back to the note's own staff,
// in no step, so a move leaves none there.
template <class F> void RekeySlurEnds(TCvItem* Item, F&& Rekey)
{
    if (Item->Kind() != ikNote) return;
    for (TCvItem* attached : static_cast<TCvNote*>(Item)->Items())
        if (attached->Kind() == ikSlur)
            attached->PutU8(LigaBlock::EndVoiceKey,
                            static_cast<uint8_t>(Rekey(attached->GetU8(LigaBlock::EndVoiceKey))));
}

// Every keyed item of a part's measures, and the end of each slur its notes
// begin, gets the key Shift gives it; then the beams are made again.
template <class F> void ShiftKeys(TCvPart* Part, F&& Shift)
{
    for (TCvMeasure* measure : Part->Measures()) {
        ForKeyedItems(measure, [&](TCvItem* Item, uint8_t& Key) {
            Key = static_cast<uint8_t>(Shift(Item, Key));
            RekeySlurEnds(Item, [&](int End) { return Shift(Item, End); });
            return true;
        });
        measure->UpdateBeams(0, true);
    }
}

// The end of a move into another owner, also when it raises: the layout,
// the cursor shown where it now stands, OnChanged and the view's event.
template <class F, class E> void FinishMove(TCvScore& Score, TCvScoreView& View, F&& Change, E&& Event)
{
    View.ShowCursor(false);
    TryFinally(
        [&] {
            Change();
            Score.Recalculate(0);
            Score.InvalidateWindows();
        },
        [&] {
            View.ScrollToCursor(-1, false);
            View.UpdateRuleMarkers();
            View.ShowCursor(true);
            Score.Changed();
            Event();
        });
}

} // namespace

bool TCvScore::MoveTreeEntry(const TCvTreeMove& Move)
{
    if (Move.Level == TCvTreeMove::tlPiece) {
        if (!CvLists::Move(FPieces, Move.From, Move.To)) return false;
        CvLists::Renumber(FPieces);
        return true;
    }
    TCvPiece* fromPiece = GetPiece(Move.FromPiece);
    TCvPiece* toPiece = GetPiece(Move.ToPiece);
    if (!fromPiece || !toPiece) return false;
    if (Move.Level == TCvTreeMove::tlPart) {
        if (fromPiece == toPiece) return fromPiece->MovePartEntry(Move.From, Move.To);
        TCvPart* part = fromPiece->GetPart(Move.From);
        if (!part || Move.To < 0 || Move.To > toPiece->PartCount()) return false;
        fromPiece->RemovePart(part);
        part->SetPiece(toPiece);
        toPiece->InsertPart(part, Move.To);
        // Its items' elements are in the records of the piece it left.
        ForgetPlacements(*part);
        for (const TCvMeasure* measure : part->Measures()) ForgetPlacements(*measure);
        // The project tree lists its staves and voices again.
        for (TCvStaff* staff : part->Staves()) {
            DoAddItem(staff, nullptr);
            for (TCvVoice* voice : staff->Voices()) DoAddItem(voice, voice->Staff() == staff ? nullptr : staff);
        }
        return true;
    }
    TCvPart* fromPart = fromPiece->GetPart(Move.FromPart);
    TCvPart* toPart = toPiece->GetPart(Move.ToPart);
    if (!fromPart || !toPart) return false;
    if (Move.Level == TCvTreeMove::tlStaff) {
        if (fromPart == toPart) return fromPart->MoveStaffEntry(Move.From, Move.To);
        TCvStaff* staff = fromPart->GetStaff(Move.From);
        if (!staff || Move.To < 0 || Move.To > toPart->StaffCount()) return false;
        fromPart->RemoveStaff(staff);
        staff->SetPart(toPart);
        toPart->InsertStaff(staff, Move.To);
        for (TCvVoice* voice : staff->Voices()) DoAddItem(voice, voice->Staff() == staff ? nullptr : staff);
        toPart->RenumberStaves();
        fromPart->RebuildVoiceList(false);
        toPart->RebuildVoiceList(false);
        return true;
    }
    TCvStaff* fromStaff = fromPart->GetStaff(Move.FromStaff);
    TCvStaff* toStaff = toPart->GetStaff(Move.ToStaff);
    if (!fromStaff || !toStaff) return false;
    if (fromStaff == toStaff) return fromStaff->MoveVoiceEntry(Move.From, Move.To);
    TCvVoice* voice = fromStaff->GetVoice(Move.From);
    if (!voice || voice->Staff() != fromStaff || Move.To < 0 || Move.To > toStaff->VoiceCount()) return false;
    fromStaff->RemoveVoice(voice);
    voice->SetStaff(toStaff);
    toStaff->InsertVoice(voice, Move.To);
    return true;
}

namespace {

// The course every move within a list shares: the step with the move's
// record and the measures of the part (for staves and voices), the move,
// the cursor on the moved entry, and the follow-up on every path.
template <class R> void MoveAtCursor(TCvScore& Score, uint8_t Level, int Count, int32_t& CursorIndex, int Delta,
                                     TCvPart* Part, R&& Renumber)
{
    TCvEditFrame frame(Score, ukReorder, false);
    TCvScoreView* view = frame.View();
    if (!view) return;
    const int old = CursorIndex;
    if (old < 0 || old >= Count) return;
    const int now = Clamped(old, Delta, Count);
    if (now == old) return;
    TCvTreeMove move{Level, view->FCursorPiece, view->FCursorPart, view->FCursorStaff,
                     old,   view->FCursorPiece, view->FCursorPart, view->FCursorStaff,
                     now};
    NeverRaise([&] { Score.SnapshotMove(frame.Step(), move); });
    if (Part)
        for (TCvMeasure* measure : Part->Measures()) frame.Record(measure);
    if (!Score.MoveTreeEntry(move)) return;
    view->ShowCursor(false);
    TryFinally(
        [&] {
            Renumber(old, now);
            CursorIndex = now;
            Score.Recalculate(0);
            Score.InvalidateWindows();
        },
        [&] {
            view->ScrollToCursor(-1, false);
            view->UpdateRuleMarkers();
            view->ShowCursor(true);
            Score.Changed();
            if (Score.OnItemMoved) {
                TObject* moved = nullptr;
                switch (Level) {
                case TCvTreeMove::tlPiece: moved = Score.ActivePiece(); break;
                case TCvTreeMove::tlPart: moved = Score.ActivePart(); break;
                case TCvTreeMove::tlStaff: moved = Score.ActiveStaff(); break;
                default: moved = Score.ActiveVoice(); break;
                }
                Score.OnItemMoved(moved, nullptr);
            }
        });
}

} // namespace

void TCvScore::MovePiece(int32_t Delta)
{
    TCvScoreView* view = ActiveWindow();
    if (!view) return;
    MoveAtCursor(*this, TCvTreeMove::tlPiece, PieceCount(), view->FCursorPiece, Delta, nullptr, [](int, int) {});
}

void TCvScore::MovePart(int32_t Delta)
{
    TCvScoreView* view = ActiveWindow();
    TCvPiece* piece = ActivePiece();
    if (!view || !piece) return;
    MoveAtCursor(*this, TCvTreeMove::tlPart, piece->PartCount(), view->FCursorPart, Delta, nullptr, [](int, int) {});
}

void TCvScore::MoveStaff(int32_t Delta)
{
    TCvScoreView* view = ActiveWindow();
    TCvPart* part = ActivePart();
    if (!view || !part) return;
    MoveAtCursor(*this, TCvTreeMove::tlStaff, part->StaffCount(), view->FCursorStaff, Delta, part,
                 [&](int Old, int New) {
                     ForKeyedItems(part, [&](TCvItem*, uint8_t& Key) {
                         Key = static_cast<uint8_t>(Renumbered(Key >> 4, Old, New) << 4 | (Key & 0x0F));
                         return true;
                     });
                     MoveStaffVoiceBytes(part, Old, New);
                 });
}

void TCvScore::MoveVoice(int32_t Delta)
{
    TCvScoreView* view = ActiveWindow();
    TCvPart* part = ActivePart();
    TCvStaff* staff = ActiveStaff();
    if (!view || !part || !staff) return;
    const int s = staff->Index;
    MoveAtCursor(*this, TCvTreeMove::tlVoice, staff->VoiceCount(), view->FCursorVoice, Delta, part,
                 [&](int Old, int New) {
                     const int clef = view->ClefOffset(-1, -1, -1, -1);
                     for (TCvMeasure* measure : part->Measures())
                         ForKeyedItems(measure, [&](TCvItem* Item, uint8_t& Key) {
                             // Only the moved staff's items: the other staves keep their voices.
                             // Every item keeps its voice, the staff's own marks too.
                             if ((Key >> 4) != s) return true;
                             Key = static_cast<uint8_t>(s << 4 | Renumbered(Key & 0x0F, Old, New));
                             Item->PutU8(static_cast<size_t>(VoiceKeyOffset(Item->Kind())), Key);
                             PlaceByVoice(Item, *staff, clef);
                             return true;
                         });
                 });
}

void TCvScore::MovePartToPiece(TCvPiece* Target, int32_t Index)
{
    TCvEditFrame frame(*this, ukReorder, false);
    TCvScoreView* view = frame.View();
    TCvPart* part = ActivePart();
    if (!view || !part || !Target) return;
    TCvPiece* from = part->Piece();
    const int index = EndIfOutside(Index, Target->PartCount() - (Target == from ? 1 : 0));
    if (Target == from && index == part->Index) return;
    const TCvTreeMove move{
        TCvTreeMove::tlPart, from->IndexInScore(), 0, 0, part->Index, Target->IndexInScore(), 0, 0, index};
    NeverRaise([&] { SnapshotMove(frame.Step(), move); });
    if (!MoveTreeEntry(move)) return;
    FinishMove(
        *this, *view,
        [&] {
            view->FCursorPiece = Target->IndexInScore();
            view->FCursorPart = part->Index;
        },
        [&] {
            if (OnItemMoved) OnItemMoved(part, nullptr);
        });
}

void TCvScore::MoveStaffToPart(TCvPart* Target, int32_t Index)
{
    TCvEditFrame frame(*this, ukReorder, false);
    TCvScoreView* view = frame.View();
    TCvStaff* staff = ActiveStaff();
    if (!view || !staff || !Target) return;
    TCvPart* from = staff->Part();
    const int s = staff->Index;
    // Its own part: a move within the list, to the end for an index outside it.
    if (Target == from) {
        MoveStaff(EndIfOutside(Index, from->StaffCount() - 1) - s);
        return;
    }
    const int index = EndIfOutside(Index, Target->StaffCount());
    const TCvTreeMove move = MoveBetween(TCvTreeMove::tlStaff, from, 0, s, Target, 0, index);
    if (!StartMoveBetweenParts(*this, frame, move, from, Target)) return;
    FinishMove(
        *this, *view,
        [&] {
            view->FCursorPiece = Target->Piece()->IndexInScore();
            view->FCursorPart = Target->Index;
            view->FCursorStaff = index;
            // The target's staves from the new one on move down a place.
            ShiftKeys(Target, [&](TCvItem*, int Key) { return (Key >> 4) >= index ? Key + 16 : Key; });
            for (int i = from->MeasureCount(); i < Target->MeasureCount(); ++i)
                CarryStaffVoiceByte(nullptr, s, Target->GetMeasure(i), index);
            for (int i = 0; i < from->MeasureCount(); ++i) {
                TCvMeasure* source = from->GetMeasure(i);
                TCvMeasure* target = NeedPartMeasure(frame, Target, i);
                if (!target) break;
                CarryStaffVoiceByte(source, s, target, index);
                std::vector<TCvItem*> taken;
                for (int n = source->ItemCount() - 1; n >= 0; --n) {
                    TCvItem* item = source->GetItem(n);
                    const int offset = VoiceKeyOffset(item->Kind());
                    if (offset < 0) continue;
                    const uint8_t key = item->GetU8(static_cast<size_t>(offset));
                    // A slur's end on a staff of the other part ends on its note's staff.
                    if ((key >> 4) == s) {
                        const auto moved = static_cast<uint8_t>(index * 16 + (key & 0x0F));
                        item->PutU8(static_cast<size_t>(offset), moved);
                        RekeySlurEnds(item,
                                      [&](int End) { return (End >> 4) == s ? index * 16 + (End & 0x0F) : moved; });
                        source->UnregisterItem(item);
                        taken.push_back(item);
                    } else {
                        const auto kept = static_cast<uint8_t>((key >> 4) > s ? key - 16 : key);
                        item->PutU8(static_cast<size_t>(offset), kept);
                        RekeySlurEnds(item, [&](int End) {
                            return (End >> 4) == s ? kept : (End >> 4) > s ? End - 16 : End;
                        });
                    }
                }
                InsertAtTheirTime(*this, target, taken);
                source->UpdateBeams(0, true);
                target->UpdateBeams(0, true);
            }
        },
        [&] { view->DoActiveChanged(ActiveStaff()); });
}

void TCvScore::MoveVoiceToStaff(TCvStaff* Target, int32_t Index)
{
    TCvEditFrame frame(*this, ukReorder, false);
    TCvScoreView* view = frame.View();
    TCvVoice* voice = ActiveVoice();
    if (!view || !voice || !Target || voice->Staff() != ActiveStaff()) return;
    TCvStaff* staff = voice->Staff();
    TCvPart* from = staff->Part();
    TCvPart* to = Target->Part();
    const int s = staff->Index, v = voice->Index, t = Target->Index;
    // Its own staff: a move within the list, to the end for an index outside it.
    if (Target == staff) {
        MoveVoice(EndIfOutside(Index, staff->VoiceCount() - 1) - v);
        return;
    }
    const int index = EndIfOutside(Index, Target->VoiceCount());
    const TCvTreeMove move = MoveBetween(TCvTreeMove::tlVoice, from, s, v, to, t, index);
    if (!StartMoveBetweenParts(*this, frame, move, from, to)) return;
    FinishMove(
        *this, *view,
        [&] {
            view->FCursorPiece = to->Piece()->IndexInScore();
            view->FCursorPart = to->Index;
            view->FCursorStaff = t;
            view->FCursorVoice = index;
            const int clef = view->ClefOffset(-1, -1, -1, -1);
            // The target's voices from the new one on move down a place.
            ShiftKeys(to, [&](TCvItem*, int Key) { return (Key >> 4) == t && (Key & 0x0F) >= index ? Key + 1 : Key; });
            // A slur's end goes with the moved voice, or up a place behind it;
            // one that would be left in the other part ends on its note's voice.
            const auto slurEnd = [&](int End, int Own, bool Stays) {
                const bool reachable = Stays || from == to;
                if ((End >> 4) != s) return reachable ? End : Own;
                const int w = End & 0x0F;
                if (w == v) return from == to ? t * 16 + index : Own;
                return reachable ? (w > v ? End - 1 : End) : Own;
            };
            for (int i = 0; i < from->MeasureCount(); ++i) {
                TCvMeasure* source = from->GetMeasure(i);
                TCvMeasure* target = NeedPartMeasure(frame, to, i);
                if (!target) break;
                std::vector<TCvItem*> taken;
                for (int n = source->ItemCount() - 1; n >= 0; --n) {
                    TCvItem* item = source->GetItem(n);
                    const int at = VoiceKeyOffset(item->Kind());
                    if (at < 0) continue;
                    const auto offset = static_cast<size_t>(at);
                    const uint8_t key = item->GetU8(offset);
                    if ((key >> 4) != s) {
                        RekeySlurEnds(item, [&](int End) { return slurEnd(End, key, true); });
                        continue;
                    }
                    if ((key & 0x0F) == v && !HasFamily(item->Kind(), kfVoiceItem)) {
                        // The staff's own marks stay, with a voice the staff still has.
                        item->PutU8(offset, static_cast<uint8_t>(s * 16));
                    } else if ((key & 0x0F) == v) {
                        const int moved = t * 16 + index;
                        item->PutU8(offset, static_cast<uint8_t>(moved));
                        RekeySlurEnds(item, [&](int End) { return slurEnd(End, moved, false); });
                        if (from != to) {
                            source->UnregisterItem(item);
                            taken.push_back(item);
                        }
                    } else {
                        const int kept = (key & 0x0F) > v ? key - 1 : key;
                        item->PutU8(offset, static_cast<uint8_t>(kept));
                        RekeySlurEnds(item, [&](int End) { return slurEnd(End, kept, true); });
                    }
                }
                if (from != to) {
                    InsertAtTheirTime(*this, target, taken);
                    // What stays on the old staff stands by its voices there.
                    for (TCvItem* item : source->Items())
                        if ((item->Kind() == ikNote || item->Kind() == ikPause) && CvRhythm::Key(*item) >> 4 == s)
                            PlaceByVoice(item, *staff, clef);
                }
                for (TCvItem* item : target->Items())
                    if ((item->Kind() == ikNote || item->Kind() == ikPause) && CvRhythm::Key(*item) >> 4 == t)
                        PlaceByVoice(item, *Target, clef);
                source->UpdateBeams(0, true);
                target->UpdateBeams(0, true);
            }
        },
        [&] { view->DoActiveChanged(ActiveVoice()); });
}
