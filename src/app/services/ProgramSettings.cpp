#include "services/ProgramSettings.h"

#include "platform/Paths.h"
#include "services/Failures.h"
#include "services/ProgramSettingTable.h"
#include "services/Routins.h"

#include <memory>
#include <mutex>
#include <set>

namespace {
std::unique_ptr<TIniFile> Settings;
// Why the file could not be read when the program started (reported then).
std::string StartReadError;

// A settings write that fails keeps the value for this run and is reported
// from the event loop (a setter may run anywhere, a destructor included);
// each reason once, so that a folder that refuses every write is named once.
void ReportSettingsFailure(const Exception& Failure)
{
    // A file that could not be read at the start was named then; its writes
    // fail quietly. One that becomes unreadable later is reported here.
    if (!StartReadError.empty()) return;
    static std::mutex lock;
    static std::set<std::string> reported;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!reported.insert(Failure.Message()).second) return;
    }
    Failures::ReportLater(Failure.Message());
}
} // namespace

const std::vector<TProgramSetting>& ProgramSettingTable()
{
    static const std::vector<TProgramSetting> table = {
#define CV_SETTING_ROW(Name, Section, Key, Kind, IntDefault, StrDefault)                                               \
    {#Name, Section, Key, psk##Kind, IntDefault, StrDefault},
        CV_PROGRAM_SETTINGS(CV_SETTING_ROW)
#undef CV_SETTING_ROW
    };
    return table;
}

TIniFile* ProgramSettings() { return Settings.get(); }

void InitializeProgramSettings(const std::string& FileName)
{
    Settings = std::make_unique<TIniFile>(FileName.empty() ? Paths::SettingsDir() + "ProgramSetting.ini" : FileName);
    Settings->SetOnWriteFailure(ReportSettingsFailure);
    StartReadError = Settings->ReadError();
}

bool ProgramSettingsUnreadAtStart() { return !StartReadError.empty(); }

void FinalizeProgramSettings()
{
    Settings.reset();
    StartReadError.clear();
}

std::string BoundsToText(const TBounds& Bounds)
{
    return std::to_string(Bounds.Left) + "," + std::to_string(Bounds.Top) + "," + std::to_string(Bounds.Width) + "," +
        std::to_string(Bounds.Height);
}

void ApplyBoundsText(const std::string& Text, TBounds& Bounds)
{
    if (Text.empty()) return;
    std::string rest = Text;
    Bounds.Left = Routins::CutIntToken(',', rest, Bounds.Left);
    Bounds.Top = Routins::CutIntToken(',', rest, Bounds.Top);
    Bounds.Width = Routins::CutIntToken(',', rest, Bounds.Width);
    Bounds.Height = Routins::ParseIntDefault(rest, Bounds.Height);
}
