/*
 * Enters one note at the cursor and mends the measure around it. InsertNote turns the modifiers
 * into a notated and a sounding length and picks a first stem direction, then hands the note to
 * NoteStep: as one piece when it fits the measure or stands in a tuplet, as several when it runs
 * over the bar line. NoteStep makes room, adds the note, joins its beam and fills what is left
 * with rests. At a measure's end beams come before stems, because SetStem reads the note's
 * BeamGroup. InsertTuplet builds a tuplet mark with its table of slot lengths.
 */
#include "score/edit/Entry.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/RhythmItems.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/Staff.h"
#include "score/model/UndoStep.h"

#include <algorithm>

using namespace CvEntry;
using namespace CvRhythm;

namespace {

enum : uint8_t {
    mfTupletStemDown = 0x10,
};
constexpr int MaxStemAbove = 40; // staff position up to which a lone voice's stem points up

struct TDotCopy {
    bool Set = false;
    uint8_t SubCode = 0;
    uint16_t Value = 0;
};

// What every piece of one entered note shares.
struct TNoteArgs {
    int Octave, Step, HeadStyle;
    uint8_t Bracket;
    bool Tablature;
    uint8_t StemDown;
};

// Flags follow from the notated value alone, so dots and tuplets leave them unchanged; a value of
// 64 falls to the default and has none.
uint8_t FlagCount(int Notated)
{
    switch (Notated) {
    case 32: return 1;
    case 16: return 2;
    case 8: return 3;
    case 4: return 4;
    default: return 0;
    }
}

// One note at T into Measure (the note step of entry).
TCvNote* NoteStep(TEntry& E, TCvMeasure& M, int Index, int T, int D, int d, TCvMark* Tuplet, int Length,
                  const TNoteArgs& A, std::vector<int>* Modifiers)
{
    TCvScore& score = E.Score;
    const bool all = AllVoices(M);
    int endMax = 0, x = 0;
    bool chord = false;
    uint8_t stemDown = A.StemDown;
    TDotCopy dot;
    if (E.Insert) {
        M.InsertTime(E.Key, T, d);
        x = score.FindItemInsertIndex(&M, E.Key, 0, T);
    } else {
        x = SlotIndex(E, M, T);
        TCvItem* slot = M.GetItem(x);
        const bool ours = slot && (Key(*slot) == E.Key || all) && Start(*slot) == T;
        // The same start and the same notated value make the new note a member of the chord. A
        // note of another value overwrites instead, in the last branch.
        if (ours && IsNote(slot) && Notated(*slot) == D) {
            SetNoteFlags(*slot, nfChord, 0);
            slot->PutU8(NoteBlock::VoiceKey, static_cast<uint8_t>(E.Key));
            chord = true;
            stemDown = NoteFlags(*slot) & nfStemDown;
            // endMax goes by the entered length, then d becomes the chord's: entering 64 on a
            // dotted 64 of length 96 gives endMax T + 64 and a note of 96, so nothing is filled
            // after it unless endMax is widened to Length below.
            endMax = T + d;
            d = Duration(*slot);
            for (const TCvItem* item : static_cast<TCvNote*>(slot)->Items())
                if (item->Kind() == ikDots) {
                    dot = {true, item->GetU8(MarkBlock::Value), item->GetU16(MarkBlock::Length)};
                    break;
                }
        } else if (ours && IsRest(slot) && Notated(*slot) == d) {
            delete slot;
            endMax = T + d;
        } else if (ours && IsSlash(slot) && Duration(*slot) == d) {
            delete slot;
            endMax = T + d;
        } else {
            // The rest's start is read before the clearing, which may free the slot; afterwards
            // the pointer only serves to find its index again.
            const bool laterRest = slot && IsRest(slot) && Key(*slot) == E.Key && Start(*slot) > T + d;
            const int restStart = laterRest ? Start(*slot) : 0;
            endMax = std::max(endMax, ClearKeepingTime(M, E.Key, T, d));
            if (laterRest && endMax == 0) endMax = restStart;
            // Cleared items before the slot shift it: find its place again.
            const int kept = slot ? M.IndexOfItem(slot) : -1;
            x = kept >= 0 ? kept : score.FindItemInsertIndex(&M, E.Key, 0, T);
        }
        if (x >= M.ItemCount() && all) M.ClearRange(E.Key, T, d);
    }
    DropMultiRests(E, Index);

    auto* note = static_cast<TCvNote*>(M.NewUnlistedItem(ikNote));
    note->PutU8(NoteBlock::Pitch, static_cast<uint8_t>(A.Octave * 16 + A.Step));
    SetStart(*note, T);
    SetLengths(*note, D, d);
    note->PutU8(NoteBlock::VoiceKey, static_cast<uint8_t>(E.Key));
    note->PutU8(NoteBlock::HeadStyle, static_cast<uint8_t>(A.HeadStyle));
    note->PutU8(NoteBlock::StemLength, static_cast<uint8_t>(score.StemLength() & 0xFF));
    note->PutU8(NoteBlock::Flags,
                static_cast<uint8_t>((chord ? nfChord : 0) | stemDown | (HasCode(Modifiers, 43) ? nfSmall : 0)));
    // Bits 2-3 take the bracket and the bits from 4 up the flag count: bracket 1 on a notated 16
    // gives 4 + 32 = 36.
    note->PutU8(NoteBlock::Beam, static_cast<uint8_t>(((A.Bracket & 0x03) << 2) | (FlagCount(D) << 4)));
    note->PutU32(NoteBlock::Color, score.TextColor);
    note->PutU8(NoteBlock::ScoreByte, static_cast<uint8_t>(score.SymbolFontIndex));
    if (A.Tablature) {
        const TCvStaff* staff = E.Part->GetStaff(E.Staff);
        if (staff && staff->Tablature()) {
            note->PutU8(NoteBlock::StringNumber, static_cast<uint8_t>(E.View.FCursorString));
            note->PutU8(NoteBlock::Fret, static_cast<uint8_t>(E.View.FCursorFret + 1));
        }
    }
    M.InsertItem(std::clamp(x, 0, M.ItemCount()), note);
    if (dot.Set) AttachMark(score, *note, ikDots, dot.SubCode, dot.Value, false);
    ApplyCodes(score, M, *note, Modifiers, dot.Set);
    if (chord) M.SortChord(E.Key, T, true);

    // A tuplet note is joined onward only while the tuplet lasts beyond it, so its last note ends
    // the beam. In mode 1 a note that ends at the bar line stays unjoined unless own is set.
    bool own = false;
    const uint8_t mode = BeamingMode(score, M, own);
    const int end = T + Duration(*note);
    if (mode >= 2) {
        if (Tuplet) {
            if (Start(*Tuplet) + Duration(*Tuplet) > end) SetJoinBits(*note, jbJoin, 0);
        } else
            M.JoinNote(note, 0);
    } else if (mode == 1 && (own || end < Length))
        SetJoinBits(*note, jbJoin, 0);

    if (E.Insert && Tuplet) M.ApplyTuplet(Tuplet);
    M.UpdateStaffVoices(E.Staff);

    // Rests fill from the note's end to endMax, the end of the time this entry disturbed. With no
    // such end known, or at most one voice counted on the staff, the fill runs to the end of the
    // measure.
    if (!E.Insert) {
        const bool fewPlaced = E.Staff >= static_cast<int>(M.StaffCounts.size()) || M.StaffCounts[E.Staff] <= 1;
        if (endMax == 0 || fewPlaced) endMax = Length;
        const int from = T + Duration(*note);
        if (from < endMax) M.FillGap(E.Key, from, endMax, M.IndexOfItem(note), 0);
    } else
        M.FillWithRests(true, 0, false, -1);

    if (score.AutoVelocity) score.CalcNoteVelocity(note);
    if (score.AutoEffect) M.UpdatePerformance(T, 0);
    return note;
}

// With several voices on a staff the first points up and the others down, whatever the pitch. A
// lone voice goes by staff position: with a clef offset of 0, octave 5 step 5 is 40 and points up,
// step 6 is 41 and points down. Head styles 2 and 4 stay up there.
uint8_t InitialStemDown(const TEntry& E, const TCvMeasure& M, const TNoteArgs& A)
{
    const TCvStaff* staff = E.Part->GetStaff(E.Staff);
    if (!staff || staff->Tablature()) return 0;
    if (AllVoices(M)) return E.Staff == 0 ? nfStemDown : 0;
    if (staff->VoiceCount() > 1) return E.Voice == 0 ? 0 : nfStemDown;
    const int p = A.Octave * 7 + A.Step - E.View.ClefOffset(-1, -1, -1, -1);
    if (p <= MaxStemAbove || A.HeadStyle == 2 || A.HeadStyle == 4) return 0;
    return nfStemDown;
}

void SetStem(TCvMeasure& M, const TCvNote& Note)
{
    M.CheckCollision(Key(Note), Start(Note));
    M.SetStemDirection(Note.BeamGroup, Key(Note), Start(Note));
}

} // namespace

// Opens no edit frame and records nothing, so a caller that wants the tuplet undone must record
// the measure first.
TCvMark* TCvScore::InsertTuplet(TCvMeasure* Measure, uint8_t Count, uint8_t VoiceKey, uint16_t Time, uint16_t Unit)
{
    auto* tuplet = static_cast<TCvMark*>(Measure->NewUnlistedItem(ikTuplet));
    tuplet->PutU8(MarkBlock::Value, Count);
    tuplet->PutU16(MarkBlock::Length, Unit);
    tuplet->PutU16(MarkBlock::Position, Time);
    tuplet->PutU8(MarkBlock::VoiceKey, VoiceKey);
    const long span = CvRoutins::TupletSpan(Count, Unit);
    std::vector<uint16_t>& slots = tuplet->Table();
    // Each slot is the difference of two rounded-down running totals, so the slots add up to the
    // span exactly: 64 over 3 gives 21, 21 and 22.
    slots.assign(Count, 0);
    // The remainders fall on the later places.
    for (long i = 0; i < Count; ++i) slots[i] = static_cast<uint16_t>((i + 1) * span / Count - i * span / Count);
    const int at = FindItemInsertIndex(Measure, VoiceKey, 0, Time);
    Measure->InsertItem(std::clamp(at, 0, Measure->ItemCount()), tuplet);
    return tuplet;
}

TCvNote* TCvScore::InsertNote(int Octave, int Step, int Duration, std::vector<int>* Modifiers, uint8_t Bracket,
                              int HeadStyle, bool Tablature)
{
    CvRoutins::ClampPitch(Octave, Step);
    TCvEditFrame frame(*this, ukNoteEntry, true);
    TCvScoreView* view = frame.View();
    std::optional<TEntry> entry = CvEntry::EntryAtCursor(*this, frame, InsertMode(*this));
    if (!entry) return nullptr;
    TEntry& E = *entry;
    const int measures = E.Part->MeasureCount();
    TCvMeasure* M = CvEntry::NeedMeasure(E, view->FCursorMeasure);
    if (!M) return nullptr;
    int i = view->FCursorMeasure;
    int time = view->FCursorTime;
    auto* T = static_cast<TCvMark*>(M->FindTuplet(E.Key, time));
    // Only a tuplet still to be made is tested; a cursor already inside one uses that tuplet's
    // slots. The refusal comes before the measure is recorded.
    if (!T && TupletPastBarLine(*M, Modifiers, Duration, time)) {
        RefuseEntry(E, measures);
        return nullptr;
    }
    TNoteArgs A{Octave, Step, HeadStyle, Bracket, Tablature, 0};
    TCvNote* last = nullptr;

    frame.Record(M);
    int page = view->FCursorPage;
    frame.Touch(page);
    FillEarlierMeasures(E, i, page);
    frame.Run([&] {
        int D = Duration;
        int d = ApplyModifiers(E, *M, Modifiers, D, T);
        if (T) TupletSlot(*T, time, D, d);
        A.StemDown = InitialStemDown(E, *M, A);
        // Set from the whole length before any splitting, so the cursor later passes all pieces of
        // a split note.
        FLastEntryDuration = static_cast<uint16_t>(d);

        int L = 0, beat = 1;
        if (!MeasureTime(*M, L, beat)) return;
        if (T || time + d <= L) {
            last = NoteStep(E, *M, i, time, D, d, T, L, A, Modifiers);
            // Joined to a chord, the note has the chord's length: the cursor
            // moves past the chord, not into it.
            if (last && (NoteFlags(*last) & nfChord))
                FLastEntryDuration = static_cast<uint16_t>(CvRhythm::Duration(*last));
        } else {
            int rem = d;
            // The pieces choose the dot codes 45 and 46 and the continuation code 31 anew, so the
            // ones given for the whole note must go. They are removed from the caller's own list,
            // which stays changed after the call.
            for (int code : {45, 46, 47, 30, 31}) RemoveCode(Modifiers, code);
            std::vector<int> none;
            std::vector<int>* codes = Modifiers ? Modifiers : &none;
            while (rem > 0) {
                // A piece ends at the bar line, and one that starts off the
                // beat at the next beat; a dotted piece ends within its beat
                // or, from a beat, fills whole beats.
                const int nextBeat = (time / beat + 1) * beat;
                const bool onBeat = time % beat == 0;
                const int span = std::min(rem, onBeat ? L - time : std::min(L, nextBeat) - time);
                D = SplitValue(span, time, L);
                if (D == 0) break; // the cursor stands at the bar line: nothing goes past it
                d = D;
                const int twoDots = D + D / 2 + D / 4, oneDot = D + D / 2;
                // With a beat of 64 and a span of 192 from a beat, a D of 128 fails with two dots
                // (224) and passes with one (192, three whole beats).
                auto fits = [&](int Value) {
                    return Value <= span && (time + Value <= nextBeat || (onBeat && Value % beat == 0));
                };
                int dotCode = 0;
                if (D < 256 && fits(twoDots)) {
                    d = twoDots;
                    dotCode = 46;
                } else if (D < WholeNote && fits(oneDot)) {
                    d = oneDot;
                    dotCode = 45;
                }
                if (dotCode) codes->push_back(dotCode);
                if (rem - d > 0) {
                    if (!HasCode(codes, 31)) codes->push_back(31);
                } else
                    RemoveCode(codes, 31);
                const int at = time;
                last = NoteStep(E, *M, i, time, D, d, nullptr, L, A, codes);
                if (dotCode) RemoveCode(codes, dotCode);
                const bool ended = time + d >= L;
                if (!ended)
                    time += d;
                else {
                    // This measure is finished now, because M, L and beat are about to change to
                    // the next one.
                    M->UpdateBeams(0, true);
                    SetStem(*M, *last);
                    ++i;
                    M = CvEntry::NeedMeasure(E, i);
                    if (!M || !MeasureTime(*M, L, beat)) return;
                    time = 0;
                    if (rem - d > 0) frame.Record(M);
                }
                rem -= d;
                if (!ended) {
                    M->CheckCollision(E.Key, at);
                    M->SetStemDirection(last->BeamGroup, E.Key, at);
                }
            }
        }
        if (view->FCursorMeasure > 0) {
            TCvMeasure* previous = E.Part->GetMeasure(view->FCursorMeasure - 1);
            if (previous && (previous->Block()[TCvMeasure::TSettings::Flags] & TCvMeasure::mfBeamOn))
                previous->UpdateBeams(0, true);
        }
        if (!last) return;
        // Inserted time has moved the later notes to other beats, so their joins are worked out
        // again. The list is copied so that changes to it cannot disturb the loop.
        if (E.Insert)
            for (TCvItem* item : std::vector<TCvItem*>(M->Items()))
                if (IsNote(item) && Key(*item) == E.Key && Start(*item) > Start(*last))
                    M->JoinNote(static_cast<TCvNote*>(item), 0);
        M->UpdateBeams(0, true);
        SetStem(*M, *last);
        // The stem direction may have changed for the whole group, so its beams are made once
        // more.
        if (last->BeamGroup != 0) M->UpdateBeams(0, true);
        if (T)
            T->PutU8(MarkBlock::Flags,
                     static_cast<uint8_t>((T->GetU8(MarkBlock::Flags) & ~mfTupletStemDown) |
                                          ((NoteFlags(*last) & nfStemDown) ? mfTupletStemDown : 0)));
        ShowHiddenRests(E, *M);
    });
    return last;
}
