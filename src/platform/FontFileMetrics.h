#pragma once

#include "platform/Canvas.h"

#include <map>
#include <string>
#include <tuple>
#include <vector>

// Font metrics read from TrueType files themselves (head, hhea, OS/2, hmtx
// and cmap tables), computed as the desktop backend computes them: the
// Windows ascent and descent for the cell, each character's design advance
// at the em in pixels, rounded. A backend without a font engine of its own
// (the web viewer) measures with it, so that its layout matches the desktop's.
class TFontFileMetrics : public TFontMetricsProvider {
public:
    // Adds a face from the bytes of its file; false when they are no TrueType font.
    bool AddFace(const std::string& Family, bool Bold, bool Italic, std::vector<uint8_t> Data);
    bool HasFamily(const std::string& Family) const;

    TTextMetric GetTextMetrics(const TFont& font) override;
    int TextWidth(const TFont& font, const std::string& utf8) override;

    struct TFace {
        std::vector<uint8_t> Data;
        int UnitsPerEm = 1000;
        int HheaAscender = 0, HheaDescender = 0, LineGap = 0, MaxAdvance = 0;
        int AvgCharWidth = 0, WinAscent = 0, WinDescent = 0;
        int HMetricCount = 0;
        size_t Hmtx = 0, HmtxSize = 0;
        // The character map's subtable: format 4 or 12 (0: none), where it
        // starts and the number of its segments or groups within the data.
        // Characters are looked up in it as asked for.
        int CmapFormat = 0;
        size_t Cmap = 0, CmapCount = 0;
        uint16_t Glyph(char32_t Char) const; // 0 where the face has no glyph for it
        int Advance(char32_t Char) const;    // design units
    };

private:
    // The face for a font: its family (substituted), else Liberation Sans;
    // the style nearest to the asked one. Nil when no face is loaded.
    const TFace* FaceFor(const TFont& font) const;
    static int EmFor(const TFont& font, const TFace& Face);

    std::map<std::tuple<std::string, bool, bool>, TFace> FFaces;
};
