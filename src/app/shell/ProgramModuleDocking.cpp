// The main window's palettes: docked as pages of PCTools or floating as their
// forms, the drag that floats them, and the commands that show, hide and attach them.

#include "shell/ProgramModule.h"

#include "controls/Action.h"
#include "controls/DockDrag.h"
#include "controls/ECCharButton.h"
#include "controls/ECMenu.h"
#include "controls/ECMenuItem.h"
#include "controls/ECPageControl.h"
#include "palettes/Palette.h"
#include "platform/IniFile.h"
#include "services/BrevantInterface.h"
#include "services/ProgramSettings.h"

#include <QEvent>

#include <cstdlib>
#include <QLayout>
#include <QVBoxLayout>

namespace {

using TPalette = TFProgramModule::TPalette;

// Builds the settings key under which a palette's state is kept, with the suffix "Attached" or
// "Visible". A changed palette name or suffix makes the stored value unreachable, and the default
// is read instead.
std::string PaletteKey(TPalette Palette, const char* Suffix)
{
    return std::string(TFProgramModule::PaletteName(Palette)) + Suffix;
}

// The palettes' check items of the Windows menu, by palette.
const char* const MenuItems[] = {"MINotes",     "MISymbols",   "MIExpanded", "MITerms",    "MIChords",
                                 "MIIntervals", "MIDesign",    "MIPiano",    "MIGuitar",   "MIKeyboard",
                                 "MIModify",    "MINavigator", "MIPlaying",  "MIRecording"};

} // namespace

// Reads the stored attached flags and wires the controls, but moves no palette: the flags take
// effect when ApplyAttached runs.
void TFProgramModule::BuildDocking()
{
    // One index serves the flags, buttons, sheets and MenuItems alike, so MenuItems must keep the
    // order of TPalette and have an entry for each value below tpCount.
    for (int p = 0; p < tpCount; ++p) {
        const auto palette = static_cast<TPalette>(p);
        // With nothing stored, a palette starts attached, except Playing and Recording, which
        // start floating.
        FAttached[static_cast<size_t>(p)] = ProgramSettings()->ReadBool(
            "FProgramModule", PaletteKey(palette, "Attached"), palette != tpPlaying && palette != tpRecording);
        MenuItem(MenuItems[p])->SetOnClick([this, palette](TObject*) { PaletteMenuClick(palette); });
        PaletteButtons[static_cast<size_t>(p)]->SetOnClick([this, palette](TObject*) { PaletteButtonClick(palette); });
        ToolSheets[static_cast<size_t>(p)]->installEventFilter(this);
    }
    // The palette notebook is a dock site that takes no drop.
    PCTools->SetDockSite(true);
    PCTools->OnDockOver = [](TObject*, QWidget*, int, int, bool& Accept) { Accept = false; };
    PCTools->OnMouseDown = [this](TObject*, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
        PCToolsMouseDown(X, Y);
    };
    SBUnttachTool->SetOnClick([this](TObject*) { SBUnttachToolClick(); });
    SBCloseTool->SetOnClick([this](TObject*) { SBCloseToolClick(); });
    Action("ACloseAllTools")->SetOnExecute([this](TObject*) { ACloseAllToolsExecute(); });
    Action("AAttachAllTools")->SetOnExecute([this](TObject*) { AAttachAllToolsExecute(); });
    Action("AShowAllTools")->SetOnExecute([this](TObject*) { AShowAllToolsExecute(); });
}

// Passing true restores the stored visibility. The order counts: each attached palette makes its
// sheet the active page in turn, so a later one takes the page from an earlier one.
void TFProgramModule::CreatePalettes()
{
    // Each palette's form is registered before (SetPaletteForm); the volume
    // track bar takes its value before the Playing palette.
    for (TPalette p : {tpNotes, tpSymbols, tpRecording, tpExpanded, tpTerms, tpChords, tpIntervals, tpDesign, tpPiano,
                       tpGuitar, tpKeyboard, tpModify, tpNavigator})
        ApplyAttached(p, true);
}

// Call this while PClient still sits on Form: findChild searches only the form's descendants, and
// the parent found now is remembered as the place the client returns to. A null Form clears the
// entry. A replaced form loses its event filter but is not deleted.
void TFProgramModule::SetPaletteForm(TPalette Palette, QWidget* Form, std::function<void()> Relayout)
{
    const auto p = static_cast<size_t>(Palette);
    if (FPaletteForms[p]) FPaletteForms[p]->removeEventFilter(this);
    FPaletteForms[p] = Form;
    if (Form) Form->installEventFilter(this); // the end of its drags
    FRelayouts[p] = std::move(Relayout);
    FClientHomes[p] = nullptr;
    FClients[p] = Form ? Form->findChild<QWidget*>("PClient") : nullptr;
    QWidget* client = FClients[p];
    if (!client) return;
    // The client panel fills its place on the form, as it fills the sheet.
    QWidget* home = client->parentWidget();
    FClientHomes[p] = home;
    // A form that already has a layout there keeps it, so registering the same form again adds no
    // second one.
    if (!home->layout()) {
        auto* layout = new QVBoxLayout(home);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(client);
    }
}

// Null without a form, whatever FClients holds, so callers need to test just the returned pointer.
QWidget* TFProgramModule::PaletteClient(TPalette Palette) const
{
    return PaletteForm(Palette) ? FClients[static_cast<size_t>(Palette)].data() : nullptr;
}

// Compares addresses and accepts either the docked sheet or the floating form. tpCount means no
// palette and must be tested before the result is used as an index; a null widget gives it too.
TFProgramModule::TPalette TFProgramModule::PaletteOf(const QWidget* SheetOrForm) const
{
    for (int p = 0; p < tpCount; ++p)
        if (SheetOrForm &&
            (ToolSheets[static_cast<size_t>(p)] == SheetOrForm || FPaletteForms[static_cast<size_t>(p)] == SheetOrForm))
            return static_cast<TPalette>(p);
    return tpCount;
}

// Asks both places without looking at FAttached. For a docked palette a visible tab is enough; its
// page need not be the active one.
bool TFProgramModule::PaletteShown(TPalette Palette) const
{
    const QWidget* form = PaletteForm(Palette);
    return ToolSheets[static_cast<size_t>(Palette)]->TabVisible() || (form && form->isVisible());
}

// An unchanged value returns early, with no write to the settings and no new layout. The flag is
// stored before ApplyAttached, which reads it, and false makes the palette appear in its new place
// whatever visibility was stored.
void TFProgramModule::SetAttached(TPalette Palette, bool Value)
{
    const auto p = static_cast<size_t>(Palette);
    if (FAttached[p] == Value) return;
    FAttached[p] = Value;
    ProgramSettings()->WriteBool("FProgramModule", PaletteKey(Palette, "Attached"), Value);
    ApplyAttached(Palette, false);
}

// Does nothing when the client is already home, so it may be called for floating palettes too. The
// notebook lets go of the client before the parent changes.
void TFProgramModule::ReturnClientHome(TPalette Palette)
{
    QWidget* client = PaletteClient(Palette);
    QWidget* home = FClientHomes[static_cast<size_t>(Palette)];
    if (!client || !home || client->parentWidget() == home) return;
    PCTools->UndockClient(client);
    client->setParent(home);
    if (home->layout()) home->layout()->addWidget(client);
    // Qt hides a widget when its parent changes, so it has to be shown again.
    client->show();
}

// Brings sheet, form and client in line with FAttached. A palette without a form gets its tab set
// and nothing more.
void TFProgramModule::ApplyAttached(TPalette Palette, bool RestoreVisible)
{
    const auto p = static_cast<size_t>(Palette);
    TECTabSheet* sheet = ToolSheets[p];
    const bool attached = FAttached[p];
    sheet->SetTabVisible(attached);
    QWidget* form = FPaletteForms[p];
    if (!form) return;
    // Playing and Recording start hidden until their palettes were shown once.
    const bool shownAtFirst = Palette != tpPlaying && Palette != tpRecording;
    // The settings are read only when RestoreVisible is true; otherwise the palette is shown. At
    // startup with nothing stored, Notes gives true and Recording false.
    const bool visible =
        !RestoreVisible || ProgramSettings()->ReadBool("FProgramModule", PaletteKey(Palette, "Visible"), shownAtFirst);
    QWidget* client = PaletteClient(Palette);
    if (attached) {
        form->close();
        if (client) PCTools->DockClient(client, sheet);
        SetDragKind(form, dkDock);
        if (FRelayouts[p]) FRelayouts[p]();
        // The page is activated first and its tab is hidden afterwards if the stored visibility
        // says so.
        PCTools->SetActivePage(sheet);
        if (RestoreVisible) sheet->SetTabVisible(visible);
        if (Palettes[p]) Palettes[p]->UpdateAttached();
    } else {
        // The client goes back before the form is shown, so the form does not appear empty.
        // Clearing the window state undoes a minimized or maximized form.
        ReturnClientHome(Palette);
        form->setWindowState(Qt::WindowNoState);
        SetDragKind(form, dkDrag);
        if (FRelayouts[p]) FRelayouts[p]();
        form->setVisible(visible);
        if (Palettes[p]) Palettes[p]->UpdateAttached();
    }
}

// Starts dragging the active page's palette out of the notebook. The start point is kept in screen
// coordinates for PaletteEndDock; no drag starts while a lesson runs.
void TFProgramModule::PCToolsMouseDown(int X, int Y)
{
    if (BrevantInterface::LessonRunning()) return;
    FToolDragStart = PCTools->mapToGlobal(QPoint(X, Y));
    const TPalette palette = PaletteOf(PCTools->ActivePage());
    QWidget* form = palette == tpCount ? nullptr : PaletteForm(palette);
    if (!form) return;
    // The form's bottom-left corner at the mouse; the drag starts after 40 pixels.
    form->move(FToolDragStart.x(), FToolDragStart.y() - form->height());
    DockDrag::BeginDrag(form, FToolDragStart, 40);
}

// X and Y must be screen coordinates, like the start point they are compared with.
void TFProgramModule::PaletteEndDock(TPalette Palette, int X, int Y)
{
    QWidget* form = PaletteForm(Palette);
    if (!form) return;
    // A drop within 40 pixels on both axes is ignored. From (100, 100), a drop at (130, 120)
    // changes nothing, while (141, 100) floats the palette. The form is moved before SetAttached
    // shows it, so it appears where it was dropped.
    if (std::abs(X - FToolDragStart.x()) <= 40 && std::abs(Y - FToolDragStart.y()) <= 40) return;
    form->move(X, Y - form->height());
    SetAttached(Palette, false);
}

// There is one PTools panel, which moves to whichever sheet is given; a null sheet leaves it where
// it is. The sheet it leaves gets its margins back, but a parent that is no palette's sheet or
// form is not touched.
void TFProgramModule::PlaceToolButtons(QWidget* Sheet)
{
    if (!Sheet) return;
    if (QWidget* old = PTools->parentWidget(); old != Sheet && PaletteOf(old) != tpCount)
        old->setContentsMargins(0, 0, 0, 0);
    if (PTools->parentWidget() != Sheet) {
        PTools->setParent(Sheet);
        PTools->show();
    }
    // Aligned to the sheet's right edge; the palette's controls keep clear of it.
    Sheet->setContentsMargins(0, 0, PTools->width(), 0);
    // On a sheet 600 wide, a panel 24 wide starts at x = 576, within the margin just reserved.
    // Raising it keeps it above the sheet's other children.
    PTools->setGeometry(Sheet->width() - PTools->width(), 0, PTools->width(), Sheet->height());
    PTools->raise();
}

void TFProgramModule::PCToolsPageChange()
{
    // Onto the page now shown: while a palette form is the active window the
    // remembered tool sheet is still the previous page.
    PlaceToolButtons(PCTools->ActivePage());
    SetActiveToolSheet(PCTools->ActivePage());
    UpdateHelperContext();
}

// Floats the active page's palette and, through SetAttached, stores that choice.
void TFProgramModule::SBUnttachToolClick()
{
    const TPalette palette = PaletteOf(PCTools->ActivePage());
    if (palette != tpCount) SetAttached(palette, false);
}

// Hides the tab only: the palette stays attached, and its menu item or button brings the page
// back.
void TFProgramModule::SBCloseToolClick()
{
    if (TECTabSheet* page = PCTools->ActivePage()) page->SetTabVisible(false);
}

// Follows the menu item's check mark as it stands when the handler runs and does not toggle it. An
// attached palette shows or hides its tab, a floating one its form.
void TFProgramModule::PaletteMenuClick(TPalette Palette)
{
    const auto p = static_cast<size_t>(Palette);
    const bool checked = MenuItem(MenuItems[p])->Checked();
    if (FAttached[p]) {
        ToolSheets[p]->SetTabVisible(checked);
        if (checked) PCTools->SetActivePage(ToolSheets[p]);
    } else if (QWidget* form = FPaletteForms[p]) {
        form->setVisible(checked);
        if (checked) {
            form->activateWindow();
            form->setFocus();
        }
    }
    // The palette tool bar shows the buttons of the hidden pages.
    UpdatePaletteToolBar();
}

// The button toggles a floating palette but only ever shows an attached one, so pressing it again
// does not hide the page.
void TFProgramModule::PaletteButtonClick(TPalette Palette)
{
    const auto p = static_cast<size_t>(Palette);
    TECTabSheet* sheet = ToolSheets[p];
    TECMenuItem* item = MenuItem(MenuItems[p]);
    QWidget* form = FPaletteForms[p];
    if (!FAttached[p]) {
        // A floating palette's button shows and hides its form.
        if (!form) return;
        form->setVisible(!form->isVisible());
        // The check mark is taken from the form's real state after the change, so menu and form
        // agree.
        item->SetChecked(form->isVisible());
        if (form->isVisible()) {
            form->activateWindow();
            form->setFocus();
        }
        return;
    }
    // Playing and Recording get a null client here, which skips the round trip below.
    QWidget* client = Palette == tpPlaying || Palette == tpRecording ? nullptr : PaletteClient(Palette);
    if (client) {
        // Out to the form and back, which refreshes the panel's placement.
        ReturnClientHome(Palette);
        PCTools->DockClient(client, sheet);
    }
    sheet->SetTabVisible(true);
    PCTools->SetActivePage(sheet);
    item->SetChecked(true);
    // Done last, once the page is active. contentsRect leaves out the right margin that
    // PlaceToolButtons reserves, so the keyboard does not run under the tool buttons.
    if (client && Palette == tpKeyboard) client->setGeometry(sheet->contentsRect());
}

// Closes the floating forms only; docked pages keep their tabs.
void TFProgramModule::ACloseAllToolsExecute()
{
    for (int p = 0; p < tpCount; ++p)
        if (!FAttached[static_cast<size_t>(p)] && FPaletteForms[static_cast<size_t>(p)])
            FPaletteForms[static_cast<size_t>(p)]->close();
    UpdatePaletteToolBar();
}

// Palettes already attached are passed over by SetAttached. Each newly attached one takes the
// active page, so the last of them in this order keeps it.
void TFProgramModule::AAttachAllToolsExecute()
{
    for (TPalette p : {tpNotes, tpSymbols, tpExpanded, tpTerms, tpChords, tpIntervals, tpDesign, tpPiano, tpGuitar,
                       tpModify, tpRecording, tpKeyboard, tpPlaying, tpNavigator})
        SetAttached(p, true);
}

// Playing and Recording are not in the list, so they stay as they are. Floating forms are shown
// directly, because PaletteButtonClick would hide one that is already visible.
void TFProgramModule::AShowAllToolsExecute()
{
    for (TPalette p : {tpNotes, tpSymbols, tpExpanded, tpTerms, tpChords, tpIntervals, tpDesign, tpPiano, tpGuitar,
                       tpModify, tpKeyboard, tpNavigator}) {
        if (FAttached[static_cast<size_t>(p)])
            PaletteButtonClick(p);
        else if (QWidget* form = PaletteForm(p))
            form->show();
    }
    UpdatePaletteToolBar();
}

void TFProgramModule::FreePaletteForms()
{
    // Each form goes with its controls, docked or not.
    for (int p = 0; p < tpCount; ++p) {
        QWidget* form = FPaletteForms[static_cast<size_t>(p)];
        if (!form) continue;
        // A docked client is moved back first so that it is deleted with its form as a child. This
        // has to come before the entry is cleared, since ReturnClientHome finds no client without
        // a form.
        ReturnClientHome(static_cast<TPalette>(p));
        // Cleared before the delete, so that lookups made while the form is being destroyed no
        // longer find it.
        FPaletteForms[static_cast<size_t>(p)] = nullptr;
        delete form;
    }
}
