// The main window's edit, structure, measure, page and layout commands: each
// acts on the active document and does nothing without one.

#include "controls/Action.h"
#include "controls/ECMenuItem.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/render/Window.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>

namespace {

using TDocumentCommand = std::function<void(TFProgramModule&, TFFileEditor&)>;
using TViewCommand = std::function<void(TCvWindow&)>;

// The score's active view: the view the commands of the view act on.
TCvWindow* ActiveViewOf(TFFileEditor& Editor) { return dynamic_cast<TCvWindow*>(Editor.CvScore.ActiveWindow()); }

// Makes a command from a TCvScore method without arguments. Just the method is bound; the score
// comes from the editor handed over at each run, so one command serves all documents.
TDocumentCommand OnScore(void (TCvScore::*Operation)())
{
    return [Operation](TFProgramModule&, TFFileEditor& Editor) { (Editor.CvScore.*Operation)(); };
}

// The same for a method with one argument, which is fixed here and copied into the command. A is
// deduced from both the method and the value, so they must agree: a plain 1 is an int, and for a
// method that takes uint8_t or int16_t the table has to name the type, as in OnScore<uint8_t>.
template <class A> TDocumentCommand OnScore(void (TCvScore::*Operation)(A), A Value)
{
    return [Operation, Value](TFProgramModule&, TFFileEditor& Editor) { (Editor.CvScore.*Operation)(Value); };
}

// Makes a command that acts on the active view. Without a view of type TCvWindow it silently does
// nothing, so Operation can rely on a valid reference.
TDocumentCommand OnView(TViewCommand Operation)
{
    return [Operation = std::move(Operation)](TFProgramModule&, TFFileEditor& Editor) {
        if (TCvWindow* view = ActiveViewOf(Editor)) Operation(*view);
    };
}

// The structure commands that add: the document window follows the new object.
TDocumentCommand Adding(std::function<void(TCvScore&)> Add)
{
    return [Add = std::move(Add)](TFProgramModule&, TFFileEditor& Editor) {
        // Has to come first: the active voice is read afterwards, so that the window is given the
        // one that is active once the object has been added.
        Add(Editor.CvScore);
        Editor.CvWindow().DoActiveChanged(Editor.CvScore.ActiveVoice());
    };
}

// One row of the command table. Name must equal the name of an action, as InstallScoreCommands
// connects the two by it; a row without such an action has no effect.
struct TScoreCommand {
    const char* Name;
    TDocumentCommand Run;
};

// Builds a fresh table at each call. InstallScoreCommands may therefore move the commands out of
// its copy without emptying the one ScoreCommandNames gets.
std::vector<TScoreCommand> ScoreCommands()
{
    return {
        // Edit.
        {"AUndo", OnScore(&TCvScore::Undo, 1)},
        {"ARedo", OnScore(&TCvScore::Redo, 1)},
        {"ACut", [](TFProgramModule&, TFFileEditor& E) { E.CutSelection(); }},
        {"ACopy", [](TFProgramModule&, TFFileEditor& E) { E.CopySelection(); }},
        {"APaste", [](TFProgramModule&, TFFileEditor& E) { E.PasteClipboard(); }},
        {"ADelete", [](TFProgramModule&, TFFileEditor& E) { E.DeleteSelection(); }},
        {"AToActiveStaff", OnView([](TCvWindow& V) { V.PasteFromClipboard(1); })},
        {"AToActiveVoice", OnView([](TCvWindow& V) { V.PasteFromClipboard(2); })},
        {"ACopyPicture", OnView([](TCvWindow& V) { V.CopySelectionPicture(); })},
        {"ACopyPiece", OnView([](TCvWindow& V) { V.CopySectionToClipboard(); })},
        {"APastePiece", OnView([](TCvWindow& V) { V.PasteSectionFromClipboard(); })},
        {"AHide", OnScore(&TCvScore::ToggleHidden)},
        {"ABringToFront", OnView([](TCvWindow& V) { V.BringSelectionToFront(); })},
        {"ASendToBack", OnView([](TCvWindow& V) { V.SendSelectionToBack(); })},
        {"ASelectSymbolsAll", [](TFProgramModule&, TFFileEditor& E) { E.SelectAll(); }},
        {"ASelectSymbolsPiece", OnScore<uint8_t>(&TCvScore::SelectSymbols, 1)},
        {"ASelectSymbolsPart", OnScore<uint8_t>(&TCvScore::SelectSymbols, 2)},
        {"ASelectSymbolsStaff", OnScore<uint8_t>(&TCvScore::SelectSymbols, 3)},
        {"ASelectSymbolsVoice", OnScore<uint8_t>(&TCvScore::SelectSymbols, 4)},
        {"ASelectDesignAll", OnScore(&TCvScore::SelectDesignObjects, true)},
        {"ASelectDesignPage", OnScore(&TCvScore::SelectDesignObjects, false)},
        // Structure.
        {"AAddStaff", Adding([](TCvScore& S) {
             // The score is recalculated before Adding tells the document window about the new
             // staff.
             S.InsertStaff();
             S.Recalculate(0);
         })},
        {"AAddVoice", Adding([](TCvScore& S) {
             S.InsertVoice();
             S.Recalculate(0);
             S.InvalidateWindows();
         })},
        {"ADeletePiece", OnScore(&TCvScore::DeletePiece)},
        {"ADeletePart", OnScore(&TCvScore::DeletePart)},
        {"ADeleteStaff", OnScore(&TCvScore::DeleteStaff)},
        {"ADeleteVoice", OnScore(&TCvScore::DeleteVoice)},
        // Pages: one more or one less than the pages laid out, or than the
        // minimum when that is not below them; never below none.
        {"AAddPage",
         [](TFProgramModule&, TFFileEditor& E) {
             const int m = E.CvScore.GetMinPageCount(), p = E.CvScore.PageCount;
             // With 3 pages laid out, a minimum of 1 becomes 4, as a mere 2 would add nothing
             // visible. A minimum of 3 also becomes 4, and a minimum of 5 becomes 6.
             E.CvScore.SetMinPageCount(m < p ? p + 1 : m + 1);
         }},
        {"ADeletePage",
         [](TFProgramModule&, TFFileEditor& E) {
             const int m = E.CvScore.GetMinPageCount(), p = E.CvScore.PageCount;
             // With 3 pages laid out, a minimum of 1 or of 3 becomes 2. With a minimum and a page
             // count of 0 the result would be -1, which max turns into 0.
             E.CvScore.SetMinPageCount(std::max(m < p ? p - 1 : m - 1, 0));
         }},
        // Layout.
        {"ALineUp", OnScore(&TCvScore::SetSelectionUpDown, -1)},
        {"ALineDown", OnScore(&TCvScore::SetSelectionUpDown, 1)},
        {"AUnionNotes", OnScore(&TCvScore::JoinNotes, false)},
        {"ASplitNotes", OnScore(&TCvScore::JoinNotes, true)},
        {"ASplitNote", OnScore(&TCvScore::SplitNotePairs, true)},
        {"AUnionNote", OnScore(&TCvScore::SplitNotePairs, false)},
        {"ANotesOffset", OnScore(&TCvScore::OffsetNotes)},
        {"AHorzAlign", OnScore(&TCvScore::AlignSelectionHorizontally)},
        {"AVertAlign", OnScore(&TCvScore::AlignSelectionVertically)},
        {"ADefaultSpace", OnScore(&TCvScore::DefaultSpace)},
        {"ADefaultOffset", OnScore(&TCvScore::DefaultOffset)},
        {"ADefaultPosition", OnScore(&TCvScore::DefaultPosition)},
        {"AMeasureAlign", [](TFProgramModule&, TFFileEditor& E) { E.CvScore.SetMeasureAlign(128, 127); }},
        {"ADeleteMeasureAlign", [](TFProgramModule&, TFFileEditor& E) { E.CvScore.SetMeasureAlign(0, 127); }},
        {"AStaffAlign", [](TFProgramModule&, TFFileEditor& E) { E.CvScore.SetStaffAlign(1, 254, 0, -1); }},
        {"ADeleteStaffAlign", [](TFProgramModule&, TFFileEditor& E) { E.CvScore.SetStaffAlign(0, 254, 0, -1); }},
        {"AAddStaffBreak", OnScore<int16_t>(&TCvScore::SetStaffBreak, 1)},
        {"ADeleteStaffBreak", OnScore<int16_t>(&TCvScore::SetStaffBreak, 0)},
        {"ADeletePageBreak", OnScore<int16_t>(&TCvScore::SetPageBreak, 0)},
    };
}

} // namespace

// Gives the names in table order, including those for which no action exists.
std::vector<std::string> TFProgramModule::ScoreCommandNames()
{
    std::vector<std::string> names;
    for (const TScoreCommand& c : ScoreCommands()) names.emplace_back(c.Name);
    return names;
}

// Connects the rows of the command table to the actions of the same name. The actions have to
// exist by then, which is why "ANotesOffset" is created before the loop; a name without an action
// is passed over.
void TFProgramModule::InstallScoreCommands()
{
    // "Offset note" has no menu item: the action alone.
    NewAction("ANotesOffset", "Offset note");
    // The alignment and break commands: the Modify palette's toggles follow.
    static const std::set<std::string> toggles = {"AMeasureAlign",     "ADeleteMeasureAlign", "AStaffAlign",
                                                  "ADeleteStaffAlign", "AAddStaffBreak",      "ADeleteStaffBreak",
                                                  "ADeletePageBreak"};
    // The temporary table lives until the loop ends, and nobody else uses it, so Run can be moved
    // into the handler. Name stays intact, and whether it is a toggle is looked up once here and
    // not at each run.
    for (TScoreCommand& command : ScoreCommands())
        if (TCustomAction* action = Action(command.Name))
            action->SetOnExecute(
                [this, run = std::move(command.Run), toggle = toggles.count(command.Name) > 0](TObject*) {
                    // Looked up at each run and not when installing, so the command follows the
                    // active tab and does nothing when no document is open.
                    TFFileEditor* editor = GetActiveEditor();
                    if (!editor) return;
                    run(*this, *editor);
                    // Comes after the command, so that the buttons show the alignment or break it
                    // has just set.
                    if (toggle) UpdateModifyButtons();
                });
    // "Select staff symbols" shows the score's symbol-selection level.
    if (TECMenuItem* menu = MenuItem("MISelectSymbols")) {
        for (int i = 0; i < menu->Count(); ++i) menu->Items(i)->SetKind(ikCheckBox);
        menu->OnMenuShow = [this, menu](TObject*) {
            TFFileEditor* editor = GetActiveEditor();
            // Read anew each time the menu opens. The level is compared with the item's position,
            // so level 2 ticks the third item; adding or reordering items would shift the tick.
            // Without a document -1 matches no position and nothing is ticked.
            const int level = editor ? editor->CvScore.FSelectScope : -1;
            for (int i = 0; i < menu->Count(); ++i) menu->Items(i)->SetChecked(i == level);
        };
    }
}
