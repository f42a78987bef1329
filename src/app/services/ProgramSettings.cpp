#include "services/ProgramSettings.h"

#include "platform/Paths.h"
#include "services/Routins.h"

#include <memory>

namespace {
std::unique_ptr<TIniFile> Settings;
}

TIniFile* ProgramSettings() { return Settings.get(); }

void InitializeProgramSettings(const std::string& FileName)
{
    Settings = std::make_unique<TIniFile>(FileName.empty() ? Paths::SettingsDir() + "ProgramSetting.ini" : FileName);
}

void FinalizeProgramSettings() { Settings.reset(); }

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
