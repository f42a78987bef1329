/*
 * Checks the painters of palette buttons in two ways. The first tests draw on a TRecordingCanvas
 * and compare the recorded calls, with TFixedFontMetrics giving text sizes that don't depend on
 * installed fonts; Written and StaffLines turn those calls into plain values to compare. The later
 * ones paint through TQtCanvas into a QImage and count or compare pixels, after registering the
 * application fonts. FillSymbol builds the user symbol that serves both ways. The last test drives
 * the main window's own drawing handlers and compares their images with direct calls of
 * DrawStyleButton.
 */
#include "palettes/ButtonGlyphs.h"

#include "controls/ImageList.h"
#include "libraries/SymbolDescription.h"
#include "libraries/Tones.h"
#include "platform/FixedFontMetrics.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtFonts.h"
#include "platform/RecordingCanvas.h"
#include "platform/SymbolFont.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Arc.h"
#include "score/model/items/Image.h"
#include "score/model/items/Line.h"
#include "score/model/items/Rectangle.h"
#include "score/model/items/Text.h"
#include "services/ProgramSettings.h"
#include "services/Routins.h"
#include "shell/ProgramModule.h"

#include <QBuffer>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ButtonGlyphsTestCases {

namespace {

using namespace ProgramModule;

// A text written: where its reference point lies (the baseline for the
// antialiased symbol glyphs, the top-left corner for plain text).
struct TWritten {
    std::string Text;
    int X;
    int Y;

    // Memberwise equality lets a test compare whole vectors of texts in one expectation, order
    // included.
    friend bool operator==(const TWritten&, const TWritten&) = default;
};

// GoogleTest uses this to print a mismatch as text and position instead of raw bytes.
std::ostream& operator<<(std::ostream& s, const TWritten& w)
{
    return s << '"' << w.Text << "\" " << w.X << "," << w.Y;
}

TWritten Sym(int Code, int X, int Baseline) { return {SymbolFont::SymbolText(Code), X, Baseline}; }

// The texts written on the canvas; symbol glyphs written antialiased are
// reported at their baseline.
std::vector<TWritten> Written(const TRecordingCanvas& Canvas, TFixedFontMetrics& Metrics)
{
    std::vector<TWritten> result;
    for (const TCanvasCall* call : Canvas.Find("TextOut")) {
        const bool baseline = call->Font.Quality == fqAntialiased && call->Font.Name == SymbolFont::SymbolsFamily;
        // The recorded y of such a glyph is its top, so the font's ascent is added to get the
        // baseline: a y of 40 with an ascent of 16 is reported as 56. Other text, including
        // symbols that aren't antialiased, keeps its recorded y.
        const int lift = baseline ? Metrics.GetTextMetrics(call->Font).Ascent : 0;
        result.push_back({call->Text, call->Args[0], call->Args[1] + lift});
    }
    return result;
}

// The five staff lines' heights, with the x range of the first.
std::vector<int> StaffLines(const TRecordingCanvas& Canvas, int Left, int Right)
{
    // Any LineTo is taken for a staff line, so this suits glyphs that draw no other lines. Each
    // must be horizontal and run from one pixel inside the left edge to one pixel inside the
    // right. The checks are EXPECT because a fatal ASSERT can't be used in a function that returns
    // a value.
    std::vector<int> ys;
    for (const TCanvasCall* call : Canvas.Find("LineTo")) {
        EXPECT_EQ(call->PenPos.X, Left + 1);
        EXPECT_EQ(call->Args[0], Right - 1);
        EXPECT_EQ(call->PenPos.Y, call->Args[1]);
        ys.push_back(call->Args[1]);
    }
    return ys;
}

TEST(ButtonGlyphs, ClefsStandOnTheirBaselines)
{
    // The rectangle starts away from 0, and Left differs from Top, so a painter that forgets or
    // swaps them fails. The staff is centred in the height: four gaps of 6 take 24 of the 50
    // pixels, which leaves 13 above the first line, at T + 13, and puts the last at T + 37.
    const int L = 10, T = 20;
    const TRect r{L, T, L + 26, T + 50};
    // The clefs share three symbol codes, 34, 35 and 36, and differ in baseline or in an added "8"
    // above or below. Code 36, for instance, appears at five heights from T + 13 to T + 36. Kinds
    // outside 1 to 15 still get their staff but nothing on it.
    struct {
        int Kind;
        std::vector<TWritten> Texts;
        int Bars;
    } cases[] = {
        {1, {Sym(34, L + 3, T + 36)}, 0},
        {2, {Sym(35, L + 3, T + 19)}, 0},
        {3, {Sym(36, L + 3, T + 25)}, 0},
        {4, {Sym(34, L + 3, T + 36), {"8", L + 15, T + 4}}, 0},
        {5, {Sym(34, L + 3, T + 36), {"8", L + 15, T + 38}}, 0},
        {6, {Sym(35, L + 3, T + 19), {"8", L + 15, T + 34}}, 0},
        {7, {Sym(35, L + 3, T + 25)}, 0},
        {8, {Sym(36, L + 3, T + 19)}, 0},
        {9, {Sym(36, L + 3, T + 36)}, 0},
        {10, {Sym(36, L + 3, T + 30)}, 0},
        {11, {Sym(36, L + 3, T + 13)}, 0},
        {12, {Sym(34, L + 2, T + 36), Sym(34, L + 9, T + 36)}, 0},
        {13, {{"T", L + 3, T + 7}, {"A", L + 3, T + 18}, {"B", L + 3, T + 29}}, 0},
        {14, {}, 4},
        {15, {}, 2},
        {0, {}, 0},
        {16, {}, 0},
        {-1, {}, 0},
    };
    for (const auto& c : cases) {
        // A fresh canvas for each case keeps the calls of one kind out of the counts of the next.
        TFixedFontMetrics metrics;
        TRecordingCanvas canvas(&metrics);
        DrawClefGlyph(canvas, r, false, c.Kind);
        EXPECT_EQ(StaffLines(canvas, r.Left, r.Right), (std::vector<int>{T + 13, T + 19, T + 25, T + 31, T + 37}))
            << c.Kind;
        EXPECT_EQ(Written(canvas, metrics), c.Texts) << c.Kind;
        EXPECT_EQ(canvas.Find("FillRect").size(), static_cast<size_t>(c.Bars)) << c.Kind;
        for (const TCanvasCall* call : canvas.Find("TextOut")) {
            if (call->Font.Name == SymbolFont::SymbolsFamily) {
                EXPECT_EQ(call->Font.Height, -21) << c.Kind; // 16 points at 96 pixels per inch
                EXPECT_EQ(call->Font.Quality, fqAntialiased) << c.Kind;
            } else {
                EXPECT_EQ(call->Font.Style, c.Kind == 13 ? fsBold : fsItalic) << c.Kind;
                EXPECT_NE(call->Brush.Style, bsSolid) << "plain text is transparent";
            }
        }
    }
    // Kind 14: the tab bars in the pen colour.
    TRecordingCanvas canvas;
    // No metrics are needed here, as this kind writes no text. The second bar checked below is one
    // pixel wide and, from T + 16 to T + 35, stays within the staff's T + 13 to T + 37.
    DrawClefGlyph(canvas, r, false, 14);
    const auto bars = canvas.Find("FillRect");
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_EQ(bars[1]->Args, (std::vector<int>{L + 5, T + 16, L + 6, T + 35}));
    EXPECT_EQ(bars[1]->Brush.Color, clBlack);
}

TEST(ButtonGlyphs, KeySignaturesAccidentalsAndNames)
{
    const TRect r{0, 0, 40, 60};
    // The height of the first staff line: the 24-pixel staff is centred in 60 and then moved down
    // by the offset, 4 + 18 = 22, so the last line lies at 46.
    const int offset = 4, b = offset + (60 - 24) / 2;
    // The codes tested from 1 to 7 give that many sharps, and those from 11 to 17 give the code
    // less 10 as flats: 13 writes three. Lifts grow downwards in steps of 3, half a line gap, so 0
    // is the first staff line and -3 lies above it. Codes 8 to 10, 18 and -3 leave the staff bare
    // and unnamed.
    struct {
        int Code;
        bool Minor;
        std::vector<int> Lifts; // baselines less b, one per accidental
        const char* Name;
    } cases[] = {
        {0, false, {}, "C-dur"},
        {0, true, {}, "a-moll"},
        {3, false, {0, 9, -3}, "A-dur"},
        {7, true, {0, 9, -3, 6, 15, 3, 12}, "ais-moll"},
        {11, false, {12}, "F-dur"},
        {17, false, {12, 3, 15, 6, 18, 9, 21}, "Ces-dur"},
        {13, true, {12, 3, 15}, "c-moll"},
        {8, false, {}, ""},
        {9, true, {}, ""},
        {10, false, {}, ""},
        {18, false, {}, ""},
        {-3, false, {}, ""},
    };
    for (const auto& c : cases) {
        TFixedFontMetrics metrics;
        TRecordingCanvas canvas(&metrics);
        DrawKeySignatureGlyph(canvas, r, false, offset, c.Minor, c.Code, nullptr);
        EXPECT_EQ(StaffLines(canvas, 0, 40), (std::vector<int>{b, b + 6, b + 12, b + 18, b + 24})) << c.Code;
        std::vector<TWritten> expected;
        // For codes without accidentals the choice makes no difference, since the loop below has
        // nothing to add.
        const int glyph = c.Code < 11 ? 66 : 64;
        for (size_t i = 0; i < c.Lifts.size(); ++i)
            expected.push_back(Sym(glyph, 3 + 5 * static_cast<int>(i), b + c.Lifts[i]));
        // A case with an empty name expects no text call for it, not a call that writes an empty
        // string.
        if (*c.Name) {
            TFont italic;
            italic.Name = "Arial";
            italic.SetSize(8);
            // The name is centred by its measured width, so a width of 30 in the 40 pixels gives x
            // 5. Its top, not its baseline, lies at the last staff line, because Written leaves
            // plain text at its recorded y.
            expected.push_back({c.Name, (40 - metrics.TextWidth(italic, c.Name)) / 2, b + 24});
        }
        EXPECT_EQ(Written(canvas, metrics), expected) << c.Code;
    }
    // The name is centred in a rectangle that does not start at 0.
    TFixedFontMetrics metrics;
    TRecordingCanvas canvas(&metrics);
    DrawKeySignatureGlyph(canvas, TRect{100, 0, 140, 60}, false, 0, false, 0, nullptr);
    const TCanvasCall* name = canvas.Find("TextOut").back();
    EXPECT_EQ(name->Args[0], 100 + (40 - metrics.TextWidth(name->Font, "C-dur")) / 2);
}

TEST(ButtonGlyphs, UserKeySignaturesComeFromTheLibrary)
{
    TCvTones tones;
    TCvToneDescription* tone = tones.Add();
    tone->MajorName = "Mixed major key with a long name";
    tone->MinorName = "mx";
    // Entry 1 stays unset between the two accidentals, which shows that an entry's index sets its
    // x: entry 0 stands at 3 and entry 2 at 3 + 2 * 5 = 13, with the gap kept.
    tone->SetEntry(0, ToneEntry::Make(3, 3, 4)); // sharp
    tone->SetEntry(2, ToneEntry::Make(1, 6, 3)); // flat
    const TRect r{0, 0, 40, 60};
    const int b = 0 + (60 - 24) / 2;
    // User codes start at 20, the library's first entry, so with a single entry 21 is already out
    // of range. Heights go up by 3 pixels per step and 21, seven steps, per octave: with b at 18
    // the sharp comes to 18 - 84 - 9 + 135 = 60 and the flat to 18 - 63 - 18 + 135 = 72.
    struct {
        int Code;
        bool Minor;
        std::vector<TWritten> Accidentals;
    } cases[] = {
        {20, true, {Sym(66, 3, b - 4 * 21 - 3 * 3 + 135), Sym(64, 13, b - 3 * 21 - 6 * 3 + 135)}},
        {21, false, {}}, // beyond the library: the staff only
    };
    for (const auto& c : cases) {
        TFixedFontMetrics metrics;
        TRecordingCanvas canvas(&metrics);
        DrawKeySignatureGlyph(canvas, r, false, 0, c.Minor, c.Code, &tones);
        EXPECT_EQ(canvas.Find("LineTo").size(), 5u) << c.Code;
        std::vector<TWritten> written = Written(canvas, metrics);
        // The name is written last. It is checked by its text and taken off, so that the rest can
        // be compared with the accidentals alone.
        if (c.Code == 20) {
            ASSERT_EQ(written.size(), 3u);
            EXPECT_EQ(written.back().Text, "mx");
            written.pop_back();
        }
        EXPECT_EQ(written, c.Accidentals) << c.Code;
    }
    // The major name is cut with dots to the rectangle's width.
    TFixedFontMetrics metrics;
    TRecordingCanvas canvas(&metrics);
    DrawKeySignatureGlyph(canvas, r, false, 0, false, 20, &tones);
    const TCanvasCall* name = canvas.Find("TextOut").back();
    // The expected text comes from the same cutting routine, given the rectangle's width of 40.
    // The size check after it proves that the name really was shortened; without it, two uncut
    // names would also compare equal.
    std::string cut;
    Routins::FitTextWithDots(canvas, tone->MajorName, 40, cut);
    EXPECT_EQ(name->Text, cut);
    EXPECT_LT(cut.size(), tone->MajorName.size());
    // Without a library a user code draws the staff alone.
    TRecordingCanvas bare(&metrics);
    DrawKeySignatureGlyph(bare, r, false, 0, false, 20, nullptr);
    EXPECT_TRUE(bare.Find("TextOut").empty());
}

TEST(ButtonGlyphs, TimeSignaturesAsSignsOrFigures)
{
    const TRect r{2, 3, 32, 53};
    // The upper figure sits in the bits above the low byte and the lower figure in the low byte,
    // so 3/4 is 3 * 256 + 4 = 772.
    auto ts = [](int n, int d) { return n << 8 | d; };
    // A sign replaces the figures only where the value suits it. Kind 1 takes 4/4 and 2/2 but
    // writes 3/4 and 2/4 out; kind 2 takes 2/4, 1/2 and 4/4 but writes out 3/8. Kind 0 writes
    // figures even for 4/4.
    struct {
        int SymbolKind;
        int Value;
        std::vector<std::string> Texts;
    } cases[] = {
        {1, ts(4, 4), {SymbolFont::SymbolText(39)}},
        {1, ts(2, 2), {SymbolFont::SymbolText(39)}},
        {1, ts(3, 4), {"3", "4"}},
        {1, ts(2, 4), {"2", "4"}},
        {2, ts(2, 4), {SymbolFont::SymbolText(40)}},
        {2, ts(1, 2), {SymbolFont::SymbolText(40)}},
        {2, ts(4, 4), {SymbolFont::SymbolText(40)}},
        {2, ts(3, 8), {"3", "8"}},
        {0, ts(4, 4), {"4", "4"}},
        {0, ts(12, 16), {"12", "16"}},
    };
    for (const auto& c : cases) {
        TFixedFontMetrics metrics;
        TRecordingCanvas canvas(&metrics);
        DrawTimeSignatureGlyph(canvas, r, false, c.SymbolKind, c.Value);
        EXPECT_EQ(canvas.Find("LineTo").size(), 5u);
        const auto texts = canvas.Find("TextOut");
        // This has to be fatal, as the loop below uses one index for both lists.
        ASSERT_EQ(texts.size(), c.Texts.size()) << c.SymbolKind << " " << c.Value;
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i]->Text, c.Texts[i]);
            EXPECT_NE(texts[i]->Font.Quality, fqAntialiased);
            EXPECT_EQ(texts[i]->TextAlign, taLeft | taTop);
        }
        // A single text is the sign, placed from the rectangle's corner; two texts are the
        // figures, one above the other.
        if (texts.size() == 1) {
            EXPECT_EQ(texts[0]->Args, (std::vector<int>{r.Left + 2, r.Top - 8}));
            EXPECT_EQ(texts[0]->Font.Name, SymbolFont::SymbolsFamily);
        } else {
            for (size_t i = 0; i < 2; ++i) {
                const int width = metrics.TextWidth(texts[i]->Font, texts[i]->Text);
                // 17 is the middle of the rectangle, (2 + 32) / 2, so a figure 10 pixels wide
                // starts at 12. The tops lie at 3 + 11 = 14 and 3 + 23 = 26.
                EXPECT_EQ(texts[i]->Args, (std::vector<int>{17 - width / 2, r.Top + (i == 0 ? 11 : 23)}));
                EXPECT_EQ(texts[i]->Font.Style, fsBold);
                // Negative heights give the size of the characters: 11 points at 96 pixels per
                // inch are 14.67, which MulDiv rounds to 15, hence -15.
                EXPECT_EQ(texts[i]->Font.Height, -MulDiv(11, texts[i]->Font.PixelsPerInch, 72));
            }
        }
    }
}

TEST(ButtonGlyphs, AccoladesAndTheGreyPass)
{
    const TRect r{5, 7, 25, 57};
    const int L = 5, T = 7, B = 57;
    // Both outlines end on their starting point. Kind 1 goes down along L + 5 and back up along L
    // + 7, which gives a filled stem 2 pixels wide with pointed ends. Kind 2 returns by the way it
    // came and encloses no area, so it is the pen that makes it visible.
    struct {
        int Kind;
        std::vector<TPoint> Points;
    } brackets[] = {
        {1,
         {{L + 11, T + 2},
          {L + 5, T + 4},
          {L + 5, B - 4},
          {L + 11, B - 2},
          {L + 7, B - 4},
          {L + 7, T + 4},
          {L + 11, T + 2}}},
        {2,
         {{L + 11, T + 4},
          {L + 7, T + 4},
          {L + 7, B - 4},
          {L + 11, B - 4},
          {L + 7, B - 4},
          {L + 7, T + 4},
          {L + 11, T + 4}}},
    };
    for (bool grey : {false, true}) {
        const TColor color = grey ? clGray : clBlack;
        for (const auto& c : brackets) {
            TRecordingCanvas canvas;
            DrawAccoladeGlyph(canvas, r, grey, c.Kind);
            const auto polygons = canvas.Find("Polygon");
            ASSERT_EQ(polygons.size(), 1u);
            EXPECT_EQ(polygons[0]->Points, c.Points) << c.Kind;
            EXPECT_EQ(polygons[0]->Pen.Color, color);
            EXPECT_EQ(polygons[0]->Brush.Color, color);
            EXPECT_EQ(polygons[0]->Brush.Style, bsSolid);
        }
        // Declared ahead of the canvases that hold a pointer to it, here and in the painter loop,
        // so it outlives them.
        TFixedFontMetrics metrics;
        TRecordingCanvas brace(&metrics);
        DrawAccoladeGlyph(brace, r, grey, 0);
        const auto texts = brace.Find("TextOut");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->Text, SymbolFont::SymbolText(33));
        // The height is twice the rectangle's less 4, so 92 here, and positive, unlike the
        // negative heights of the other glyphs. The explicit width of 30 makes the face narrower
        // or wider than its own proportions.
        EXPECT_EQ(texts[0]->Font.Height, (50 - 4) * 2);
        EXPECT_EQ(texts[0]->Font.Width, 30);
        EXPECT_EQ(texts[0]->Font.Quality, fqAntialiased);
        EXPECT_EQ(texts[0]->Font.Color, color);
        const int ascent = metrics.GetTextMetrics(texts[0]->Font).Ascent;
        // The ascent is subtracted to put the baseline one pixel below the rectangle's middle, (7
        // + 57) / 2 + 1 = 33, whatever the ascent of the font.
        EXPECT_EQ(texts[0]->Args, (std::vector<int>{L + 4, (T + B) / 2 - ascent + 1}));

        // Every mark of every painter takes the pass's colour, and the caller's
        // canvas state comes back unchanged.
        const std::vector<std::function<void(TCanvas&)>> painters = {
            [&](TCanvas& C) { DrawClefGlyph(C, r, grey, 4); },
            [&](TCanvas& C) { DrawClefGlyph(C, r, grey, 14); },
            [&](TCanvas& C) { DrawClefGlyph(C, r, grey, 13); },
            [&](TCanvas& C) { DrawKeySignatureGlyph(C, r, grey, 0, true, 14, nullptr); },
            [&](TCanvas& C) { DrawTimeSignatureGlyph(C, r, grey, 1, 3 << 8 | 4); },
            [&](TCanvas& C) { DrawTimeSignatureGlyph(C, r, grey, 2, 2 << 8 | 2); },
        };
        for (size_t i = 0; i < painters.size(); ++i) {
            TRecordingCanvas canvas(&metrics);
            // A font and a brush colour unlike those the glyphs use make a leftover setting
            // visible when the state is compared afterwards.
            canvas.SetFontName("Caller font");
            canvas.SetBrushColor(clRed);
            const TFont font = canvas.Font();
            const TBrush brush = canvas.Brush();
            painters[i](canvas);
            // Each kind of call is checked for the attribute that colours it: the pen for lines,
            // the font for texts and the brush for filled bars.
            for (const TCanvasCall& call : canvas.Calls()) {
                if (call.Name == "LineTo") {
                    EXPECT_EQ(call.Pen.Color, color) << i;
                }
                if (call.Name == "TextOut") {
                    EXPECT_EQ(call.Font.Color, color) << i;
                    EXPECT_EQ(call.Brush.Style, bsClear) << i << ": text must not wipe the staff";
                }
                if (call.Name == "FillRect") {
                    EXPECT_EQ(call.Brush.Color, color) << i;
                }
            }
            EXPECT_EQ(canvas.Font(), font) << i;
            EXPECT_EQ(canvas.Brush(), brush) << i;
            // A level of 0 means that each save made by the painter was matched by a restore.
            EXPECT_EQ(canvas.SaveLevel(), 0) << i;
        }
    }
}

// A small symbol: a text, a picture, a line with an arrow head at its end and a
// dot at its start, a filled rectangle, an ellipse and a pie (coordinates in eighths).
void FillSymbol(TCvSymbolDescription& Symbol)
{
    // At full size the text's anchor is 160 / 8 = 20 pixels across and 16 / 8 = 2 down. Being
    // centred, its lines spread to both sides of x 20.
    auto* text = new TCvText(&Symbol);
    text->PutI16(TextBlock::X, 160);
    text->PutI16(TextBlock::Y, 16);
    text->PutU8(TextBlock::FontSize, 12);
    text->PutU8(TextBlock::Flags, 1 << 4); // centred
    text->PutU32(TextBlock::Color, clBlue);
    text->Lines() = {"Ab", "Cde"};
    Symbol.AddItem(text);

    // The picture is encoded as a BMP file in memory, because the image item takes the bytes of a
    // file and not pixels. It is 6 x 4, while the item below stores 10 x 8, so the tests can tell
    // which of the two sizes the painter uses. The item's position is in whole pixels, not in
    // eighths.
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    auto* image = new TCvImage(&Symbol);
    image->PutI16(ImageBlock::X, 30);
    image->PutI16(ImageBlock::Y, 2);
    image->PutI16(ImageBlock::Width, 10);
    image->PutI16(ImageBlock::Height, 8);
    image->SetGraphic(gcBitmap, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    Symbol.AddItem(image);

    auto* line = new TCvLine(&Symbol);
    line->PutI16(LineBlock::X1, 16);
    line->PutI16(LineBlock::Y1, 320);
    line->PutI16(LineBlock::X2, 336);
    line->PutI16(LineBlock::Y2, 320);
    line->PutU8(LineBlock::Arrows, 0x21); // a dot at the start, an arrow head at the end
    line->PutU8(LineBlock::Width, 2);
    line->PutU8(LineBlock::PenStyle, psDash);
    line->PutU32(LineBlock::Color, clRed);
    Symbol.AddItem(line);

    auto* rectangle = new TCvRectangle(&Symbol);
    rectangle->PutI16(RectangleBlock::X, 160);
    rectangle->PutI16(RectangleBlock::Y, 160);
    rectangle->PutI16(RectangleBlock::Width, 96);
    rectangle->PutI16(RectangleBlock::Height, 64);
    rectangle->PutU32(RectangleBlock::LineColor, clBlack);
    rectangle->PutU32(RectangleBlock::FillColor, clLime);
    rectangle->PutU8(RectangleBlock::FillStyle, bsSolid);
    Symbol.AddItem(rectangle);

    // An ellipse is a rectangle item with another kind, so it uses the same block fields. Its
    // clear fill leaves just the dotted outline.
    auto* ellipse = new TCvRectangle(&Symbol);
    ellipse->SetKind(ikEllipse);
    ellipse->PutI16(RectangleBlock::X, 16);
    ellipse->PutI16(RectangleBlock::Y, 160);
    ellipse->PutI16(RectangleBlock::Width, 96);
    ellipse->PutI16(RectangleBlock::Height, 96);
    ellipse->PutU8(RectangleBlock::PenStyle, psDot);
    ellipse->PutU8(RectangleBlock::FillStyle, bsClear);
    Symbol.AddItem(ellipse);

    auto* pie = new TCvArc(&Symbol);
    // The pie's pen style is left unset right after a dotted ellipse, so a style carried over from
    // one item to the next would show. Its box runs from (34, 20) to (46, 32) in pixels; the start
    // point is the middle of the right side and the end point the middle of the top.
    pie->SetKind(ikPie);
    pie->PutI16(ArcBlock::X, 272);
    pie->PutI16(ArcBlock::Y, 160);
    pie->PutI16(ArcBlock::Width, 96);
    pie->PutI16(ArcBlock::Height, 96);
    pie->PutI16(ArcBlock::StartX, 368);
    pie->PutI16(ArcBlock::StartY, 208);
    pie->PutI16(ArcBlock::EndX, 320);
    pie->PutI16(ArcBlock::EndY, 160);
    pie->PutU32(ArcBlock::FillColor, clBlue);
    Symbol.AddItem(pie);
}

TEST(ButtonGlyphs, UserSymbolsScaleAllButTheirPictures)
{
    TCvSymbolDescription symbol;
    FillSymbol(symbol);
    for (int scale : {100, 50}) {
        // Multiplies before dividing, since scale / 100 alone would be 0 at 50 percent. The
        // coordinates passed in are multiples of 16, so they come out whole at both scales: 336
        // gives 42 and 21.
        auto px = [&](int eighths) { return eighths * scale / 100 / 8; };
        TFixedFontMetrics metrics;
        TRecordingCanvas canvas(&metrics);
        DrawUserSymbol(canvas, symbol, false, scale);
        const auto texts = canvas.Find("TextOut");
        ASSERT_EQ(texts.size(), 2u) << scale;
        // The point size is scaled first and then turned into pixels: 12 points stay 12 at full
        // size and become 6 at half, which at 96 pixels per inch are heights of -16 and -8.
        EXPECT_EQ(texts[0]->Font.Height, -MulDiv(12 * scale / 100, texts[0]->Font.PixelsPerInch, 72)) << scale;
        EXPECT_EQ(texts[0]->Font.Color, clBlue);
        EXPECT_EQ(texts[0]->Brush.Style, bsClear);
        // The line step is the height of the scaled font, so the second line moves closer to the
        // first as the symbol shrinks.
        const int step = metrics.GetTextMetrics(texts[0]->Font).Height;
        for (size_t i = 0; i < 2; ++i) {
            const int width = metrics.TextWidth(texts[i]->Font, texts[i]->Text);
            EXPECT_EQ(texts[i]->Args, (std::vector<int>{px(160) - width / 2, px(16) + static_cast<int>(i) * step}))
                << scale << " line " << i;
        }
        const auto pictures = canvas.Find("StretchDraw");
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(pictures[0]->Args, (std::vector<int>{30, 2, 36, 6})) << "natural size at the stored place";

        const auto lines = canvas.Find("LineTo");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]->PenPos, (TPoint{px(16), px(320)}));
        EXPECT_EQ(lines[0]->Args, (std::vector<int>{px(336), px(320)}));
        EXPECT_EQ(lines[0]->Pen.Width, 2);
        // The line itself is expected in black although the item stores red; the stored colour is
        // checked in the start dot's brush below.
        EXPECT_EQ(lines[0]->Pen.Color, clBlack);
        EXPECT_EQ(lines[0]->Pen.Style, psDash);
        // The start dot and the end's arrow head pointing back along the line.
        const auto dots = canvas.Find("Ellipse");
        // One ellipse is the line's start dot and the other the ellipse item, which was added
        // after the line and so comes second.
        ASSERT_EQ(dots.size(), 2u);
        EXPECT_EQ(dots[0]->Args, (std::vector<int>{px(16) - 3, px(320) - 3, px(16) + 3, px(320) + 3}));
        EXPECT_EQ(dots[0]->Brush.Color, clRed);
        const auto polygons = canvas.Find("Polygon");
        ASSERT_EQ(polygons.size(), 1u);
        // The head is 10 pixels long and 6 wide at both scales, as is the dot with its radius of
        // 3; only the points they are attached to scale. The line runs to the right, so the head's
        // back corners lie at ex - 10.
        const int ex = px(336), ey = px(320);
        EXPECT_EQ(polygons[0]->Points, (std::vector<TPoint>{{ex, ey}, {ex - 10, ey - 3}, {ex - 10, ey + 3}}));
        // The head is outlined with a pen of width 1, although the line itself has width 2.
        EXPECT_EQ(polygons[0]->Pen.Width, 1);

        const auto rectangles = canvas.Find("Rectangle");
        ASSERT_EQ(rectangles.size(), 1u);
        EXPECT_EQ(rectangles[0]->Args, (std::vector<int>{px(160), px(160), px(160) + px(96), px(160) + px(64)}));
        EXPECT_EQ(rectangles[0]->Brush.Color, clLime);
        EXPECT_EQ(dots[1]->Pen.Style, psDot);
        EXPECT_EQ(dots[1]->Brush.Style, bsClear);
        const auto pies = canvas.Find("Pie");
        ASSERT_EQ(pies.size(), 1u);
        EXPECT_EQ(pies[0]->Args,
                  (std::vector<int>{px(272), px(160), px(272) + px(96), px(160) + px(96), px(368), px(208), px(320),
                                    px(160)}));
        EXPECT_EQ(pies[0]->Pen.Style, psSolid) << "the dotted ellipse's pen style does not carry over";
        // The pen must also be solid once the symbol is finished, so the dashed line and the
        // dotted ellipse leave nothing behind for the caller.
        EXPECT_EQ(canvas.Pen().Style, psSolid);
    }
    // The grey pass draws every mark in grey.
    TRecordingCanvas grey;
    DrawUserSymbol(grey, symbol, true, 100);
    // The item colours blue, red, lime and black must all give way to grey. The ellipse isn't
    // checked for a brush colour, because its fill is clear.
    for (const TCanvasCall& call : grey.Calls()) {
        if (call.Name == "TextOut") {
            EXPECT_EQ(call.Font.Color, clGray);
        }
        if (call.Name == "Rectangle" || call.Name == "Pie" || call.Name == "Polygon") {
            EXPECT_EQ(call.Brush.Color, clGray) << call.Name;
        }
        if (call.Name == "LineTo" || call.Name == "Rectangle") {
            EXPECT_EQ(call.Pen.Color, clGray) << call.Name;
        }
    }
}

// Dark pixels of an image within a rectangle.
int Ink(const QImage& Image, const QRect& R)
{
    // The bottom and right of a QRect are inclusive, hence the <= in the loops. With the limit at
    // 128, the mid-grey of a shadow, exactly 128, doesn't count as ink.
    int n = 0;
    for (int y = R.top(); y <= R.bottom(); ++y)
        for (int x = R.left(); x <= R.right(); ++x)
            if (qGray(Image.pixel(x, y)) < 128) ++n;
    return n;
}

TEST(ButtonGlyphs, Pictures)
{
    RegisterApplicationFonts();
    // Buttons of 28 x 50: a brace, the G clef, A major, 2/4 as the cut-time
    // sign, 3/4 in figures; the second row drawn raised (grey pass at +1, +1,
    // then the normal pass at -1, -1).
    const int W = 28, H = 50;
    QImage image(5 * W, 2 * H, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it must be filled before anything is drawn or
    // counted.
    image.fill(Qt::white);
    {
        TQtCanvas canvas(&image);
        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 5; ++col) {
                const TRect place{col * W, row * H, (col + 1) * W, (row + 1) * H};
                auto draw = [&](const TRect& R, bool Grey) {
                    switch (col) {
                    case 0: DrawAccoladeGlyph(canvas, R, Grey, 0); break;
                    case 1: DrawClefGlyph(canvas, R, Grey, 1); break;
                    case 2: DrawKeySignatureGlyph(canvas, R, Grey, R.Top - 4, false, 3, nullptr); break;
                    case 3: DrawTimeSignatureGlyph(canvas, R, Grey, 2, 2 << 8 | 4); break;
                    default: DrawTimeSignatureGlyph(canvas, R, Grey, 1, 3 << 8 | 4); break;
                    }
                };
                // The grey pass comes first so that the black glyph covers it where the two
                // overlap. In the reverse order the shadow would lie on top of the glyph.
                if (row == 1) {
                    draw(OffsetRect(place, 1, 1), true);
                    draw(OffsetRect(place, -1, -1), false);
                } else {
                    draw(place, false);
                }
            }
        }
    }
    QDir().mkpath(CV_TEST_OUTPUT_DIR "/app");
    // The image is saved before the pixel checks, so a failing run leaves a picture to look at.
    // The folder has to exist by then, as saving doesn't create it.
    ASSERT_TRUE(image.save(CV_TEST_OUTPUT_DIR "/app/button-glyphs.png"));

    // A user symbol at 100 and at 50 percent, side by side.
    TCvSymbolDescription symbol;
    FillSymbol(symbol);
    QImage symbols(100, 50, QImage::Format_RGB32);
    symbols.fill(Qt::white);
    {
        TQtCanvas canvas(&symbols);
        DrawUserSymbol(canvas, symbol, false, 100);
        // Moves the second symbol 50 pixels to the right without touching its coordinates, so its
        // picture, stored at x 30, appears at x 80.
        canvas.SetViewportOrg({50, 0});
        DrawUserSymbol(canvas, symbol, false, 50);
    }
    ASSERT_TRUE(symbols.save(CV_TEST_OUTPUT_DIR "/app/user-symbol-glyphs.png"));
    auto count = [&](QRgb Colour, const QRect& R) {
        // Colours must match exactly, so blended edge pixels aren't counted.
        int n = 0;
        for (int y = R.top(); y <= R.bottom(); ++y)
            for (int x = R.left(); x <= R.right(); ++x)
                if (symbols.pixel(x, y) == Colour) ++n;
        return n;
    };
    // The green inside of the framed rectangle: 12 x 8 at full size, 6 x 4 at half size.
    EXPECT_EQ(count(qRgb(0, 255, 0), QRect(0, 0, 50, 50)), 10 * 6);
    // The one-pixel frame takes a column or row from each side: 12 x 8 leaves 10 x 6 green pixels,
    // and 6 x 4 leaves 4 x 2.
    EXPECT_EQ(count(qRgb(0, 255, 0), QRect(50, 0, 50, 50)), 4 * 2);
    // The red picture keeps its 6 x 4 pixels at both sizes.
    EXPECT_EQ(count(qRgb(255, 0, 0), QRect(28, 0, 12, 10)), 24);
    // Both windows are larger than the picture. Had it been stretched to its stored 10 x 8, they
    // would count 80 red pixels instead of 24.
    EXPECT_EQ(count(qRgb(255, 0, 0), QRect(78, 0, 12, 10)), 24);

    // The G clef reaches above the staff's first line (y 13) and below its last (y 37).
    EXPECT_GT(Ink(image, QRect(W + 2, 2, 14, 10)), 3);
    // The two windows cover rows 2 to 11 and 38 to 45, clear of the staff lines from 13 to 37, so
    // the ink found there belongs to the clef.
    EXPECT_GT(Ink(image, QRect(W + 2, 38, 14, 8)), 0);
    // Three sharps between the staff lines, left of the name.
    EXPECT_GT(Ink(image, QRect(2 * W + 2, 10, 18, 26)), 5 * 18 + 15);
    // The cut-time sign covers the middle of the staff; the figures' column too.
    EXPECT_GT(Ink(image, QRect(3 * W + 4, 18, 16, 16)), 3 * 16 + 20);
    EXPECT_GT(Ink(image, QRect(4 * W + 8, 14, 12, 20)), 20);
    // The brace is a tall mark.
    EXPECT_GT(Ink(image, QRect(4, 8, 20, 34)), 40);
    // The raised row has grey shadow pixels that the first row lacks.
    auto greys = [&](int Top) {
        // Smoothed edges of black glyphs also fall within this range of greys. That is why the
        // raised row is compared with the plain row's count plus a margin, and not with zero.
        int n = 0;
        for (int y = Top; y < Top + H; ++y)
            for (int x = 0; x < 5 * W; ++x) {
                const QRgb p = image.pixel(x, y);
                if (qGray(p) >= 100 && qGray(p) <= 160 && qRed(p) == qBlue(p)) ++n;
            }
        return n;
    };
    EXPECT_GT(greys(H), greys(0) + 100);
}

// The brace's font has an average width of 30 pixels: its glyph is drawn
// narrowed (or widened) from the face's own proportions by that ratio.
TEST(ButtonGlyphs, TheBraceTakesTheWidthOfItsFont)
{
    RegisterApplicationFonts();
    const TRect r{0, 0, 40, 50};
    // Measures from the leftmost to the rightmost dark column. Both updates hang on the one
    // condition through the comma operator. A blank image of width 200 gives -1 - 200 + 1 = -200,
    // which the check that the width exceeds 2 catches.
    auto inkWidth = [](const QImage& Image) {
        int left = Image.width(), right = -1;
        for (int y = 0; y < Image.height(); ++y)
            for (int x = 0; x < Image.width(); ++x)
                if (qGray(Image.pixel(x, y)) < 160) left = std::min(left, x), right = std::max(right, x);
        return right - left + 1;
    };
    QImage painted(200, 200, QImage::Format_RGB32), own(200, 200, QImage::Format_RGB32);
    painted.fill(Qt::white);
    own.fill(Qt::white);
    // The same font as the painter's, with its height of (50 - 4) * 2 = 92, but with no width set,
    // so this copy keeps the face's own proportions.
    TFont font;
    font.Name = SymbolFont::SymbolsFamily;
    font.Height = (r.Height() - 4) * 2;
    font.Quality = fqAntialiased;
    font.Color = clBlack;
    {
        TQtCanvas canvas(&painted);
        DrawAccoladeGlyph(canvas, r, false, 0);
    }
    {
        TQtCanvas canvas(&own);
        canvas.SetFont(font);
        canvas.SetBrushStyle(bsClear);
        canvas.TextOut(4, 0, SymbolFont::SymbolText(33));
    }
    const int average = TQtFontMetrics::Instance().GetTextMetrics(font).AveCharWidth;
    // The average is the divisor of the expected ratio, so a zero has to end the test here.
    ASSERT_GT(average, 0);
    ASSERT_GT(inkWidth(own), 2);
    // If the face's average were 60 and its own glyph 40 pixels wide, the painted brace should be
    // about 40 * 30 / 60 = 20 wide. The tolerance allows for smoothing and for rounding to whole
    // pixels.
    EXPECT_NEAR(inkWidth(painted), inkWidth(own) * 30.0 / average, 2.5) << "face's average " << average;
}

TEST(ButtonGlyphs, StyleButtons)
{
    RegisterApplicationFonts();
    TCustomImageList images(nullptr, 24, 24);
    AddStyleButtonImages(images);
    ASSERT_EQ(images.Count(), 7);
    // Rows of 28 x 28 cells: the seven pictures plain; raised; with the style
    // off; raised with the style off; drawn while the window is disabled.
    const int W = 28, Rows = 5;
    QImage image(7 * W, Rows * W, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        TQtCanvas canvas(&image);
        for (int row = 0; row < Rows; ++row)
            for (int i = 0; i < 7; ++i) {
                // The 24 x 24 picture is inset by 2 in its 28-pixel cell, which leaves room for
                // the raised look to shift by one pixel each way without touching the neighbours.
                const TRect r{i * W + 2, row * W + 2, i * W + 26, row * W + 26};
                // The fourth picture carries the number 4; -1 stands for no number. Of the flags,
                // the first raises the button, the second is false for a disabled window, and the
                // third tells that the style is on: false, in rows 2 and 3, adds the red cross.
                DrawStyleButton(canvas, images, i, i == 3 ? 4 : -1, row == 1 || row == 3, row != 4, row < 2 || row == 4,
                                r);
            }
    }
    ASSERT_TRUE(image.save(CV_TEST_OUTPUT_DIR "/app/style-buttons.png"));
    auto count = [&](const QRect& R, const std::function<bool(QRgb)>& Is) {
        int n = 0;
        for (int y = R.top(); y <= R.bottom(); ++y)
            for (int x = R.left(); x <= R.right(); ++x)
                if (Is(image.pixel(x, y))) ++n;
        return n;
    };
    // The three tests leave gaps between their ranges, so a smoothed pixel of in-between shade may
    // count as none of them.
    auto black = [](QRgb p) { return qGray(p) < 60; };
    auto grey = [](QRgb p) { return qRed(p) == qBlue(p) && qGray(p) >= 100 && qGray(p) <= 160; };
    auto red = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 60; };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        // One cell for each row of the image, in the order of the drawing loop. The disabled cell
        // of the fourth picture is searched from column 12 on, because the number at its left
        // stays black.
        const QRect plain(i * W, 0, W, W), raised(i * W, W, W, W), off(i * W, 2 * W, W, W),
            offRaised(i * W, 3 * W, W, W), disabled(i * W, 4 * W, W, W);
        // Every picture has ink; the raised one has its grey shadow, the plain one none.
        EXPECT_GT(count(plain, black), 25);
        EXPECT_GT(count(raised, grey), count(plain, grey) + 20);
        // The style off: a red cross in both looks.
        EXPECT_EQ(count(plain, red), 0);
        EXPECT_GT(count(off, red), 20);
        EXPECT_GT(count(offRaised, red), 20);
        // A disabled window shows the picture embossed, without black (but the number).
        EXPECT_EQ(count(disabled.adjusted(i == 3 ? 12 : 0, 0, 0, 0), black), 0);
        EXPECT_GT(count(disabled, grey), 10);
    }
    // The raised picture stands one pixel up and left of the plain one.
    auto inkBox = [&](const QRect& R) {
        // Uniting with a null QRect gives the other operand, so the first black pixel starts the
        // box. Positions are relative to the cell, which makes boxes of different cells
        // comparable, and the grey shadow isn't black enough to widen them.
        QRect box;
        for (int y = R.top(); y <= R.bottom(); ++y)
            for (int x = R.left(); x <= R.right(); ++x)
                if (black(image.pixel(x, y))) box |= QRect(x - R.left(), y - R.top(), 1, 1);
        return box;
    };
    EXPECT_EQ(inkBox(QRect(W, W, W, W)), inkBox(QRect(W, 0, W, W)).translated(-1, -1));
    // The number of groups at the top-left of the fourth picture, beside its notes.
    EXPECT_GT(count(QRect(3 * W + 4, 7, 6, 10), black), 8);
    // The first picture, drawn without a number, has no black in this strip near its top-left
    // corner.
    EXPECT_EQ(count(QRect(0 * W + 4, 2, 6, 4), black), 0);

    // The cross alone (no picture): 2-pixel lines from (left + 6, top + 6),
    // red at (-1, -1) and grey at (+1, +1) when raised.
    QImage cross(28, 56, QImage::Format_RGB32);
    cross.fill(Qt::white);
    {
        TQtCanvas canvas(&cross);
        // The plain cross goes into the upper half and the raised one into the lower, 28 pixels
        // further down; -1 as the picture index draws no picture.
        DrawStyleButton(canvas, images, -1, -1, false, true, false, {2, 2, 26, 26});
        DrawStyleButton(canvas, images, -1, -1, true, true, false, {2, 30, 26, 54});
    }
    ASSERT_TRUE(cross.save(CV_TEST_OUTPUT_DIR "/app/style-button-cross.png"));
    // With the rectangle starting at 2, the strokes begin at 2 + 6 = 8. The points tested are two
    // ends and the centre where the strokes meet.
    EXPECT_TRUE(red(cross.pixel(8, 8)) && red(cross.pixel(19, 8)) && red(cross.pixel(13, 13)));
    // Just outside the cross, at both ends of one diagonal, the background must still be white.
    EXPECT_TRUE(qGray(cross.pixel(5, 5)) > 200 && qGray(cross.pixel(22, 22)) > 200);
    // Unshifted, this cross would have corners at (8, 36), (19, 36) and (19, 47). The red copy
    // moves the first to (7, 35); the grey one moves the others to (20, 37) and (20, 48), where no
    // red covers it.
    EXPECT_TRUE(red(cross.pixel(7, 35)) && grey(cross.pixel(20, 48)) && grey(cross.pixel(20, 37)));
}

TEST(ButtonGlyphs, TheMainWindowPicksTheStylePictures)
{
    RegisterApplicationFonts();
    // Settings from an earlier run are deleted first, so the main window is created without them.
    const std::string file = CV_TEST_OUTPUT_DIR "/app/StyleButtons.ini";
    std::filesystem::remove(file);
    InitializeProgramSettings(file);
    {
        // The module lives in an inner block, so it is destroyed before the settings it was
        // created under are finalized.
        TFProgramModule main;
        ASSERT_EQ(main.ILButtons->Width(), 24);
        // Each handler is drawn on a fresh white image of the same size. Comparing two QImages
        // compares their contents, so a wrong picture, number or cross shows up as inequality.
        auto render = [](const std::function<void(TCanvas&)>& Draw) {
            QImage image(28, 28, QImage::Format_RGB32);
            image.fill(Qt::white);
            TQtCanvas canvas(&image);
            Draw(canvas);
            return image;
        };
        const TRect r{2, 2, 26, 26};
        // Style, then the picture and number it shows.
        const int beams[][3] = {{0, 0, -1}, {1, 1, -1}, {2, 2, -1}, {3, 3, 2}, {9, 3, 8}};
        // Styles 0 to 2 show the picture of the same index without a number. From 3 on the picture
        // stays at 3 and the number is the style less 1, so 9 shows 8. The handler's true
        // corresponds to the style being on in the direct call.
        for (const auto& b : beams) {
            EXPECT_EQ(
                render([&](TCanvas& C) { main.DrawBeamStyleButton(nullptr, C, true, b[0], r); }),
                render([&](TCanvas& C) { DrawStyleButton(C, *main.ILButtons, b[1], b[2], false, true, true, r); }))
                << "beaming " << b[0];
        }
        // Alignment pictures follow the four beaming ones, so the index is the style plus 4, held
        // at 6: style 7 shows the same picture as style 2. The handler is called with false here,
        // so the expected image carries the cross.
        const int aligns[][2] = {{0, 4}, {1, 5}, {2, 6}, {7, 6}};
        for (const auto& a : aligns) {
            EXPECT_EQ(render([&](TCanvas& C) { main.DrawAlignStyleButton(nullptr, C, false, a[0], r); }),
                      render([&](TCanvas& C) { DrawStyleButton(C, *main.ILButtons, a[1], -1, false, true, false, r); }))
                << "alignment " << a[0];
        }
    }
    FinalizeProgramSettings();
}

} // namespace

} // namespace ButtonGlyphsTestCases
