// Key signatures set at the cursor and the accidentals that follow them.

#include "score/edit/EditFrame.h"
#include "score/model/Item.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/Staff.h"
#include "score/model/UndoStep.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

using TKey = std::array<int, 7>; // alteration of each step, C .. B

// Holds step indexes (C = 0 to B = 6) in the order a key picks them up. A key of n sharps alters
// the first n entries, so two sharps raise indexes 3 and 0, F and C.
constexpr int SharpOrder[7] = {3, 0, 4, 1, 5, 2, 6}; // F C G D A E B
constexpr int FlatOrder[7] = {6, 2, 5, 1, 4, 0, 3};  // B E A D G C F
constexpr uint8_t CustomKey = 20;

// Accidental sub-codes.
enum : uint8_t {
    acFlat = 0,
    acDoubleFlat = 1,
    acSharp = 2,
    acDoubleSharp = 3,
    acNatural = 4,
    acNaturalFlat = 5,
    acNaturalSharp = 6
};

constexpr uint8_t AlterationAmount = 0x3F, AlterationDown = 0x40, AlterationNatural = 0x80;

// Turns a key code into one alteration per step. Codes below 10 count sharps, codes from 10 up
// count flats above 10, and CustomKey reads the table instead; a custom key without a table alters
// nothing.
TKey KeyAlterations(uint8_t Code, const uint16_t* Table)
{
    TKey key{};
    if (Code == CustomKey) {
        if (!Table) return key;
        for (size_t i = 0; i < TCvMark::KeyTableWords; ++i) {
            // The low four bits of the high byte name the step and the low byte the alteration, so
            // 0x0301 lowers F by one. A zero word falls to the default case, which is why zero
            // padding in a table is harmless.
            const int step = (Table[i] >> 8) & 0x0F;
            if (step > 6) continue;
            switch (Table[i] & 0xFF) {
            case 1: key[step] = -1; break;
            case 2: key[step] = -2; break;
            case 3: key[step] = 1; break;
            case 4: key[step] = 2; break;
            case 5: key[step] = 0; break;
            default: break;
            }
        }
    } else if (Code >= 10) {
        // Code 12 passes the test for j = 0 and j = 1, giving B and E flat; code 10 passes none.
        for (int j = 0; j < 7; ++j)
            if (Code > 10 + j) key[FlatOrder[j]] = -1;
    } else {
        for (int j = 0; j < 7; ++j)
            if (Code > j) key[SharpOrder[j]] = 1;
    }
    return key;
}

// The accidental that moves a note by -D semitones against the new key.
uint8_t AccidentalFor(int D, int NewAlteration, uint8_t Otherwise)
{
    // D is new minus old alteration, and the sign written is absolute. F sharp going to a key with
    // plain F gives -1 and a sharp; going to F flat gives -2, yet one sharp is enough because it
    // replaces the key's flat.
    switch (D) {
    case -1: return acSharp;
    case -2: return NewAlteration != 0 ? acSharp : acDoubleSharp;
    case 1: return acFlat;
    case 2: return NewAlteration != 0 ? acFlat : acDoubleFlat;
    default: return Otherwise;
    }
}

// The alteration byte of a note's own accidental, its last one: magnitude,
// 0x40 for a lowering, 0x80 for the natural kinds; 0 without one.
uint8_t ExplicitAlteration(const TCvNote* Note)
{
    uint8_t alteration = 0;
    for (const TCvItem* item : Note->Items()) {
        if (!item || item->Kind() != ikAccidental) continue;
        switch (item->GetU8(MarkBlock::Value)) {
        case acFlat: alteration = AlterationDown | 1; break;
        case acDoubleFlat: alteration = AlterationDown | 2; break;
        case acSharp: alteration = 1; break;
        case acDoubleSharp: alteration = 2; break;
        case acNatural: alteration = AlterationNatural; break;
        case acNaturalFlat: alteration = AlterationNatural | AlterationDown | 1; break;
        case acNaturalSharp: alteration = AlterationNatural | 1; break;
        default: alteration = 0; break;
        }
    }
    return alteration;
}

// Returns the marks in a vector of their own, so KeepPitch can delete them without walking the
// note's item list at the same time.
std::vector<TCvItem*> Accidentals(TCvNote* Note)
{
    std::vector<TCvItem*> found;
    for (TCvItem* item : Note->Items())
        if (item && item->Kind() == ikAccidental) found.push_back(item);
    return found;
}

// One note under the old key O and the new key N of its voice at this point.
void KeepPitch(TCvNote* Note, TKey& O, TKey& N)
{
    // O and N are running states that this function changes. Once a note has its accidental, both
    // agree on the step, and later notes of that step in the same measure and voice return at the
    // next test without a second mark.
    const int s = Note->GetU8(NoteBlock::Pitch) & 0x0F;
    if (s > 6 || O[s] == N[s]) return;
    const int old = O[s];
    const uint8_t alteration = ExplicitAlteration(Note);
    const int magnitude = alteration & AlterationAmount;
    const bool natural = (alteration & AlterationNatural) != 0;
    int d = 0;
    if (natural) {
        // A natural sign already overrides the key, so the old alteration is zero and d stays 0:
        // no new mark is needed.
        O[s] = 0;
    } else {
        d = N[s] - O[s];
        if (magnitude != 0) {
            // The note's own accidental sets its alteration whatever the old
            // key gave the step.
            O[s] = (alteration & AlterationDown) ? -magnitude : magnitude;
            d = N[s] - O[s];
        }
    }
    std::vector<TCvItem*> marks = Accidentals(Note);
    if (d != 0 && !marks.empty()) {
        TCvItem* mark = marks.back();
        const uint8_t sub = mark->GetU8(MarkBlock::Value);
        // The old key left this step plain and the new one alters it. A flat or sharp on the note
        // still says what it said, so the mark stays and N takes over its value.
        if (old == 0 && N[s] != 0) {
            if (sub == acFlat)
                N[s] = -1;
            else if (sub == acSharp)
                N[s] = 1;
            else {
                mark->PutU8(MarkBlock::Value, acNatural);
                N[s] = 0;
            }
        } else {
            mark->PutU8(MarkBlock::Value, AccidentalFor(d, N[s], sub));
            // Subtracting d brings N back to the alteration that sounds. With old 1 and new 0, d
            // is -1 and N becomes 1.
            N[s] -= d;
        }
        // ExplicitAlteration reads the last mark, so that one is kept and the earlier ones are
        // freed.
        marks.pop_back();
        for (TCvItem* other : marks) delete other;
    } else if (d != 0) {
        TCvItem* mark = CvEditor::CreateItem(ikAccidental, Note);
        // A plain F under a new key with F sharp gets a natural, and N for F drops to 0, matching
        // O.
        if (old == 0 && N[s] != 0) {
            mark->PutU8(MarkBlock::Value, acNatural);
            N[s] = 0;
        } else {
            mark->PutU8(MarkBlock::Value, AccidentalFor(d, N[s], acFlat));
            N[s] -= d;
        }
    } else {
        const int signedMagnitude = (alteration & AlterationDown) ? -magnitude : magnitude;
        // Here the note's own sign agrees with the new key. A sharp on F, say, repeats what a key
        // with F sharp now gives, and is freed.
        if ((natural && N[s] == 0) || (!natural && signedMagnitude == N[s])) {
            for (TCvItem* mark : marks) {
                const uint8_t sub = mark->GetU8(MarkBlock::Value);
                if (sub == acFlat || sub == acSharp || sub == acNaturalFlat || sub == acNaturalSharp) delete mark;
            }
        }
    }
}

} // namespace

// Sets the key at the cursor, reusing the first key signature found in the measure, then lets
// UpdateAccidentals keep the notes at their old pitch before the layout is redone.
TCvMark* TCvScore::InsertKeySignature(uint8_t Code, const uint16_t* Table, uint8_t Style)
{
    TCvEditFrame frame(*this, ukInsertSymbol, true);
    TCvScoreView* view = frame.View();
    if (!view) return nullptr;
    TCvPart* part = ActivePart();
    // Counted before NeedMeasure, which may append measures; the difference tells which ones to
    // record as inserted.
    const int had = part ? part->MeasureCount() : 0;
    TCvMeasure* measure = NeedMeasure(-1);
    if (!measure) return nullptr;
    // Measures appended up to the cursor go with the step.
    for (int i = had; i < part->MeasureCount(); ++i) frame.RecordLayout(part->GetMeasure(i), laInserted);
    const int key = view->FCursorStaff * 16 + view->FCursorVoice;
    const int time = view->FCursorTime;

    TCvMark* mark = nullptr;
    for (TCvItem* item : measure->Items())
        if (item && item->Kind() == ikKeySignature) {
            mark = static_cast<TCvMark*>(item);
            break;
        }
    // Code and table are copied before the mark is overwritten, since the comparison and
    // UpdateAccidentals below need the old key. The padding guarantees KeyTableWords readable
    // words.
    const uint8_t oldCode = mark ? mark->GetU8(MarkBlock::Value) : 0;
    std::vector<uint16_t> oldTable = mark ? mark->Table() : std::vector<uint16_t>();
    oldTable.resize(TCvMark::KeyTableWords, 0);

    // Recorded before the mark is made or altered, so that the step holds the measure's earlier
    // state.
    frame.Record(measure);
    if (!mark) {
        measure->NoRegister = true;
        TCvItem* item = nullptr;
        // The flag is lowered even if creation throws; the mark's place in the list is then chosen
        // by the explicit InsertItem.
        TryFinally([&] { item = CvEditor::CreateItem(ikKeySignature, measure); }, [&] { measure->NoRegister = false; });
        mark = static_cast<TCvMark*>(item);
        mark->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(key));
        mark->PutU16(MarkBlock::Position, static_cast<uint16_t>(time));
        measure->InsertItem(FindItemInsertIndex(measure, key, 0, time), mark);
    }
    mark->PutU8(MarkBlock::Value, Code);
    mark->PutU8(MarkBlock::Flags, Style);
    mark->PutI16(MarkBlock::OffsetX, 0);
    mark->PutU32(MarkBlock::Color, TextColor);
    mark->PutU8(MarkBlock::FontIndex, static_cast<uint8_t>(SymbolFontIndex & 0xFF));
    if (Table) {
        mark->Table().assign(Table, Table + TCvMark::KeyTableWords);
    } else {
        mark->Table().resize(TCvMark::KeyTableWords, 0);
    }

    // Without a table this is true even for an unchanged code. For a code other than CustomKey the
    // old and new alterations are then equal, and KeepPitch leaves the notes alone.
    const bool changed =
        Code != oldCode || !Table || !std::equal(Table, Table + TCvMark::KeyTableWords, oldTable.begin());
    // Accidentals change before Recalculate so that the layout includes them. The cleanup lowers
    // NoRecalcEvent before calling OnRecalculate, also when the work throws.
    TryFinally(
        [&] {
            if (ToneModify && changed)
                UpdateAccidentals(view->FCursorMeasure, oldCode, Code, oldTable.data(), Table, frame.Step());
            NoRecalcEvent = true;
            Recalculate(std::max(view->FCursorPage - 1, 0));
            InvalidateWindows();
        },
        [&] {
            NoRecalcEvent = false;
            if (OnRecalculate) OnRecalculate(this);
            Changed();
        });
    return mark;
}

// Walks from StartMeasure to the next measure holding a key signature, or to the end of the part,
// comparing old and new key for each staff and voice.
void TCvScore::UpdateAccidentals(int StartMeasure, uint8_t OldCode, uint8_t NewCode, const uint16_t* OldTable,
                                 const uint16_t* NewTable, TCvUndoStep* Step)
{
    TCvPart* part = ActivePart();
    if (!part) return;
    for (int m = std::max(StartMeasure, 0); m < part->MeasureCount(); ++m) {
        TCvMeasure* measure = part->GetMeasure(m);
        // The start measure was already recorded by InsertKeySignature, so snapshots begin with
        // the one after it.
        if (m > StartMeasure && Step) {
            try {
                SnapshotMeasure(Step, measure, -1);
            } catch (...) {
                Step = nullptr;
            }
        }
        for (int s = 0; s < part->StaffCount(); ++s) {
            const int voices = part->GetStaff(s)->VoiceCount();
            for (int v = 0; v < voices; ++v) {
                const int key = s * 16 + v;
                // Built afresh for each measure and voice, because KeepPitch changes both arrays
                // and an accidental must not carry over the bar line or into another voice.
                TKey O = KeyAlterations(OldCode, OldTable);
                TKey N = KeyAlterations(NewCode, NewTable);
                // Accidentals freed under a note do not touch the measure's list.
                const std::vector<TCvItem*> items = measure->Items();
                for (TCvItem* item : items) {
                    if (!item) continue;
                    // A later key signature takes over from here, so the whole walk ends. The one
                    // in the start measure is the one just set and is passed over.
                    if (item->Kind() == ikKeySignature && m > StartMeasure) return;
                    if (item->Kind() == ikNote && item->GetU8(NoteBlock::VoiceKey) == key)
                        KeepPitch(static_cast<TCvNote*>(item), O, N);
                }
            }
        }
    }
}
