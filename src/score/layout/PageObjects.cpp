/*
 * Lays out the free-standing objects of a page: images, shapes, lines, texts and page marks.
 * PlacePageObjects fills the page record FPage, first with the objects of graphic page 0, which
 * repeat on every page, then with those of the page itself. Both paths take an element from
 * NewPageItem and hand it to PlaceObject, which pulls the object back onto the page, writes the
 * corrected position into the item and derives the element's box. Page marks go through
 * PlacePageMark, which must build the text before it can measure it. Repeated objects are also
 * linked to their element on the previous page, found through FPreviousPlaced.
 */
#include "platform/Clock.h"
#include "platform/Text.h"
#include "score/layout/PageLayouter.h"
#include "score/model/items/Arc.h"
#include "score/model/items/Image.h"
#include "score/model/items/Line.h"
#include "score/model/items/OleObject.h"
#include "score/model/items/PageMark.h"
#include "score/model/items/Rectangle.h"
#include "score/model/items/Text.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace {

constexpr int Margin = 24; // around an object's box

// A margin in eighths; a damaged page setting stays far inside the range.
int MarginEighths(int Pixels)
{
    constexpr int64_t Limit = 1 << 28;
    // Widened before the multiplication, since an int would overflow from 2^28 pixels on.
    return static_cast<int>(std::clamp<int64_t>(int64_t{Pixels} * 8, -Limit, Limit));
}

// Date and time of a clock value (days since 1899-12-30, the fraction the time).
struct TDateParts {
    int Year, Month, Day, Hour, Minute, Second;
};

// Counts in years that begin in March, so that the leap day falls at a year's end. For 25569.5, z
// is 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, which gives 1970-01-01 12:00:00.
TDateParts Decode(TDateTime When)
{
    // Floor, not truncation, keeps the time fraction from going negative for dates before the
    // epoch.
    const double days = std::floor(When);
    long long ms = std::llround((When - days) * 86400000.0);
    long long z = static_cast<long long>(days) - 25569 + 719468; // to days since 0000-03-01
    // Rounding to milliseconds can reach a full day; it then counts as midnight of the next day
    // instead of hour 24.
    if (ms >= 86400000) {
        ms -= 86400000;
        ++z;
    }
    // An era is 400 years, or 146097 days. The shift for a negative z makes the division round
    // down, so that doe stays within 0 to 146096.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the March-based year, so they belong to the next calendar year.
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2));
    const int seconds = static_cast<int>(ms / 1000);
    return {year, month, day, seconds / 3600, seconds / 60 % 60, seconds % 60};
}

std::string Two(int V)
{
    char s[16];
    std::snprintf(s, sizeof s, "%02d", V);
    return s;
}

// Styles without a case of their own, 0 among them, give the day-first date with dots and no time.
std::string DateText(int Style, TDateTime When)
{
    const TDateParts d = Decode(When);
    const std::string year = std::to_string(d.Year);
    const std::string time = Two(d.Hour) + ":" + Two(d.Minute);
    const std::string seconds = time + ":" + Two(d.Second);
    auto dayFirst = [&](const char* Sep) { return Two(d.Day) + Sep + Two(d.Month) + Sep + year; };
    auto monthFirst = [&](const char* Sep) { return Two(d.Month) + Sep + Two(d.Day) + Sep + year; };
    switch (Style) {
    case 1: return dayFirst("/");
    case 2: return dayFirst(".") + " " + time;
    case 3: return dayFirst(".") + " " + seconds;
    case 4: return monthFirst("/");
    case 5: return monthFirst(".");
    case 6: return monthFirst("/") + " " + time;
    case 7: return monthFirst("/") + " " + seconds;
    case 8: return time;
    case 9: return seconds;
    default: return dayFirst(".");
    }
}

// PageIndex counts from 0, hence the added 1: index 2 with offset 3 is page 6, shown as "-6-" in
// style 1. The letter styles pass n - 1 to their converter, while the Roman one takes n itself.
std::string NumberText(int Style, int PageIndex, int Offset)
{
    const int n = PageIndex + Offset + 1;
    switch (Style) {
    case 1: return "-" + std::to_string(n) + "-";
    case 2: {
        std::string s = CvRoutins::IntToLetters(n - 1);
        // tolower is undefined for negative values other than EOF, so the character goes through
        // unsigned char first.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    case 3: return CvRoutins::IntToLetters(n - 1);
    case 4: return CvRoutins::IntToRoman(n);
    default: return std::to_string(n);
    }
}

} // namespace

std::string TCvPageLayouter::PageMarkText(const TCvItem& Mark, int PageIndex)
{
    // The high four bits of the field byte hold the style, read as a date style or a number style
    // depending on IsDate.
    const int style = Mark.GetU8(PageMarkBlock::Field) >> 4;
    if (Mark.GetU8(PageMarkBlock::IsDate)) return DateText(style, Now());
    return NumberText(style, PageIndex, Mark.GetU16(PageMarkBlock::NumberOffset));
}

void TCvPageLayouter::PlacePageObjects()
{
    // Only the count is reset; the elements stay allocated, and NewPageItem hands them out again.
    FPage->PageItemCount = 0;
    // The previous page's elements of the objects shown on every page.
    FPreviousPlaced.clear();
    if (FScore.PageCount > 0)
        for (TCvCalcItem* placed : FScore.PageRecords()[FScore.PageCount - 1]->PlacedObjects)
            FPreviousPlaced[placed->Item] = placed;
    if (FPartView) {
        TCvPart* part = FScore.ActivePart();
        if (!part) return;
        const std::vector<TCvItem*>& items = part->Items();
        for (TCvItem* item : items) {
            // Relies on the part's list holding its page 0 objects first: the loop stops at the
            // first item of another page. The score's list below is filtered to its end instead.
            if (CvRoutins::GetGraphicPage(*item) != 0) break;
            if (HasFamily(item->Kind(), kfPageObject)) PlaceEveryPageObject(*item);
        }
        ScanPageItems(items, FPage->PageIndex + 1);
        return;
    }
    const std::vector<TCvItem*>& items = FScore.ScoreItems();
    for (TCvItem* item : items)
        if (HasFamily(item->Kind(), kfPageObject) && CvRoutins::GetGraphicPage(*item) == 0) PlaceEveryPageObject(*item);
    ScanPageItems(items, FScore.PageCount + 1);
}

// Starts where FPage->ItemScan stands and places the objects whose graphic page equals Page, which
// counts from 1 because 0 means every page.
void TCvPageLayouter::ScanPageItems(const std::vector<TCvItem*>& Items, int Page)
{
    // The position is a word: a longer list is scanned with a counter of its own.
    for (size_t k = FPage->ItemScan; k < Items.size(); ++k) {
        FPage->ItemScan = static_cast<uint16_t>(std::min<size_t>(k + 1, 0xFFFF));
        TCvItem& item = *Items[k];
        if (HasFamily(item.Kind(), kfPageObject) && CvRoutins::GetGraphicPage(item) == Page &&
            FPage->PageItemCount < 0xFFFF)
            PlaceObject(NewPageItem(item));
    }
}

TCvCalcItem& TCvPageLayouter::NewPageItem(TCvItem& Object)
{
    // The elements are held by pointer, so growing the vector does not move them. PlacedObjects,
    // Next and the items' placements keep their addresses.
    auto& items = FPage->PageItems;
    while (static_cast<int>(items.size()) <= FPage->PageItemCount) items.push_back(std::make_unique<TCvCalcItem>());
    TCvCalcItem& e = *items[FPage->PageItemCount++];
    // A reused element still carries the boxes, text and links of its former object, so it is
    // reset before use.
    e = TCvCalcItem{};
    e.Item = &Object;
    Object.SetPlacement(nullptr);
    return e;
}

// Chains the elements of one object from the newest page back: after three pages the object's
// placement is the element of page 3, whose Next is that of page 2, and so on. Next and the
// placement are set last because NewPageItem clears both.
void TCvPageLayouter::PlaceEveryPageObject(TCvItem& Object)
{
    if (FPage->PageItemCount == 0xFFFF) // the count is a word
        return;
    const auto found = FPreviousPlaced.find(&Object);
    TCvCalcItem* previous = found != FPreviousPlaced.end() ? found->second : nullptr;
    TCvCalcItem& e = NewPageItem(Object);
    PlaceObject(e);
    FPage->PlacedObjects.push_back(&e);
    e.Next = previous;
    Object.SetPlacement(&e);
}

// Corrects only the right and bottom edges. An object wider than the page by 80 ends at X = -80,
// even if the caller raised X to 0 before.
void TCvPageLayouter::Fit(int& X, int& Y, int W, int H) const
{
    if (X + W > PageWidth8) X = PageWidth8 - W;
    if (Y + H > PageHeight8) Y = PageHeight8 - H;
}

void TCvPageLayouter::PlaceObject(TCvCalcItem& E)
{
    TCvItem& item = *E.Item;
    const uint8_t kind = item.Kind();
    auto box = [&](int X, int Y, int W, int H) {
        return TRect{X - Margin, Y - Margin, X + W + Margin, Y + H + Margin};
    };
    // Objects with a position, a width and a height at block offsets 0 to 6.
    int x = item.GetI16(0), y = item.GetI16(2);
    int w = item.GetU16(4), h = item.GetU16(6);
    // Writes the corrected position back into the item, so the score itself changes when an object
    // stood off the page.
    auto store = [&] {
        item.PutI16(0, static_cast<int16_t>(x));
        item.PutI16(2, static_cast<int16_t>(y));
    };
    switch (kind) {
    case ikOleObject:
    case ikImage:
    case ikRectangle:
    case ikEllipse:
        x = std::max(x, 0);
        y = std::max(y, 0);
        Fit(x, y, w, h);
        store();
        // An image with no stored size takes the picture's own, in eighths and limited to what an
        // unsigned word holds. The size is stored, so a later layout measures again only if one of
        // the words is still 0.
        if (kind == ikImage && (w == 0 || h == 0)) {
            const auto& image = static_cast<const TCvImage&>(item);
            if (image.HasGraphic()) {
                const std::vector<uint8_t>& data = image.GraphicData();
                const TSize natural = PictureSize(data.data(), data.size());
                w = std::clamp(natural.cx * 8, 0, 0xFFFF);
                h = std::clamp(natural.cy * 8, 0, 0xFFFF);
                item.PutU16(ImageBlock::Width, static_cast<uint16_t>(w));
                item.PutU16(ImageBlock::Height, static_cast<uint16_t>(h));
            }
        }
        E.Box = box(x, y, w, h);
        break;
    case ikLine: {
        const TRect r =
            CvRoutins::NormalizeRect({item.GetI16(LineBlock::X1) - Margin, item.GetI16(LineBlock::Y1) - Margin,
                                      item.GetI16(LineBlock::X2) + Margin, item.GetI16(LineBlock::Y2) + Margin});
        // The wider border outweighs the margin, which points inward when the line runs backwards:
        // X1 = 200 and X2 = 100 give 124 to 176, then 60 to 240, still 40 beyond both ends.
        E.Box = {r.Left - 64, r.Top - 64, r.Right + 64, r.Bottom + 64};
        break;
    }
    case ikArc:
    case ikPie:
    case ikSegment: {
        int sx = item.GetI16(ArcBlock::StartX), sy = item.GetI16(ArcBlock::StartY);
        int ex = item.GetI16(ArcBlock::EndX), ey = item.GetI16(ArcBlock::EndY);
        // The points move with the ellipse.
        auto moveX = [&](int To) {
            // The points shift by the distance from the old x, so x itself must change last.
            // Moving from x = -40 to 0 takes a start point at 100 to 140.
            sx += To - x;
            ex += To - x;
            x = To;
        };
        auto moveY = [&](int To) {
            sy += To - y;
            ey += To - y;
            y = To;
        };
        if (x < 0) moveX(0);
        if (y < 0) moveY(0);
        if (x + w > PageWidth8) moveX(PageWidth8 - w);
        if (y + h > PageHeight8) moveY(PageHeight8 - h);
        store();
        item.PutI16(ArcBlock::StartX, static_cast<int16_t>(sx));
        item.PutI16(ArcBlock::StartY, static_cast<int16_t>(sy));
        item.PutI16(ArcBlock::EndX, static_cast<int16_t>(ex));
        item.PutI16(ArcBlock::EndY, static_cast<int16_t>(ey));
        // Box2 keeps the ellipse alone, while Box also grows around the start and end points,
        // which may lie outside it.
        E.Box2 = box(x, y, w, h);
        E.Box = E.Box2;
        for (const TPoint p : {TPoint{sx, sy}, TPoint{ex, ey}}) {
            E.Box.Left = std::min(E.Box.Left, p.X - Margin);
            E.Box.Top = std::min(E.Box.Top, p.Y - Margin);
            E.Box.Right = std::max(E.Box.Right, p.X + Margin);
            E.Box.Bottom = std::max(E.Box.Bottom, p.Y + Margin);
        }
        break;
    }
    case ikText: {
        auto& text = static_cast<TCvText&>(item);
        x = std::max(x, 0);
        y = std::max(y, 0);
        const int angle = item.GetU16(TextBlock::Angle);
        if (w != 0 && h != 0) {
            Fit(x, y, w, h);
            store();
            E.Box = box(x, y, w, h);
        } else {
            const std::string font = text.FontName().empty() ? "Arial" : Text::AnsiToUtf8(text.FontName());
            // Font size 0 stands for size 8, which is 64 in eighths.
            const int size = item.GetU8(TextBlock::FontSize) ? item.GetU8(TextBlock::FontSize) * 8 : 64;
            const uint8_t style = item.GetU8(TextBlock::FontStyle);
            w = 0;
            for (const std::string& line : text.Lines()) w = std::max(w, TextWidth(font, size, style, line));
            w = std::max(w, 128);
            h = TextHeight(font, size, style, "A") * static_cast<int>(text.Lines().size());
            if (h == 0) h = 128;
            // Measured for the box only: the words stay 0, so the stored
            // score does not depend on what was laid out.
            Fit(x, y, w, h);
            store();
            E.Box = box(x, y, w, h);
        }
        // Turned after the position is stored, so the item keeps the place of the unrotated text
        // and only the box changes.
        Rotate(E, angle);
        break;
    }
    case ikPageMark: PlacePageMark(E); break;
    // An unhandled kind leaves here with its box unset and its state untouched.
    default: return;
    }
    // Every design object, page marks too: a marked one is selected again, and
    // its selection state is cleared whatever it held; the viewer leaves it alone.
    if (FScore.Viewer) return;
    // The state must be read before it is cleared below, or the mark for selection would be lost.
    if ((item.State() & isSelectAfterLayout) && FView) FView->AddToSelection(FView, &E);
    item.SetState(0);
}

// Recovers a measured size from the box by taking off the margins: a box 176 wide means a text 128
// wide. With an angle the box is that of the turned text and says nothing of its size, so the
// stored words are returned even when they are 0.
TSize TCvPageLayouter::PlacedTextSize(const TCvCalcItem& E)
{
    const TCvItem& item = *E.Item;
    const int w = item.GetU16(TextBlock::Width), h = item.GetU16(TextBlock::Height);
    if ((w != 0 && h != 0) || item.GetU16(TextBlock::Angle) != 0) return {w, h};
    return {std::max(E.Box.Width() - 2 * Margin, 0), std::max(E.Box.Height() - 2 * Margin, 0)};
}

// Turns the box counter-clockwise about its top left corner, margin included, and replaces it by
// the upright box around the result. At 90 degrees a box 100 wide and 40 high reaches 40 to the
// right of the corner and 100 above it.
void TCvPageLayouter::Rotate(TCvCalcItem& E, int Angle)
{
    if (Angle == 0) return;
    const double a = Angle * 3.14159265358979323846 / 180;
    const int left = E.Box.Left, top = E.Box.Top;
    const int w = E.Box.Width(), h = E.Box.Height();
    // The corner turns onto itself, so it seeds the new box and only the other three are computed.
    E.Box = {left, top, left, top};
    for (const TPoint p : {TPoint{0, h}, TPoint{w, 0}, TPoint{w, h}}) {
        const int px = left + Rnd(p.X * std::cos(a) + p.Y * std::sin(a));
        const int py = top + Rnd(-p.X * std::sin(a) + p.Y * std::cos(a));
        E.Box.Left = std::min(E.Box.Left, px);
        E.Box.Top = std::min(E.Box.Top, py);
        E.Box.Right = std::max(E.Box.Right, px);
        E.Box.Bottom = std::max(E.Box.Bottom, py);
    }
}

void TCvPageLayouter::PlacePageMark(TCvCalcItem& E)
{
    TCvItem& mark = *E.Item;
    int x = std::max<int>(mark.GetI16(PageMarkBlock::X), 0);
    int y = std::max<int>(mark.GetI16(PageMarkBlock::Y), 0);
    // Set before measuring, since the width and every right or centred position depend on the text
    // of this very page.
    E.EditText() = PageMarkText(mark, FPage->PageIndex);
    const auto& pageMark = static_cast<const TCvPageMark&>(mark);
    const std::string font = pageMark.Text().empty() ? "Arial" : Text::AnsiToUtf8(pageMark.Text());
    const int size = mark.GetU8(PageMarkBlock::FontSize) * 8;
    const uint8_t style = mark.GetU8(PageMarkBlock::FontStyle);
    const int w = TextWidth(font, size, style, E.Text());
    int h = TextHeight(font, size, style, E.Text());
    if (h == 0) h = 128;
    const TCvPage& page = *FScore.Page();
    const int align = mark.GetU8(PageMarkBlock::Alignment);
    // The two low bits choose the horizontal place and the rest the vertical: 6 is 2 and 1, the
    // right margin and the top. A value of 0 keeps the stored coordinate.
    const int horizontal = align & 3;
    const int vertical = align >> 2;
    const int left = MarginEighths(page.PixelLeftMargin());
    const int right = PageWidth8 - MarginEighths(page.PixelRightMargin()) - w;
    // In a book, left and right alike give way to the side of the page: even indexes, the first
    // page among them, take the left margin and odd ones the right.
    if (page.Book() && (horizontal == 1 || horizontal == 2))
        x = FPage->PageIndex % 2 == 0 ? left : right;
    else if (horizontal == 1)
        x = left;
    else if (horizontal == 2)
        x = right;
    else if (horizontal == 3)
        x = (PageWidth8 - w) / 2;
    if (vertical == 1)
        y = MarginEighths(page.PixelTopMargin());
    else if (vertical == 2)
        y = PageHeight8 - MarginEighths(page.PixelBottomMargin()) - h;
    else if (vertical == 3)
        y = (PageHeight8 - h) / 2;
    Fit(x, y, w, h);
    mark.PutI16(PageMarkBlock::X, static_cast<int16_t>(x));
    mark.PutI16(PageMarkBlock::Y, static_cast<int16_t>(y));
    E.Box = {x - Margin, y - Margin, x + w + Margin, y + h + Margin};
    const int angle = mark.GetU16(PageMarkBlock::Angle);
    Rotate(E, angle);
    // The measured size is stored for upright marks only; a turned one keeps the words it had.
    if (angle == 0) {
        mark.PutU16(PageMarkBlock::Width, static_cast<uint16_t>(std::clamp(w, 0, 0xFFFF)));
        mark.PutU16(PageMarkBlock::Height, static_cast<uint16_t>(std::clamp(h, 0, 0xFFFF)));
    }
}
