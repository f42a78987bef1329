#include "platform/CaseFold.h"
#include "score/model/CalcItem.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/TermRecord.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// TCvNote::LayoutByte: no tie carries out of the note.
constexpr uint8_t nrNoTieCarry = 0x08;

// An entry is a 16-bit index in the records, and replays nested in replays
// can multiply without end: the order stops at these limits.
constexpr int MaxPlays = 65535;
constexpr int MaxReplayDepth = 64;
constexpr int MaxSteps = 1 << 22; // measures walked, played or skipped

const TCvTermRecord* TermOf(const TCvItem& Item)
{
    if (Item.Kind() == ikInscription)
        if (auto* lyric = dynamic_cast<const TCvLyric*>(&Item)) return lyric->Term();
    if (Item.Kind() == ikUserSymbol)
        if (auto* mark = dynamic_cast<const TCvMark*>(&Item)) return mark->Term();
    return nullptr;
}

int MultiRestCount(const TCvItem& Item) { return Item.GetU16(MarkBlock::Length); }

bool VoltaPlays(const TCvMeasureLayout& R, int Pass)
{
    if (!R.VoltaItem) return true;
    auto* volta = dynamic_cast<const TCvMark*>(R.VoltaItem);
    return volta && CvEditor::MatchPassNumber(*volta, Pass + 1) == 0;
}

// Builds one piece's play order into fresh lists.
class TPlayOrderBuilder {
public:
    TPlayOrderBuilder(TCvPiece& Piece, double& ScoreTime)
        : FPiece(Piece),
          FScoreTime(ScoreTime),
          FSeparated(Piece.SeparatedStaves() == 1)
    {
        FCount = std::min<int>(Piece.RealMeasureCount, static_cast<int>(Piece.MeasureLayouts.size()));
        FStartTimes.assign(FCount, -1);
        FPlayEntries.assign(FCount, 0);
    }

    void Build()
    {
        for (int m = 0; m < FCount && !FFull; ++m)
            if (!VisitMeasure(m)) break;
    }

    std::vector<TCvPlayEntry> Plays;
    double PieceTime = 0;
    std::vector<double> FStartTimes; // -1: not visited
    std::vector<uint16_t> FPlayEntries;

    double Clock() const { return FSeparated ? PieceTime : FScoreTime; }

private:
    TCvPiece& FPiece;
    double& FScoreTime;
    bool FSeparated;
    int FCount = 0;
    int16_t FPass = 0;
    int FDepth = 0;
    bool FFull = false; // a limit was reached: the order ends here
    int FSteps = 0;

    TCvMeasureLayout& Record(int m) const { return *FPiece.MeasureLayouts[m]; }

    void AddPlay(const TCvMeasureLayout& M)
    {
        if (static_cast<int>(Plays.size()) >= MaxPlays) {
            FFull = true;
            return;
        }
        TCvPlayEntry& e = Plays.emplace_back();
        e.Measure = M.Index;
        e.Pass = static_cast<uint8_t>(FPass & 0xFF);
        if (FSeparated) {
            e.StartTime = PieceTime;
        } else {
            e.StartTime = FScoreTime;
            FScoreTime += M.Duration;
        }
        PieceTime += M.Duration;
    }

    void AddRestPlays(const TCvMeasureLayout& M, const TCvItem& Item)
    {
        const int count = MultiRestCount(Item);
        for (int k = 1; k < count && !FFull; ++k) AddPlay(M);
    }

    bool VisitMeasure(int m)
    {
        TCvMeasureLayout& M = Record(m);
        FStartTimes[m] = Clock();
        if (VoltaPlays(M, FPass)) {
            AddPlay(M);
            if (!FFull) FPlayEntries[m] = static_cast<uint16_t>(Plays.size() - 1);
        }
        return ApplyColumnMarks(m) && !FFull;
    }

    int JumpTarget(int m, const TCvTermRecord& Term) const
    {
        if (Term.Mode == 0) return 0;
        if (Term.Mode == 1) {
            for (int t = 0; t < m; ++t)
                if (Record(t).Number >= Term.Value) return t;
            return m;
        }
        return FindLabelBack(m, Term.Data);
    }

    bool ApplyColumnMarks(int m)
    {
        TCvMeasureLayout& M = Record(m);
        bool result = true;
        const std::vector<TCvItem*> marks = M.ColumnMarks;
        for (TCvItem* item : marks) {
            if (FFull) break;
            const TCvTermRecord* term = TermOf(*item);
            switch (item->Kind()) {
            case ikInscription:
            case ikUserSymbol:
                if (term && term->TermKind == tkJumpBack) {
                    const int target = JumpTarget(m, *term);
                    FPass = -1;
                    result = PlayRange(item, target, m) && result;
                } else if (term && term->TermKind == tkStop && item->Kind() == ikInscription &&
                           FPass >= term->Value - 1) {
                    result = false;
                }
                break;
            case ikMultiRest: AddRestPlays(M, *item); break;
            case ikDaCapo:
                FPass = -1;
                result = PlayRange(item, FindMarkBack(m, 0), m) && result;
                break;
            case ikDalSegno:
                FPass = -1;
                result = PlayRange(item, FindMarkBack(m, ikSegno), m) && result;
                break;
            case ikBeginRepeat:
                if (FPass > 0) --FPass;
                break;
            case ikEndRepeat: result = PlayRange(item, FindRepeatStart(m), m) && result; break;
            case ikDoubleBar:
            case ikFinalBar: FPass = 0; break;
            default: break;
            }
        }
        return result;
    }

    // Replays measures From..To; false when a stop was met.
    bool PlayRange(const TCvItem* Trigger, int From, int To)
    {
        ++FPass;
        bool result = true;
        if (To < From || FDepth >= MaxReplayDepth) return result;
        ++FDepth;
        bool skipping = false;
        for (int r = From; r <= To && !FFull; ++r) {
            if (++FSteps > MaxSteps) {
                FFull = true;
                break;
            }
            TCvMeasureLayout& R = Record(r);
            if (R.CodaItem) skipping = !skipping;
            if (!skipping && VoltaPlays(R, FPass)) AddPlay(R);
            for (TCvItem* item : R.ColumnMarks) {
                if (FFull) break;
                const TCvTermRecord* term = TermOf(*item);
                if (item->Kind() == ikInscription && term && term->TermKind == tkStop && FPass >= term->Value - 1)
                    result = false;
                else if (item->Kind() == ikMultiRest)
                    AddRestPlays(R, *item);
                else if (item->Kind() == ikEndRepeat && item != Trigger && item->Owner() != Trigger->Owner())
                    PlayRange(item, FindRepeatStart(r), r);
            }
            if (!result) break;
        }
        --FDepth;
        return result;
    }

    int FindRepeatStart(int From) const
    {
        int depth = 0;
        for (int m = From; m >= 0; --m) {
            for (const TCvItem* item : Record(m).ColumnMarks) {
                if (item->Kind() == ikBeginRepeat) {
                    if (depth == 0) return m;
                    --depth;
                } else if (item->Kind() == ikEndRepeat && m < From) {
                    ++depth;
                }
            }
        }
        return 0;
    }

    int FindMarkBack(int From, int Kind) const
    {
        for (int m = From; m >= 0; --m)
            for (const TCvItem* item : Record(m).ColumnMarks)
                if (item->Kind() == Kind) return m;
        return 0;
    }

    int FindLabelBack(int From, const std::string& Text) const
    {
        for (int m = From; m >= 0; --m)
            for (const TCvItem* item : Record(m).ColumnMarks)
                if (item->Kind() == ikInscription)
                    if (auto* lyric = dynamic_cast<const TCvLyric*>(item))
                        if (!lyric->Lines().empty() && AnsiSameText(lyric->Lines().front(), Text)) return m;
        return 0;
    }
};

int Semitone(uint8_t PitchByte)
{
    static constexpr int steps[7] = {0, 2, 4, 5, 7, 9, 11};
    return steps[(PitchByte & 0x0F) % 7] + (PitchByte >> 4) * 12;
}

const TCvMeasure* MeasureOf(const TCvItem& Item) { return dynamic_cast<const TCvMeasure*>(Item.Owner()); }

// The arc of tie T of RA drawn again at the start of RB, where the play order
// jumps; an arc made by an earlier build of the same layout is reused.
void AddTieContinuation(TCvScore& Score, const TCvMeasureLayout& RA, TCvMeasureLayout& RB, TCvCalcItem& T)
{
    TCvLayoutSystem* system = RB.System;
    if (!system || !system->Page || system->FirstRow >= system->Page->Rows.size()) return;
    TCvLayoutRow* row = system->Page->Rows[system->FirstRow].get();
    TCvItem* tie = T.Item;
    TCvCalcItem* L = nullptr;
    for (int k = 0; k < RB.CalcCount && !L; ++k)
        if (RB.CalcItems[k].Item == tie && RB.CalcItems[k].Next == &T) L = &RB.CalcItems[k];
    if (!L) L = Score.NewMeasureElement(RB, tie, true, row->Staff);
    L->Next = &T;
    tie->SetPlacement(L);
    L->Row = row;
    L->StaffScale = static_cast<uint8_t>(row->Staff && row->Staff->Scale() ? row->Staff->Scale() : 100);
    L->FirstRow = L->LastRow = row->Staff ? row->Staff->RowIndex : 0;
    const int firstSlot = RB.Slots.empty() ? 0 : RB.Slots[0];
    const int y = RB.TopY + T.Box2.Bottom - RA.TopY;
    L->Box2 = {RB.Left, y, RB.Left + firstSlot + tie->GetI16(LigaBlock::EndX), y};
    L->Box.Top = RB.TopY + T.Box.Top - RA.TopY;
    L->Box.Bottom = RB.TopY + T.Box.Bottom - RA.TopY;
    L->Box.Left = L->Box2.Left - (T.Box.Left < T.Box2.Left ? T.Box2.Left - T.Box.Left : 0);
    L->Box.Right = L->Box2.Right + (T.Box.Right > T.Box2.Right ? T.Box.Right - T.Box2.Right : 0);
}

// A tie of A that reaches A's end, and the note it leaves.
struct TTieEnd {
    TCvCalcItem* Tie;
    const TCvNote* Note;
    const TCvPart* Part;
    int Semitone;
    uint8_t VoiceKey;
};

// A note at the start of B that continues a tie from the end of A sounds on
// without being struck again; where the play order jumps, the tie's arc is
// drawn again at the start of B. True when a note of B changed.
bool CarryTies(TCvScore& Score, const TCvMeasureLayout& RA, TCvMeasureLayout& RB, std::vector<TTieEnd>& Ends)
{
    if (RA.Ties.empty() || RB.CalcCount == 0) return false;
    // What a tie's note offers does not change while B is walked: it is read once.
    Ends.clear();
    for (TCvCalcItem* T : RA.Ties) {
        if (!T->Item) continue;
        auto* N = dynamic_cast<TCvNote*>(T->Item->Owner() ? T->Item->Owner()->AsItem() : nullptr);
        if (!N || (N->LayoutByte & nrNoTieCarry) ||
            N->GetU16(NoteBlock::Position) + N->GetU16(NoteBlock::Duration) != RA.Length)
            continue;
        const TCvMeasure* ma = MeasureOf(*N);
        if (!ma) continue;
        Ends.push_back({T, N, ma->Part(), Semitone(N->GetU8(NoteBlock::Pitch)), N->GetU8(NoteBlock::VoiceKey)});
    }
    if (Ends.empty()) return false;
    const bool jump = RB.Index != RA.Index + 1;
    const int count = RB.CalcCount; // continuations are appended past these
    bool changed = false;
    for (int k = 0; k < count; ++k) {
        const TCvCalcItem& P = RB.CalcItems[k];
        if (P.Role != prItem || !P.Item || P.Item->Kind() != ikNote || P.Item->GetU16(NoteBlock::Position) != 0)
            continue;
        auto* note = dynamic_cast<TCvNote*>(P.Item);
        if (!note) continue;
        const uint8_t voice = note->GetU8(NoteBlock::VoiceKey);
        const int semitone = Semitone(note->GetU8(NoteBlock::Pitch));
        const TCvMeasure* mb = MeasureOf(*note);
        // A note that shows an accidental of its own sounds what it shows: no
        // tie carries another pitch into it.
        bool shown = false;
        for (const TCvItem* item : note->Items()) shown = shown || item->Kind() == ikAccidental;
        for (const TTieEnd& e : Ends) {
            if (e.VoiceKey != voice || e.Semitone != semitone || !mb || e.Part != mb->Part()) continue;
            if (shown && note->MidiPitch != e.Note->MidiPitch) continue;
            changed = changed || note->MidiPitch != e.Note->MidiPitch || !(note->State() & isTieContinued) || jump;
            note->MidiPitch = e.Note->MidiPitch;
            note->SetState(note->State() | isTieContinued);
            if (jump) AddTieContinuation(Score, RA, RB, *e.Tie);
        }
    }
    return changed;
}

} // namespace

// Expands repeats, voltas, jumps, codas, stops and multi-measure rests into
// each piece's play order. The lists are built aside and swapped in under
// PlayOrderLock, so a reader holding the lock never sees a half-built order.
int TCvScore::BuildPlayOrder()
{
    double scoreTime = 0;
    for (TCvPiece* piece : FPieces) {
        // Outdated records are not read: the piece keeps the order it has.
        if (piece->OutdatedRecords) {
            if (piece->SeparatedStaves() != 1) scoreTime += piece->PieceTime;
            continue;
        }
        TPlayOrderBuilder b(*piece, scoreTime);
        b.Build();
        const int count = static_cast<int>(b.FStartTimes.size());
        const double clock = b.Clock();
        // An order that runs through the measures one after the other, as the
        // last one did, carries each tie from one measure only: a pair whose
        // measures are as the last carry saw them carries as it did then.
        bool straight = b.Plays.size() == piece->PlayOrder.size();
        for (size_t k = 0; k < b.Plays.size() && straight; ++k)
            straight = b.Plays[k].Measure == piece->PlayOrder[k].Measure &&
                (k == 0 || b.Plays[k].Measure == b.Plays[k - 1].Measure + 1);
        {
            std::lock_guard<std::mutex> lock(PlayOrderLock);
            piece->PlayOrder.swap(b.Plays);
            piece->PlayCount = static_cast<int32_t>(piece->PlayOrder.size());
            piece->PieceTime = b.PieceTime;
            for (int m = 0; m < count; ++m) {
                TCvMeasureLayout& r = *piece->MeasureLayouts[m];
                if (b.FStartTimes[m] >= 0) {
                    r.StartTime = b.FStartTimes[m];
                    r.PlayEntry = b.FPlayEntries[m];
                }
            }
            const int all = std::min<int>(piece->MeasureCount, static_cast<int>(piece->MeasureLayouts.size()));
            for (int m = count; m < all; ++m) piece->MeasureLayouts[m]->StartTime = clock;
            ScoreTime = scoreTime;
        }
        std::vector<TTieEnd> ends;
        bool carried = false; // the last pair changed a note of its second measure
        for (int k = 1; k < piece->PlayCount; ++k) {
            TCvMeasureLayout& ra = *piece->MeasureLayouts[piece->PlayOrder[k - 1].Measure];
            TCvMeasureLayout& rb = *piece->MeasureLayouts[piece->PlayOrder[k].Measure];
            if (straight && ra.TiesCarried && rb.TiesCarried && !carried) continue;
            carried = CarryTies(*this, ra, rb, ends);
        }
        for (const TCvPlayEntry& e : piece->PlayOrder) piece->MeasureLayouts[e.Measure]->TiesCarried = true;
    }
    {
        std::lock_guard<std::mutex> lock(PlayOrderLock);
        ScoreTime = scoreTime;
    }
    return PieceCount();
}
