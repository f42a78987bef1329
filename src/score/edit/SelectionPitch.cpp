// Pitch commands on the selection: a step or an octave up and down (the
// other selected items move vertically by the nudge step), transposition by
// semitones written against the alterations in force, the enharmonic rewrite
// and the tablature fret step.

#include "score/edit/SelectionWork.h"
#include "score/model/Item.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/RhythmItems.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/render/Window.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using namespace CvSelection;

constexpr uint8_t VerticalKind = 21;
constexpr uint8_t HalfToneKind = 29;
constexpr uint8_t FretKind = 18;

enum : uint8_t {
    acFlat = 0,
    acDoubleFlat = 1,
    acSharp = 2,
    acDoubleSharp = 3,
    acNatural = 4,
    acNaturalFlat = 5,
    acNaturalSharp = 6
};

constexpr int Semitone[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int StepOfClass[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};

int Step(const TCvItem& Note) { return Note.GetU8(NoteBlock::Pitch) & 0x0F; }
int Octave(const TCvItem& Note) { return Note.GetU8(NoteBlock::Pitch) >> 4; }
void SetPitch(TCvItem& Note, int Octave, int Step)
{
    Note.PutU8(NoteBlock::Pitch, static_cast<uint8_t>(Octave * 16 + Step));
}

TCvStaff* StaffOf(const TCvMeasure& M, const TCvItem& Note)
{
    return M.Part() ? M.Part()->GetStaff(Note.GetU8(NoteBlock::VoiceKey) >> 4) : nullptr;
}

// The vertical words the up and down nudge moves, by kind.
TNudgeWords VerticalWords(uint8_t Kind)
{
    // Barlines and repeats take no vertical nudge.
    if (HasFamily(Kind, kfMark) && !HasFamily(Kind, kfBarline)) return {{10}};
    switch (Kind) {
    case ikPause: return {{8}};
    case ikSlur: return {{6, 10}};
    case ikChordSymbol:
    case ikLyric:
    case ikInscription:
    case ikInstrumentName: return {{6}};
    case ikChordFrame: return {{4}};
    case ikBend: return {{14}};
    case ikOleObject:
    case ikText:
    case ikImage:
    case ikRectangle:
    case ikEllipse:
    case ikPageMark: return {{2}, true};
    case ikLine: return {{2, 6}, true};
    case ikArc:
    case ikPie:
    case ikSegment: return {{2, 10, 14}, true};
    default: return {};
    }
}

// A mark attached to a note or rest; it moves with its owner.
bool AttachedMark(uint8_t Kind) { return HasFamily(Kind, kfAttachedToHead); }

// A step or octave up or down: Direction -1 one step up, -7 an octave.
bool StepNote(TCvSelectionWork& Work, TCvNote& N, int Direction)
{
    TCvMeasure* m = N.GetMeasure();
    const TCvStaff* staff = m ? StaffOf(*m, N) : nullptr;
    if (!m) return false;
    const int key = N.GetU8(NoteBlock::VoiceKey);
    const int position = N.GetU16(NoteBlock::Position);
    const bool chord = N.GetU8(NoteBlock::Flags) & nfChord;
    if (staff && staff->Tablature()) {
        const int string = N.GetU8(NoteBlock::StringNumber) - Direction;
        if (string < 0 || string >= staff->LineCount()) return false;
        Work.Record(&N);
        N.PutU8(NoteBlock::StringNumber, static_cast<uint8_t>(string));
        N.SetMidiPitch(staff->GetTuning(string) + N.GetU8(NoteBlock::Fret) - 1);
        if (chord) m->SortChord(key, position, true);
    } else {
        const int i = Step(N) + Octave(N) * 7 - Direction;
        if (i < 12 || i > 63) return false;
        Work.Record(&N);
        SetPitch(N, i / 7, i % 7);
        if (chord) m->SortChord(key, position, true);
        m->CheckCollision(key, position);
        m->SetStemDirection(N.BeamGroup, key, position);
    }
    if (N.BeamGroup != 0) m->UpdateBeams(N.BeamGroup, true);
    return true;
}

// What an accidental does to the alteration of its step: the amount, and
// whether it sets the alteration (the natural kinds) rather than adds to it.
struct TEffect {
    int Value = 0;
    bool Sets = false;
};

TEffect EffectOf(int Code)
{
    switch (Code) {
    case acFlat:
    case 101:
    case 103:
    case 133:
    case 135:
    case 137: return {-1, false};
    case acDoubleFlat: return {-2, false};
    case acSharp:
    case 102:
    case 104:
    case 134:
    case 136:
    case 138: return {1, false};
    case acDoubleSharp: return {2, false};
    case acNatural: return {0, true};
    case acNaturalFlat: return {-1, true};
    case acNaturalSharp: return {1, true};
    default: return {};
    }
}

void Apply(const TCvNote& Note, int& Alteration, bool* Natural = nullptr)
{
    for (const TCvItem* item : Note.Items()) {
        if (item->Kind() != ikAccidental) continue;
        const TEffect e = EffectOf(item->GetU8(MarkBlock::Value));
        if (e.Sets) {
            Alteration = e.Value;
            if (Natural) *Natural = true;
        } else {
            Alteration += e.Value;
        }
    }
}

// The alteration the key signature in force on the measure's part gives a step.
int KeyAlteration(const TCvMeasure& M, int StepIndex)
{
    const TCvMeasureLayout* record = CvRhythm::MeasureRecord(M);
    const TCvPart* part = M.Part();
    if (!record || !part || part->Index < 0 || part->Index >= static_cast<int>(record->Parts.size())) return 0;
    const TCvCalcItem* placement = record->Parts[static_cast<size_t>(part->Index)].KeyPlacement;
    const auto* key = placement ? dynamic_cast<const TCvMark*>(placement->Item) : nullptr;
    if (!key) return 0;
    return CvEditor::KeyStepAlteration(*key, StepIndex);
}

// The alteration in force for a step at a time on the staff of Key: the key
// signature's, then the accidentals of the earlier notes of that step.
int InForce(const TCvMeasure& M, int StepIndex, int Time, int Key)
{
    int alteration = KeyAlteration(M, StepIndex);
    for (const TCvItem* item : M.Items())
        if (item->Kind() == ikNote && Step(*item) == StepIndex && item->GetU16(NoteBlock::Position) < Time &&
            (item->GetU8(NoteBlock::VoiceKey) >> 4) == (Key >> 4))
            Apply(static_cast<const TCvNote&>(*item), alteration);
    return alteration;
}

// The accidental that writes alteration D where F is in force.
uint8_t AccidentalFor(int D, int F)
{
    if (D == F - 2) return acDoubleFlat;
    if (D == F - 1) return acFlat;
    if (D == F + 1) return acSharp;
    if (D == F + 2) return acDoubleSharp;
    return D <= 0 ? acNaturalFlat : acNaturalSharp;
}

void Transpose(TCvSelectionWork& Work, TCvNote& N, int InForceBefore, int Interval)
{
    TCvMeasure* m = N.GetMeasure();
    if (!m) return;
    Work.Record(&N);
    int own = 0;
    bool natural = false;
    Apply(N, own, &natural);
    const int key = N.GetU8(NoteBlock::VoiceKey);
    const int position = N.GetU16(NoteBlock::Position);
    const int k =
        std::clamp(12 * Octave(N) + Semitone[Step(N)] + (natural ? 0 : InForceBefore) + own + Interval, 0, 127);
    const int pc = k % 12;
    int d = 0;
    if (pc == 1)
        d = -1; // D flat rather than C sharp
    else if (pc == 3 || pc == 6 || pc == 8 || pc == 10)
        d = 1;
    const int e = StepOfClass[pc == 1 ? 3 : pc];
    int f = InForce(*m, e, position, key);
    SetPitch(N, k / 12, e);
    for (int i = N.ItemCount() - 1; i >= 0; --i) {
        TCvItem* mark = N.GetItem(i);
        if (mark->Kind() != ikAccidental) continue;
        if (d == f) {
            delete mark;
        } else {
            mark->PutU8(MarkBlock::Value, AccidentalFor(d, f));
            d = f = 0;
        }
    }
    if (d != f)
        CvEditor::CreateItem(ikAccidental, &N)
            ->PutU8(MarkBlock::Value, d == 0 ? uint8_t{acNatural} : AccidentalFor(d, f));
    if (N.GetU8(NoteBlock::Flags) & nfChord) m->SortChord(key, position, true);
    if (N.BeamGroup != 0) m->UpdateBeams(N.BeamGroup, true);
    Work.Changed = true;
}

// The enharmonic rewrite of a note; whether it counts as a change.
bool HalfTone(TCvSelectionWork& Work, TCvNote& N)
{
    const int step = Step(N), octave = Octave(N);
    bool blocked = false;
    for (int i = 0; i < N.ItemCount(); ++i) {
        TCvItem* mark = N.GetItem(i);
        if (mark->Kind() != ikAccidental) continue;
        const int code = mark->GetU8(MarkBlock::Value);
        if (code == acDoubleFlat || code == acDoubleSharp) blocked = true;
        if (code != acFlat && code != acSharp) continue;
        const bool flat = code == acFlat;
        // A C flat or B sharp at the edge of the octave range stays.
        if ((flat && step == 0 && octave == 0) || (!flat && step == 6 && octave == 15)) return false;
        Work.Record(&N);
        if (flat && step == 0) {
            SetPitch(N, octave - 1, 6);
            delete mark;
        } else if (flat && step == 3) {
            SetPitch(N, octave, 2);
            delete mark;
        } else if (flat) {
            SetPitch(N, octave, step - 1);
            mark->PutU8(MarkBlock::Value, acSharp);
        } else if (step == 6) {
            SetPitch(N, octave + 1, 0);
            delete mark;
        } else if (step == 2) {
            SetPitch(N, octave, 3);
            delete mark;
        } else {
            SetPitch(N, octave, step + 1);
            mark->PutU8(MarkBlock::Value, acFlat);
        }
        return true;
    }
    if (blocked) return true;
    int newOctave = octave, newStep = step;
    uint8_t code = acSharp;
    switch (step) {
    case 0:
        newOctave = octave - 1;
        newStep = 6;
        break;
    case 3: newStep = 2; break;
    case 6:
        newOctave = octave + 1;
        newStep = 0;
        code = acFlat;
        break;
    case 2:
        newStep = 3;
        code = acFlat;
        break;
    default: return false;
    }
    if (newOctave < 0 || newOctave > 15) return false; // at the edge of the octave range
    Work.Record(&N);
    SetPitch(N, newOctave, newStep);
    CvEditor::CreateItem(ikAccidental, &N)->PutU8(MarkBlock::Value, code);
    return true;
}

} // namespace

void TCvScore::MoveSelectionUpDown(int Direction)
{
    TCvSelectionWork work(*this, VerticalKind);
    TCvWindow* view = work.View();
    if (!view) return;
    const int s = work.NudgeStep(Direction);
    work.Run(
        [&] {
            work.GatherSelection();
            work.GatherObjects();
            auto rest = [&](TCvItem* Item) {
                work.Record(Item);
                NudgeWords(*Item, VerticalWords(ikPause), s);
                work.Changed = true;
            };
            if (!work.Items.empty()) {
                view->MarkSelectionForRelayout();
                for (TCvItem* item : work.Items) {
                    const uint8_t kind = item->Kind();
                    if (kind == ikNote) {
                        work.Changed = StepNote(work, static_cast<TCvNote&>(*item), Direction) || work.Changed;
                        continue;
                    }
                    if (kind == ikPause) {
                        rest(item);
                        continue;
                    }
                    if (AttachedMark(kind) && item->Owner() && work.Contains(item->Owner()->AsItem())) continue;
                    const TNudgeWords words = VerticalWords(kind);
                    if (words.Count() == 0) continue;
                    if (words.PageObject)
                        work.RecordObject(item);
                    else
                        work.Record(item);
                    NudgeWords(*item, words, s);
                    work.Changed = true;
                }
            } else if (TCvMeasure* measure = ActiveMeasure()) {
                // Every staff and voice at the cursor time. Stepping may sort a
                // chord: the items are taken first.
                std::vector<TCvItem*> items;
                for (TCvItem* item : measure->Items())
                    if ((item->Kind() == ikNote || item->Kind() == ikPause) &&
                        CvRhythm::Start(*item) == view->FCursorTime)
                        items.push_back(item);
                for (TCvItem* item : items) {
                    if (item->Kind() == ikNote)
                        work.Changed = StepNote(work, static_cast<TCvNote&>(*item), Direction) || work.Changed;
                    else
                        rest(item);
                }
                if (work.Changed) work.Touch(view->FCursorPage);
            }
        },
        [&] { work.End(false, false); });
}

void TCvScore::TransposeSelection(int Interval)
{
    TCvSelectionWork work(*this, VerticalKind);
    TCvWindow* view = work.View();
    if (!view) return;
    work.Run(
        [&] {
            work.GatherSelection({}, [](TCvCalcItem* Element, int) { return Element->Item->Kind() != ikNote; });
            view->MarkSelectionForRelayout();
            // The alterations in force before anything changes.
            std::vector<int> before;
            for (TCvItem* item : work.Items) {
                const TCvMeasure* m = item->GetMeasure();
                before.push_back(
                    m ? InForce(*m, Step(*item), item->GetU16(NoteBlock::Position), item->GetU8(NoteBlock::VoiceKey))
                      : 0);
            }
            for (size_t k = 0; k < work.Items.size(); ++k)
                Transpose(work, static_cast<TCvNote&>(*work.Items[k]), before[k], Interval);
        },
        [&] { work.End(false, false); });
}

void TCvScore::HalfToneSelection()
{
    TCvSelectionWork work(*this, HalfToneKind);
    TCvWindow* view = work.View();
    if (!view) return;
    work.Run(
        [&] {
            work.GatherSelection();
            if (!work.Items.empty()) {
                view->MarkSelectionForRelayout();
                for (TCvItem* item : work.Items)
                    if (item->Kind() == ikNote)
                        work.Changed = HalfTone(work, static_cast<TCvNote&>(*item)) || work.Changed;
            } else if (TCvMeasure* measure = ActiveMeasure()) {
                for (TCvItem* item : measure->Items())
                    if (item->Kind() == ikNote && CvRhythm::Start(*item) == view->FCursorTime)
                        work.Changed = HalfTone(work, static_cast<TCvNote&>(*item)) || work.Changed;
                if (work.Changed) work.Touch(view->FCursorPage);
            }
        },
        [&] { work.End(false, true); });
}

void TCvScore::StepTabFret(bool Up)
{
    TCvSelectionWork work(*this, FretKind);
    if (!work.View()) return;
    work.Run(
        [&] {
            work.GatherSelection();
            for (TCvItem* item : work.Items) {
                if (item->Kind() != ikNote) continue;
                TCvMeasure* m = item->GetMeasure();
                const TCvStaff* staff = m ? StaffOf(*m, *item) : nullptr;
                if (!staff || !staff->Tablature()) continue;
                work.Record(item);
                const int fret = item->GetU8(NoteBlock::Fret);
                const int count = staff->FretCount();
                const int next = Up ? (fret < count ? fret + 1 : 1) : (fret < 2 ? count : fret - 1);
                item->PutU8(NoteBlock::Fret, static_cast<uint8_t>(next));
                static_cast<TCvNote*>(item)->SetMidiPitch(staff->GetTuning(item->GetU8(NoteBlock::StringNumber)) +
                                                          next - 1);
                work.Changed = true;
            }
        },
        [&] { work.End(false, true); });
}
