/*
 * Checks that a symbol code from 0 to 255 becomes the private-use character at 0xF000 plus that
 * code, both as a code point and as UTF-8; 33, or 0x21, gives 0xF021.
 */
#include "platform/SymbolFont.h"

#include <gtest/gtest.h>

namespace SymbolFontTestCases {

TEST(SymbolFont, CodesMapToPrivateUseCharacters)
{
    struct Case {
        int code;
        char32_t ch;
        const char* utf8;
    };
    const Case cases[] = {
        {33, 0xF021, "\xEF\x80\xA1"},  // brace
        {53, 0xF035, "\xEF\x80\xB5"},  // black notehead
        {127, 0xF07F, "\xEF\x81\xBF"}, // no control character
        {128, 0xF080, "\xEF\x82\x80"}, {255, 0xF0FF, "\xEF\x83\xBF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SymbolFont::SymbolChar(c.code), c.ch) << c.code;
        EXPECT_EQ(SymbolFont::SymbolText(c.code), c.utf8) << c.code;
    }
}

TEST(SymbolFont, CodesOutsideAByteGiveTheBlankCharacter)
{
    // 256 must not run on to 0xF100, nor -1 fall below the range.
    for (int code : {-1, 256, 1 << 20}) EXPECT_EQ(SymbolFont::SymbolChar(code), SymbolFont::FirstChar) << code;
}

} // namespace SymbolFontTestCases
