// Pieces, parts, staves and voices moved within their lists at the active
// view's cursor; the voice keys of the part's items follow staves and voices.

#include "platform/Exception.h"
#include "score/edit/EditFrame.h"
#include "score/edit/KeyedItems.h"
#include "score/edit/UndoStep.h"
#include "score/model/Measure.h"
#include "score/model/OwnedList.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"

#include <algorithm>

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

bool MovesWithVoice(uint8_t Kind)
{
    switch (Kind) {
    case ikNote:
    case ikPause:
    case ikGraceGroup:
    case 40:
    case 41:
    case 111:
    case 112:
    case 143:
    case 173: return true;
    default: return false;
    }
}

} // namespace

bool TCvScore::MoveTreeEntry(const TCvTreeMove& Move)
{
    // Entries move within one list.
    if (Move.FromPiece != Move.ToPiece || (Move.Level >= TCvTreeMove::tlStaff && Move.FromPart != Move.ToPart) ||
        (Move.Level == TCvTreeMove::tlVoice && Move.FromStaff != Move.ToStaff))
        return false;
    if (Move.Level == TCvTreeMove::tlPiece) {
        if (!CvLists::Move(FPieces, Move.From, Move.To)) return false;
        CvLists::Renumber(FPieces);
        return true;
    }
    TCvPiece* piece = GetPiece(Move.FromPiece);
    if (!piece) return false;
    if (Move.Level == TCvTreeMove::tlPart) return piece->MovePartEntry(Move.From, Move.To);
    TCvPart* part = piece->GetPart(Move.FromPart);
    if (!part) return false;
    if (Move.Level == TCvTreeMove::tlStaff) return part->MoveStaffEntry(Move.From, Move.To);
    TCvStaff* staff = part->GetStaff(Move.FromStaff);
    return staff && staff->MoveVoiceEntry(Move.From, Move.To);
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
                     const bool several = staff->VoiceCount() >= 2;
                     const int clef = view->ClefOffset(-1, -1, -1, -1);
                     for (TCvMeasure* measure : part->Measures())
                         ForKeyedItems(measure, [&](TCvItem* Item, uint8_t& Key) {
                             // Only the moved staff's items: the other staves keep their voices.
                             if ((Key >> 4) != s) return true;
                             if (MovesWithVoice(Item->Kind()))
                                 Key = static_cast<uint8_t>(s << 4 | Renumbered(Key & 0x0F, Old, New));
                             const int voice = Key & 0x0F;
                             if (Item->Kind() == ikNote) {
                                 // Tablature: up; one voice: by the pitch against the clef; several: by the voice.
                                 const uint8_t pitch = Item->GetU8(NoteBlock::Pitch);
                                 const bool down = !staff->Tablature() &&
                                     (several ? voice != 0 : (pitch & 15) + (pitch >> 4) * 7 - clef > StemUpLimit);
                                 const uint8_t flags = Item->GetU8(NoteBlock::Flags);
                                 Item->PutU8(NoteBlock::Flags, down ? flags | nfStemDown : flags & ~nfStemDown);
                             } else if (Item->Kind() == ikPause) {
                                 Item->PutI16(PauseBlock::Offset, !several ? 0 : voice != 0 ? RestShift : -RestShift);
                             }
                             return true;
                         });
                 });
}
