/*
 * Fills one placeholder in a message pattern; a pattern without "%s" comes back unchanged.
 */
#include "libraries/DialogText.h"

namespace DialogText {

std::string Format(const std::string& Pattern, const std::string& Value)
{
    const size_t at = Pattern.find("%s");
    return at == std::string::npos ? Pattern : Pattern.substr(0, at) + Value + Pattern.substr(at + 2);
}

} // namespace DialogText
