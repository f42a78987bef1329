/*
 * Drives a tabbed notebook control through its public calls and synthetic Qt events, then checks
 * tab and page rectangles, the active page and the order of its change events. Most tests build a
 * TNotebook, which creates a form, a control and a number of pages, and logs page changes as
 * strings. Geometry expectations are worked out from the 300 x 200 control, the tab widths, bends
 * and offsets, so changing the fixture's size shifts many of them. Several tables are cumulative:
 * each row starts from the state the previous row left, so their order matters.
 */
#include "controls/ECPageControl.h"

#include "ControlTestSupport.h"

#include "platform/qt/QtFonts.h"
#include "platform/qt/QtStrings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>

namespace ECPageControlTestCases {

// Prints the four edges in the order Rect takes them, so a failure message can be compared
// directly with the expected value in the source.
static std::ostream& operator<<(std::ostream& os, const TRect& r)
{
    return os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

namespace {

// A form holding a 300 x 200 notebook.
struct TNotebook {
    // Must be declared before Control, whose initializer uses it as the parent. Destroying the
    // form also destroys the control and the pages beneath it, which is why those are held as
    // plain pointers.
    std::unique_ptr<QWidget> Form = std::make_unique<QWidget>();
    TECPageControl* Control = new TECPageControl(Form.get());
    // Pages in the order they were created, without ownership. SetPageIndex does not reorder this
    // list, so Pages[0] remains the page named TS0 wherever it moves in the control. After a test
    // deletes a page, its entry here dangles.
    std::vector<TECTabSheet*> Pages;
    std::vector<std::string> Events;

    // The handlers are attached after the pages are added, so activating the first page while
    // filling the notebook leaves no entry in Events. Double sheets are switched off because most
    // tests expect a single page area.
    explicit TNotebook(int count = 0, std::vector<int> widths = {})
    {
        Form->resize(400, 300);
        Control->setGeometry(0, 0, 300, 200);
        Control->PageSetting().SetDoubleSheet(false);
        // A width list shorter than count gives the remaining pages a width of 0, which means the
        // tab is measured from its caption.
        for (int i = 0; i < count; ++i)
            Add("Page " + std::to_string(i), i < static_cast<int>(widths.size()) ? widths[i] : 0);
        // Logs the page that is about to become active and leaves the bool alone, so the switch
        // goes ahead unless a test installs its own handler.
        Control->OnPageChanging = [this](TObject*, TECTabSheet* page, bool&) {
            Events.push_back("changing " + Name(page));
        };
        // Reads ActivePage() when the event fires, so the entry shows which page the control
        // already reports as active at that moment.
        Control->OnPageChange = [this](TObject*) { Events.push_back("change " + Name(Control->ActivePage())); };
    }
    // Sets the name, caption and width before handing the page to the control, so it is complete
    // when it joins the strip. The name uses the list size before the push: the first page is TS0,
    // the second TS1.
    TECTabSheet* Add(const std::string& caption, int tabWidth = 0)
    {
        auto* page = new TECTabSheet(Form.get());
        page->setObjectName(ToQString("TS" + std::to_string(Pages.size())));
        page->SetCaption(ToQString(caption));
        page->SetTabWidth(tabWidth);
        page->SetPageControl(Control);
        Pages.push_back(page);
        return page;
    }
    // A null page gives "nil", while a page without an object name gives an empty string. The
    // docking test relies on telling these two apart.
    std::string Name(TECTabSheet* page) const { return page ? FromQString(page->objectName()) : std::string("nil"); }
    TRect TabRect(int i) const
    {
        TRect r;
        Control->GetTabRect(Pages[static_cast<size_t>(i)], r);
        return r;
    }
    // QRect::right() is left + width - 1, so the far edges are computed from width and height
    // instead. A page at 1 with width 297 therefore reads 1 to 298, in line with the exclusive
    // edges of TRect.
    TRect Bounds(int i) const
    {
        QRect g = Pages[static_cast<size_t>(i)]->geometry();
        return Rect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
    }
    // Sends press and release straight to the control, so neither a visible window nor a real
    // pointer is needed. sendEvent returns after delivery, so the result can be checked at once.
    // The release carries an empty button state because the button is already up by then.
    void Click(int x, int y, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, y), Control->mapToGlobal(QPointF(x, y)), button, button,
                          {});
        QApplication::sendEvent(Control, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x, y), Control->mapToGlobal(QPointF(x, y)), button, {},
                            {});
        QApplication::sendEvent(Control, &release);
    }
    // Delivers the key press to the control whatever has the focus. The tab stop test sends its
    // key to the focus widget instead, because there the focus is the point.
    void Key(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(Control, &press);
    }
};

// Works on a copy of the font, so the page's own TabFont keeps its style.
int BoldWidth(const TFont& font, const std::string& text)
{
    TFont bold = font;
    bold.Style |= fsBold;
    return TQtFontMetrics::Instance().TextWidth(bold, text);
}

} // namespace

// Each row changes the page or control and keeps the changes of earlier rows, so the rows cannot
// be reordered. The expected sums build up the same way: 12 plus the caption, 8 more for the round
// style, then the picture's extent along the strip plus 4.
TEST(ECPageControl, TabLengthsAreMeasuredWithTheBoldCaptionFont)
{
    TNotebook book(1);
    TECTabSheet* page = book.Pages[0];
    // The picture is deliberately not square: a vertical strip adds its height of 12, a horizontal
    // one its width of 16, so mixing up the two shows. Being declared after the notebook, the list
    // is destroyed first, while the control may still refer to it; AFreedImageListIsDetached
    // covers that order.
    auto images = std::make_unique<TCustomImageList>(nullptr, 16, 12);
    images->Add(QImage(16, 12, QImage::Format_ARGB32));
    const int caption = BoldWidth(page->TabFont(), "Page 0");
    // Keeps the captioned lengths clear of the 20 expected for an empty caption, so the two
    // results cannot be confused.
    ASSERT_GT(caption, 20);

    struct {
        const char* Name;
        std::function<void()> Set;
        int Expected;
    } cases[] = {
        {"caption", [] {}, 12 + caption},
        {"fixed width", [&] { page->SetTabWidth(7); }, 7},
        {"empty caption", [&] { page->SetTabWidth(0), page->SetCaption(""); }, 20},
        {"round style", [&] { page->SetCaption("Page 0"), book.Control->TabSetting().SetStyle(tsRound); },
         8 + 12 + caption},
        {"picture along a vertical strip", [&] { book.Control->SetImages(images.get()), page->SetImage(0); },
         8 + 12 + caption + 12 + 4},
        {"picture along a horizontal strip", [&] { book.Control->PageSetting().SetOrientation(poTop); },
         8 + 12 + caption + 16 + 4},
        {"index past the list", [&] { page->SetImage(1); }, 8 + 12 + caption},
        {"page of no control", [&] { page->SetImage(0), page->SetPageControl(nullptr); }, 12 + caption},
    };
    for (const auto& c : cases) {
        c.Set();
        EXPECT_EQ(page->GetTabLength(), c.Expected) << c.Name;
    }
    // The last row took the page out of the notebook, so the test frees it here. Deleting a widget
    // also removes it from any parent it has, so the form will not delete it a second time.
    delete page;
}

// With automatic sizing the captions no longer decide the tab length; the available extent is
// divided by the number of tabs and rounded down.
TEST(ECPageControl, AutoSizeSharesTheStripEvenlyAndLeavesTheRest)
{
    TNotebook book(3);
    book.Control->PageSetting().SetOrientation(poTop);
    book.Control->setGeometry(0, 0, 100, 100);
    book.Control->TabSetting().SetAutoSize(asAlignSize);
    // 100 pixels for 3 tabs: 33 each, the last pixel unused.
    EXPECT_EQ(book.TabRect(0), Rect(0, 78, 33, 99));
    EXPECT_EQ(book.TabRect(1), Rect(33, 78, 66, 99));
    EXPECT_EQ(book.TabRect(2), Rect(66, 78, 99, 99));

    // Offsets and bends come off the extent; asAlignPosition shares alike.
    book.Control->TabSetting().SetAutoSize(asAlignPosition);
    // The four values add up to 15. Each tab's rectangle reaches past its 28 pixels by the left
    // bend before and the right bend after: tab 0 covers 1 to 34 and tab 1 would start at 31 - 2 =
    // 29, so neighbours overlap.
    book.Control->TabSetting().SetLeftOffset(4);
    book.Control->TabSetting().SetRightOffset(6);
    book.Control->TabSetting().SetLeftBend(2);
    book.Control->TabSetting().SetRightBend(3);
    // (100 - 15) div 3 = 28; the strip starts after the right bend.
    EXPECT_EQ(book.TabRect(0), Rect(3 - 2, 78, 3 + 28 + 3, 99));
    EXPECT_EQ(book.TabRect(2), Rect(3 + 56 - 2, 78, 3 + 84 + 3, 99));
}

// Tabs of 30, 40 and 50 pixels with a left bend of 3 and a right bend of 5, in
// every orientation of a single sheet on a 300 x 200 control.
TEST(ECPageControl, TabRectsAndHitsInEveryOrientation)
{
    // The strip lies opposite the side the orientation names: poLeft has its tabs at the right
    // edge, poTop at the bottom. It starts after the left bend for poLeft and poBottom, after the
    // right bend for the other two. For poLeft, tab 2 starts at 3 + 30 + 40 = 73 and covers 73 - 3
    // = 70 to 73 + 50 + 5 = 128; poTop starts at 5 and gives 72 to 130.
    struct {
        TECPageOrientation Orientation;
        TRect Page, Tab0, Tab2;
        TPoint Inside1, Outside;
    } cases[] = {
        {poLeft, Rect(40, 1, 278, 198), Rect(278, 0, 298, 38), Rect(278, 70, 298, 128), {290, 50}, {275, 50}},
        {poTop, Rect(1, 40, 298, 178), Rect(2, 178, 40, 199), Rect(72, 178, 130, 199), {50, 190}, {50, 178}},
        {poRight, Rect(21, 1, 259, 198), Rect(0, 2, 20, 40), Rect(0, 72, 20, 130), {10, 50}, {20, 50}},
        {poBottom, Rect(1, 21, 298, 159), Rect(0, 0, 38, 21), Rect(70, 0, 128, 21), {50, 10}, {50, 20}},
    };
    for (const auto& c : cases) {
        TNotebook book(3, {30, 40, 50});
        book.Control->TabSetting().SetLeftBend(3);
        book.Control->TabSetting().SetRightBend(5);
        book.Control->PageSetting().SetOrientation(c.Orientation);
        SCOPED_TRACE(c.Orientation);
        EXPECT_EQ(book.Bounds(0), c.Page);
        // An inactive page keeps the same bounds as the active one; pages are stacked, not
        // collapsed.
        EXPECT_EQ(book.Bounds(1), c.Page);
        EXPECT_EQ(book.TabRect(0), c.Tab0);
        EXPECT_EQ(book.TabRect(2), c.Tab2);
        EXPECT_EQ(book.Control->TabAtPos(c.Inside1.X, c.Inside1.Y), book.Pages[1]);
        // The hit area is narrower than the tab rectangle. With poTop, y = 178 is the rectangle's
        // own top edge, and with poBottom y = 20 is still above its bottom of 21, yet neither
        // finds a tab.
        EXPECT_EQ(book.Control->TabAtPos(c.Outside.X, c.Outside.Y), nullptr);
        TRect byName;
        // The page is named "TS2", so this also checks that the lookup ignores case.
        book.Control->GetTabRectByName("ts2", byName);
        EXPECT_EQ(byName, c.Tab2);
    }
    TNotebook book(1);
    // Filled with ones beforehand, so the check proves that an unknown name clears the output
    // rather than leaving it untouched.
    TRect none{1, 1, 1, 1};
    book.Control->GetTabRectByName("TS9", none);
    EXPECT_EQ(none, TRect{});
}

// Hiding a tab and hiding a page are different things. Without its tab, page 1 keeps its index and
// its bounds, while tab 2 closes the gap and runs from 30 to 30 + 50 = 80. Hiding the page itself
// empties its bounds too.
TEST(ECPageControl, HiddenTabsAndPagesAreLeftOutOfTheStrip)
{
    TNotebook book(3, {30, 40, 50});
    book.Control->PageSetting().SetOrientation(poTop);
    book.Pages[1]->SetTabVisible(false);
    EXPECT_EQ(book.TabRect(1), TRect{});
    EXPECT_EQ(book.TabRect(2), Rect(30, 178, 80, 199));
    EXPECT_EQ(book.Pages[1]->GetPageIndex(), 1);
    EXPECT_EQ(book.Bounds(1), Rect(1, 40, 298, 178)); // shown, without a tab
    book.Pages[1]->hide();
    EXPECT_EQ(book.Bounds(1), TRect{});
}

// Page 2 has no tab, so it is skipped when Check is true and returned when it is false: from 1
// forward the answer is 3 or 2.
TEST(ECPageControl, FindNextPageWrapsAndSkipsPagesWithoutTabs)
{
    TNotebook book(4);
    book.Pages[2]->SetTabVisible(false);
    // Belongs to the form but to no notebook, so the search has no starting index: forward it
    // begins at the first page, backward at the last.
    auto* stranger = new TECTabSheet(book.Form.get());
    struct {
        int Current; // -1: a page of no control
        bool Forward, Check;
        int Expected;
    } cases[] = {
        {0, true, true, 1},  {1, true, true, 3},  {3, true, true, 0},  {0, false, true, 3},
        {3, false, true, 1}, {1, true, false, 2}, {-1, true, true, 0}, {-1, false, true, 3},
    };
    for (const auto& c : cases) {
        TECTabSheet* current = c.Current < 0 ? stranger : book.Pages[static_cast<size_t>(c.Current)];
        EXPECT_EQ(book.Control->FindNextPage(current, c.Forward, c.Check), book.Pages[static_cast<size_t>(c.Expected)])
            << c.Current << " " << c.Forward << " " << c.Check;
    }
    // The start position is looked at last: a single page finds itself.
    TNotebook single(1);
    EXPECT_EQ(single.Control->FindNextPage(single.Pages[0], true, true), single.Pages[0]);
    single.Pages[0]->SetTabVisible(false);
    EXPECT_EQ(single.Control->FindNextPage(single.Pages[0], true, true), nullptr);
    EXPECT_EQ(TNotebook().Control->FindNextPage(nullptr, true, false), nullptr);
}

// A switch asks through OnPageChanging, then activates and reports through OnPageChange. Only the
// active page is enabled, so the switch also moves the enabled state from the old page to the new
// one.
TEST(ECPageControl, ActivationAsksFiresAndMayBeRefused)
{
    TNotebook empty;
    auto* loose = new TECTabSheet(empty.Form.get());
    empty.Control->SetActivePage(loose); // no pages: stored without events
    EXPECT_EQ(empty.Control->ActivePage(), loose);
    EXPECT_TRUE(empty.Events.empty());

    TNotebook book(3, {30, 40, 50});
    book.Control->PageSetting().SetOrientation(poTop);
    EXPECT_EQ(book.Control->ActivePage(), book.Pages[0]); // the first page put in
    EXPECT_TRUE(book.Pages[0]->isEnabled());
    EXPECT_FALSE(book.Pages[1]->isEnabled());

    // With widths 30, 40 and 50 the second tab covers x 30 to 70 and the third 70 to 120, which
    // places 45 and 100; y = 190 lies inside the strip from 178 to 199.
    book.Click(45, 190); // the second tab
    EXPECT_EQ(book.Events, (std::vector<std::string>{"changing TS1", "change TS1"}));
    EXPECT_EQ(book.Control->ActivePage(), book.Pages[1]);
    EXPECT_TRUE(book.Pages[1]->isEnabled());
    EXPECT_FALSE(book.Pages[0]->isEnabled());

    book.Events.clear();
    book.Click(45, 190); // the active tab again
    EXPECT_TRUE(book.Events.empty());

    // Replaces the logging handler while the OnPageChange one stays in place, so an empty Events
    // list below means that no completed change was reported.
    book.Control->OnPageChanging = [&](TObject*, TECTabSheet*, bool& allow) { allow = false; };
    book.Click(100, 190, Qt::RightButton);
    EXPECT_EQ(book.Control->ActivePage(), book.Pages[1]);
    EXPECT_TRUE(book.Events.empty());
}

// Moving the focus to the old page is a condition for leaving it. The check comes after
// OnPageChanging and before the switch, so a failed attempt logs "changing" without "change".
TEST(ECPageControl, TheFocusMustLeaveTheOldPage)
{
    TNotebook book(2);
    auto* edit = new QLineEdit(book.Pages[0]);
    edit->setFocus();
    // The form is not shown, so this asks for the focus widget the form remembers, not for the
    // application's focus.
    ASSERT_EQ(book.Form->focusWidget(), edit);
    // The old page takes the focus; a page that cannot take it keeps the notebook where it is.
    book.Pages[0]->setFocusProxy(edit);
    book.Pages[0]->setEnabled(true);
    book.Control->SetActivePage(book.Pages[1]);
    EXPECT_EQ(book.Control->ActivePage(), book.Pages[0]);
    EXPECT_EQ(book.Events, std::vector<std::string>{"changing TS1"});

    // Without the proxy the page itself can receive the focus, so the same call now succeeds.
    book.Pages[0]->setFocusProxy(nullptr);
    book.Control->SetActivePage(book.Pages[1]);
    EXPECT_EQ(book.Control->ActivePage(), book.Pages[1]);
}

// Left and Up step back, Right and Down step forward. Page 1 has no tab and is passed over, so
// Right from 0 lands on 2. At either end the key does nothing, unlike FindNextPage, which wraps.
// Each step starts from the page the previous one reached.
TEST(ECPageControl, ArrowKeysStepThroughTabsWithoutWrapping)
{
    TNotebook book(4);
    book.Pages[1]->SetTabVisible(false);
    struct {
        int Key, Expected;
    } steps[] = {{Qt::Key_Left, 0}, {Qt::Key_Right, 2}, {Qt::Key_Down, 3}, {Qt::Key_Right, 3},
                 {Qt::Key_Up, 2},   {Qt::Key_Up, 0},    {Qt::Key_Up, 0},   {Qt::Key_A, 0}};
    for (const auto& s : steps) {
        book.Key(s.Key);
        EXPECT_EQ(book.Control->ActivePage(), book.Pages[static_cast<size_t>(s.Expected)]) << s.Key;
    }
}

// The successor is the next page that still has a tab, wrapping past the end: hiding page 2 leads
// to 0, then taking the tab from 0 leads to 1. When no candidate is left the active page becomes
// null.
TEST(ECPageControl, HidingOrRemovingTheActivePageActivatesTheNextOne)
{
    TNotebook book(3);
    book.Control->SetActivePage(book.Pages[2]);
    book.Pages[2]->hide(); // wraps to the start
    EXPECT_EQ(book.Control->ActivePage(), book.Pages[0]);
    book.Pages[0]->SetTabVisible(false);
    EXPECT_EQ(book.Control->ActivePage(), book.Pages[1]);
    book.Pages[1]->hide(); // the last one with a tab
    EXPECT_EQ(book.Control->ActivePage(), nullptr);

    TNotebook other(2);
    other.Control->OnPageChanging = [](TObject*, TECTabSheet*, bool& allow) { allow = false; };
    // Pages[0] dangles from here on, so the checks below go through the control.
    delete other.Pages[0];
    // A refused successor leaves no freed page active.
    EXPECT_EQ(other.Control->ActivePage(), nullptr);
    EXPECT_EQ(other.Control->GetPageCount(), 1);
    // One page remains, at index 0, so index 1 is already out of range.
    EXPECT_THROW(other.Control->GetPage(1), EListError);
}

TEST(ECPageControl, PageIndexMovesPagesAndLoadedRestoresTheReadOrder)
{
    TNotebook book(3);
    // Moving page 0 to index 2 shifts the others down, giving the order 1, 2, 0.
    book.Pages[0]->SetPageIndex(2);
    EXPECT_EQ(book.Control->GetPage(2), book.Pages[0]);
    EXPECT_EQ(book.Pages[1]->GetPageIndex(), 0);
    book.Pages[1]->SetPageIndex(7); // past the end: ignored
    EXPECT_EQ(book.Pages[1]->GetPageIndex(), 0);
    EXPECT_THROW(book.Pages[1]->SetPageIndex(-1), EListError);

    // As a form is read: each page's index applied as read, then Loaded.
    TNotebook read(3);
    // The indices are applied one at a time, and each move shifts the pages around it. The order
    // expected after Loaded is the one the three indices describe together: page 1, page 2, page
    // 0.
    read.Pages[0]->SetPageIndex(2);
    read.Pages[1]->SetPageIndex(0);
    read.Pages[2]->SetPageIndex(1);
    read.Control->Loaded();
    EXPECT_EQ(read.Control->GetPage(0), read.Pages[1]);
    EXPECT_EQ(read.Control->GetPage(1), read.Pages[2]);
    EXPECT_EQ(read.Control->GetPage(2), read.Pages[0]);

    auto* loose = new TECTabSheet(book.Form.get());
    // A page in no notebook reports index -1, not an error.
    EXPECT_EQ(loose->GetPageIndex(), -1);
    // Setting the parent to a notebook puts the page in.
    loose->setParent(book.Control);
    EXPECT_EQ(loose->PageControl(), book.Control);
    EXPECT_EQ(loose->GetPageIndex(), 3);
    // Qt hides a widget when its parent changes, so being unhidden here means the control showed
    // the page again as it took it in.
    EXPECT_FALSE(loose->isHidden());
}

// Page 0 stands alone and the rest pair up as 1 with 2 and 3 with 4. Pages before the visible pair
// lie on the first side and those after it on the second. Tabs split the same way but keep their
// running position along the strip: with page 2 active, tab 2 starts at 60 on the right, where tab
// 1 ends on the left.
TEST(ECPageControl, DoubleSheetShowsPairsOfPages)
{
    TNotebook book(5, {30, 30, 30, 30, 30});
    book.Control->PageSetting().SetDoubleSheet(true);
    // Vertical binding: first side (D + 1, 1, 150 - M, B - 1), second (150 + M, 1, R - D - 1, B - 1).
    const TRect first = Rect(21, 1, 130, 199), second = Rect(170, 1, 279, 199);
    struct {
        int Active;
        std::vector<TRect> Bounds;
        std::vector<TRect> Tabs;
    } cases[] = {
        // Page 0 alone on the second side: every tab on the right strip.
        {0,
         {second, second, second, second, second},
         {Rect(279, 0, 299, 30), Rect(279, 30, 299, 60), Rect(279, 60, 299, 90), Rect(279, 90, 299, 120),
          Rect(279, 120, 299, 150)}},
        // Pages 3 and 4: tabs 0-3 on the left strip, tab 4 on the right where tab 3 ends.
        {3,
         {first, first, first, first, second},
         {Rect(0, 0, 20, 30), Rect(0, 30, 20, 60), Rect(0, 60, 20, 90), Rect(0, 90, 20, 120),
          Rect(279, 120, 299, 150)}},
        {2,
         {first, first, second, second, second},
         {Rect(0, 0, 20, 30), Rect(0, 30, 20, 60), Rect(279, 60, 299, 90), Rect(279, 90, 299, 120),
          Rect(279, 120, 299, 150)}},
    };
    for (const auto& c : cases) {
        book.Control->SetActivePage(book.Pages[static_cast<size_t>(c.Active)]);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(book.Bounds(i), c.Bounds[static_cast<size_t>(i)]) << c.Active << " page " << i;
            EXPECT_EQ(book.TabRect(i), c.Tabs[static_cast<size_t>(i)]) << c.Active << " tab " << i;
        }
    }
    // Hit tests try the second strip first.
    book.Control->SetActivePage(book.Pages[1]);
    // With pages 1 and 2 in front, the right strip holds tabs 2 to 4 from 60 on, so y = 100 falls
    // in tab 3 (90 to 120). The left strip ends at 60, so the same height finds nothing there.
    EXPECT_EQ(book.Control->TabAtPos(285, 100), book.Pages[3]);
    EXPECT_EQ(book.Control->TabAtPos(10, 40), book.Pages[1]);
    EXPECT_EQ(book.Control->TabAtPos(10, 100), nullptr);
    // The partner page is in front with the current one; only the active page
    // takes input, but the partner's controls look as they do when it is active.
    auto* label = new QLabel("Tempo", book.Pages[2]);
    label->setGeometry(10, 10, 80, 24);
    book.Control->SetActivePage(book.Pages[2]);
    const QImage active = Render(label);
    book.Control->SetActivePage(book.Pages[1]);
    EXPECT_TRUE(book.Pages[1]->isEnabled());
    EXPECT_FALSE(book.Pages[2]->isEnabled());
    EXPECT_FALSE(label->isEnabled());
    // The label is disabled along with its page, and a disabled label would normally be drawn
    // greyed. Equal images show that the partner page suppresses that look.
    EXPECT_EQ(Render(label), active);

    // Assigning a single-sheet setting lays the pages out again.
    TECPageSetting single;
    // Edits a separate copy, so the control's layout changes only when the whole setting is
    // assigned. The result is compared with a notebook that was single-sheet from the start and
    // has the same active page.
    single.Assign(book.Control->PageSetting());
    single.SetDoubleSheet(false);
    book.Control->SetPageSetting(single);
    TNotebook reference(5, {30, 30, 30, 30, 30});
    reference.Control->SetActivePage(reference.Pages[1]);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(book.Bounds(i), reference.Bounds(i)) << i;
}

TEST(ECPageControl, TabStopLetsTheControlTakeTheFocusForItsArrowKeys)
{
    for (bool tabStop : {false, true}) {
        TNotebook book(3);
        auto* edit = new QLineEdit(book.Form.get());
        edit->setGeometry(310, 10, 80, 20);
        // Puts the control directly after the edit in the tab chain, so one Tab press reaches it
        // if it accepts the focus.
        QWidget::setTabOrder(edit, book.Control);
        book.Control->SetTabStop(tabStop);
        EXPECT_EQ(book.Control->TabStop(), tabStop);
        edit->setFocus();
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(edit, &tab);
        EXPECT_EQ(book.Form->focusWidget() == book.Control, tabStop);
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        // Goes to whichever widget has the focus, so the page changes only if Tab really brought
        // the focus to the control.
        QApplication::sendEvent(book.Form->focusWidget(), &right);
        EXPECT_EQ(book.Control->ActivePage(), book.Pages[tabStop ? 1 : 0]);
    }
}

TEST(ECPageControl, TabScrollButtonsStepTenPixelsAndHideAtTheEnd)
{
    // Five tabs of 65 pixels on a 300-pixel strip overflow it by 25.
    TNotebook book(5, {65, 65, 65, 65, 65});
    book.Control->PageSetting().SetOrientation(poTop);
    book.Control->UpdateTabButtons();
    ECPageControl::TECButtonScroll* forward = book.Control->TabButton(1);
    ASSERT_NE(forward, nullptr);
    EXPECT_FALSE(forward->isHidden());
    EXPECT_EQ(forward->geometry(), QRect(280, 183, 14, 14)); // Left = R - 20, centred across
    // The back button does not exist until there is something to scroll back to; index 0 is back
    // and index 1 is forward.
    EXPECT_EQ(book.Control->TabButton(0), nullptr);
    // The overflow is 5 * 65 - 300 = 25, so the third step is cut from 10 to 5. On the way back
    // the offsets are 15, 5 and then 0 instead of -5.
    const int steps[] = {10, 20, 25};
    for (int expected : steps) {
        book.Control->TabButtonClick(forward);
        EXPECT_EQ(book.Control->ScrollOffset(0), expected);
    }
    EXPECT_TRUE(forward->isHidden());
    ECPageControl::TECButtonScroll* back = book.Control->TabButton(0);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->isHidden());
    EXPECT_EQ(back->geometry(), QRect(6, 183, 14, 14));
    // The scroll offset is subtracted from the tab positions, so tab 0 runs from 0 - 25 to 65 - 25
    // = 40, partly outside the control.
    EXPECT_EQ(book.TabRect(0), Rect(-25, 178, 40, 199));
    for (int expected : {15, 5, 0}) {
        book.Control->TabButtonClick(back);
        EXPECT_EQ(book.Control->ScrollOffset(0), expected);
    }
    EXPECT_TRUE(back->isHidden());
    EXPECT_FALSE(forward->isHidden());
}

TEST(ECPageControl, ActivatingAnOffScreenTabOnAVerticalStripScrollsToIt)
{
    // Tabs of 60 pixels down a 200-pixel strip: the fifth ends at 300.
    TNotebook book(5, {60, 60, 60, 60, 60});
    // Scrolls just far enough to bring the tab's end to the edge: 300 - 200 = 100, which puts the
    // tab at 240 - 100 = 140 to 200. Returning to the first tab brings the offset back to 0.
    book.Control->SetActivePage(book.Pages[4]);
    EXPECT_EQ(book.Control->ScrollOffset(0), 100);
    EXPECT_EQ(book.TabRect(4), Rect(278, 140, 298, 200));
    book.Control->SetActivePage(book.Pages[0]);
    EXPECT_EQ(book.Control->ScrollOffset(0), 0);
}

TEST(ECPageControl, HeldScrollButtonsRepeat)
{
    TNotebook book(5, {65, 65, 65, 65, 65});
    book.Control->PageSetting().SetOrientation(poTop);
    ECPageControl::TECButtonScroll* forward = book.Control->TabButton(1);
    ASSERT_NE(forward, nullptr);
    // Events go directly to the button. The pressed state is passed for the press only; by the
    // release no button is down.
    auto mouse = [&](QEvent::Type type) {
        QMouseEvent e(type, QPointF(5, 5), forward->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
        QApplication::sendEvent(forward, &e);
    };
    mouse(QEvent::MouseButtonPress);
    EXPECT_TRUE(forward->Pressed());
    // Two repeat intervals, then release: two steps and none at the release.
    QElapsedTimer wait;
    wait.start();
    // The repeats come from the event loop, so it has to run here. The 30 second limit turns a
    // missing repeat into a failed check instead of a hang.
    while (book.Control->ScrollOffset(0) < 20 && wait.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 25);
    // A slow machine may get past 20 before the loop ends, so the actual offset is kept and
    // compared after the release.
    const int held = book.Control->ScrollOffset(0);
    EXPECT_GE(held, 20);
    mouse(QEvent::MouseButtonRelease);
    EXPECT_EQ(book.Control->ScrollOffset(0), held);
    EXPECT_FALSE(forward->Pressed());
    // A click released before the first repeat steps once, at the release.
    mouse(QEvent::MouseButtonPress);
    // No events are processed between press and release, so no repeat can fire in between. The
    // press alone does not move the strip; the release takes one step, limited to the maximum of
    // 25.
    EXPECT_EQ(book.Control->ScrollOffset(0), held);
    mouse(QEvent::MouseButtonRelease);
    EXPECT_EQ(book.Control->ScrollOffset(0), 25);
}

// DockClient creates a page for each form, takes the caption from its window title and ties the
// page's tab to the form's visibility. Only a form that is visible when docked becomes the active
// page at the end.
TEST(ECPageControl, DockedFormsGetAPageOfTheirOwn)
{
    TNotebook book;
    auto* hidden = new QWidget(nullptr);
    hidden->setWindowTitle("Tools");
    book.Control->DockClient(hidden, Rect(0, 0, 50, 50));
    ASSERT_EQ(book.Control->GetPageCount(), 1);
    TECTabSheet* page = book.Control->GetPage(0);
    EXPECT_EQ(page->Caption(), "Tools");
    EXPECT_EQ(hidden->parentWidget(), page);
    EXPECT_FALSE(hidden->isWindow());
    // The first page is activated as it goes in; losing its tab then leaves no page with a tab to show.
    EXPECT_FALSE(page->TabVisible());
    // The page made by the control has no object name, hence the empty text after the first two
    // entries.
    EXPECT_EQ(book.Events, (std::vector<std::string>{"changing ", "change ", "changing nil", "change nil"}));
    EXPECT_EQ(book.Control->ActivePage(), nullptr);

    // Showing the form gives its page a tab; a caption change takes the text before a line break.
    hidden->show();
    EXPECT_TRUE(page->TabVisible());
    EXPECT_TRUE(page->Visible());
    hidden->setWindowTitle("Line one\nline two");
    EXPECT_EQ(page->Caption(), "Line one");
    book.Control->SetActivePage(page);

    // A hidden form docked beside an active page is not activated.
    auto* second = new QWidget(nullptr);
    book.Control->DockClient(second, Rect(0, 0, 50, 50));
    EXPECT_EQ(book.Control->ActivePage(), page);
    EXPECT_FALSE(book.Control->GetPage(1)->TabVisible());

    // A visible form is activated.
    auto* shown = new QWidget(nullptr);
    shown->setWindowTitle("Shown");
    shown->show();
    book.Control->DockClient(shown, Rect(0, 0, 50, 50));
    EXPECT_EQ(book.Control->ActivePage(), book.Control->GetPage(2));
    EXPECT_TRUE(book.Control->GetPage(2)->TabVisible());
    EXPECT_FALSE(shown->isHidden());

    // Undocking frees the page the control made.
    QPointer<TECTabSheet> made = book.Control->GetPage(2);
    book.Control->UndockClient(shown);
    EXPECT_TRUE(made.isNull());
    EXPECT_EQ(book.Control->GetPageCount(), 2);
    EXPECT_TRUE(shown->isWindow());
    // Undocking made the form a top-level window again, so the notebook no longer frees it.
    delete shown;

    bool accept = true;
    TRect dock = book.Control->DockOver(second, 0, 0, accept);
    EXPECT_EQ(dock.Width(), 300);
    EXPECT_EQ(dock.Height(), 200);
}

TEST(ECPageControl, AFreedImageListIsDetached)
{
    TNotebook book(1);
    auto* images = new TCustomImageList(nullptr, 16, 16);
    images->Add(QImage(16, 16, QImage::Format_ARGB32));
    book.Control->SetImages(images);
    book.Pages[0]->SetImage(0);
    const int withPicture = book.Pages[0]->GetTabLength();
    delete images;
    EXPECT_EQ(book.Control->Images(), nullptr);
    // The picture took 16 pixels plus a gap of 4. Both disappear with the list, although the page
    // still has image index 0.
    EXPECT_EQ(book.Pages[0]->GetTabLength(), withPicture - 20);
}

TEST(ECPageControl, HotTrackingFollowsTheTabUnderTheMouse)
{
    TNotebook book(3, {30, 40, 50});
    book.Control->PageSetting().SetOrientation(poTop);
    book.Pages[1]->SetHint("second page");
    // A move with no button held, as when the pointer merely passes over the tabs.
    auto move = [&](int x, int y) {
        QMouseEvent e(QEvent::MouseMove, QPointF(x, y), book.Control->mapToGlobal(QPointF(x, y)), Qt::NoButton, {}, {});
        QApplication::sendEvent(book.Control, &e);
    };
    move(45, 190);
    EXPECT_EQ(book.Control->HotPage(), book.Pages[1]);
    EXPECT_EQ(book.Control->toolTip(), "second page");
    move(100, 190);
    EXPECT_EQ(book.Control->HotPage(), book.Pages[2]);
    EXPECT_EQ(book.Control->toolTip(), "second page"); // a page without a hint leaves it
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(book.Control, &leave);
    EXPECT_EQ(book.Control->HotPage(), nullptr);
    // With tracking off, the same move that found page 1 above leaves the hot page null.
    book.Control->SetHotTrack(false);
    move(45, 190);
    EXPECT_EQ(book.Control->HotPage(), nullptr);
}

} // namespace ECPageControlTestCases
