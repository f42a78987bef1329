/*
 * Checks small helpers for text, time, streams and temporary files, mostly through tables of input
 * and expected result. Output strings and lists often start with old content, which shows that a
 * helper replaces it. Fitting and wrapping run on a recording canvas with fixed character widths,
 * so their pixel limits can be worked out by hand.
 */
#include "services/Routins.h"

#include "platform/FixedFontMetrics.h"
#include "platform/RecordingCanvas.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace RoutinsTestCases {

namespace {

TEST(Routins, CutIntTokenAndCutToken)
{
    // Without a comma the default comes back and the text stays whole, as with "34". With one, the
    // token is cut off even if it is no number: "x,5" gives -1 and leaves "5". Blanks around a
    // number do no harm.
    struct {
        const char* Text;
        int Result;
        const char* Rest;
    } ints[] = {{"12,34", 12, "34"}, {"34", -1, "34"}, {",5", -1, "5"},  {"x,5", -1, "5"},
                {"-7,", -7, ""},     {"", -1, ""},     {" 8 ,9", 8, "9"}};
    for (const auto& c : ints) {
        std::string text = c.Text;
        EXPECT_EQ(Routins::CutIntToken(',', text, -1), c.Result) << c.Text;
        EXPECT_EQ(text, c.Rest) << c.Text;
    }
    // The default stands in only for a missing separator. In ",x" the token is there but empty, so
    // the result is empty and not "dflt".
    struct {
        const char* Text;
        const char* Token;
        const char* Rest;
    } tokens[] = {{"a,b,c", "a", "b,c"}, {"abc", "dflt", "abc"}, {",x", "", "x"}, {"a,", "a", ""}};
    for (const auto& c : tokens) {
        std::string text = c.Text, token;
        Routins::CutToken(',', text, "dflt", token);
        EXPECT_EQ(token, c.Token) << c.Text;
        EXPECT_EQ(text, c.Rest) << c.Text;
    }
}

TEST(Routins, ParseIntDefault)
{
    // The whole text must be a number, so "12x" gives the default 9. A $ marks hexadecimal: $1F is
    // 16 + 15 = 31. One past the largest int falls back to the default instead of wrapping around.
    struct {
        const char* Text;
        int Result;
    } cases[] = {
        {"42", 42},        {"-3", -3}, {"", 9}, {"abc", 9}, {"12x", 9}, {"$1F", 31}, {"2147483647", 2147483647},
        {"2147483648", 9}, {" 5", 5}};
    for (const auto& c : cases) EXPECT_EQ(Routins::ParseIntDefault(c.Text, 9), c.Result) << c.Text;
}

TEST(Routins, FormatMillisecondsAsTime)
{
    // 3723000 ms are 3600 + 120 + 3 seconds. Parts of a second are cut, not rounded, and the hours
    // run past 24: 360000 seconds give 100.
    struct {
        int64_t Ms;
        const char* Text;
    } cases[] = {
        {3723000, "01:02:03"}, {360000000, "100:00:00"}, {999, "00:00:00"}, {0, "00:00:00"}, {86399999, "23:59:59"}};
    for (const auto& c : cases) {
        std::string text;
        Routins::FormatMillisecondsAsTime(c.Ms, text);
        EXPECT_EQ(text, c.Text) << c.Ms;
    }
}

// Every character is 5 pixels wide in a font of em 10.
struct TFixedCanvas {
    // Declared ahead of Canvas, which keeps a pointer to it: members are built in this order and
    // destroyed in reverse.
    TFixedFontMetrics Metrics{50};
    TRecordingCanvas Canvas{&Metrics};
    TFixedCanvas()
    {
        TFont font;
        font.Height = -10;
        Canvas.SetFont(font);
    }
};

TEST(Routins, FitTextWithDots)
{
    TFixedCanvas f;
    // All the limits below count on 5 pixels a character, so the test stops here if that does not
    // hold.
    ASSERT_EQ(f.Canvas.TextWidth("abcd"), 20);
    // The dots are kept even where they do not fit: "abc" in 5 pixels gives "..", which is 10
    // wide.
    struct {
        const char* Text;
        int Max;
        const char* Result;
    } cases[] = {
        {"abcd", 20, "abcd"},       // fits exactly
        {"abcd", 19, "a.."},        // one pixel too wide: ".." (10) + a + b = 20 > 19 at b, which goes
        {"abcdefgh", 30, "abcd.."}, // ".." + 4 characters = 30, the fifth goes over
        {"", 0, ""},
        {"abc", 5, ".."}, // no character fits beside the dots
    };
    for (const auto& c : cases) {
        std::string result;
        Routins::FitTextWithDots(f.Canvas, c.Text, c.Max, result);
        EXPECT_EQ(result, c.Result) << c.Text << " in " << c.Max;
    }
}

TEST(Routins, WrapTextLines)
{
    TFixedCanvas f;
    // A blank at a break is dropped, while a comma, semicolon or bracket stays at the end of its
    // line. In 40 pixels "aaa bbb" and its blank take exactly eight characters, and the next word
    // goes to a new line.
    struct {
        const char* Text;
        int Max;
        std::vector<std::string> Lines;
    } cases[] = {
        {"aaa bbb", 20, {"aaa", "bbb"}}, // four characters fit, five do not
        {"aaa bbb", 24, {"aaa", "bbb"}},
        {"aaaaaaaaaa", 20, {"aaaaaaaaaa"}},       // no break character: one line
        {"aaaaaa bb", 20, {"aaaaaa", "bb"}},      // the break lies ahead of the overflow
        {"a,b;c)d", 10, {"a,", "b;", "c)", "d"}}, // every break character
        {"aaa bbb ccc ddd", 40, {"aaa bbb", "ccc ddd"}},
        {"  ", 100, {}},
        {"", 10, {}},
    };
    for (const auto& c : cases) {
        TStringList lines;
        // The old entry must be gone afterwards, also when the text gives no lines at all.
        lines.Add("old");
        Routins::WrapTextLines(f.Canvas, c.Text, c.Max, lines);
        std::vector<std::string> got;
        for (int i = 0; i < lines.Count(); ++i) got.push_back(lines.Strings(i));
        EXPECT_EQ(got, c.Lines) << c.Text << " in " << c.Max;
    }
}

TEST(Routins, StreamStringsRoundTripAndShortReadsRaise)
{
    TMemoryStream stream;
    Routins::WriteStreamString(stream, "");
    EXPECT_EQ(stream.GetSize(), 2);
    Routins::WriteStreamString(stream, "Gitarre");
    // 300 does not fit in one byte, so this string needs both bytes of the length.
    Routins::WriteStreamString(stream, std::string(300, 'x'));
    stream.SetPosition(0);
    const std::vector<uint8_t> bytes = stream.ReadBytes(4);
    // A string is its length in two bytes, low byte first, and then its characters: 0, 0 for the
    // empty one and 7, 0 ahead of "Gitarre".
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 7, 0}));
    stream.SetPosition(0);
    std::string s = "old";
    Routins::ReadStreamString(stream, s);
    EXPECT_EQ(s, "");
    Routins::ReadStreamString(stream, s);
    EXPECT_EQ(s, "Gitarre");
    Routins::ReadStreamString(stream, s);
    EXPECT_EQ(s, std::string(300, 'x'));

    // The length promises 10 bytes but only 3 follow, so the read must raise instead of returning
    // a short string.
    TMemoryStream truncated;
    truncated.WriteU16(10);
    truncated.WriteBuffer("abc", 3);
    truncated.SetPosition(0);
    EXPECT_THROW(Routins::ReadStreamString(truncated, s), EReadError);
}

// The names are free and the files made exclusively, also when the old name
// range is all taken.
TEST(Routins, MakeTempNameAlwaysFindsAFreeName)
{
    const std::filesystem::path folder = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "app" / "temp-names";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Takes md0.tmp to md99.tmp, so that a search limited to those names would find nothing.
    for (int i = 0; i < 100; ++i) std::ofstream(folder / ("md" + std::to_string(i) + ".tmp")) << "taken";
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        std::string name;
        Routins::MakeTempName(folder.string() + "/", ".tmp", name);
        // The name comes back bare, without folder and extension; the caller adds both again.
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_EQ(name.find(".tmp"), std::string::npos);
        // The empty file already exists when the call returns. It holds the name, so the next call
        // cannot hand out the same one.
        EXPECT_TRUE(std::filesystem::exists(folder / (name + ".tmp"))) << name;
        EXPECT_EQ(std::filesystem::file_size(folder / (name + ".tmp")), 0u);
        names.insert(name);
    }
    // The set drops duplicates, so 20 entries mean 20 different names.
    EXPECT_EQ(names.size(), 20u);
    std::string name;
    EXPECT_THROW(Routins::MakeTempName(folder.string() + "/no-such-folder/", ".tmp", name), Exception);
    std::filesystem::remove_all(folder);
}

} // namespace

} // namespace RoutinsTestCases
