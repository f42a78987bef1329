/*
 * Measures text from the bytes of loaded font files. AddFace finds the needed tables once and
 * keeps the bytes with offsets into them; glyphs and advances are read from those bytes only when
 * a text is measured. Measuring picks a face by family and style, turns the font's height into an
 * em in pixels and scales design units by em / UnitsPerEm. Faces have to be added first: with no
 * matching face the metrics are empty and widths 0.
 */
#include "platform/FontFileMetrics.h"

#include "platform/SymbolFont.h"
#include "platform/Text.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

constexpr int MaxEm = 16384;

int Round(double v) { return static_cast<int>(std::lround(v)); }

// Family names compare without case (ASCII).
std::string Lower(std::string S)
{
    for (char& c : S)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return S;
}

// Reads big-endian numbers. A read outside the data gives 0, so the table code can follow offsets
// from the file without a check at each step. It holds a reference, so the bytes must outlive it.
struct TReader {
    const std::vector<uint8_t>& D;
    // Subtracts instead of adding At and Count, because a sum of huge values from the file could
    // wrap around and pass.
    bool Has(size_t At, size_t Count) const { return At <= D.size() && Count <= D.size() - At; }
    uint16_t U16(size_t At) const { return Has(At, 2) ? static_cast<uint16_t>(D[At] << 8 | D[At + 1]) : 0; }
    int16_t I16(size_t At) const { return static_cast<int16_t>(U16(At)); }
    uint32_t U32(size_t At) const { return Has(At, 4) ? static_cast<uint32_t>(U16(At)) << 16 | U16(At + 2) : 0; }
};

// Offset and length of a table; {0, 0} when missing or outside the data.
std::pair<size_t, size_t> FindTable(const TReader& R, const char* Tag)
{
    const int tables = R.U16(4);
    for (int i = 0; i < tables; ++i) {
        // The directory starts at byte 12 with 16 bytes per table: tag, checksum, offset and
        // length.
        const size_t entry = 12 + 16 * static_cast<size_t>(i);
        if (!R.Has(entry, 16)) break;
        if (std::equal(Tag, Tag + 4, R.D.begin() + static_cast<std::ptrdiff_t>(entry))) {
            const size_t offset = R.U32(entry + 8), length = R.U32(entry + 12);
            if (!R.Has(offset, length)) return {0, 0};
            return {offset, length};
        }
    }
    return {0, 0};
}

// Format 4 (16-bit ranges) and format 12 (32-bit groups) subtables: the
// format and the number of segments or groups that lie within the data, or
// 0 where the subtable is of another format or runs past its table.
std::pair<int, size_t> CmapSubtable(const TReader& R, size_t At, size_t Length)
{
    const uint16_t format = R.U16(At);
    if (format == 4) {
        const size_t segments = R.U16(At + 6) / 2;
        // The end codes, start codes and deltas take 2 bytes per segment each, with 2 padding
        // bytes after the end codes. With 10 segments the range offsets start at 14 + 60 + 2 = 76.
        const size_t offsets = At + 14 + 3 * (2 * segments) + 2;
        if (!R.Has(At, Length) || offsets + 2 * segments > At + Length) return {0, 0};
        return {4, segments};
    }
    if (format == 12) {
        const uint32_t groups = R.U32(At + 12);
        // The group count comes from the file, so it is cut to the whole 12-byte groups that fit
        // in the data. The Has test keeps the unsigned subtraction from wrapping.
        const size_t whole = R.Has(At + 16, 0) ? (R.D.size() - (At + 16)) / 12 : 0;
        return {12, std::min<size_t>(groups, whole)};
    }
    return {0, 0};
}

} // namespace

uint16_t TFontFileMetrics::TFace::Glyph(char32_t Char) const
{
    const TReader r{Data};
    if (CmapFormat == 4) {
        // The first segment that ends at or after the character, by its end codes.
        if (Char >= 0xFFFF) return 0;
        const size_t ends = Cmap + 14, starts = ends + 2 * CmapCount + 2, deltas = starts + 2 * CmapCount,
                     offsets = deltas + 2 * CmapCount;
        // Binary search, which relies on the end codes being in ascending order.
        size_t low = 0, high = CmapCount;
        while (low < high) {
            const size_t mid = (low + high) / 2;
            if (r.U16(ends + 2 * mid) < Char)
                low = mid + 1;
            else
                high = mid;
        }
        if (low == CmapCount) return 0;
        const size_t s = low;
        const uint32_t start = r.U16(starts + 2 * s);
        if (Char < start) return 0;
        const uint16_t delta = r.U16(deltas + 2 * s), rangeOffset = r.U16(offsets + 2 * s);
        // The sum wraps at 16 bits, which is how a delta lowers a number: character 65 with delta
        // 65506 gives 65571 - 65536 = glyph 35.
        if (rangeOffset == 0) return static_cast<uint16_t>(Char + delta);
        // The range offset counts bytes from its own slot, hence offsets + 2 * s in the sum. A 0
        // found there means no glyph and must stay 0, so the delta is added only to other values.
        const uint16_t g = r.U16(offsets + 2 * s + rangeOffset + 2 * (Char - start));
        return g ? static_cast<uint16_t>(g + delta) : 0;
    }
    if (CmapFormat == 12) {
        // The last group that starts at or before the character.
        const size_t groups = Cmap + 16;
        // The search ends one past the wanted group; low == 0 means that the character lies before
        // the first one.
        size_t low = 0, high = CmapCount;
        while (low < high) {
            const size_t mid = (low + high) / 2;
            if (r.U32(groups + 12 * mid) <= Char)
                low = mid + 1;
            else
                high = mid;
        }
        if (low == 0) return 0;
        const size_t at = groups + 12 * (low - 1);
        const uint32_t start = r.U32(at), end = r.U32(at + 4), first = r.U32(at + 8);
        // The character may fall into the gap after the group found. Glyph numbers have 16 bits,
        // so larger distances are refused too.
        if (Char > end || Char - start >= 0x10000 || Char > 0x10FFFF) return 0;
        return static_cast<uint16_t>(first + (Char - start));
    }
    return 0;
}

int TFontFileMetrics::TFace::Advance(char32_t Char) const
{
    const int glyph = Glyph(Char);
    if (HMetricCount <= 0) return 0;
    // Glyphs beyond the last full metric share its advance. A character without a glyph is
    // measured as glyph 0.
    const int index = std::min(glyph, HMetricCount - 1);
    const TReader r{Data};
    const size_t at = Hmtx + 4 * static_cast<size_t>(index);
    return at + 2 <= Hmtx + HmtxSize ? r.U16(at) : 0;
}

bool TFontFileMetrics::AddFace(const std::string& Family, bool Bold, bool Italic, std::vector<uint8_t> Data)
{
    TFace f;
    // The bytes move in before the reader is made, as it refers to them. Only offsets are stored
    // in the face, so they stay right when the face itself moves into the map.
    f.Data = std::move(Data);
    const TReader r{f.Data};
    const auto head = FindTable(r, "head"), hhea = FindTable(r, "hhea"), os2 = FindTable(r, "OS/2"),
               hmtx = FindTable(r, "hmtx"), cmap = FindTable(r, "cmap");
    // The minimum lengths cover the last fields read below. OS/2 may be missing, the other four
    // tables may not.
    if (head.second < 54 || hhea.second < 36 || hmtx.second == 0 || cmap.second == 0) return false;
    f.UnitsPerEm = std::max<int>(1, r.U16(head.first + 18));
    f.HheaAscender = r.I16(hhea.first + 4);
    f.HheaDescender = r.I16(hhea.first + 6);
    f.LineGap = r.I16(hhea.first + 8);
    f.MaxAdvance = r.U16(hhea.first + 10);
    f.HMetricCount = r.U16(hhea.first + 34);
    f.Hmtx = hmtx.first;
    f.HmtxSize = hmtx.second;
    if (os2.second >= 78) {
        f.AvgCharWidth = r.I16(os2.first + 2);
        f.WinAscent = r.U16(os2.first + 74);
        f.WinDescent = r.U16(os2.first + 76);
    } else {
        // The hhea descender is negative below the baseline, while WinDescent counts downwards as
        // positive.
        f.WinAscent = f.HheaAscender;
        f.WinDescent = -f.HheaDescender;
    }
    // EmFor divides by this sum, so a cell without positive height is replaced by the em split 4
    // to 1: 1000 units give 800 and 200.
    if (f.WinAscent + f.WinDescent <= 0) {
        f.WinAscent = f.UnitsPerEm * 4 / 5;
        f.WinDescent = f.UnitsPerEm / 5;
    }
    // The Windows Unicode map, else the symbol map.
    const int subtables = r.U16(cmap.first + 2);
    size_t chosen = 0;
    int rank = 0;
    for (int i = 0; i < subtables; ++i) {
        const size_t e = cmap.first + 4 + 8 * static_cast<size_t>(i);
        const uint16_t platform = r.U16(e), encoding = r.U16(e + 2);
        const uint32_t offset = r.U32(e + 4);
        // Full Unicode ranks before the 16-bit Unicode map, and that before the symbol map. Of
        // equal ranks the first one stays.
        const int k = platform == 3 && encoding == 10 ? 3
            : platform == 3 && encoding == 1          ? 2
            : platform == 3 && encoding == 0          ? 1
                                                      : 0;
        if (k > rank && offset < cmap.second) {
            rank = k;
            chosen = cmap.first + offset;
        }
    }
    if (rank == 0) return false;
    // A subtable of another format leaves CmapFormat at 0: the face is still accepted, but Glyph
    // finds nothing in it.
    std::tie(f.CmapFormat, f.CmapCount) = CmapSubtable(r, chosen, cmap.first + cmap.second - chosen);
    f.Cmap = chosen;
    // A face of the same family and style is replaced.
    FFaces[{Lower(Family), Bold, Italic}] = std::move(f);
    return true;
}

bool TFontFileMetrics::HasFamily(const std::string& Family) const
{
    const std::string key = Lower(Family);
    for (const auto& [k, face] : FFaces)
        if (std::get<0>(k) == key) return true;
    return false;
}

const TFontFileMetrics::TFace* TFontFileMetrics::FaceFor(const TFont& font) const
{
    std::string family = Lower(SubstituteFontFace(font.Name));
    if (!HasFamily(family)) family = "liberation sans";
    const bool bold = font.Style & fsBold, italic = font.Style & fsItalic;
    // Bold is kept before italic: bold italic tries bold, then italic, then regular.
    for (auto [b, i] :
         {std::pair{bold, italic}, std::pair{bold, false}, std::pair{false, italic}, std::pair{false, false}}) {
        auto f = FFaces.find({family, b, i});
        if (f != FFaces.end()) return &f->second;
    }
    return nullptr;
}

// A positive height is that of the whole cell, so the em is its share: height 24 with 1000 units
// per em and a cell of 1200 units gives 20 pixels.
int TFontFileMetrics::EmFor(const TFont& font, const TFace& Face)
{
    int em = 12;
    if (font.Height < 0)
        em = font.Height == INT32_MIN ? MaxEm : -font.Height;
    else if (font.Height > 0)
        em = MulDiv(font.Height, Face.UnitsPerEm, Face.WinAscent + Face.WinDescent);
    return std::clamp(em, 1, MaxEm);
}

TTextMetric TFontFileMetrics::GetTextMetrics(const TFont& font)
{
    const TFace* f = FaceFor(font);
    if (!f) return {};
    const int em = EmFor(font, *f);
    const double scale = static_cast<double>(em) / f->UnitsPerEm;
    TTextMetric m;
    m.Ascent = Round(f->WinAscent * scale);
    m.Descent = Round(f->WinDescent * scale);
    // Summed from the rounded parts, so that ascent and descent always add up to the height.
    m.Height = m.Ascent + m.Descent;
    m.InternalLeading = std::max(0, m.Height - em);
    const int hheaHeight = f->HheaAscender - f->HheaDescender;
    // Only the part of the line gap that the Windows cell does not already cover counts. A gap of
    // 90, a cell of 1200 and an hhea height of 1150 leave 40 units, which at 20 pixels per 1000
    // units round to 1.
    m.ExternalLeading = std::max(0, Round((f->LineGap - ((f->WinAscent + f->WinDescent) - hheaHeight)) * scale));
    m.AveCharWidth = std::max(1, Round(f->AvgCharWidth * scale));
    m.MaxCharWidth = std::max(1, Round(f->MaxAdvance * scale));
    return m;
}

int TFontFileMetrics::TextWidth(const TFont& font, const std::string& utf8)
{
    const TFace* f = FaceFor(font);
    if (!f) return 0;
    const double scale = static_cast<double>(EmFor(font, *f)) / f->UnitsPerEm;
    // Letters a music symbol face lacks are drawn from the text face, at the same em.
    const std::string family = Lower(SubstituteFontFace(font.Name));
    const bool symbols = family == Lower(SymbolFont::SymbolsFamily) || family == Lower(SymbolFont::JassSymbolsFamily);
    const TFace* text = nullptr;
    double textScale = 0;
    int width = 0;
    for (char32_t c : Text::Utf8ToUtf32(utf8)) {
        // Private use characters are measured in the symbol face even where it lacks them, since a
        // text face has no counterpart.
        if (symbols && !(c >= 0xE000 && c <= 0xF8FF) && !f->Glyph(c)) {
            if (!text) {
                TFont letters = font;
                letters.Name = "Arial";
                text = FaceFor(letters);
                // The em comes from the symbol face and the units from the text face, because the
                // two faces can turn the same cell height into different ems.
                if (text) textScale = static_cast<double>(EmFor(font, *f)) / text->UnitsPerEm;
            }
            if (text) {
                width += Round(text->Advance(c) * textScale);
                continue;
            }
        }
        // Each advance is rounded before adding: three of 5.4 pixels make 15, where rounding their
        // sum would make 16.
        width += Round(f->Advance(c) * scale);
    }
    return width;
}
