#pragma once

#include "platform/IniFile.h"

#include <string>

// The program's one settings object on "ProgramSetting.ini"; it lives from
// InitializeProgramSettings to FinalizeProgramSettings.
TIniFile* ProgramSettings();
// Opens the settings file of the settings folder (or FileName when given).
void InitializeProgramSettings(const std::string& FileName = {});
void FinalizeProgramSettings();
// Whether the file could not be read when it was opened: then the program
// runs on its defaults and writes nothing.
bool ProgramSettingsUnreadAtStart();

// A window's place: left, top, width, height.
struct TBounds {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TBounds&) const = default;
};

// The "Bounds" text "left,top,width,height".
std::string BoundsToText(const TBounds& Bounds);
// Applies a "Bounds" text to Bounds: an empty text changes nothing; a part
// that is no integer keeps its value.
void ApplyBoundsText(const std::string& Text, TBounds& Bounds);
