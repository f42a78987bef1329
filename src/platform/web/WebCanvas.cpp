/*
 * Draws on an HTML canvas by passing each operation to JavaScript. Shapes become lists of numbers
 * that go through Figure together with the drawing state from StateForPage; texts and pictures
 * have calls of their own. The page keeps no state between calls, as far as this side is
 * concerned: offset, clip, pen and brush travel with every drawing call. Boxes follow GDI's
 * half-open rule, so outlines stop one pixel short of right and bottom.
 */
#include "platform/web/WebCanvas.h"

#include "platform/Text.h"

#include <emscripten.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>

// The drawing state goes to JavaScript as 16 integers: offset x, y; clip
// present, left, top, right, bottom; pen colour, width, style, mode; brush
// colour, style; smoothing; font colour; unused. A figure is a list of
// numbers: 0 moveTo x y, 1 lineTo x y, 2 bezierCurveTo x1 y1 x2 y2 x3 y3,
// 3 closePath, 4 ellipse cx cy rx ry start end anticlockwise, 5 rect x y w h;
// the page's Module.cvCanvas.figure draws it (an XOR pen exactly, pixel by pixel),
// as its text draws a text and its image a picture.

// clang-format off
EM_JS(void, cv_web_figure, (int id, const int* state, const double* ops, int count, int fill, int stroke, int winding), {
    const cv = Module.cvCanvas;
    const ctx = cv.context(id);
    if (!ctx) return;
    const s = HEAP32.subarray(state >> 2, (state >> 2) + 16);
    const o = HEAPF64.subarray(ops >> 3, (ops >> 3) + count);
    cv.figure(ctx, id, s, o, fill, stroke, winding);
});

// Pointers arrive as byte addresses, while the heap arrays count elements: address 4096 is index
// 1024 in HEAP32 and 512 in HEAPF64. The subarrays are views and not copies, so they are good only
// during the call.
EM_JS(void, cv_web_text, (int id, const int* state, const char* font, const char* text, const double* xs, int count,
                          int x, int y, int baseline, int ascent, int height, int width, int escapement, int underline,
                          int strike), {
    const cv = Module.cvCanvas;
    const ctx = cv.context(id);
    if (!ctx) return;
    const s = HEAP32.subarray(state >> 2, (state >> 2) + 16);
    cv.text(ctx, id, s, UTF8ToString(font), UTF8ToString(text), HEAPF64.subarray(xs >> 3, (xs >> 3) + count), x, y,
            baseline, ascent, height, width, escapement, underline, strike);
});

// Takes the canvas pixel under the centre of the given one: at scale 1.5, x = 3 gives floor(5.25)
// = 5. The result has red in the lowest byte, then green and blue; -1 means no context or a place
// outside the canvas, which cannot be mistaken for a colour.
EM_JS(int, cv_web_get_pixel, (int id, int x, int y), {
    const ctx = Module.cvCanvas.context(id);
    if (!ctx) return -1;
    const scale = Module.cvCanvas.scale(id);
    const px = Math.floor((x + 0.5) * scale), py = Math.floor((y + 0.5) * scale);
    if (px < 0 || py < 0 || px >= ctx.canvas.width || py >= ctx.canvas.height) return -1;
    const d = ctx.getImageData(px, py, 1, 1).data;
    return d[0] | (d[1] << 8) | (d[2] << 16);
});
// A picture the page has decoded is drawn stretched into the box; one it has
// not decoded yet is handed over (once) to be decoded, and the page repaints
// when it is ready. Returns whether the picture was drawn.
EM_JS(int, cv_web_picture, (int id, const int* state, const uint8_t* data, int size, int key, int left, int top,
                            int width, int height), {
    const cv = Module.cvCanvas;
    const picture = cv.picture(key, size, () => HEAPU8.slice(data, data + size));
    if (!picture) return 0;
    const ctx = cv.context(id);
    if (!ctx) return 1;
    cv.image(ctx, id, HEAP32.subarray(state >> 2, (state >> 2) + 16), picture, left, top, width, height);
    return 1;
});
// clang-format on

namespace {

constexpr double Pi = 3.14159265358979323846;

// Colours go to JavaScript as RGB values, system colours resolved.
int Rgb(TColor c) { return static_cast<int>(ColorToRGB(c) & 0xFFFFFF); }

} // namespace

TWebCanvas::TWebCanvas(int Id, TSize Size, TFontMetricsProvider* Metrics, int PixelsPerInch)
    : TCanvas(Metrics),
      FId(Id),
      FSize(Size),
      FPixelsPerInch(PixelsPerInch)
{
}

// The vectors stay owned by C++ and are read during the call. Winding matters only when Fill is
// set.
void TWebCanvas::Figure(const std::vector<double>& Ops, bool Fill, bool Stroke, bool Winding)
{
    if (Ops.empty()) return;
    const std::array<int, 16> state = StateForPage();
    cv_web_figure(FId, state.data(), Ops.data(), static_cast<int>(Ops.size()), Fill, Stroke, Winding);
}

// The order is fixed by what the page reads, so a new value must not shift the others. Without a
// clip its four sides are zeros and the flag before them is 0, which differs from a clip that is
// present but empty.
std::array<int, 16> TWebCanvas::StateForPage() const
{
    const TState& s = State();
    const TPoint offset = Offset();
    const TRect clip = s.Clip.value_or(TRect{});
    return {offset.X,
            offset.Y,
            s.Clip.has_value() ? 1 : 0,
            clip.Left,
            clip.Top,
            clip.Right,
            clip.Bottom,
            Rgb(s.Pen.Color),
            s.Pen.Width,
            s.Pen.Style,
            s.Pen.Mode,
            Rgb(s.Brush.Color),
            s.Brush.Style,
            s.Antialias ? 1 : 0,
            Rgb(s.Font.Color),
            0};
}

void TWebCanvas::LineTo(int x, int y)
{
    // Read before MoveTo overwrites it with the line's end.
    const TPoint from = PenPos();
    TCanvas::MoveTo(x, y);
    Figure({0, double(from.X), double(from.Y), 1, double(x), double(y)}, false, true);
}

void TWebCanvas::Polyline(const std::vector<TPoint>& points)
{
    std::vector<double> ops;
    for (size_t i = 0; i < points.size(); ++i) {
        ops.push_back(i == 0 ? 0 : 1);
        ops.push_back(points[i].X);
        ops.push_back(points[i].Y);
    }
    Figure(ops, false, true);
}

// The first point starts the curve and each further three make one segment: 7 points give two
// segments, starting at i = 1 and 4. Points left over at the end are ignored, so 8 points draw the
// same two, and fewer than 4 draw nothing.
void TWebCanvas::PolyBezier(const std::vector<TPoint>& points)
{
    if (points.size() < 4) return;
    std::vector<double> ops{0, double(points[0].X), double(points[0].Y)};
    for (size_t i = 1; i + 2 < points.size(); i += 3) {
        ops.push_back(2);
        for (size_t k = i; k < i + 3; ++k) {
            ops.push_back(points[k].X);
            ops.push_back(points[k].Y);
        }
    }
    Figure(ops, false, true);
}

void TWebCanvas::Polygon(const std::vector<TPoint>& points)
{
    std::vector<double> ops;
    for (size_t i = 0; i < points.size(); ++i) {
        ops.push_back(i == 0 ? 0 : 1);
        ops.push_back(points[i].X);
        ops.push_back(points[i].Y);
    }
    // Draws the edge back to the first point, so the caller need not repeat it.
    ops.push_back(3);
    Figure(ops, true, true);
}

void TWebCanvas::Rectangle(int left, int top, int right, int bottom)
{
    // The outline lies inside the half-open box.
    Figure({5, double(left), double(top), double(right - left), double(bottom - top)}, true, false);
    // For a box from 10 to 20 the fill covers 10 pixels, 10 to 19, while the outline is 9 wide so
    // that its right edge runs along 19. The different sizes are why fill and outline are two
    // figures.
    Figure({5, double(left), double(top), double(right - left - 1), double(bottom - top - 1)}, false, true);
}

void TWebCanvas::FillRect(const TRect& r)
{
    Figure({5, double(r.Left), double(r.Top), double(r.Width()), double(r.Height())}, true, false);
}

void TWebCanvas::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
    // The corner sizes are whole diameters, so each is halved and then held to half the box: a
    // corner width of 30 in a box 20 wide gives a radius of 10. Negative sizes count as positive.
    const double rx = std::min(std::abs(cornerWidth) / 2.0, (right - left) / 2.0);
    const double ry = std::min(std::abs(cornerHeight) / 2.0, (bottom - top) / 2.0);
    const double l = left, t = top, r = right - 1, b = bottom - 1;
    // Runs clockwise from the left end of the top edge: each straight side leads to a quarter
    // ellipse, top right, bottom right, bottom left and top left, and the 3 closes the figure.
    Figure({0, l + rx, t,      1, r - rx, t,      4,      r - rx, t + ry, rx,         ry, -Pi / 2,
            0, 0,      1,      r, b - ry, 4,      r - rx, b - ry, rx,     ry,         0,  Pi / 2,
            0, 1,      l + rx, b, 4,      l + rx, b - ry, rx,     ry,     Pi / 2,     Pi, 0,
            1, l,      t + ry, 4, l + rx, t + ry, rx,     ry,     Pi,     3 * Pi / 2, 0,  3},
           true, true);
}

void TWebCanvas::Ellipse(int left, int top, int right, int bottom)
{
    // The last column and row are left out: a box from 0 to 11 has its centre at 5 and a radius of
    // 5, so the curve reaches from 0 to 10.
    const double cx = (left + right - 1) / 2.0, cy = (top + bottom - 1) / 2.0;
    Figure({4, cx, cy, (right - left - 1) / 2.0, (bottom - top - 1) / 2.0, 0, 2 * Pi, 0, 3}, true, true);
}

// The one routine behind Arc, Pie and Chord. Kind 0 is an open curve that is only stroked, 1
// starts at the centre and 2 joins the curve's ends; both of these are closed and filled. The
// points (x3, y3) and (x4, y4) need not lie on the ellipse, as just their direction from the
// centre counts.
void TWebCanvas::ArcFigure(int Kind, int left, int top, int right, int bottom, int x3, int y3, int x4, int y4)
{
    const double cx = (left + right - 1) / 2.0, cy = (top + bottom - 1) / 2.0;
    const double rx = (right - left - 1) / 2.0, ry = (bottom - top - 1) / 2.0;
    // Angles of the radials on the ellipse's own circle; GDI runs counter-clockwise on screen.
    auto angle = [&](int x, int y) { return std::atan2((y - cy) * (rx > 0 ? rx : 1), (x - cx) * (ry > 0 ? ry : 1)); };
    // The offsets are scaled crosswise by the radii, which undoes the ellipse's stretching without
    // a division. With rx = 20 and ry = 10, a point 20 right and 10 below the centre gives
    // atan2(200, 200), or Pi / 4. A flat radius counts as 1.
    double a3 = angle(x3, y3), a4 = angle(x4, y4);
    // Counter-clockwise on screen means falling angles, as y grows downwards, so the end must lie
    // below the start. From 0 to Pi / 2 becomes 0 to -3 * Pi / 2, three quarters of a turn; equal
    // angles become a full turn.
    if (a4 >= a3) a4 -= 2 * Pi;
    if (x3 == x4 && y3 == y4) a4 = a3 - 2 * Pi;
    std::vector<double> ops;
    // The canvas joins the current point to the start of an ellipse by a straight line, which
    // makes the pie's first side; closing makes the second.
    if (Kind == 1) ops = {0, cx, cy};
    ops.insert(ops.end(), {4, cx, cy, rx, ry, a3, a4, 1});
    if (Kind != 0) ops.push_back(3);
    Figure(ops, Kind != 0, true);
}

void TWebCanvas::Arc(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4)
{
    ArcFigure(0, left, top, right, bottom, x3, y3, x4, y4);
}

void TWebCanvas::Pie(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4)
{
    ArcFigure(1, left, top, right, bottom, x3, y3, x4, y4);
}

void TWebCanvas::Chord(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4)
{
    ArcFigure(2, left, top, right, bottom, x3, y3, x4, y4);
}

namespace {

// Turns each element into the page's code and coordinates, in order, so a path of several separate
// outlines stays one figure and the fill rule can cut holes.
std::vector<double> PathOps(const TCanvasPath& path)
{
    std::vector<double> ops;
    for (const TCanvasPath::TElement& e : path.Elements()) {
        switch (e.Kind) {
        case TCanvasPath::pkMoveTo: ops.insert(ops.end(), {0, e.P1.X, e.P1.Y}); break;
        case TCanvasPath::pkLineTo: ops.insert(ops.end(), {1, e.P1.X, e.P1.Y}); break;
        case TCanvasPath::pkBezierTo: ops.insert(ops.end(), {2, e.P1.X, e.P1.Y, e.P2.X, e.P2.Y, e.P3.X, e.P3.Y}); break;
        case TCanvasPath::pkClose: ops.push_back(3); break;
        }
    }
    return ops;
}

} // namespace

void TWebCanvas::FillPath(const TCanvasPath& path)
{
    Figure(PathOps(path), true, false, path.FillMode == TFillMode::Winding);
}

void TWebCanvas::StrokePath(const TCanvasPath& path) { Figure(PathOps(path), false, true); }

void TWebCanvas::StrokeAndFillPath(const TCanvasPath& path)
{
    Figure(PathOps(path), true, true, path.FillMode == TFillMode::Winding);
}

// Measures with this program's own font metrics and tells the page where each character goes, so
// the layout does not depend on the browser's advances.
void TWebCanvas::TextOut(int x, int y, const std::string& utf8)
{
    const int total = TextWidth(utf8);
    // The pen moves by the full width whatever the alignment, and also for an empty text.
    TCanvas::MoveTo(x + total, y);
    if (utf8.empty()) return;
    const TFont& f = Font();
    const TTextMetric m = GetTextMetrics();
    int dx = 0;
    switch (TextAlign() & taHorizontalMask) {
    // The shift is relative to x: a text 30 wide starts at -15 when centred and at -30 when
    // aligned right.
    case taCenter: dx = -total / 2; break;
    case taRight: dx = -total; break;
    default: break;
    }
    // The distance from y down to the baseline. With an ascent of 12 and a descent of 3 it is 12
    // for top alignment, 0 for baseline and -3 for bottom.
    int baseline = m.Ascent;
    if ((TextAlign() & taVerticalMask) == taBaseline)
        baseline = 0;
    else if ((TextAlign() & taVerticalMask) == taBottom)
        baseline = -m.Descent;
    // Each character at the sum of the measured advances before it.
    std::vector<double> xs;
    // Advances of 7, 5 and 6 in a left-aligned text give the positions 0, 7 and 12. There is one
    // entry for each code point and not for each byte, so the page has to split the text in the
    // same way.
    int pos = dx;
    std::string one;
    for (char32_t c : Text::Utf8ToUtf32(utf8)) {
        xs.push_back(pos);
        one = Text::Utf32ToUtf8(std::u32string(1, c));
        pos += Metrics()->TextWidth(f, one);
    }
    // A negative height is the em size itself, so -16 gives 16. A positive one is the height of
    // the whole cell, from which the internal leading comes off: a measured height of 18 with a
    // leading of 3 gives 15. Zero falls back to 12.
    const int em = f.Height < 0 ? -f.Height : (f.Height > 0 ? std::max(1, m.Height - m.InternalLeading) : 12);
    std::string css;
    if (f.Style & fsItalic) css += "italic ";
    if (f.Style & fsBold) css += "bold ";
    css += std::to_string(em) + "px \"" + SubstituteFontFace(f.Name) + "\", \"Liberation Sans\"";
    const TState& s = State();
    const TPoint offset = Offset();
    const TRect clip = s.Clip.value_or(TRect{});
    // The same layout as in StateForPage and to be kept in step with it, except that the pen mode
    // is fixed to pmCopy: an XOR pen must not affect text.
    const int state[16] = {offset.X,
                           offset.Y,
                           s.Clip.has_value() ? 1 : 0,
                           clip.Left,
                           clip.Top,
                           clip.Right,
                           clip.Bottom,
                           Rgb(s.Pen.Color),
                           s.Pen.Width,
                           s.Pen.Style,
                           pmCopy,
                           Rgb(s.Brush.Color),
                           s.Brush.Style,
                           s.Antialias ? 1 : 0,
                           Rgb(f.Color),
                           0};
    if (xs.empty()) return;
    cv_web_text(FId, state, css.c_str(), utf8.c_str(), xs.data(), static_cast<int>(xs.size()), x, y, baseline, m.Ascent,
                m.Height, total, f.Escapement, (f.Style & fsUnderline) ? 1 : 0, (f.Style & fsStrikeOut) ? 1 : 0);
}

TColor TWebCanvas::GetPixel(int x, int y)
{
    // The page's pixel reader takes no offset, unlike the drawing calls, so the point is converted
    // here first. The clip is then tested in the same device coordinates.
    const TPoint d = LPtoDP({x, y});
    if (DeviceClip() && !DeviceClip()->Contains(d)) return clrInvalid;
    const int rgb = cv_web_get_pixel(FId, d.X, d.Y);
    return rgb < 0 ? clrInvalid : static_cast<TColor>(rgb);
}

void TWebCanvas::SetPixel(int x, int y, TColor color)
{
    // The pixel is a filled box of 1 by 1, so the current pen plays no part. The brush is borrowed
    // for it and put back.
    const TBrush brush = Brush();
    SetBrush({color, bsSolid});
    FillRect(TRect{x, y, x + 1, y + 1});
    SetBrush(brush);
}

bool TWebCanvas::StretchDraw(const TRect& r, const uint8_t* data, size_t size)
{
    // Metafiles, other programs' objects and bytes of no known picture format
    // show as a framed placeholder, as do pictures the browser cannot decode.
    const TPictureFormat format = DetectPictureFormat(data, size);
    if (format != TPictureFormat::Unknown && format != TPictureFormat::Wmf && format != TPictureFormat::Emf &&
        size <= static_cast<size_t>(INT32_MAX)) {
        // Pictures are known to the page by their bytes' FNV-1a hash and length.
        uint32_t hash = 2166136261u;
        // The product wraps at 32 bits by design. The whole data is read at every draw, but the
        // page copies the bytes only when it asks for them.
        for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
        const std::array<int, 16> state = StateForPage();
        // The hash may turn negative in the cast, which does no harm to a key. On 0 the
        // placeholder below is drawn for the time being.
        if (cv_web_picture(FId, state.data(), data, static_cast<int>(size), static_cast<int>(hash), r.Left, r.Top,
                           r.Width(), r.Height()))
            return true;
    }
    // The caller's pen and brush are saved and restored around the frame. The result is false
    // here, so the caller can tell a placeholder from the picture.
    const TPen pen = Pen();
    const TBrush brush = Brush();
    SetPen({clGray, 1, psSolid, pmCopy});
    SetBrush({clWhite, bsClear});
    Rectangle(r);
    SetPen(pen);
    SetBrush(brush);
    return false;
}
