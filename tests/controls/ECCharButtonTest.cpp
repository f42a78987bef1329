/*
 * Sends mouse events to TECCharButton and checks its states, clicks and painting. The group tests
 * work on three buttons that share a parent and a group index. The paint tests hand the button a
 * recording canvas and compare the recorded calls, with their positions, colours and fonts,
 * against numbers worked out from the button's size. Where the pixels themselves matter, the
 * button draws into a QImage instead. Several expectations rest on the default size of 22 by 23
 * pixels.
 */
#include "controls/ECCharButton.h"
#include "controls/Action.h"
#include "controls/ImageList.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtStrings.h"
#include "platform/RecordingCanvas.h"
#include "platform/SymbolFont.h"

#include "ControlTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace TestInput;

namespace ECCharButtonTestCases {

namespace {

TFont SymbolFont20()
{
    TFont font;
    font.Name = SymbolFont::SymbolsFamily;
    font.SetSize(20);
    return font;
}

// A palette of buttons on one parent.
class CharButtonGroup : public ::testing::Test {
protected:
    // The buttons stand 24 pixels apart and belong to Panel, which frees them. Each handler
    // captures its index by value, so Clicks lists the buttons in the order they were clicked.
    CharButtonGroup()
    {
        Panel.resize(200, 40);
        for (int i = 0; i < 3; ++i) {
            auto* b = new TECCharButton(&Panel);
            b->move(i * 24, 0);
            b->SetGroupIndex(1);
            b->SetOnClick([this, i](TObject*) { Clicks.push_back(i); });
            Buttons.push_back(b);
        }
        Panel.show();
    }

    std::vector<bool> Downs() const
    {
        std::vector<bool> downs;
        for (auto* b : Buttons) downs.push_back(b->Down());
        return downs;
    }

    QWidget Panel;
    std::vector<TECCharButton*> Buttons;
    std::vector<int> Clicks;
};

// The third step clicks the button that is already down. It stays down, yet its handler runs,
// which is why 1 appears twice in Clicks.
TEST_F(CharButtonGroup, ClicksKeepOneButtonDown)
{
    struct {
        int Button;
        std::vector<bool> Downs;
    } steps[] = {{0, {true, false, false}},
                 {1, {false, true, false}},
                 {1, {false, true, false}}, // a down button of a group stays down
                 {2, {false, false, true}}};
    for (const auto& s : steps) {
        Click(Buttons[static_cast<size_t>(s.Button)], 5, 5);
        EXPECT_EQ(Downs(), s.Downs) << "click on " << s.Button;
    }
    EXPECT_EQ(Clicks, (std::vector<int>{0, 1, 1, 2})); // the refused toggle still clicks
    EXPECT_EQ(Buttons[2]->State(), bsExclusive);
    EXPECT_EQ(Buttons[1]->State(), bsUp);
}

// Setting the flag on one button is enough for all three. The first click then puts button 0 down
// and the second lets it up again, leaving none down; SetDown(false) can release the last button
// in the same way.
TEST_F(CharButtonGroup, AllowAllUpPassesToTheGroupAndLetsTheLastOneUp)
{
    Buttons[1]->SetAllowAllUp(true);
    EXPECT_TRUE(Buttons[0]->AllowAllUp());
    EXPECT_TRUE(Buttons[2]->AllowAllUp());
    Click(Buttons[0], 5, 5);
    Click(Buttons[0], 5, 5);
    EXPECT_EQ(Downs(), (std::vector<bool>{false, false, false}));
    Buttons[2]->SetDown(true);
    Buttons[2]->SetDown(false);
    EXPECT_EQ(Buttons[2]->State(), bsUp);
}

TEST_F(CharButtonGroup, AButtonReleasedByACommandPaintsNothingElseAtOnce)
{
    // Palettes release their buttons from inside edits of the score.
    Buttons[1]->SetAllowAllUp(true);
    Buttons[1]->SetDown(true);
    auto* view = new TPaintCounter(&Panel);
    view->setGeometry(100, 0, 100, 40);
    // The view has an update pending while the button is released. A count of 0 shows that SetDown
    // repainted nothing on the spot, and 1 afterwards that the pending update still arrived, once.
    const auto [now, later] = SiblingPaints(*view, [&] { Buttons[1]->SetDown(false); });
    EXPECT_FALSE(Buttons[1]->Down());
    EXPECT_EQ(now, 0);
    EXPECT_EQ(later, 1);
}

// While the mouse button is held, the state follows the pointer: x = 30 lies outside the 22-pixel
// width and lifts the button, and coming back presses it again. Where the release happens decides
// whether a click is counted.
TEST(CharButton, WithoutGroupItNeverStaysDown)
{
    TECCharButton button;
    button.SetDown(true);
    EXPECT_FALSE(button.Down());
    int clicks = 0;
    button.SetOnClick([&](TObject*) { ++clicks; });
    Press(&button, 5, 5);
    EXPECT_EQ(button.State(), bsDown);
    Move(&button, 30, 5, Qt::LeftButton); // dragged out
    EXPECT_EQ(button.State(), bsUp);
    Move(&button, 5, 23, Qt::LeftButton); // the row just below still counts as inside
    EXPECT_EQ(button.State(), bsDown);
    Release(&button, 5, 23);
    EXPECT_EQ(button.State(), bsUp);
    EXPECT_EQ(clicks, 1);
    Press(&button, 5, 5);
    Release(&button, 40, 5); // released outside: no click
    EXPECT_EQ(clicks, 1);
}

// With a width of 37 and a drop part of 12, the border lies at 37 - 12 = 25. Column 25 still
// belongs to the main part and 26 is the first of the drop part. A press on the drop part fires
// OnButtonClick even when released at x = 200, far outside. The counts in the table add up from
// row to row.
TEST(CharButton, DropPartFiresOnButtonClickWherever)
{
    QWidget parent;
    auto* button = new TECCharButton(&parent);
    button->resize(37, 23);
    button->SetDropWidth(12);
    int clicks = 0, drops = 0;
    button->SetOnClick([&](TObject*) { ++clicks; });
    button->OnButtonClick = [&](TObject*) { ++drops; };
    struct {
        int PressX, ReleaseX;
        int Clicks, Drops;
    } cases[] = {{30, 30, 0, 1}, {26, 200, 0, 2}, {25, 25, 1, 2}};
    for (const auto& c : cases) {
        Press(button, c.PressX, 5);
        if (c.PressX > 25) EXPECT_TRUE(button->DropPressed());
        Release(button, c.ReleaseX, 5);
        EXPECT_FALSE(button->DropPressed());
        EXPECT_EQ(clicks, c.Clicks) << c.PressX;
        EXPECT_EQ(drops, c.Drops) << c.PressX;
    }
}

TEST(CharButton, WholeButtonDropPartAndRefusedValues)
{
    TECCharButton button;
    button.SetDropWidth(button.width()); // as stored: the current 0 lies within the button
    EXPECT_EQ(button.DropWidth(), 22);
    button.SetDropWidth(10); // now refused
    EXPECT_EQ(button.DropWidth(), 22);
    int drops = 0, clicks = 0;
    button.OnButtonClick = [&](TObject*) { ++drops; };
    button.SetOnClick([&](TObject*) { ++clicks; });
    // The drop part begins to the right of column 22 - 22 = 0, so x = 1 hits it and x = 0 does
    // not.
    Click(&button, 1, 5);
    Click(&button, 0, 5); // the leftmost column is the main part
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(clicks, 1);

    // Too large a count is cut to 4, whereas 0 leaves the current value as it was. A margin below
    // -1 ends up as -1.
    button.SetNumGlyphs(9);
    EXPECT_EQ(button.NumGlyphs(), 4);
    button.SetNumGlyphs(0);
    EXPECT_EQ(button.NumGlyphs(), 4);
    button.SetMargin(-2);
    EXPECT_EQ(button.Margin(), -1);
    button.SetMargin(3);
    EXPECT_EQ(button.Margin(), 3);
}

// ---- Painting on numbers ----

class CharButtonPaint : public ::testing::Test {
protected:
    // The canvas measures text with the real Qt font metrics, so expected positions that the tests
    // compute from TextWidth agree with the recorded ones.
    CharButtonPaint() : Canvas(&TQtFontMetrics::Instance())
    {
        Button = new TECCharButton(&Parent);
        Button->SetFont(SymbolFont20());
        Button->SetByte(65);
        Button->SetPosX(3);
        Button->SetPosY(-4);
        Button->SetFlat(true);
        Parent.show();
    }
    // Clearing first means that the recorded calls come from this one paint, which the tests rely
    // on when they count them.
    void Paint()
    {
        Canvas.Clear();
        Button->Paint(Canvas);
    }
    // The pointers refer to calls held by the canvas, so they must be fetched again after each
    // Paint(), which clears that record.
    std::vector<const TCanvasCall*> Texts() const { return Canvas.Find("TextOut"); }

    QWidget Parent;
    TECCharButton* Button;
    TRecordingCanvas Canvas;
};

// The font decides how the byte becomes text. In the symbol font 65 goes through
// SymbolFont::SymbolText; in Arial 0xE9 is read as a code page character and reaches the canvas as
// UTF-8, two bytes long.
TEST_F(CharButtonPaint, CharacterOfASymbolFontAndOfATextFont)
{
    Paint();
    auto texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->Text, SymbolFont::SymbolText(65));
    EXPECT_EQ(texts[0]->Args, (std::vector<int>{3, -4}));
    EXPECT_EQ(texts[0]->Brush.Style, bsClear);
    EXPECT_EQ(texts[0]->Font.Name, SymbolFont::SymbolsFamily);

    TFont arial;
    arial.Name = "Arial";
    Button->SetFont(arial);
    Button->SetByte(0xE9);
    Button->SetAntialiased(true);
    Paint();
    EXPECT_EQ(Texts().at(0)->Text, "\xC3\xA9"); // é of code page 1252
    EXPECT_EQ(Texts().at(0)->Font.Quality, fqAntialiased);
}

// Hovering draws the character twice: first a grey shadow one pixel down and right, then the
// character one pixel up and left. From the set position (3, -4) that gives (4, -3) and (2, -5). A
// button that is not flat ignores the mouse entering.
TEST_F(CharButtonPaint, HoverRaisesTheCharacterOfFlatButtonsOnly)
{
    Enter(Button);
    ASSERT_TRUE(Button->MouseInside());
    Paint();
    auto texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->Args, (std::vector<int>{4, -3}));
    EXPECT_EQ(texts[0]->Font.Color, RGB(128, 128, 128));
    EXPECT_EQ(texts[1]->Args, (std::vector<int>{2, -5}));
    EXPECT_EQ(texts[1]->Font.Color, SymbolFont20().Color);
    Leave(Button);

    Button->SetFlat(false);
    Enter(Button);
    EXPECT_FALSE(Button->MouseInside());
    Paint();
    EXPECT_EQ(Texts().size(), 1u);
}

// The chosen border colour shows only at rest; once the button is down or hovered, a fixed frame
// colour replaces it. Hovering also decides the fill, so the last two rows expect the same light
// colour whether the button is down or not.
TEST_F(CharButtonPaint, FlatFrameWithBlackBorder)
{
    Button->SetBlackBorder(true);
    Button->SetBorderColor(RGB(66, 64, 64));
    Button->SetGroupIndex(1);
    const TColor frame = RGB(67, 103, 197);
    struct {
        bool Down, Inside;
        TColor Pen;
        TBrush Brush;
    } cases[] = {{false, false, RGB(66, 64, 64), {clWhite, bsClear}},
                 {true, false, frame, {RGB(132, 146, 181), bsSolid}},
                 {true, true, frame, {RGB(181, 190, 214), bsSolid}},
                 {false, true, frame, {RGB(181, 190, 214), bsSolid}}};
    for (const auto& c : cases) {
        // The loop's last row lets the button up after two rows with it down, which a group
        // permits when all its buttons may be up.
        Button->SetAllowAllUp(true);
        Button->SetDown(c.Down);
        if (c.Inside)
            Enter(Button);
        else
            Leave(Button);
        Paint();
        auto frames = Canvas.Find("RoundRect");
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0]->Args, (std::vector<int>{0, 0, 22, 23, 4, 4}));
        EXPECT_EQ(frames[0]->Pen.Color, c.Pen) << c.Down << c.Inside;
        EXPECT_EQ(frames[0]->Brush.Style, c.Brush.Style) << c.Down << c.Inside;
        // A clear brush paints nothing, so its colour is compared only for solid fills.
        if (c.Brush.Style == bsSolid) EXPECT_EQ(frames[0]->Brush.Color, c.Brush.Color) << c.Down << c.Inside;
    }
}

// The edges are four one-pixel rectangles, given as left, top, right and bottom with the last two
// exclusive. The first is the left column, (0, 0, 1, 23), and the third the bottom row, (0, 22,
// 22, 23). Pressing the button swaps the two colours.
TEST_F(CharButtonPaint, FlatEdgesWithoutBlackBorder)
{
    Paint();
    EXPECT_TRUE(Canvas.Find("FillRect").empty()); // transparent, up, mouse outside: no edge
    Enter(Button);
    Paint();
    // Raised: highlight on the top and left, shadow on the bottom and right.
    auto fills = Canvas.Find("FillRect");
    ASSERT_EQ(fills.size(), 4u);
    EXPECT_EQ(fills[0]->Brush.Color, clBtnHighlight);
    EXPECT_EQ(fills[0]->Args, (std::vector<int>{0, 0, 1, 23}));
    EXPECT_EQ(fills[2]->Brush.Color, clBtnShadow);
    EXPECT_EQ(fills[2]->Args, (std::vector<int>{0, 22, 22, 23}));
    Leave(Button);
    // The button needs a group here, because without one SetDown(true) has no effect.
    Button->SetGroupIndex(1);
    Button->SetDown(true);
    Paint();
    fills = Canvas.Find("FillRect");
    ASSERT_EQ(fills.size(), 4u);
    EXPECT_EQ(fills[0]->Brush.Color, clBtnShadow); // sunken
    EXPECT_EQ(fills[2]->Brush.Color, clBtnHighlight);
}

TEST_F(CharButtonPaint, ShortcutLetterSitsLeftOfTheDropPart)
{
    Button->resize(37, 23);
    Button->SetDropWidth(12);
    Button->SetExpandText("W");
    Paint();
    auto texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    const TCanvasCall* letter = texts[1];
    EXPECT_EQ(letter->Text, "W");
    EXPECT_EQ(letter->Font.Name, "Arial");
    EXPECT_EQ(letter->Font.Size(), 6);
    EXPECT_EQ(letter->Font.Color, clBlue);
    EXPECT_EQ(letter->Brush.Style, bsClear);
    const int width = TQtFontMetrics::Instance().TextWidth(letter->Font, "W");
    // The main part ends at 37 - 12 = 25. The letter is aligned to the right, 2 pixels short of
    // that edge, and starts 1 pixel from the top.
    EXPECT_EQ(letter->Args, (std::vector<int>{25 - 2 - width, 1}));
}

// The flag alone changes nothing; the face is left out only once a handler is set as well. The
// handler receives the 22 by 23 button shrunk by 1 on each side, hence (1, 1, 21, 22).
TEST_F(CharButtonPaint, OwnerDrawingReplacesTheFace)
{
    Button->SetCustomDraw(true);
    Paint();
    EXPECT_EQ(Texts().size(), 1u) << "without a handler the face is drawn";
    TRect drawn;
    Button->OnDrawCharButton = [&](TObject*, TCanvas&, TRect r) { drawn = r; };
    Paint();
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(drawn, (TRect{1, 1, 21, 22})); // flat: the rectangle shrinks by 1
}

TEST_F(CharButtonPaint, DisabledButtonKeepsItsCharacterAndEmbossesItsCaption)
{
    Button->SetCaption("Go");
    TFont text;
    Button->SetFont(text);
    Button->setEnabled(false);
    // The state is read after painting, because Paint is what brings it in line with the widget's
    // enabled flag.
    Paint();
    EXPECT_EQ(Button->State(), bsDisabled);
    // The caption comes first, as a highlight copy and then a shadow copy one pixel up and left of
    // it. The character follows in its own colour, so it does not look disabled.
    auto texts = Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]->Font.Color, clBtnHighlight);
    EXPECT_EQ(texts[1]->Font.Color, clBtnShadow);
    EXPECT_EQ(texts[1]->Args[0] + 1, texts[0]->Args[0]);
    EXPECT_EQ(texts[1]->Args[1] + 1, texts[0]->Args[1]);
    EXPECT_EQ(texts[2]->Font.Color, text.Color); // the character as always
    Button->setEnabled(true);
    Paint();
    EXPECT_EQ(Button->State(), bsUp);
}

TEST_F(CharButtonPaint, GlyphAndCaptionLayout)
{
    QImage glyph(32, 10, QImage::Format_ARGB32);
    glyph.fill(Qt::red);
    Button->SetGlyph(glyph);
    Button->SetNumGlyphs(2); // 16 x 10
    Button->SetByte(0);
    Button->SetFont(TFont());
    Button->SetCaption("A&b");
    Button->resize(80, 24);
    const int tw = TQtFontMetrics::Instance().TextWidth(TFont(), "Ab");
    const int client = 80 - 2; // flat: the rectangle shrinks by 1 on each side
    // A margin of -1 centres glyph and text together, and a spacing of -1 shares out the free
    // room. If tw were 14, the first row would give 1 + (78 - 16 - 4 - 14 + 1) / 2 + 16 + 4 = 43.
    // In the fourth, 78 - 16 - 14 = 48 splits into three gaps of 16, so the text starts at 1 + 32
    // + 16 = 49.
    struct {
        TButtonLayout Layout;
        int Margin, Spacing;
        int TextX;
    } cases[] = {
        {blGlyphLeft, -1, 4, 1 + (client - 16 - 4 - tw + 1) / 2 + 16 + 4},
        {blGlyphLeft, 2, 4, 1 + 2 + 16 + 4},
        {blGlyphRight, 2, 4, 1 + client - 2 - 16 - 4 - tw},
        {blGlyphLeft, -1, -1, 1 + (client - 16 - tw) / 3 * 2 + 16},
        {blGlyphLeft, 2, -1, 1 + 2 + 16 + (client - 2 - 16 - tw) / 2},
    };
    for (const auto& c : cases) {
        Button->SetLayout(c.Layout);
        Button->SetMargin(c.Margin);
        Button->SetSpacing(c.Spacing);
        Paint();
        // The ampersand splits the caption into two calls, the marked letter being underlined. The
        // empty third call is the character, as the byte is 0.
        auto texts = Texts();
        ASSERT_EQ(texts.size(), 3u); // "A", underlined "b", ""
        EXPECT_EQ(texts[0]->Args[0], c.TextX) << c.Layout << " " << c.Margin << " " << c.Spacing;
        EXPECT_EQ(texts[0]->Text, "A");
        EXPECT_TRUE(texts[1]->Font.Style & fsUnderline);
    }
}

TEST(CharButtonGlyph, DisabledAndGreyImagesFromTheGlyph)
{
    // A single glyph: a black square on white, a fuchsia background.
    QImage glyph(8, 8, QImage::Format_ARGB32);
    glyph.fill(QColor(255, 0, 255));
    for (int y = 2; y < 5; ++y)
        for (int x = 2; x < 5; ++x) glyph.setPixel(x, y, qRgb(0, 0, 0));
    // This white pixel must turn grey like the black square, which shows that only the fuchsia
    // background is left out.
    glyph.setPixel(6, 2, qRgb(255, 255, 255));
    QWidget parent;
    auto* button = new TECCharButton(&parent);
    button->SetGlyph(glyph);

    QImage grey(10, 10, QImage::Format_RGB32);
    grey.fill(Qt::white);
    {
        // The canvas lives in a block of its own, so that it is finished with the image before the
        // pixels are read.
        TQtCanvas canvas(&grey);
        button->DrawGlyphGrayed(canvas, 1, 1);
    }
    // Drawing at (1, 1) shifts the glyph by one: image pixel (3, 3) is glyph pixel (2, 2), the
    // square's corner, and (7, 3) is the white pixel at (6, 2).
    EXPECT_EQ(PixelOf(grey, 3, 3), RGB(128, 128, 128));
    EXPECT_EQ(PixelOf(grey, 1, 1), clWhite); // transparent stays out
    EXPECT_EQ(PixelOf(grey, 7, 3), RGB(128, 128, 128));

    button->setEnabled(false);
    TRecordingCanvas painted;
    button->Paint(painted); // takes the disabled state
    grey.fill(Qt::white);
    {
        TQtCanvas canvas(&grey);
        button->DrawGlyphGrayed(canvas, 0, 0);
    }
    EXPECT_EQ(PixelOf(grey, 2, 2), RGB(128, 128, 128)); // the shape of the embossed image
    // The square ends at pixel 4, so grey at (5, 5) can come only from the shifted highlight.
    EXPECT_EQ(PixelOf(grey, 5, 5), RGB(128, 128, 128)); // and its highlight one pixel down-right
    EXPECT_EQ(PixelOf(grey, 0, 0), clWhite);
}

TEST(CharButtonAction, TakesCaptionHintStateAndPicture)
{
    QWidget parent;
    auto* button = new TECCharButton(&parent);
    TActionList list;
    TCustomImageList images(&list, 16, 16);
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    images.Add(picture);
    list.SetImages(&images);
    TCustomAction action;
    action.SetActionList(&list);
    action.SetCaption("Play");
    action.SetHint("Plays the score");
    action.SetImageIndex(0);
    int executed = 0;
    action.SetOnExecute([&](TObject*) { ++executed; });
    // The button has no click handler of its own, so the click below counts only if the link
    // passes it on to the action. The link stays live: disabling the action later disables the
    // button too.
    button->SetAction(&action);
    EXPECT_EQ(button->Caption(), "Play");
    EXPECT_EQ(button->toolTip(), "Plays the score");
    EXPECT_EQ(button->Glyph().size(), QSize(16, 16));
    Click(button, 2, 2);
    EXPECT_EQ(executed, 1);
    action.SetEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(button->Down()); // Down is not linked
}

TEST(CharButtonPicture, ARowInItsStates)
{
    QWidget row;
    row.resize(8 * 30 + 60, 34);
    // The row paints its own fixed background, so the picture does not depend on the desktop's
    // colours behind the flat buttons.
    QPalette palette = row.palette();
    palette.setColor(QPalette::Window, QColor(241, 238, 236));
    row.setPalette(palette);
    row.setAutoFillBackground(true);
    std::vector<TECCharButton*> buttons;
    // Quarter, eighth and half note, sharp, flat, quarter rest, forte, fermata.
    const int codes[] = {44, 45, 43, 66, 64, 77, 111, 140};
    for (int i = 0; i < 8; ++i) {
        auto* b = new TECCharButton(&row);
        b->setGeometry(4 + i * 30, 4, 26, 26);
        TFont font = SymbolFont20();
        font.SetSize(16);
        b->SetFont(font);
        b->SetByte(codes[i]);
        b->SetPosX(7);
        b->SetPosY(-9);
        b->SetFlat(true);
        b->SetBlackBorder(true);
        b->SetBorderColor(RGB(66, 64, 64));
        b->SetGroupIndex(1);
        b->SetAllowAllUp(true);
        buttons.push_back(b);
    }
    buttons[1]->SetDown(true);      // pressed in its group
    Enter(buttons[2]);              // hovered
    buttons[3]->setEnabled(false);  // disabled
    buttons[4]->SetExpandText("Q"); // shortcut letter
    buttons[5]->resize(38, 26);     // with a drop part
    buttons[5]->SetDropWidth(12);
    // Button 5 grew by 12 pixels for its drop part, so the two after it move over by as much to
    // keep the gaps even.
    buttons[6]->move(buttons[6]->x() + 12, 4);
    buttons[7]->move(buttons[7]->x() + 12, 4);
    buttons[6]->SetFlat(false); // push button
    buttons[7]->SetBlackBorder(false);
    Enter(buttons[7]); // flat without frame, hovered
    row.show();
    const QImage shot = Render(&row);
    EXPECT_TRUE(shot.save(QString::fromStdString(TestPicturePath("char-buttons.png"))));
    // The hovered button's light fill, the pressed one's darker fill.
    EXPECT_EQ(PixelOf(shot, buttons[2]->x() + 2, 5 + 20), RGB(181, 190, 214));
    // Both samples lie 2 pixels in from the left and near the bottom, inside the frame.
    EXPECT_EQ(PixelOf(shot, buttons[1]->x() + 2, 5 + 20), RGB(132, 146, 181));
}

} // namespace

} // namespace ECCharButtonTestCases
