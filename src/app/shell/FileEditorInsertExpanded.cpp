// The user symbols palette's part of the document window's insert routine.

#include "libraries/SymbolDescription.h"
#include "palettes/Expanded.h"
#include "score/model/CalcItem.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

namespace {

// The user symbols palette while its page is the active tool page.
TFExpanded* ActiveExpanded(TFProgramModule* Main)
{
    if (!Main || !Main->Expanded()) return nullptr;
    const TECTabSheet* sheet = Main->GetActiveToolSheet();
    // The null test on the sheet matters: without it, a missing active sheet would compare equal
    // to an empty ToolSheets slot and the palette would pass for active.
    return sheet && sheet == Main->ToolSheets[TFProgramModule::tpExpanded] ? Main->Expanded() : nullptr;
}

} // namespace

// Returns false just when the palette's page is not the active one. A click ignored in quick mode,
// or no chosen symbol, still counts as handled and gives true.
bool TFFileEditor::InsertExpandedItem(bool FromViewClick)
{
    TFExpanded* expanded = ActiveExpanded(FProgramModule);
    if (!expanded) return false;
    if (FromViewClick && expanded->InputMode() == TFPalette::imQuick) return true;
    ApplyTextStyle();
    if (const TCvSymbolDescription* symbol = expanded->ChosenSymbol()) {
        auto* view = dynamic_cast<TCvWindow*>(CvScore.ActiveWindow());
        // The vector holds the symbol's own item pointers; the items are not cloned at this point.
        const std::vector<TCvItem*> items(symbol->Items().begin(), symbol->Items().end());
        CvScore.InsertUserSymbol(symbol->Name, items, static_cast<uint16_t>(symbol->Width),
                                 static_cast<uint16_t>(symbol->Height),
                                 static_cast<int16_t>(view ? view->FPointerPartY : 0));
    }
    // In single mode the palette goes back to its point button after one use, even if no symbol
    // was chosen.
    if (expanded->InputMode() == TFPalette::imSingle) expanded->PressPoint();
    return true;
}

bool TFFileEditor::ExpandedItemClick(PCvCalcItem Element)
{
    TFExpanded* expanded = ActiveExpanded(FProgramModule);
    if (!expanded) return false;
    if (expanded->Down(expanded->CBEraseExpanded) && Element && Element->Item)
        CvScore.EraseItem(Element->Item);
    else
        InsertPaletteItem(true, false, false);
    return true;
}
