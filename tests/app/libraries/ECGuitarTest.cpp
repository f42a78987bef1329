// The fretboard control: its geometry, hit tests, picks and picture.

#include "libraries/ECGuitar.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <vector>

namespace ECGuitarTestCases {

namespace {

// One call of OnFretChanged. The defaulted comparison lets a whole sequence of calls be checked
// with a single EXPECT_EQ, and the member order has to match the braces the handler fills in.
struct TChange {
    int Old, New, String;
    bool operator==(const TChange&) const = default;
};

// Delivers a left press at a point in the widget's own coordinates. sendEvent runs the handler
// before it returns and does not take ownership, so the event may live on the stack and the caller
// can check the outcome at once. No release follows, so a pick has to happen on the press itself.
void Click(QWidget& W, int X, int Y)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(X, Y), W.mapToGlobal(QPointF(X, Y)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&W, &press);
}

TEST(ECGuitar, GeometryFollowsSizeFretsAndDirection)
{
    // For the right-hand directions Cell2Right holds the left edge of cell 2, because the cells
    // there run leftwards: 345 - 34 = 311.
    struct TCase {
        int W, H, Panel, Frets, Strings;
        TECGuitarDirection Direction;
        int Base, Spacing, Cell1Left, Cell1Right, Cell2Right, String0Y, LastStringY;
        TPoint Fret0, Fret3;
    };
    // Spacing is the height div (strings + 1), as in 100 div 5 = 20. The base width loses half the
    // fret count: for the 260 wide case 240 div 6 = 40, less 2, gives 38, and the first cell is 38
    // + 5 = 43 wide, from 197 to 240. Fret 0 lies in the middle of the panel, 10 pixels from its
    // edge.
    const TCase cases[] = {
        // b = 380 div 13 - 6 = 23, c = 140 div 7 = 20
        {400, 140, 20, 12, 6, gdLeftTop, 23, 20, 20, 55, 89, 20, 120, {10, 20}, {20 + 34 + 33 + 15, 20}},
        {400, 140, 20, 12, 6, gdLeftBottom, 23, 20, 20, 55, 89, 120, 20, {10, 120}, {20 + 34 + 33 + 15, 120}},
        {400, 140, 20, 12, 6, gdRightBottom, 23, 20, 345, 380, 311, 120, 20, {390, 120}, {380 - 34 - 33 - 15, 120}},
        // odd fret counts round half to even: 5 / 2 -> 2, 7 / 2 -> 4
        {260, 100, 20, 5, 4, gdRightTop, 38, 20, 197, 240, 197 - 42, 20, 80, {250, 20}, {240 - 42 - 41 - 19, 20}},
        {340, 50, 20, 7, 4, gdLeftTop, 36, 10, 20, 63, 105, 10, 40, {10, 10}, {20 + 42 + 41 + 19, 10}},
    };
    for (const TCase& c : cases) {
        TECGuitar g;
        g.resize(c.W, c.H);
        g.SetPanelWidth(c.Panel);
        g.SetFretCount(c.Frets);
        g.SetStringCount(c.Strings);
        g.SetDirection(c.Direction);
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " direction " << c.Direction);
        EXPECT_EQ(g.BaseWidth(), c.Base);
        EXPECT_EQ(g.StringSpacing(), c.Spacing);
        EXPECT_EQ(g.CellLeft(1), c.Cell1Left);
        EXPECT_EQ(g.CellRight(1), c.Cell1Right);
        EXPECT_EQ(c.Direction == gdRightBottom || c.Direction == gdRightTop ? g.CellLeft(2) : g.CellRight(2),
                  c.Cell2Right);
        EXPECT_EQ(g.StringY(0), c.String0Y);
        EXPECT_EQ(g.StringY(c.Strings - 1), c.LastStringY);
        EXPECT_EQ(g.GetFretPoint(0, 0), c.Fret0);
        EXPECT_EQ(g.GetFretPoint(0, 3), c.Fret3);
    }
}

TEST(ECGuitar, ClicksPickAndClearFrets)
{
    TECGuitar g;
    // Frets, strings, panel and direction stay at their defaults, which have to agree with the
    // first geometry case: strings at 20 to 120 in steps of 20, cell 1 from 20 to 55 and cell 2
    // from there to 89. The points below are chosen from these numbers.
    g.resize(400, 140);
    std::vector<TChange> changes;
    g.OnFretChanged = [&](TObject*, int Old, int New, int String) { changes.push_back({Old, New, String}); };
    struct THit {
        int X, Y;
        bool Hit;
        int String, Cell;
    };
    const THit hits[] = {
        {5, 20, true, 0, 0},   // panel, top line: string 0 of gdLeftTop
        {30, 120, true, 5, 1}, // first fret, bottom line
        {60, 111, true, 5, 2}, // less than half a spacing above the line
        {60, 109, true, 4, 2}, // past half a spacing: the next string
        {399, 60, true, 2, 0}, // past every cell
        {60, 2, false, 0, 0},  // above the first string
    };
    for (const THit& h : hits) {
        // The outputs are compared only after a hit, so a miss may leave them in any state.
        int string = -1, cell = -1;
        EXPECT_EQ(g.HitTest(h.X, h.Y, string, cell), h.Hit) << h.X << "," << h.Y;
        if (h.Hit) EXPECT_EQ(string, h.String) << h.X << "," << h.Y;
        if (h.Hit) EXPECT_EQ(cell, h.Cell) << h.X << "," << h.Y;
    }
    Click(g, 60, 120); // fret 2 of string 5
    Click(g, 60, 120); // again: cleared
    Click(g, 5, 40);   // the panel: the open string
    Click(g, 60, 2);   // nowhere
    // Picks are stored as fret + 1, which leaves 0 for no pick and 1 for the open string. Fret 2
    // is therefore reported as 3, the second click on it goes from 3 back to 0, and the click
    // above the strings adds no entry.
    EXPECT_EQ(changes, (std::vector<TChange>{{0, 3, 5}, {3, 0, 5}, {0, 1, 1}}));
    EXPECT_EQ(g.GetFret(1), 1);
    g.SetFret(1, 99); // limited to the frets + 1
    EXPECT_EQ(g.GetFret(1), 13);
    g.SetFret(6, 2); // no such string
    EXPECT_EQ(g.GetFret(6), 0);

    // A client area lower than the strings need: spacing 0, clicks do nothing.
    TECGuitar low;
    // Six strings need 6 div 7 = 0 pixels of spacing here, the case in which hit testing and
    // painting have no distance to work with.
    low.resize(300, 6);
    int fired = 0;
    low.OnFretChanged = [&](TObject*, int, int, int) { ++fired; };
    Click(low, 50, 3);
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(low.PaintImage().isNull());
}

TEST(ECGuitar, NumbersAreRoman)
{
    const char* numerals[] = {"I",    "II",    "III", "IV",  "V",    "VI",   "VII",   "VIII",
                              "IX",   "X",     "XI",  "XII", "XIII", "XIV",  "XV",    "XVI",
                              "XVII", "XVIII", "XIX", "XX",  "XXI",  "XXII", "XXIII", "XXIV"};
    for (int n = 1; n <= 24; ++n) EXPECT_EQ(ECGuitar::RomanNumeral(n), numerals[n - 1]);
    // X is the largest symbol, so 40 is four of them and not XL. The subtractive forms appear for
    // 4 and 9 alone.
    EXPECT_EQ(ECGuitar::RomanNumeral(40), "XXXX");
    EXPECT_EQ(ECGuitar::RomanNumeral(0), "");
    EXPECT_EQ(ECGuitar::RomanNumeral(-3), "");
}

TEST(ECGuitar, PictureShowsPanelStringsAndPicks)
{
    TECGuitar g;
    g.resize(760, 150);
    g.SetDirection(gdLeftBottom);
    g.SetFretCount(24);
    g.Font.Height = -10;
    const char* names[] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};
    const int open[] = {40, 45, 50, 55, 59, 64};
    // Fetch counts from 0 at the first semitone above the open string: string 0 with Fetch 0 gives
    // (40 + 0 + 1) % 12 = 5, an F, one step above its open E.
    g.OnGetNoteName = [&](TObject*, int Fetch, int String) { return names[(open[String] + Fetch + 1) % 12]; };
    g.SetFret(0, 1); // open
    g.SetFret(1, 4); // fret 3
    g.SetFret(4, 13);
    const QImage image = g.PaintImage();
    QDir().mkpath(CV_TEST_OUTPUT_DIR "/libraries");
    ASSERT_TRUE(image.save(CV_TEST_OUTPUT_DIR "/libraries/fretboard.png"));
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::black));                                                   // the panel
    EXPECT_EQ(image.pixelColor(g.CellLeft(2) + 3, (g.StringY(2) + g.StringY(3)) / 2), QColor(128, 128, 0)); // the board
    const TPoint third = g.GetFretPoint(1, 3);
    // Sampled four pixels above the line of the string, so that the string drawn through the
    // marker does not decide the colour.
    EXPECT_EQ(image.pixelColor(third.X, g.StringY(1) - 4), QColor(Qt::yellow)); // the marker
    // Twelfth fret: a double dot beyond the eleventh wire.
    const int dotX = g.CellLeft(12) + (g.CellRight(12) - g.CellLeft(12)) / 2;
    // With a height of 150 the spacing is 21 and the middle 147 / 2 + 1 = 74. The dots are then
    // expected at 53 and 95, each between two strings.
    const int middle = 7 * g.StringSpacing() / 2 + 1;
    EXPECT_EQ(image.pixelColor(dotX, middle - g.StringSpacing()), QColor(238, 238, 227));
    EXPECT_EQ(image.pixelColor(dotX, middle + g.StringSpacing()), QColor(238, 238, 227));
}

} // namespace

} // namespace ECGuitarTestCases
