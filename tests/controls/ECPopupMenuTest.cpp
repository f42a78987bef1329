/*
 * Checks a popup list of text lines with an optional message band beneath them: when it shows, how
 * high it is, which line a y coordinate falls on, what it paints and what a click reports.
 * Expected pixels are built from LineHeight, so the numbers hold for whatever font is in use. The
 * painting tests hand Paint a recording canvas and read back the recorded calls, while the click
 * test opens the list with Popup and sends mouse events to it.
 */
#include "controls/ECPopupMenu.h"
#include "platform/qt/QtFonts.h"
#include "platform/RecordingCanvas.h"

#include "ControlTestSupport.h"

#include <QPointer>

#include <gtest/gtest.h>

using namespace TestInput;

namespace ECPopupMenuTestCases {

namespace {

QStringList FiveSteps() { return {"Typing", "Delete", "Paste", "Move", "Insert note"}; }

TEST(PopupList, EmptyListDoesNotShow)
{
    QPointer<TECPopupMenu> list = new TECPopupMenu;
    EXPECT_TRUE(list->IsEmpty());
    list->Popup(100, 100);
    EXPECT_FALSE(list->isVisible());
    // A message makes the list non-empty even though it still has no lines.
    list->OnGetMessage = [](TObject*, QString& text) { text = "Nothing"; };
    EXPECT_FALSE(list->IsEmpty());
    delete list.data();
}

TEST(PopupList, HeightOfLinesAndMessageBand)
{
    TECPopupMenu list;
    list.SetItems(FiveSteps());
    const int h = list.LineHeight();
    ASSERT_GT(h, 0);
    // Without a message the lines get 4 extra pixels; with one, the band adds a line height and 20
    // pixels in place of those 4.
    EXPECT_EQ(list.GetListHeight(), h * 5 + 4);
    list.OnGetMessage = [](TObject*, QString& text) { text = "Undo 3 steps"; };
    EXPECT_EQ(list.GetListHeight(), h * 5 + h + 20);
    list.Popup(100, 120);
    EXPECT_EQ(list.geometry(), QRect(100, 120, 200, h * 6 + 20));
    struct {
        int Y, Line;
    } points[] = {{0, 0}, {h - 1, 0}, {h, 1}, {5 * h - 1, 4}, {5 * h, -1}, {6 * h + 19, -1}};
    for (const auto& p : points) EXPECT_EQ(list.LineAt(p.Y), p.Line) << p.Y;
}

TEST(PopupList, HotIndexFollowsTheLines)
{
    TECPopupMenu list;
    EXPECT_EQ(list.HotIndex(), -1);
    list.AddItem("One");
    EXPECT_EQ(list.HotIndex(), 0);
    list.SetItems({});
    EXPECT_EQ(list.HotIndex(), -1);
}

TEST(PopupList, PointingHighlightsTheRangeUpToTheLine)
{
    TECPopupMenu list;
    list.SetItems(FiveSteps());
    list.resize(200, list.GetListHeight());
    const int h = list.LineHeight();
    Move(&list, 20, 2 * h + 5);
    EXPECT_EQ(list.HotIndex(), 2);
    TRecordingCanvas canvas(&TQtFontMetrics::Instance());
    list.Paint(canvas);
    auto fills = canvas.Find("FillRect");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0]->Args, (std::vector<int>{0, 0, 200, 3 * h}));
    EXPECT_EQ(fills[0]->Brush.Color, RGB(132, 146, 181));
    EXPECT_EQ(fills[1]->Args, (std::vector<int>{0, 3 * h, 200, 5 * h + 4}));
    EXPECT_EQ(fills[1]->Brush.Color, clWindow);
    auto texts = canvas.Find("TextOut");
    ASSERT_EQ(texts.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(texts[i]->Args, (std::vector<int>{2, i * h}));
        EXPECT_EQ(texts[i]->Font.Color, i <= 2 ? clWhite : clBlack) << i;
        // A clear brush keeps the text from painting a box over the highlight.
        EXPECT_EQ(texts[i]->Brush.Style, bsClear);
    }
}

TEST(PopupList, MessageBandAtTheBottom)
{
    TECPopupMenu list;
    list.SetItems(FiveSteps());
    list.OnGetMessage = [](TObject*, QString& text) { text = "Undo 3 steps"; };
    list.resize(200, list.GetListHeight());
    TRecordingCanvas canvas(&TQtFontMetrics::Instance());
    list.Paint(canvas);
    const int h = list.LineHeight(), height = list.GetListHeight();
    auto fills = canvas.Find("FillRect");
    ASSERT_GE(fills.size(), 1u);
    // With a height of 6 * h + 20 the band's fill starts at 5 * h + 11.
    EXPECT_EQ(fills[0]->Args, (std::vector<int>{0, height - h - 9, 200, height}));
    EXPECT_EQ(fills[0]->Brush.Color, clBtnFace);
    auto texts = canvas.Find("TextOut");
    ASSERT_EQ(texts.size(), 6u);
    const int width = canvas.TextWidth("Undo 3 steps");
    EXPECT_EQ(texts[0]->Args, (std::vector<int>{(200 - width - 4) / 2, height - h - 4}));
    // The lines fill what is above the band.
    EXPECT_EQ(canvas.Find("FillRect").back()->Args, (std::vector<int>{0, h, 200, height - h - 9}));
}

TEST(PopupList, ClicksReportTheLineAndClose)
{
    struct {
        int Line; // -1: the message band
        Qt::MouseButton Button;
        // -1 is also the starting value of reported, so it covers a click that reports no line.
        int Reported;
    } cases[] = {{4, Qt::LeftButton, 4}, {-1, Qt::LeftButton, -1}, {1, Qt::RightButton, -1}};
    for (const auto& c : cases) {
        QPointer<TECPopupMenu> list = new TECPopupMenu;
        list->SetItems(FiveSteps());
        list->OnGetMessage = [](TObject*, QString& text) { text = "Steps"; };
        int reported = -1;
        list->OnClick = [&](TObject*, int index) { reported = index; };
        list->Popup(10, 10);
        const int h = list->LineHeight();
        const int y = c.Line >= 0 ? c.Line * h + 2 : 5 * h + 10;
        Press(list, 20, y, c.Button);
        // The press may already close the list, so the release is sent only while the list still
        // exists and shows.
        if (list && list->isVisible()) Release(list, 20, y, c.Button);
        EXPECT_EQ(reported, c.Reported) << c.Line;
        FreeReleased();
        // The list frees itself after closing; the test must not delete it.
        EXPECT_TRUE(list.isNull()) << c.Line;
    }
}

} // namespace

} // namespace ECPopupMenuTestCases
