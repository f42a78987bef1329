// The main window's routing: the documents of its tabs, the active palette
// sheet, the palette area's height, the insert mode and its own keys.
#include "controls/Action.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECMenuItem.h"
#include "controls/ECPageControl.h"
#include "help/TicherModule.h"
#include "palettes/Chords.h"
#include "palettes/Expanded.h"
#include "palettes/Navigator.h"
#include "palettes/Playing.h"
#include "platform/Paths.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/render/Window.h"
#include "score/ui/QtLaneStrip.h"
#include "services/BrevantInterface.h"
#include "services/MessageBlock.h"
#include "services/ProgramSettings.h"
#include "services/Routins.h"
#include "shell/CoolBar.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <QSplitter>
#include <QVBoxLayout>

// Walks the pages and not FEditors, so the result is in tab order whatever order the documents
// were opened in. The vector is a copy: ACloseAllExecute and FormCloseQuery rely on that, since
// they take editors out of FEditors while they go through it.
std::vector<TFFileEditor*> TFProgramModule::Editors() const
{
    std::vector<TFFileEditor*> result;
    if (!PCFiles) return result;
    for (int i = 0; i < PCFiles->GetPageCount(); ++i)
        for (TFFileEditor* editor : FEditors)
            if (editor->Sheet() == PCFiles->GetPage(i)) result.push_back(editor);
    return result;
}

TFFileEditor* TFProgramModule::EditorOfSheet(const TECTabSheet* Sheet) const
{
    if (!Sheet) return nullptr;
    for (TFFileEditor* editor : FEditors)
        if (editor->Sheet() == Sheet) return editor;
    return nullptr;
}

// Not a pure query: with tabs present but none active it makes the first one active. Callers that
// must not cause that, such as UpdateActionStates and FormKeyDown, test ActivePage() themselves
// before they call. Returns null when there is no tab, or no editor for the active sheet.
TFFileEditor* TFProgramModule::GetActiveEditor()
{
    if (!PCFiles || PCFiles->GetPageCount() == 0) return nullptr;
    if (!PCFiles->ActivePage()) PCFiles->SetActivePage(PCFiles->GetPage(0));
    return EditorOfSheet(PCFiles->ActivePage());
}

// Unlike GetActiveEditor this leaves the tabs as they are: with no active page EditorOfSheet gets
// null and the result is null. It is also null when the score's active window is not a TCvWindow.
TCvWindow* TFProgramModule::GetActiveView()
{
    TFFileEditor* editor = PCFiles ? EditorOfSheet(PCFiles->ActivePage()) : nullptr;
    return editor ? dynamic_cast<TCvWindow*>(editor->CvScore.ActiveWindow()) : nullptr;
}

// Takes an editor over into the main window. The editor itself stays a hidden child of this
// window; what the tab shows is its client panel, moved onto a new sheet. FreeDocument undoes
// these steps.
void TFProgramModule::AddDocumentTab(TFFileEditor* Editor)
{
    // Without the Qt::Window flag the editor is an embedded child and no longer a top-level window
    // of its own.
    Editor->setParent(this, Editor->windowFlags() & ~Qt::Window);
    Editor->hide();
    // The editor has to be in FEditors and know its sheet before SetActivePage below, because
    // EditorOfSheet finds it by those two. Otherwise a page change would find no document for the
    // new tab.
    FEditors.push_back(Editor);
    auto* sheet = new TECTabSheet(PCFiles);
    Editor->SetSheet(sheet);
    sheet->SetCaption(Editor->DocumentCaption());
    sheet->SetTabBrush({static_cast<TColor>(0xF1EEEC), bsSolid});
    sheet->SetBrush({static_cast<TColor>(0xDED9CF), bsSolid});
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    Editor->PClient->setParent(sheet);
    layout->addWidget(Editor->PClient);
    // Qt hides a widget when it gets a new parent, so the panel has to be shown again.
    Editor->PClient->show();
    sheet->SetPageControl(PCFiles);
    PCFiles->SetActivePage(sheet);
    // Its entry in the Windows menu.
    TECMenuItem* entry = MenuItem("MIWindows")->AddItem(sheet->Caption());
    entry->SetTextOffset(12);
    entry->SetKind(ikCheckBox);
    // The handler holds the bare sheet pointer. FreeDocument therefore takes the entry out of the
    // menu before it deletes the sheet.
    entry->SetOnClick([this, sheet](TObject*) { SelectDocumentTab(sheet); });
    Editor->FWindowMenuItem = entry;
    // The first tab comes without a page change: its score takes the
    // automatic switches here, so that it is laid out as every other tab.
    ApplyScoreSwitches(Editor->CvScore);
    Editor->FocusView();
    // The first tab is active without a page change: the armed tool, the
    // commands and the helper's topics reach it here.
    ReapplyActiveTool();
    UpdateActionStates();
    UpdateHelperContext();
}

// Closes one document after asking the editor. False means that it is still open, or that Editor
// was null; after true the editor has been deleted and the caller's pointer must not be used
// again.
bool TFProgramModule::CloseDocument(TFFileEditor* Editor)
{
    if (!Editor || !Editor->CloseQuery()) return false;
    // Playing stops while the score still exists. Closing a document in a background tab leaves
    // the playing alone.
    if (Editor == GetActiveEditor()) AStopExecute();
    // The file name is read from the editor, so this has to come before FreeDocument. Imported
    // documents do not enter the reopen list.
    if (!Editor->Imported()) AddToReopen(Editor->FileName());
    FreeDocument(Editor);
    UpdateActionStates();
    return true;
}

// Deletes a document, its menu entry and its tab without asking; the callers have settled saving
// by then. The order matters, as each step still uses objects that a later one deletes.
void TFProgramModule::FreeDocument(TFFileEditor* Editor)
{
    // A print still waiting for its thread prints before its score goes.
    if (FPrintView && FPrintView->Score() == &Editor->CvScore) PrintNow();
    // Taken out of the list first, so that a lookup made while the parts below are deleted cannot
    // return an editor that is half gone.
    FEditors.erase(std::remove(FEditors.begin(), FEditors.end(), Editor), FEditors.end());
    // Fetched now because the editor, which knows its sheet, is deleted before the sheet is.
    TECTabSheet* sheet = Editor->Sheet();
    if (Editor->FWindowMenuItem) MenuItem("MIWindows")->Remove(Editor->FWindowMenuItem);
    delete Editor->FWindowMenuItem;
    delete Editor; // takes its client panel off the sheet
    delete sheet;
}

void TFProgramModule::ACloseExecute()
{
    if (TFFileEditor* editor = GetActiveEditor()) CloseDocument(editor);
    UpdateHelperContext();
}

// Closes from the last tab to the first. A document that refuses to close does not end the loop:
// with three tabs and a refusal by the second, the third and the first are closed and the second
// stays.
void TFProgramModule::ACloseAllExecute()
{
    AStopExecute();
    const std::vector<TFFileEditor*> editors = Editors();
    for (auto e = editors.rbegin(); e != editors.rend(); ++e) CloseDocument(*e);
    UpdateActionStates();
    UpdateHelperContext();
}

void TFProgramModule::ASaveExecute()
{
    if (TFFileEditor* editor = GetActiveEditor()) editor->Save();
    UpdateActionStates();
}

void TFProgramModule::ASaveAsExecute()
{
    if (TFFileEditor* editor = GetActiveEditor()) editor->SaveAs(false);
    UpdateActionStates();
}

// Asks about the modified documents, last tab first, and returns whether the program may close.
// Yes saves and frees the document, No frees it unsaved, Cancel ends the loop. Documents already
// answered are closed by then, so after a Cancel the document asked about and those not yet
// reached remain.
bool TFProgramModule::FormCloseQuery()
{
    AStopExecute();
    const std::vector<TFFileEditor*> editors = Editors();
    for (auto e = editors.rbegin(); e != editors.rend(); ++e) {
        TFFileEditor* editor = *e;
        if (!editor->Modified()) continue;
        const int answer = MessageBlock::ShowMessageBlock(
            FLProgramModule->GetMessage(5),
            Routins::ReplacePlaceholder(FLProgramModule->GetMessage(22), editor->FileName()), 1, {}, nullptr,
            TFMessageBlock::mbYes | TFMessageBlock::mbNo | TFMessageBlock::mbCancel);
        // A save that fails or is cancelled keeps the document, and the program with it.
        if (answer == TFMessageBlock::mrCancel || (answer == TFMessageBlock::mrYes && !editor->Save())) {
            UpdateActionStates();
            UpdateHelperContext();
            return false;
        }
        // Reached after a successful save or a No; as in CloseDocument, the name is read before
        // the editor is deleted.
        if (!editor->Imported()) AddToReopen(editor->FileName());
        FreeDocument(editor);
    }
    return true;
}

// Action states ------------------------------------------------------------------------

std::map<std::string, bool> TFProgramModule::ActionStates(const TActionStateInput& In)
{
    // Works out the states from In alone and touches no control, so a rule can be changed or
    // tested here without a window. The keys are names of actions or of menu items;
    // UpdateActionStates finds out which. The names in the list below need nothing more than an
    // open document.
    std::map<std::string, bool> s;
    const bool d = In.Document, v = In.View;
    for (const char* name : {"AClose",
                             "ACloseAll",
                             "ASaveAs",
                             "APrint",
                             "APreview",
                             "MIExport",
                             "AExportImage",
                             "AExportPDF",
                             "AMailTo",
                             "MIPublish",
                             "APublishCorvantide",
                             "APublishSite",
                             "MISpecialPaste",
                             "ADelete",
                             "AHide",
                             "ABringToFront",
                             "ASendToBack",
                             "AGotoBegin",
                             "AGotoEnd",
                             "AReverce",
                             "AZoomIn",
                             "AZoomOut",
                             "EZoom",
                             "MIZoom",
                             "MISelectDesign",
                             "MISelectSymbols",
                             "ACompositionProperties",
                             "AActualScale",
                             "AAddPiece",
                             "APieceProperties",
                             "AAddPart",
                             "APartProperties",
                             "AAddStaff",
                             "AStaffProperties",
                             "AHideEmptyStaves",
                             "AShowEmptyStaves",
                             "AAddVoice",
                             "AVoiceProperties",
                             "AAddMeasure",
                             "ADeleteMeasure",
                             "AMeasureUnion",
                             "AMeasureProperties",
                             "AAddPage",
                             "ADeletePage",
                             "ALineUp",
                             "ALineDown",
                             "AChangeBeam",
                             "ANotesOffset",
                             "AUnionNotes",
                             "ASplitNotes",
                             "AUnionNote",
                             "ASplitNote",
                             "AHorzAlign",
                             "AVertAlign",
                             "ADoleOffset",
                             "AStaffTopOffset",
                             "AStaffLeftOffset",
                             "AStaffRightOffset",
                             "AMeasureOffset",
                             "AMeasureAlign",
                             "ADeleteMeasureAlign",
                             "AStaffAlign",
                             "ADeleteStaffAlign",
                             "AAddStaffBreak",
                             "ADeleteStaffBreak",
                             "AAddPageBreak",
                             "ADeletePageBreak",
                             "ADefaultOffset",
                             "ADefaultSpace",
                             "ADefaultPosition"})
        s[name] = d;
    s["ASave"] = d && In.Modified;
    s["AUndo"] = d && In.CanUndo;
    s["ARedo"] = d && In.CanRedo;
    s["ACut"] = s["ACopy"] = d && In.CanCopy;
    s["ACopyMeasure"] = s["ACopyPiece"] = v;
    s["ACopyPicture"] = v && In.SelectionRect;
    s["APaste"] = s["AToActiveStaff"] = s["AToActiveVoice"] = d && In.CanPaste;
    s["APastePiece"] = v && In.CanPasteSection;
    // Play and record share one condition and stop has the opposite one. With a view, either the
    // first two are enabled or stop is, never both; without a view all three are off.
    s["APlay"] = s["ARecord"] = v && !In.ViewPlaying && !In.Recording;
    s["AStop"] = v && (In.ViewPlaying || In.Recording);
    // The last piece, part, staff or voice cannot be deleted: a count of 1 disables the command, 2
    // enables it. A count of 0, which UpdateActionStates passes when there is no active parent
    // object, disables it too.
    s["ADeletePiece"] = d && In.PieceCount > 1;
    s["ADeletePart"] = d && In.PartCount > 1;
    s["ADeleteStaff"] = d && In.StaffCount > 1;
    s["ADeleteVoice"] = d && In.VoiceCount > 1;
    s["ASaveSymbol"] = s["ASaveSymbolAs"] = d && In.SaveSymbol;
    s["ASaveChord"] = s["ASaveChordAs"] = d && In.SaveChord;
    return s;
}

// Collects the state of the active document and view, has ActionStates turn it into flags and
// applies them to actions, menu items, palette buttons and the zoom box. Without a document the
// input keeps its defaults apart from Recording. Code that changes what the flags depend on has to
// call this afterwards.
void TFProgramModule::UpdateActionStates()
{
    // Calls can still arrive while the window is being taken down, when the controls used below
    // may be gone.
    if (FDestroyed) return;
    TActionStateInput in;
    // The ActivePage test keeps GetActiveEditor from activating a tab as a side effect of a mere
    // refresh.
    TFFileEditor* editor = PCFiles && PCFiles->ActivePage() ? GetActiveEditor() : nullptr;
    TCvWindow* view = editor ? dynamic_cast<TCvWindow*>(editor->CvScore.ActiveWindow()) : nullptr;
    if (editor) {
        TCvScore& score = editor->CvScore;
        in.Document = true;
        in.Modified = editor->Modified();
        in.CanUndo = score.CanUndo();
        in.CanRedo = score.CanRedo();
        in.CanCopy = editor->CanCopy();
        in.CanPaste = editor->CanPaste();
        in.PieceCount = score.PieceCount();
        in.PartCount = score.ActivePiece() ? score.ActivePiece()->PartCount() : 0;
        in.StaffCount = score.ActivePart() ? score.ActivePart()->StaffCount() : 0;
        in.VoiceCount = score.ActiveStaff() ? score.ActiveStaff()->VoiceCount() : 0;
        in.SaveSymbol = editor->SaveSymbolEnabled();
        in.SaveChord = editor->SaveChordEnabled();
    }
    if (view) {
        in.View = true;
        in.SelectionRect = view->HasSelectionRect();
        in.CanPasteSection = view->CanPasteSection();
        in.ViewPlaying = view->FPlay.FPlaying;
    }
    in.Recording = FRecording;
    for (const auto& [name, enabled] : ActionStates(in)) {
        // An action is looked up first and a menu item of that name only if there is none. A name
        // that is neither is skipped without an error, so a misspelt name in ActionStates goes
        // unnoticed.
        if (TCustomAction* action = Action(name))
            action->SetEnabled(enabled);
        else if (TECMenuItem* item = MenuItem(name))
            item->SetEnabled(enabled);
    }
    // The palettes' save buttons follow the save actions.
    if (TFExpanded* expanded = Palettes[tpExpanded] ? Expanded() : nullptr)
        expanded->SetSaveEnabled(in.Document && in.SaveSymbol);
    // In frame mode the chord button saves the frame at the cursor instead.
    if (FChords) FChords->SetSaveEnabled(in.Document && (in.SaveChord || FChords->AdditionMode() == TFChords::amFrame));
    EZoom->setEnabled(in.Document);
    if (in.Document && view) {
        // The flag is up just while the text is set here, which marks the change as the program's
        // own and not a zoom typed by the user.
        FUpdatingZoom = true;
        EZoom->setText(QString::number(view->Zoom()));
        FUpdatingZoom = false;
    }
}

// Hiding remembers the present height and showing brings it back. An area of 140 is hidden as 0
// with 140 remembered, and shown at 140 again; with nothing remembered it gets 110. Hiding it
// twice is harmless to the memory, as a height of 0 is not stored.
void TFProgramModule::ShowToolsArea(bool Show)
{
    if (Show) {
        SetToolsHeight(FRememberedToolsHeight > 0 ? FRememberedToolsHeight : 110);
    } else {
        if (IntSetting(psToolsHeight) > 0) FRememberedToolsHeight = IntSetting(psToolsHeight);
        SetToolsHeight(0);
    }
}

TECTabSheet* TFProgramModule::GetActiveToolSheet()
{
    // While FMainActive is set, or before any sheet is known, the palette page in front is taken
    // over first. Otherwise the sheet set last stays the answer, even if another page is in front.
    if (!FActiveToolSheet || FMainActive) SetActiveToolSheet(PCTools->ActivePage());
    return FActiveToolSheet;
}

void TFProgramModule::SetActiveToolSheet(TECTabSheet* Sheet)
{
    if (Sheet == FActiveToolSheet) return;
    // Set before the calls below, so that they already see the new sheet if they ask for it.
    FActiveToolSheet = Sheet;
    if (FCreated) {
        ReapplyActiveTool();
        UpdatePaletteToolBar();
        UpdateHelperContext();
    }
    // What is stored is the index of the page in front in PCTools, which need not be Sheet. Pages
    // that come forward while the palettes are being created do not overwrite the user's choice.
    if (PCTools->ActivePage() && FCreated && !FPaletteCreation)
        ProgramSettings()->WriteInteger("FProgramModule", "ActiveTool", PCTools->ActivePage()->GetPageIndex());
}

// Sets the height of the palette area, 0 to hide it, and stores it once the window is created.
// Resizing the splitter can lead back here through PCToolsResize; the comparison with the stored
// height ends that round, because FInts is changed before the splitter is.
void TFProgramModule::SetToolsHeight(int Pixels)
{
    if (Pixels != IntSetting(psToolsHeight)) {
        FInts[psToolsHeight] = Pixels;
        if (FCreated) WriteSetting(psToolsHeight);
        // The area takes the new height; none hides it.
        PCTools->setVisible(Pixels > 0);
        // The upper part gets the rest, but is never asked to take less than 100. In a splitter
        // 600 high, 110 for the palettes leaves 490; in one 180 high the sizes passed are 100 and
        // 110, and QSplitter fits them to the room there is.
        if (Pixels > 0) SBottom->setSizes({std::max(100, SBottom->height() - Pixels), Pixels});
    }
    FormResize();
}

void TFProgramModule::PCToolsResize()
{
    // Takes over a height the user has dragged. A hidden area is left out, so the 0 set by
    // SetToolsHeight is not replaced by a leftover widget height.
    if (FCreated && PCTools->isVisible() && PCTools->height() > 0) SetToolsHeight(PCTools->height());
    FormResize();
    UpdateToolsButtons();
}

// Updates just the active document; another one gets its buttons when its tab comes forward,
// through PCFilesPageChange.
void TFProgramModule::UpdateToolsButtons()
{
    TFFileEditor* editor = PCFiles && PCFiles->ActivePage() ? GetActiveEditor() : nullptr;
    if (!editor) return;
    const bool shown = IntSetting(psToolsHeight) > 0;
    editor->SetToolsButtons(shown);
}

// Sets the insert mode for the program and passes it on to all open documents, so that it does not
// change with the tab. The settings file gets the low seven bits, while FInts and the scores get
// the full value.
void TFProgramModule::SetAddState(int State)
{
    if (State == IntSetting(psAddState)) return;
    FInts[psAddState] = State;
    ProgramSettings()->WriteInteger("Tools", "AddState", State & 0x7F);
    for (TFFileEditor* editor : Editors()) editor->CvScore.SetAddState(static_cast<TCvAddState>(State));
}

// Brings everything that depends on the active document into line with the new tab. The first
// calls also run when no document is left, so that the commands are disabled then; the score
// switches and the playing time need an editor and come after the test.
void TFProgramModule::PCFilesPageChange()
{
    if (!FCreated) return;
    if (TFNavigator* navigator = NavigatorPalette()) navigator->InvalidateTimeline();
    UpdateHelperContext();
    ReapplyActiveTool();
    UpdateActionStates();
    UpdateToolsButtons();
    TFFileEditor* editor = GetActiveEditor();
    if (!editor) return;
    ApplyScoreSwitches(editor->CvScore);
    if (TFPlaying* playing = PlayingPalette()) playing->SetFullTime(editor->PlayView().GetPlayDuration());
}

// Copies the program-wide automatic settings into one score. A document in a background tab keeps
// its old values until its tab is activated.
void TFProgramModule::ApplyScoreSwitches(TCvScore& Score)
{
    Score.AutoVelocity = BoolSetting(psAutoVelocity);
    Score.AutoEffect = BoolSetting(psAutoEffect);
    Score.AutoPages = BoolSetting(psAutoPages);
    Score.AutoFillMeasure = static_cast<TCvAutoFillMeasure>(IntSetting(psAutoFillMeasure) & 0xFF);
    Score.SetAutoFillPage(BoolSetting(psAutoMeasure));
}

const std::vector<TFProgramModule::TCommandKey>& TFProgramModule::CommandKeys()
{
    // A row matches on the key and on the exact state of Shift. Z is therefore listed twice:
    // Ctrl+Z undoes, and Ctrl+Shift+Z redoes just as Ctrl+Y does.
    static const std::vector<TCommandKey> keys = {
        {Qt::Key_N, false, "ANew", "MINew", "Ctrl+N"},
        {Qt::Key_O, false, "AOpen", "MIOpen", "Ctrl+O"},
        {Qt::Key_S, false, "ASave", "MISave", "Ctrl+S"},
        {Qt::Key_P, false, "APrint", "MIPrint", "Ctrl+P"},
        {Qt::Key_Z, false, "AUndo", "MIUndo", "Ctrl+Z"},
        {Qt::Key_Y, false, "ARedo", "MIRedo", "Ctrl+Y"},
        {Qt::Key_Z, true, "ARedo", "", ""},
        {Qt::Key_X, false, "ACut", "MICut", "Ctrl+X"},
        {Qt::Key_C, false, "ACopy", "MICopy", "Ctrl+C"},
        {Qt::Key_V, false, "APaste", "MIPaste", "Ctrl+V"},
    };
    return keys;
}

// Runs the command of a Ctrl key. The result tells whether the key belongs to a command, not
// whether the command ran: Ctrl+Z with nothing to undo still returns true and does not go on to
// another handler. Ctrl+Shift+S has no row and returns false.
bool TFProgramModule::RunCommandKey(int Key, Qt::KeyboardModifiers Shift)
{
    if (!(Shift & Qt::ControlModifier)) return false;
    const bool shift = (Shift & Qt::ShiftModifier) != 0;
    for (const TCommandKey& k : CommandKeys())
        if (k.Key == Key && k.Shift == shift) {
            // The states may be out of date, since the score can change without a refresh; the
            // Enabled test below needs current ones.
            UpdateActionStates();
            if (TCustomAction* action = Action(k.Action); action && action->Enabled()) action->Execute();
            return true;
        }
    return false;
}

// Tells whether the widget takes typed text. A read-only box counts as none, so the program's
// commands keep their keys there. Null gives false, as qobject_cast passes it through.
bool TFProgramModule::IsTextBox(const QWidget* Widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(Widget)) return !line->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(Widget)) return !spin->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(Widget)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(Widget)) return !plain->isReadOnly();
    return false;
}

int TFProgramModule::CommandKey(int Key, Qt::KeyboardModifiers Shift, quint32 ScanCode)
{
    // Key codes 10 to 19 are the keys 1 to 9 and 0 of the digit row.
    constexpr quint32 FirstDigitCode = 10, LastDigitCode = 19;
    // Ctrl or Shift may turn a digit into a sign; the key is still the digit's.
    if (!(Shift & (Qt::ControlModifier | Qt::ShiftModifier)) || (Key >= Qt::Key_0 && Key <= Qt::Key_9)) return Key;
    if (ScanCode < FirstDigitCode || ScanCode > LastDigitCode) return Key;
    // With Shift+5 on a US layout Qt reports the percent sign with scan code 14, and the result is
    // Key_1 + 4, which is Key_5. Code 19 is the 0 key, which stands after 9 in the row and so
    // needs its own case.
    return ScanCode == LastDigitCode ? Qt::Key_0 : Qt::Key_1 + static_cast<int>(ScanCode - FirstDigitCode);
}

// Returns true when the key has been used up and false when it should go on to the focused
// control. The steps run in order and the first that returns wins, so moving one changes meanings:
// Ctrl+Alt+5 is a bookmark key because step 2 comes before the Alt keys of step 6.
bool TFProgramModule::FormKeyDown(int Key, Qt::KeyboardModifiers Shift, bool TextBox)
{
    TFFileEditor* editor = PCFiles && PCFiles->ActivePage() ? GetActiveEditor() : nullptr;
    const bool ctrl = (Shift & Qt::ControlModifier) != 0;
    const bool shift = (Shift & Qt::ShiftModifier) != 0;
    const bool alt = (Shift & Qt::AltModifier) != 0;
    // 1: a document editing a text takes its keys itself, but for the File
    // commands, which a text has no use for: the text entry ends, then the
    // command runs. The lyric strip has no undo of its own: Undo and Redo are
    // the score's.
    if (editor && editor->TakesKeys()) {
        const bool fileKey =
            ctrl && !alt && !shift && (Key == Qt::Key_N || Key == Qt::Key_O || Key == Qt::Key_S || Key == Qt::Key_P);
        // Shift is allowed here, unlike for the File keys, so that Ctrl+Shift+Z still redoes from
        // the lyric strip.
        const bool undoKey = ctrl && !alt && (Key == Qt::Key_Z || Key == Qt::Key_Y) && editor->FocusedControl() &&
            editor->FocusedControl() == static_cast<QWidget*>(editor->LyricStrip());
        if (undoKey) return RunCommandKey(Key, Shift);
        if (!fileKey) return false;
        if (TCvWindow* view = GetActiveView(); view && view->FTextElement) view->LeaveTextEntry();
        return RunCommandKey(Key, Shift);
    }
    // 2: bookmarks, whatever else is held.
    if (editor && ctrl && Key >= Qt::Key_0 && Key <= Qt::Key_9) {
        const auto n = static_cast<uint16_t>(Key - Qt::Key_0);
        if (shift)
            editor->CvScore.ToggleBookmark(n);
        else
            editor->CvScore.GotoBookmark(n);
        return true;
    }
    // 3: help.
    if (Key == Qt::Key_F1) {
        BrevantInterface::ShowHelpTopic("Introduction");
        return true;
    }
    // 4: Esc ends a running lesson.
    if (Key == Qt::Key_Escape && FLesson) FLesson->Stop();
    // 5: insert or overwrite. Ctrl+Insert and Shift+Insert are the clipboard
    // keys of the score view and of text boxes: they go on to the control.
    // The MIDI events lane takes Insert itself: it adds an event there.
    if (Key == Qt::Key_Insert && !ctrl && !shift) {
        if (QWidget* lane = editor ? static_cast<QWidget*>(editor->EventStrip()) : nullptr) {
            const QWidget* focus = QApplication::focusWidget();
            // isAncestorOf does not count the widget itself, hence the separate comparison with
            // the lane. Without an editor lane is null and the key switches the mode.
            if (focus && (focus == lane || lane->isAncestorOf(focus))) return false;
        }
        // State 1 goes to 0 and any other state goes to 1.
        SetAddState(IntSetting(psAddState) != 1 ? 1 : 0);
        return true;
    }
    // 6: Alt+Enter, Alt+digit.
    if (alt) {
        if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            if (TCustomAction* action = Action("ACompositionProperties")) action->Execute();
            return true;
        }
        if (Key >= Qt::Key_0 && Key <= Qt::Key_9) {
            const int n = Key - Qt::Key_0;
            // The digit is the page index counted from 0: Alt+0 opens the first tab, Alt+2 the
            // third. A digit beyond the last tab does nothing, but is used up all the same.
            if (n < PCFiles->GetPageCount()) PCFiles->SetActivePage(PCFiles->GetPage(n));
            return true;
        }
        // Any other key held with Alt stops here, so it reaches neither the menu commands nor the
        // palette keys below.
        return false;
    }
    // 7: the next document tab.
    if (Key == Qt::Key_Tab && ctrl) {
        if (TECTabSheet* active = PCFiles->ActivePage()) {
            // Wraps round after the last tab: with three tabs, index 2 gives (2 + 1) % 3 = 0. An
            // active page means a count of at least 1, so the remainder is defined.
            const int next = (active->GetPageIndex() + 1) % PCFiles->GetPageCount();
            PCFiles->SetActivePage(PCFiles->GetPage(next));
        }
        return true;
    }
    // 8: play or stop; while recording the keys go on to the palette.
    if (((Key == Qt::Key_Space && ctrl) || Key == Qt::Key_MediaTogglePlayPause || Key == Qt::Key_MediaPlay) &&
        !FRecording) {
        TCvWindow* view = GetActiveView();
        // Playing is known in two places, the main window's flag and the view's own; either one
        // makes the key a stop.
        if (FPlaying || (view && view->FPlay.FPlaying))
            AStopExecute();
        else
            APlayExecute();
        return true;
    }
    // 9: the media keys.
    switch (Key) {
    case Qt::Key_MediaStop: AStopExecute(); return true;
    case Qt::Key_MediaPrevious: AGotoBeginExecute(); return true;
    case Qt::Key_MediaNext: AGotoEndExecute(); return true;
    default: break;
    }
    // The commands of the File and Edit menus from any control but a text
    // box, which keeps Undo and the clipboard keys for its own text.
    if (TextBox) return false;
    if (RunCommandKey(Key, Shift)) return true;
    // 10: the active palette's keys; a key the palette did not take goes on.
    return PaletteKeyDown(Key, Shift);
}

void TFFileEditor::PlayCursorNote(int Offset, int Duration, int Mode)
{
    auto* view = dynamic_cast<TCvWindow*>(CvScore.ActiveWindow());
    if (!view || !FProgramModule) return;
    int key = view->PartTransposition() + Offset, channel = 0;
    CvScore.MapDrumNote(static_cast<uint8_t>(FProgramModule->GetActiveDrumNote()), channel, key);
    // Mode decides two things on its own: 0 and 3 send the program change before the note, 2 and 3
    // pass true to PlayPreviewNote. Mode 3 thus does both and mode 1 neither.
    if (Mode == 0 || Mode == 3) view->SendProgramChange(static_cast<uint8_t>(channel));
    FProgramModule->PlayPreviewNote(channel, key, 64, Mode == 2 || Mode == 3, Duration);
}
