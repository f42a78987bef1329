#pragma once

#include "platform/Canvas.h"

// Font metrics without any font: every character advances the same fraction
// of the em, so that measurements are known in advance (engine tests, and the
// fallback of a canvas that has no font backend).
class TFixedFontMetrics : public TFontMetricsProvider {
public:
    // advancePercent: each character's advance in percent of the em height.
    explicit TFixedFontMetrics(int advancePercent = 50) : FAdvancePercent(advancePercent) {}

    // The em in pixels: the negative height itself; a positive (cell) height
    // holds the em and a fifth of it as internal leading; 0 is a 12-pixel em.
    // At most 16384 pixels, as the Qt backend.
    static int EmPixels(const TFont& font);

    TTextMetric GetTextMetrics(const TFont& font) override;
    int TextWidth(const TFont& font, const std::string& utf8) override;
    int CharAdvance(const TFont& font) const;

private:
    int FAdvancePercent;
};
