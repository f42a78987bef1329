// The main window's effect and dynamics settings and the expression settings commands.
#include "palettes/ChooseTembr.h"
#include "score/ui/EventProperties.h"
#include "score/ui/TermList.h"
#include "score/ui/TermSettings.h"
#include "services/ProgramSettings.h"
#include "shell/ProgramModule.h"

namespace {

// The program setting of a performance setting: they keep the same order.
constexpr TProgramSettingId SettingId(TPerformanceSetting Setting)
{
    return static_cast<TProgramSettingId>(static_cast<int>(psEffectStaccato) + static_cast<int>(Setting));
}

static_assert(SettingId(pfArpeggio) == psEffectArpeggio && SettingId(pfPianoPianissimo) == psDynamicPianoPianissimo &&
                  SettingId(pfBracket) == psDynamicBracket,
              "the performance settings keep the order of the program settings");

} // namespace

int TFProgramModule::PerformanceValue(TPerformanceSetting Setting) const { return IntSetting(SettingId(Setting)); }

void TFProgramModule::SetPerformanceValue(TPerformanceSetting Setting, int Value)
{
    SetIntSetting(SettingId(Setting), Value);
}

TECTermList* TFProgramModule::Terms()
{
    if (!FTerms) {
        FTerms = std::make_unique<TECTermList>();
        FTerms->LoadTerms();
    }
    return FTerms.get();
}

void TFProgramModule::ATermSettingsExecute(int Mode)
{
    TFTermSettings dialog(Terms(), nullptr, ProgramSettings());
    dialog.Mode = Mode;
    // The event dialog's program button shows the instrument chooser.
    dialog.OnEventDialog = [](TFEventProperties& Events) {
        Events.OnChooseProgram = [](TFEventProperties& Sender) {
            TFChooseTembr chooser(&Sender);
            chooser.SetProgram(Sender.Program());
            if (chooser.exec() == QDialog::Accepted) Sender.SetProgram(chooser.GetProgram());
        };
    };
    dialog.exec();
}
