// The chord-frame editor control: geometry, what clicks do, fingers, picture.

#include "libraries/ECFrameEditor.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace ECFrameEditorTestCases {

namespace {

using Mark = Guitars::TStringMark;

Mark MarkOf(const TECFrameEditor& E, int S)
{
    Mark m{};
    E.GetStringMark(S, m);
    return m;
}

// A 6-string, 5-row editor of 300 x 220: grid (100, 60)-(200, 160).
struct TEditor {
    TECFrameEditor E;
    int Changes = 0;
    TEditor(TECFrameOrientation O = foTop)
    {
        E.resize(O == foLeft ? 220 : 300, O == foLeft ? 300 : 220);
        E.SetOrientation(O);
        E.OnChanged = [this](TObject*) { ++Changes; };
    }
    // Client point of string S at fret row R (R = 0 above the nut, -1 under the grid).
    TPoint At(int S, int R) const
    {
        const TRect g = E.GridRect();
        const bool left = E.Orientation() == foLeft;
        const int across = (left ? g.Top : g.Left) + S * 20;
        const int along = R > 0 ? (left ? g.Left : g.Top) + (R - 1) * 20 + 10
            : R == 0            ? (left ? g.Left : g.Top) - 12
                                : (left ? g.Right : g.Bottom) + 8;
        return left ? TPoint{along, across} : TPoint{across, along};
    }
    void Click(int S, int R)
    {
        const TPoint p = At(S, R);
        E.Press(p.X, p.Y);
        E.Release();
    }
};

TEST(ECFrameEditor, GridAndPartsLieWhereTheyAreDrawn)
{
    TEditor top;
    EXPECT_EQ(top.E.GridRect(), (TRect{100, 60, 200, 160}));
    EXPECT_EQ(top.E.GetFingerRect(2), (TRect{130, 162, 150, 178}));
    EXPECT_EQ(top.E.GetFretPoint(1, 2), (TPoint{120, 90}));
    EXPECT_EQ(top.E.SpinRect(false), (TRect{70, 78, 86, 94}));
    EXPECT_EQ(top.E.SpinRect(true), (TRect{70, 126, 86, 142}));
    EXPECT_EQ(top.E.BarreRect(1), (TRect{212, 82, 228, 98}));
    TEditor left(foLeft);
    EXPECT_EQ(left.E.GridRect(), (TRect{60, 100, 160, 200}));
    EXPECT_EQ(left.E.GetFingerRect(2), (TRect{162, 130, 178, 150}));
    EXPECT_EQ(left.E.GetFretPoint(1, 2), (TPoint{90, 120}));
    EXPECT_EQ(left.E.SpinRect(false), (TRect{78, 70, 94, 86}));
    TECFrameEditor other;
    other.SetOrientation(foBottom);
    TPoint unchanged = other.GetFretPoint(1, 1);
    EXPECT_EQ(unchanged, TPoint{});
}

TEST(ECFrameEditor, ClicksFretMuteAndOpenStrings)
{
    for (TECFrameOrientation o : {foTop, foLeft}) {
        SCOPED_TRACE(o);
        TEditor t(o);
        t.Click(2, 3);
        EXPECT_EQ(MarkOf(t.E, 2), (Mark{0, 1, 3}));
        t.Click(2, 3); // the row it has: muted
        EXPECT_EQ(MarkOf(t.E, 2), (Mark{0, 255, 255}));
        t.Click(2, 0); // above the nut: open
        EXPECT_EQ(MarkOf(t.E, 2), (Mark{0, 0, 0}));
        t.Click(2, 0); // again: muted
        EXPECT_EQ(MarkOf(t.E, 2), (Mark{0, 255, 255}));
        EXPECT_EQ(t.Changes, 4); // once per action

        // Barre flags toggle in their column; finger boxes ask for a finger.
        const TRect barre = t.E.BarreRect(1);
        t.E.Press(barre.Left + 2, barre.Top + 2);
        EXPECT_EQ(t.E.PressedPart(), 2);
        t.E.Release();
        EXPECT_EQ(t.E.GetFretFlag(1), 1);
        int asked = -1;
        t.E.OnGetFinger = [&](TObject*, uint8_t S) { asked = S; };
        t.Click(4, -1);
        EXPECT_EQ(asked, 4);
    }
}

TEST(ECFrameEditor, FingersFollowTheRows)
{
    TEditor t;
    t.Click(1, 1);
    t.Click(3, 1);
    t.Click(4, 3);
    EXPECT_EQ(MarkOf(t.E, 1)[1], 1);
    EXPECT_EQ(MarkOf(t.E, 3)[1], 1);
    EXPECT_EQ(MarkOf(t.E, 4)[1], 2);
    t.E.SetFinger(4, 5);
    EXPECT_EQ(MarkOf(t.E, 4)[1], 5); // lasts until the next fret change
    t.Click(0, 2);
    EXPECT_EQ(MarkOf(t.E, 0)[1], 2);
    EXPECT_EQ(MarkOf(t.E, 4)[1], 3);
    t.Click(2, 4);
    t.Click(5, 5); // five distinct rows: no fingers
    for (int s = 0; s < 6; ++s) EXPECT_EQ(MarkOf(t.E, s)[1], 0) << s;
}

TEST(ECFrameEditor, SpinStaysWithinTheFrets)
{
    TEditor t;
    auto spin = [&](bool Increment) {
        const TRect r = t.E.SpinRect(Increment);
        t.E.Press(r.Left + 4, r.Top + 4);
        t.E.Release();
    };
    spin(false);
    EXPECT_EQ(t.E.StartFret(), 0);
    spin(true); // no frets: nothing
    EXPECT_EQ(t.E.StartFret(), 0);
    t.E.SetFretCount(3);
    const int before = t.Changes;
    spin(true);
    spin(true);
    spin(true);
    EXPECT_EQ(t.E.StartFret(), 2); // at most the frets - 1
    EXPECT_EQ(t.Changes, before + 2);
    spin(false);
    EXPECT_EQ(t.E.StartFret(), 1);
}

TEST(ECFrameEditor, PicturesOfBothOrientations)
{
    QDir().mkpath(CV_TEST_OUTPUT_DIR "/libraries");
    for (TECFrameOrientation o : {foTop, foLeft}) {
        TEditor t(o);
        const char* names[] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};
        t.E.OnGetNoteName = [&](TObject*, uint8_t Note) { return names[Note % 12]; };
        const uint8_t open[] = {40, 45, 50, 55, 59, 64};
        for (int s = 0; s < 6; ++s) t.E.SetStringMark(s, Mark{open[s], 0, 0});
        // An F barre chord: the barre on row 1, the other fingers above it.
        for (const auto& [s, row] : {std::pair{0, 1}, {1, 3}, {2, 3}, {3, 2}, {4, 1}, {5, 1}}) t.Click(s, row);
        t.E.SetFretFlag(0, 1);
        const QImage image = t.E.PaintImage();
        const char* file =
            o == foTop ? CV_TEST_OUTPUT_DIR "/libraries/frame-top.png" : CV_TEST_OUTPUT_DIR "/libraries/frame-left.png";
        ASSERT_TRUE(image.save(file));
        const TPoint dot = t.E.GetFretPoint(3, 2);
        EXPECT_EQ(image.pixelColor(dot.X + 6, dot.Y), QColor(Qt::black)); // the dot, beside its finger number
        const TPoint barreEnd = t.E.GetFretPoint(5, 1);
        EXPECT_EQ(image.pixelColor(barreEnd.X - (o == foTop ? 10 : 0), barreEnd.Y - (o == foLeft ? 10 : 0)),
                  QColor(Qt::black)); // the barre runs to the last string
        EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
    }
}

} // namespace

} // namespace ECFrameEditorTestCases
