/*
 * Gives made-up but self-consistent text metrics derived from the font's height and width alone: a
 * font is first reduced to an em in pixels, and cell, leading and character advance all follow
 * from that.
 */
#include "platform/FixedFontMetrics.h"

#include "platform/Text.h"

#include <algorithm>
#include <climits>

namespace {

// Larger heights are taken at this em, as the Qt backend draws them.
constexpr int kMaxEm = 16384;

} // namespace

int TFixedFontMetrics::EmPixels(const TFont& font)
{
    // Compared before negating, since the lowest int has no positive counterpart.
    if (font.Height < 0) return font.Height < -kMaxEm ? kMaxEm : -font.Height;
    if (font.Height > 0) return std::clamp(MulDiv(font.Height, 5, 6), 1, kMaxEm);
    return 12;
}

int TFixedFontMetrics::CharAdvance(const TFont& font) const
{
    if (font.Width > 0) return font.Width;
    return std::max(1, EmPixels(font) * FAdvancePercent / 100);
}

TTextMetric TFixedFontMetrics::GetTextMetrics(const TFont& font)
{
    int em = EmPixels(font);
    TTextMetric m;
    // Mirrors EmPixels: cell height 24 gives em 20, descent 4 and height 24 again.
    m.InternalLeading = em / 5;
    m.Descent = em / 5;
    m.Ascent = em;
    m.Height = m.Ascent + m.Descent;
    m.AveCharWidth = CharAdvance(font);
    m.MaxCharWidth = m.AveCharWidth;
    return m;
}

int TFixedFontMetrics::TextWidth(const TFont& font, const std::string& utf8)
{
    const int64_t width = static_cast<int64_t>(Text::Utf8ToUtf32(utf8).size()) * CharAdvance(font);
    return static_cast<int>(std::min<int64_t>(width, INT_MAX));
}
