/*
 * Maps sign codes to private-use characters: code 0x41 becomes U+F041, in UTF-8 EF 81 81.
 */
#include "platform/SymbolFont.h"

#include "platform/Text.h"

namespace SymbolFont {

char32_t SymbolChar(int code)
{
    if (code < 0 || code > 255) code = 0;
    return FirstChar + static_cast<char32_t>(code);
}

std::string SymbolText(int code)
{
    std::string text;
    Text::AppendUtf8(text, SymbolChar(code));
    return text;
}

} // namespace SymbolFont
