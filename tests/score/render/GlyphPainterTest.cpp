// Every music sign the item painter draws as a character: which code of
// which font, at which size, colour, quality and baseline.

#include "PainterFixture.h"
#include "score/model/items/Pause.h"

#include <gtest/gtest.h>

#include <functional>

namespace GlyphPainterTestCases {

namespace {

// The colour has three different bytes, so a sign drawn in a default colour or with swapped
// channels cannot pass the comparison.
constexpr TColor Ink = 0x123456;
// The placement's box: device (200, 100)-(220, 106) at 100 %.
const TRect Box{1600, 800, 1760, 848};

// Rows are brace-initialized by position, so the field order is part of the table: a row that sets
// Role also has to spell out Points and Quality. The defaults stand for an 18 point antialiased
// sign placed as prItem.
struct TGlyphCase {
    const char* Name;
    // Building the item is deferred because the table is set up outside any test, while an item
    // needs the fixture of the test that draws it.
    std::function<TCvItem*(TPainterFixture&)> Make;
    // An int rather than a char, since codes such as 211 or 239 would turn negative where char is
    // signed.
    int Code;
    int X, Baseline;
    int Points = 18;
    uint8_t Quality = fqAntialiased;
    uint8_t Role = prItem;
};

// The colour lies at an offset that depends on the item's block, so the caller has to pass the
// ColorAt that matches Item. A mismatched pair would write the four bytes over other fields.
TCvItem* Coloured(TCvItem* Item, size_t ColorAt)
{
    Item->PutU32(ColorAt, Ink);
    return Item;
}

// A note of a length and flags; its head is what the test looks at.
auto Head(int Length, uint8_t Flags = 0, int Style = 0)
{
    // Captured by value, because the arguments of Head are gone by the time the test calls the
    // function. The other builders rely on the same.
    return [=](TPainterFixture& t) {
        TCvNote* n = t.Note(Length, 4, Flags);
        n->PutU8(NoteBlock::HeadStyle, static_cast<uint8_t>(Style));
        return Coloured(n, NoteBlock::Color);
    };
}

// Lengths count 128 to a quarter, and each shorter rest in the table halves that, down to 4 for
// the hundred-twenty-eighth.
auto Rest(int Length)
{
    return [=](TPainterFixture& t) {
        TCvItem* r = t.Make(ikPause, t.Measure());
        r->PutI16(PauseBlock::Length, static_cast<int16_t>(Length));
        return Coloured(r, PauseBlock::Color);
    };
}

// Builds a mark without a note, so its colour goes into the mark's own block, unlike in NoteSign.
auto Sign(uint8_t Kind, int Value, int Flags = 0)
{
    return [=](TPainterFixture& t) {
        TCvMark* m = t.Mark(Kind, Value);
        m->PutU8(MarkBlock::Flags, static_cast<uint8_t>(Flags));
        return Coloured(m, MarkBlock::Color);
    };
}

// Value goes into the mark's 16-bit Length field and Display into its flags. Display picks the
// sign: 1028 expects the common time sign with 1 and the cut sign with 2.
auto TimeSign(int Value, int Display)
{
    return [=](TPainterFixture& t) {
        TCvMark* m = t.Mark(4, 0);
        m->PutU16(MarkBlock::Length, static_cast<uint16_t>(Value));
        m->PutU8(MarkBlock::Flags, static_cast<uint8_t>(Display));
        return Coloured(m, MarkBlock::Color);
    };
}

// A mark of a note, drawn in the note's colour.
auto NoteSign(uint8_t Kind, int Value, int Flags = 0)
{
    // The colour is set on the note and not on the mark, so a match with Ink shows that the
    // painter took it from the note. The note is created but never placed; placing it would add
    // its head as a second glyph and break the count in the test.
    return [=](TPainterFixture& t) {
        TCvNote* n = t.Note(128, 4);
        Coloured(n, NoteBlock::Color);
        TCvMark* m = t.Mark(Kind, Value, n);
        m->PutU8(MarkBlock::Flags, static_cast<uint8_t>(Flags));
        return m;
    };
}

// With T = 100 and u(3) = 3, heads expect the baseline 103; their x is 220 - 12 = 208 at 18
// points, and 211 for the narrower glyph at 14. Rests expect 100 + 2 * 6 + 6 div 2 = 115. For kind
// 70 the value and the flag each switch the sign, so setting both leads back to the plain one. An
// accidental value without a sign expects code 0 with no baseline offset.
const TGlyphCase Cases[] = {
    // Heads: stem up at the box's right less the glyph's width (12 at 18 points), baseline T + u(3).
    {"QuarterHead", Head(128), '5', 208, 103},
    {"DottedEighthHead", Head(96), '5', 208, 103},
    {"HalfHead", Head(256), '4', 208, 103},
    {"WholeHead", Head(512), '*', 208, 103},
    {"BreveHead", Head(1024), ')', 208, 103},
    {"HeadStemDownAtLeft", Head(128, nfStemDown), '5', 200, 103},
    {"SmallHead", Head(128, nfSmall), '5', 211, 103, 14},
    {"CrossHeadLong", Head(256, 0, 3), 'e', 208, 103},
    {"CrossHeadShort", Head(128, 0, 3), 'f', 208, 103},
    {"DrumHeadWithoutInstrument", Head(128, 0, 7), 211, 208, 103},
    // Rests: baseline T + 2d + d div 2.
    {"QuarterRest", Rest(128), 'M', 200, 115, 18, fqAntialiased},
    {"EighthRest", Rest(64), 'N', 200, 115},
    {"SixteenthRest", Rest(32), 'O', 200, 115},
    {"ThirtySecondRest", Rest(16), 'P', 200, 115},
    {"SixtyFourthRest", Rest(8), 'Q', 200, 115},
    {"HundredTwentyEighthRest", Rest(4), 'R', 200, 115},
    // Flags of unbeamed stems: up at (L, T) with L = R - 1, down at (L, B).
    {"EighthFlagUp", Head(64), '6', 219, 100, 18, fqAntialiased, prStem},
    {"EighthFlagDown", Head(64, nfStemDown), '7', 200, 106, 18, fqAntialiased, prStem},
    {"SixteenthFlagUp", Head(32), '8', 219, 100, 18, fqAntialiased, prStem},
    {"ThirtySecondFlagDown", Head(16, nfStemDown), ';', 200, 106, 18, fqAntialiased, prStem},
    {"HundredTwentyEighthFlag", Head(4), '>', 219, 100, 18, fqAntialiased, prStem},
    {"DottedEighthFlag", Head(96, nfStemDown), '=', 200, 106, 18, fqAntialiased, prStem},
    {"GraceSizedFlag", Head(64, nfSmall), '6', 219, 100, 14, fqAntialiased, prStem},
    // Clefs.
    {"TrebleClef", Sign(2, 1), '"', 200, 136},
    {"BassClef", Sign(2, 2), '#', 200, 106},
    {"AltoClef", Sign(2, 3), '$', 200, 112},
    // Time signature signs at the box's middle.
    {"CommonTime", TimeSign(1028, 1), '\'', 200, 103},
    {"CutTime", TimeSign(516, 2), '(', 200, 103},
    {"FourFourCut", TimeSign(1028, 2), '(', 200, 103},
    // Accidentals: baseline T + a by the sign.
    {"Flat", NoteSign(50, 0), '@', 200, 112},
    {"DoubleFlat", NoteSign(50, 1), 'A', 200, 112},
    {"Sharp", NoteSign(50, 2), 'B', 200, 109},
    {"DoubleSharp", NoteSign(50, 3), 'C', 200, 103},
    {"Natural", NoteSign(50, 4), 'D', 200, 109},
    {"NaturalFlat", NoteSign(50, 5), 'E', 200, 110},
    {"NaturalSharp", NoteSign(50, 6), 'F', 200, 109},
    {"QuarterToneDown", NoteSign(50, 101), 230, 200, 112},
    {"ThreeEighthsUp", NoteSign(50, 138), 239, 200, 109},
    {"UnknownAccidental", NoteSign(50, 99), 0, 200, 100},
    // Note-side marks, baseline T + u(6).
    {"SideMarkPlain", NoteSign(70, 0), 'Z', 200, 106},
    {"SideMarkVariant", NoteSign(70, 1), '[', 200, 106},
    {"SideMarkFlagged", NoteSign(70, 0, 1), '[', 200, 106},
    {"SideMarkBoth", NoteSign(70, 1, 1), 'Z', 200, 106},
    {"SecondSideMark", NoteSign(71, 0), '\\', 200, 106},
    {"SecondSideMarkVariant", NoteSign(71, 2), ']', 200, 106},
    {"ThirdSideMark", NoteSign(72, 5), '^', 200, 106},
    // One-character marks.
    {"Piano", Sign(110, 0), 'i', 200, 106},
    {"Sforzando", Sign(110, 12), 'u', 200, 106},
    {"Turn", Sign(114, 0), '|', 200, 106},
    {"InvertedTurn", Sign(114, 1), '}', 200, 106},
    {"Mordent", Sign(115, 3), 137, 200, 106},
    {"FermataAbove", Sign(116, 0), 140, 200, 106},
    {"LongFermata", Sign(116, 8), 145, 200, 106},
    {"Accent", Sign(117, 0), 164, 200, 106, 18, fqDefault},
    {"Marcato", Sign(117, 3), 165, 200, 106, 18, fqDefault},
    {"Tenuto", Sign(117, 9), 223, 200, 106, 18, fqDefault},
    {"WedgePercussive", Sign(117, 23), 181, 200, 106, 18, fqDefault},
    {"PedalRelease", Sign(121, 0), '{', 200, 106},
    {"PedalDown", Sign(121, 1), 'z', 200, 108},
    {"Breath", Sign(125, 7), 128, 200, 106},
    {"Sign131", Sign(131, 0), 'g', 200, 104},
    {"Sign132", Sign(132, 0), 'h', 200, 104},
    {"UpBow", Sign(133, 1), 131, 200, 106},
    {"Segno", Sign(150, 0), 'x', 200, 106},
    {"Coda", Sign(151, 0), 'y', 200, 106},
};

// Empty on purpose: each test builds its own TPainterFixture, so cases share no score or view
// settings.
class GlyphPainter : public ::testing::TestWithParam<TGlyphCase> {};

// A note can be placed by role, and the role decides what is drawn: the same Head builder expects
// a notehead as prItem and a flag as prStem. That is why one glyph is expected in each case.
TEST_P(GlyphPainter, DrawsTheCodeAtItsBaseline)
{
    const TGlyphCase& c = GetParam();
    TPainterFixture t;
    t.Place(c.Make(t), Box, 0, c.Role);
    const auto canvas = t.Paint();
    const std::vector<TGlyphCall> glyphs = Glyphs(*canvas);
    // Has to stop the test here, since glyphs[0] is read next; the canvas log shows what was drawn
    // instead.
    ASSERT_EQ(glyphs.size(), 1u) << canvas->Log();
    const TGlyphCall& g = glyphs[0];
    EXPECT_EQ(g.Code, c.Code);
    EXPECT_EQ(g.X, c.X);
    EXPECT_EQ(g.Baseline, c.Baseline);
    EXPECT_EQ(g.Call->Font.Name, "Brevant Symbols");
    EXPECT_EQ(g.Call->Font.Size(), c.Points);
    EXPECT_EQ(g.Call->Font.Color, Ink);
    // The table expects fqDefault for the signs of kind 117 and fqAntialiased for the rest.
    EXPECT_EQ(g.Call->Font.Quality, c.Quality);
    EXPECT_EQ(g.Call->Font.Style, 0);
}

// The row's Name becomes part of the test name, so it must be unique and made of letters, digits
// or underscores, or GoogleTest rejects the suite.
INSTANTIATE_TEST_SUITE_P(Codes, GlyphPainter, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

} // namespace GlyphPainterTestCases
