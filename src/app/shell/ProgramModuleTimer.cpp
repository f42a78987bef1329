// The main window's timer (news blink, the active document's view step,
// autosave, the splash's closing) and the interface language commands.
#include "controls/Action.h"
#include "controls/ECLanguage.h"
#include "controls/ECMenu.h"
#include "controls/ECMenuItem.h"
#include "help/TicherModule.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "services/BrevantInterface.h"
#include "services/ProgramSettings.h"
#include "shell/FileEditor.h"
#include "shell/LogoModule.h"
#include "shell/ProgramModule.h"

#include <QTimer>

#include <filesystem>

namespace {

// The language commands of the Service menu and their codes.
const struct {
    const char* Action;
    const char* Code;
} LanguageActions[] = {{"AEnglish", "ENU"}, {"ADeutsch", "DEU"}, {"AFrench", "FRA"},
                       {"AItalian", "ITA"}, {"ARussian", "RUS"}, {"AUkranian", "UKR"}};

// Autosave looks at the documents at most this often.
constexpr uint32_t AutosaveCheckPeriod = 30000;

} // namespace

uint32_t TFProgramModule::AutosaveInterval(int Value)
{
    switch (Value) {
    case 0: return 300000;
    case 1: return 600000;
    case 2: return 1200000;
    case 3: return 1800000;
    default: return 3600000; // one hour
    }
}

void TFProgramModule::TMainTimer()
{
    // 1: the news item blinks while unread news exists.
    if (TECMenuItem* news = MenuItem("MITNews")) {
        if (NewsBlinkReset) {
            news->Blink(true);
            NewsBlinkReset = false;
        } else if (BoolSetting(psNewsExists)) {
            news->Blink(false);
        }
    }
    // 2: the running lesson's step window, else the lessons page after a lesson.
    if (FLesson)
        FLesson->CloseStepWhenDue();
    else if (FLessonsListRequest)
        ShowLessonsHelper();
    // 3: the views of the active document.
    if (TFFileEditor* editor = GetActiveEditor()) editor->CvScore.TickWindows();
    // 4: autosave; a save that shows a message runs the timer meanwhile, which must not save again.
    const uint32_t now = GetTickCount();
    if (BoolSetting(psAutoSave) && !FAutoSaving && now - FLastAutosaveCheck > AutosaveCheckPeriod) {
        const uint32_t interval = AutosaveInterval(IntSetting(psIntervalAutosave));
        FLastAutosaveCheck = now;
        FAutoSaving = true;
        for (TFFileEditor* editor : Editors()) {
            if (!editor->Modified() || !editor->HasFile() || now - editor->SaveTick() <= interval) continue;
            // A document whose autosave failed waits an interval before the next try.
            if (editor->AutoSaveFailed() && now - editor->AutoSaveTick() <= interval) continue;
            editor->AutoSave();
        }
        FAutoSaving = false;
        UpdateActionStates();
    }
    // 5: the splash goes at the first tick after the start.
    TFLogoModule* splash = ProgramModule::Splash();
    if (splash && splash->isVisible() && GetTickCount() != FStartTick) {
        splash->SetClosable(true);
        splash->close();
    }
}

bool TFProgramModule::HasLayout(const std::vector<int>& Layouts, int Primary)
{
    for (size_t i = 0; i < Layouts.size() && i < 64; ++i)
        if ((Layouts[i] & 0x3FF) == Primary) return true;
    return false;
}

std::string TFProgramModule::LanguageFromLayouts(const std::vector<int>& PrimaryLanguages)
{
    // A Ukrainian layout chooses Ukrainian, after the other four.
    if (HasLayout(PrimaryLanguages, 0x19)) return "RUS";
    if (HasLayout(PrimaryLanguages, 0x07)) return "DEU";
    if (HasLayout(PrimaryLanguages, 0x0C)) return "FRA";
    if (HasLayout(PrimaryLanguages, 0x10)) return "ITA";
    if (HasLayout(PrimaryLanguages, 0x22)) return "UKR";
    return "ENU";
}

void TFProgramModule::SetInterfaceLanguage(const std::string& Code)
{
    for (const auto& a : LanguageActions)
        if (TCustomAction* action = Action(a.Action)) action->SetChecked(Code == a.Code);
    LMain->SetLanguage(Code);
    ProgramSettings()->WriteString("Tools", "Language", LMain->GetLanguage());
}

void TFProgramModule::LMainLanguageChange()
{
    // The Service menu marks the language in force, also one chosen in the first-run dialog.
    const std::string code = LMain->GetLanguage();
    for (const auto& a : LanguageActions)
        if (TCustomAction* action = Action(a.Action)) action->SetChecked(code == a.Code);
    if (MMProgramModule) MMProgramModule->update();
    UpdateNewsAction();
    BrevantInterface::RefreshHelperWindow();
    UpdateHelperAction();
}

void TFProgramModule::UpdateHelperAction()
{
    // The help containers are written and installed beside the program.
    const std::string program = Paths::ProgramDir() + "Corvantide5.";
    Action("AHelper")->SetVisible(std::filesystem::exists(program + LMain->GetLanguage() + ".xcf") ||
                                  std::filesystem::exists(program + "ENU.xcf"));
}

void TFProgramModule::StartMainTimer()
{
    for (const auto& a : LanguageActions)
        Action(a.Action)->SetOnExecute([this, code = std::string(a.Code)](TObject*) { SetInterfaceLanguage(code); });
    LMain->OnLanguageChange = [this](TObject*) { LMainLanguageChange(); };
    FStartTick = GetTickCount();
    TMain = new QTimer(this);
    TMain->setObjectName("TMain");
    TMain->setInterval(20);
    connect(TMain, &QTimer::timeout, this, [this] { TMainTimer(); });
    TMain->start();
}
