/*
 * Checks what a notebook-style tab control paints, mostly by reading a list of recorded drawing
 * calls instead of pixels. A small fixture builds the control with its pages; each paint goes to a
 * fresh recording canvas, and the tests filter the returned calls by name, size or point count and
 * compare coordinates, fonts and colours. Two tests call the text helpers directly with fixed
 * character widths, so their expected numbers do not depend on installed fonts. One test renders
 * real images to disk for a person to judge. The control carries state from one paint to the next,
 * so the order of paints and mouse moves matters in the hot tracking test.
 */
#include "controls/ECPageControl.h"

#include "platform/FixedFontMetrics.h"
#include "platform/qt/QtStrings.h"
#include "platform/RecordingCanvas.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace ECPageControlPaintTestCases {

namespace {

// Form must stay declared before Control: members are initialised in declaration order, and
// Control is built with Form as its parent. Form owns the widgets through Qt's parent links, so
// the raw pointers here need no delete and are valid as long as the fixture lives.
struct TPaintedNotebook {
    std::unique_ptr<QWidget> Form = std::make_unique<QWidget>();
    TECPageControl* Control = new TECPageControl(Form.get());
    std::vector<TECTabSheet*> Pages;

    TPaintedNotebook(int width, int height, TECPageOrientation orientation, int count, bool doubleSheet = false)
    {
        Control->setGeometry(0, 0, width, height);
        Control->PageSetting().SetDoubleSheet(doubleSheet);
        Control->PageSetting().SetOrientation(orientation);
        for (int i = 0; i < count; ++i) {
            auto* page = new TECTabSheet(Form.get());
            // Captions count from 1 while Pages is indexed from 0, so Pages[1] carries "Page 2".
            page->SetCaption(QStringLiteral("Page %1").arg(i + 1));
            page->SetPageControl(Control);
            Pages.push_back(page);
        }
    }
    // Calls the control's paint directly, so the form need not be shown. The canvas is new each
    // time, so the result holds the calls of this one paint, in drawing order.
    std::vector<TCanvasCall> Paint()
    {
        TRecordingCanvas canvas;
        Control->Paint(canvas);
        return canvas.Calls();
    }
};

// Finds pictures by size alone, since a recorded StretchDraw is matched here on its rectangle:
// left, top, right, bottom. A 17 x 10 search turns (3, 0, 20, 10) into the point (3, 0). Points
// come back in drawing order.
std::vector<TPoint> DrawnAt(const std::vector<TCanvasCall>& calls, int width, int height)
{
    std::vector<TPoint> at;
    for (const TCanvasCall& c : calls)
        if (c.Name == "StretchDraw" && c.Args[2] - c.Args[0] == width && c.Args[3] - c.Args[1] == height)
            at.push_back({c.Args[0], c.Args[1]});
    return at;
}

} // namespace

// The coil (17 x 10 "LEFT") left of the binding line at 20 and the hole
// (17 x 7 "RIGHTHOLE") right of it, 7 pixels lower, every 13 pixels.
TEST(ECPageControlPaint, SpiralRingsFitTheHeight)
{
    // The rows fit rings = (height - 1) / 13 and first y = (height % 13) / 2 in whole numbers: 136
    // gives 135 / 13 = 10 rings from 6 / 2 = 3. An exact multiple of 13 gets one ring fewer than
    // the division suggests, hence none at 13 and one at 26, while 27 already has two.
    struct {
        int Height, Rings, FirstY;
    } cases[] = {{130, 9, 0}, {136, 10, 3}, {13, 0, 0}, {26, 1, 0}, {27, 2, 0}};
    for (const auto& c : cases) {
        TPaintedNotebook book(200, c.Height, poLeft, 1);
        auto calls = book.Paint();
        std::vector<TPoint> coils = DrawnAt(calls, 17, 10), holes = DrawnAt(calls, 17, 7);
        // Both size checks are ASSERTs because the loop below indexes the two lists up to c.Rings.
        ASSERT_EQ(static_cast<int>(coils.size()), c.Rings) << c.Height;
        ASSERT_EQ(holes.size(), coils.size());
        for (int i = 0; i < c.Rings; ++i) {
            EXPECT_EQ(coils[static_cast<size_t>(i)], Point(3, c.FirstY + 13 * i));
            EXPECT_EQ(holes[static_cast<size_t>(i)], Point(20, c.FirstY + 13 * i + 7));
        }
    }
}

// The first ring's two pictures, by their sizes and places, on a 200 x 130 control.
TEST(ECPageControlPaint, SpiralPicturesByBindingAndPagesShown)
{
    // Active is an index into Pages, and the names count pages from 0 too. The binding line lies
    // 20 pixels from the bound edge for a single sheet (x 180 of 200, y 110 of 130) and in the
    // middle for a double one (x 100, y 65). A double sheet with pages on both sides shows two
    // holes; with one side empty, a coil takes the place of the hole there.
    struct {
        const char* Name;
        TECPageOrientation Orientation;
        bool Double;
        int Active;
        std::vector<int> First, Second; // StretchDraw rectangles
    } cases[] = {
        {"single right: hole, coil", poRight, false, 0, {163, 0, 180, 7}, {180, 4, 194, 15}},
        {"single top: coil, hole", poTop, false, 0, {6, 3, 16, 21}, {2, 20, 9, 37}},
        {"single bottom: hole, coil", poBottom, false, 0, {9, 93, 16, 111}, {2, 110, 12, 124}},
        {"double, page 0 alone", poLeft, true, 0, {83, 0, 100, 10}, {100, 7, 117, 14}},
        {"double, pages 1 and 2", poLeft, true, 1, {83, 0, 100, 7}, {100, 4, 117, 11}},
        {"double, the last page alone", poLeft, true, 3, {83, 0, 100, 7}, {100, 4, 114, 15}},
        {"double horizontal, pages 1 and 2", poTop, true, 1, {6, 48, 13, 66}, {2, 65, 9, 82}},
    };
    for (const auto& c : cases) {
        TPaintedNotebook book(200, 130, c.Orientation, 4, c.Double);
        book.Control->SetActivePage(book.Pages[static_cast<size_t>(c.Active)]);
        // Order is part of the check: the first two StretchDraw calls have to be the two halves of
        // the first ring. No page has a picture here.
        std::vector<std::vector<int>> drawn;
        for (const TCanvasCall& call : book.Paint())
            if (call.Name == "StretchDraw") drawn.push_back(call.Args);
        ASSERT_GE(drawn.size(), 2u) << c.Name;
        EXPECT_EQ(drawn[0], c.First) << c.Name;
        EXPECT_EQ(drawn[1], c.Second) << c.Name;
    }
}

// A height of 100 would have room for rings, so the single fill also shows that the spiral is left
// out when there are no pages.
TEST(ECPageControlPaint, AControlWithoutPagesPaintsOnlyItsBackground)
{
    TPaintedNotebook book(200, 100, poLeft, 0);
    book.Control->SetBrush({clYellow, bsSolid});
    auto calls = book.Paint();
    std::vector<std::string> drawn;
    // Calls that merely set brush, pen or font are dropped, so the test counts what is actually
    // drawn.
    for (const TCanvasCall& c : calls)
        if (c.Name != "SetBrush" && c.Name != "SetPen" && c.Name != "SetFont") drawn.push_back(c.ToString());
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], "FillRect(0, 0, 200, 100)");
    EXPECT_EQ(calls.back().Brush.Color, clYellow);
}

TEST(ECPageControlPaint, TabShapesOfTheCurrentPageOrOfBeveledTabs)
{
    // Tabs along the top (poBottom) of 40 pixels; the second page is current.
    TPaintedNotebook book(300, 200, poBottom, 3);
    for (TECTabSheet* page : book.Pages) page->SetTabWidth(40);
    book.Control->SetActivePage(book.Pages[1]);
    auto calls = book.Paint();
    // The pointers lead into the vector passed in, so they may be used only while it lives. With a
    // temporary from Paint(), as in the beveled check, only the count may be taken, within the
    // same expression.
    auto polygons = [](const std::vector<TCanvasCall>& all) {
        std::vector<const TCanvasCall*> found;
        for (const TCanvasCall& c : all)
            if (c.Name == "Polygon" && c.Points.size() == 10) found.push_back(&c);
        return found;
    };
    auto shapes = polygons(calls);
    ASSERT_EQ(shapes.size(), 1u);
    // Slot x 40..80, y 0..20, reaching 2 pixels into the page.
    EXPECT_EQ(shapes[0]->Points,
              (std::vector<TPoint>{
                  {40, 22}, {40, 3}, {41, 2}, {42, 1}, {43, 0}, {77, 0}, {78, 1}, {79, 2}, {80, 3}, {80, 22}}));
    EXPECT_EQ(shapes[0]->Pen.Color, clGray);

    book.Control->SetBeveled(true);
    EXPECT_EQ(polygons(book.Paint()).size(), 3u);
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    book.Pages[0]->Picture().SetImage(picture);
    book.Pages[1]->Picture().SetImage(picture);
    // This assignment replaces the calls that shapes points into, so shapes must not be read from
    // here on.
    calls = book.Paint();
    EXPECT_EQ(polygons(calls).size(), 2u); // the third page, and the current one under its picture
    EXPECT_EQ(DrawnAt(calls, 8, 8), std::vector<TPoint>{Point(40, 0)});
}

// The orientation names the side of the binding, not of the tabs. Escapement is in tenths of a
// degree, so 900 is text turned by 90 degrees, running upwards. No page is activated here: the
// first one is expected to be current from the start.
TEST(ECPageControlPaint, CaptionsTurnWithTheStripAndTheActiveOneIsMaroon)
{
    struct {
        TECPageOrientation Orientation;
        int Escapement;
    } cases[] = {{poLeft, 900}, {poRight, 900}, {poTop, 0}, {poBottom, 0}};
    for (const auto& c : cases) {
        TPaintedNotebook book(300, 200, c.Orientation, 2);
        auto calls = book.Paint();
        std::vector<const TCanvasCall*> texts;
        for (const TCanvasCall& call : calls)
            if (call.Name == "TextOut") texts.push_back(&call);
        ASSERT_EQ(texts.size(), 2u) << c.Orientation;
        // Drawn in order: the other tab, then the current one on top.
        EXPECT_EQ(texts[0]->Text, "Page 2");
        EXPECT_EQ(texts[1]->Text, "Page 1");
        EXPECT_EQ(texts[1]->Font.Color, clMaroon);
        EXPECT_NE(texts[0]->Font.Color, clMaroon);
        EXPECT_EQ(texts[1]->Font.Escapement, c.Escapement);
        EXPECT_EQ(texts[1]->Font.Name, "Arial");
    }
}

// At 10 pixels a character, a limit of 59 leaves room for five: "abc.." takes 50, "abcd.." would
// take 60. A text that fits exactly is kept whole. The two dots are the least a cut text shrinks
// to, even where they exceed the limit, while an empty text stays empty.
TEST(ECPageControlPaint, FitTabTextCutsWithTwoDots)
{
    TFixedFontMetrics metrics(50);
    TRecordingCanvas canvas(&metrics);
    TFont font;
    font.Height = -20; // every character 10 pixels wide
    canvas.SetFont(font);
    struct {
        const char* Text;
        int Limit;
        const char* Expected;
    } cases[] = {{"abcdef", 60, "abcdef"}, {"abcdef", 59, "abc.."}, {"abcdef", 30, "a.."},
                 {"abcdef", 29, ".."},     {"abcdef", 0, ".."},     {"", 0, ""}};
    for (const auto& c : cases) {
        std::string fitted = FitTabText(canvas, c.Text, c.Limit);
        EXPECT_EQ(fitted, c.Expected) << c.Text << " " << c.Limit;
    }
}

// The angle is passed in degrees but recorded in tenths. The text height is taken from the canvas,
// so only the width of 40 is fixed in the expected values.
TEST(ECPageControlPaint, RotatedTextIsCentredInItsRectangle)
{
    TFixedFontMetrics metrics(50);
    TRecordingCanvas canvas(&metrics);
    TFont font;
    font.Height = -20;
    canvas.SetFont(font);
    const TSize extent = canvas.TextExtent("abcd"); // 40 wide
    DrawRotatedText(canvas, "abcd", 0, Rect(10, 10, 110, 60));
    DrawRotatedText(canvas, "abcd", 90, Rect(10, 10, 60, 110));
    auto texts = canvas.Find("TextOut");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->Args, (std::vector<int>{10 + (100 - 40) / 2, 10 + (50 - extent.cy) / 2}));
    // Turned text runs upwards from its anchor, so the anchor is the lower end: 10 + 40 + 30 = 80,
    // and the text covers y 80 up to 40, leaving 30 pixels free at both ends of 10..110.
    EXPECT_EQ(texts[1]->Args, (std::vector<int>{10 + (50 - extent.cy) / 2, 10 + 40 + (100 - 40) / 2}));
    EXPECT_EQ(texts[1]->Font.Escapement, 900);
    EXPECT_EQ(canvas.Font().Escapement, 0); // the canvas font is restored
}

// Pictures for a person to look at: the four orientations and a double sheet.
TEST(ECPageControlPaint, NotebooksForAPersonToLookAt)
{
    const QString folder = QStringLiteral(CV_TEST_OUTPUT_DIR) + "/controls";
    // QImage::save does not create directories, so the folder has to exist before the first
    // picture is written.
    QDir().mkpath(folder);
    struct {
        const char* File;
        TECPageOrientation Orientation;
        bool Double;
        int Active;
    } cases[] = {{"notebook-left.png", poLeft, false, 1},   {"notebook-top.png", poTop, false, 0},
                 {"notebook-right.png", poRight, false, 2}, {"notebook-bottom.png", poBottom, false, 1},
                 {"notebook-double.png", poLeft, true, 1},  {"notebook-double-horizontal.png", poTop, true, 2}};
    for (const auto& c : cases) {
        TPaintedNotebook book(360, 240, c.Orientation, 4, c.Double);
        // 380 x 260 around a 360 x 240 control moved to (10, 10) leaves a margin of 10 pixels on
        // each side.
        book.Form->resize(380, 260);
        book.Control->move(10, 10);
        book.Control->SetBrush({RGB(0xEE, 0xE8, 0xD8), bsSolid});
        book.Control->SetSpiralBrush({RGB(0xD8, 0xD0, 0xC0), bsSolid});
        book.Pages[3]->SetCaption("A long caption that does not fit");
        for (size_t i = 0; i < book.Pages.size(); ++i) {
            auto* label = new QLabel(QStringLiteral("Contents of page %1").arg(i + 1), book.Pages[i]);
            label->move(12, 12);
            // No layout manages the label, so it has to be given its size itself.
            label->adjustSize();
        }
        book.Control->SetActivePage(book.Pages[static_cast<size_t>(c.Active)]);
        QImage image(book.Form->size(), QImage::Format_ARGB32);
        // A new QImage has undefined contents, so it is filled before the form is rendered over
        // it.
        image.fill(Qt::white);
        book.Form->render(&image);
        EXPECT_TRUE(image.save(folder + "/" + c.File)) << c.File;
    }
}

// Hot tracking repaints only the tabs it changes: the paint fills those tab
// rectangles (so no caption stays under its successor) and not the client;
// the paint after it is a full one again.
TEST(ECPageControlPaint, TabsOnlyRepaintFillsTheChangedTabs)
{
    TPaintedNotebook book(300, 200, poBottom, 3);
    for (TECTabSheet* page : book.Pages) page->SetTabWidth(40);
    book.Control->SetHotTrack(true);
    TRect first, second;
    book.Control->GetTabRect(book.Pages[0], first);
    book.Control->GetTabRect(book.Pages[1], second);
    // sendEvent delivers the move at once, so the control has handled it when this returns, and
    // the event may live on the stack. No real pointer or visible window is needed.
    auto moveTo = [&](const TRect& r) {
        const QPointF at((r.Left + r.Right) / 2.0, (r.Top + r.Bottom) / 2.0);
        QMouseEvent move(QEvent::MouseMove, at, book.Control->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(book.Control, &move);
    };
    // The first paint gets the initial full one out of the way, and the paint between the moves
    // uses up the change of the first tab. The paint after the second move then covers just the
    // step from first to second, which changes both: one loses the highlight, the other gains it.
    book.Paint();
    moveTo(first);
    book.Paint();
    moveTo(second);
    auto fills = [](const std::vector<TCanvasCall>& calls) {
        std::vector<std::string> found;
        for (const TCanvasCall& c : calls)
            if (c.Name == "FillRect") found.push_back(c.ToString());
        return found;
    };
    const auto tabsOnly = fills(book.Paint());
    // Builds the same text as the recorded call's ToString, so the rectangles can be compared as
    // strings.
    const auto rectText = [](const TRect& r) {
        return "FillRect(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " + std::to_string(r.Right) +
            ", " + std::to_string(r.Bottom) + ")";
    };
    ASSERT_GE(tabsOnly.size(), 2u);
    EXPECT_EQ(std::count(tabsOnly.begin(), tabsOnly.end(), rectText(first)), 1);
    EXPECT_EQ(std::count(tabsOnly.begin(), tabsOnly.end(), rectText(second)), 1);
    EXPECT_EQ(std::count(tabsOnly.begin(), tabsOnly.end(), "FillRect(0, 0, 300, 200)"), 0);
    // No event comes between the two paints, so this one shows that the restriction to tabs lasts
    // for a single paint.
    const auto full = fills(book.Paint());
    ASSERT_FALSE(full.empty());
    EXPECT_EQ(full.front(), "FillRect(0, 0, 300, 200)");
}

} // namespace ECPageControlPaintTestCases
