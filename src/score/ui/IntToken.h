#pragma once

#include <string>

namespace ScoreUi {

// The integer before the first comma, taken off the text with the comma;
// Default when it is no integer.
int CutIntToken(std::string& Text, int Default);

} // namespace ScoreUi
