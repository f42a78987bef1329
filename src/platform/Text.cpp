/*
 * Converts text between UTF-8, UTF-16, UTF-32 and the code pages 1252 and 1251, one code point at
 * a time. UTF-8 input is read through DecodeUtf8 and UTF-8 output written through AppendUtf8, with
 * the other encodings handled on either side of them. Code-page tables are indexed by byte when
 * decoding and searched when encoding. Undecodable input becomes U+FFFD and a character absent
 * from the target code page becomes '?', so callers get a result and no error report.
 */
#include "platform/Text.h"

namespace Text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 characters of bytes 0x80..0x9F; 0 marks the unassigned ones.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Windows-1251 characters of bytes 0x80..0xBF (0 unassigned); 0xC0..0xFF are
// U+0410..U+044F in order.
constexpr char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0,      0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

char32_t AnsiByteToCodePoint(uint8_t b)
{
    // Outside 0x80..0x9F a Windows-1252 byte equals its code point. Inside, the table is indexed
    // from 0x80: byte 0x85 reads entry 5, U+2026.
    if (b < 0x80 || b >= 0xA0) return b;
    char16_t c = kCp1252High[b - 0x80];
    return c ? c : kReplacement;
}

int CodePointToAnsiByte(char32_t cp)
{
    // U+0080..U+009F are left out on purpose: those byte values stand for other characters, so the
    // search below misses and the result is -1.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] != 0 && kCp1252High[i] == cp) return 0x80 + i;
    return -1;
}

char32_t Cp1251ByteToCodePoint(uint8_t b)
{
    if (b < 0x80) return b;
    if (b >= 0xC0) return 0x0410 + (b - 0xC0);
    char16_t c = kCp1251High[b - 0x80];
    return c ? c : kReplacement;
}

int CodePointToCp1251Byte(char32_t cp)
{
    if (cp < 0x80) return static_cast<int>(cp);
    // The inverse of the offset used in decoding: U+0416 gives 0xC0 + 6 = 0xC6.
    if (cp >= 0x0410 && cp <= 0x044F) return static_cast<int>(0xC0 + (cp - 0x0410));
    for (int i = 0; i < 64; ++i)
        if (kCp1251High[i] != 0 && kCp1251High[i] == cp) return 0x80 + i;
    return -1;
}

// Decodes one code point at s[i], advancing i; malformed input gives U+FFFD.
char32_t DecodeUtf8(const std::string& s, size_t& i)
{
    // char may be signed, so bytes are made unsigned before the comparisons and masks below. The
    // caller must ensure i < s.size().
    auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len;
    char32_t cp;
    // The smallest code point that needs len bytes; anything below it was encoded too long.
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        // A stray continuation byte or an impossible lead byte. Every path advances i by at least
        // one, which the callers' loops need in order to end.
        ++i;
        return kReplacement;
    }
    // The sequence is cut off by the end of the string. Only the lead byte is consumed, so the
    // bytes after it are examined on their own.
    if (i + len > s.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k < len; ++k) {
        uint8_t b = byte(i + k);
        // The byte that breaks the sequence is not swallowed: C3 41 gives U+FFFD and then "A".
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        // Each continuation byte adds six bits: C3 A9 gives (3 << 6) | 0x29 = U+00E9.
        cp = (cp << 6) | (b & 0x3F);
    }
    i += len;
    // Overlong forms, surrogates and values past U+10FFFF have the right byte pattern, so the
    // whole sequence is consumed for one U+FFFD: ED A0 80 would be U+D800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    return cp;
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp >= 0x10000) {
        // Splits the 20 bits left after the subtraction into two halves: U+1F600 leaves 0xF600,
        // giving D83D and DE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// unitAt(i) supplies code unit i, so a u16string and raw little-endian bytes share this loop.
template <typename UnitAt> std::string Utf16UnitsToUtf8(size_t count, UnitAt unitAt)
{
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        char32_t u = unitAt(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count) {
            char32_t lo = unitAt(i + 1);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // Rejoins the halves: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                // The extra ++i then skips the low half.
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        // Reached by a surrogate without its partner; the unit after it is not consumed and gets
        // its own turn.
        AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : u);
    }
    return out;
}

} // namespace

int AnsiCodePage() { return 1252; }

// Encodes whatever it is given, so surrogates and values past U+10FFFF must be replaced
// beforehand, as the callers here do. U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string AnsiToUtf8(const std::string& ansi)
{
    std::string out;
    out.reserve(ansi.size());
    for (char c : ansi) AppendUtf8(out, AnsiByteToCodePoint(static_cast<uint8_t>(c)));
    return out;
}

std::string Utf8ToAnsi(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    // No increment here: DecodeUtf8 moves i. Malformed input also ends up as '?', since U+FFFD has
    // no byte in the code page.
    for (size_t i = 0; i < utf8.size();) {
        int b = CodePointToAnsiByte(DecodeUtf8(utf8, i));
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

std::string CodePageToUtf8(const std::string& bytes, int codePage)
{
    if (codePage != 1251) return AnsiToUtf8(bytes);
    std::string out;
    // Cyrillic letters take two bytes in UTF-8. This is only a first guess, as characters such as
    // U+20AC take three and the string then grows.
    out.reserve(bytes.size() * 2);
    for (char c : bytes) AppendUtf8(out, Cp1251ByteToCodePoint(static_cast<uint8_t>(c)));
    return out;
}

std::string Utf8ToCodePage(const std::string& utf8, int codePage)
{
    if (codePage != 1251) return Utf8ToAnsi(utf8);
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        int b = CodePointToCp1251Byte(DecodeUtf8(utf8, i));
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

std::u32string Utf8ToUtf32(const std::string& utf8)
{
    std::u32string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) out.push_back(DecodeUtf8(utf8, i));
    return out;
}

std::string Utf32ToUtf8(const std::u32string& text)
{
    std::string out;
    // A u32string can hold any number, so values that are not valid code points are replaced
    // before encoding.
    for (char32_t cp : text) AppendUtf8(out, (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) ? kReplacement : cp);
    return out;
}

std::string Utf16ToUtf8(const std::u16string& utf16)
{
    return Utf16UnitsToUtf8(utf16.size(), [&](size_t i) { return char32_t(utf16[i]); });
}

std::u16string Utf8ToUtf16(const std::string& utf8)
{
    std::u16string out;
    // Enough for any input: a UTF-8 byte yields at most one unit, and four bytes yield a surrogate
    // pair.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) AppendUtf16(out, DecodeUtf8(utf8, i));
    return out;
}

std::string Utf16LeBytesToUtf8(const uint8_t* bytes, size_t units)
{
    // Joining the bytes by shifts makes the result independent of the machine's byte order and of
    // alignment. bytes must hold 2 * units bytes.
    return Utf16UnitsToUtf8(units, [&](size_t i) { return char32_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)); });
}

std::vector<uint8_t> Utf8ToUtf16LeBytes(const std::string& utf8)
{
    std::u16string units = Utf8ToUtf16(utf8);
    std::vector<uint8_t> out;
    out.reserve(units.size() * 2);
    for (char16_t u : units) {
        // Low byte first, to match Utf16LeBytesToUtf8.
        out.push_back(static_cast<uint8_t>(u));
        out.push_back(static_cast<uint8_t>(u >> 8));
    }
    return out;
}

} // namespace Text
