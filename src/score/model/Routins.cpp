#include "score/model/Routins.h"

#include "platform/AtomicFile.h"
#include "platform/Text.h"
#include "score/model/Item.h"

#include <algorithm>
#include <cmath>

namespace CvRoutins {

void ReadString(TStream& stream, std::string& s)
{
    const std::vector<uint8_t> bytes = stream.ReadBytes(stream.ReadU16());
    s.assign(bytes.begin(), bytes.end());
}

std::string ReadString(TStream& stream)
{
    std::string s;
    ReadString(stream, s);
    return s;
}

void WriteString(TStream& stream, const std::string& s)
{
    if (s.size() > MaxStoredLength) throw Exception("Text too long to store (more than 65535 bytes)");
    stream.WriteU16(static_cast<uint16_t>(s.size()));
    stream.WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
}

void ReadWideString(TStream& stream, std::string& s)
{
    uint16_t n = stream.ReadU16();
    const std::vector<uint8_t> units = stream.ReadBytes(int64_t(n) * 2);
    s = Text::Utf16LeBytesToUtf8(units.data(), n);
}

std::string ReadWideString(TStream& stream)
{
    std::string s;
    ReadWideString(stream, s);
    return s;
}

void WriteWideString(TStream& stream, const std::string& utf8)
{
    std::vector<uint8_t> units = Text::Utf8ToUtf16LeBytes(utf8);
    if (units.size() / 2 > MaxStoredLength)
        throw Exception("Text too long to store (more than 65535 characters)");
    stream.WriteU16(static_cast<uint16_t>(units.size() / 2));
    stream.WriteBytes(units);
}

void ReadStrings(TStream& stream, std::vector<std::string>& lines)
{
    lines.clear();
    uint16_t count = stream.ReadU16();
    stream.RequireAvailable(int64_t(count) * 2); // each line takes its length word at least
    lines.reserve(count);
    for (unsigned i = 0; i < count; ++i) lines.push_back(ReadString(stream));
}

void WriteStrings(TStream& stream, const std::vector<std::string>& lines)
{
    WriteCount(stream, lines.size());
    for (const std::string& s : lines) WriteString(stream, s);
}

void ReadStrings(TStream& stream, TStringList& lines)
{
    std::vector<std::string> read;
    try {
        ReadStrings(stream, read);
    } catch (...) {
        lines.Clear();
        for (const std::string& s : read) lines.Add(s);
        throw;
    }
    lines.Clear();
    for (const std::string& s : read) lines.Add(s);
}

void WriteStrings(TStream& stream, const TStringList& lines)
{
    WriteCount(stream, static_cast<size_t>(lines.Count()));
    for (int i = 0; i < lines.Count(); ++i) WriteString(stream, lines.Strings(i));
}

void ReadWideList(TStream& stream, std::vector<std::string>& list)
{
    list.clear();
    uint16_t count = stream.ReadU16();
    stream.RequireAvailable(int64_t(count) * 2);
    list.reserve(count);
    for (unsigned i = 0; i < count; ++i) list.push_back(ReadWideString(stream));
}

void WriteWideList(TStream& stream, const std::vector<std::string>& list)
{
    WriteCount(stream, list.size());
    for (const std::string& s : list) WriteWideString(stream, s);
}

void WriteCount(TStream& stream, size_t count)
{
    if (count > MaxStoredLength) throw Exception("List too long to store (more than 65535 entries)");
    stream.WriteU16(static_cast<uint16_t>(count));
}

std::string MakeTempName(const std::string& folder, const std::string& extension)
{
    std::string name = MakeTempFileName(folder, extension);
    size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    if (name.size() >= extension.size()) name.resize(name.size() - extension.size());
    return name;
}

TFont CreateRotatedFont(const TFont& font, double angle)
{
    TFont rotated = font;
    rotated.Height = -static_cast<int>(std::nearbyint(font.Size() * font.PixelsPerInch / 72.0));
    const double tenths = std::nearbyint(angle * 10);
    rotated.Escapement = std::isfinite(tenths) ? static_cast<int>(std::fmod(tenths, 3600.0)) : 0;
    rotated.Quality = fqDefault;
    return rotated;
}

std::string IntToRoman(int n)
{
    static const char* const units[10] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    if (n <= 0) return std::string();
    return std::string(static_cast<size_t>(n / 10), 'X') + units[n % 10];
}

std::string IntToLetters(int n)
{
    std::string s;
    while (n > 25) {
        s.insert(s.begin(), static_cast<char>('A' + n % 26));
        n = n / 26 - 1;
    }
    s.insert(s.begin(), static_cast<char>('A' + n));
    return s;
}

uint8_t CharToDigit(char c)
{
    uint8_t b = static_cast<uint8_t>(c);
    return static_cast<uint8_t>(b > '9' ? b - 55 : b - '0');
}

TRect NormalizeRect(const TRect& r)
{
    return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
            std::max(r.Top, r.Bottom)};
}

TRect RectToBounds(const TRect& r)
{
    TRect n = NormalizeRect(r);
    return {n.Left, n.Top, n.Right - n.Left, n.Bottom - n.Top};
}

uint16_t TupletSpan(uint8_t n, uint16_t length)
{
    unsigned factor;
    switch (n) {
    case 2: case 4: factor = 3; break;
    case 3: factor = 2; break;
    case 5: case 6: factor = 4; break;
    case 7: case 9: case 10: factor = 8; break;
    case 8: factor = 6; break;
    default: factor = 1; break;
    }
    return static_cast<uint16_t>(length * factor);
}

uint16_t TupletNoteLength(uint8_t n, uint16_t length)
{
    return static_cast<uint16_t>(TupletSpan(n, length) / std::max<unsigned>(n, 1));
}

void ClampPitch(int& octave, int& step)
{
    int value = octave * 7 + step;
    if (value < 1 * 7 + 5) {
        octave = 1;
        step = 5;
    } else if (value > 9 * 7 + 0) {
        octave = 9;
        step = 0;
    }
}

namespace {

// Block offset of the page number of a page-bound graphic item; -1 for other kinds.
int GraphicPageOffset(uint8_t kind)
{
    switch (kind) {
    case 161: case 200: case 201: case 202: case 203: case 204: return 8;
    case 205: case 206: case 207: return 16;
    case 215: return 10;
    default: return -1;
    }
}

} // namespace

uint16_t GetGraphicPage(const TCvItem& item)
{
    int offset = GraphicPageOffset(item.Kind());
    return offset < 0 ? 0 : item.GetU16(static_cast<size_t>(offset));
}

uint16_t GetGraphicFlags(const TCvItem& item)
{
    int offset = GraphicPageOffset(item.Kind());
    return offset < 0 ? 0 : item.GetU16(static_cast<size_t>(offset) + 2);
}

} // namespace CvRoutins
