#pragma once

#include "platform/FormatSettings.h"

class QLocale;

// The locale settings of a Qt locale, in the class library's terms.
TFormatSettings FormatSettingsFromLocale(const QLocale& Locale);
// Fills FormatSettings() from the user's locale.
void LoadSystemFormatSettings();
