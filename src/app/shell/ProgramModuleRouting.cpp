// The main window's routing: the documents of its tabs, the active palette
// sheet, the palette area's height, the insert mode and its own keys.
#include "controls/ECPageControl.h"
#include "score/model/Score.h"
#include "shell/CoolBar.h"
#include "shell/ProgramModule.h"
#include "shell/ProgramSettings.h"
#include "shell/ScoreWindow.h"

#include <QSplitter>

std::vector<TScoreWindow*> TFProgramModule::ScoreWindows() const
{
    std::vector<TScoreWindow*> result;
    if (!PCFiles) return result;
    for (int i = 0; i < PCFiles->GetPageCount(); ++i)
        if (auto* window = PCFiles->GetPage(i)->findChild<TScoreWindow*>()) result.push_back(window);
    return result;
}

TScoreWindow* TFProgramModule::ActiveScoreWindow()
{
    if (!PCFiles || PCFiles->GetPageCount() == 0) return nullptr;
    if (!PCFiles->ActivePage()) PCFiles->SetActivePage(PCFiles->GetPage(0));
    return PCFiles->ActivePage() ? PCFiles->ActivePage()->findChild<TScoreWindow*>() : nullptr;
}

TECTabSheet* TFProgramModule::GetActiveToolSheet()
{
    if (!FActiveToolSheet || FMainActive) SetActiveToolSheet(PCTools->ActivePage());
    return FActiveToolSheet;
}

void TFProgramModule::SetActiveToolSheet(TECTabSheet* Sheet)
{
    if (Sheet == FActiveToolSheet) return;
    FActiveToolSheet = Sheet;
    if (FCreated) UpdatePaletteToolBar();
    if (PCTools->ActivePage() && FCreated && !FPaletteCreation)
        ProgramSettings()->WriteInteger("FProgramModule", "ActiveTool", PCTools->ActivePage()->GetPageIndex());
}

void TFProgramModule::SetToolsHeight(int Pixels)
{
    if (Pixels != IntSetting(psToolsHeight)) {
        FInts[psToolsHeight] = Pixels;
        if (FCreated) WriteSetting(psToolsHeight);
    }
    FormResize();
}

void TFProgramModule::PCToolsResize()
{
    if (FCreated && PCTools->height() > 0) SetToolsHeight(PCTools->height());
    FormResize();
}

void TFProgramModule::SetAddState(int State)
{
    if (State == IntSetting(psAddState)) return;
    FInts[psAddState] = State;
    ProgramSettings()->WriteInteger("Tools", "AddState", State & 0x7F);
    for (TScoreWindow* window : ScoreWindows()) window->Score().SetAddState(static_cast<TCvAddState>(State));
}

void TFProgramModule::PCFilesPageChange()
{
    if (!FCreated) return;
    TScoreWindow* window = ActiveScoreWindow();
    if (!window) return;
    TCvScore& score = window->Score();
    score.AutoVelocity = BoolSetting(psAutoVelocity);
    score.AutoEffect = BoolSetting(psAutoEffect);
    score.AutoPages = BoolSetting(psAutoPages);
    score.AutoFillMeasure = static_cast<TCvAutoFillMeasure>(IntSetting(psAutoFillMeasure) & 0xFF);
    score.SetAutoFillPage(BoolSetting(psAutoMeasure));
}

bool TFProgramModule::FormKeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    if (Key == Qt::Key_Insert && !(Shift & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
        SetAddState(IntSetting(psAddState) != 1 ? 1 : 0);
        return true;
    }
    if (Shift & Qt::AltModifier) {
        if (Key >= Qt::Key_0 && Key <= Qt::Key_9) {
            const int n = Key - Qt::Key_0;
            if (n < PCFiles->GetPageCount()) PCFiles->SetActivePage(PCFiles->GetPage(n));
            return true;
        }
        return false;
    }
    if (Key == Qt::Key_Tab && (Shift & Qt::ControlModifier)) {
        if (TECTabSheet* active = PCFiles->ActivePage()) {
            const int next = (active->GetPageIndex() + 1) % PCFiles->GetPageCount();
            PCFiles->SetActivePage(PCFiles->GetPage(next));
        }
        return true;
    }
    return false;
}
