/*
 * Paints small music pictures for buttons: braces and brackets, clefs, key signatures and time
 * signatures, in black or grey. Each painter opens a TStateGuard, so it may change pen, brush,
 * font and alignment freely and return early. The three that show a staff draw it first and put
 * symbols or text over it. Symbols placed by their baseline go through Glyph and TextOutQuality;
 * plain text, the brace and the time signs go straight to TextOut, placed by the top-left corner.
 */
#include "shell/ButtonGlyphs.h"

#include "libraries/Tones.h"
#include "platform/SymbolFont.h"
#include "shell/Routins.h"

#include <array>

namespace ProgramModule {

namespace {

// Symbol codes in the numbering SymbolFont::SymbolText takes; they are not musical values.
constexpr int GClef = 34;
constexpr int FClef = 35;
constexpr int CClef = 36;
constexpr int BraceGlyph = 33;      // "!"
constexpr int CommonTimeGlyph = 39; // "'"
constexpr int CutTimeGlyph = 40;    // "("
constexpr int SharpGlyph = 66;
constexpr int FlatGlyph = 64;

// The painters take their pen, brush and font colours from here, so one Grey flag turns the whole
// picture grey.
TColor PassColor(bool Grey) { return Grey ? clGray : clBlack; }

// Restores the caller's canvas state when the painter returns.
class TStateGuard {
public:
    // Keeps the level SaveDC returned, and the destructor goes back to exactly that one. Copying
    // is deleted because a copy would restore the same level twice.
    explicit TStateGuard(TCanvas& Canvas) : FCanvas(Canvas), FLevel(Canvas.SaveDC()) {}
    ~TStateGuard() { FCanvas.RestoreDC(FLevel); }
    TStateGuard(const TStateGuard&) = delete;
    TStateGuard& operator=(const TStateGuard&) = delete;

private:
    TCanvas& FCanvas;
    int FLevel;
};

void DrawStaff(TCanvas& Canvas, const TRect& R, int FirstLine, bool Grey)
{
    Canvas.SetPen(TPen{PassColor(Grey), 1, psSolid, pmCopy});
    for (int i = 0; i < 5; ++i) {
        const int y = FirstLine + 6 * i;
        Canvas.MoveTo(R.Left + 1, y);
        Canvas.LineTo(R.Right - 1, y);
    }
}

// Starts from the canvas's current font, so fields not set here carry over. Quality is one of
// them; TextOutQuality chooses its own when it draws.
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

// Sets Quality as well, because this text is drawn with Canvas.TextOut and not through
// TextOutQuality.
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

// Draws Text with its baseline at Y, whatever alignment the canvas has, and puts the brush, font
// and alignment back, so it can be called in the middle of other output.
void TextOutQuality(TCanvas& Canvas, int X, int Y, TFontQuality Quality, const std::string& Text)
{
    // The glyph's cell is never painted: it would wipe the staff under it.
    const TBrush brush = Canvas.Brush();
    Canvas.SetBrushStyle(bsClear);
    const TFont old = Canvas.Font();
    // A fresh font with only chosen fields copied: of the style just bold survives, so italics and
    // the caller's escapement do not reach the glyph.
    TFont font;
    font.Name = old.Name;
    font.Height = old.Height;
    font.PixelsPerInch = old.PixelsPerInch;
    font.Style = (old.Style & fsBold) ? fsBold : 0;
    font.Color = old.Color;
    font.Quality = Quality;
    Canvas.SetFont(font);
    // Measured after SetFont, since the ascent must be that of the font being drawn. Taking it
    // from Y turns the baseline into the top edge TextOut needs here.
    const TTextMetric metric = Canvas.GetTextMetrics();
    const TTextAlign align = Canvas.SetTextAlign(taLeft | taTop);
    Canvas.TextOut(X, Y - metric.Ascent, Text);
    Canvas.SetTextAlign(align);
    Canvas.SetFont(old);
    Canvas.SetBrush(brush);
}

// Kind 0 draws the brace from the symbol font, 1 a bracket with slanted tips, 2 a square bracket;
// any other kind draws nothing.
void DrawAccoladeGlyph(TCanvas& Canvas, const TRect& R, bool Grey, int Kind)
{
    TStateGuard guard(Canvas);
    PlainText(Canvas);
    const TColor color = PassColor(Grey);
    const int L = R.Left, T = R.Top, B = R.Bottom;
    if (Kind == 0) {
        TFont font = Canvas.Font();
        font.Name = SymbolFont::SymbolsFamily;
        // The font is twice as high as the room for the brace: a button 44 high gives (44 - 4) * 2
        // = 80.
        font.Height = (R.Height() - 4) * 2;
        font.Style = 0;
        font.Escapement = 0;
        font.Quality = fqAntialiased;
        font.Color = color;
        Canvas.SetFont(font);
        PlainText(Canvas);
        const int ascent = Canvas.GetTextMetrics().Ascent;
        // Text is placed by its top, so taking off the ascent puts the baseline one pixel below
        // the middle: at 23 for a button from 0 to 44.
        Canvas.TextOut(L + 4, (R.Top + R.Bottom) / 2 - ascent + 1, SymbolFont::SymbolText(BraceGlyph));
        return;
    }
    std::vector<TPoint> points;
    // Both outlines return to their first point. Kind 1 encloses a stem from L + 5 to L + 7, which
    // the brush fills; kind 2 runs back along its own path and encloses nothing, so the pen alone
    // makes its lines.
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

// Kinds 1 to 15 select a clef; any other value leaves a bare staff.
void DrawClefGlyph(TCanvas& Canvas, const TRect& R, bool Grey, int ClefKind)
{
    TStateGuard guard(Canvas);
    PlainText(Canvas);
    const int L = R.Left, T = R.Top;
    DrawStaff(Canvas, R, T + 13, Grey);
    UseSymbolFont(Canvas, Grey);
    // The small 8 of kinds 4 to 6; y is its top edge. It replaces the symbol font, so it has to
    // follow the clef glyph.
    auto octave = [&](int y) {
        UseTextFont(Canvas, "Arial", 8, fsItalic, Grey);
        PlainText(Canvas);
        Canvas.TextOut(L + 15, y, "8");
    };
    // The kinds that share a clef differ in the baseline. The C clef sits at T + 13, 19, 25, 30 or
    // 36 (kinds 11, 8, 3, 10 and 9), on or one pixel above the staff lines at T + 13, 19, 25, 31
    // and 37.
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
        Canvas.SetBrush(TBrush{PassColor(Grey), bsSolid});
        // Kind 14 builds a hollow box from four thin bars, the top and bottom ones 2 pixels thick
        // and the sides 1; kind 15 is two upright bars side by side.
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

// Codes 0 to 7 are the number of sharps, 11 to 17 the number of flats plus 10. Code 13 is three
// flats: index 13 - 11 = 2 gives "Es-dur", or "c-moll" when Minor. Any other code gives an empty
// name. The names follow the German usage, where H is B natural and B is B flat.
std::string KeyName(int KeyCode, bool Minor)
{
    static const std::array<const char*, 8> sharpMajor{"C-dur", "G-dur", "D-dur",   "A-dur",
                                                       "E-dur", "H-dur", "Fis-dur", "Cis-dur"};
    static const std::array<const char*, 8> sharpMinor{"a-moll",   "e-moll",   "h-moll",   "fis-moll",
                                                       "cis-moll", "gis-moll", "dis-moll", "ais-moll"};
    static const std::array<const char*, 7> flatMajor{"F-dur",   "B-dur",   "Es-dur", "As-dur",
                                                      "Des-dur", "Ges-dur", "Ces-dur"};
    static const std::array<const char*, 7> flatMinor{"d-moll", "g-moll",  "c-moll", "f-moll",
                                                      "b-moll", "es-moll", "as-moll"};
    if (KeyCode >= 0 && KeyCode <= 7) return Minor ? sharpMinor[KeyCode] : sharpMajor[KeyCode];
    if (KeyCode >= 11 && KeyCode <= 17) return Minor ? flatMinor[KeyCode - 11] : flatMajor[KeyCode - 11];
    return {};
}

void DrawKeySignatureGlyph(TCanvas& Canvas, const TRect& R, bool Grey, int Offset, bool Minor, int KeyCode,
                           const TCvTones* Tones)
{
    // Pixels below the top staff line for each accidental in the order it is added, in steps of 3.
    // Larger is lower: 0 is the top line, 12 the middle line, and -3 lies above the staff.
    static const std::array<int, 7> sharpLifts{0, 9, -3, 6, 15, 3, 12};
    static const std::array<int, 7> flatLifts{12, 3, 15, 6, 18, 9, 21};
    TStateGuard guard(Canvas);
    PlainText(Canvas);
    // The top staff line, with the 24-pixel staff centred in the height: 44 high and Offset 0 give
    // 10. R.Top is not added, so Offset alone carries the vertical origin.
    const int b = Offset + (R.Height() - 24) / 2;
    DrawStaff(Canvas, R, b, Grey);

    std::string name;
    if (KeyCode >= ToneEntry::FirstUserCode) {
        const TCvToneDescription* tone = Tones ? Tones->Get(KeyCode - ToneEntry::FirstUserCode) : nullptr;
        // No tone list or no such entry: just the staff is left on the button.
        if (!tone) return;
        UseSymbolFont(Canvas, Grey);
        for (int i = 0; i < static_cast<int>(ToneEntry::Count); ++i) {
            const uint16_t word = tone->GetEntry(i);
            // A low byte of 0 marks an unused entry. Its column stays empty, because x follows the
            // index i.
            if ((word & 0xFF) == 0) continue;
            // The top four bits count groups of seven steps (7 * 3 = 21 pixels), the next four
            // single steps, both upwards, and the low byte picks the symbol. Word 0x5303 gives b -
            // 105 - 9 + 135 = b + 21 and code 63 + 3 = 66, the sharp.
            Glyph(Canvas, R.Left + 3 + 5 * i, b - (word >> 12) * 21 - ((word >> 8) & 15) * 3 + 135, 63 + (word & 0xFF));
        }
        UseTextFont(Canvas, "Arial", 8, fsItalic, Grey);
        // The text font is chosen before the name is fitted, and the same font draws it below.
        Routins::FitTextWithDots(Canvas, Minor ? tone->MinorName : tone->MajorName, R.Width(), name);
    } else {
        // Codes 8-10, 18, 19 and negative codes are no keys: no accidentals, no name.
        const bool sharps = KeyCode >= 1 && KeyCode <= 7;
        const bool flats = KeyCode >= 11 && KeyCode <= 17;
        if (sharps || flats) {
            UseSymbolFont(Canvas, Grey);
            // Code 13 gives 3 flats, at x offsets 3, 8 and 13 and at b + 12, b + 3 and b + 15.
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
    // Centred in the button, with the top of the text at the bottom staff line.
    Canvas.TextOut(R.Left + (R.Width() - Canvas.TextWidth(name)) / 2, b + 24, name);
}

void DrawTimeSignatureGlyph(TCanvas& Canvas, const TRect& R, bool Grey, int SymbolKind, int TimeSignature)
{
    TStateGuard guard(Canvas);
    PlainText(Canvas);
    DrawStaff(Canvas, R, R.Top + 13, Grey);
    // The signature is packed with the numerator in the second byte and the denominator in the
    // lowest: 0x0304 is 3/4.
    const int numerator = (TimeSignature >> 8) & 0xFF;
    const int denominator = TimeSignature & 0xFF;
    const bool whole = (numerator == 1 && denominator == 1) || (numerator == 2 && denominator == 2) ||
        (numerator == 4 && denominator == 4);
    // Stays 0 when the asked symbol does not suit the measure, and the digits are drawn instead.
    // Kind 1 with 3/4 shows 3 over 4; kind 2 also accepts 1/2 and 2/4.
    int sign = 0;
    if (SymbolKind == 1 && whole)
        sign = CommonTimeGlyph;
    else if (SymbolKind == 2 && (whole || (numerator == 1 && denominator == 2) || (numerator == 2 && denominator == 4)))
        sign = CutTimeGlyph;
    PlainText(Canvas);
    if (sign != 0) {
        UseSymbolFont(Canvas, Grey);
        Canvas.TextOut(R.Left + 2, R.Top - 8, SymbolFont::SymbolText(sign));
        return;
    }
    UseTextFont(Canvas, "Arial", 11, fsBold, Grey);
    const int centre = (R.Left + R.Right) / 2;
    const std::string top = std::to_string(numerator), bottom = std::to_string(denominator);
    // Each number is centred by its own width, so 12 over 8 lines up. The rows are 12 pixels
    // apart, two staff spaces.
    Canvas.TextOut(centre - Canvas.TextWidth(top) / 2, R.Top + 11, top);
    Canvas.TextOut(centre - Canvas.TextWidth(bottom) / 2, R.Top + 23, bottom);
}

} // namespace ProgramModule
