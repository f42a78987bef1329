// Whole chords, chord symbols and guitar frames at the cursor, and taking
// them away again.

#include "score/edit/EditFrame.h"
#include "score/edit/Entry.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Frame.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/RhythmItems.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/UndoStep.h"

#include <algorithm>
#include <utility>
#include <vector>

using namespace CvRhythm;

namespace {

enum : uint8_t {
    ukChord = 5,
    mcSharp = 52,
    mcFlat = 50,
    mcNatural = 54,
};

// The step of each pitch class: C C D D E F F G G A A B.
constexpr int StepOfPitchClass[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};

bool BlackKey(int PitchClass)
{
    return PitchClass == 1 || PitchClass == 3 || PitchClass == 6 || PitchClass == 8 || PitchClass == 10;
}

// The cursor measure of the active part, made when missing; the measures
// appended on the way go with the frame's step.
TCvMeasure* NeedCursorMeasure(TCvScore& Score, TCvEditFrame& Frame)
{
    TCvPart* part = Score.ActivePart();
    const int had = part ? part->MeasureCount() : 0;
    TCvMeasure* measure = Score.NeedMeasure(-1);
    if (measure)
        for (int i = had; i < part->MeasureCount(); ++i) Frame.RecordLayout(part->GetMeasure(i), laInserted);
    return measure;
}

// Runs Change as one step of its own on the cursor measure of the active part
// (made when missing), recorded before it changes; the end lays the score out
// from the cursor page.
template <class F> void AtCursorMeasure(TCvScore& Score, F&& Change)
{
    TCvEditFrame frame(Score, ukChord, true);
    TCvScoreView* view = frame.View();
    if (!view) return;
    TCvMeasure* M = NeedCursorMeasure(Score, frame);
    if (!M) return;
    frame.Record(M);
    frame.Run([&] {
        frame.Touch(view->FCursorPage);
        Change(frame, view, M);
    });
}

// The first item of Kind at Time on Staff, from the start of the list.
template <class T> T* FindAt(const TCvMeasure& M, uint8_t Kind, size_t PositionAt, size_t KeyAt, int Time, int Staff)
{
    for (TCvItem* item : M.Items())
        if (item->Kind() == Kind && item->GetU16(PositionAt) == Time && item->GetU8(KeyAt) / 16 == Staff)
            if (auto* found = dynamic_cast<T*>(item)) return found;
    return nullptr;
}

// Copies the entries of Texts into the symbol's list, or has the score name
// the chord when there are none.
void FillTexts(TCvScore& Score, TCvChord& Chord, const std::vector<TCvChordRecord>* Texts)
{
    if (Texts && !Texts->empty()) {
        std::vector<TCvChordRecord>& records = Chord.Records();
        if (records.size() < Texts->size()) records.resize(Texts->size());
        for (size_t i = 0; i < Texts->size(); ++i) {
            records[i].Settings = (*Texts)[i].Settings;
            records[i].Text = (*Texts)[i].Text;
        }
        records.resize(Texts->size());
    } else if (Score.GetChordText)
        Score.GetChordText(&Score, Chord.Data().data(), &Chord.Records());
}

// The note entries of a chord see no layout between them, so each fills the
// rest of its measures (and the earlier empty ones) anew: a rest of the voice
// that overlaps a note or an earlier rest goes, and the gaps are filled.
void DropDoubleRests(TCvEditFrame& Frame, TCvMeasure& M, int VoiceKey)
{
    std::vector<std::pair<int, int>> covered;
    for (const TCvItem* item : M.Items())
        if (IsNote(item) && OfVoice(M, *item, VoiceKey)) covered.emplace_back(Start(*item), End(*item));
    bool dropped = false;
    for (TCvItem* item : std::vector<TCvItem*>(M.Items())) {
        if (!IsRest(item) || !OfVoice(M, *item, VoiceKey)) continue;
        const int s = Start(*item), e = End(*item);
        const bool overlaps = std::any_of(covered.begin(), covered.end(),
                                          [&](const std::pair<int, int>& c) { return s < c.second && e > c.first; });
        if (!overlaps) {
            covered.emplace_back(s, e);
            continue;
        }
        Frame.Record(&M);
        delete item;
        dropped = true;
    }
    if (dropped) M.FillWithRests(true, 0, false, -1);
}

} // namespace

void TCvScore::InsertChordNotes(int Count, const TCvChordNote* Notes, bool Spell, int Duration)
{
    AtCursorMeasure(*this, [&]([[maybe_unused]] TCvEditFrame& frame, TCvScoreView* view, TCvMeasure* M) {
        M->ClearRange(view->FCursorStaff * 16 + view->FCursorVoice, view->FCursorTime, Duration);
        M->FillWithRests(true, 0, false, -1);
        // The note entries record what they touch into this one step and lay
        // nothing out until the chord is complete.
        TCvUndoStep* const outer = UndoJoinStep;
        UndoJoinStep = frame.Step();
        LockUndo(true);
        const int keptString = view->FCursorString, keptFret = view->FCursorFret;
        int pending = -1;
        TryFinally(
            [&] {
                Bracketed(
                    [&] {
                        int pc0 = 0, o0 = 0;
                        for (int i = 0; i < Count; ++i) {
                            const TCvChordNote& n = Notes[i];
                            std::vector<int> modifiers;
                            if (n.Step != 0) {
                                if (n.Modifier != 0) modifiers.push_back(n.Modifier);
                                InsertNote(n.Octave, n.Step - 1, Duration, &modifiers, 0, 0, false);
                            } else if (n.Key != 0) {
                                int key = n.Key;
                                int o = key / 12, pc = key % 12;
                                if (Spell && BlackKey(pc)) {
                                    int code = mcSharp;
                                    if (i > 0) {
                                        int l = (pc - pc0) + 7 * (o - o0);
                                        if (l < 0) l = 6 - l;
                                        code = l > 3 ? mcSharp : mcFlat;
                                    }
                                    modifiers.push_back(code);
                                    if (code == mcFlat) {
                                        ++key;
                                        o = key / 12;
                                        pc = key % 12;
                                    }
                                }
                                // A white key whose step the key or an earlier note alters
                                // takes a natural: the note is the key's.
                                if (modifiers.empty() &&
                                    CvEntry::AlterationInForce(*M, StepOfPitchClass[pc], view->FCursorTime,
                                                               view->FCursorStaff) != 0)
                                    modifiers.push_back(mcNatural);
                                view->FCursorString = n.String;
                                view->FCursorFret = n.Fret - 1;
                                InsertNote(o, StepOfPitchClass[pc], Duration, &modifiers, 0, 0, true);
                                pc0 = pc;
                                o0 = o;
                            }
                        }
                        TCvPart* part = ActivePart();
                        for (int m = 0; part && m < part->MeasureCount(); ++m)
                            DropDoubleRests(frame, *part->GetMeasure(m), view->FCursorStaff * 16 + view->FCursorVoice);
                    },
                    [&] {
                        view->FCursorString = keptString;
                        view->FCursorFret = keptFret;
                        UndoJoinStep = outer;
                        LockUndo(false);
                        // The pages the entries asked for are laid out once, with the frame's.
                        pending = PendingPage;
                        if (UpdateCount == 1) PendingPage = -1;
                    });
            },
            [&] {
                if (pending >= 0) frame.Touch(pending);
            });
    });
}

void TCvScore::SetChordSymbol(const uint8_t* Data, size_t DataSize, const std::vector<TCvChordRecord>* Texts,
                              int Offset)
{
    AtCursorMeasure(*this, [&]([[maybe_unused]] TCvEditFrame& frame, TCvScoreView* view, TCvMeasure* M) {
        auto* chord = FindAt<TCvChord>(*M, ikChordSymbol, ChordBlock::Position, ChordBlock::VoiceKey, view->FCursorTime,
                                       view->FCursorStaff);
        if (chord) {
            chord->SetData(Data, DataSize);
            FillTexts(*this, *chord, Texts);
            chord->PutI16(ChordBlock::Level, static_cast<int16_t>(Offset));
            return;
        }
        chord = dynamic_cast<TCvChord*>(CvEditor::CreateItem(ikChordSymbol, M));
        if (!chord) return;
        chord->SetData(Data, DataSize);
        chord->PutU16(ChordBlock::Position, static_cast<uint16_t>(view->FCursorTime));
        chord->PutI16(ChordBlock::Level, static_cast<int16_t>(Offset));
        chord->PutU8(ChordBlock::VoiceKey, static_cast<uint8_t>(view->FCursorStaff * 16));
        chord->PutU32(ChordBlock::Color, TextColor);
        chord->PutU8(ChordBlock::FontSize, static_cast<uint8_t>(TextFontSize));
        chord->SetText(TextFontName);
        FillTexts(*this, *chord, Texts);
    });
}

void TCvScore::SetChordFrame(const uint8_t* Data, size_t DataSize, const uint8_t* FretFlags, const uint8_t* Strings,
                             int StringCount, int FretCount, int UsedFretCount, int StartFret, int Offset)
{
    AtCursorMeasure(*this, [&]([[maybe_unused]] TCvEditFrame& frame, TCvScoreView* view, TCvMeasure* M) {
        auto* chordFrame = FindAt<TCvFrame>(*M, ikChordFrame, FrameBlock::Position, FrameBlock::VoiceKey,
                                            view->FCursorTime, view->FCursorStaff);
        if (!chordFrame) {
            chordFrame = dynamic_cast<TCvFrame*>(CvEditor::CreateItem(ikChordFrame, M));
            if (!chordFrame) return;
            chordFrame->PutU16(FrameBlock::Position, static_cast<uint16_t>(view->FCursorTime));
            chordFrame->PutI16(FrameBlock::VerticalOffset, static_cast<int16_t>(Offset));
            chordFrame->PutU8(FrameBlock::VoiceKey, static_cast<uint8_t>(view->FCursorStaff * 16));
            chordFrame->PutU32(FrameBlock::Color, TextColor);
        }
        chordFrame->SetChordData(Data, DataSize);
        chordFrame->SetStringCount(static_cast<uint8_t>(StringCount));
        chordFrame->PutU8(FrameBlock::Byte9, static_cast<uint8_t>(FretCount));
        chordFrame->SetFretCount(static_cast<uint8_t>(UsedFretCount));
        chordFrame->PutU8(FrameBlock::Byte11, static_cast<uint8_t>(StartFret));
        for (int i = 0; i < StringCount && Strings; ++i) {
            const uint8_t* s = Strings + 3 * i;
            chordFrame->SetStringMark(i, {s[0], s[2], s[1]});
        }
        for (int i = 0; i < UsedFretCount && FretFlags; ++i) chordFrame->SetFretFlag(i, FretFlags[i]);
    });
}

void TCvScore::RemoveChord(int Length)
{
    TCvEditFrame frame(*this, ukChord, true);
    TCvScoreView* view = frame.View();
    if (!view) return;
    TCvMeasure* M = ActiveMeasure();
    if (!M) return;
    const int time = view->FCursorTime, key = view->FCursorStaff * 16 + view->FCursorVoice;
    frame.Run([&] {
        auto free = [&](TCvItem* Item) {
            frame.Record(M);
            frame.Touch(view->FCursorPage);
            delete Item;
        };
        if (Length != 0) {
            for (int i = M->ItemCount() - 1; i >= 0; --i) {
                TCvItem* item = M->GetItem(i);
                if (!IsNote(item) || !(NoteFlags(*item) & nfChord) || Key(*item) != key) continue;
                const int p = Start(*item);
                if (p >= time && p <= time + Length) free(item);
            }
            if (frame.Touched()) M->FillWithRests(true, 0, false, -1);
            return;
        }
        for (int i = M->ItemCount() - 1; i >= 0; --i) {
            TCvItem* item = M->GetItem(i);
            if ((item->Kind() == ikChordSymbol && item->GetU16(ChordBlock::Position) == time) ||
                (item->Kind() == ikChordFrame && item->GetU16(FrameBlock::Position) == time)) {
                free(item);
                return;
            }
        }
    });
}
