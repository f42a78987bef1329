// The commands that act on the active view's selection: they gather its notes
// and hand them to the layout's operations.

#include "score/model/CalcItem.h"
#include "score/model/items/Note.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/SelPiece.h"

#include <unordered_set>

// Walks the view's selection by piece and measure and keeps the order in which notes are first
// met. One note may be placed by several elements, so the set lets it through once and callers
// handle it once. Without an active view the list is empty.
std::vector<TCvNote*> TCvScore::SelectedNotes()
{
    std::vector<TCvNote*> notes;
    TCvScoreView* view = ActiveWindow();
    if (!view) return notes;
    std::unordered_set<const TCvNote*> seen;
    for (const auto& sel : view->SelectionList())
        if (sel)
            for (const auto& measure : sel->Measures)
                if (measure)
                    for (const TCvCalcItem* element : *measure)
                        if (element && element->Item && element->Item->Kind() == ikNote)
                            if (auto* note = dynamic_cast<TCvNote*>(element->Item); note && seen.insert(note).second)
                                notes.push_back(note);
    return notes;
}

void TCvScore::CalcSelectedVelocities()
{
    TCvScoreView* view = ActiveWindow();
    if (!view) return;
    bool changed = false;
    for (TCvNote* note : SelectedNotes()) {
        // A negative result leaves the note as it is, and so does a value it already has.
        const int v = NoteVelocity(*note);
        if (v >= 0 && v != note->GetU8(NoteBlock::Velocity)) {
            note->PutU8(NoteBlock::Velocity, static_cast<uint8_t>(v));
            changed = true;
        }
    }
    // With nothing changed, the redo steps must survive, so this returns before they are dropped.
    if (!changed) return;
    DropRedoSteps();
    Changed();
    if (OnRecalculate) OnRecalculate(this);
}

void TCvScore::CalcSelectedEffects()
{
    if (!ActiveWindow()) return;
    const std::vector<TCvNote*> notes = SelectedNotes();
    bool changed = false;
    // The call stands left of the || so that it runs for every such note, even once changed is
    // true. Notes owned by a group wait for the second loop, where the group is calculated
    // instead.
    for (TCvNote* note : notes)
        if (!dynamic_cast<TCvVorschlag*>(note->Owner())) changed = CalcEffects(note) || changed;
    for (TCvNote* note : notes)
        if (auto* group = dynamic_cast<TCvVorschlag*>(note->Owner())) changed = CalcEffects(group) || changed;
    if (!changed) return;
    DropRedoSteps();
    Recalculate(0);
    if (OnChanged) OnChanged(this);
    if (OnRecalculate) OnRecalculate(this);
}

void TCvScore::CalcSelectedChords()
{
    TCvScoreView* view = ActiveWindow();
    if (!view) return;
    // Staff and voice are packed into one key: staff 2, voice 1 gives 33.
    NameChords(SelectedNotes(), ActiveMeasure(), view->FCursorStaff * 16 + view->FCursorVoice, view->FCursorTime);
}
