// The document window's captures of the selection (a user chord from its
// notes, a user symbol from its drawing objects) and the Solo command.

#include "controls/Action.h"
#include "controls/ECPropertyView.h"
#include "dialogs/ChordDialogs.h"
#include "dialogs/SymbolDialogs.h"
#include "libraries/ChordDescription.h"
#include "libraries/SymbolDescription.h"
#include "palettes/Chords.h"
#include "palettes/Expanded.h"
#include "score/layout/PageLayouter.h"
#include "score/model/CalcItem.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Arc.h"
#include "score/model/items/Image.h"
#include "score/model/items/Line.h"
#include "score/model/items/Note.h"
#include "score/model/items/Rectangle.h"
#include "score/model/items/Text.h"
#include "score/model/Part.h"
#include "score/model/ScoreView.h"
#include "score/model/SelPiece.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <algorithm>
#include <memory>
#include <set>
#include <tuple>

namespace {

// A note of the selection that a chord may take: the note's own placement
// (its stem is no note of its own), no grace note.
TCvNote* ChordCandidate(const TCvCalcItem* Element)
{
    // Null elements and placements in a role other than prItem drop out here, so a note that
    // several elements draw counts only through its own placement.
    TCvItem* item = Element && Element->Role == prItem ? Element->Item : nullptr;
    if (!item || item->Kind() != ikNote) return nullptr;
    const TCvItemOwner* owner = item->Owner();
    // A note without an owner passes, and so does one whose owner is not an item. Only a direct
    // owner of kind ikGraceGroup rules the note out.
    if (owner && owner->AsItem() && owner->AsItem()->Kind() == ikGraceGroup) return nullptr;
    return dynamic_cast<TCvNote*>(item);
}

} // namespace

// The first candidate found is the yardstick for all later ones and is never replaced, so the
// result depends on the order of the selection lists. No candidates give an empty vector, and a
// note that nothing matches comes back alone. The pointers refer to the score's own notes;
// SaveChordFromSelection copies them.
std::vector<TCvNote*> TFFileEditor::ChordNotesOf(TCvScoreView& View)
{
    std::vector<TCvNote*> notes;
    TCvNote* first = nullptr;
    for (const auto& selection : View.SelectionList())
        for (const auto& list : selection->Measures) {
            if (!list) continue;
            for (const TCvCalcItem* element : *list) {
                TCvNote* note = ChordCandidate(element);
                if (!note) continue;
                if (!first) {
                    first = note;
                    notes.push_back(note);
                    continue;
                }
                // With positions 0, 128, 0 and all else equal, the second note is passed over and
                // the third joins, because only one note is held when the mismatch appears.
                const bool joins = note->GetU8(NoteBlock::VoiceKey) == first->GetU8(NoteBlock::VoiceKey) &&
                    note->GetU16(NoteBlock::Position) == first->GetU16(NoteBlock::Position) &&
                    note->GetU16(NoteBlock::Duration) == first->GetU16(NoteBlock::Duration) &&
                    note->GetMeasure() == first->GetMeasure();
                // With positions 0, 0, 128 the third note ends the list, since two notes are
                // already held. The break leaves only the innermost loop, so later lists are still
                // walked and compared with the same first note.
                if (joins)
                    notes.push_back(note);
                else if (notes.size() >= 2)
                    break;
            }
        }
    return notes;
}

// Looks for two candidates that share measure, voice and position, and stops at the first such
// pair. Each note is compared with all earlier ones, not just with the first as in ChordNotesOf,
// and duration is not part of the key.
bool TFFileEditor::CanSaveAsChord(TCvScoreView& View)
{
    std::set<std::tuple<const TCvMeasure*, int, int>> seen;
    for (const auto& selection : View.SelectionList())
        for (const auto& list : selection->Measures) {
            if (!list) continue;
            // The second member of emplace's result is false when the key is already in the set.
            // For positions 0, 128, 0 in one voice and measure, the third insertion fails and the
            // answer is true.
            for (const TCvCalcItem* element : *list)
                if (const TCvNote* note = ChordCandidate(element))
                    if (!seen.emplace(note->GetMeasure(), note->GetU8(NoteBlock::VoiceKey),
                                      note->GetU16(NoteBlock::Position))
                             .second)
                        return true;
        }
    return false;
}

void TFFileEditor::SaveChordFromSelection(bool SaveAs)
{
    TCvScoreView* view = CvScore.ActiveWindow();
    if (!view) return;
    // Declared before the dialog, which is given a raw pointer to it: locals are destroyed in
    // reverse order, so on an early return the dialog goes first.
    auto chord = std::make_unique<TCvChordDescription>();
    TFChordProperties dialog(this);
    dialog.SetChord(chord.get());
    dialog.SetShowBrowse(SaveAs);
    chord->Loaded = 1;
    // The dialog already points at this description, so the notes have to be in it before exec
    // runs. Copies are added so that the score keeps its own notes.
    for (TCvNote* note : ChordNotesOf(*view)) {
        auto* copy = new TCvNote(chord.get());
        copy->Assign(*note);
        chord->AddItem(copy);
    }
    if (dialog.exec() != QDialog::Accepted) return;
    // Acceptance moves the description into the palette. After a cancel the unique_ptr frees it.
    if (FChords) FChords->AddUserChord(std::move(chord));
}

// One fitting object is enough. The test is a range over the kind values from ikText to ikSegment,
// so it depends on the order in which the kinds are numbered.
bool TFFileEditor::CanSaveAsSymbol(TCvScoreView& View)
{
    for (const TCvCalcItem* e : View.SelectedObjects())
        if (e && e->Role == prItem && e->Item && e->Item->Kind() >= ikText && e->Item->Kind() <= ikSegment) return true;
    return false;
}

void TFFileEditor::SaveSymbolFromSelection(bool SaveAs)
{
    TCvScoreView* view = CvScore.ActiveWindow();
    if (!view || !CanSaveAsSymbol(*view)) return;
    auto symbol = std::make_unique<TCvSymbolDescription>();
    TFSymbolProperties dialog(this);
    dialog.SetSymbol(symbol.get());
    dialog.SetShowBrowse(SaveAs);
    symbol->Loaded = true;
    std::vector<TCvItem*> items;
    // Layout sizes hang on the placed elements, while CaptureSymbol receives only the items, so
    // the text sizes are collected here and passed along.
    std::map<const TCvItem*, TSize> measured;
    // Several selected elements can lead to the same item. It is taken once, and a text keeps the
    // size of the first element that named it.
    for (const TCvCalcItem* e : view->SelectedObjects())
        if (e && e->Role == prItem && e->Item && std::find(items.begin(), items.end(), e->Item) == items.end()) {
            items.push_back(e->Item);
            if (e->Item->Kind() == ikText) measured[e->Item] = TCvPageLayouter::PlacedTextSize(*e);
        }
    CaptureSymbol(items, *symbol, measured);
    // Save as writes the symbol to a file of the user's choice and leaves the
    // palette as it is; Save puts it in the library.
    if (dialog.exec() != QDialog::Accepted) return;
    if (FProgramModule && FProgramModule->Expanded()) FProgramModule->Expanded()->AddSymbol(std::move(symbol));
}

// Copies the items into the symbol and moves the copies so that their common box starts at 0,0. A
// line from 50,80 to 20,100 and a 40 by 20 rectangle at 30,60 give left 20, top 60, right 70 and
// bottom 100. The line becomes 30,20 to 0,40, the rectangle moves to 10,0, and the symbol is 50
// wide and 40 high.
void TFFileEditor::CaptureSymbol(const std::vector<TCvItem*>& Items, TCvSymbolDescription& Symbol,
                                 const std::map<const TCvItem*, TSize>& Measured)
{
    int left = 10000, top = 10000, right = 0, bottom = 0;
    auto take = [&](int X, int Y) {
        left = std::min(left, X);
        top = std::min(top, Y);
        right = std::max(right, X);
        bottom = std::max(bottom, Y);
    };
    std::vector<TCvItem*> copies;
    for (const TCvItem* item : Items) {
        TCvItem* copy = nullptr;
        const int kind = item->Kind();
        if (kind == ikText) {
            copy = new TCvText(&Symbol);
            const int x = item->GetI16(TextBlock::X), y = item->GetI16(TextBlock::Y);
            // The text's extent: its size, or the one the layout measured.
            TSize size{item->GetI16(TextBlock::Width), item->GetI16(TextBlock::Height)};
            const auto found = Measured.find(item);
            // A stored size wins unless one of its sides is 0; then both sides come from the
            // layout, if it measured this text.
            if ((size.cx == 0 || size.cy == 0) && found != Measured.end()) size = found->second;
            take(x, y);
            take(x + size.cx, y + size.cy);
        } else if (kind == ikImage) {
            copy = new TCvImage(&Symbol);
            const int x = item->GetI16(ImageBlock::X), y = item->GetI16(ImageBlock::Y);
            take(x, y);
            take(x + item->GetI16(ImageBlock::Width), y + item->GetI16(ImageBlock::Height));
        } else if (kind == ikLine) {
            copy = new TCvLine(&Symbol);
            // Both ends are taken as points, so a line may run in either direction.
            take(item->GetI16(LineBlock::X1), item->GetI16(LineBlock::Y1));
            take(item->GetI16(LineBlock::X2), item->GetI16(LineBlock::Y2));
        } else if (kind >= ikRectangle && kind <= ikRectangle + 1) {
            copy = new TCvRectangle(&Symbol);
            const int x = item->GetI16(RectangleBlock::X), y = item->GetI16(RectangleBlock::Y);
            take(x, y);
            take(x + item->GetI16(RectangleBlock::Width), y + item->GetI16(RectangleBlock::Height));
        } else if (kind >= ikArc && kind <= ikArc + 2) {
            copy = new TCvArc(&Symbol);
            const int x = item->GetI16(ArcBlock::X), y = item->GetI16(ArcBlock::Y);
            take(x, y);
            take(x + item->GetI16(ArcBlock::Width), y + item->GetI16(ArcBlock::Height));
        } else {
            // Other kinds are neither copied nor counted in the box.
            continue;
        }
        copy->Assign(*item);
        // TCvRectangle stands for two kinds and TCvArc for three, so the copy is told which one
        // its source was.
        if (kind >= ikRectangle) copy->SetKind(static_cast<uint8_t>(kind));
        Symbol.AddItem(copy);
        copies.push_back(copy);
    }
    auto shift = [&](TCvItem* Item, size_t X, size_t Y) {
        Item->PutI16(X, static_cast<int16_t>(Item->GetI16(X) - left));
        Item->PutI16(Y, static_cast<int16_t>(Item->GetI16(Y) - top));
    };
    // A second pass is needed because left and top are final only after every item has been taken.
    for (TCvItem* copy : copies) {
        const int kind = copy->Kind();
        if (kind == ikText) shift(copy, TextBlock::X, TextBlock::Y);
        if (kind == ikImage) shift(copy, ImageBlock::X, ImageBlock::Y);
        if (kind == ikRectangle || kind == ikRectangle + 1) shift(copy, RectangleBlock::X, RectangleBlock::Y);
        if (kind == ikLine) {
            shift(copy, LineBlock::X1, LineBlock::Y1);
            shift(copy, LineBlock::X2, LineBlock::Y2);
        }
        if (kind >= ikArc && kind <= ikArc + 2) {
            shift(copy, ArcBlock::X, ArcBlock::Y);
            // An arc's start and end points are stored as coordinates of their own and must move
            // with its box, or the arc would change shape.
            shift(copy, ArcBlock::StartX, ArcBlock::StartY);
            shift(copy, ArcBlock::EndX, ArcBlock::EndY);
        }
    }
    // Without copies the box still has its starting values, and right - left would be -10000.
    Symbol.Width = copies.empty() ? 0 : right - left;
    Symbol.Height = copies.empty() ? 0 : bottom - top;
}

// Without an active view both flags become false. The flags are stored even when an action is not
// registered, since Action returns null for an unknown name.
void TFFileEditor::RefreshSaveActions()
{
    TCvScoreView* view = CvScore.ActiveWindow();
    FSaveChordEnabled = view && CanSaveAsChord(*view);
    for (const char* name : {"ASaveChord", "ASaveChordAs"})
        if (TCustomAction* action = Action(name)) action->SetEnabled(FSaveChordEnabled);
    FSaveSymbolEnabled = view && CanSaveAsSymbol(*view);
    for (const char* name : {"ASaveSymbol", "ASaveSymbolAs"})
        if (TCustomAction* action = Action(name)) action->SetEnabled(FSaveSymbolEnabled);
}

void TFFileEditor::ASoloExecute()
{
    // Everything listed is muted first and the active part, staff and voice are released
    // afterwards; the other order would mute them again. A node without data yields a null object,
    // which all three casts pass over.
    for (int i = 0; i < PVTracks->GetShownNodeCount(); ++i) {
        const TECPropertyNode* node = PVTracks->GetShownNode(i);
        auto* object = node ? static_cast<TObject*>(node->Data()) : nullptr;
        if (auto* part = dynamic_cast<TCvPart*>(object)) part->SetMute(true);
        if (auto* staff = dynamic_cast<TCvStaff*>(object)) staff->SetMute(true);
        if (auto* voice = dynamic_cast<TCvVoice*>(object)) voice->SetMute(true);
    }
    // The part's tree node is written together with the part, so the tree shows the new state.
    if (TCvPart* part = CvScore.ActivePart()) {
        if (TECPropertyNode* node = TreeNodeOf(part)) node->SetValue(2, false);
        part->SetMute(false);
    }
    if (TCvStaff* staff = CvScore.ActiveStaff()) staff->SetMute(false);
    if (TCvVoice* voice = CvScore.ActiveVoice()) voice->SetMute(false);
}
