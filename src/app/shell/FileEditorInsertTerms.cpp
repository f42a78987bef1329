// The insert routine's Terms palette part: the chosen term's text put in as
// an inscription, and the palette's Erase on an element.
#include "palettes/Terms.h"
#include "score/model/CalcItem.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "score/ui/TermList.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <string>
#include <vector>

namespace {

TFTerms* ActiveTerms()
{
    if (!FProgramModule || FProgramModule->GetActiveToolSheet() != FProgramModule->ToolSheets[TFProgramModule::tpTerms])
        return nullptr;
    return dynamic_cast<TFTerms*>(FProgramModule->Palettes[TFProgramModule::tpTerms]);
}

} // namespace

bool TFFileEditor::InsertTermsItem(bool FromViewClick)
{
    TFTerms* terms = ActiveTerms();
    if (!terms) return false;
    if (FromViewClick && terms->InputMode() == TFPalette::imQuick) return true;
    // The inscription takes the main window's text font as it is now.
    ApplyTextStyle();
    const TECTermDescription* term = terms->ChosenTerm();
    auto* view = dynamic_cast<TCvWindow*>(CvScore.ActiveWindow());
    if (term && view) {
        // A term clicked between two staves stands over the lower one's notes.
        if (FromViewClick && view->MovePointerToStaffBelow()) view->SetCursorAtPointer(view->FPointerPoint);
        const std::vector<std::string> lines{term->Text};
        const uint8_t flags = FProgramModule->BoolSetting(psInvertText) ? 168 : 128;
        CvScore.AddLyric(34, &lines, false, flags, view->FPointerRowOffset,
                         static_cast<int16_t>(view->FPointerPartY - 128));
    }
    if (terms->InputMode() == TFPalette::imSingle) terms->PressPoint();
    return true;
}

bool TFFileEditor::TermsItemClick(PCvCalcItem Element)
{
    TFTerms* terms = ActiveTerms();
    if (!terms) return false;
    if (terms->EraseDown()) {
        if (Element && Element->Item) CvScore.EraseItem(Element->Item);
        return true;
    }
    InsertPaletteItem(true, false, false);
    return true;
}
