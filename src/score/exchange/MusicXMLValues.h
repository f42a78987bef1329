#pragma once

// How the MusicXML reader takes numbers and words from texts.

#include <string>

namespace CvExchange {

// The text trimmed of blanks and control characters, as an integer; Default
// when it is not one (or does not fit 32 bits).
int IntOf(const std::string& Text, int Default);

// A decimal number with "." as its separator, whatever the locale; raises the
// conversion error "'text' is not a valid floating point value" otherwise.
double DecimalOf(const std::string& Text);

// The same text without regard to the case of ASCII letters; nothing trimmed.
bool SameText(const std::string& A, const char* B);

} // namespace CvExchange
