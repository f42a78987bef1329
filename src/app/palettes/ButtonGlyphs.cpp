#include "palettes/ButtonGlyphs.h"

#include "libraries/SymbolDescription.h"
#include "libraries/Tones.h"
#include "palettes/Choosers.h"
#include "platform/SymbolFont.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Arc.h"
#include "score/model/items/Image.h"
#include "score/model/items/Line.h"
#include "score/model/items/Rectangle.h"
#include "score/model/items/Text.h"
#include "services/Routins.h"

#include <array>
#include <cmath>

namespace ProgramModule {

namespace {

// These are character codes in the symbols font, turned into text by SymbolFont::SymbolText; they
// mean nothing in the Arial face used for names and digits.
constexpr int GClef = 34;
constexpr int FClef = 35;
constexpr int CClef = 36;
constexpr int BraceGlyph = 33;      // "!"
constexpr int CommonTimeGlyph = 39; // "'"
constexpr int CutTimeGlyph = 40;    // "("
constexpr int SharpGlyph = 66;
constexpr int FlatGlyph = 64;

TColor PassColor(bool Grey) { return Grey ? clGray : clBlack; }

// Restores the caller's canvas state when the painter returns.
class TStateGuard {
public:
    // The saved level is kept so that the destructor goes back to exactly this state, on an early
    // return as well. Copying is deleted because a second guard with the same level would restore
    // twice.
    explicit TStateGuard(TCanvas& Canvas) : FCanvas(Canvas), FLevel(Canvas.SaveDC()) {}
    ~TStateGuard() { FCanvas.RestoreDC(FLevel); }
    TStateGuard(const TStateGuard&) = delete;
    TStateGuard& operator=(const TStateGuard&) = delete;

private:
    TCanvas& FCanvas;
    int FLevel;
};

// The last line lies 24 pixels below FirstLine, and one step of the scale, from a line to the next
// space, is 3 pixels. The glyph offsets in the callers are built on these two numbers.
void DrawStaff(TCanvas& Canvas, const TRect& R, int FirstLine, bool Grey)
{
    Canvas.SetPen(TPen{PassColor(Grey), 1, psSolid, pmCopy});
    for (int i = 0; i < 5; ++i) {
        const int y = FirstLine + 6 * i;
        Canvas.MoveTo(R.Left + 1, y);
        Canvas.LineTo(R.Right - 1, y);
    }
}

// Works on a copy of the canvas font, so a field not set here, such as Width, carries over from
// whatever font was selected before.
void UseSymbolFont(TCanvas& Canvas, bool Grey)
{
    TFont font = Canvas.Font();
    font.Name = SymbolFont::SymbolsFamily;
    font.PixelsPerInch = 96;
    font.SetSize(16);
    font.Style = 0;
    font.Escapement = 0;
    font.Color = PassColor(Grey);
    Canvas.SetFont(font);
}

void UseTextFont(TCanvas& Canvas, const char* Name, int Points, TFontStyles Style, bool Grey)
{
    TFont font = Canvas.Font();
    font.Name = Name;
    font.SetSize(Points);
    font.Style = Style;
    font.Escapement = 0;
    font.Quality = fqDefault;
    font.Color = PassColor(Grey);
    Canvas.SetFont(font);
}

// Baseline is where the glyph's origin line goes, not the top of its cell. The other text calls in
// the staff painters give the top instead, so the two kinds of y value can't be exchanged.
void Glyph(TCanvas& Canvas, int X, int Baseline, int Code)
{
    TextOutQuality(Canvas, X, Baseline, fqAntialiased, SymbolFont::SymbolText(Code));
}

// Prepares plain text output: transparent, placed by the top-left corner.
void PlainText(TCanvas& Canvas)
{
    Canvas.SetBrushStyle(bsClear);
    Canvas.SetTextAlign(taLeft | taTop);
}

} // namespace

void TextOutQuality(TCanvas& Canvas, int X, int Y, TFontQuality Quality, const std::string& Text)
{
    // The glyph's cell is never painted: it would wipe the staff under it.
    const TBrush brush = Canvas.Brush();
    // The brush, font and alignment changed from here on are put back by hand at the end, so
    // callers can draw glyph after glyph without setting their font again.
    Canvas.SetBrushStyle(bsClear);
    const TFont old = Canvas.Font();
    // Starts from a fresh font and copies only face, height, resolution, boldness and colour.
    // Italic, underline, width and rotation of the canvas font are dropped on purpose of this
    // list, so a field added to TFont is lost here unless it is copied too.
    TFont font;
    font.Name = old.Name;
    font.Height = old.Height;
    font.PixelsPerInch = old.PixelsPerInch;
    font.Style = (old.Style & fsBold) ? fsBold : 0;
    font.Color = old.Color;
    font.Quality = Quality;
    Canvas.SetFont(font);
    // The ascent must be read after SetFont, since it belongs to the new font. TextOut places the
    // top of the cell, so with Y = 36 and an ascent of 20 the text goes out at 16 and its baseline
    // lands on 36.
    const TTextMetric metric = Canvas.GetTextMetrics();
    const TTextAlign align = Canvas.SetTextAlign(taLeft | taTop);
    Canvas.TextOut(X, Y - metric.Ascent, Text);
    Canvas.SetTextAlign(align);
    Canvas.SetFont(old);
    Canvas.SetBrush(brush);
}

void DrawAccoladeGlyph(TCanvas& Canvas, const TRect& R, bool Grey, int Kind)
{
    TStateGuard guard(Canvas);
    PlainText(Canvas);
    const TColor color = PassColor(Grey);
    const int L = R.Left, T = R.Top, B = R.Bottom;
    if (Kind == 0) {
        TFont font = Canvas.Font();
        font.Name = SymbolFont::SymbolsFamily;
        // The brace is one glyph stretched to the button: the font height follows the rectangle,
        // while the width stays at 30. A rectangle 34 pixels high gives (34 - 4) * 2 = 60.
        font.Height = (R.Height() - 4) * 2;
        font.Width = 30;
        font.Style = 0;
        font.Escapement = 0;
        font.Quality = fqAntialiased;
        font.Color = color;
        Canvas.SetFont(font);
        PlainText(Canvas);
        const int ascent = Canvas.GetTextMetrics().Ascent;
        // Subtracting the ascent puts the baseline one pixel below the rectangle's vertical
        // middle, whatever height the font was given.
        Canvas.TextOut(L + 4, (R.Top + R.Bottom) / 2 - ascent + 1, SymbolFont::SymbolText(BraceGlyph));
        return;
    }
    // Each outline runs down the bracket and back up to its start. For kind 1 the way back is 2
    // pixels further right, which leaves a filled spine with pointed tips. For kind 2 it retraces
    // the same points, so the shape has no area and the pen alone makes it visible.
    std::vector<TPoint> points;
    if (Kind == 1)
        points = {{L + 11, T + 2}, {L + 5, T + 4}, {L + 5, B - 4}, {L + 11, B - 2},
                  {L + 7, B - 4},  {L + 7, T + 4}, {L + 11, T + 2}};
    else if (Kind == 2)
        points = {{L + 11, T + 4}, {L + 7, T + 4}, {L + 7, B - 4}, {L + 11, B - 4},
                  {L + 7, B - 4},  {L + 7, T + 4}, {L + 11, T + 4}};
    else
        return;
    Canvas.SetPen(TPen{color, 1, psSolid, pmCopy});
    Canvas.SetBrush(TBrush{color, bsSolid});
    Canvas.Polygon(points);
}

// The staff lines lie at T + 13, 19, 25, 31 and 37, and a clef's baseline picks the line it
// belongs to. The same C clef glyph thus serves kinds 3, 8, 9, 10 and 11: at T + 25 it sits on the
// middle line, at T + 19 on the second from the top.
void DrawClefGlyph(TCanvas& Canvas, const TRect& R, bool Grey, int ClefKind)
{
    TStateGuard guard(Canvas);
    PlainText(Canvas);
    const int L = R.Left, T = R.Top;
    DrawStaff(Canvas, R, T + 13, Grey);
    UseSymbolFont(Canvas, Grey);
    // Leaves the small Arial font selected, so it has to come after the clef glyph. Its y is the
    // top of the figure: T + 4 puts the 8 above the staff, T + 38 just below the last line.
    auto octave = [&](int y) {
        UseTextFont(Canvas, "Arial", 8, fsItalic, Grey);
        PlainText(Canvas);
        Canvas.TextOut(L + 15, y, "8");
    };
    switch (ClefKind) {
    case 1: Glyph(Canvas, L + 3, T + 36, GClef); break;
    case 2: Glyph(Canvas, L + 3, T + 19, FClef); break;
    case 3: Glyph(Canvas, L + 3, T + 25, CClef); break;
    case 4:
        Glyph(Canvas, L + 3, T + 36, GClef);
        octave(T + 4);
        break;
    case 5:
        Glyph(Canvas, L + 3, T + 36, GClef);
        octave(T + 38);
        break;
    case 6:
        Glyph(Canvas, L + 3, T + 19, FClef);
        octave(T + 34);
        break;
    case 7: Glyph(Canvas, L + 3, T + 25, FClef); break;
    case 8: Glyph(Canvas, L + 3, T + 19, CClef); break;
    case 9: Glyph(Canvas, L + 3, T + 36, CClef); break;
    case 10: Glyph(Canvas, L + 3, T + 30, CClef); break;
    case 11: Glyph(Canvas, L + 3, T + 13, CClef); break;
    case 12:
        Glyph(Canvas, L + 2, T + 36, GClef);
        Glyph(Canvas, L + 9, T + 36, GClef);
        break;
    case 13:
        UseTextFont(Canvas, "Arial", 8, fsBold, Grey);
        PlainText(Canvas);
        Canvas.TextOut(L + 3, T + 7, "T");
        Canvas.TextOut(L + 3, T + 18, "A");
        Canvas.TextOut(L + 3, T + 29, "B");
        break;
    case 14:
    case 15: {
        // Both kinds are built from filled bars. Kind 14 is a hollow box with top and bottom bars
        // 2 pixels thick and sides 1 pixel thick; kind 15 is two separate upright bars.
        Canvas.SetBrush(TBrush{PassColor(Grey), bsSolid});
        const std::vector<TRect> bars = ClefKind == 14
            ? std::vector<TRect>{{L + 5, T + 16, L + 11, T + 18},
                                 {L + 5, T + 16, L + 6, T + 35},
                                 {L + 5, T + 33, L + 11, T + 35},
                                 {L + 10, T + 16, L + 11, T + 35}}
            : std::vector<TRect>{{L + 5, T + 20, L + 7, T + 32}, {L + 9, T + 20, L + 11, T + 32}};
        for (const TRect& bar : bars) Canvas.FillRect(bar);
        break;
    }
    default: break;
    }
}

std::string KeyName(int KeyCode, bool Minor) { return Choosers::KeyName(KeyCode, Minor); }

void DrawKeySignatureGlyph(TCanvas& Canvas, const TRect& R, bool Grey, int Offset, bool Minor, int KeyCode,
                           const TCvTones* Tones)
{
    // Baselines counted down from the first staff line, in the order the accidentals are added; 3
    // pixels make one step. The first sharp sits on the top line (0) and the second three steps
    // lower (9), while -3 lies above the staff. The first flat sits on the middle line (12).
    static const std::array<int, 7> sharpLifts{0, 9, -3, 6, 15, 3, 12};
    static const std::array<int, 7> flatLifts{12, 3, 15, 6, 18, 9, 21};
    TStateGuard guard(Canvas);
    PlainText(Canvas);
    // Centres the 24-pixel staff in the height: with a height of 40 and Offset 0 the first line is
    // at 8.
    const int b = Offset + (R.Height() - 24) / 2;
    DrawStaff(Canvas, R, b, Grey);

    std::string name;
    if (KeyCode >= ToneEntry::FirstUserCode) {
        const TCvToneDescription* tone = Tones ? Tones->Get(KeyCode - ToneEntry::FirstUserCode) : nullptr;
        // Without the table or the entry the picture ends here, with the empty staff already
        // drawn.
        if (!tone) return;
        UseSymbolFont(Canvas, Grey);
        for (int i = 0; i < static_cast<int>(ToneEntry::Count); ++i) {
            // The low byte chooses the accidental, with 0 for none; bits 8-11 count steps of 3
            // pixels and bits 12-15 count octaves of 7 steps, or 21 pixels. The word 0x5403 gives
            // b - 105 - 12 + 135 = b + 18, the fourth line, and code 63 + 3 = 66, the sharp. The x
            // position uses i, so an empty entry leaves a gap.
            const uint16_t word = tone->GetEntry(i);
            if ((word & 0xFF) == 0) continue;
            Glyph(Canvas, R.Left + 3 + 5 * i, b - (word >> 12) * 21 - ((word >> 8) & 15) * 3 + 135, 63 + (word & 0xFF));
        }
        UseTextFont(Canvas, "Arial", 8, fsItalic, Grey);
        Routins::FitTextWithDots(Canvas, Minor ? tone->MinorName : tone->MajorName, R.Width(), name);
    } else {
        // Codes 8-10, 18, 19 and negative codes are no keys: no accidentals, no name.
        const bool sharps = KeyCode >= 1 && KeyCode <= 7;
        const bool flats = KeyCode >= 11 && KeyCode <= 17;
        if (sharps || flats) {
            UseSymbolFont(Canvas, Grey);
            // The flat codes start at 11, so code 13 means three flats, taken from lifts 12, 3 and
            // 15. The ranges tested above keep count at 7 or less, the size of both tables.
            const int count = sharps ? KeyCode : KeyCode - 10;
            int x = R.Left + 3;
            for (int i = 0; i < count; ++i) {
                Glyph(Canvas, x, b + (sharps ? sharpLifts[i] : flatLifts[i]), sharps ? SharpGlyph : FlatGlyph);
                x += 5;
            }
        }
        UseTextFont(Canvas, "Arial", 8, fsItalic, Grey);
        name = KeyName(KeyCode, Minor);
    }
    if (name.empty()) return;
    PlainText(Canvas);
    // The width is measured with the small italic font both branches have selected by now, so
    // centring holds only while the name is drawn in that font. Its top is level with the last
    // staff line.
    Canvas.TextOut(R.Left + (R.Width() - Canvas.TextWidth(name)) / 2, b + 24, name);
}

// The sign is a wish and not an order: it is shown only for the fractions listed below. SymbolKind
// 1 with 0x0404 gives the common-time sign, but with 0x0304 it falls through to the digits 3 and
// 4.
void DrawTimeSignatureGlyph(TCanvas& Canvas, const TRect& R, bool Grey, int SymbolKind, int TimeSignature)
{
    TStateGuard guard(Canvas);
    PlainText(Canvas);
    DrawStaff(Canvas, R, R.Top + 13, Grey);
    const int numerator = (TimeSignature >> 8) & 0xFF;
    const int denominator = TimeSignature & 0xFF;
    const bool whole = (numerator == 1 && denominator == 1) || (numerator == 2 && denominator == 2) ||
        (numerator == 4 && denominator == 4);
    int sign = 0;
    if (SymbolKind == 1 && whole)
        sign = CommonTimeGlyph;
    else if (SymbolKind == 2 && (whole || (numerator == 1 && denominator == 2) || (numerator == 2 && denominator == 4)))
        sign = CutTimeGlyph;
    PlainText(Canvas);
    if (sign != 0) {
        UseSymbolFont(Canvas, Grey);
        // Placed by the top of the glyph's cell, unlike the clefs, which go through Glyph and its
        // baseline.
        Canvas.TextOut(R.Left + 2, R.Top - 8, SymbolFont::SymbolText(sign));
        return;
    }
    UseTextFont(Canvas, "Arial", 11, fsBold, Grey);
    const int centre = (R.Left + R.Right) / 2;
    const std::string top = std::to_string(numerator), bottom = std::to_string(denominator);
    // The two rows are 12 pixels apart, which is two staff spaces, so the numerator falls in the
    // upper half of the staff and the denominator in the lower.
    Canvas.TextOut(centre - Canvas.TextWidth(top) / 2, R.Top + 11, top);
    Canvas.TextOut(centre - Canvas.TextWidth(bottom) / 2, R.Top + 23, bottom);
}

namespace {

// A stored coordinate (eighths of a pixel) at Scale percent, in pixels.
int Scaled(int Value, int Scale) { return Value * Scale / 100 / 8; }

// A stored byte outside the enumeration becomes solid instead of being cast to a value the canvas
// has no style for. The brush version does the same with its own range.
TPenStyle PenStyleOf(int Byte) { return Byte >= 0 && Byte <= 4 ? static_cast<TPenStyle>(Byte) : psSolid; }
TBrushStyle BrushStyleOf(int Byte) { return Byte >= 0 && Byte <= 7 ? static_cast<TBrushStyle>(Byte) : bsSolid; }

void DrawSymbolText(TCanvas& Canvas, const TCvText& Text, bool Grey, int Scale)
{
    const int sizeByte = Text.GetU8(TextBlock::FontSize);
    TFont font = Canvas.Font();
    font.Name = Text.FontName().empty() ? "Arial" : Text.FontName();
    // A stored size of 0 stands for 8 points. The division drops the fraction, so 9 points at 50
    // percent become 4.
    font.SetSize((sizeByte == 0 ? 8 : sizeByte) * Scale / 100);
    font.Style = Text.GetU8(TextBlock::FontStyle) & (fsBold | fsItalic | fsUnderline | fsStrikeOut);
    font.Color = Grey ? clGray : static_cast<TColor>(Text.GetU32(TextBlock::Color));
    const int angle = Text.GetU16(TextBlock::Angle);
    // The stored angle is in degrees, the font's escapement in tenths of a degree.
    font.Escapement = angle * 10;
    Canvas.SetFont(font);
    Canvas.SetBrushStyle(bsClear);
    Canvas.SetTextAlign(taLeft | taTop);
    const int x = Scaled(Text.GetI16(TextBlock::X), Scale);
    const int y = Scaled(Text.GetI16(TextBlock::Y), Scale);
    // Bits 4 and 5 hold the alignment: 1 centres each line on x, 2 ends it there, and the other
    // values start it there. Flags of 0x20 therefore mean right-aligned.
    const int alignment = (Text.GetU8(TextBlock::Flags) >> 4) & 3;
    const int step = Canvas.TextHeight("A");
    const double a = angle * M_PI / 180;
    int dy = 0;
    for (const std::string& line : Text.Lines()) {
        const int width = Canvas.TextWidth(line);
        const int dx = alignment == 1 ? -width / 2 : alignment == 2 ? -width : 0;
        // The canvas turns the letters of a line but not the place where the line starts, so the
        // offsets are rotated here. At 90 degrees the second line, with dy equal to one step,
        // moves that far to the right instead of down.
        if (angle == 0)
            Canvas.TextOut(x + dx, y + dy, line);
        else
            Canvas.TextOut(x + static_cast<int>(std::lround(dx * std::cos(a) + dy * std::sin(a))),
                           y + static_cast<int>(std::lround(-dx * std::sin(a) + dy * std::cos(a))), line);
        dy += step;
    }
}

// Unlike the other items, a picture has its coordinates read as whole pixels, without Scaled, and
// takes no grey flag, so it looks the same in both passes and at each scale.
void DrawSymbolPicture(TCanvas& Canvas, const TCvImage& Image)
{
    if (!Image.HasGraphic() || Image.GraphicData().empty()) return;
    const auto& data = Image.GraphicData();
    const int x = Image.GetI16(ImageBlock::X), y = Image.GetI16(ImageBlock::Y);
    const TRect r{x, y, x + Image.GetI16(ImageBlock::Width), y + Image.GetI16(ImageBlock::Height)};
    const uint8_t flags = Image.GetU8(ImageBlock::Flags);
    const TSize natural = PictureSize(data.data(), data.size());
    TRect target;
    // Bit 0x40 stretches the picture to the stored rectangle and wins over 0x80, which centres it
    // at its natural size; with neither it keeps that size at the top-left corner. Centring a
    // picture 10 wide in a rectangle from 0 to 40 gives 15 to 25.
    if (flags & 0x40)
        target = r;
    else if (flags & 0x80)
        target = {(r.Left + r.Right - natural.cx) / 2, (r.Top + r.Bottom - natural.cy) / 2,
                  (r.Left + r.Right + natural.cx) / 2, (r.Top + r.Bottom + natural.cy) / 2};
    else
        target = {r.Left, r.Top, r.Left + natural.cx, r.Top + natural.cy};
    Canvas.StretchDraw(target, data);
}

// An end mark at End of a line whose other end is Other.
void DrawEndMark(TCanvas& Canvas, int Mark, TPoint End, TPoint Other, double A)
{
    // Builds a unit vector from End towards Other. A is an angle between 0 and a right angle, so
    // the direction comes from comparing the coordinates. When both ends coincide the vector is
    // zero and the polygon marks shrink to a single point.
    const double ux = (Other.X > End.X ? 1 : Other.X < End.X ? -1 : 0) * std::cos(A);
    const double uy = (Other.Y > End.Y ? 1 : Other.Y < End.Y ? -1 : 0) * std::sin(A);
    // Turns a distance along the line and one across it into a point. For a line going right from
    // (0, 0), at(10, 3) is (10, 3), which is one rear corner of the arrowhead.
    auto at = [&](double along, double across) {
        return TPoint{End.X + static_cast<int>(std::lround(ux * along - uy * across)),
                      End.Y + static_cast<int>(std::lround(uy * along + ux * across))};
    };
    switch (Mark) {
    case 1: Canvas.Polygon({End, at(10, 3), at(10, -3)}); break;
    case 2: Canvas.Ellipse(End.X - 3, End.Y - 3, End.X + 3, End.Y + 3); break;
    case 3: Canvas.Polygon({End, at(5, 3), at(10, 0), at(5, -3)}); break;
    default: break;
    }
}

void DrawSymbolLine(TCanvas& Canvas, const TCvItem& Line, bool Grey, int Scale)
{
    const TPoint p1{Scaled(Line.GetI16(LineBlock::X1), Scale), Scaled(Line.GetI16(LineBlock::Y1), Scale)};
    const TPoint p2{Scaled(Line.GetI16(LineBlock::X2), Scale), Scaled(Line.GetI16(LineBlock::Y2), Scale)};
    Canvas.SetPen(
        TPen{PassColor(Grey), Line.GetU8(LineBlock::Width), PenStyleOf(Line.GetU8(LineBlock::PenStyle)), pmCopy});
    Canvas.MoveTo(p1.X, p1.Y);
    Canvas.LineTo(p2.X, p2.Y);
    // The marks are outlined with a pen one pixel wide, however thick the line is.
    Canvas.SetPenWidth(1);
    const uint8_t marks = Line.GetU8(LineBlock::Arrows);
    // One byte holds both marks, the start in the high half and the end in the low half: 0x12 puts
    // an arrowhead at p1 and a circle at p2.
    const int startMark = marks >> 4, endMark = marks & 15;
    if (startMark == 0 && endMark == 0) return;
    Canvas.SetBrush(TBrush{Grey ? clGray : static_cast<TColor>(Line.GetU32(LineBlock::Color)), bsSolid});
    // A vertical line is handled apart because its slope would divide by zero.
    const double a = p1.X == p2.X ? M_PI / 2 : std::fabs(std::atan(double(p1.Y - p2.Y) / double(p1.X - p2.X)));
    DrawEndMark(Canvas, startMark, p1, p2, a);
    DrawEndMark(Canvas, endMark, p2, p1, a);
}

void DrawSymbolShape(TCanvas& Canvas, const TCvItem& Item, bool Grey, int Scale)
{
    // Relies on the order of the item kinds: arcs, pies and segments come from ikArc on,
    // rectangles and ellipses before it. The two groups keep their fields at different offsets,
    // hence the pairs below.
    const bool arc = Item.Kind() >= ikArc;
    const size_t X = arc ? ArcBlock::X : RectangleBlock::X;
    // The block stores left, top, width and height as consecutive 16-bit values, which is why the
    // offsets go up by 2. Width and height are scaled on their own and then added to the scaled
    // corner.
    const int x = Scaled(Item.GetI16(X), Scale), y = Scaled(Item.GetI16(X + 2), Scale);
    const TRect r{x, y, x + Scaled(Item.GetI16(X + 4), Scale), y + Scaled(Item.GetI16(X + 6), Scale)};
    const size_t lineColor = arc ? ArcBlock::LineColor : RectangleBlock::LineColor;
    const size_t penStyle = arc ? ArcBlock::PenStyle : RectangleBlock::PenStyle;
    const size_t fillColor = arc ? ArcBlock::FillColor : RectangleBlock::FillColor;
    const size_t fillStyle = arc ? ArcBlock::FillStyle : RectangleBlock::FillStyle;
    Canvas.SetPen(
        TPen{Grey ? clGray : static_cast<TColor>(Item.GetU32(lineColor)), 1, PenStyleOf(Item.GetU8(penStyle)), pmCopy});
    Canvas.SetBrush(
        TBrush{Grey ? clGray : static_cast<TColor>(Item.GetU32(fillColor)), BrushStyleOf(Item.GetU8(fillStyle))});
    if (!arc) {
        if (Item.Kind() == ikRectangle)
            Canvas.Rectangle(r);
        else
            Canvas.Ellipse(r);
        return;
    }
    const int x3 = Scaled(Item.GetI16(ArcBlock::StartX), Scale), y3 = Scaled(Item.GetI16(ArcBlock::StartY), Scale);
    const int x4 = Scaled(Item.GetI16(ArcBlock::EndX), Scale), y4 = Scaled(Item.GetI16(ArcBlock::EndY), Scale);
    if (Item.Kind() == ikArc)
        Canvas.Arc(r.Left, r.Top, r.Right, r.Bottom, x3, y3, x4, y4);
    else if (Item.Kind() == ikPie)
        Canvas.Pie(r.Left, r.Top, r.Right, r.Bottom, x3, y3, x4, y4);
    else
        Canvas.Chord(r.Left, r.Top, r.Right, r.Bottom, x3, y3, x4, y4);
}

} // namespace

// The kind decides which class an item is cast to, so a kind must match the type the list really
// holds. Items painted later cover earlier ones, and unknown kinds are skipped.
void DrawUserSymbol(TCanvas& Canvas, const TCvSymbolDescription& Symbol, bool Grey, int Scale)
{
    TStateGuard guard(Canvas);
    for (const TCvItem* item : Symbol.Items()) {
        switch (item->Kind()) {
        case ikText: DrawSymbolText(Canvas, static_cast<const TCvText&>(*item), Grey, Scale); break;
        case ikImage: DrawSymbolPicture(Canvas, static_cast<const TCvImage&>(*item)); break;
        case ikLine: DrawSymbolLine(Canvas, *item, Grey, Scale); break;
        case ikRectangle:
        case ikEllipse:
        case ikArc:
        case ikPie:
        case ikSegment: DrawSymbolShape(Canvas, *item, Grey, Scale); break;
        default: continue;
        }
        // Lines and shapes may leave a dashed pen behind; the next item starts with a solid one.
        Canvas.SetPenStyle(psSolid);
    }
}

void DrawTupletGlyph(TCanvas& Canvas, const TRect& R, TColor Ink, int Count)
{
    TFont arial;
    arial.Name = "Arial";
    arial.SetSize(8);
    arial.Style = fsBold;
    arial.Color = Ink;
    Canvas.SetFont(arial);
    Canvas.SetBrush({Ink, bsClear});
    const int cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
    const std::string n = std::to_string(Count);
    const int w = Canvas.TextWidth(n), h = Canvas.TextHeight(n);
    Canvas.TextOut(cx - w / 2, cy - h / 2, n);
    // Each hook rises 4 pixels and then runs towards the number, stopping one pixel short of it.
    // In a rectangle from 0 to 26 the hooks stand at 3 and 22, and a number 6 pixels wide ends the
    // arms at 9 and 17.
    Canvas.MoveTo(R.Left + 3, cy + 4), Canvas.LineTo(R.Left + 3, cy), Canvas.LineTo(cx - w / 2 - 1, cy);
    Canvas.MoveTo(R.Right - 4, cy + 4), Canvas.LineTo(R.Right - 4, cy), Canvas.LineTo(cx + w / 2 + 1, cy);
}

void DrawTremoloGlyph(TCanvas& Canvas, const TRect& R, TColor Ink, int Strokes)
{
    Canvas.SetPen({Ink, 2, psSolid});
    // The start is chosen so that the strokes, 4 pixels apart, lie evenly about the middle. Three
    // strokes in a height of 26 start at (26 - 12 + 4) / 2 = 9 and follow at 13 and 17. A count of
    // zero draws nothing.
    for (int i = 0, y = (R.Top + R.Bottom - 4 * Strokes + 4) / 2; i < Strokes; ++i, y += 4) {
        Canvas.MoveTo(R.Left + 6, y + 2);
        Canvas.LineTo(R.Right - 6, y - 2);
    }
}

// Each doubling of the duration from 8 to 256 ticks lowers the character code by one. Any other
// value, 24 as well as 512, gets the last glyph with its own offset.
TDurationGlyph DurationGlyph(int Ticks)
{
    switch (Ticks) {
    case 8: return {48, 5, -17};
    case 16: return {47, 5, -17};
    case 32: return {46, 5, -17};
    case 64: return {45, 5, -17};
    case 128: return {44, 6, -17};
    case 256: return {43, 6, -17};
    default: return {42, 7, -24};
    }
}

void DrawRaisedFace(bool Raised, const TRect& R, const std::function<void(const TRect&, bool Grey)>& Face)
{
    if (!Raised) {
        Face(R, false);
        return;
    }
    // The grey pass has to come first, since the normal pass, 2 pixels up and to the left, is
    // meant to cover it and leave only an edge. Face runs before this method returns, so it may
    // capture the caller's locals by reference.
    Face({R.Left + 1, R.Top + 1, R.Right + 1, R.Bottom + 1}, true);
    Face({R.Left - 1, R.Top - 1, R.Right - 1, R.Bottom - 1}, false);
}

} // namespace ProgramModule
