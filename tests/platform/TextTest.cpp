/*
 * Checks conversion between UTF-8 and the Windows code pages 1252 and 1251, and between UTF-8 and
 * UTF-16. What cannot be converted is replaced, not refused: by a question mark on the way to a
 * code page, by U+FFFD on the way to Unicode.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

namespace TextTestCases {

TEST(Text, AnsiToUtf8MapsEveryByte)
{
    struct Case {
        std::string ansi, utf8;
    };
    const Case cases[] = {
        {"abc", "abc"},
        {"\x80", "\xE2\x82\xAC"},           // euro sign
        {"\x9F", "\xC5\xB8"},               // Y with diaeresis
        {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"}, // été
        {"\x81", "\xEF\xBF\xBD"},           // unassigned
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(Text::AnsiToUtf8(c.ansi), c.utf8) << c.ansi;
}

TEST(Text, Utf8ToAnsiUsesQuestionMarkForUnmappable)
{
    EXPECT_EQ(Text::Utf8ToAnsi("\xC3\xA9\xE2\x82\xAC"), "\xE9\x80");
    // One question mark stands for the whole character, not for each of its three bytes.
    EXPECT_EQ(Text::Utf8ToAnsi("\xE2\x99\xAF x"), "? x"); // sharp sign
    EXPECT_EQ(Text::Utf8ToAnsi("\xF0\x9D\x84\x9E"), "?"); // G clef, astral
    EXPECT_EQ(Text::Utf8ToAnsi("\xC3"), "?");             // truncated
    for (int b = 0; b < 256; ++b) {
        // These five bytes are unassigned in 1252; they become U+FFFD and then a question mark, so
        // they cannot come back.
        if (b >= 0x80 && b < 0xA0 && (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)) continue;
        std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Text::Utf8ToAnsi(Text::AnsiToUtf8(one)), one) << b;
    }
}

TEST(Text, Cyrillic1251RoundTripsEveryAssignedByte)
{
    // "Закрыть" and the Ukrainian letters Ґ, Є, І, Ї.
    EXPECT_EQ(Text::Utf8ToCodePage("\xD0\x97\xD0\xB0\xD0\xBA\xD1\x80\xD1\x8B\xD1\x82\xD1\x8C", 1251),
              "\xC7\xE0\xEA\xF0\xFB\xF2\xFC");
    EXPECT_EQ(Text::CodePageToUtf8("\xA5\xAA\xB2\xAF", 1251), "\xD2\x90\xD0\x84\xD0\x86\xD0\x87");
    EXPECT_EQ(Text::Utf8ToCodePage("\xC3\xA9", 1251), "?");        // é is not in it
    EXPECT_EQ(Text::CodePageToUtf8("\x98", 1251), "\xEF\xBF\xBD"); // unassigned
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98) continue;
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Text::Utf8ToCodePage(Text::CodePageToUtf8(one, 1251), 1251), one) << b;
    }
    // Another code page number is taken as 1252.
    EXPECT_EQ(Text::CodePageToUtf8("\xE9", 1250), "\xC3\xA9");
}

TEST(Text, Utf16RoundTripsAndRepairsBrokenSurrogates)
{
    const std::string music = "G \xF0\x9D\x84\x9E clef \xC3\xBC";
    std::u16string u = Text::Utf8ToUtf16(music);
    // Two units for "G ", two for the clef, six for " clef " and one for ü.
    EXPECT_EQ(u.size(), 11u); // the surrogate pair counts two
    EXPECT_EQ(Text::Utf16ToUtf8(u), music);

    std::vector<uint8_t> le = Text::Utf8ToUtf16LeBytes("A\xC3\xBC");
    EXPECT_EQ(le, (std::vector<uint8_t>{0x41, 0, 0xFC, 0}));
    // The length counts UTF-16 units, not bytes: the four bytes are two units.
    EXPECT_EQ(Text::Utf16LeBytesToUtf8(le.data(), 2), "A\xC3\xBC");

    std::u16string lone = {u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
    // The literal is split because b would otherwise be read as a further hex digit of the escape.
    // Each lone surrogate becomes one U+FFFD and the letters around it survive.
    EXPECT_EQ(Text::Utf16ToUtf8(lone),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    EXPECT_EQ(Text::Utf8ToUtf16("\xED\xA0\x80"), std::u16string(1, char16_t(0xFFFD))); // encoded surrogate
}

} // namespace TextTestCases
