// Marks made of a bracket shape, or of a short text followed by a line that
// runs to the mark's right end: hang and vertical brackets, horizontal
// brackets, string numbers, palm mute and muting, octave lines, barre and
// harmonics.

#include "platform/SymbolFont.h"
#include "score/model/items/Mark.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/render/LineMark.h"
#include "score/render/Nearest.h"
#include "score/render/PageDrawing.h"
#include "score/render/Window.h"

#include <algorithm>
#include <string>

using CvRender::Nearest;
using CvRoutins::IntToRoman;

namespace CvPaint {

namespace {

TPenStyle DashStyle(const TCvItem& Mark)
{
    // The style is a raw byte of the item; a value beyond the last known dash style is drawn
    // solid.
    const int style = Mark.GetU8(MarkBlock::Extra);
    return style <= psDashDotDot ? static_cast<TPenStyle>(style) : psSolid;
}

// The thin pen of the unsmoothed lines; the muting arcs are a little wider.
int ThinPen(const TItemPaint& I, bool Muting = false)
{
    // A full-size staff takes the page's ready-made size; the other cases compute it from device
    // scale, score scale and staff size. At 800, 100 and 50 percent the product is 4000000, giving
    // 2 pixels, or 3 for muting.
    if (!Muting && I.P == 100) return I.PageU(0.5);
    const double product = static_cast<double>(I.C.ScaleX) * I.Score.Scale() * I.P;
    return Nearest(product / (Muting ? 1500000 : 2000000));
}

// A smoothed line of width u(1) in the mark's colour.
void SmoothLine(TItemPaint& I, TColor Color, TPenStyle Style, TPoint A, TPoint B)
{
    // The smoothing state is saved and put back because plain shapes go to this same canvas. The
    // pen isn't restored, so a caller that draws on must set its own.
    const bool antialias = I.Canvas.Antialias();
    I.Canvas.SetAntialias(true);
    I.Canvas.SetPen(TPen{Color, I.U(1), Style, pmCopy});
    Line(I.Canvas, A, B);
    I.Canvas.SetAntialias(antialias);
}

// A dashed line of thickness T as a band of one-pixel lines; returns the
// offset of the last one.
int Band(TItemPaint& I, TColor Color, TPenStyle Style, int X1, int X2, int Y, int T)
{
    I.Canvas.SetPen(TPen{Color, 1, Style, pmCopy});
    // The offsets straddle Y with a slight lean downward: T 2 gives 0 and 1, T 3 gives 0 to 2, T 4
    // gives -1 to 2. The maximum makes sure that a thickness of 0 still draws one line, at offset
    // 1.
    const int first = 1 - T / 2, last = std::max(T - T / 2, first);
    for (int i = first; i <= last; ++i) Line(I.Canvas, {X1, Y + i}, {X2, Y + i});
    return last;
}

// Text with its top half the height of "A" above Y.
void CentredText(TItemPaint& I, int X, int Y, const std::string& Text)
{
    // Measuring "A" instead of the text itself gives all strings of one font the same top, so
    // pieces written one after another line up.
    I.Canvas.TextOut(X, Y - I.Canvas.TextHeight("A") / 2, Text);
}

// In these marks the item's text holds a font name of its own. The item must really be a TCvMark,
// as the cast isn't checked, and the result refers to either string without copying it.
const std::string& FontOf(const TCvItem& Mark, const std::string& Default)
{
    const std::string& own = static_cast<const TCvMark&>(Mark).Text();
    return own.empty() ? Default : own;
}

// Hang and vertical brackets: the rectangle, its bottom dragged in mode 3.
TColor StandingBracket(TItemPaint& I)
{
    I.R = PageDraw::ElementRect(I.C, I.E.Box);
    const TPoint d = I.Drag();
    // Mode 3 stretches the bottom edge here, whereas the shared ApplyDrag would move the top for
    // that number; hence it is handled by hand.
    if (I.Mode() == 1)
        PageDraw::ApplyDrag(I.R, 1, d);
    else if (I.Mode() == 3)
        I.R.Bottom += d.Y;
    const TColor color = I.Colour(static_cast<TColor>(I.Item->GetU32(MarkBlock::Color)),
                                  I.Item->GetU8(MarkBlock::VoiceKey), ctVoice | ctPart | ctPiece);
    // The pen stays on the canvas for the caller, which draws its lines straight after this call.
    I.Canvas.SetPen(TPen{color, I.U(1), psSolid, pmCopy});
    return color;
}

} // namespace

void PaintHang(TItemPaint& I)
{
    StandingBracket(I);
    const int w = I.U(1), G = I.U(3);
    const int L = I.R.Left, T = I.R.Top, B = I.R.Bottom;
    // A non-zero value puts the short leg at the bottom of the stem, zero puts it at the top. The
    // lines are inset by one pen width from the box edges they follow.
    if (I.Item->GetU8(MarkBlock::Value))
        Lines(I.Canvas, {{L + G, B - w}, {L + w, B - w}, {L + w, T}});
    else
        Lines(I.Canvas, {{L + G, T + w}, {L + w, T + w}, {L + w, B}});
    SelectionMarks(I, {{(L + I.R.Right) / 2, B}});
}

void PaintVerticalBracket(TItemPaint& I)
{
    StandingBracket(I);
    const int w = I.U(1), G = I.U(3);
    const int L = I.R.Left, T = I.R.Top, B = I.R.Bottom;
    // One stroke draws the upper leg, the stem and the lower leg, so the corners join. The legs
    // point right and are u(3) long less the inset.
    Lines(I.Canvas, {{L + G, T + w}, {L + w, T + w}, {L + w, B - w}, {L + G, B - w}});
    SelectionMarks(I, {{(L + I.R.Right) / 2, B}});
}

void PaintHorizontalBracket(TItemPaint& I)
{
    const TCvItem& mark = *I.Item;
    // The line model gives the height of the left end as Y0 and the rise to the right end as K.
    // Nothing in this routine fills I.R itself, so its edges are read only after this call.
    const TLineMark m = LineModel(I);
    const int w = I.U(1), O = I.U(2), y0 = m.Y0, K = m.K;
    const int L = I.R.Left, T = I.R.Top, R = I.R.Right, B = I.R.Bottom;
    const bool up = mark.GetU8(MarkBlock::Value) != 0;
    if (I.C.Graphics) {
        const TPenStyle style = DashStyle(mark);
        // With y0 100, O 4 and K 10, the upward form draws its line from 104 to 114 and its legs
        // up to 96 and 106; the other form mirrors this about the slanted axis.
        const int s = up ? 1 : -1; // the side the legs rise from
        SmoothLine(I, m.Color, style, {L + w, y0 - s * O}, {L + w, y0 + s * O});
        SmoothLine(I, m.Color, style, {L + w, y0 + s * O}, {R - w, y0 + K + s * O});
        SmoothLine(I, m.Color, style, {R - w, y0 + K + s * O}, {R - w, y0 + K - s * O});
    } else {
        // Without smoothing the bracket is fitted to the box: it is level, ignores the slope K and
        // is solid whatever the mark's dash style.
        I.Canvas.SetPen(TPen{m.Color, 1, psSolid, pmCopy});
        if (up)
            Lines(I.Canvas, {{L + w, T + w}, {L + w, B - w}, {R - w, B - w}, {R - w, T + w}});
        else
            Lines(I.Canvas, {{L + w, B - w}, {L + w, T + w}, {R - w, T + w}, {R - w, B - w}});
    }
    SelectionMarks(I, {{R, y0 + K}, {R - 6, y0 + K}});
}

void PaintStringNumber(TItemPaint& I)
{
    const TCvItem& mark = *I.Item;
    const TLineMark m = LineModel(I);
    const int w = I.U(1), L = I.R.Left, R = I.R.Right, y0 = m.Y0;
    const int number = mark.GetU8(MarkBlock::Value);
    I.SetFont(I.SymbolFace(mark.GetU8(MarkBlock::FontIndex)), I.F(18), m.Color);
    int glyphWidth = 0;
    // Numbers 1 to 8 map to glyphs 148 to 155. For any other number there is no glyph, the width
    // stays 0 and the line starts at the left edge.
    if (number >= 1 && number <= 8) {
        glyphWidth = I.Canvas.TextWidth(SymbolFont::SymbolText(147 + number));
        I.Glyph(L, y0, 147 + number, I.C.TextQuality);
    }
    // The smoothed line follows the slope and leaves a gap of u(1) after the glyph; the plain band
    // is level at half the box height and starts right at the glyph's end.
    if (LineContinues(I)) {
        if (I.C.Graphics)
            SmoothLine(I, m.Color, DashStyle(mark), {L + glyphWidth + w, y0}, {R - w, y0 + m.K});
        else
            Band(I, m.Color, DashStyle(mark), L + glyphWidth, R - w, (I.R.Top + I.R.Bottom) / 2, ThinPen(I));
    }
    SelectionMarks(I, {{R, y0 + m.K}, {R - 8, y0 + m.K}});
}

void PaintPalmMute(TItemPaint& I)
{
    const TCvItem& mark = *I.Item;
    TLineMark m = LineModel(I);
    const int sub = mark.GetU8(MarkBlock::Value);
    // The muting sign is symmetrical about its letter, so it is kept level by dropping the slope.
    if (sub == 2) m.K = 0;
    const int w = I.U(1), y0 = m.Y0, K = m.K;
    const int L = I.R.Left, T = I.R.Top, R = I.R.Right, B = I.R.Bottom;
    const TPenStyle style = DashStyle(mark);
    const bool continues = LineContinues(I);
    TCanvas& canvas = I.Canvas;
    int tw = 0;
    if (sub == 1) {
        I.SetFont(FontOf(mark, I.Score.TextFont), I.F(8), m.Color);
        CentredText(I, L, y0, "P.M.");
        tw = canvas.TextWidth("P.M.");
    } else if (sub == 2) {
        tw = canvas.TextWidth("M");
        const int x = (L + R - tw) / 2;
        I.SetFont(FontOf(mark, I.Score.TextFont), I.F(8), m.Color);
        CentredText(I, x, y0, "M");
        if (continues) {
            // Two quarter arcs leave a gap for the letter.
            if (I.C.Graphics) {
                // Each arc is a quarter of an ellipse n wide, so it covers n / 2. With L 0, R 100,
                // letter width 16 and w 2, n is 80: the arcs span 0 to 40 and 60 to 100, leaving
                // the letter at 42 to 58 with 2 pixels free on each side.
                const int n = R - L - tw - 2 * w, height = B - T;
                const bool antialias = canvas.Antialias();
                canvas.SetAntialias(true);
                canvas.SetPen(TPen{m.Color, w, style, pmCopy});
                canvas.StrokePath(PageDraw::ArcPath({L, y0, L + n, y0 + height}, 180, 90, false));
                const int left = L + tw + 2 * w;
                canvas.StrokePath(PageDraw::ArcPath({left, y0 + K, left + n, y0 + K + height}, 270, 90, false));
                canvas.SetAntialias(antialias);
            } else {
                canvas.SetPen(TPen{m.Color, ThinPen(I, true), psSolid, pmCopy});
                const int mid = (T + B) / 2;
                // Both plain arcs are cut from one ellipse as wide as the box; the points 8 pen
                // widths to either side of the letter set where the gap opens.
                canvas.Arc(L, mid, R, 2 * B - T, x - 8 * w, T, L, B);
                canvas.Arc(L, mid, R, 2 * B - T, R, B, x + tw + 8 * w, T);
            }
        }
    }
    // Variant 0 has no text and gets its line regardless of continuation, while the lettered form
    // needs LineContinues. Nothing is drawn if the text already reaches the right end.
    if ((sub == 0 || continues) && sub != 2 && L + w + tw < R - w) {
        if (I.C.Graphics) {
            SmoothLine(I, m.Color, style, {L + w + tw, y0}, {R - w, y0 + K});
            SmoothLine(I, m.Color, psSolid, {R - w, y0 + K - 2 * w}, {R - w, y0 + K + 2 * w});
        } else {
            // The band returns the offset of its lowest line; with one added it lengthens the end
            // tick downward, so the tick reaches about as far below the band as above it.
            const int e = Band(I, m.Color, style, L + w + tw, R - w, y0, ThinPen(I)) + 1;
            canvas.SetPen(TPen{m.Color, w, psSolid, pmCopy});
            Line(canvas, {R - w, y0 - 2 * w}, {R - w, y0 + 2 * w + e});
        }
    }
    if (sub == 2)
        SelectionMarks(I, {{R, y0 + K}});
    else
        SelectionMarks(I, {{R, y0 + K}, {R - 8, y0 + K}});
}

void PaintOctaveLine(TItemPaint& I)
{
    const TCvItem& mark = *I.Item;
    const TLineMark m = LineModel(I);
    const int sub = mark.GetU8(MarkBlock::Value);
    const int w = I.U(1), y0 = m.Y0, K = m.K;
    const int L = I.R.Left, T = I.R.Top, R = I.R.Right;
    TCanvas& canvas = I.Canvas;
    I.SetFont(I.Score.TextFont, I.F(6), m.Color, fsItalic);
    // A line below the notes reads "8vb" or "15mb"; the variants past those
    // four shift nothing and read "15ma".
    static const char* const texts[] = {"8va", "8vb", "15ma", "15mb"};
    // The first test keeps the index inside the table, as the variant is a raw byte that can
    // exceed 3.
    const std::string text = sub <= 3 ? texts[sub] : texts[2];
    CentredText(I, L, y0, text);
    // The start of the line is measured while the font is still italic, so it fits the text as
    // drawn; only afterwards is the style cleared.
    const int x = L + canvas.TextWidth(text) + I.PageU(1);
    canvas.SetFontStyle(0);
    if (I.C.Graphics) {
        const TPenStyle style = DashStyle(mark);
        SmoothLine(I, m.Color, style, {x, y0}, {R - w, y0 + K});
        // For the "vb" and "mb" variants the hook turns up, towards notes above the line;
        // otherwise it turns down. With w 2 it is 10 pixels long.
        const int hook = sub == 1 || sub == 3 ? -5 * w : 5 * w;
        SmoothLine(I, m.Color, style, {R - w, y0 + K}, {R - w, y0 + K + hook});
    } else {
        canvas.SetPen(TPen{m.Color, 1, psDot, pmCopy});
        // The dotted line is built from one-pixel strokes that each follow the slope K; with both
        // sizes at 2 the offsets are 0 and 1.
        for (int i = 1 - I.PageU(1) / 2; i <= w - w / 2; ++i) Line(canvas, {x, y0 + i}, {R - w, y0 + K + i});
        canvas.SetPen(TPen{m.Color, w, psSolid, pmCopy});
        if (sub)
            Line(canvas, {R - w, y0 + w / 2}, {R - w, T + w});
        else
            Line(canvas, {R - w, y0 - w / 2}, {R - w, y0 + K - w});
    }
    SelectionMarks(I, {{R, y0 + K}, {R - 6, y0 + K}});
}

void PaintBarre(TItemPaint& I)
{
    const TCvItem& mark = *I.Item;
    const TLineMark m = LineModel(I);
    const int w = I.U(1), O = I.U(2), N = I.U(4), y0 = m.Y0;
    const int R = I.R.Right, B = I.R.Bottom;
    // One byte packs three things: the low four bits choose a fraction, the next three a letter
    // and the top bit an end tick. 0x93 means fraction code 3, which is 1/2, letter 1, which is
    // "B", and a tick.
    const int flags = mark.GetU8(MarkBlock::Flags);
    const std::string& face = FontOf(mark, I.Score.BarreFont);
    TCanvas& canvas = I.Canvas;
    int x = I.R.Left;
    if (const int code = flags & 0x0F) {
        I.SetFont(face, I.F(6), m.Color);
        canvas.SetPen(TPen{m.Color, w, psSolid, pmCopy});
        Line(canvas, {x + w, y0}, {x + N, y0});
        canvas.TextOut(x, y0 - canvas.TextHeight("A"), code == 4 || code == 5 ? "2" : "1");
        // Codes 1 to 5 read 1/6, 1/3, 1/2, 2/3 and 2/6. A higher code has no denominator and shows
        // a "1" over the bar alone.
        const char* denominator = code == 1 || code == 5 ? "6" : code == 2 || code == 4 ? "3" : code == 3 ? "2" : "";
        if (*denominator) canvas.TextOut(x, y0, denominator);
        // The fraction takes the fixed width of its bar plus a gap, so the text after it starts at
        // the same place for every code.
        x += N + O;
    }
    // The font is set again because the fraction, when present, left a smaller size on the canvas.
    I.SetFont(face, I.F(8), m.Color);
    if (const int letter = (flags >> 4) & 7) {
        CentredText(I, x, y0, letter == 1 ? "B" : "C");
        // The width of "B" is used for "C" as well, so the fret number starts at the same place
        // after either letter.
        x += canvas.TextWidth("B");
    }
    const std::string fret = IntToRoman(mark.GetU8(MarkBlock::Value));
    CentredText(I, x, y0, fret);
    x += canvas.TextWidth(fret);
    if (LineContinues(I)) {
        const bool tick = (flags & 0x80) != 0;
        if (I.C.Graphics) {
            SmoothLine(I, m.Color, DashStyle(mark), {x, y0}, {R - w, y0 + m.K});
            if (tick) SmoothLine(I, m.Color, psSolid, {R - w, y0 + m.K}, {R - w, y0 + m.K + 2 * w});
        } else {
            // The tick starts at the band's lowest line, so the two meet, and runs to the bottom
            // of the box; the smoothed one is two pen widths long instead.
            const int last = Band(I, m.Color, DashStyle(mark), x, R - w, y0, ThinPen(I));
            canvas.SetPen(TPen{m.Color, I.PageU(1), psSolid, pmCopy});
            if (tick) Line(canvas, {R - w, y0 + last}, {R - w, B - w});
        }
    }
    SelectionMarks(I, {{R, y0 + m.K}, {R - 8, y0 + m.K}});
}

void PaintHarmonic(TItemPaint& I)
{
    const TCvItem& mark = *I.Item;
    const TLineMark m = LineModel(I);
    const int w = I.U(1), L = I.R.Left, R = I.R.Right, y0 = m.Y0;
    I.SetFont(FontOf(mark, I.Score.HarmonicFont), I.F(9), m.Color);
    // The stored value counts from zero, so 0 is written as the numeral for 1. Bit 0 of the flags
    // leaves out the name in front of it.
    const std::string text = ((mark.GetU8(MarkBlock::Flags) & 1) ? std::string() : I.Score.FlazholetName) +
        IntToRoman(mark.GetU8(MarkBlock::Value) + 1);
    CentredText(I, L, y0, text);
    // The width of the whole text, prefix included, sets where the line begins, so it has to be
    // measured while the harmonic font is still set.
    const int tw = I.Canvas.TextWidth(text);
    if (LineContinues(I)) {
        if (I.C.Graphics)
            SmoothLine(I, m.Color, DashStyle(mark), {L + tw, y0}, {R - w, y0 + m.K});
        else
            Band(I, m.Color, DashStyle(mark), L + tw, R - w, (I.R.Top + I.R.Bottom) / 2, ThinPen(I));
    }
    SelectionMarks(I, {{R, y0 + m.K}, {R - 8, y0 + m.K}});
}

} // namespace CvPaint
