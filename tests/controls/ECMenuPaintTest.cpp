/*
 * Checks what a menu list draws for one of its entries by painting onto a canvas that records each
 * call with its arguments, pen, brush and font. A test changes the entry or its list, calls Paint
 * to lay out and draw again, and then compares the recorded calls with coordinates worked out from
 * the entry's rectangle. That rectangle has to be read after a Paint, since it is a result of the
 * layout. The tests go from background and highlight through captions and marks to separators and
 * toolbars.
 */
#include "controls/ControlPaint.h"
#include "controls/ECMenu.h"
#include "controls/ECMenuItem.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtStrings.h"
#include "platform/RecordingCanvas.h"

#include "ControlTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace ECMenuPaintTestCases {

namespace {

// An entry painted alone on a recording canvas: what its list draws for it.
class MenuEntryPaint : public ::testing::Test {
protected:
    // The canvas measures text with the Qt metrics, so expected positions can be computed from
    // real widths. The entry under test stands between two others, which keeps its top edge away
    // from 0 and exposes coordinates that forget the offset.
    MenuEntryPaint() : Canvas(&TQtFontMetrics::Instance())
    {
        List.AddItem("First");
        Entry = List.AddItem("Entry");
        List.AddItem("Last");
    }

    // The layout comes first because a changed kind, caption or margin can move the rectangle.
    // Clear drops the calls of the previous painting, so counts refer to this one alone; results
    // of Canvas.Find are therefore fetched again after each Paint.
    void Paint()
    {
        List.Relayout(0, List.Count() - 1);
        Canvas.Clear();
        List.PaintItem(Canvas, Entry);
    }

    // Collects the arguments of all calls with this name, in drawing order. A brush of clNone
    // means no filter; any other colour keeps just the calls made with that brush.
    std::vector<std::vector<int>> Args(const std::string& name, TColor brush = clNone) const
    {
        std::vector<std::vector<int>> result;
        for (const TCanvasCall* call : Canvas.Find(name))
            if (brush == clNone || call->Brush.Color == brush) result.push_back(call->Args);
        return result;
    }

    int Width(const QString& text) const { return Canvas.TextWidth(FromQString(text)); }

    TECMenuItem List{nullptr};
    TECMenuItem* Entry;
    // Mutable because the const helper Width measures text on the canvas.
    mutable TRecordingCanvas Canvas;
};

TEST_F(MenuEntryPaint, BackgroundOfTheEntryAndItsImageColumn)
{
    Paint();
    TRect r = Entry->ItemRect();
    EXPECT_EQ(Args("FillRect", clWhite), (std::vector<std::vector<int>>{{r.Left, r.Top, r.Right, r.Bottom}}));

    // The check box is a different entry, yet the entry under test gets the column too: its white
    // part now starts 24 further right and the first 24 pixels take the button colour.
    List.AddItem("Box")->SetKind(ikCheckBox); // gives the list an image column
    Paint();
    r = Entry->ItemRect();
    EXPECT_EQ(Args("FillRect", clWhite), (std::vector<std::vector<int>>{{r.Left + 24, r.Top, r.Right, r.Bottom}}));
    EXPECT_EQ(Args("FillRect", clBtnFace), (std::vector<std::vector<int>>{{r.Left, r.Top, r.Left + 24, r.Bottom}}));

    // A transparent entry leaves out both fills, the column as well as the rest.
    Entry->SetTransparent(true);
    Paint();
    EXPECT_TRUE(Args("FillRect").empty());
}

TEST_F(MenuEntryPaint, HighlightFollowsTheCurrentItemAndItsState)
{
    Paint();
    EXPECT_TRUE(Args("Rectangle").empty());
    // Being the current item and having a pointer state are set together here; the first Paint,
    // with neither, drew no frame.
    List.SetCurrentItem(Entry);
    Entry->SetState(TECMenuItem::stHot);
    Paint();
    const TRect r = Entry->ItemRect();
    auto rects = Canvas.Find("Rectangle");
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0]->Args, (std::vector<int>{r.Left, r.Top, r.Right, r.Bottom}));
    EXPECT_EQ(rects[0]->Pen.Color, RGB(67, 103, 197));
    EXPECT_EQ(rects[0]->Brush.Color, RGB(181, 190, 214));

    Entry->SetState(TECMenuItem::stPressed);
    Paint();
    EXPECT_EQ(Canvas.Find("Rectangle").at(0)->Brush.Color, RGB(132, 146, 181));

    // No highlight for the button and hot-key styles.
    Entry->SetStyle(isButton);
    Paint();
    EXPECT_TRUE(Args("Rectangle").empty());
}

TEST_F(MenuEntryPaint, DropDownAndUpDownHighlightTheirParts)
{
    using TRects = std::vector<std::vector<int>>;
    const TColor hot = RGB(181, 190, 214), pressed = RGB(132, 146, 181);
    // Each row places the pointer: on the drop part or the main part, with or without the left
    // button, in the lower or upper half. Expected is a function because the rectangle is known
    // only after the layout.
    struct {
        TECItemKind Kind;
        bool OnDropPart, Button, Lower;
        std::function<TRects(const TRect&, int mid)> Expected;
        TColor DropFill;
    } cases[] = {
        // Drop-down: the main part to right - off - 11 and the drop part from right - off - 10.
        {ikDropDown, false, false, false,
         [](const TRect& r, int) {
             // Both parts are framed even though the pointer is on one of them. With the right
             // edge at 100 the main part ends at 85 and the drop part starts at 86.
             return TRects{{r.Left, r.Top, r.Right - 15, r.Bottom}, {r.Right - 14, r.Top, r.Right, r.Bottom}};
         },
         hot},
        {ikDropDown, true, true, false,
         [](const TRect& r, int) {
             return TRects{{r.Left, r.Top, r.Right - 15, r.Bottom}, {r.Right - 14, r.Top, r.Right, r.Bottom}};
         },
         pressed},
        // Up-down without image: only the half under the pointer.
        {ikUpDown, true, false, true,
         [](const TRect& r, int mid) {
             return TRects{{r.Right - 14, mid, r.Right, r.Bottom}};
         },
         hot},
        {ikUpDown, true, true, false,
         [](const TRect& r, int mid) {
             return TRects{{r.Right - 14, r.Top, r.Right, mid}};
         },
         pressed},
    };
    for (const auto& c : cases) {
        Entry->SetKind(c.Kind);
        // The first Paint lays out the entry for its new kind, so that the pointer can be placed
        // by its rectangle. MouseMove then sets the current item and state that the second Paint
        // shows.
        Paint();
        const TRect r = Entry->ItemRect();
        const int mid = (r.Top + r.Bottom) / 2;
        List.MouseMove(c.Button ? Qt::LeftButton : Qt::NoButton, c.OnDropPart ? r.Right - 2 : r.Left + 1,
                       c.Lower ? r.Bottom - 2 : r.Top + 1);
        Paint();
        EXPECT_EQ(Args("Rectangle"), c.Expected(r, mid)) << "kind " << c.Kind;
        // The drop part is drawn last, so the last rectangle carries its fill.
        EXPECT_EQ(Canvas.Find("Rectangle").back()->Brush.Color, c.DropFill) << "kind " << c.Kind;
    }
}

TEST_F(MenuEntryPaint, CaptionPlacesByAlignmentAndShortcut)
{
    const int panel = 0, off = 4;
    struct {
        TAlignment Alignment;
        int TextOffset;
        QString Shortcut;
    } cases[] = {{TAlignment::taLeftJustify, 0, ""},
                 {TAlignment::taLeftJustify, 3, ""},
                 {TAlignment::taRightJustify, 2, ""},
                 {TAlignment::taCenter, 0, ""},
                 {TAlignment::taRightJustify, 0, "F2"}};
    for (const auto& c : cases) {
        Entry->SetAlignment(c.Alignment);
        Entry->SetTextOffset(c.TextOffset);
        Entry->SetShortCutText(c.Shortcut);
        Paint();
        const TRect r = Entry->ItemRect();
        const int w = Width("Entry");
        // The starting value is the left-aligned position. Alignment is considered just for
        // entries without a shortcut, so the last case stays on the left although it asks for the
        // right.
        int x = r.Left + panel + off + c.TextOffset;
        // With the right edge at 100, a caption 30 wide and an offset of 2, the text starts at 100
        // - 4 - 4 - 30 - 2 = 60.
        if (c.Shortcut.isEmpty() && c.Alignment == TAlignment::taRightJustify) x = r.Right - off - 4 - w - c.TextOffset;
        if (c.Shortcut.isEmpty() && c.Alignment == TAlignment::taCenter)
            x = (r.Right + r.Left + panel - w - 2 * off) / 2;
        // The height of "A" stands for all captions, so the caption and its shortcut share one
        // line.
        const int y = (r.Top + r.Bottom - Canvas.TextHeight("A")) / 2;
        auto texts = Canvas.Find("TextOut");
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0]->Args, (std::vector<int>{x, y})) << static_cast<int>(c.Alignment) << " " << c.TextOffset;
        EXPECT_EQ(texts[0]->Text, "Entry");
        // A clear brush keeps the text from painting over the background or highlight below it.
        EXPECT_EQ(texts[0]->Brush.Style, bsClear);
        if (!c.Shortcut.isEmpty()) {
            ASSERT_EQ(texts.size(), 2u);
            EXPECT_EQ(texts[1]->Args, (std::vector<int>{r.Right - off - Width("F2"), y}));
        }
    }
}

TEST_F(MenuEntryPaint, AcceleratorIsUnderlinedAndTheAmpersandLeftOut)
{
    // The caption is drawn in three pieces because the underline is a font style and needs its own
    // call. Each piece starts where the one before it ends, and the ampersand takes no width.
    Entry->SetCaption("Sa&ve as");
    Paint();
    auto texts = Canvas.Find("TextOut");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]->Text, "Sa");
    EXPECT_EQ(texts[1]->Text, "v");
    EXPECT_EQ(texts[2]->Text, "e as");
    EXPECT_FALSE(texts[0]->Font.Style & fsUnderline);
    EXPECT_TRUE(texts[1]->Font.Style & fsUnderline);
    EXPECT_FALSE(texts[2]->Font.Style & fsUnderline);
    EXPECT_EQ(texts[1]->Args[0], texts[0]->Args[0] + Width("Sa"));
    EXPECT_EQ(texts[2]->Args[0], texts[1]->Args[0] + Width("v"));

    // Disabled captions are silver; the current hot-key entry is underlined whole.
    Entry->SetCaption("Plain");
    Entry->SetEnabled(false);
    Paint();
    EXPECT_EQ(Canvas.Find("TextOut").at(0)->Font.Color, clSilver);
    // Must come before SetCurrentItem, since a list refuses a disabled entry as its current item.
    Entry->SetEnabled(true);
    Entry->SetStyle(isHotKey);
    List.SetCurrentItem(Entry);
    Paint();
    EXPECT_TRUE(Canvas.Find("TextOut").at(0)->Font.Style & fsUnderline);
}

TEST_F(MenuEntryPaint, MarksOfSubmenusDropDownsAndCheckBoxes)
{
    // Painting once gives the entry a rectangle to measure from. The marks below reuse it, with x0
    // lying 8 pixels inside the right edge.
    const TRect r = [&] {
        Paint();
        return Entry->ItemRect();
    }();
    const int x0 = r.Right - 4 - 4, mid = (r.Top + r.Bottom) / 2;

    Entry->AddItem("Child");
    Paint();
    auto polygons = Canvas.Find("Polygon");
    ASSERT_EQ(polygons.size(), 1u);
    // A triangle pointing right with its tip at x0. For a right edge of 100 and a middle of 30 the
    // points are (92, 30), (88, 26) and (88, 34).
    EXPECT_EQ(polygons[0]->Points, (std::vector<TPoint>{{x0, mid}, {x0 - 4, mid - 4}, {x0 - 4, mid + 4}}));
    EXPECT_EQ(polygons[0]->Brush.Color, clBlack);
    Entry->SetMenuArrow(false);
    Paint();
    EXPECT_TRUE(Canvas.Find("Polygon").empty());
    Entry->SetEnabled(false);
    Entry->SetMenuArrow(true);
    Paint();
    EXPECT_EQ(Canvas.Find("Polygon").at(0)->Brush.Color, RGB(128, 128, 128));
    Entry->SetEnabled(true);
    // Without this the entry would keep its sub-item, and the submenu mark could mix with the
    // marks of the next kinds.
    Entry->Clear();

    // Drop-down in a vertical list; lifted while current in state 2.
    Entry->SetKind(ikDropDown);
    Paint();
    // A triangle pointing down, 8 wide and 4 high, centred on x0 - 2.
    const std::vector<TPoint> down{{x0 + 2, mid - 2}, {x0 - 6, mid - 2}, {x0 - 2, mid + 2}};
    EXPECT_EQ(Canvas.Find("Polygon").at(0)->Points, down);
    List.SetCurrentItem(Entry);
    Entry->SetState(TECMenuItem::stHotDrop);
    Paint();
    polygons = Canvas.Find("Polygon");
    // The lifted mark is two triangles: a grey one in the usual place, then a second one moved up
    // and left by 1, which covers most of the first.
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_EQ(polygons[0]->Points, down);
    EXPECT_EQ(polygons[0]->Brush.Color, RGB(128, 128, 128));
    EXPECT_EQ(polygons[1]->Points, (std::vector<TPoint>{{x0 + 1, mid - 3}, {x0 - 7, mid - 3}, {x0 - 3, mid + 1}}));

    // Up-down: an up mark at a quarter and a down mark at three quarters of the height.
    List.SetCurrentItem(nullptr);
    Entry->SetKind(ikUpDown);
    Paint();
    // For an entry from 20 to 40 the marks are centred at 20 + 20 / 4 = 25 and 20 + 60 / 4 = 35.
    const int up = r.Top + (r.Bottom - r.Top) / 4, low = r.Top + 3 * (r.Bottom - r.Top) / 4;
    polygons = Canvas.Find("Polygon");
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_EQ(polygons[0]->Points, (std::vector<TPoint>{{x0 + 2, up + 2}, {x0 - 6, up + 2}, {x0 - 2, up - 2}}));
    EXPECT_EQ(polygons[1]->Points, (std::vector<TPoint>{{x0 + 2, low - 2}, {x0 - 6, low - 2}, {x0 - 2, low + 2}}));

    // A checked check box without image.
    Entry->SetKind(ikCheckBox);
    Entry->SetChecked(true);
    Paint();
    // Left is read again because the check box gives the list an image column. The six points
    // outline a tick that falls by 2 to its low point at x + 2 and then rises by 5 to x + 7.
    const int x = Entry->ItemRect().Left + 4 + 2, y = mid;
    EXPECT_EQ(
        Canvas.Find("Polygon").at(0)->Points,
        (std::vector<TPoint>{{x, y}, {x, y + 1}, {x + 2, y + 3}, {x + 7, y - 2}, {x + 7, y - 3}, {x + 2, y + 2}}));
}

TEST_F(MenuEntryPaint, SeparatorsAndMarginFrame)
{
    Entry->SetKind(ikSeparator);
    // The caption has to go first, because a separator with text draws its line lower, as the
    // second half shows.
    Entry->SetCaption("");
    Paint();
    const TRect r = Entry->ItemRect();
    auto lines = Canvas.Find("LineTo");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->PenPos, (TPoint{r.Left + 4, (r.Top + r.Bottom) / 2}));
    EXPECT_EQ(lines[0]->Args, (std::vector<int>{r.Right - 4, (r.Top + r.Bottom) / 2}));
    EXPECT_EQ(lines[0]->Pen.Color, RGB(184, 178, 170));
    Entry->SetCaption("Group");
    Paint();
    const int h = Canvas.TextHeight("A");
    // Text above the line pushes it down by half the text height: from 20 to 40 with a text height
    // of 14 it lies at (20 + 14 + 40) / 2 = 37 instead of 30.
    EXPECT_EQ(Canvas.Find("LineTo").at(0)->Args[1], (r.Top + h + r.Bottom) / 2);

    // A margin frames the content in the separator colour.
    List.SetMargin(2);
    List.Relayout(0, 2);
    Canvas.Clear();
    // The frame belongs to the list and not to an entry, so the whole list is painted here and the
    // steps of the fixture's Paint are done by hand.
    List.PaintItems(Canvas);
    const TRect c = List.ContentRect();
    // Four filled strips as thick as the margin, in the order left, top, right, bottom. They
    // overlap at the corners.
    auto frame = Args("FillRect", RGB(184, 178, 170));
    EXPECT_EQ(frame,
              (std::vector<std::vector<int>>{{0, 0, 2, c.Bottom},
                                             {0, 0, c.Right, 2},
                                             {c.Right - 2, 0, c.Right, c.Bottom},
                                             {0, c.Bottom - 2, c.Right, c.Bottom}}));
}

TEST_F(MenuEntryPaint, ToolbarEntries)
{
    List.SetMenuStyle(msToolbar);
    List.SetOrientation(ioHorizontal);
    Entry->SetKind(ikSeparator);
    Paint();
    const TRect r = Entry->ItemRect();
    auto lines = Canvas.Find("LineTo");
    ASSERT_EQ(lines.size(), 1u);
    // In a horizontal list the separator stands upright: its line starts at the top edge, halfway
    // across the entry.
    EXPECT_EQ(lines[0]->PenPos, (TPoint{(r.Left + r.Right) / 2, r.Top}));

    // A checked check box without image stays pressed.
    Entry->SetKind(ikCheckBox);
    Entry->SetChecked(true);
    Paint();
    // No item is current and no pointer is involved, so the checked state alone causes the pressed
    // fill. The rectangle is still the separator's, so the entry must keep its size when its kind
    // changes.
    EXPECT_EQ(Args("Rectangle", RGB(132, 146, 181)),
              (std::vector<std::vector<int>>{{r.Left, r.Top, r.Right, r.Bottom}}));
    // Centred caption, and drawn as it is.
    Entry->SetCaption("A&B");
    Entry->SetAlignment(TAlignment::taCenter);
    Paint();
    auto texts = Canvas.Find("TextOut");
    ASSERT_EQ(texts.size(), 1u);
    // One call with the ampersand in it: a toolbar does not split the caption at an accelerator as
    // a menu list does.
    EXPECT_EQ(texts[0]->Text, "A&B");
    // Centred between the plain edges, without the two offsets that a menu list takes off.
    EXPECT_EQ(texts[0]->Args[0], (r.Right + r.Left - Width("A&B")) / 2);

    // The owner's drawing comes last, with the entry's rectangle.
    TRect drawn;
    // The handler refers to a local variable, so the entry must not be painted again once this
    // test body has ended.
    Entry->OnDrawItem = [&](TObject*, TCanvas&, TRect rect) { drawn = rect; };
    Paint();
    EXPECT_EQ(drawn, r);
}

} // namespace

} // namespace ECMenuPaintTestCases
