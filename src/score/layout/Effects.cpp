// Playback effects: play offsets, play lengths and effect notes worked out
// from articulation and ornament marks and from grace-note groups.

#include "score/model/items/Effect.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/RhythmItems.h"
#include "score/model/Score.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace {

// Grace group modes (block byte 3).
enum : uint8_t { gfAtEndOfNote = 0x01, gfBeforeBeat = 0x10 };

constexpr int NoVelocityOffset = 999; // the tremolo's host answer that keeps velocities
constexpr int MaxTremoloStrokes = 4;  // the most strokes a tremolo draws
constexpr int MaxArpeggioSpeed = 3;   // keeps the divisor 4 - a positive

// Puts a playing parameter to the host through OnGetDinamics, by item kind and mark subtype; with
// no handler set, Default stands. The answers steer arpeggio speed, fermata length and tremolo
// velocity.
int Ask(TCvScore& Score, int ItemType, int Kind, int Default)
{
    return Score.OnGetDinamics ? Score.OnGetDinamics(&Score, ItemType, Kind) : Default;
}

int Pos(const TCvItem& Note) { return Note.GetU16(NoteBlock::Position); }
int Notated(const TCvItem& Note) { return Note.GetU16(NoteBlock::Length); }
int Sounding(const TCvItem& Note) { return Note.GetU16(NoteBlock::Duration); }
int Key(const TCvItem& Note) { return Note.GetU8(NoteBlock::VoiceKey); }
int PlayOffset(const TCvItem& Note) { return Note.GetI16(NoteBlock::PlayOffset); }
// Zero means that no play length is set, and PlayEnd then falls back on the sounding length. The
// grace-note code below therefore never shortens a note to less than 1.
int PlayLength(const TCvItem& Note) { return Note.GetU16(NoteBlock::PlayLength); }
void SetPlayOffset(TCvItem& Note, int V) { Note.PutI16(NoteBlock::PlayOffset, static_cast<int16_t>(V)); }
void SetPlayLength(TCvItem& Note, int V) { Note.PutU16(NoteBlock::PlayLength, static_cast<uint16_t>(V)); }
// Where the note stops sounding as it plays now.
int PlayEnd(const TCvItem& Note) { return Pos(Note) + (PlayLength(Note) ? PlayLength(Note) : Sounding(Note)); }

int MarkPos(const TCvItem& Mark) { return Mark.GetU16(MarkBlock::Position); }
int MarkKey(const TCvItem& Mark) { return Mark.GetU8(MarkBlock::VoiceKey); }
int MarkSub(const TCvItem& Mark) { return Mark.GetU8(MarkBlock::Value); }

bool IsNote(const TCvItem* Item) { return Item->Kind() == ikNote; }

int MeasureLength(const TCvMeasure& Measure)
{
    CvRhythm::TMeasureTime time;
    CvRhythm::GetMeasureTime(Measure, time);
    return time.Length;
}

// The pitch byte Delta diatonic steps away, carrying into the next or previous octave.
uint8_t StepPitch(uint8_t Pitch, int Delta)
{
    // The low four bits hold the step, 0 to 6, and the high four the octave. 0x46 one step up
    // gives step 7, which wraps to 0 and carries to 0x50; 0x40 one step down gives 0x36.
    int step = (Pitch & 0x0F) + Delta;
    int octave = Pitch >> 4;
    while (step > 6) {
        step -= 7;
        ++octave;
    }
    while (step < 0) {
        step += 7;
        --octave;
    }
    return static_cast<uint8_t>(octave * 16 + step);
}

// Has to agree with the kinds Apply has a rule for: a kind missing here would reach Apply only as
// the first item of the measure, since after that item Run walks just these marks.
bool IsEffectMark(const TCvItem* Item)
{
    switch (Item->Kind()) {
    case ikArpeggio:
    case ikTrill:
    case ikTurn:
    case ikMordent:
    case ikFermata:
    case ikStaccato:
    case ikTremolo: return true;
    default: return false;
    }
}

// The marks of a measure that act on its notes, in list order.
std::vector<TCvItem*> EffectMarks(const TCvMeasure& Measure)
{
    std::vector<TCvItem*> marks;
    for (TCvItem* item : Measure.Items())
        if (IsEffectMark(item)) marks.push_back(item);
    return marks;
}

// One recomputation of a note: the items of its measure in list order, each
// followed by dropping the note's effect items from the cursor on. Only the
// first item's rule can meet old effect items (the first drop frees every one
// it has not taken, and later rules append), so the walk takes that item and
// then the marks alone.
class TNoteEffects {
public:
    TNoteEffects(TCvScore& Score, TCvNote& Note, TCvMeasure& Measure, int VelocityOffset)
        : FScore(Score),
          N(Note),
          M(Measure),
          FVelocityOffset(VelocityOffset)
    {
    }

    bool Run(const std::vector<TCvItem*>& Marks)
    {
        // Values left from the last run count as a change even if the rules set the same ones
        // again. They are cleared first, so a note whose mark is gone returns to plain playing;
        // this also wipes what a grace group had set on the note.
        bool changed = PlayOffset(N) != 0 || PlayLength(N) != 0;
        SetPlayOffset(N, 0);
        SetPlayLength(N, 0);
        const TCvItem* first = M.GetItem(0);
        if (!first) return changed;
        if (Apply(*first)) changed = true;
        // Needed even when the first item is no mark: the cursor is then still 0 and the old
        // effect items all go, so a deleted ornament stops sounding.
        DropUnusedEffects();
        // Marks act in list order: where two of them set the play length, the later one stays.
        for (const TCvItem* x : Marks)
            if (x != first && Apply(*x)) changed = true;
        return changed;
    }

private:
    TCvScore& FScore;
    TCvNote& N;
    TCvMeasure& M;
    int FVelocityOffset;
    int FCursor = 0; // in N's attached list

    bool Apply(const TCvItem& X)
    {
        switch (X.Kind()) {
        // Sets the whole chord of the voice, N included. The half is taken from the sounding
        // length, not the play length, so running this again for the next chord note leaves 64 at
        // 32 and does not halve it twice.
        case ikStaccato:
            if (MarkPos(X) == Pos(N) && MarkKey(X) == Key(N))
                for (TCvItem* y : M.Items())
                    if (IsNote(y) && Key(*y) == Key(N) && Pos(*y) == Pos(N)) SetPlayLength(*y, Sounding(*y) / 2);
            return false;
        // Dividing a voice key by 16 leaves the staff, so arpeggio and fermata reach across
        // voices: keys 0x10 and 0x12 match.
        case ikArpeggio: return MarkPos(X) == Pos(N) && MarkKey(X) / 16 == Key(N) / 16 && Arpeggio(X);
        case ikFermata: return MarkPos(X) == Pos(N) && MarkKey(X) / 16 == Key(N) / 16 && Fermata(X);
        case ikTremolo: return MarkPos(X) == Pos(N) && Tremolo(X);
        // A trill covers a range with both ends included: one at 64 with length 128 takes in notes
        // from 64 to 192.
        case ikTrill: return MarkPos(X) <= Pos(N) && Pos(N) <= MarkPos(X) + X.GetU16(MarkBlock::Length) && Trill(X);
        case ikMordent: return MarkPos(X) == Pos(N) && Mordent(X);
        case ikTurn: return MarkPos(X) == Pos(N) && Turn();
        default: return false;
        }
    }

    // The next effect item of N from the cursor on, or a new one appended.
    TCvEffect* NextEffect()
    {
        // An effect item found here is handed out again and overwritten by the caller; the list
        // itself does not change, so this path takes no lock.
        for (int i = FCursor; i < N.ItemCount(); ++i)
            if (N.GetItem(i)->Kind() == ikEffect) {
                FCursor = i + 1;
                return dynamic_cast<TCvEffect*>(N.GetItem(i));
            }
        // The player reads the effect notes: the list changes under its lock.
        std::lock_guard<std::mutex> lock(FScore.PlayOrderLock);
        // The lock is a plain mutex, so neither this method nor DropUnusedEffects may be called
        // with PlayOrderLock already held.
        TCvItem* item = CvEditor::CreateItem(ikEffect, &N);
        if (item && N.IndexOfItem(item) < 0) { // the note declined it (locked)
            delete item;
            item = nullptr;
        }
        // Moves past the new item, so that the next call appends another one instead of handing
        // out this one again.
        FCursor = N.ItemCount();
        return dynamic_cast<TCvEffect*>(item);
    }

    // Frees the effect items past the cursor; the time slots of the measure
    // let go of them first, so that the player never meets a freed item.
    void DropUnusedEffects()
    {
        std::lock_guard<std::mutex> lock(FScore.PlayOrderLock);
        // Runs from the end, so that an item leaving the list moves none that is still to be
        // visited. Attached items of other kinds stay.
        for (int i = N.ItemCount() - 1; i >= FCursor; --i) {
            TCvItem* item = N.GetItem(i);
            if (item->Kind() != ikEffect) continue;
            if (std::vector<TCvTimeSlot>* slots = TimeSlots())
                slots->erase(std::remove_if(slots->begin(), slots->end(),
                                            [&](const TCvTimeSlot& Slot) { return Slot.Item == item; }),
                             slots->end());
            delete item;
        }
    }

    std::vector<TCvTimeSlot>* TimeSlots() const
    {
        // Without a piece, or with no layout record for this measure yet, there are no slots to
        // clear and the caller just frees the item.
        TCvPiece* piece = M.Part() ? M.Part()->Piece() : nullptr;
        if (!piece || M.Index < 0 || M.Index >= static_cast<int>(piece->MeasureLayouts.size())) return nullptr;
        return &piece->MeasureLayouts[M.Index]->TimeSlots;
    }

    // Position counts from the start of the measure, as the note's own does. The result is null
    // when the note took no new item, so a caller that writes further fields must test it.
    TCvEffect* AddEffect(int Position, int Length, int StepDelta, uint8_t MarkKind)
    {
        TCvEffect* e = NextEffect();
        if (!e) return nullptr;
        e->PutU8(EffectBlock::Pitch, StepPitch(N.GetU8(NoteBlock::Pitch), StepDelta));
        e->PutI16(EffectBlock::Position, static_cast<int16_t>(Position));
        e->PutI16(EffectBlock::Length, static_cast<int16_t>(Length));
        e->PutU8(EffectBlock::MarkKind, MarkKind);
        return e;
    }

    // Each note of the chord starts later by its rank from the arpeggio's start.
    bool Arpeggio(const TCvItem& X)
    {
        // The speed sets the divisor 4 - a below: the default 2 spreads the chord over less than
        // half the notated length, 3 over less than the whole.
        const int a = std::min(Ask(FScore, ikArpeggio, MarkSub(X), 2), MaxArpeggioSpeed);
        const int staff = Key(N) / 16;
        auto chordNote = [&](const TCvItem* y) { return IsNote(y) && Key(*y) / 16 == staff; };
        int total = 0;
        for (const TCvItem* y : M.Items())
            if (chordNote(y) && Pos(*y) == Pos(N)) ++total;
        const int at = M.IndexOfItem(&N);
        if (at < 0 || total == 0) return false;
        // The rank is the number of chord notes between N and the end of the chord where the
        // arpeggio starts: those before N in the list, or those after it when the low flag bits
        // are 2.
        const bool downwards = (X.GetU8(MarkBlock::Flags) & 0x03) == 2;
        const int dir = downwards ? 1 : -1;
        int k = 0;
        for (int i = at + dir; i >= 0 && i < M.ItemCount(); i += dir) {
            const TCvItem* y = M.GetItem(i);
            // Items of other kinds and notes of other staves may lie between the chord's notes and
            // are passed over; a note of this staff at another position ends the chord.
            if (!chordNote(y)) continue;
            if (Pos(*y) != Pos(N)) break;
            ++k;
        }
        // The starting note keeps offset 0 and reports no change.
        if (k == 0) return false;
        // Multiplies before dividing to keep precision, in 64 bits against overflow. With length
        // 96, three notes, rank 2 and speed 2, this is 96 * 2 / 3 / 2 = 32.
        const int64_t delay = static_cast<int64_t>(Notated(N)) * k / total / (4 - static_cast<int64_t>(a));
        SetPlayOffset(N, static_cast<int>(delay));
        return true;
    }

    bool Fermata(const TCvItem& X)
    {
        const int sub = MarkSub(X);
        const int64_t f = Ask(FScore, ikFermata, sub, 1);
        // With the default f of 1, a sounding length of 64 becomes 64 * 6 / 4 = 96, or 76 with
        // divisor 5 and 128 with divisor 3.
        const int divisor = sub == 5 || sub == 6 ? 5 : sub == 7 || sub == 8 ? 3 : 4;
        const auto length = static_cast<uint16_t>(Sounding(N) * (f + 5) / divisor);
        if (PlayLength(N) == length) return false;
        SetPlayLength(N, length);
        return true;
    }

    bool Tremolo(const TCvItem& X)
    {
        const int n = std::min<int>(X.GetU16(MarkBlock::Length), MaxTremoloStrokes);
        // Each stroke doubles the repeats: n strokes divide the note into 2^n parts, 16 at most.
        int r = 1 << n;
        const int b = Notated(N), d = Sounding(N);
        int step, length;
        if (M.FindTuplet(Key(N), Pos(N))) {
            // In a tuplet the sounding length is divided, as the notated one is longer or shorter
            // than what is heard. What the division leaves over goes to the note itself, so the
            // repeats end exactly with it.
            step = d / r;
            length = d - (r - 1) * step;
        } else {
            step = b / r;
            // A dotted note keeps the step of its undotted value and gets n more repeats. With b =
            // 64, d = 96 and two strokes, step is 16, the note itself plays 96 - 5 * 16 = 16, and
            // r = 6 gives five effects that end at 96.
            if (b >= 16 && d == b + b / 2) {
                length = d - (n + r - 1) * step;
                r += n;
            } else if (b >= 32 && d == b + b / 2 + b / 4) {
                // r + n + 1 repeats of step fill the double-dotted note.
                length = d - (n + r) * step;
                r += n + 1;
            } else {
                length = b - (r - 1) * step;
            }
        }
        // A note shorter than its number of parts, such as 8 units in 16, cannot be divided and
        // plays as it is.
        if (step <= 0) return false;
        SetPlayLength(N, length);
        const int velocity = N.GetU8(NoteBlock::Velocity);
        // The note itself is the first of the r strokes, so r - 1 effects follow it.
        for (int i = 0; i < r - 1; ++i) {
            TCvEffect* e = AddEffect(Pos(N) + length + i * step, step, 0, ikTremolo);
            // The sentinel leaves the velocity field unwritten; any other offset is added to the
            // note's velocity and held within 0 to 127.
            if (e && FVelocityOffset != NoVelocityOffset)
                e->PutU8(EffectBlock::Velocity,
                         static_cast<uint8_t>(std::clamp<int64_t>(int64_t{velocity} + FVelocityOffset, 0, 127)));
        }
        return true;
    }

    bool Trill(const TCvItem& X)
    {
        // The note plays the first eighth of its length and seven effects the others, alternating
        // between the step above and the note's own pitch. With 64 units, step is 8 and the
        // effects start at 8, 16 and so on to 56.
        const int step = Sounding(N) / 8;
        for (int i = 0; i < 7; ++i) {
            TCvEffect* e = AddEffect(Pos(N) + (i + 1) * step, step, i % 2 == 0 ? 1 : 0, ikTrill);
            if (e && i == 0) {
                const int sub = MarkSub(X);
                e->PutU8(EffectBlock::Accidental, sub == 2 ? 50 : sub == 3 ? 52 : sub == 4 ? 54 : 0);
            }
        }
        SetPlayLength(N, step);
        return true;
    }

    bool Mordent(const TCvItem& X)
    {
        const int sub = MarkSub(X);
        const int d = Sounding(N), step = d / 8;
        // Subtypes 0 and 1 touch the neighbour once, higher ones twice; 1 and 3 use the step
        // below, the others the step above.
        const int c = sub <= 1 ? 1 : 3;
        const int neighbour = sub == 1 || sub == 3 ? -1 : 1;
        for (int i = 0; i <= c; ++i) {
            const int start = Pos(N) + (i + 1) * step;
            // The last effect returns to the main pitch and takes up the rest, rounding included:
            // with d = 100 and one touch, the note and its neighbour play 12 each, and the last
            // effect runs from 24 for 76.
            AddEffect(start, i == c ? Pos(N) + d - start : step, i == 0 || i == 2 ? neighbour : 0, ikMordent);
        }
        SetPlayLength(N, step);
        return true;
    }

    bool Turn()
    {
        // A length of 64 plays as four parts of 16: the note itself, then effects starting at 16,
        // 32 and 48.
        const int d = Sounding(N), step = d / 4;
        static constexpr int deltas[3] = {-1, -2, 0};
        for (int i = 0; i < 3; ++i) AddEffect(Pos(N) + (i + 1) * step, step, deltas[i], ikTurn);
        SetPlayLength(N, d - 3 * step);
        return true;
    }
};

// The notes of a measure in one voice key.
template <class F> void ForVoiceNotes(TCvMeasure& Measure, int VoiceKey, F&& Body)
{
    // Visits in list order and compares the full voice key, so other voices of the same staff stay
    // untouched. The callers' first flags pick the first note of a chord by this order.
    for (TCvItem* y : Measure.Items())
        if (IsNote(y) && Key(*y) == VoiceKey) Body(*y);
}

// Starts a shortened note Offset late and lets it end where it did.
void Delay(TCvItem& Note, int Offset)
{
    SetPlayOffset(Note, Offset);
    // A sounding length of 64 delayed by 16 plays 48. The floor of 1 matters because 0 would read
    // as no play length and bring back the full one.
    SetPlayLength(Note, std::max(1, Sounding(Note) - Offset));
}

bool GraceEffects(TCvVorschlag& G)
{
    TCvMeasure* m = G.GetMeasure();
    if (!m) return false;
    std::vector<TCvItem*> graces;
    for (TCvItem* q : G.Notes())
        if (IsNote(q)) graces.push_back(q);
    const int fixed = G.GetU16(GraceBlock::NoteLength);
    // A fixed length of the group, if it is not zero, replaces the length of each grace note.
    auto len = [&](const TCvItem& q) { return fixed ? fixed : Sounding(q); };
    const int key = G.GetU8(GraceBlock::VoiceKey);
    const int gpos = G.GetU16(GraceBlock::Position);
    // The two bits give four cases: before the beat, at the end of the main note, on the beat
    // (neither bit) and after the main note (both bits).
    const uint8_t mode = G.GetU8(GraceBlock::Flags) & (gfAtEndOfNote | gfBeforeBeat);
    TCvPart* part = m->Part();
    int acc = 0;

    if (mode == gfBeforeBeat || mode == gfAtEndOfNote) {
        // Counts back from the last grace note, so that the group ends at its reference point. Two
        // of length 8 get offsets -16 and -8, and acc ends at -16, minus the group's length.
        for (auto it = graces.rbegin(); it != graces.rend(); ++it) {
            acc -= len(**it);
            SetPlayOffset(**it, acc);
            SetPlayLength(**it, 0);
        }
    } else {
        // Counts forward here: two of length 8 get 0 and 8, and acc ends at +16.
        for (TCvItem* q : graces) {
            SetPlayOffset(*q, acc);
            SetPlayLength(*q, 0);
            acc += len(*q);
        }
    }
    auto shiftGraces = [&](int By) {
        for (TCvItem* q : graces) SetPlayOffset(*q, PlayOffset(*q) + By);
    };

    switch (mode) {
    case gfBeforeBeat: {
        // The graces take their time from what sounds before them. With gpos 64 and acc -16, a
        // note from 0 to 64 is cut to end at 48. Notes already ending by then, such as shortened
        // ones, keep their length.
        const int cut = gpos + acc;
        ForVoiceNotes(*m, key, [&](TCvItem& y) {
            if (Pos(y) < gpos && PlayEnd(y) > cut) SetPlayLength(y, std::max(1, cut - Pos(y)));
        });
        TCvMeasure* prev = part ? part->GetMeasure(m->Index - 1) : nullptr;
        // A negative cut lies in the previous measure: for gpos 0, acc -16 and a measure of 256,
        // its notes must end by 240.
        if (cut < 0 && prev) {
            const int prevCut = MeasureLength(*prev) + cut;
            ForVoiceNotes(*prev, key, [&](TCvItem& y) {
                if (PlayEnd(y) > prevCut) SetPlayLength(y, std::max(1, prevCut - Pos(y)));
            });
        }
        break;
    }
    case gfAtEndOfNote: {
        // The graces are shifted once, by the first chord note; repeating it for the other chord
        // notes would add the length again. A main note of 64 with 16 of graces plays 48, and the
        // graces start at 48.
        bool first = true;
        ForVoiceNotes(*m, key, [&](TCvItem& y) {
            if (Pos(y) != gpos) return;
            SetPlayLength(y, std::max(1, Sounding(y) + acc));
            if (first) shiftGraces(Sounding(y));
            first = false;
        });
        break;
    }
    case 0:
        ForVoiceNotes(*m, key, [&](TCvItem& y) {
            // The graces start on the beat and push the main note back by their total length, on
            // top of an offset it already has, such as an arpeggio's.
            if (Pos(y) == gpos) Delay(y, PlayOffset(y) + acc);
        });
        break;
    default: { // after the main note
        // Without a main note at gpos, the graces stay unshifted and their time is counted from
        // gpos itself.
        int e = gpos;
        bool first = true;
        ForVoiceNotes(*m, key, [&](TCvItem& y) {
            if (Pos(y) == gpos && first) {
                e = Pos(y) + Sounding(y);
                shiftGraces(Sounding(y));
                first = false;
            }
        });
        // Notes that would start while the graces sound wait for them to finish: with e = 64 and
        // acc = 16, a note at 64 starts 16 late and one at 72 starts 8 late, both at 80.
        ForVoiceNotes(*m, key, [&](TCvItem& y) {
            if (Pos(y) >= e && Pos(y) < e + acc) Delay(y, e + acc - Pos(y));
        });
        // What runs over the barline delays the opening notes of the next measure: e = 256 and acc
        // = 16 in a measure of 256 leave 16, so a note at 0 there starts at 16.
        const int overhang = e + acc - MeasureLength(*m);
        TCvMeasure* next = part ? part->GetMeasure(m->Index + 1) : nullptr;
        if (overhang > 0 && next)
            ForVoiceNotes(*next, key, [&](TCvItem& y) {
                if (Pos(y) < overhang) Delay(y, overhang - Pos(y));
            });
        break;
    }
    }
    return !graces.empty();
}

} // namespace

namespace {

bool NoteEffects(TCvScore& Score, TCvNote& Note, TCvMeasure& Measure, const std::vector<TCvItem*>& Marks)
{
    // With no host handler the answer is the sentinel, and tremolo repeats get no velocity
    // written.
    const int velocityOffset = Ask(Score, ikTremolo, 0, NoVelocityOffset);
    return TNoteEffects(Score, Note, Measure, velocityOffset).Run(Marks);
}

} // namespace

// Recomputes one item and tells whether its playing may have changed; for a grace group that means
// it holds a note. Items of other kinds, and notes outside a measure, give false.
bool TCvScore::CalcEffects(TCvItem* Item)
{
    if (!Item) return false;
    if (Item->Kind() == ikGraceGroup)
        if (auto* group = dynamic_cast<TCvVorschlag*>(Item)) return GraceEffects(*group);
    if (Item->Kind() != ikNote) return false;
    auto* note = dynamic_cast<TCvNote*>(Item);
    TCvMeasure* measure = Item->GetMeasure();
    if (!note || !measure) return false;
    return NoteEffects(*this, *note, *measure, EffectMarks(*measure));
}

// As CalcEffects for each note and grace group, with the marks of a measure
// gathered once.
void TCvScore::CalcAllEffects()
{
    for (TCvPiece* piece : FPieces)
        for (int p = 0; p < piece->PartCount(); ++p) {
            TCvPart* part = piece->GetPart(p);
            for (int m = 0; m < part->MeasureCount(); ++m) {
                TCvMeasure& measure = *part->GetMeasure(m);
                const std::vector<TCvItem*> marks = EffectMarks(measure);
                // Walks a copy of the pointers, so that a change to the measure's own list
                // meanwhile cannot invalidate the loop. List order matters: a note's recomputation
                // resets its offset and length, while a grace group builds on the values it finds.
                const std::vector<TCvItem*> items = measure.Items();
                for (TCvItem* item : items)
                    if (item->Kind() == ikGraceGroup)
                        CalcEffects(item);
                    else if (auto* note = item->Kind() == ikNote ? dynamic_cast<TCvNote*>(item) : nullptr)
                        NoteEffects(*this, *note, measure, marks);
            }
        }
}
