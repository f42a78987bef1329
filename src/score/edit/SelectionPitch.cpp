// Pitch commands on the selection: a step or an octave up and down (the
// other selected items move vertically by the nudge step), transposition by
// semitones written against the alterations in force, the enharmonic rewrite
// and the tablature fret step.

#include "score/edit/SelectionWork.h"
#include "score/model/Item.h"
#include "score/model/items/Chord.h"
#include "score/model/items/ChordData.h"
#include "score/model/items/ChordNames.h"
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
#include <string>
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

// The key signature in force on the measure's part, as the layout recorded it; nil for none.
const TCvMark* KeyMark(const TCvMeasure& M)
{
    const TCvMeasureLayout* record = CvRhythm::MeasureRecord(M);
    const TCvPart* part = M.Part();
    if (!record || !part || part->Index < 0 || part->Index >= static_cast<int>(record->Parts.size())) return nullptr;
    const TCvCalcItem* placement = record->Parts[static_cast<size_t>(part->Index)].KeyPlacement;
    return placement ? dynamic_cast<const TCvMark*>(placement->Item) : nullptr;
}

// The alteration the key signature in force on the measure's part gives a step.
int KeyAlteration(const TCvMeasure& M, int StepIndex)
{
    const TCvMark* key = KeyMark(M);
    return key ? CvEditor::KeyStepAlteration(*key, StepIndex) : 0;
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

// The mark that writes alteration D where F (not D) is in force, as a reader
// takes it: a plain sign where nothing is in force, else a natural, or a
// natural with the sign.
uint8_t MarkFor(int D, int F)
{
    if (D == 0) return acNatural;
    if (F == 0 || D < -1 || D > 1) return AccidentalFor(D, F);
    return D < 0 ? acNaturalFlat : acNaturalSharp;
}

// A pitch class written as a step and its alteration.
struct TSpelling {
    int Step = 0;
    int Alteration = 0;
};

// The alteration a key gives each step, C to B.
struct TKey {
    int Alterations[7] = {};
};

TKey KeyInForce(const TCvMeasure& M)
{
    TKey key;
    for (int step = 0; step < 7; ++step) key.Alterations[step] = KeyAlteration(M, step);
    return key;
}

// The key in force on M moved by Interval semitones: its place on the circle
// of fifths moved by seven places a semitone, kept to six sharps or flats (at
// six, on the side the key had; from C, on the side the move goes). A key of
// the user's own stays as it is.
TKey TransposedKey(const TCvMeasure& M, int Interval)
{
    const TCvMark* mark = KeyMark(M);
    const int code = mark ? mark->GetU8(MarkBlock::Value) : 0;
    if (code > 19 || Interval % 12 == 0) return KeyInForce(M);
    const int fifths = code >= 1 && code <= 9 ? std::min(code, 7) : code >= 11 ? -std::min(code - 10, 7) : 0;
    int moved = ((fifths + 7 * Interval) % 12 + 12) % 12; // 0 .. 11 sharps
    if (moved > 6 || (moved == 6 && (fifths < 0 || (fifths == 0 && Interval < 0)))) moved -= 12;
    static constexpr int sharps[7] = {3, 0, 4, 1, 5, 2, 6}; // F C G D A E B
    static constexpr int flats[7] = {6, 2, 5, 1, 4, 0, 3};  // B E A D G C F
    TKey key;
    for (int i = 0; i < std::abs(moved); ++i) key.Alterations[moved > 0 ? sharps[i] : flats[i]] = moved > 0 ? 1 : -1;
    return key;
}

// How Key writes pitch class Class: the key's own step when its scale holds
// the class; else a white key plain and a black key from the key's side,
// sharps in sharp keys and flats in flat keys (a key without either: sharps,
// but D flat).
TSpelling SpellInKey(const TKey& Key, int Class)
{
    int side = 0;
    for (int step = 0; step < 7; ++step) {
        const int alteration = Key.Alterations[step];
        if (alteration != 0 && ((Semitone[step] + alteration) % 12 + 12) % 12 == Class) return {step, alteration};
        side += alteration > 0 ? 1 : alteration < 0 ? -1 : 0;
    }
    const int below = StepOfClass[Class];
    if (Semitone[below] == Class) return {below, 0};
    if (side < 0 || (side == 0 && Class == 1)) return {below + 1, -1};
    return {below, 1};
}

// The written step, octave and alteration of sounding key K in Key; a
// spelling that leaves the octave range falls back to the plain one.
TSpelling SpellKey(const TKey& Key, int K, int& Octave)
{
    TSpelling s = SpellInKey(Key, K % 12);
    const int base = K - s.Alteration - Semitone[s.Step];
    if (base < 0 || base / 12 > 15) {
        s = {StepOfClass[K % 12], Semitone[StepOfClass[K % 12]] == K % 12 ? 0 : 1};
        Octave = K / 12;
    } else {
        Octave = base / 12;
    }
    return s;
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
    // Spelled as the key the music moves to writes it, whatever the signature says.
    int octave = 0;
    const TSpelling spelling = SpellKey(TransposedKey(*m, Interval), k, octave);
    int d = spelling.Alteration;
    const int e = spelling.Step;
    int f = InForce(*m, e, position, key);
    SetPitch(N, octave, e);
    for (int i = N.ItemCount() - 1; i >= 0; --i) {
        TCvItem* mark = N.GetItem(i);
        if (mark->Kind() != ikAccidental) continue;
        if (d == f) {
            delete mark;
        } else {
            mark->PutU8(MarkBlock::Value, MarkFor(d, f));
            d = f = 0;
        }
    }
    if (d != f) CvEditor::CreateItem(ikAccidental, &N)->PutU8(MarkBlock::Value, MarkFor(d, f));
    if (N.GetU8(NoteBlock::Flags) & nfChord) m->SortChord(key, position, true);
    if (N.BeamGroup != 0) m->UpdateBeams(N.BeamGroup, true);
    Work.Changed = true;
}

// A chord symbol's root or bass byte (step, 0x10 sharp, 0x20 flat) moved by
// Interval semitones and spelled by the key in force on M moved with it.
uint8_t TransposeChordNote(const TCvMeasure& M, uint8_t Byte, int Interval)
{
    const int step = (Byte & 0x0F) % 7, sign = Byte >> 4;
    const int pc = ((Semitone[step] + (sign == 1 ? 1 : sign == 2 ? -1 : 0) + Interval) % 12 + 12) % 12;
    TSpelling s = SpellInKey(TransposedKey(M, Interval), pc);
    if (s.Alteration < -1 || s.Alteration > 1) s = {StepOfClass[pc], Semitone[StepOfClass[pc]] == pc ? 0 : 1};
    return static_cast<uint8_t>(s.Step | (s.Alteration > 0 ? 0x10 : s.Alteration < 0 ? 0x20 : 0));
}

// The tokens that name a root alone.
std::vector<TCvChordRecord> RootTokens(uint8_t Root)
{
    const uint8_t code[3] = {1, 0, Root};
    std::vector<TCvChordRecord> tokens;
    CvElements::ChordCodeToTokens(code, tokens);
    return tokens;
}

std::string BassName(uint8_t Bass)
{
    std::vector<TCvChordRecord> tokens = RootTokens(Bass);
    std::string name;
    for (const TCvChordRecord& t : tokens) name += t.Text;
    return name;
}

// A chord symbol's root and bass move with the notes. Its texts keep what
// the user or the file wrote after the root: the root's and the bass's
// pieces are rewritten in place; texts that do not start with the root are
// named anew.
// The root byte a chord symbol's first text names ("C", "Bb", "F#"); false
// for any other text.
bool RootOfText(const std::string& Text, uint8_t& Root)
{
    static const std::string letters = "CDEFGAB";
    const size_t step = Text.empty() ? std::string::npos : letters.find(Text[0]);
    if (step == std::string::npos || Text.size() > 2) return false;
    const std::string sign = Text.substr(1);
    if (!sign.empty() && sign != "b" && sign != "#") return false;
    Root = static_cast<uint8_t>(step | (sign == "#" ? 0x10 : sign == "b" ? 0x20 : 0));
    return true;
}

std::string TextOfRoot(uint8_t Root)
{
    static const char letters[] = "CDEFGAB";
    const int sign = Root >> 4;
    return std::string(1, letters[(Root & 0x0F) % 7]) + (sign == 1 ? "#" : sign == 2 ? "b" : "");
}

// A chord symbol named by its texts alone (a chord of the user's library):
// the root text in front moves with the notes.
void TransposeNamedChord(TCvSelectionWork& Work, TCvChord& Chord, const TCvMeasure& M, int Interval)
{
    std::vector<TCvChordRecord>& records = Chord.Records();
    uint8_t root = 0;
    if (records.empty() || !RootOfText(records.front().Text, root)) return;
    Work.Record(&Chord);
    records.front().Text = TextOfRoot(TransposeChordNote(M, root, Interval));
    Work.Changed = true;
}

void TransposeChordSymbol(TCvSelectionWork& Work, TCvChord& Chord, int Interval)
{
    TCvMeasure* m = Chord.GetMeasure();
    std::vector<uint8_t> data = Chord.Data();
    CvElements::NormalizeChordData(data);
    if (!m) return;
    if (data.size() < 3 || data[0] == 0) return TransposeNamedChord(Work, Chord, *m, Interval);
    Work.Record(&Chord);
    const size_t a = data[0];
    const bool bass = data[1] == 1 && data.size() > a + 2;
    const uint8_t oldRoot = data[2], oldBass = bass ? data[a + 2] : 0;
    data[2] = TransposeChordNote(*m, oldRoot, Interval);
    if (bass) data[a + 2] = TransposeChordNote(*m, oldBass, Interval);
    Chord.SetData(data.data(), data.size());
    Work.Changed = true;

    std::vector<TCvChordRecord>& records = Chord.Records();
    const std::vector<TCvChordRecord> from = RootTokens(oldRoot), to = RootTokens(data[2]);
    bool inPlace = records.size() >= from.size();
    for (size_t i = 0; inPlace && i < from.size(); ++i) inPlace = records[i].Text == from[i].Text;
    if (bass && inPlace) inPlace = records.back().Text == BassName(oldBass);
    if (!inPlace) {
        TCvScore& score = Work.Score();
        if (score.GetChordText) score.GetChordText(&score, Chord.Data().data(), &records);
        return;
    }
    if (bass) records.back().Text = BassName(data[a + 2]);
    const int shift = static_cast<int>(to.size()) - static_cast<int>(from.size());
    std::vector<TCvChordRecord> result = to;
    for (size_t i = from.size(); i < records.size(); ++i) {
        TCvChordRecord r = records[i];
        // Pieces on the root's last piece or later keep their anchor.
        if (r.Anchor() + 1 >= static_cast<int>(from.size()))
            r.SetAnchor(static_cast<uint8_t>(std::max(0, r.Anchor() + shift)));
        result.push_back(r);
    }
    records = result;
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
            work.GatherSelection({}, [](TCvCalcItem* Element, int) {
                return Element->Item->Kind() != ikNote && Element->Item->Kind() != ikChordSymbol;
            });
            view->MarkSelectionForRelayout();
            // The alterations in force before anything changes.
            std::vector<int> before;
            for (TCvItem* item : work.Items) {
                const TCvMeasure* m = item->GetMeasure();
                before.push_back(
                    m && item->Kind() == ikNote
                        ? InForce(*m, Step(*item), item->GetU16(NoteBlock::Position), item->GetU8(NoteBlock::VoiceKey))
                        : 0);
            }
            for (size_t k = 0; k < work.Items.size(); ++k) {
                if (work.Items[k]->Kind() == ikNote)
                    Transpose(work, static_cast<TCvNote&>(*work.Items[k]), before[k], Interval);
                else if (auto* chord = dynamic_cast<TCvChord*>(work.Items[k]))
                    TransposeChordSymbol(work, *chord, Interval);
            }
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
