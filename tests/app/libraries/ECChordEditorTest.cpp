// The chord-name token editor: layout, typing, keys and picture.

#include "libraries/ECChordEditor.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace ECChordEditorTestCases {

namespace {

TCvChordRecord Token(const char* Text, uint8_t Anchor, int16_t Level, uint8_t Size = 10)
{
    TCvChordRecord r;
    r.Text = Text;
    r.Settings[ChordRecordSettings::FontSize] = Size;
    r.SetAnchor(Anchor);
    r.SetLevel(Level);
    return r;
}

// Texts with anchors and levels: "C|m@1:0|7@2:-2".
std::string Described(const TECChordEditor& E)
{
    std::string text;
    for (const TECChordToken& t : E.Tokens()) {
        if (!text.empty()) text += '|';
        text += t.Text;
        if (t.Anchor || t.Level) text += "@" + std::to_string(t.Anchor) + ":" + std::to_string(t.Level);
    }
    return text;
}

struct TEditor {
    TECChordEditor E;
    TEditor()
    {
        E.resize(200, 60);
        E.Font.SetSize(10);
    }
    void Type(const char* Text)
    {
        for (const char* c = Text; *c; ++c) E.TypeChar(static_cast<unsigned char>(*c));
    }
    void Key(int K, bool Shift = false, bool Ctrl = false) { E.KeyDown(K, Shift, Ctrl); }
};

TEST(ECChordEditor, LayoutPlacesTokensAfterTheirAnchorsAndLevels)
{
    TEditor t;
    t.E.SetTokens({Token("C", 0, 0), Token("m", 0, 0), Token("7", 2, -2), Token("9", 1, 4), Token("b5", 9, 0)});
    const auto& k = t.E.Tokens();
    EXPECT_EQ(k[0].Left, 0);
    EXPECT_EQ(k[1].Left, k[0].Right); // anchored to itself or later: after the previous token
    EXPECT_EQ(k[2].Left, k[1].Right);
    EXPECT_EQ(k[3].Left, k[1].Right); // after its anchor
    EXPECT_EQ(k[4].Left, k[3].Right);
    const int h = k[0].Bottom - k[0].Top;
    EXPECT_GT(h, 0);
    // The raised token touches the top; the others moved down with it.
    EXPECT_EQ(k[2].Top, 0);
    EXPECT_EQ(k[0].Bottom - k[2].Bottom, 2 * t.E.StepY());
    EXPECT_EQ(k[3].Bottom - k[0].Bottom, 4 * t.E.StepY()); // lowering moves nothing else
    const std::vector<TCvChordRecord> back = t.E.GetTokens();
    EXPECT_EQ(back[3], Token("9", 1, 4));
}

TEST(ECChordEditor, TypingAndKeysEditTheTokens)
{
    TEditor t;
    t.Type("C"); // past the end: a new token
    EXPECT_EQ(Described(t.E), "C");
    t.Key(Qt::Key_Insert);
    t.Type("maj");
    t.Key(Qt::Key_Up, false, true); // Ctrl+Up on text: a raised token after it
    t.Type("7");
    EXPECT_EQ(Described(t.E), "C|maj|7@1:-1");
    t.Key(Qt::Key_Up, false, true);
    t.Key(Qt::Key_Up, false, true); // on the empty token: to the next one (there is none)
    t.Type("9");
    EXPECT_EQ(Described(t.E), "C|maj|7@1:-1|9@2:-2");
    t.Key(Qt::Key_Down, true); // Shift+Down lowers it
    t.Key(Qt::Key_Left, true); // Shift+Left anchors it one earlier
    EXPECT_EQ(Described(t.E), "C|maj|7@1:-1|9@1:-1");
    t.Key(Qt::Key_Left); // caret from after "9" to before it
    t.Key(Qt::Key_Left); // to the end of "7"
    EXPECT_EQ(t.E.CurrentIndex(), 2);
    EXPECT_EQ(t.E.Caret(), 1);
    t.Key(Qt::Key_Backspace);
    EXPECT_EQ(Described(t.E), "C|maj|@1:-1|9@1:-1");
    t.Key(Qt::Key_Delete); // nothing after the caret: the next token loses its first character
    EXPECT_EQ(Described(t.E), "C|maj|@1:-1|@1:-1");
    t.Key(Qt::Key_Delete); // the empty next token goes
    EXPECT_EQ(Described(t.E), "C|maj|@1:-1");
    t.Key(Qt::Key_Backspace); // at the start of an empty token: it goes, "maj" loses its "j"
    EXPECT_EQ(Described(t.E), "C|ma");
    EXPECT_EQ(t.E.CurrentIndex(), 1);
    EXPECT_EQ(t.E.Caret(), 2);
    t.Key(Qt::Key_Home, false, true);
    EXPECT_EQ(t.E.CurrentIndex(), 0);
    t.Key(Qt::Key_End, false, true);
    EXPECT_EQ(t.E.CurrentIndex(), 1);
    EXPECT_EQ(t.E.Caret(), 2);
    t.Key(Qt::Key_Right); // at the end of the last token: stays
    EXPECT_EQ(t.E.CurrentIndex(), 1);
    t.E.TypeChar(7); // control characters are not typed
    EXPECT_EQ(Described(t.E), "C|ma");
    // Ctrl before Shift for Up and Down: Ctrl+Shift on an empty token acts as Shift alone.
    t.E.SetTokens({Token("C", 0, 0), Token("", 0, 0)});
    t.E.SetCurrentIndex(1);
    t.Key(Qt::Key_Up, true, true);
    EXPECT_EQ(Described(t.E), "C|@0:-1");
    t.Key(Qt::Key_Down, true, true);
    t.Key(Qt::Key_Down, true, true);
    EXPECT_EQ(Described(t.E), "C|@0:1");
    EXPECT_EQ(t.E.CurrentIndex(), 1);
}

TEST(ECChordEditor, FixedTokensStayAsTheyAre)
{
    TEditor t;
    t.E.SetTokens({Token("C", 0, 0), Token("m", 0, 0)});
    t.E.FixCount = 1;
    t.E.SetCurrentIndex(0);
    t.Type("x");
    t.Key(Qt::Key_Delete);
    EXPECT_EQ(Described(t.E), "C|m");
    t.E.SetCurrentIndex(1);
    t.Key(Qt::Key_Home);
    t.Key(Qt::Key_Backspace); // at the start of the first editable token
    EXPECT_EQ(Described(t.E), "C|m");
    t.Key(Qt::Key_End);
    t.Key(Qt::Key_Backspace);
    EXPECT_EQ(Described(t.E), "C|");
}

TEST(ECChordEditor, ClicksChooseTheTokenAndCaret)
{
    TEditor t;
    t.E.SetTokens({Token("C", 0, 0), Token("maj", 0, 0), Token("7", 1, -3)});
    const TECChordToken& maj = t.E.Tokens()[1];
    t.E.PressAt(maj.Left + 1, maj.Top + 2);
    EXPECT_EQ(t.E.CurrentIndex(), 1);
    EXPECT_EQ(t.E.Caret(), 0);
    t.E.PressAt(maj.Right - 1, maj.Top + 2);
    EXPECT_EQ(t.E.Caret(), 2);
    t.E.PressAt(190, 55); // outside every token: nothing changes
    EXPECT_EQ(t.E.CurrentIndex(), 1);

    QDir().mkpath(CV_TEST_OUTPUT_DIR "/libraries");
    const QImage image = t.E.PaintImage();
    ASSERT_TRUE(image.save(CV_TEST_OUTPUT_DIR "/libraries/chord-editor.png"));
    bool red = false;
    for (int x = maj.Left; x < maj.Right; ++x)
        for (int y = maj.Top; y < maj.Bottom; ++y) red = red || image.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_TRUE(red); // the current token
    const TECChordToken& root = t.E.Tokens()[0];
    for (int x = root.Left; x < root.Right; ++x)
        for (int y = root.Top; y < root.Bottom; ++y) EXPECT_NE(image.pixelColor(x, y), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(199, 59), QColor(Qt::white));
}

TEST(ECChordEditor, OnlyPlainAndShiftedKeysType)
{
    TEditor t;
    struct {
        Qt::KeyboardModifiers Modifiers;
        const char* Text;
        const char* Typed;
    } keys[] = {{Qt::NoModifier, "m", "m"},       {Qt::ShiftModifier, "M", "mM"},
                {Qt::ControlModifier, "m", "mM"}, {Qt::AltModifier, "m", "mM"},
                {Qt::MetaModifier, "m", "mM"},    {Qt::ControlModifier | Qt::ShiftModifier, "M", "mM"},
                {Qt::KeypadModifier, "7", "mM7"}};
    for (const auto& k : keys) {
        QKeyEvent press(QEvent::KeyPress, k.Text[0] == '7' ? Qt::Key_7 : Qt::Key_M, k.Modifiers,
                        QString::fromLatin1(k.Text));
        QCoreApplication::sendEvent(&t.E, &press);
        EXPECT_EQ(Described(t.E), k.Typed) << k.Modifiers.toInt();
    }
}

} // namespace

} // namespace ECChordEditorTestCases
