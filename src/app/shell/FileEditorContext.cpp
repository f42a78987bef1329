// The document window's own actions, the view's context menu and the tree's,
// double-click editing, the item edit commands and the view side of the
// project tree.

#include "controls/Action.h"
#include "controls/ECContextMenu.h"
#include "controls/ECMenuItem.h"
#include "controls/ECSubMenu.h"
#include "dialogs/ItemEditCommands.h"
#include "score/input/MeasureRecord.h"
#include "score/model/ItemKinds.h"
#include "score/model/LayoutPage.h"
#include "score/model/Piece.h"
#include "score/render/Window.h"
#include "score/ui/QtCvWindow.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QApplication>
#include <QTimer>

namespace {

// Captions of the document's actions.
const std::pair<const char*, const char*> ActionCaptions[] = {
    {"AToggleBookmarks", "Toggle Bookmarks"},
    {"AGotoBookmarks", "Goto Bookmarks"},
    {"AMoveUp", "Move up"},
    {"AMoveDown", "Move down"},
    {"AEditText", "Edit text"},
    {"AEditLyric", "Edit lyric"},
    {"AEditBarre", "Edit barre"},
    {"AEditTempo", "Edit tempo"},
    {"AEditImage", "Edit image"},
    {"AEditChord", "Edit chord"},
    {"AEditVorschlag", "Edit grace notes"},
    {"ASaveSymbol", "Save symbol"},
    {"ASaveSymbolAs", "Save symbol as"},
    {"ASaveChord", "Save chord"},
    {"ASaveChordAs", "Save chord as"},
    {"AEditInstrumentName", "Edit instrument name"},
    {"AEditFlajolet", "Edit flajolet"},
    {"ASolo", "Solo"},
    {"AEditInscription", "Edit inscription"},
    {"AFunction", "Action"},
};

// The edit actions a selected kind makes visible in the context menu.
const std::pair<const char*, std::pair<int, int>> EditActionKinds[] = {
    {"AEditText", {ikText, 0}},
    {"AEditImage", {ikImage, 0}},
    {"AEditLyric", {ikLyric, 0}},
    {"AEditInscription", {ikInscription, 0}},
    {"AEditInstrumentName", {ikInstrumentName, 0}},
    {"AEditTempo", {ikTempo, 0}},
    {"AEditChord", {ikChordSymbol, 0}},
    {"AEditBarre", {ikBarre, 0}},
    {"AEditVorschlag", {ikGraceGroup, 0}},
    {"AEditFlajolet", {ikHarmonic, 0}},
};

// The double-click order: the first kind present decides.
const std::pair<int, const char*> DoubleClickKinds[] = {{ikText, "AEditText"},
                                                        {ikImage, "AEditImage"},
                                                        {ikLyric, "AEditLyric"},
                                                        {ikInscription, "AEditLyric"},
                                                        {ikInstrumentName, "AEditInstrumentName"},
                                                        {ikTempo, "AEditTempo"},
                                                        {ikBarre, "AEditBarre"},
                                                        {ikHarmonic, "AEditFlajolet"},
                                                        {ikChordSymbol, "AEditChord"},
                                                        {ikGraceGroup, "AEditVorschlag"}};

// Menu item names with their lengths in ticks, halving from 512 for a whole note to 8 for a 1/64.
// The order must match noteCaptions in SetUpContextMenu, which is read with the same index.
const std::pair<const char*, int> NoteItems[] = {{"MINote", 512},  {"MINote2", 256}, {"MINote4", 128}, {"MINote8", 64},
                                                 {"MINote16", 32}, {"MINote32", 16}, {"MINote64", 8}};

} // namespace

// Returns null for an unknown name. Using find keeps a failed lookup from adding an empty entry,
// as the index operator would.
TCustomAction* TFFileEditor::Action(const std::string& Name) const
{
    const auto it = FActions.find(Name);
    return it == FActions.end() ? nullptr : it->second;
}

TECMenuItem* TFFileEditor::MenuItem(const std::string& Name) const
{
    const auto it = FItems.find(Name);
    return it == FItems.end() ? nullptr : it->second;
}

// Builds the actions first, then the view's menu and the tree's menu that link to them. The order
// matters: the index operator on FActions yields a null pointer for a name not yet created, and
// the code below uses the result unchecked. Each name in the handler list and in EditActionKinds
// must therefore also appear in ActionCaptions.
void TFFileEditor::SetUpContextMenu()
{
    for (const auto& [name, caption] : ActionCaptions) {
        auto* action = new TCustomAction(this);
        action->setObjectName(name);
        action->SetCaption(caption);
        FActions[name] = action;
    }
    // Pointers to member functions let one loop connect all commands that take no argument. The
    // four save commands need a flag and are connected separately.
    const std::pair<const char*, void (TFFileEditor::*)()> handlers[] = {
        {"AMoveUp", &TFFileEditor::AMoveUpExecute},
        {"AMoveDown", &TFFileEditor::AMoveDownExecute},
        {"AEditText", &TFFileEditor::AEditTextExecute},
        {"AEditLyric", &TFFileEditor::AEditLyricExecute},
        {"AEditBarre", &TFFileEditor::AEditBarreExecute},
        {"AEditTempo", &TFFileEditor::AEditTempoExecute},
        {"AEditImage", &TFFileEditor::AEditImageExecute},
        {"AEditChord", &TFFileEditor::AEditChordExecute},
        {"AEditVorschlag", &TFFileEditor::AEditVorschlagExecute},
        {"AEditInstrumentName", &TFFileEditor::AEditInstrumentNameExecute},
        {"AEditFlajolet", &TFFileEditor::AEditFlajoletExecute},
        {"ASolo", &TFFileEditor::ASoloExecute},
        {"AEditInscription", &TFFileEditor::AEditInscriptionExecute},
        {"AFunction", &TFFileEditor::AFunctionExecute}};
    // The handler is copied into the lambda under its own name because a structured binding cannot
    // be captured directly before C++20.
    for (const auto& [name, handler] : handlers)
        FActions[name]->SetOnExecute([this, handler = handler](TObject*) { (this->*handler)(); });
    // Save and Save as share one method; the flag decides whether the dialog shows its browse
    // control.
    FActions["ASaveChord"]->SetOnExecute([this](TObject*) { SaveChordFromSelection(false); });
    FActions["ASaveChordAs"]->SetOnExecute([this](TObject*) { SaveChordFromSelection(true); });
    FActions["ASaveSymbol"]->SetOnExecute([this](TObject*) { SaveSymbolFromSelection(false); });
    FActions["ASaveSymbolAs"]->SetOnExecute([this](TObject*) { SaveSymbolFromSelection(true); });
    // Enabled by the selection.
    for (const char* name : {"ASaveSymbol", "ASaveSymbolAs", "ASaveChord", "ASaveChordAs"})
        FActions[name]->SetEnabled(false);

    // Adds one entry to a menu or sub-menu. The caption "-" makes a separator, and an empty name
    // leaves the entry out of FItems, so MenuItem cannot find it later. Entries that
    // PopupWindowMenu changes must have a name.
    auto item = [this](TECMenuItem* Parent, const char* Name, const QString& Caption, TCustomAction* Linked) {
        TECMenuItem* i = Parent->AddItem(Caption == "-" ? QString() : Caption);
        if (Caption == "-") i->SetKind(ikSeparator);
        i->setObjectName(Name);
        if (*Name) FItems[Name] = i;
        if (Linked) i->SetAction(Linked);
        return i;
    };
    // Looks up an action of the program module at the moment the menu is built. If the module does
    // not exist yet, the entry is created without an action and is not linked later.
    auto main = [](const char* Name) { return FProgramModule ? FProgramModule->Action(Name) : nullptr; };

    // The view's context menu.
    CMWindow = new TECContextMenu(this);
    CMWindow->setObjectName("CMWindow");
    TECMenuItem* root = CMWindow->Item();
    for (const auto& [name, kinds] : EditActionKinds) {
        // Skipping the first letter turns the action name into the item name: "AEditText" becomes
        // "MIEditText".
        const std::string menuName = std::string("MI") + (name + 1);
        item(root, menuName.c_str(), FActions[name]->Caption(), FActions[name]);
    }
    item(root, "MIFunction", "Action", FActions["AFunction"]);
    // Object embedding does not exist on this system: an embedded object kept
    // from a file has no verbs and nothing can be inserted, so there is no
    // object sub-menu.
    item(root, "MIWindowSeparator0", "-", nullptr);
    item(root, "MICut", "Cut", main("ACut"));
    item(root, "MICopy", "Copy", main("ACopy"));
    item(root, "MIPaste", "Paste", main("APaste"));
    item(root, "MIDelete", "Delete", main("ADelete"));
    item(root, "MIWindowSeparator1", "-", nullptr);
    item(root, "MIBringToFront", "Bring to front", main("ABringToFront"));
    item(root, "MISendToBack", "Send to back", main("ASendToBack"));
    item(root, "MIWindowSeparator2", "-", nullptr);
    // This entry has no action behind it, so the click is handled directly.
    item(root, "MIPoint", "Point <Q>", nullptr)->SetOnClick([this](TObject*) { MIPointClick(); });
    TECMenuItem* duration = item(root, "MIDuration", "Duration", nullptr);
    const char* noteCaptions[] = {"Whole (1)", "1/2 (2)", "1/4 (3)", "1/8 (4)", "1/16 (5)", "1/32 (6)", "1/64 (7)"};
    // The tick value is copied into the click handler, so the handler does not depend on the loop
    // index.
    for (size_t i = 0; i < std::size(NoteItems); ++i) {
        TECMenuItem* note = item(duration, NoteItems[i].first, noteCaptions[i], nullptr);
        note->SetKind(ikCheckBox);
        note->SetOnClick([this, ticks = NoteItems[i].second](TObject*) { MINoteClick(ticks); });
    }
    // Left empty here; BuildFretMenu fills it.
    item(root, "MIFret", "Fret", nullptr);
    item(root, "MIWindowSeparator3", "-", nullptr);
    item(root, "MIAddMeasure", "Add measure", main("AAddMeasure"));
    item(root, "MIDeleteMeasure", "Delete measure", main("ADeleteMeasure"));
    item(root, "MIMeasureProperties", "Measure properties", main("AMeasureProperties"));
    item(root, "MIAddPage", "Increase page count", main("AAddPage"));
    item(root, "MIDeletePage", "Decrease page count", main("ADeletePage"));
    item(root, "MIWindowSeparator4", "-", nullptr);
    TECMenuItem* gotoMarks = item(root, "MIGotoBookmarks", "Goto Bookmarks", nullptr);
    TECMenuItem* toggleMarks = item(root, "MIToggleBookmarks", "Toggle Bookmarks", nullptr);
    // The digit at the end of each item name is the bookmark number. PopupWindowMenu rebuilds
    // these names to set the check marks, so both loops must cover the same ten numbers.
    for (int n = 0; n < 10; ++n) {
        const std::string caption = "Bookmark " + std::to_string(n);
        TECMenuItem* g =
            item(gotoMarks, ("MIGotoBookmark" + std::to_string(n)).c_str(), QString::fromStdString(caption), nullptr);
        TECMenuItem* t = item(toggleMarks, ("MIToggleBookmark" + std::to_string(n)).c_str(),
                              QString::fromStdString(caption), nullptr);
        for (TECMenuItem* i : {g, t}) i->SetKind(ikCheckBox);
        g->SetOnClick([this, n](TObject*) { CvScore.GotoBookmark(static_cast<uint16_t>(n)); });
        t->SetOnClick([this, n](TObject*) { CvScore.ToggleBookmark(static_cast<uint16_t>(n)); });
    }
    // Has to come after MIFret is registered, because BuildFretMenu uses the looked-up item
    // without a null check.
    BuildFretMenu();

    // The tree's context menu.
    CMTracks = new TECContextMenu(this);
    CMTracks->setObjectName("CMTracks");
    TECMenuItem* tracks = CMTracks->Item();
    // Moving and Solo are the document's own actions, while the sub-menus below take theirs from
    // the program module.
    item(tracks, "MIMoveUp", "Move up", FActions["AMoveUp"]);
    item(tracks, "MIMoveDown", "Move down", FActions["AMoveDown"]);
    // Each sub-menu is a caption followed by pairs of entry text and program action name. A new
    // command needs only a row here and an action of that name in the program module.
    const std::vector<std::pair<const char*, std::vector<std::pair<const char*, const char*>>>> subMenus = {
        {"Section",
         {{"Add section", "AAddPiece"},
          {"Delete section", "ADeletePiece"},
          {"Section properties", "APieceProperties"}}},
        {"Part", {{"Add part", "AAddPart"}, {"Delete part", "ADeletePart"}, {"Part properties", "APartProperties"}}},
        {"Staff",
         {{"Add staff", "AAddStaff"},
          {"Delete staff", "ADeleteStaff"},
          {"Staff properties", "AStaffProperties"},
          {"Hide empty staves", "AHideEmptyStaves"},
          {"Show empty staves", "AShowEmptyStaves"}}},
        {"Voice",
         {{"Add voice", "AAddVoice"}, {"Delete voice", "ADeleteVoice"}, {"Voice properties", "AVoiceProperties"}}}};
    for (const auto& [caption, entries] : subMenus) {
        TECMenuItem* sub = item(tracks, ("MITracks" + std::string(caption)).c_str(), caption, nullptr);
        // These entries get no name: their empty names would not be registered, and nothing here
        // looks them up.
        for (const auto& [text, action] : entries) item(sub, "", text, main(action));
    }
    item(tracks, "MISolo", "Solo", FActions["ASolo"]);
}

// Adds frets 0 to 23 in order, so an entry's index equals its fret number. PopupWindowMenu relies
// on that when it checks the current fret.
void TFFileEditor::BuildFretMenu()
{
    TECMenuItem* fret = MenuItem("MIFret");
    for (int n = 0; n < 24; ++n) {
        TECMenuItem* item = fret->AddItem(QString::number(n));
        item->SetKind(ikCheckBox);
        item->SetOnClick([this, n](TObject*) { FretItemClick(n); });
    }
}

void TFFileEditor::FretItemClick(int Fret)
{
    // The cast gives null both when no window is active and when the active one is not a
    // TCvWindow; the click then does nothing.
    if (auto* view = dynamic_cast<TCvWindow*>(CvScore.ActiveWindow())) view->SetFret(static_cast<uint8_t>(Fret));
}

void TFFileEditor::MIPointClick()
{
    if (FProgramModule) FProgramModule->PressPointTool();
}

// Only passes the length on. The check marks follow at the next popup, which reads the duration
// back from the program module.
void TFFileEditor::MINoteClick(int Ticks)
{
    if (FProgramModule) FProgramModule->SetNotesDuration(Ticks);
}

// Works out the state of the whole menu from the selection, the tools and the cursor each time it
// opens, so the click handlers do not have to maintain check marks or visibility. All of this must
// be done before the Popup call at the end.
void TFFileEditor::PopupWindowMenu(int ScreenX, int ScreenY)
{
    bool anyEdit = false;
    for (const auto& [name, kinds] : EditActionKinds) {
        const bool shown = CvScore.SelectionHasKind(kinds.first, kinds.second);
        // Visibility is set on the action rather than on the menu entry linked to it.
        FActions[name]->SetVisible(shown);
        anyEdit = anyEdit || shown;
    }
    const bool function = CvScore.SelectionHasKind(ikInscription, 0) || CvScore.SelectionHasKind(ikUserSymbol, 0);
    FActions["AFunction"]->SetVisible(function);
    // This separator closes the block of edit entries and is hidden when nothing above it is
    // shown.
    MenuItem("MIWindowSeparator0")->SetVisible(anyEdit || function);
    // Point is offered while the point tool is not pressed, and also when there is no program
    // module to ask.
    const bool point = !FProgramModule || !FProgramModule->IsPointToolDown();
    // A duration of 0 stands for no note length, which hides both the Duration and the Fret
    // sub-menus.
    const int duration = FProgramModule ? FProgramModule->GetNotesDuration() : 0;
    MenuItem("MIPoint")->SetVisible(point);
    MenuItem("MIDuration")->SetVisible(duration != 0);
    MenuItem("MIFret")->SetVisible(duration != 0);
    // Hidden when its whole group is hidden. With the point tool down and a duration of 128, Point
    // disappears, but Duration, Fret and this separator stay.
    MenuItem("MIWindowSeparator3")->SetVisible(point || duration != 0);
    // At most one entry is checked: 128 marks MINote4, and a value outside the table marks none.
    for (const auto& [name, ticks] : NoteItems) MenuItem(name)->SetChecked(duration == ticks);
    for (int n = 0; n < 10; ++n) {
        const bool set = CvScore.IsBookmarkSet(static_cast<uint16_t>(n));
        MenuItem("MIToggleBookmark" + std::to_string(n))->SetChecked(set);
        MenuItem("MIGotoBookmark" + std::to_string(n))->SetChecked(set);
    }
    // Without an active window -1 is used, which equals no entry's index, so no fret is checked.
    const int fret = CvScore.ActiveWindow() ? CvScore.ActiveWindow()->FCursorFret : -1;
    TECMenuItem* frets = MenuItem("MIFret");
    for (int n = 0; n < frets->Count(); ++n) frets->Items(n)->SetChecked(n == fret);
    CMWindow->Popup(ScreenX, ScreenY, nullptr, true);
}

// Opens the context menu on a right click and starts an edit command on a left double-click; other
// presses are ignored here.
void TFFileEditor::CvWindowMouseDown(TCvWindow& View, TMouseButton Button, uint8_t Shift, int X, int Y)
{
    // The coordinates are relative to the widget showing the view, so the second view needs its
    // own host. Both branches are cast because the conditional operator needs a common type.
    QWidget* host = FSecondView && &View == &FSecondView->View() ? static_cast<QWidget*>(FSecondView)
                                                                 : static_cast<QWidget*>(CvWindowHost);
    if (Button == mbRight) {
        const QPoint at = host->mapToGlobal(QPoint(X, Y));
        PopupWindowMenu(at.x(), at.y());
        return;
    }
    // Double-clicks in the bottom 24 rows of the host are left alone: with a height of 600, Y 575
    // still counts and 576 does not.
    if (Button != mbLeft || !(Shift & ssDouble) || Y >= host->height() - 24) return;
    // The table order settles a mixed selection. With a text and a tempo selected, only the text
    // editor opens, because the loop ends at the first match.
    for (const auto& [kind, name] : DoubleClickKinds)
        if (CvScore.SelectionHasKind(kind, 0)) {
            // After the view has finished with the click.
            QTimer::singleShot(0, this, [this, name = std::string(name)] {
                // The action is looked up when the timer fires. Since this window is the timer's
                // context object, Qt drops the call if the window is destroyed before then.
                if (TCustomAction* action = Action(name)) action->Execute();
            });
            return;
        }
}

// Item edit commands ----------------------------------------------------------------

void TFFileEditor::AEditTextExecute() { ItemEditCommands::EditText(CvScore, nullptr, ItemEditCommands::tiText); }

// Text, lyric, instrument name and inscription all go through EditText; the last argument selects
// which of them is edited.
void TFFileEditor::AEditLyricExecute() { ItemEditCommands::EditText(CvScore, nullptr, ItemEditCommands::tiLyric); }

void TFFileEditor::AEditBarreExecute() { ItemEditCommands::EditBarre(CvScore, nullptr); }

void TFFileEditor::AEditTempoExecute() { ItemEditCommands::EditTempo(CvScore, nullptr); }

void TFFileEditor::AEditImageExecute() { ItemEditCommands::EditImage(CvScore, nullptr); }

void TFFileEditor::AEditChordExecute() { ItemEditCommands::EditChord(CvScore, nullptr); }

void TFFileEditor::AEditVorschlagExecute() { ItemEditCommands::EditVorschlag(CvScore, nullptr); }

void TFFileEditor::AEditFlajoletExecute() { ItemEditCommands::EditFlajolet(CvScore, nullptr); }

void TFFileEditor::AEditInstrumentNameExecute()
{
    ItemEditCommands::EditText(CvScore, nullptr, ItemEditCommands::tiInstrumentName);
}

void TFFileEditor::AEditInscriptionExecute()
{
    ItemEditCommands::EditText(CvScore, nullptr, ItemEditCommands::tiInscription);
}

// PopupWindowMenu offers this command only when the selection holds an inscription or a user
// symbol.
void TFFileEditor::AFunctionExecute() { ItemEditCommands::EditAction(CvScore, nullptr); }

// The view side of the project tree --------------------------------------------------

void TFFileEditor::MoveCursorTo(int Piece, int Part, int Staff, int Voice)
{
    TCvWindow& view = CvWindow();
    // A negative part, staff or voice keeps the cursor's present value, while the piece is always
    // taken as given. A call with 1, 2, -1, -1 goes to piece 1, part 2 and keeps staff and voice.
    // Page, measure, time and step stay as they are.
    view.SetCursor(view.FCursorPage, Piece, Part < 0 ? view.FCursorPart : Part, view.FCursorMeasure,
                   Staff < 0 ? view.FCursorStaff : Staff, Voice < 0 ? view.FCursorVoice : Voice, view.FCursorTime,
                   view.FCursorStep);
}

// Lists the staves of the system that holds the cursor, each with a flag telling whether its row
// is shown. Hidden rows are included with false, so a caller can tell a hidden staff from one that
// is not in the system.
std::vector<std::pair<TCvStaff*, bool>> TFFileEditor::CursorSystemStaves()
{
    std::vector<std::pair<TCvStaff*, bool>> staves;
    auto* view = dynamic_cast<TCvWindow*>(CvScore.ActiveWindow());
    const TCvPiece* piece = view ? CvScore.GetPiece(view->FCursorPiece) : nullptr;
    // Each step from the cursor to its page can fail, and a null is carried down the chain to the
    // single test below, which returns the empty list.
    const TCvMeasureLayout* record = piece ? CvInput::MeasureRecord(*piece, view->FCursorMeasure) : nullptr;
    const TCvLayoutSystem* system = record ? record->System : nullptr;
    const TCvLayoutPage* page = system ? system->Page : nullptr;
    // The measure's layout must lie on the page the cursor names; otherwise the two do not belong
    // together and no staves are reported.
    if (!page || page->PageIndex != view->FCursorPage) return staves;
    // LastRow is inclusive, and the second condition keeps the index within the page. With rows 3
    // to 5 and a page of five rows, only 3 and 4 are read. Empty rows and rows without a staff are
    // skipped.
    for (int r = system->FirstRow; r <= system->LastRow && r < static_cast<int>(page->Rows.size()); ++r)
        if (const TCvLayoutRow* row = page->Rows[static_cast<size_t>(r)].get(); row && row->Staff)
            staves.emplace_back(row->Staff, (row->Flags & lrShown) != 0);
    return staves;
}
