// Noteheads, fret numbers, lettered heads and rests.

#include "PainterFixture.h"
#include "score/model/items/Pause.h"
#include "score/model/Page.h"

#include <gtest/gtest.h>

namespace HeadPainterTestCases {

namespace {

// Layout units are eighths of a pixel at 100 %: 1600 / 8 = 200 and 848 / 8 = 106.
const TRect Box{1600, 800, 1760, 848}; // device (200, 100)-(220, 106)

// Selection marks are told from other polylines by their red pen alone. The result points to
// recorded calls, so Canvas has to outlive it.
std::vector<const TCanvasCall*> RedPolylines(const TRecordingCanvas& Canvas)
{
    std::vector<const TCanvasCall*> marks;
    for (const TCanvasCall* c : Canvas.Find("Polyline"))
        if (c->Pen.Color == clRed) marks.push_back(c);
    return marks;
}

} // namespace

// The sounding colour needs both conditions: a note that sounds while nothing plays, or is silent
// during playback, keeps its own colour. A note that is red already switches to 0x000080, because
// red on red would not stand out.
TEST(HeadPainter, SoundingNotesAreRedWhilePlaying)
{
    for (const auto& [own, playing, sounding, drawn] : {std::tuple{TColor{0x00AA00}, true, true, TColor{clRed}},
                                                        {clRed, true, true, TColor{0x000080}},
                                                        {TColor{0x00AA00}, true, false, TColor{0x00AA00}},
                                                        {TColor{0x00AA00}, false, true, TColor{0x00AA00}}}) {
        TPainterFixture t;
        TCvNote* n = t.Note(128, 4);
        n->PutU32(NoteBlock::Color, own);
        // The bit 0x40 of the state marks the note as sounding.
        n->SetState(sounding ? 0x40 : 0);
        t.View.FPlay.FPlaying = playing;
        t.Place(n, Box);
        const auto canvas = t.Paint();
        const auto glyphs = Glyphs(*canvas);
        ASSERT_EQ(glyphs.size(), 1u);
        EXPECT_EQ(glyphs[0].Call->Font.Color, drawn);
    }
}

// The stored fret is one higher than the number shown, which leaves 0 free for a note without a
// fret: 13 gives "12", 1 gives "0" and 0 gives "N". Only the row with the half note's length, 256,
// expects a circle.
TEST(HeadPainter, TablatureNotesShowTheirFretOrN)
{
    for (const auto& [fret, length, text, circled] :
         {std::tuple{1, 128, "0", false}, {13, 128, "12", false}, {0, 128, "N", false}, {4, 256, "3", true}}) {
        TPainterFixture t({{6, true, 100}});
        TCvNote* n = t.Note(length, 4);
        n->PutU8(NoteBlock::Fret, static_cast<uint8_t>(fret));
        t.Place(n, Box);
        const auto canvas = t.Paint();
        const auto texts = canvas->Find("TextOut");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->Text, text);
        // One pixel right of the box and one above its top, the same for one digit as for two, so
        // the text is not centred.
        EXPECT_EQ(texts[0]->Args, (std::vector<int>{201, 99}));
        EXPECT_EQ(texts[0]->Font.Name, "Arial");
        EXPECT_EQ(texts[0]->Font.Size(), 7);
        // The number interrupts the staff lines: the box in the page colour first.
        const auto fills = canvas->Find("FillRect");
        // Guards back() below, which must not be called on an empty list. Only the last fill is
        // compared, as others may come before it.
        ASSERT_FALSE(fills.empty());
        EXPECT_EQ(fills.back()->Args, (std::vector<int>{200, 100, 220, 106}));
        EXPECT_EQ(fills.back()->Brush.Color, t.Score.Page()->Color());
        EXPECT_EQ(canvas->Find("Ellipse").size(), circled ? 1u : 0u);
    }
}

TEST(HeadPainter, NoteNamesLetterTheHeads)
{
    TPainterFixture t;
    t.View.FShowNoteNames = true;
    TCvNote* quarter = t.Note(128, 4);
    quarter->PutU8(NoteBlock::Pitch, 0x52); // an E
    TCvNote* half = t.Note(256, 4);
    half->PutU8(NoteBlock::Pitch, 0x40); // a C
    t.Place(quarter, Box);
    // Starts at device x = 2400 / 8 = 300, clear of the first head, so that both can be checked in
    // one painting.
    t.Place(half, {2400, 800, 2560, 848});
    const auto canvas = t.Paint();
    const auto ellipses = canvas->Find("Ellipse");
    ASSERT_EQ(ellipses.size(), 2u);
    // A quarter: filled, one pixel taller at both ends, with a white letter.
    EXPECT_EQ(ellipses[0]->Args, (std::vector<int>{200, 99, 220, 107}));
    EXPECT_EQ(ellipses[0]->Brush.Style, bsSolid);
    // A half: outlined, one pixel narrower on the left.
    EXPECT_EQ(ellipses[1]->Args, (std::vector<int>{301, 100, 320, 106}));
    EXPECT_EQ(ellipses[1]->Brush.Style, bsClear);
    const auto texts = canvas->Find("TextOut");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->Text, "E");
    EXPECT_EQ(texts[0]->Font.Color, clWhite);
    EXPECT_EQ(texts[0]->Font.Style, fsBold);
    EXPECT_EQ(texts[0]->Args, (std::vector<int>{208, 99}));
    EXPECT_EQ(texts[1]->Text, "C");
    // Black, because this head is only outlined and has no dark filling behind the letter.
    EXPECT_EQ(texts[1]->Font.Color, clBlack);
    // Without smoothing only the letters.
    const auto plain = t.PaintPlain();
    EXPECT_TRUE(plain->Find("Ellipse").empty());
    EXPECT_EQ(plain->Find("TextOut").size(), 2u);
}

// Both rests get the same row flags, yet the whole rest expects its line on top, at 99 to 100, and
// the half rest at the bottom, at 106 to 107. Each line reaches 3 pixels past the block on both
// sides: 200 - 3 = 197 and 220 + 3 = 223.
TEST(RestPainter, BlocksWithShortLinesOutsideTheStaff)
{
    TPainterFixture t;
    TCvItem* whole = t.Make(ikPause, t.Measure());
    whole->PutI16(PauseBlock::Length, 512);
    TCvItem* half = t.Make(ikPause, t.Measure());
    half->PutI16(PauseBlock::Length, 256);
    t.Place(whole, Box)->RowFlags = 0x02;
    t.Place(half, {2400, 800, 2560, 848})->RowFlags = 0x02;
    const auto canvas = t.Paint();
    std::vector<std::vector<int>> fills;
    for (const TCanvasCall* c : canvas->Find("FillRect")) fills.push_back(c->Args);
    ASSERT_GE(fills.size(), 4u);
    // Keeps the last four fills, two per rest, and drops whatever was filled before them. The
    // check above makes end() - 4 valid.
    fills.erase(fills.begin(), fills.end() - 4);
    EXPECT_EQ(fills,
              (std::vector<std::vector<int>>{
                  {200, 100, 220, 106}, {197, 99, 223, 100}, {300, 100, 320, 106}, {297, 106, 323, 107}}));
}

TEST(RestPainter, HiddenRestsShowOnlyTheirSelection)
{
    TPainterFixture t;
    TCvItem* rest = t.Make(ikPause, t.Measure());
    rest->PutI16(PauseBlock::Length, 128);
    rest->PutU8(PauseBlock::Flags, 0x80);
    // Selected so that the test can tell a hidden rest that is still handled from one that is
    // skipped altogether: the four red marks must appear without a glyph.
    t.Select(t.Place(rest, Box));
    const auto canvas = t.Paint();
    EXPECT_TRUE(Glyphs(*canvas).empty());
    EXPECT_EQ(RedPolylines(*canvas).size(), 4u);
}

} // namespace HeadPainterTestCases
