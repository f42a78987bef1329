/*
 * Connects the main window to the program's libraries and the dialogs that edit them.
 * CreateLibraries is the entry point: it loads the libraries, makes the chord and guitar palettes
 * early, binds the list, template and palette actions to their handlers and fills the plug-in
 * menu. The list handlers open modal dialogs, several of them on objects handed out by
 * DialogServices. The plug-in menu is built from the plug-in list and its items keep raw pointers
 * to the list's entries, so the two have to stay in step.
 */
#include "controls/Action.h"
#include "controls/ECMenuItem.h"
#include "dialogs/ChordDialogs.h"
#include "dialogs/FrameDialogs.h"
#include "dialogs/GuitarList.h"
#include "dialogs/InstrumentDialogs.h"
#include "dialogs/SymbolDialogs.h"
#include "dialogs/ToneDialogs.h"
#include "dialogs/TransportDialogs.h"
#include "dialogs/VSTDialogs.h"
#include "libraries/DialogServices.h"
#include "libraries/Guitars.h"
#include "libraries/VST.h"
#include "palettes/Chords.h"
#include "palettes/Guitar.h"
#include "palettes/PaletteViews.h"
#include "palettes/Terms.h"
#include "palettes/UserFrame.h"
#include "services/BrevantInterface.h"
#include "services/Failures.h"
#include "services/MessageBlock.h"
#include "services/ProgramSettings.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <algorithm>

void TFProgramModule::CreateLibraries()
{
    // Read with the window; one that does not read is told once the window shows.
    DialogServices::LoadLibraries([](const std::string& Failure) { Failures::ReportLater(Failure); });
    // The chord and guitar palettes keep their lists until they take their pages.
    if (!FChords) {
        auto* chords = new TFChords(this);
        chords->hide();
        // A list that cannot be read must not stop the start: the exception ends here,
        // RebuildButtons is skipped if the load threw, and the actions below are still bound.
        try {
            chords->LoadChordList();
            chords->RebuildButtons();
        } catch (const std::exception&) {
        }
    }
    if (!FGuitar) {
        auto* guitar = new TFGuitar(this);
        guitar->hide();
        try {
            guitar->LoadGuitars();
        } catch (const std::exception&) {
        }
    }
    // An action missing from the form yields null and is passed over, so one absent command does
    // not keep the others from being bound.
    if (TCustomAction* a = Action("AChordList")) a->SetOnExecute([this](TObject*) { AChordListExecute(); });
    if (TCustomAction* a = Action("AGuitars")) a->SetOnExecute([this](TObject*) { AGuitarsExecute(); });
    if (TCustomAction* a = Action("ATransports")) a->SetOnExecute([this](TObject*) { ATransportsExecute(); });
    if (TCustomAction* a = Action("ATones")) a->SetOnExecute([this](TObject*) { ATonesExecute(); });
    if (TCustomAction* a = Action("AInstruments")) a->SetOnExecute([this](TObject*) { AInstrumentsExecute(); });
    if (TCustomAction* a = Action("AVSTList")) a->SetOnExecute([this](TObject*) { AVSTListExecute(); });
    if (TCustomAction* a = Action("ASymbolList"))
        a->SetOnExecute([this](TObject*) {
            TFSymbolList list(this);
            list.exec();
        });
    if (TCustomAction* a = Action("ATermList"))
        a->SetOnExecute([this](TObject*) {
            // The Terms palette is looked up when the command runs, not when it is bound, because
            // its slot is filled and cleared elsewhere. An empty slot gives the dialog a null
            // pointer.
            TFTermList list(dynamic_cast<TFTerms*>(Palettes[tpTerms]), this);
            list.exec();
        });
    // The template commands run the active document's own actions.
    for (const char* name : {"ASaveSymbol", "ASaveSymbolAs", "ASaveChord", "ASaveChordAs"})
        if (TCustomAction* a = Action(name))
            a->SetOnExecute([this, name = std::string(name)](TObject*) {
                // The editor is asked for at each run, so the command follows the active document
                // and does nothing without one. The name is held as a std::string copy inside the
                // handler.
                if (TFFileEditor* editor = GetActiveEditor())
                    if (TCustomAction* own = editor->Action(name)) own->Execute();
            });
    // The palette commands.
    const std::pair<const char*, TPalette> palettes[] = {
        {"ANotes", tpNotes},         {"ASymbols", tpSymbols},     {"AExpanded", tpExpanded},
        {"ATerms", tpTerms},         {"AChords", tpChords},       {"AIntervals", tpIntervals},
        {"APiano", tpPiano},         {"AGuitar", tpGuitar},       {"ADesign", tpDesign},
        {"AModify", tpModify},       {"ANavigator", tpNavigator}, {"AKeyboard", tpKeyboard},
        {"ARecording", tpRecording}, {"APlaying", tpPlaying}};
    // The palette value is copied into p because the table is local and gone by the time the
    // action runs.
    for (const auto& [name, palette] : palettes)
        NewAction(name, PaletteName(palette))->SetOnExecute([this, p = palette](TObject*) { APaletteExecute(p); });
    try {
        // Asked for here as well because BuildVSTMenu returns before its own request when the menu
        // item is missing.
        DialogServices::VST();
        BuildVSTMenu();
    } catch (const std::exception&) {
    }
}

int TFProgramModule::FrameOrientation() const
{
    TIniFile* ini = ProgramSettings();
    return ini ? ini->ReadInteger("Music", "FrameOrientation", 0) : 0;
}

void TFProgramModule::ShowAllChords(QWidget* Under)
{
    // On the heap because show() returns at once and the popup has to outlive this call. It
    // belongs to the window that holds Under, or to the main window when Under is null.
    auto* popup = new TFAllChords(Under ? Under->window() : this);
    BrevantInterface::PlacePopupUnder(Under, popup);
    popup->show();
}

// Returns false without touching Guitar when there is no editor, no frame at the cursor, or the
// dialog is cancelled.
bool TFProgramModule::SaveCursorFrame(TCvGuitarDescription& Guitar)
{
    TFFileEditor* editor = GetActiveEditor();
    PaletteViews::TCursorFrame cursor;
    if (!editor || !PaletteViews::CursorFrame(editor->CvScore, cursor)) return false;
    // Filled as the diagram popup is, from the frame at the cursor.
    TFFrameEditor frameEditor(this);
    frameEditor.setWindowTitle("Diagram");
    frameEditor.SetStringCount(cursor.StringCount);
    frameEditor.SetFretCount(cursor.FretCount);
    frameEditor.SetUsedFretCount(cursor.UsedFretCount);
    frameEditor.SetStartFret(cursor.StartFret);
    // Bounded by both the count and the vector, as the two may disagree: with UsedFretCount 5 and
    // three flags, only rows 0 to 2 are set. The string marks below follow the same rule.
    for (int r = 0; r < cursor.UsedFretCount && r < static_cast<int>(cursor.FretFlags.size()); ++r)
        frameEditor.SetFretFlag(r, cursor.FretFlags[static_cast<size_t>(r)]);
    for (int s = 0; s < cursor.StringCount && s < static_cast<int>(cursor.StringMarks.size()); ++s)
        frameEditor.SetStringMark(s, PackStringMark(cursor.StringMarks[static_cast<size_t>(s)]));
    if (frameEditor.exec() != QDialog::Accepted) return false;
    // The frame is added only after the dialog is accepted, so cancelling leaves no empty frame
    // behind. The string count passed is the guitar's, not that of the diagram at the cursor.
    FrameDialogs::TakeFrame(*Guitar.AddFrame(), frameEditor, Guitar.StringCount());
    return true;
}

void TFProgramModule::AChordListExecute()
{
    TFChordList list(this);
    list.exec();
}

void TFProgramModule::AGuitarsExecute()
{
    {
        // The inner block destroys the dialog before SaveGuitars runs. The result of exec is not
        // looked at, so the guitars are saved however the dialog was closed.
        TFGuitarList list(this);
        list.exec();
    }
    if (FGuitar) FGuitar->SaveGuitars();
}

void TFProgramModule::ATransportsExecute()
{
    TFTransportList list(DialogServices::Transports(), this);
    list.exec();
}

void TFProgramModule::ATonesExecute()
{
    TFToneList list(DialogServices::Tones(), this);
    list.exec();
}

void TFProgramModule::AInstrumentsExecute()
{
    TFInstrumentList list(DialogServices::Instruments(), DialogServices::Transports(), this);
    list.exec();
}

void TFProgramModule::AVSTListExecute()
{
    TFVSTList list(DialogServices::VST(), this);
    // Rebuilds the menu while the dialog is still open, so its items do not keep pointers to
    // entries the list has dropped.
    list.OnListChanged = [this] { BuildVSTMenu(); };
    list.exec();
}

void TFProgramModule::SaveVSTList()
{
    // Written here rather than when the list is freed, so that a file the
    // folder refuses is told.
    TCvVST* list = DialogServices::LoadedVST();
    if (list && list->Modified()) Failures::Reporting([list] { list->Save(); });
}

// Keeps the first two items of the menu and replaces the rest. Deleting from the end leaves the
// lower indexes valid: of six items, 5, 4, 3 and 2 go in that order.
void TFProgramModule::BuildVSTMenu()
{
    TECMenuItem* menu = MenuItem("MIVST");
    if (!menu) return;
    while (menu->Count() > 2) menu->Delete(menu->Count() - 1);
    TCvVST& list = DialogServices::VST();
    std::vector<std::string> groups;
    list.GetGroups(groups);
    std::vector<TECMenuItem*> subMenus;
    // subMenus runs parallel to groups, so a group's position in one is the index of its menu in
    // the other.
    for (const std::string& g : groups) subMenus.push_back(menu->AddItem(QString::fromStdString(g)));
    for (int i = 0; i < list.GetCount(); ++i) {
        TCvVSTDescription* entry = list.GetItem(i);
        TECMenuItem* parent = menu;
        // An entry without a group goes straight into the main menu, below the group submenus. One
        // whose group is not among those listed is left out.
        if (!entry->Group().empty()) {
            const auto at = std::find(groups.begin(), groups.end(), entry->Group());
            if (at == groups.end()) continue;
            parent = subMenus[static_cast<size_t>(at - groups.begin())];
        }
        TECMenuItem* item = parent->AddItem(QString::fromStdString(entry->Name()));
        // A plug-in that is not installed stays listed, but cannot open.
        item->SetEnabled(entry->Available());
        item->SetOnClick([this, entry](TObject*) { OpenVSTEditor(entry); });
    }
}

// Makes the editor window at most once per entry. The new window is not stored here; OpenVSTEditor
// looks for it in Entry->Window afterwards.
void TFProgramModule::EnsureVSTEditor(TCvVSTDescription* Entry)
{
    if (!Entry || Entry->Window) return;
    auto* window = new TFVSTEditor(this);
    window->SetVST(Entry);
}

void TFProgramModule::OpenVSTEditor(TCvVSTDescription* Entry)
{
    if (!Entry) return;
    Failures::Reporting([&] { EnsureVSTEditor(Entry); }, "VST");
    // Still null when making the editor failed, in which case nothing is shown. An editor that is
    // already open is brought to the front.
    if (Entry->Window) {
        Entry->Window->show();
        Entry->Window->raise();
    }
}

void TFProgramModule::APaletteExecute(TPalette Palette)
{
    // Indexed by the numeric value of TPalette, so the names must stand in the order of that
    // enumeration, which is not the order of the action table in CreateLibraries.
    static const char* const items[] = {"MINotes",     "MISymbols",   "MIExpanded", "MITerms",    "MIChords",
                                        "MIIntervals", "MIDesign",    "MIPiano",    "MIGuitar",   "MIKeyboard",
                                        "MIModify",    "MINavigator", "MIPlaying",  "MIRecording"};
    TECMenuItem* item = MenuItem(items[Palette]);
    if (!item || ((Palette == tpRecording || Palette == tpPlaying) && !item->Visible())) return;
    // Set rather than toggled, so running the command again still reaches PaletteMenuClick with
    // the item checked.
    item->SetChecked(true);
    PaletteMenuClick(Palette);
}
