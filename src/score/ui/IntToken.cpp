/*
 * Takes a comma-separated text apart from the front, one integer per call, so callers read the
 * numbers in their written order.
 */
#include "score/ui/IntToken.h"

#include <cstdlib>

namespace ScoreUi {

int CutIntToken(std::string& Text, int Default)
{
    const size_t comma = Text.find(',');
    std::string token = Text.substr(0, comma);
    Text = comma == std::string::npos ? std::string() : Text.substr(comma + 1);
    // A token of blanks alone is emptied here, since the search then gives npos.
    token.erase(0, token.find_first_not_of(' '));
    token.erase(token.find_last_not_of(' ') + 1);
    if (token.empty()) return Default;
    char* end = nullptr;
    const long value = std::strtol(token.c_str(), &end, 10);
    // Also catches numbers too large for a long, which strtol returns as its limits.
    if (*end != '\0' || value < -1000000 || value > 1000000) return Default;
    return static_cast<int>(value);
}

} // namespace ScoreUi
