/*
 * Keeps the state of a canvas and reads the headers of encoded pictures, leaving the drawing
 * itself to derived classes. Pen, brush, font, origins and clip live in one FState, so saving and
 * restoring is a copy of that struct to and from the FSaved stack. Coordinates pass from logical
 * to device through Offset, and a clip is stored already converted. Text is measured by the
 * metrics provider with the font currently in FState. PictureSize first asks DetectPictureFormat
 * for the format and relies on the lengths checked there.
 */
#include "platform/Canvas.h"

#include "platform/Bitmap.h"
#include "platform/FixedFontMetrics.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Folds only A to Z; other bytes, such as those of UTF-8 sequences, must match exactly. The
// lengths are compared first, so the loop stays inside both strings.
bool SameAsciiNoCase(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Built on first use and kept until the program ends, so a canvas may hold a plain pointer to it.
// Canvases created without a provider share this one object.
TFontMetricsProvider& DefaultMetrics()
{
    static TFixedFontMetrics metrics;
    return metrics;
}

// %g keeps six significant digits and drops trailing zeros: 12.0 gives "12", 0.5 gives "0.5" and
// 1234567 gives "1.23457e+06".
std::string FormatNumber(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// A clip rectangle in device coordinates; corners the other way round are
// swapped, as GDI's rectangular regions take them.
TRect DeviceClipRect(const TRect& r, TPoint offset)
{
    TRect device = OffsetRect(r, offset.X, offset.Y);
    if (device.Right < device.Left) std::swap(device.Left, device.Right);
    if (device.Bottom < device.Top) std::swap(device.Top, device.Bottom);
    // An empty result is still stored as a clip, which hides everything, whereas having no clip
    // means the whole device.
    return device.IsEmpty() ? TRect{} : device;
}

} // namespace

std::string SubstituteFontFace(const std::string& face)
{
    static const struct {
        const char* Windows;
        const char* Here;
    } table[] = {
        {"Arial", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
    };
    // The whole name has to match, in either case: "arial" is replaced, "Arial Black" is returned
    // as it came.
    for (const auto& e : table)
        if (SameAsciiNoCase(face, e.Windows)) return e.Here;
    return face;
}

// --- TCanvasPath ---

void TCanvasPath::MoveTo(double x, double y) { FElements.push_back({pkMoveTo, {x, y}, {}, {}}); }
void TCanvasPath::LineTo(double x, double y) { FElements.push_back({pkLineTo, {x, y}, {}, {}}); }

void TCanvasPath::BezierTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    FElements.push_back({pkBezierTo, {x1, y1}, {x2, y2}, {x3, y3}});
}

// Adds nothing to an empty path or straight after another close, so repeated calls leave a single
// close element.
void TCanvasPath::CloseFigure()
{
    if (!FElements.empty() && FElements.back().Kind != pkClose) FElements.push_back({pkClose, {}, {}, {}});
}

// The last point need not repeat the first, as the close joins them. A single point gives a move
// and a close.
void TCanvasPath::AddPolygon(const std::vector<TPoint>& points)
{
    if (points.empty()) return;
    MoveTo(points[0].X, points[0].Y);
    for (size_t i = 1; i < points.size(); ++i) LineTo(points[i].X, points[i].Y);
    CloseFigure();
}

// The polygon (0,0), (4,0), (4,3) gives "M 0,0 L 4,0 L 4,3 Z". Only winding fill is marked at the
// end; alternate fill adds nothing.
std::string TCanvasPath::ToString() const
{
    std::string s;
    auto pt = [&](const TPointF& p) { s += FormatNumber(p.X) + "," + FormatNumber(p.Y); };
    for (const TElement& e : FElements) {
        if (!s.empty()) s += ' ';
        switch (e.Kind) {
        case pkMoveTo:
            s += "M ";
            pt(e.P1);
            break;
        case pkLineTo:
            s += "L ";
            pt(e.P1);
            break;
        case pkBezierTo:
            s += "C ";
            pt(e.P1);
            s += ' ';
            pt(e.P2);
            s += ' ';
            pt(e.P3);
            break;
        case pkClose: s += 'Z'; break;
        }
    }
    if (FillMode == TFillMode::Winding) s += " winding";
    return s;
}

// --- pictures ---

TPictureFormat DetectPictureFormat(const uint8_t* data, size_t size)
{
    auto starts = [&](const char* sig, size_t n) { return size >= n && std::memcmp(data, sig, n) == 0; };
    // Has to come before the first call of starts, which reads through data whenever size is large
    // enough.
    if (!data) return TPictureFormat::Unknown;
    if (starts("\x89PNG\r\n\x1A\n", 8)) return TPictureFormat::Png;
    if (starts("\xFF\xD8\xFF", 3)) return TPictureFormat::Jpeg;
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) return TPictureFormat::Gif;
    // 26 bytes reach to the end of the height that PictureSize reads: width at 18, height at 22,
    // four bytes each.
    if (starts("BM", 2) && size >= 26) return TPictureFormat::Bmp;
    // An icon's header and the size bytes of its first entry.
    if (starts("\x00\x00\x01\x00", 4) && size >= 8 && (data[4] | data[5]) != 0) return TPictureFormat::Ico;
    if (starts("\xD7\xCD\xC6\x9A", 4)) return TPictureFormat::Wmf; // placeable metafile
    // Plain metafile header: type 1 (memory) or 2 (disk), header size 9 words, version 0x100 or 0x300.
    if (size >= 18 && (data[0] == 1 || data[0] == 2) && data[1] == 0 && data[2] == 9 && data[3] == 0 && data[4] == 0 &&
        (data[5] == 1 || data[5] == 3))
        return TPictureFormat::Wmf;
    // The first record's type, 1 in four bytes, is not enough by itself, so the signature at
    // offset 40 is compared too; 40 + 4 gives the minimum of 44. The plain WMF test above cannot
    // take such a file, as it needs a 9 in byte 2.
    if (size >= 44 && data[0] == 1 && data[1] == 0 && data[2] == 0 && data[3] == 0 &&
        std::memcmp(data + 40, " EMF", 4) == 0)
        return TPictureFormat::Emf;
    return TPictureFormat::Unknown;
}

// Null data is detected as Unknown and ends in the default case. A field that runs past the end
// reads as 0, so a truncated header gives a zero side and no read outside the buffer.
TSize PictureSize(const uint8_t* data, size_t size)
{
    // Header fields are read in 64 bits, so that no extreme value overflows;
    // each side is then held to MaxPictureSide.
    auto le16 = [&](size_t at) -> int64_t { return at + 2 <= size ? data[at] | data[at + 1] << 8 : 0; };
    auto be16 = [&](size_t at) -> int64_t { return at + 2 <= size ? data[at] << 8 | data[at + 1] : 0; };
    // The result is signed, as BMP heights and EMF frame edges may be negative.
    auto le32 = [&](size_t at) -> int64_t {
        return at + 4 <= size
            ? static_cast<int32_t>(static_cast<uint32_t>(le16(at)) | static_cast<uint32_t>(le16(at + 2)) << 16)
            : 0;
    };
    auto be32 = [&](size_t at) -> int64_t { return be16(at) << 16 | be16(at + 2); };
    // The sign is dropped before the limit is applied: a BMP height of -200, which marks rows
    // stored top to bottom, gives 200, and 40000 gives 32767.
    auto side = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v < 0 ? -v : v, 0, MaxPictureSide)); };
    auto sized = [&](int64_t w, int64_t h) { return TSize{side(w), side(h)}; };
    switch (DetectPictureFormat(data, size)) {
    case TPictureFormat::Bmp: return sized(le32(18), le32(22));
    case TPictureFormat::Gif: return sized(le16(6), le16(8)); // the logical screen
    // The width follows the 8-byte signature and the 4-byte length and 4-byte type of the first
    // chunk: 8 + 4 + 4 = 16.
    case TPictureFormat::Png: return sized(be32(16), be32(20));
    case TPictureFormat::Ico: return sized(data[6] ? data[6] : 256, data[7] ? data[7] : 256); // 0 stands for 256
    case TPictureFormat::Jpeg:
        // The frame header of the first start-of-frame segment; fill bytes
        // and markers without a length are passed over.
        for (size_t at = 2; at + 9 <= size;) {
            if (data[at] != 0xFF) {
                ++at;
                continue;
            }
            const uint8_t marker = data[at + 1];
            // C4, C8 and CC lie in the range but do not start a frame. After the two marker bytes
            // come a 2-byte length and a precision byte, then the height at 5 and the width at 7,
            // so the height is stored first. The loop's bound of at + 9 covers both.
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
                return sized(be16(at + 7), be16(at + 5));
            if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0xFF) {
                // After a fill byte only one position is skipped, because the second 0xFF may
                // itself begin the marker.
                at += marker == 0xFF ? 1 : 2;
                continue;
            }
            // The length counts its own two bytes but not the marker: a segment at 2 with length
            // 16 leads on to 20. Even a length of 0 moves ahead by 2, so the loop ends.
            at += 2 + static_cast<size_t>(be16(at + 2));
        }
        return {0, 0};
    case TPictureFormat::Wmf: {
        if (le16(0) != 0xCDD7) return {0, 0}; // a plain metafile does not know its size
        const int64_t inch = le16(14);
        // Keeps the division in span from dividing by zero.
        if (inch <= 0) return {0, 0};
        auto span = [&](size_t a, size_t b) {
            // Edges are signed 16-bit values. From 0 to 2880 at 1440 units per inch gives 2880 *
            // 96 / 1440 = 192 pixels; multiplying first keeps the fraction of an inch. Swapped
            // edges give a negative span, which side turns positive.
            return (static_cast<int16_t>(le16(b)) - static_cast<int64_t>(static_cast<int16_t>(le16(a)))) * 96 / inch;
        };
        return sized(span(6, 10), span(8, 12));
    }
    case TPictureFormat::Emf: {
        // The frame in hundredths of a millimetre.
        auto span = [&](size_t a, size_t b) { return (le32(b) - le32(a)) * 96 / 2540; };
        // 2540 hundredths of a millimetre make an inch, so a frame 5080 wide gives 192 pixels.
        return sized(span(24, 32), span(28, 36));
    }
    default: return {0, 0};
    }
}

const char* PictureFormatName(TPictureFormat format)
{
    switch (format) {
    case TPictureFormat::Bmp: return "BMP";
    case TPictureFormat::Gif: return "GIF";
    case TPictureFormat::Jpeg: return "JPEG";
    case TPictureFormat::Png: return "PNG";
    case TPictureFormat::Ico: return "ICO";
    case TPictureFormat::Wmf: return "WMF";
    case TPictureFormat::Emf: return "EMF";
    case TPictureFormat::Unknown: break;
    }
    return "unknown";
}

// --- TCanvas ---

TCanvas::TCanvas(TFontMetricsProvider* metrics) : FMetrics(metrics ? metrics : &DefaultMetrics()) {}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap)
{
    // Pixel by pixel; backends with an image copy override it.
    const TRect clip = ClipBox();
    for (int row = 0; row < bitmap.Height; ++row)
        for (int col = 0; col < bitmap.Width; ++col) {
            // Both the clip box and the point are logical here, so no conversion is needed.
            if (!clip.Contains({x + col, y + row})) continue;
            const uint32_t rgb = bitmap.Pixel(col, row);
            // A bitmap pixel has red in the high byte and TColor has it in the low byte, so red
            // and blue change places: 0x112233 becomes 0x332211.
            SetPixel(x + col, y + row, static_cast<TColor>((rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16));
        }
}

// Like the setters below, copies the whole tool, changes one field and passes the copy to the
// virtual setter, so that a derived canvas which overrides SetPen, SetBrush or SetFont learns of
// every such change.
void TCanvas::SetPenColor(TColor color)
{
    TPen p = Pen();
    p.Color = color;
    SetPen(p);
}
void TCanvas::SetPenWidth(int width)
{
    TPen p = Pen();
    p.Width = width;
    SetPen(p);
}
void TCanvas::SetPenStyle(TPenStyle style)
{
    TPen p = Pen();
    p.Style = style;
    SetPen(p);
}
void TCanvas::SetPenMode(TPenMode mode)
{
    TPen p = Pen();
    p.Mode = mode;
    SetPen(p);
}
void TCanvas::SetBrushColor(TColor color)
{
    TBrush b = Brush();
    b.Color = color;
    SetBrush(b);
}
void TCanvas::SetBrushStyle(TBrushStyle style)
{
    TBrush b = Brush();
    b.Style = style;
    SetBrush(b);
}
void TCanvas::SetFontName(const std::string& name)
{
    TFont f = Font();
    f.Name = name;
    SetFont(f);
}
// The height is worked out with the current font's PixelsPerInch: 10 points at 96 gives a Height
// of -13.
void TCanvas::SetFontSize(int points)
{
    TFont f = Font();
    f.SetSize(points);
    SetFont(f);
}
void TCanvas::SetFontHeight(int height)
{
    TFont f = Font();
    f.Height = height;
    SetFont(f);
}
void TCanvas::SetFontStyle(TFontStyles style)
{
    TFont f = Font();
    f.Style = style;
    SetFont(f);
}
void TCanvas::SetFontColor(TColor color)
{
    TFont f = Font();
    f.Color = color;
    SetFont(f);
}
void TCanvas::SetFontEscapement(int tenths)
{
    TFont f = Font();
    f.Escapement = tenths;
    SetFont(f);
}
void TCanvas::SetFontQuality(TFontQuality quality)
{
    TFont f = Font();
    f.Quality = quality;
    SetFont(f);
}

TTextAlign TCanvas::SetTextAlign(TTextAlign align)
{
    TTextAlign old = FState.TextAlign;
    // The masks keep the bits of 6 and 24 only, so any other flag is dropped: 25 is stored as 24.
    FState.TextAlign = align & (taHorizontalMask | taVerticalMask);
    return old;
}

TPoint TCanvas::SetViewportOrg(TPoint org)
{
    TPoint old = FState.ViewportOrg;
    FState.ViewportOrg = org;
    return old;
}

TPoint TCanvas::SetWindowOrg(TPoint org)
{
    TPoint old = FState.WindowOrg;
    FState.WindowOrg = org;
    return old;
}

// With the viewport origin at (10, 10) and the window origin at (100, 0) the offset is (-90, 10),
// so logical (100, 0) lands on device (10, 10).
TPoint TCanvas::Offset() const
{
    return {FState.ViewportOrg.X - FState.WindowOrg.X, FState.ViewportOrg.Y - FState.WindowOrg.Y};
}

TPoint TCanvas::LPtoDP(TPoint p) const
{
    TPoint o = Offset();
    return {p.X + o.X, p.Y + o.Y};
}

TPoint TCanvas::DPtoLP(TPoint p) const
{
    TPoint o = Offset();
    return {p.X - o.X, p.Y - o.Y};
}

// The rectangle is converted with the origins of this moment; moving an origin later does not move
// the clip. Without a clip the whole device is the starting point, so the result never grows
// beyond it.
void TCanvas::IntersectClipRect(const TRect& r)
{
    TRect device = DeviceClipRect(r, Offset());
    TRect current = FState.Clip ? *FState.Clip : TRect{0, 0, DeviceSize().cx, DeviceSize().cy};
    FState.Clip = IntersectRect(current, device);
}

// Ignores the clip in force and, unlike IntersectClipRect, does not cut the rectangle to the
// device.
void TCanvas::SelectClipRect(const TRect& r) { FState.Clip = DeviceClipRect(r, Offset()); }

void TCanvas::ResetClip() { FState.Clip.reset(); }

// Converts back with the current origins, so the answer shifts when an origin changes although the
// stored clip does not. An empty clip returns before the shift.
TRect TCanvas::ClipBox() const
{
    TRect device = FState.Clip ? *FState.Clip : TRect{0, 0, DeviceSize().cx, DeviceSize().cy};
    if (device.IsEmpty()) return {};
    TPoint o = Offset();
    return OffsetRect(device, -o.X, -o.Y);
}

int TCanvas::SaveDC()
{
    FSaved.push_back(FState);
    return static_cast<int>(FSaved.size());
}

// With three levels saved, -1 means level 3 and -3 means level 1; 0 and levels outside 1 to 3
// return false and change nothing. Restoring level 2 takes back the second save and discards it
// along with the third, leaving one.
bool TCanvas::RestoreDC(int level)
{
    int depth = static_cast<int>(FSaved.size());
    int target = level < 0 ? depth + level + 1 : level;
    if (level == 0 || target < 1 || target > depth) return false;
    // Assigned directly, without calling SetPen, SetFont or the other virtual setters; a derived
    // canvas that mirrors this state has to follow the change in its own RestoreDC.
    FState = FSaved[static_cast<size_t>(target - 1)];
    FSaved.resize(static_cast<size_t>(target - 1));
    return true;
}

int TCanvas::TextWidth(const std::string& utf8) { return FMetrics->TextWidth(FState.Font, utf8); }
// The text plays no part: the height is that of the font, even for an empty string.
int TCanvas::TextHeight(const std::string&) { return FMetrics->GetTextMetrics(FState.Font).Height; }
TSize TCanvas::TextExtent(const std::string& utf8) { return {TextWidth(utf8), TextHeight(utf8)}; }

// Sets name, style and size on one copy, so SetFont is called once instead of three times.
void TCanvas::UseFont(const std::string& fontName, int points, TFontStyles style)
{
    TFont f = Font();
    f.Name = fontName;
    f.Style = style;
    f.SetSize(points);
    SetFont(f);
}

// The font must be set first because TextWidth measures with FState.Font. A caller that needs its
// earlier font afterwards has to set it again or put SaveDC and RestoreDC around the call.
int TCanvas::TextWidthIn(const std::string& fontName, int points, TFontStyles style, const std::string& utf8)
{
    UseFont(fontName, points, style);
    return TextWidth(utf8);
}

int TCanvas::TextHeightIn(const std::string& fontName, int points, TFontStyles style, const std::string& utf8)
{
    UseFont(fontName, points, style);
    return TextHeight(utf8);
}
TTextMetric TCanvas::GetTextMetrics() { return FMetrics->GetTextMetrics(FState.Font); }
