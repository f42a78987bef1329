// Metrics read from the font files themselves equal the desktop backend's,
// so that a viewer measuring with them lays scores out exactly as the editor.

#include "platform/FontFileMetrics.h"
#include "platform/qt/QtFonts.h"
#include "platform/SymbolFont.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace FontFileMetricsTestCases {

namespace {

std::vector<uint8_t> FileBytes(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TFontFileMetrics& FileMetrics()
{
    static TFontFileMetrics metrics = [] {
        TFontFileMetrics m;
        const std::string fonts = std::string(CV_RESOURCES_DIR) + "/fonts/";
        const std::string liberation = "/usr/share/fonts/truetype/liberation2/";
        EXPECT_TRUE(m.AddFace("Brevant Symbols", false, false, FileBytes(fonts + "BrevantSymbols.ttf")));
        EXPECT_TRUE(m.AddFace("Brevant Jass Symbols", false, false, FileBytes(fonts + "BrevantJassSymbols.ttf")));
        const char* styles[] = {"Regular", "Bold", "Italic", "BoldItalic"};
        for (const char* face : {"Sans", "Serif"})
            for (int s = 0; s < 4; ++s)
                EXPECT_TRUE(m.AddFace(std::string("Liberation ") + face, s & 1, s & 2,
                                      FileBytes(liberation + "Liberation" + face + "-" + styles[s] + ".ttf")));
        return m;
    }();
    return metrics;
}

} // namespace

TEST(FontFileMetrics, MeasureAsTheDesktopBackend)
{
    struct TCase {
        const char* Face;
        int Height;
        TFontStyles Style;
    };
    const TCase cases[] = {
        {"Brevant Symbols", -24, 0},
        {"Brevant Symbols", -37, 0},
        {"Brevant Jass Symbols", -30, 0},
        {"Arial", -11, 0},
        {"Arial", 16, fsBold},
        {"Times New Roman", -19, fsItalic},
        {"Times New Roman", -27, fsBold | fsItalic},
        {"MS Sans Serif", -11, 0},
        {"Unknown Face", -13, 0},
    };
    // Codes the symbol faces hold: for the others the desktop draws from
    // whatever installed face has them.
    std::string symbols;
    for (int code : {0x21, 0x3F, 0x52, 0x71, 0xA0, 0xD3, 0xE6})
        symbols += Text::Utf32ToUtf8(std::u32string(1, static_cast<char32_t>(SymbolFont::FirstChar + code)));
    // Every character of the text faces' main blocks, one by one: the
    // character map is looked up as characters are measured.
    std::u32string blocks;
    for (auto [first, last] : {std::pair{0x20, 0x7E}, {0xA0, 0x17F}, {0x391, 0x3C9}, {0x410, 0x44F}, {0x2013, 0x2022}})
        for (int c = first; c <= last; ++c) blocks += static_cast<char32_t>(c);
    const std::string texts[] = {"Allegro ma non troppo", "Piano 1. Violine, Größe", "Flöte \u00e9\u00e8 \u2013 42%"};
    TQtFontMetrics& qt = TQtFontMetrics::Instance();
    for (const TCase& c : cases) {
        TFont font;
        font.Name = c.Face;
        font.Height = c.Height;
        font.Style = c.Style;
        const std::string what = std::string(c.Face) + " " + std::to_string(c.Height);
        // The cell the layout places text and symbols by. (The average and
        // widest advances may come from another installed version of a face.)
        const TTextMetric mine = FileMetrics().GetTextMetrics(font), desktop = qt.GetTextMetrics(font);
        EXPECT_EQ(
            std::vector<int>({mine.Height, mine.Ascent, mine.Descent, mine.InternalLeading, mine.ExternalLeading}),
            std::vector<int>(
                {desktop.Height, desktop.Ascent, desktop.Descent, desktop.InternalLeading, desktop.ExternalLeading}))
            << what;
        // Symbol fonts hold symbols only; text fonts hold the text.
        if (std::string(c.Face).rfind("Brevant", 0) == 0) {
            EXPECT_EQ(FileMetrics().TextWidth(font, symbols), qt.TextWidth(font, symbols)) << what;
            // Letters the symbol faces lack come from the text face on both.
            for (const std::string& text : texts)
                EXPECT_EQ(FileMetrics().TextWidth(font, symbols + text), qt.TextWidth(font, symbols + text))
                    << what << ": " << text;
        } else {
            for (const std::string& text : texts)
                EXPECT_EQ(FileMetrics().TextWidth(font, text), qt.TextWidth(font, text)) << what << ": " << text;
            std::string differ;
            for (char32_t c : blocks) {
                const std::string one = Text::Utf32ToUtf8(std::u32string(1, c));
                if (FileMetrics().TextWidth(font, one) != qt.TextWidth(font, one)) differ += one;
            }
            EXPECT_EQ(differ, "") << what;
        }
    }
}

TEST(FontFileMetrics, RefusesWhatIsNoFont)
{
    TFontFileMetrics m;
    EXPECT_FALSE(m.AddFace("X", false, false, {}));
    EXPECT_FALSE(m.AddFace("X", false, false, std::vector<uint8_t>(200, 0x41)));
    std::vector<uint8_t> cut = FileBytes(std::string(CV_RESOURCES_DIR) + "/fonts/BrevantSymbols.ttf");
    cut.resize(cut.size() / 3);
    // A cut file's tables end early: whatever is taken, measuring stays inside the data.
    m.AddFace("Cut", false, false, cut);
    TFont font;
    font.Name = "Cut";
    EXPECT_GE(m.TextWidth(font,
                          "\xEF\x80\xA1"
                          "abc"),
              0);
    EXPECT_FALSE(m.HasFamily("X"));
}

} // namespace FontFileMetricsTestCases
