#pragma once

#include <optional>
#include <string>

class QChar;

// Decimal numbers in the dialogs' edits: written with the decimal separator of
// the default locale, read back with it or with '.'.
namespace DecimalText {

// Value with Decimals digits after the separator and no group separators
// ("12,3" under a German locale).
std::string Format(double Value, int Decimals);
// Whether C separates a fraction: the locale's decimal separator or '.'.
bool IsSeparator(QChar C);
// The leading run of digits, separators and, with Signed, minus signs as a
// number: 0 for an empty run, nothing for a run that is no number ("-", ".",
// "1.2.3", "1-2").
std::optional<double> ParseRun(const std::string& Text, bool Signed);

} // namespace DecimalText
