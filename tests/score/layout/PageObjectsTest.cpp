// Graphic objects and page marks on the pages: texts of page numbers and
// dates, objects pulled inside the page, every-page objects chained from page
// to page, marks aligned to the margins.

#include "LayoutFixture.h"
#include "platform/Clock.h"
#include "score/layout/PageLayouter.h"
#include "score/model/items/Arc.h"
#include "score/model/items/Image.h"
#include "score/model/items/Line.h"
#include "score/model/items/PageMark.h"
#include "score/model/items/Text.h"
#include "score/model/LayoutPage.h"
#include "score/model/Page.h"
#include "score/render/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace PageObjectsTestCases {

namespace {

// A score of three pages.
struct TPages : TLayoutScore {
    TPages()
    {
        // Tests that read a later page rely on this count:
        // EveryPageObjectsAreChainedFromPageToPage asserts three pages before it touches
        // Element(2), because PageRecord checks no range.
        for (int m = 0; m < 45; ++m) Rest(m, 0, 512); // three pages of three systems
    }
    // Page is 1-based and 0 stands for every page. The word that holds it lies at a different
    // offset by kind: page marks (215) and arcs (205 to 207) have their own, and the other kinds
    // used here keep it at byte 8. A new kind with another layout needs its own branch, or the
    // number overwrites some other field.
    TCvItem* Object(uint8_t Kind, int Page)
    {
        TCvItem* item = CvEditor::CreateItem(Kind, &Score);
        item->PutU16(Kind == 215                      ? PageMarkBlock::Page
                         : Kind >= 205 && Kind <= 207 ? ArcBlock::Page
                                                      : 8,
                     static_cast<uint16_t>(Page));
        return item;
    }
    // p counts from 0, unlike the page number given to Object, so an object made for page 1 is
    // found in PageRecord(0). Valid only after Format has built the page records.
    const TCvLayoutPage& PageRecord(int p) { return *Score.PageRecords()[p]; }
    // k follows the order in which the page's objects were created; the tests with several objects
    // on a page count on that.
    const TCvCalcItem& Element(int p, int k = 0) { return *PageRecord(p).PageItems[k]; }
};

// Makes a mark for PageMarkText alone, with no layout. The score is static so that it outlives the
// returned mark, which the caller reads after this function has ended.
TCvItem* PageMark(int Style, bool Date, int Offset)
{
    static TCvScore score;
    auto* mark = static_cast<TCvItem*>(CvEditor::CreateItem(215, &score));
    // The style sits in the upper four bits of the byte: style 9 is stored as 0x90.
    mark->PutU8(PageMarkBlock::Field, static_cast<uint8_t>(Style << 4));
    mark->PutU8(PageMarkBlock::IsDate, Date);
    mark->PutU16(PageMarkBlock::NumberOffset, static_cast<uint16_t>(Offset));
    return mark;
}

} // namespace

TEST(PageObjects, PageMarkTexts)
{
    struct TCase {
        int Style;
        int Page;
        int Offset;
        const char* Text;
    };
    // The number shown is the 0-based page plus 1 plus the offset: page 2 with offset 4 gives 7.
    // Letters go on past z with two places, so page 25 is the 26th and gives z, page 26 gives aa,
    // and page 27 with offset 1 is 29, AC.
    const TCase numbers[] = {
        {1, 2, 0, "-3-"}, {1, 2, 4, "-7-"}, {0, 2, 0, "3"},   {5, 9, 0, "10"},  {2, 0, 0, "a"},
        {2, 25, 0, "z"},  {2, 26, 0, "aa"}, {2, 27, 0, "ab"}, {3, 27, 1, "AC"}, {4, 13, 0, "XIV"},
    };
    for (const TCase& c : numbers)
        EXPECT_EQ(TCvPageLayouter::PageMarkText(*PageMark(c.Style, false, c.Offset), c.Page), c.Text)
            << c.Style << " " << c.Page << " " << c.Offset;

    // Date marks print the current time, so the clock is held still. Day and month differ, which
    // lets the day-first and month-first styles be told apart, and the single digits show the
    // padding with zeros.
    TFakeClock clock;
    clock.SetNow(EncodeDateTime(2024, 3, 7, 9, 5, 2, 0));
    SetClock(&clock);
    const char* const dates[] = {"07.03.2024", "07/03/2024", "07.03.2024 09:05", "07.03.2024 09:05:02",
                                 "03/07/2024", "03.07.2024", "03/07/2024 09:05", "03/07/2024 09:05:02",
                                 "09:05",      "09:05:02"};
    // The style is the index into dates. EXPECT rather than ASSERT keeps a failure from leaving
    // the test before the clock is put back.
    for (int style = 0; style < 10; ++style)
        EXPECT_EQ(TCvPageLayouter::PageMarkText(*PageMark(style, true, 0), 0), dates[style]) << style;
    // The fake clock is a local, so it must be taken out before it goes out of scope.
    SetClock(nullptr);
}

TEST(PageObjects, EveryPageObjectsAreChainedFromPageToPage)
{
    TPages t;
    // Page 0 asks for one element on each page, all belonging to this single item.
    TCvItem* mark = t.Object(215, 0);
    mark->PutU8(PageMarkBlock::FontSize, 10);
    TCvItem* own = t.Object(200, 2); // 1-based: the second page only
    own->PutU16(4, 400);
    own->PutU16(6, 100);
    t.Format();
    ASSERT_EQ(t.Score.PageCount, 3);
    EXPECT_EQ(t.PageRecord(0).PageItemCount, 1);
    // The second page holds the mark's element first and then the object's own, hence index 1
    // below.
    EXPECT_EQ(t.PageRecord(1).PageItemCount, 2);
    EXPECT_EQ(t.PageRecord(1).PageItems[1]->Item, own);
    // The text belongs to the element and not to the item, as one mark reads 1, 2 and 3 on its
    // three pages.
    for (int p = 0; p < 3; ++p) EXPECT_EQ(t.Element(p).Text(), std::to_string(p + 1));
    // The item points to its element on the last page, and Next leads back towards the first,
    // where the chain ends with null. Code that wants all elements of an every-page object has to
    // start at Placement and follow Next.
    EXPECT_EQ(mark->Placement(), &t.Element(2));
    EXPECT_EQ(t.Element(2).Next, &t.Element(1));
    EXPECT_EQ(t.Element(1).Next, &t.Element(0));
    EXPECT_EQ(t.Element(0).Next, nullptr);
}

TEST(PageObjects, ObjectsArePulledInsideThePage)
{
    TPages t;
    // The layout counts in eighths of a pixel, so the page is 3024 wide.
    const int pageWidth = 378 * 8; // 100 mm
    TCvItem* text = t.Object(200, 1);
    // With a width of 400 the text would end at 3324, which is 300 past the page, so it is moved
    // left from 2924 to 2624. The negative Y is raised to 0.
    text->PutI16(TextBlock::X, static_cast<int16_t>(pageWidth - 100));
    text->PutI16(TextBlock::Y, -50);
    text->PutU16(4, 400);
    text->PutU16(6, 100);
    TCvItem* line = t.Object(202, 1);
    // The line runs from upper right to lower left, so its x ends come in falling order and its
    // box has to be put in order.
    line->PutI16(LineBlock::X1, 500);
    line->PutI16(LineBlock::Y1, 300);
    line->PutI16(LineBlock::X2, 100);
    line->PutI16(LineBlock::Y2, 700);
    TCvItem* arc = t.Object(205, 1);
    // Only X lies outside the page. The arc moves right by 40 and both its points with it, 60 to
    // 100 and 100 to 140, while the Y values stay as they are.
    arc->PutI16(ArcBlock::X, -40);
    arc->PutI16(ArcBlock::Y, 10);
    arc->PutU16(ArcBlock::Width, 200);
    arc->PutU16(ArcBlock::Height, 100);
    arc->PutI16(ArcBlock::StartX, 60);
    arc->PutI16(ArcBlock::StartY, 20);
    arc->PutI16(ArcBlock::EndX, 100);
    arc->PutI16(ArcBlock::EndY, 400);
    t.Format();
    // The text's right edge meets the page's, and the stored place changes.
    EXPECT_EQ(text->GetI16(TextBlock::X), pageWidth - 400);
    EXPECT_EQ(text->GetI16(TextBlock::Y), 0);
    // The box is the placed object with 24 added on every side, so it may reach past the page
    // although the object itself does not.
    EXPECT_EQ(t.Element(0, 0).Box, (TRect{pageWidth - 424, -24, pageWidth + 24, 124}));
    // A line's box is normalised and grown.
    EXPECT_EQ(t.Element(0, 1).Box, (TRect{124 - 64, 276 - 64, 476 + 64, 724 + 64}));
    // An arc's points move with its ellipse; the box takes them in.
    EXPECT_EQ(arc->GetI16(ArcBlock::X), 0);
    EXPECT_EQ(arc->GetI16(ArcBlock::StartX), 100);
    EXPECT_EQ(arc->GetI16(ArcBlock::EndX), 140);
    // Box2 is the ellipse alone, 0 to 200 by 10 to 110, grown by 24. Box also takes in the end
    // point at y 400, which moves only the bottom, to 424.
    EXPECT_EQ(t.Element(0, 2).Box2, (TRect{-24, -14, 224, 134}));
    EXPECT_EQ(t.Element(0, 2).Box, (TRect{-24, -14, 224, 424}));
}

TEST(PageObjects, MeasuredTextsAndPictures)
{
    TPages t;
    auto* text = static_cast<TCvText*>(t.Object(200, 1));
    text->Lines() = {"one", "three"};
    auto* image = static_cast<TCvImage*>(t.Object(201, 1));
    // A GIF of 20 x 10 pixels: its size comes from the header.
    image->SetGraphic(gcGif, {'G', 'I', 'F', '8', '9', 'a', 20, 0, 10, 0, 0, 0, 0});
    t.Format();
    // A text is measured for its box (at least 128 wide, two lines high); its
    // size words stay 0, to be measured again by every layout.
    const TRect box = t.Element(0, 0).Box;
    // 48 is the margin of 24 on both sides; PlacedTextSize takes it off again.
    EXPECT_GE(box.Width(), 128 + 48);
    EXPECT_GT(box.Height(), 48);
    EXPECT_EQ(TCvPageLayouter::PlacedTextSize(t.Element(0, 0)), (TSize{box.Width() - 48, box.Height() - 48}));
    EXPECT_EQ(text->GetU16(TextBlock::Width), 0);
    EXPECT_EQ(text->GetU16(TextBlock::Height), 0);
    // A picture's size, unlike a text's, is stored in the item: 20 by 10 pixels in eighths make
    // 160 by 80.
    EXPECT_EQ(image->GetU16(ImageBlock::Width), 160);
    EXPECT_EQ(image->GetU16(ImageBlock::Height), 80);
    EXPECT_EQ(t.Element(0, 1).Box, (TRect{-24, -24, 184, 104}));
}

TEST(PageObjects, PicturesOfExtremeDeclaredSizesTakeTheLargestBox)
{
    // A BMP of width -2^31 and an enhanced metafile whose frame spans the
    // whole 32-bit range: the layout's size stays the largest it stores.
    std::vector<uint8_t> bmp(54, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    // The width is the little-endian 32-bit number at bytes 18 to 21, so setting its top byte
    // alone gives -2^31. The height of 2 pixels starts at byte 22.
    bmp[21] = 0x80;
    bmp[22] = 2;
    std::vector<uint8_t> emf(48, 0);
    emf[0] = 1;
    std::copy_n(" EMF", 4, emf.begin() + 40);
    // The frame is four 32-bit numbers from byte 24 on: left, top, right, bottom. Right minus left
    // is 2^32 - 1, more than a signed 32-bit number holds.
    emf[27] = 0x80;                         // left -2^31
    std::fill_n(emf.begin() + 32, 3, 0xFF); // right 2^31 - 1
    emf[35] = 0x7F;
    // The frame is in hundredths of a millimetre: 2540 is one inch, 96 pixels, and so the height
    // of 768 expected below.
    emf[36] = 0xEC; // bottom 2540
    emf[37] = 0x09;
    const struct {
        TCvGraphicClass Class;
        std::vector<uint8_t> Bytes;
        int Height;
    } cases[] = {{gcBitmap, bmp, 16}, {gcMetafile, emf, 768}};
    for (const auto& c : cases) {
        TPages t;
        auto* image = static_cast<TCvImage*>(t.Object(201, 1));
        image->SetGraphic(c.Class, c.Bytes);
        t.Format();
        // The size words have 16 bits, so the width stops at 65535, while the ordinary height is
        // kept beside it.
        EXPECT_EQ(image->GetU16(ImageBlock::Width), 0xFFFF) << c.Class;
        EXPECT_EQ(image->GetU16(ImageBlock::Height), c.Height) << c.Class;
    }
}

TEST(PageObjects, PageMarksAlignToTheMarginsAndInBookModeAlternate)
{
    struct TCase {
        const char* What;
        bool Book;
        // The lower two bits place the mark across the page (1 left, 2 right, 3 centre), the bits
        // above them down the page (1 top, 2 bottom, 3 centre). Right at the bottom is 2 | 2 << 2,
        // which is 10.
        int Alignment;
        int Page;
        const char* Side;
    };
    const TCase cases[] = {
        {"left", false, 1 | 1 << 2, 1, "left"},
        {"right", false, 2 | 1 << 2, 1, "right"},
        {"centre", false, 3 | 3 << 2, 0, "centre"},
        {"book, right on an even page", true, 2 | 2 << 2, 0, "left"},
        {"book, right on an odd page", true, 2 | 2 << 2, 1, "right"},
        {"book, left on an odd page", true, 1 | 2 << 2, 1, "right"},
    };
    for (const TCase& c : cases) {
        TPages t;
        // In book mode left and right change places on every other page: at index 0 a
        // right-aligned mark goes to the left margin, at index 1 it stays right and a left-aligned
        // one goes there.
        t.Score.Page()->Block()[TCvPage::TBlock::Book] = c.Book;
        TCvItem* mark = t.Object(215, 0);
        mark->PutU8(PageMarkBlock::FontSize, 10);
        mark->PutU8(PageMarkBlock::Alignment, static_cast<uint8_t>(c.Alignment));
        t.Format();
        const TCvPage& page = *t.Score.Page();
        const int width = page.PixelWidth() * 8;
        const int height = page.PixelHeight() * 8;
        const TRect box = t.Element(c.Page).Box;
        // The margin of 24 is taken off the box, since the mark itself and not its box meets the
        // page margins.
        const int w = box.Width() - 48, h = box.Height() - 48;
        const int x = box.Left + 24, y = box.Top + 24;
        const std::string side(c.Side);
        if (side == "left")
            EXPECT_EQ(x, page.PixelLeftMargin() * 8) << c.What;
        else if (side == "right")
            EXPECT_EQ(x, width - page.PixelRightMargin() * 8 - w) << c.What;
        else
            EXPECT_EQ(x, (width - w) / 2) << c.What;
        if (c.Alignment >> 2 == 1)
            EXPECT_EQ(y, page.PixelTopMargin() * 8) << c.What;
        else if (c.Alignment >> 2 == 2)
            EXPECT_EQ(y, height - page.PixelBottomMargin() * 8 - h) << c.What;
        else
            EXPECT_EQ(y, (height - h) / 2) << c.What;
        // The layout also writes the measured width back into the mark.
        EXPECT_EQ(mark->GetU16(PageMarkBlock::Width), w) << c.What;
    }
}

TEST(PageObjects, ObjectsFlaggedForSelectionJoinTheViewsSelection)
{
    // A text, a page number and a date, each flagged alone.
    for (const auto& [kind, date] : {std::pair{200, false}, {215, false}, {215, true}}) {
        SCOPED_TRACE(testing::Message() << kind << (date ? " date" : ""));
        TPages t;
        TCvWindow view;
        // The view has to be attached before Format, as the layout hands the flagged object to the
        // view's selection.
        view.SetScore(&t.Score);
        TCvItem* object = t.Object(static_cast<uint8_t>(kind), 1);
        if (kind == 215) {
            object->PutU8(PageMarkBlock::IsDate, date);
            object->PutU8(PageMarkBlock::FontSize, 10);
        } else {
            object->PutU16(4, 400);
            object->PutU16(6, 100);
        }
        object->SetState(isSelectAfterLayout);
        t.Format();
        // The flag is used up by the layout that acts on it.
        EXPECT_EQ(object->State(), 0);
        ASSERT_EQ(view.FSelectedObjects.size(), 1u);
        // The selection holds placed elements, not items.
        EXPECT_EQ(view.FSelectedObjects[0], &t.Element(0));
        view.SetScore(nullptr);
    }
}

TEST(PageObjects, APageTextBesideTheFirstRowsLinesMovesTheRowBelowIt)
{
    // A credit the first system reaches: it begins above the row's top line
    // and ends beside its lines.
    TPages t;
    t.Format();
    // Kept as a number, because the second Format lays the row out anew; for the same reason row
    // is fetched again afterwards.
    const int top = t.PageRecord(0).Rows[0]->TopLine;
    TCvItem* text = t.Object(200, 1);
    text->PutI16(TextBlock::X, static_cast<int16_t>(t.PageRecord(0).Systems[0]->Left + 200));
    // The text spans 40 above the top line to 80 below it. With the box margin its bottom is at
    // top + 104 if the text stays in place, and the row has to start at or below that.
    text->PutI16(TextBlock::Y, static_cast<int16_t>(top - 40));
    text->PutU16(4, 400);
    text->PutU16(6, 120);
    t.Format();
    const TCvLayoutRow& row = *t.PageRecord(0).Rows[0];
    EXPECT_GT(row.TopLine, top);
    EXPECT_GE(row.TopLine, t.Element(0, 0).Box.Bottom);
}

} // namespace PageObjectsTestCases
