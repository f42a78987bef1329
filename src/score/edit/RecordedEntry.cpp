// Notes and rests played on a MIDI keyboard: quantised to the recording grid
// and put into the active part as overwrite entry does, split at bar lines
// into tied pieces. The played timing is kept in the note's playback values.
// A recording run is one undo step; an entry outside recording is one step.

#include "score/edit/Entry.h"
#include "score/edit/SelectionWork.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/RhythmItems.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/Staff.h"
#include "score/model/UndoStep.h"

#include <algorithm>
#include <mutex>
#include <vector>

using namespace CvEntry;
using namespace CvRhythm;

namespace {

enum : uint8_t { lfTieBelow = 16, lfTieAbove = 17 };
constexpr int FirstTupletCode = 85, LastTupletCode = 95;
constexpr int MaxStemAbove = 40;   // 7 * octave + step up to which a lone voice's stem points up
constexpr int LowerHandBelow = 29; // 7 * octave + step below which two hands put a note on the lower staff

// X rounded to the nearest multiple of G, a half to the even multiple.
int NearestMultiple(int X, int G)
{
    if (X <= 0) return 0;
    int n = X / G;
    const int r = X % G;
    if (2 * r > G || (2 * r == G && n % 2 == 1)) ++n;
    return n * G;
}

// An event on the recording grid.
struct TQuantised {
    int Time = 0;   // where it goes
    int Value = 0;  // written length D
    int Length = 0; // length with dots d
    int Offset = 0; // played minus quantised time, never below 0
    int Trim = 0;   // played minus quantised length
};

TQuantised Quantise(const TCvScore& Score, const TCvScoreView::TRecordFlags& Flags, int Time, int Duration,
                    const std::vector<int>* Modifiers, bool PlaceRestFree)
{
    const int G = std::max<int>(Score.FRecordQuantize, 1);
    TQuantised Q;
    Q.Time = static_cast<uint16_t>(NearestMultiple(Time, G));
    if (Flags.Recording && !Flags.Metronome) {
        Q.Value = G;
        if (PlaceRestFree) Q.Time = Time;
    } else {
        Q.Value = std::max(NearestMultiple(Duration, G), G);
        Q.Offset = std::max(Time - Q.Time, 0);
        Q.Trim = Duration - Q.Value;
    }
    const int D = Q.Value;
    Q.Length = D;
    if (Modifiers)
        for (int code : *Modifiers) {
            if (code == 45)
                Q.Length = D + D / 2;
            else if (code == 46)
                Q.Length = D + D / 2 + D / 4;
        }
    return Q;
}

// The first note, rest or slash item of M that does not stand before (T, Key).
TCvItem* FirstFrom(const TCvMeasure& M, int T, int Key)
{
    const bool all = AllVoices(M);
    for (TCvItem* item : M.Items()) {
        if (!TakesTime(item)) continue;
        const int s = Start(*item);
        if (s < T || (s == T && !all && CvRhythm::Key(*item) < Key)) continue;
        return item;
    }
    return nullptr;
}

bool AtSlot(const TCvMeasure& M, const TCvItem& Item, int T, int Key)
{
    return Start(Item) == T && (AllVoices(M) || CvRhythm::Key(Item) == Key);
}

// Frees the rest or slash item of that length at the slot, or clears the
// span; also without a slot, where a rest that began earlier may reach into it.
void MakeRoom(TCvMeasure& M, TCvItem* Slot, int T, int Key, int d)
{
    if (Slot && AtSlot(M, *Slot, T, Key) &&
        ((IsRest(Slot) && Notated(*Slot) == d) || (IsSlash(Slot) && Duration(*Slot) == d)))
        delete Slot;
    else
        M.ClearRange(Key, T, d);
}

// Puts the length Q.Length at Q.Time of measure Index into pieces: one when it
// fits and may stand whole (Whole), else the largest values
// that fit up to the bar line and the next beat, dotted where they can be,
// tied, measure by measure. Piece(M, t, D, d, Rem, Codes)
// enters one piece and gives the length it took; Leave(M) runs on a measure
// that the pieces fill to its end. Codes carries only the piece's own dot.
template <class N, class P, class F> void PutPieces(N&& Need, TCvMeasure* M, int Index, int q, int D, int d, int L,
                                                    int b, bool Whole, std::vector<int>* Modifiers, P&& Piece,
                                                    F&& Leave)
{
    if (q + d <= L && Whole) {
        Piece(*M, q, D, d, d, Modifiers);
        return;
    }
    std::vector<int> none;
    std::vector<int>* codes = Modifiers ? Modifiers : &none;
    for (int code : {45, 46, 47}) RemoveCode(codes, code);
    int rem = d;
    auto next = [&] {
        M = Need(++Index);
        q = 0;
        return M && MeasureTime(*M, L, b);
    };
    while (rem > 0) {
        if (q >= L && !next()) return;
        const int p = SplitValue(rem, q, L);
        if (p == 0) return;
        const int nextBeat = (q / b + 1) * b;
        int piece = p, dot = 0;
        // 1.75 and 1.5 times the value, compared in quarters and halves.
        if (4 * q + 7 * p < 4 * L && 7 * p <= 4 * rem && 4 * q + 7 * p < 4 * nextBeat) {
            piece = p + p / 2 + p / 4;
            dot = 46;
        } else if (2 * q + 3 * p < 2 * L && 3 * p <= 2 * rem && 2 * q + 3 * p < 2 * nextBeat) {
            piece = p + p / 2;
            dot = 45;
        }
        if (dot) codes->push_back(dot);
        piece = Piece(*M, q, p, piece, rem, codes);
        if (dot) RemoveCode(codes, dot);
        rem -= piece;
        if (q + piece < L)
            q += piece;
        else {
            Leave(*M);
            // A piece that ends at the bar line with nothing left makes no measure after it.
            if (rem > 0 && !next()) return;
        }
    }
}

// The voice key a recorded note goes to.
int RecordedKey(TCvScore& Score, const TCvScoreView& View, int Octave, int Step)
{
    const TCvPart* part = Score.ActivePart();
    if (Score.FRecordTwoHands && part && part->StaffCount() == 2) return 7 * Octave + Step < LowerHandBelow ? 16 : 0;
    return View.FCursorStaff * 16 + View.FCursorVoice;
}

struct TRecordedNote {
    TCvScore& Score;
    TCvPart& Part;
    int Key, Octave, Step, Offset;
    uint8_t Velocity, HeadStyle;
    bool Trim;
};

// One note (or one tied piece) at t; the length it took, which a chord it
// joins decides.
TCvNote* NoteStep(const TRecordedNote& A, TCvMeasure& M, int t, int D, int& d, int Rem, int L,
                  const std::vector<int>* Modifiers)
{
    TCvScore& score = A.Score;
    const TCvStaff* staff = A.Part.GetStaff(A.Key / 16);
    uint8_t stem = 0;
    if (staff && staff->VoiceCount() > 1)
        stem = A.Key % 16 != 0 ? nfStemDown : 0;
    else if (7 * A.Octave + A.Step > MaxStemAbove)
        stem = nfStemDown;

    const int piece = d; // a later piece follows: tied, whatever a chord makes of d
    bool chord = false;
    TCvItem* slot = FirstFrom(M, t, A.Key);
    if (slot && IsNote(slot) && AtSlot(M, *slot, t, A.Key)) {
        SetNoteFlags(*slot, nfChord, 0);
        chord = true;
        d = Duration(*slot);
        stem = NoteFlags(*slot) & nfStemDown;
    } else
        MakeRoom(M, slot, t, A.Key, d);

    auto* note = static_cast<TCvNote*>(M.NewUnlistedItem(ikNote));
    note->PutU8(NoteBlock::Pitch, static_cast<uint8_t>(A.Octave * 16 + A.Step));
    note->PutU8(NoteBlock::VoiceKey, static_cast<uint8_t>(A.Key));
    note->PutU8(NoteBlock::Velocity, A.Velocity);
    SetStart(*note, t);
    SetLengths(*note, D, d);
    note->PutU8(NoteBlock::HeadStyle, A.HeadStyle);
    note->PutU8(NoteBlock::Flags, static_cast<uint8_t>(stem | (chord ? nfChord : 0)));
    note->PutU32(NoteBlock::Color, score.TextColor);
    note->PutU8(NoteBlock::ScoreByte, static_cast<uint8_t>(score.SymbolFontIndex));
    if (!A.Trim) note->PutI16(NoteBlock::PlayOffset, static_cast<int16_t>(A.Offset));
    M.InsertItem(std::clamp(score.FindItemInsertIndex(&M, A.Key, 0, t), 0, M.ItemCount()), note);
    CvSelection::SetFlagCount(*note, d);
    if (chord) M.SortChord(A.Key, t, true);

    bool own = false;
    const uint8_t mode = BeamingMode(score, M, own);
    if (mode > 1)
        M.JoinNote(note, 0);
    else if (mode == 1 && (own || t + d < L))
        SetJoinBits(*note, jbJoin, 0);

    if (Rem - piece > 0) AttachLiga(score, *note, (NoteFlags(*note) & nfStemDown) ? lfTieBelow : lfTieAbove);
    std::vector<int> codes;
    if (Modifiers)
        for (int code : *Modifiers)
            if (code == 45 || code == 46 || (code >= 50 && code <= 56) || (code >= 143 && code <= 147))
                codes.push_back(code);
    ApplyCodes(score, M, *note, &codes, chord);
    return note;
}

// One rest (or one piece of it) at t. What the voice has in the span goes,
// the notes of a chord at t with it.
void RestStep(TCvScore& Score, TCvMeasure& M, int t, int D, int d, int Key, const std::vector<int>* Modifiers)
{
    M.ClearRange(Key, t, d);
    auto* rest = static_cast<TCvPause*>(M.NewUnlistedItem(ikPause));
    SetStart(*rest, t);
    SetLengths(*rest, D, d);
    rest->PutU8(PauseBlock::VoiceKey, static_cast<uint8_t>(Key));
    rest->PutU32(PauseBlock::Color, Score.TextColor);
    rest->PutU8(PauseBlock::FontIndex, static_cast<uint8_t>(Score.SymbolFontIndex));
    M.InsertItem(std::clamp(Score.FindItemInsertIndex(&M, Key, 0, t), 0, M.ItemCount()), rest);
    if (Modifiers)
        for (int code : *Modifiers)
            if (code == 45 || code == 46) AttachMark(Score, *rest, ikDots, 0, code - 45, false);
}

// Whether a quantised value D goes in as one piece: on a grid of note values
// (8 to 512 ticks) three or five grid units are no note value and are split;
// a tuplet's value stands as it is.
bool StandsWhole(const TCvScore& Score, int D, bool Tuplet)
{
    const int G = Score.FRecordQuantize;
    const bool noteGrid = G >= 8 && G <= 512 && (G & (G - 1)) == 0;
    return Tuplet || !noteGrid || (D & (D - 1)) == 0;
}

// The measure Index of the active part, recorded before the entry changes
// it; measures appended on the way are recorded as inserted.
TCvMeasure* RecordedMeasure(TCvScore& Score, TCvEditFrame& Frame, int Index)
{
    TCvPart* part = Score.ActivePart();
    const int before = part ? part->MeasureCount() : 0;
    TCvMeasure* measure = Score.NeedMeasure(Index);
    if (!measure || !part) return measure;
    for (int m = before; m < part->MeasureCount(); ++m) Frame.RecordLayout(part->GetMeasure(m), laInserted);
    Frame.Record(measure);
    return measure;
}

// While recording runs, an entry records into the run's step as long as that
// is the newest step; the step the entry records into becomes the run's.
class TRecordingRun {
public:
    TRecordingRun(TCvScore& Score, TCvEditFrame& Frame, bool Recording)
        : FScore(Score),
          FFrame(Frame),
          FRecording(Recording),
          FJoined(Score.UndoJoinStep)
    {
        const int n = Score.GetUndoCount();
        if (Recording && Score.RecordingStep && n > 0 && Score.GetUndoStep(n - 1) == Score.RecordingStep)
            Score.UndoJoinStep = Score.RecordingStep;
    }
    ~TRecordingRun()
    {
        FScore.UndoJoinStep = FJoined;
        if (FRecording && FFrame.OpenedStep()) FScore.RecordingStep = FFrame.OpenedStep();
    }
    TRecordingRun(const TRecordingRun&) = delete;
    TRecordingRun& operator=(const TRecordingRun&) = delete;

private:
    TCvScore& FScore;
    TCvEditFrame& FFrame;
    bool FRecording;
    TCvUndoStep* FJoined;
};

bool ShowsRests(const TCvScore& Score, int Key)
{
    return Score.AutoFillMeasure == fmNone || (Score.AutoFillMeasure == fmFirst && Key % 16 != 0);
}

// The page a recording lays out from: the cursor's, or the recorded measure's
// when that stands earlier (a note played just before the cursor turned the page).
int RecordedPage(const TCvPart& Part, const TCvScoreView& View, int MeasureIndex)
{
    const int page = Part.Piece() ? PageOfMeasure(*Part.Piece(), MeasureIndex) : -1;
    return page >= 0 ? std::min(page, View.FCursorPage) : View.FCursorPage;
}

} // namespace

void TCvScore::RecordNote(uint16_t MeasureIndex, uint16_t Time, int Octave, int Step, int Duration,
                          std::vector<int>* Modifiers, uint8_t Velocity, uint8_t HeadStyle)
{
    TCvScoreView* view = ActiveWindow();
    TCvPart* part = ActivePart();
    if (!view || !part) return;
    std::unique_lock<std::mutex> lock;
    const TCvScoreView::TRecordFlags flags = view->LockRecordFlags(lock);
    const TQuantised Q = Quantise(*this, flags, Time, Duration, Modifiers, false);
    TCvEditFrame frame(*this, ukNoteEntry, false);
    TRecordingRun run(*this, frame, flags.Recording);
    TCvMeasure* M = RecordedMeasure(*this, frame, MeasureIndex);
    if (!M) return;
    const int k = RecordedKey(*this, *view, Octave, Step);

    int D = Q.Value, d = Q.Length;
    auto* T = static_cast<TCvMark*>(M->FindTuplet(k, Q.Time));
    if (!T && Modifiers)
        for (int code : *Modifiers)
            if (code >= FirstTupletCode && code <= LastTupletCode) {
                T = InsertTuplet(M, static_cast<uint8_t>(code - FirstTupletCode), static_cast<uint8_t>(k),
                                 static_cast<uint16_t>(Q.Time), static_cast<uint16_t>(D));
                break;
            }
    if (T) TupletSlot(*T, Q.Time, D, d, false);
    FLastEntryDuration = static_cast<uint16_t>(d);

    TryFinally(
        [&] {
            int L = 0, b = 1;
            if (!MeasureTime(*M, L, b)) return;
            const TRecordedNote A{*this, *part, k, Octave, Step, Q.Offset, Velocity, HeadStyle, flags.Trim};
            TCvNote* N = nullptr;
            TCvMeasure* last = nullptr;
            PutPieces([&](int Index) { return RecordedMeasure(*this, frame, Index); }, M, MeasureIndex, Q.Time, D, d, L,
                      b, StandsWhole(*this, D, T != nullptr), Modifiers,
                      [&](TCvMeasure& At, int t, int Value, int Length, int Rem, const std::vector<int>* Codes) {
                          int taken = Length, length = 0, beat = 1;
                          MeasureTime(At, length, beat);
                          N = NoteStep(A, At, t, Value, taken, Rem, length, Codes);
                          last = &At;
                          return taken;
                      },
                      [&](TCvMeasure& At) {
                          At.FillWithRests(true, 0, false, -1);
                          At.UpdateBeams(0, true);
                      });
            if (!N) return;
            last->UpdateStaffVoices(k / 16);
            last->FillWithRests(true, 0, false, -1);
            last->UpdateBeams(0, true);
            last->CheckCollision(k, Start(*N));
            last->SetStemDirection(N->BeamGroup, k, Start(*N));
            if (N->BeamGroup != 0) last->UpdateBeams(0, true);
            if (!flags.Trim) {
                const int played = CvRhythm::Duration(*N) + Q.Trim;
                N->PutU16(NoteBlock::PlayLength, static_cast<uint16_t>(played > 0 ? played : 1));
            }
            if (ShowsRests(*this, k)) last->ShowRests(k);
        },
        [&] {
            Recalculate(RecordedPage(*part, *view, MeasureIndex));
            InvalidateWindows();
            Changed();
        });
}

void TCvScore::RecordRest(uint16_t MeasureIndex, uint16_t Time, int Duration, std::vector<int>* Modifiers)
{
    TCvScoreView* view = ActiveWindow();
    TCvPart* part = ActivePart();
    if (!view || !part) return;
    std::unique_lock<std::mutex> lock;
    const TCvScoreView::TRecordFlags flags = view->LockRecordFlags(lock);
    const TQuantised Q = Quantise(*this, flags, Time, Duration, Modifiers, true);
    TCvEditFrame frame(*this, ukRestEntry, false);
    TRecordingRun run(*this, frame, flags.Recording);
    TCvMeasure* M = RecordedMeasure(*this, frame, MeasureIndex);
    if (!M) return;
    const int k = view->FCursorStaff * 16 + view->FCursorVoice;
    FLastEntryDuration = static_cast<uint16_t>(Q.Length);

    TryFinally(
        [&] {
            int L = 0, b = 1;
            if (!MeasureTime(*M, L, b)) return;
            TCvMeasure* last = M;
            PutPieces([&](int Index) { return RecordedMeasure(*this, frame, Index); }, M, MeasureIndex, Q.Time, Q.Value,
                      Q.Length, L, b, StandsWhole(*this, Q.Value, false), Modifiers,
                      [&](TCvMeasure& At, int t, int Value, int Length, int, const std::vector<int>* Codes) {
                          RestStep(*this, At, t, Value, Length, k, Codes);
                          last = &At;
                          return Length;
                      },
                      [&](TCvMeasure& At) { At.FillWithRests(false, 0, false, -1); });
            last->FillWithRests(false, 0, false, -1);
            if (ShowsRests(*this, k)) last->ShowRests(k);
        },
        [&] {
            Recalculate(RecordedPage(*part, *view, MeasureIndex));
            InvalidateWindows();
            Changed();
        });
}
