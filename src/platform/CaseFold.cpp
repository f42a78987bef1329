/*
 * Folds case by arithmetic on code point ranges, without locale tables. Text is decoded one code
 * point at a time, mapped, and then either compared or written back as UTF-8. Malformed bytes
 * travel through the mappings as values above the Unicode range, which no rule matches, so they
 * come out of a conversion as they went in.
 */
#include "platform/CaseFold.h"

#include "platform/Text.h"

namespace {

// The upper-case partner of a small letter, or the letter itself.
char32_t UnfoldCase(char32_t c)
{
    if (c >= 'a' && c <= 'z') return c - 0x20;
    // Has to stand before the even/odd rule, which would turn 0x131 into 0x130.
    if (c == 0x131) return 'I';
    // 0xF7 is the division sign, not a letter; FoldCase leaves out the multiplication sign 0xD7 to
    // match.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c & ~char32_t(1);
    // Here capitals are odd: 0x13A gives 0x139.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    // Final sigma 0x3C2 stays as it is, since 0x3A2 is no letter.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

// Next code point of s at i; a byte that starts no valid sequence yields
// kRawByte + the byte, so that different malformed texts stay different.
constexpr char32_t kRawByte = 0x110000;

// Needs i < s.size(), and moves i on by at least one byte, so the callers' loops end.
char32_t NextCodePoint(const std::string& s, size_t& i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    int len = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 1) return s[i++];
    // A stray or cut-off lead byte uses up one byte only, so that decoding resumes at the very
    // next one.
    if (len == 0 || i + len > s.size()) return kRawByte + byte(i++);
    // Keeps the payload bits of the lead byte: for C3 A9 the mask is 0x1F, leaving 3, and the loop
    // makes (3 << 6) | 0x29 = 0xE9.
    char32_t cp = b0 & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return kRawByte + byte(i++);
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Smallest value each length may encode. C0 80 decodes to 0, below 0x80, and so yields two raw
    // bytes instead of a zero character.
    static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kRawByte + byte(i++);
    i += len;
    return cp;
}

template <class Map> std::string MapText(const std::string& s, Map map)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t c = NextCodePoint(s, i);
        if (c >= kRawByte)
            out.push_back(static_cast<char>(c - kRawByte));
        else
            Text::AppendUtf8(out, map(c));
    }
    return out;
}

} // namespace

char32_t FoldCase(char32_t c)
{
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c == 0x178) return 0xFF;
    // Latin Extended-A pairs: even capital, odd small, except the middle run.
    if ((c >= 0x100 && c <= 0x137 && c != 0x130) || (c >= 0x14A && c <= 0x177)) return c | 1;
    // Folds into ASCII, so 0x130 compares equal to both "I" and "i", while 0x131 stays distinct
    // from them.
    if (c == 0x130) return 'i';
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

int AnsiCompareText(const std::string& a, const std::string& b)
{
    // Pure ASCII, the usual case, needs no decoding.
    size_t n = a.size() < b.size() ? a.size() : b.size();
    size_t i = 0;
    for (; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 0x80 || y >= 0x80) break;
        char32_t fx = FoldCase(x), fy = FoldCase(y);
        if (fx != fy) return fx < fy ? -1 : 1;
    }
    // No byte above ASCII was met: the shorter text is a prefix of the other and sorts first, "ab"
    // before "ABC".
    if (i == n) return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    // All bytes before i are ASCII in both texts, so i is a character boundary in each and
    // decoding can start there.
    size_t ia = i, ib = i;
    while (ia < a.size() && ib < b.size()) {
        char32_t x = FoldCase(NextCodePoint(a, ia)), y = FoldCase(NextCodePoint(b, ib));
        if (x != y) return x < y ? -1 : 1;
    }
    if (ia < a.size()) return 1;
    return ib < b.size() ? -1 : 0;
}

bool AnsiSameText(const std::string& a, const std::string& b) { return AnsiCompareText(a, b) == 0; }

std::string AnsiLowerCase(const std::string& s) { return MapText(s, FoldCase); }

std::string AnsiUpperCase(const std::string& s) { return MapText(s, UnfoldCase); }
