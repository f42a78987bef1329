// The on-screen music keyboard: geometry, keys lit from outside, the mouse
// and the computer keyboard, the duration column and its picture.
#include "palettes/ECMusicKeyboard.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace MusicKeyboardTestCases {

namespace {

using TReport = std::tuple<int, int, int>; // octave, accidental, tone

class MusicKeyboard : public ::testing::Test {
protected:
    MusicKeyboard()
    {
        Keyboard.resize(624, 80);
        Keyboard.OnKeyClick = [this](TObject*, int O, int N, int T) { Reports.emplace_back(O, N, T); };
    }
    void Press(int X, int Y, Qt::MouseButton Button = Qt::LeftButton)
    {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(X, Y), Keyboard.mapToGlobal(QPointF(X, Y)), Button, Button,
                      Qt::NoModifier);
        QApplication::sendEvent(&Keyboard, &e);
    }
    void Release(int X, int Y)
    {
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(X, Y), Keyboard.mapToGlobal(QPointF(X, Y)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&Keyboard, &e);
    }
    void Click(int X, int Y)
    {
        Press(X, Y);
        Release(X, Y);
    }
    void Move(int X, int Y)
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(X, Y), Keyboard.mapToGlobal(QPointF(X, Y)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(&Keyboard, &e);
    }
    void Key(QEvent::Type Type, int Code, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        QString text;
        if (Code >= Qt::Key_A && Code <= Qt::Key_Z)
            text = (Mods & Qt::ShiftModifier) ? QString(QChar(Code)) : QString(QChar(Code)).toLower();
        if (Code == Qt::Key_Space) text = " ";
        QKeyEvent e(Type, Code, Mods, text);
        QApplication::sendEvent(&Keyboard, &e);
    }
    void Type(int Code, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        Key(QEvent::KeyPress, Code, Mods);
        Key(QEvent::KeyRelease, Code, Mods);
    }
    // The middle of white key i and of the black key right of white key j.
    int WhiteX(int I) const { return Keyboard.KeysLeft() + I * Keyboard.KeyWidth() + Keyboard.KeyWidth() / 2; }
    int BlackX(int J) const { return Keyboard.KeysLeft() + (J + 1) * Keyboard.KeyWidth(); }
    int LitWhite() const
    {
        int n = 0;
        for (int i = 0; i < TECMusicKeyboard::WhiteKeys; ++i) n += Keyboard.WhiteState(i) != 0;
        return n;
    }
    int LitBlack() const
    {
        int n = 0;
        for (int i = 0; i < TECMusicKeyboard::WhiteKeys; ++i) n += Keyboard.BlackState(i) != 0;
        return n;
    }

    TECMusicKeyboard Keyboard;
    std::vector<TReport> Reports;
};

TEST_F(MusicKeyboard, GeometryHoldsWholeKeys)
{
    struct {
        int Width;
        TMusicStyles Style;
        int MaxOffset;
        int Visible, KeyWidth, End;
    } rows[] = {
        {624, msAll, 4, 35, 16, 16 * 35 + 1 + 30 + 32},  // the default settings
        {624, msShowMarks, 4, 52, 11, 11 * 52 + 1 + 30}, // no octave scrolling: all 52 keys
        {624, msAll, 1, 52, 10, 10 * 52 + 1 + 30 + 32},  // 63 - 7 would be 56: at most 52
        {624, msAll, 8, 7, 80, 80 * 7 + 1 + 30 + 32},    // one octave
        {40, msAll, 4, 35, 0, 1 + 30 + 32},              // too narrow for any key
    };
    for (const auto& r : rows) {
        Keyboard.SetStyle(r.Style);
        Keyboard.SetMaxOffsetOttave(r.MaxOffset);
        Keyboard.resize(r.Width, 80);
        EXPECT_EQ(Keyboard.VisibleKeys(), r.Visible) << r.Width << " " << r.MaxOffset;
        EXPECT_EQ(Keyboard.KeyWidth(), r.KeyWidth) << r.Width << " " << r.MaxOffset;
        EXPECT_EQ(Keyboard.KeyboardEnd(), r.End) << r.Width << " " << r.MaxOffset;
        EXPECT_EQ(Keyboard.PreferredWidth(), r.End);
    }
}

TEST_F(MusicKeyboard, KeysLitFromOutsideStayInsideTheTables)
{
    struct {
        int Octave, Step;
        bool Black;
        int White, BlackKey; // the lit index, -1 none
    } rows[] = {
        {1, 5, false, 0, -1},  {9, 0, false, 51, -1}, {9, 1, false, -1, -1}, {1, 4, false, -1, -1},
        {0, 0, false, -1, -1}, {4, 3, true, -1, 19},  {9, 0, true, -1, 51},  {10, 0, true, -1, -1},
    };
    for (const auto& r : rows) {
        Keyboard.PressKey(r.Octave, r.Step, r.Black);
        EXPECT_EQ(LitWhite(), r.White >= 0 ? 1 : 0) << r.Octave << "," << r.Step;
        EXPECT_EQ(LitBlack(), r.BlackKey >= 0 ? 1 : 0) << r.Octave << "," << r.Step;
        if (r.White >= 0) EXPECT_EQ(Keyboard.WhiteState(r.White), TECMusicKeyboard::ksSounding);
        if (r.BlackKey >= 0) EXPECT_EQ(Keyboard.BlackState(r.BlackKey), TECMusicKeyboard::ksSounding);
        Keyboard.ReleaseKey(r.Octave, r.Step, r.Black);
        EXPECT_EQ(LitWhite() + LitBlack(), 0);
    }
    Keyboard.PressKey(5, 0, false);
    Keyboard.PressKey(5, 0, true);
    Keyboard.PressKey(2, 6, false);
    EXPECT_EQ(LitWhite() + LitBlack(), 3);
    Keyboard.ReleaseAllKeys();
    EXPECT_EQ(LitWhite() + LitBlack(), 0);
    EXPECT_TRUE(Reports.empty()); // sounding keys report nothing
}

TEST_F(MusicKeyboard, MouseReportsTheReleasedKeysPitch)
{
    Keyboard.SetOffsetOctave(2); // C of octave 3 first: white keys 9..43 shown
    const int low = 70;          // below the black keys
    const int high = 20;
    struct {
        int X, Y;
        std::vector<TReport> Expected;
        int Octave; // the control's octave afterwards
    } rows[] = {
        {WhiteX(9), low, {{3, 0, 1}}, 3},       // C3
        {WhiteX(22), low, {{4, 0, 7}}, 4},      // B4
        {BlackX(19), high, {{4, 1, 4}}, 4},     // after F of octave 4: F sharp
        {BlackX(23), high, {{5, 1, 1}}, 5},     // after C5
        {BlackX(24), high, {{5, -1, 3}}, 5},    // after D5: E flat
        {BlackX(27), high, {{5, 1, 5}}, 5},     // after G5
        {BlackX(28), high, {{5, -1, 7}}, 5},    // after A5: B flat
        {BlackX(19) - 1, low, {{4, 0, 4}}, 4},  // below the black keys: the white F4
        {BlackX(29) - 2, high, {{5, 0, 7}}, 5}, // B5 has no black key on its right
        {BlackX(22) + 2, high, {{5, 0, 1}}, 5}, // C5 has none on its left
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        Reports.clear();
        Press(rows[i].X, rows[i].Y);
        EXPECT_EQ(LitWhite() + LitBlack(), 1) << i;
        EXPECT_TRUE(Reports.empty()) << i; // reported on release only
        Release(rows[i].X, rows[i].Y);
        EXPECT_EQ(Reports, rows[i].Expected) << i;
        EXPECT_EQ(Keyboard.Octave(), rows[i].Octave) << i;
        EXPECT_EQ(LitWhite() + LitBlack(), 0) << i;
    }
}

TEST_F(MusicKeyboard, ScrollButtonsEndsAndTheEmptyAreaAfterTheLastKey)
{
    int offsets = 0;
    Keyboard.OnOffsetChanged = [&](TObject*) { ++offsets; };
    const int right = Keyboard.KeyboardEnd() - Keyboard.SettingWidth() - 8;
    Click(right, 40);
    EXPECT_EQ(Keyboard.OffsetOctave(), 1);
    Click(4, 40);
    EXPECT_EQ(Keyboard.OffsetOctave(), 0);
    Click(4, 40); // already at 0
    EXPECT_EQ(Keyboard.OffsetOctave(), 0);
    Keyboard.SetOffsetOctave(4);
    offsets = 0;
    Click(right, 40); // at the maximum
    EXPECT_EQ(Keyboard.OffsetOctave(), 4);
    EXPECT_EQ(offsets, 0);
    EXPECT_TRUE(Reports.empty());
    // Scrolled to the end, the keys stop before the right button.
    const int after = Keyboard.KeysLeft() + 52 * Keyboard.KeyWidth() + 3;
    ASSERT_LT(after, right);
    Click(after, 70);
    EXPECT_TRUE(Reports.empty());
    EXPECT_EQ(LitWhite() + LitBlack(), 0);
    // The right-most key is C9.
    Click(after - 6, 70);
    EXPECT_EQ(Reports, std::vector<TReport>({{9, 0, 1}}));
}

TEST_F(MusicKeyboard, TypedLettersReportTheLitKeyAndNothingOutsideTheTables)
{
    struct {
        int Octave, Letter;
        bool Shift;
        int LitWhite, LitBlack; // index lit while the key is down, -1 none
        std::vector<TReport> Expected;
    } rows[] = {
        {5, Qt::Key_C, false, 23, -1, {{5, 0, 1}}}, {5, Qt::Key_B, false, 29, -1, {{5, 0, 7}}},
        {5, Qt::Key_D, true, -1, 23, {{5, 1, 1}}},  // the key left of D is C sharp
        {5, Qt::Key_E, true, -1, 24, {{5, -1, 3}}}, // E flat
        {5, Qt::Key_G, true, -1, 26, {{5, 1, 4}}},  // F sharp
        {5, Qt::Key_A, true, -1, 27, {{5, 1, 5}}},  // G sharp
        {5, Qt::Key_B, true, -1, 28, {{5, -1, 7}}}, // B flat
        {5, Qt::Key_C, true, -1, -1, {}},           // no black key left of C
        {5, Qt::Key_F, true, -1, -1, {}},           // nor of F
        {1, Qt::Key_A, false, 0, -1, {{1, 0, 6}}},  // the lowest key
        {1, Qt::Key_G, false, -1, -1, {}},          // below the keyboard
        {1, Qt::Key_B, true, -1, 0, {{1, -1, 7}}},  // B flat 1
        {1, Qt::Key_A, true, -1, -1, {}},           // left of key 0
        {9, Qt::Key_C, false, 51, -1, {{9, 0, 1}}}, // the highest key
        {9, Qt::Key_D, false, -1, -1, {}},          // above it
        {9, Qt::Key_E, true, -1, -1, {}},           // black key index above 51
        {5, Qt::Key_X, false, -1, -1, {}},          // no note letter
    };
    for (const auto& r : rows) {
        Reports.clear();
        Keyboard.SetOctave(r.Octave);
        const Qt::KeyboardModifiers mods = r.Shift ? Qt::ShiftModifier : Qt::NoModifier;
        Key(QEvent::KeyPress, r.Letter, mods);
        EXPECT_EQ(LitWhite(), r.LitWhite >= 0 ? 1 : 0) << r.Octave << " " << char(r.Letter) << r.Shift;
        EXPECT_EQ(LitBlack(), r.LitBlack >= 0 ? 1 : 0) << r.Octave << " " << char(r.Letter) << r.Shift;
        if (r.LitWhite >= 0) EXPECT_EQ(Keyboard.WhiteState(r.LitWhite), TECMusicKeyboard::ksPressed);
        if (r.LitBlack >= 0) EXPECT_EQ(Keyboard.BlackState(r.LitBlack), TECMusicKeyboard::ksPressed);
        Key(QEvent::KeyRelease, r.Letter, mods);
        EXPECT_EQ(Reports, r.Expected) << r.Octave << " " << char(r.Letter) << r.Shift;
        EXPECT_EQ(LitWhite() + LitBlack(), 0);
    }
}

TEST_F(MusicKeyboard, NoteLettersComeFromKeys)
{
    Keyboard.SetKeys("CDEFGAH");
    Type(Qt::Key_H);
    Type(Qt::Key_B);
    EXPECT_EQ(Reports, std::vector<TReport>({{5, 0, 7}}));
}

TEST_F(MusicKeyboard, NavigationKeysOctaveDurationAndRest)
{
    struct {
        bool CtrlMove;
        int Code;
        Qt::KeyboardModifiers Mods;
        int Octave, Duration;
    } rows[] = {
        {false, Qt::Key_End, Qt::NoModifier, 8, 0},   {false, Qt::Key_Left, Qt::NoModifier, 4, 0},
        {false, Qt::Key_Right, Qt::NoModifier, 6, 0}, {false, Qt::Key_Up, Qt::NoModifier, 5, 1},
        {false, Qt::Key_Down, Qt::NoModifier, 5, 0},  {false, Qt::Key_Home, Qt::NoModifier, 1, 0},
        {false, Qt::Key_7, Qt::NoModifier, 7, 0},     {true, Qt::Key_End, Qt::NoModifier, 5, 0},
        {true, Qt::Key_Up, Qt::NoModifier, 5, 0},     {true, Qt::Key_Up, Qt::ControlModifier, 5, 1},
        {true, Qt::Key_3, Qt::NoModifier, 3, 0},
    };
    for (const auto& r : rows) {
        Keyboard.SetOctave(5);
        Keyboard.SetDurationPosition(0);
        Keyboard.SetCtrlMove(r.CtrlMove);
        Type(r.Code, r.Mods);
        EXPECT_EQ(Keyboard.Octave(), r.Octave) << r.Code << " " << r.CtrlMove;
        EXPECT_EQ(Keyboard.DurationPosition(), r.Duration) << r.Code << " " << r.CtrlMove;
    }
    Keyboard.SetOctave(1);
    Type(Qt::Key_Left);
    EXPECT_EQ(Keyboard.Octave(), 1);
    EXPECT_TRUE(Reports.empty());
    Key(QEvent::KeyPress, Qt::Key_Space);
    EXPECT_EQ(Reports, std::vector<TReport>({{0, 0, -1}})); // at once, no key lit
    EXPECT_EQ(LitWhite() + LitBlack(), 0);
}

TEST_F(MusicKeyboard, DurationPositionKeepsItsRowVisible)
{
    int durations = 0, offsets = 0;
    Keyboard.OnDurationChanged = [&](TObject*) { ++durations; };
    Keyboard.OnOffsetChanged = [&](TObject*) { ++offsets; };
    Keyboard.SetMaxDuration(7);
    // Four rows shown (7 - 3): offset 0 shows positions 0..3.
    struct {
        int Position, Offset;
    } rows[] = {{3, 0}, {4, 1}, {6, 3}, {2, 2}, {0, 0}, {7, 0}, {-1, 0}};
    for (const auto& r : rows) {
        Keyboard.SetDurationPosition(r.Position);
        EXPECT_EQ(Keyboard.OffsetDuration(), r.Offset) << r.Position;
    }
    EXPECT_EQ(durations, 5); // the two refused values fire nothing
    EXPECT_EQ(offsets, 0);
    // The duration column: the rows from the bottom; a click selects.
    const int column = Keyboard.KeyboardEnd() - 10, rh = Keyboard.RowHeight();
    Click(column, 4 * rh - rh / 2); // the lowest row
    EXPECT_EQ(Keyboard.DurationPosition(), 0);
    Click(column, rh / 2); // the top row
    EXPECT_EQ(Keyboard.DurationPosition(), 3);
    // The scroll buttons under the rows.
    Click(Keyboard.KeyboardEnd() - Keyboard.SettingWidth() + 3, Keyboard.height() - 2);
    EXPECT_EQ(Keyboard.OffsetDuration(), 1);
    Click(Keyboard.KeyboardEnd() - 3, Keyboard.height() - 2);
    EXPECT_EQ(Keyboard.OffsetDuration(), 0);
    EXPECT_EQ(offsets, 2);
    EXPECT_TRUE(Reports.empty());
}

TEST_F(MusicKeyboard, OctaveScrollFollowsWithMarks)
{
    struct {
        TMusicStyles Style;
        int Offset, Octave, NewOffset;
    } rows[] = {
        {msAll, 2, 2, 1}, {msAll, 2, 3, 2}, {msAll, 2, 7, 2},
        {msAll, 2, 8, 3}, {msAll, 0, 9, 4}, {msAll & ~msShowMarks, 2, 1, 2},
    };
    for (const auto& r : rows) {
        Keyboard.SetStyle(r.Style);
        Keyboard.SetOffsetOctave(r.Offset);
        Keyboard.SetOctave(r.Octave);
        EXPECT_EQ(Keyboard.OffsetOctave(), r.NewOffset) << r.Offset << " " << r.Octave;
    }
}

TEST_F(MusicKeyboard, PointerHeightChoosesTheDurationWhenTracking)
{
    std::vector<bool> tracks;
    Keyboard.OnTrackMouse = [&](TObject*, bool Keys) { tracks.push_back(Keys); };
    Keyboard.SetMaxDuration(7);
    const int rh = Keyboard.RowHeight(), rowsBottom = 4 * rh;
    Move(WhiteX(20), rh / 2); // not tracking: nothing
    EXPECT_EQ(Keyboard.DurationPosition(), 0);
    EXPECT_TRUE(tracks.empty());
    Keyboard.SetMouseTrack(true);
    Move(WhiteX(20), rh / 2);
    EXPECT_EQ(Keyboard.DurationPosition(), 3);
    Move(WhiteX(20), rowsBottom + 2); // below the lowest row: row 0
    EXPECT_EQ(Keyboard.DurationPosition(), 0);
    Move(Keyboard.KeyboardEnd() - 5, rowsBottom + 2); // the column's scroll buttons
    EXPECT_EQ(tracks, std::vector<bool>({true, true, false}));
    Move(5, 10); // the left scroll button
    EXPECT_EQ(tracks.size(), 3u);
}

TEST_F(MusicKeyboard, KeyPointsForThePointer)
{
    TPoint p;
    ASSERT_TRUE(Keyboard.GetKeyPoint(5, 0, 1, false, p));
    const int g = (80 - 15) / 3;
    EXPECT_EQ(p.Y, 80 - g - 3 * g / 2);
    EXPECT_EQ(p.X, Keyboard.KeysLeft() + 24 * 16 - 8);
    ASSERT_TRUE(Keyboard.GetKeyPoint(5, 0, 0, true, p));
    EXPECT_EQ(p.X, Keyboard.KeysLeft() + 24 * 16);
    EXPECT_FALSE(Keyboard.GetKeyPoint(9, 1, 0, false, p));
}

TEST_F(MusicKeyboard, PictureShowsSoundingPressedAndTheDurationColumn)
{
    Keyboard.SetMaxDuration(7);
    Keyboard.SetOffsetOctave(2);
    Keyboard.SetDurationPosition(3);
    Keyboard.PressKey(5, 0, false); // C5 sounding: red
    Keyboard.PressKey(5, 3, true);  // F sharp 5 sounding: dark red
    Press(WhiteX(19), 70);          // F4 pressed
    const QImage image = Keyboard.PaintImage({0, 0, Keyboard.width(), Keyboard.height()});
    Release(WhiteX(19), 70);
    QDir().mkpath(CV_TEST_OUTPUT_DIR "/palettes");
    ASSERT_TRUE(image.save(CV_TEST_OUTPUT_DIR "/palettes/music-keyboard.png"));
    auto rgb = [&](int X, int Y) { return image.pixel(X, Y) & 0xFFFFFFu; };
    auto left = [&](int I) { return Keyboard.KeysLeft() + I * Keyboard.KeyWidth() + 3; };
    EXPECT_EQ(rgb(left(23), 70), 0xFF0000u);     // sounding white key
    EXPECT_EQ(rgb(BlackX(26), 30), 0xDF0000u);   // sounding black key
    EXPECT_EQ(rgb(BlackX(24), 30), 0x000000u);   // a black key
    EXPECT_EQ(rgb(left(30), 70), 0xEBEAFFu);     // octave 6's tint 0xFFEAEB
    EXPECT_EQ(rgb(left(16), 70), 0xEAFFFFu);     // octave 4's tint 0xFFFFEA
    EXPECT_EQ(rgb(left(19) - 2, 10), 0x808080u); // the pressed key's sunken inner line
    // The duration column: the pushed row of 1/8 is darker than the others.
    const int cx = Keyboard.KeyboardEnd() - 4, rh = Keyboard.RowHeight();
    EXPECT_NE(rgb(cx, 4 * rh - 3 * rh - rh / 2), rgb(cx, 4 * rh - 2 * rh - rh / 2));
}

} // namespace

namespace {

// A person often lets Shift go before the letter: the key the press lit is
// the one reported, and nothing stays lit.
TEST_F(MusicKeyboard, TheKeyLitByThePressIsTheOneReleased)
{
    Keyboard.SetOctave(5);
    struct {
        int Letter;
        Qt::KeyboardModifiers Press, Release;
        std::vector<TReport> Expected;
    } rows[] = {
        {Qt::Key_D, Qt::ShiftModifier, Qt::NoModifier, {{5, 1, 1}}},  // C sharp
        {Qt::Key_B, Qt::ShiftModifier, Qt::NoModifier, {{5, -1, 7}}}, // B flat
        {Qt::Key_D, Qt::NoModifier, Qt::ShiftModifier, {{5, 0, 2}}},  // Shift came late: D
        {Qt::Key_C, Qt::ShiftModifier, Qt::NoModifier, {{5, 0, 1}}},  // nothing lit: the plain key
    };
    for (const auto& r : rows) {
        Reports.clear();
        Key(QEvent::KeyPress, r.Letter, r.Press);
        Key(QEvent::KeyRelease, r.Letter, r.Release);
        EXPECT_EQ(Reports, r.Expected) << char(r.Letter);
        EXPECT_EQ(LitWhite() + LitBlack(), 0) << char(r.Letter);
    }
}

} // namespace

} // namespace MusicKeyboardTestCases
