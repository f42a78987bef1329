// The score measures the music font the program ships, through the screen canvas.

#include "platform/qt/QtFonts.h"
#include "platform/SymbolFont.h"
#include "score/model/Score.h"

#include <gtest/gtest.h>

namespace MeasureGlyphsQtTestCases {

TEST(MeasureGlyphsQt, MeasuresBrevantSymbolsAt96PixelsPerInch)
{
    TCvScore score;
    ASSERT_EQ(score.SymbolFont, "Brevant Symbols");
    ASSERT_EQ(TQtFontMetrics::FamilyFor(score.SymbolFont).toStdString(), "Brevant Symbols");

    TFont font;
    font.Name = "Brevant Symbols";
    font.Height = -192; // size 144 at 96 pixels per inch
    TQtFontMetrics& metrics = TQtFontMetrics::Instance();
    EXPECT_EQ(score.SymbolMetrics, metrics.GetTextMetrics(font));
    EXPECT_GT(score.SymbolMetrics.Ascent, 192); // the face reaches above its em
    const int large[] = {64, 'A', 'B', 'C', 'D', 'E', 'F', '*', '4', '5'};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(score.GlyphWidths[i], metrics.TextWidth(font, SymbolFont::SymbolText(large[i]))) << i;
        EXPECT_GT(score.GlyphWidths[i], 0) << i;
    }
    TFont small = font;
    small.Height = -149; // size 112
    EXPECT_EQ(score.GlyphWidths[10], metrics.TextWidth(small, SymbolFont::SymbolText('*')));
    EXPECT_LT(score.GlyphWidths[10], score.GlyphWidths[7]);
    EXPECT_EQ(score.GlyphWidths[18], metrics.TextWidth(font, SymbolFont::SymbolText('R')));
}

} // namespace MeasureGlyphsQtTestCases
