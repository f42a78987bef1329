#include "controls/ECContextMenu.h"
#include "controls/ECMenu.h"
#include "controls/ECMenuItem.h"
#include "controls/ECSubMenu.h"
#include "controls/ImageList.h"

#include "ControlTestSupport.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

using namespace TestInput;

namespace ECMenuWindowTestCases {

namespace {

TECSubMenu* WindowOf(TECMenuItem* item) { return qobject_cast<TECSubMenu*>(item->Window()); }

QPoint Center(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

// Pointer actions on the list of an item, in its window's coordinates.
void MoveOver(TECMenuItem* list, TECMenuItem* entry)
{
    QWidget* window = list->Window();
    const QPoint p = Center(entry->ItemRect());
    const int border = qobject_cast<TECSubMenu*>(window) ? 1 : 0;
    Move(window, p.x() + border, p.y() + border - list->ScrollPosition());
}

void ClickOn(TECMenuItem* list, TECMenuItem* entry)
{
    MoveOver(list, entry);
    QWidget* window = list->Window();
    const QPoint p = Center(entry->ItemRect());
    const int border = qobject_cast<TECSubMenu*>(window) ? 1 : 0;
    Click(window, p.x() + border, p.y() + border - list->ScrollPosition());
}

QRect ScreenRect() { return QGuiApplication::primaryScreen()->geometry(); }

// A window with a menu bar: File (New, Open, Recent > (One, Two), -, Exit), Edit (Cut, Copy), Help.
class MenuBarWindow : public ::testing::Test {
protected:
    MenuBarWindow()
    {
        Window.setGeometry(100, 100, 500, 300);
        Bar = new TECMenu(&Window);
        Bar->setGeometry(0, 0, 500, 25);
        TECMenuItem* root = Bar->Item();
        root->SetOrientation(ioHorizontal);
        root->SetButtonHeight(25);
        File = root->AddItem("&File");
        New = File->AddItem("&New");
        New->SetShortCutText("Ctrl+N");
        Open = File->AddItem("&Open...");
        Recent = File->AddItem("&Recent");
        One = Recent->AddItem("One");
        Recent->AddItem("Two");
        File->AddItem("")->SetKind(ikSeparator);
        Exit = File->AddItem("E&xit");
        Edit = root->AddItem("&Edit");
        Edit->AddItem("Cu&t");
        Edit->AddItem("&Copy");
        Help = root->AddItem("&Help");
        for (TECMenuItem* top : {File, Edit, Help}) top->SetMenuArrow(false);
        Window.show();
        Enter(Bar);
    }
    ~MenuBarWindow() override
    {
        Bar->Item()->CloseMenu();
        FreeReleased();
    }

    TTestClock Clock;
    QWidget Window;
    TECMenu* Bar;
    TECMenuItem *File, *New, *Open, *Recent, *One, *Exit, *Edit, *Help;
};

TEST_F(MenuBarWindow, ClickOpensBelowTheEntryAndASecondClickCloses)
{
    ClickOn(Bar->Item(), File);
    TECSubMenu* submenu = WindowOf(File);
    ASSERT_NE(submenu, nullptr);
    EXPECT_TRUE(submenu->isVisible());
    EXPECT_EQ(submenu->pos(), Bar->mapToGlobal(QPoint(File->ItemRect().Left, File->ItemRect().Bottom)));
    // Border of one pixel around the content.
    EXPECT_EQ(submenu->size(), QSize(File->ContentRect().Width() + 2, File->ContentRect().Height() + 2));
    EXPECT_EQ(Bar->Item()->OpenChild(), File);

    ClickOn(Bar->Item(), File);
    EXPECT_EQ(Bar->Item()->OpenChild(), nullptr);
    FreeReleased();
    EXPECT_EQ(File->Window(), nullptr);
}

TEST_F(MenuBarWindow, AnEntryRepaintedByACommandPaintsNothingElseAtOnce)
{
    // The action states change entries inside an edit of the score: the
    // score view beside the bar must not paint before the edit ends.
    auto* view = new TPaintCounter(&Window);
    view->setGeometry(0, 30, 500, 200);
    const auto [now, later] = SiblingPaints(*view, [&] { File->Repaint(); });
    EXPECT_EQ(now, 0);
    EXPECT_EQ(later, 1);
}

TEST_F(MenuBarWindow, RootEntriesFollowThePointerWithinOneTick)
{
    ClickOn(Bar->Item(), File);
    ASSERT_TRUE(Bar->Armed());
    MoveOver(Bar->Item(), Edit);
    EXPECT_EQ(Bar->Item()->OpenChild(), File);
    Clock.Advance(100);
    EXPECT_EQ(Bar->Item()->OpenChild(), Edit);
    FreeReleased();
    EXPECT_EQ(File->Window(), nullptr);
    EXPECT_NE(WindowOf(Edit), nullptr);

    // A click keeps a submenu the timer opened.
    ClickOn(Bar->Item(), Edit);
    EXPECT_EQ(Bar->Item()->OpenChild(), Edit);
    EXPECT_TRUE(Bar->Armed());
}

TEST_F(MenuBarWindow, DeeperEntriesOpenAfterTheHoverDelay)
{
    struct {
        unsigned Interval;
        uint64_t Closed; // still closed this long after the pointer came
        uint64_t Open;   // open by then
    } cases[] = {{300, 300, 400}, {100, 100, 200}, {0, 0, 100}};
    for (const auto& c : cases) {
        Bar->SetTickInterval(c.Interval);
        ClickOn(Bar->Item(), File);
        Clock.Advance(100 - Clock.Now() % 100); // on a tick of the timer
        MoveOver(File, Recent);
        Clock.Advance(c.Closed);
        EXPECT_EQ(File->OpenChild(), nullptr) << c.Interval;
        Clock.Advance(c.Open - c.Closed);
        EXPECT_EQ(File->OpenChild(), Recent) << c.Interval;
        ClickOn(Bar->Item(), File); // kept: the bar's timer opened nothing here
        Bar->Item()->CloseMenu();
        FreeReleased();
    }
}

TEST_F(MenuBarWindow, RestingEntryOpensOnlyAfterThePointerStops)
{
    Recent->setObjectName("MITmpSymbols");
    ClickOn(Bar->Item(), File);
    Clock.Advance(100 - Clock.Now() % 100);
    for (int i = 0; i < 5; ++i) {
        MoveOver(File, Recent);
        Clock.Advance(100);
    }
    EXPECT_EQ(File->OpenChild(), nullptr);
    Clock.Advance(300);
    EXPECT_EQ(File->OpenChild(), Recent);
}

TEST_F(MenuBarWindow, LeavingAnEntryClosesItsSubmenuAtTheNextTick)
{
    ClickOn(Bar->Item(), File);
    MoveOver(File, Recent);
    Clock.Advance(400);
    ASSERT_EQ(File->OpenChild(), Recent);
    // Onto the separator (not selectable): nothing changes.
    MoveOver(File, File->GetItem(3));
    Clock.Advance(100);
    EXPECT_EQ(File->OpenChild(), Recent);
    // Off every entry: the list has no current item, so its submenu closes.
    Move(File->Window(), 2, File->Window()->height() + 5);
    Clock.Advance(100);
    EXPECT_EQ(File->OpenChild(), nullptr);
}

TEST_F(MenuBarWindow, SubmenusFlipAtTheScreenEdges)
{
    const QRect screen = ScreenRect();
    // Right edge: Recent opens to the left of File's list, overlapping it by Offset.
    Window.move(screen.width() - File->ContentRect().Width() - 10, 100);
    ClickOn(Bar->Item(), File);
    Recent->Parent()->SetCurrentItem(Recent);
    File->OpenSubMenu();
    TECSubMenu* fileWindow = WindowOf(File);
    TECSubMenu* recentWindow = WindowOf(Recent);
    ASSERT_NE(recentWindow, nullptr);
    EXPECT_EQ(recentWindow->x() + recentWindow->width(), fileWindow->x() + File->Offset());
    EXPECT_EQ(recentWindow->y(), fileWindow->y() + Recent->ItemRect().Top);
    Bar->Item()->CloseMenu();
    FreeReleased();

    // Away from the edge it opens to the right, overlapping by Offset too.
    Window.move(100, 100);
    ClickOn(Bar->Item(), File);
    File->SetCurrentItem(Recent);
    File->OpenSubMenu();
    EXPECT_EQ(WindowOf(Recent)->x(), WindowOf(File)->x() + WindowOf(File)->width() - File->Offset());
    Bar->Item()->CloseMenu();
    FreeReleased();

    // Bottom edge: upwards, from y + Offset - height.
    Window.move(100, screen.height() - 40);
    ClickOn(Bar->Item(), File);
    TECSubMenu* up = WindowOf(File);
    const int below = Bar->mapToGlobal(QPoint(0, File->ItemRect().Bottom)).y();
    EXPECT_EQ(up->y(), below + Bar->Item()->Offset() - up->height());
}

// A second screen to the right of the first, its top lower down.
const QRect kFirstScreen(0, 0, 1280, 1024), kSecondScreen(1280, 200, 800, 500);

TEST_F(MenuBarWindow, SubmenusKeepToTheScreenOfTheirEntry)
{
    TTestScreens screens({kFirstScreen, kSecondScreen});
    const QRect& s = kSecondScreen;
    const int right = s.x() + s.width(), bottom = s.y() + s.height();

    // Room on all sides: under the entry, and Recent to the right of File's list.
    Window.move(s.x() + 20, s.y() + 20);
    ClickOn(Bar->Item(), File);
    EXPECT_EQ(WindowOf(File)->pos(), Bar->mapToGlobal(QPoint(File->ItemRect().Left, File->ItemRect().Bottom)));
    File->SetCurrentItem(Recent);
    File->OpenSubMenu();
    EXPECT_EQ(WindowOf(Recent)->x(), WindowOf(File)->x() + WindowOf(File)->width() - File->Offset());
    Bar->Item()->CloseMenu();
    FreeReleased();

    // Near this screen's right edge: Recent opens to the left of File's list.
    Window.move(right - File->ContentRect().Width() - 10, s.y() + 20);
    ClickOn(Bar->Item(), File);
    File->SetCurrentItem(Recent);
    File->OpenSubMenu();
    EXPECT_EQ(WindowOf(Recent)->x() + WindowOf(Recent)->width(), WindowOf(File)->x() + File->Offset());
    Bar->Item()->CloseMenu();
    FreeReleased();

    // A root entry near the right edge: its list is moved left to end there.
    Window.move(right - Edit->ItemRect().Left - 20, s.y() + 20);
    ClickOn(Bar->Item(), Edit);
    EXPECT_EQ(WindowOf(Edit)->x() + WindowOf(Edit)->width(), right);
    Bar->Item()->CloseMenu();
    FreeReleased();

    // Near this screen's bottom: upwards.
    Window.move(s.x() + 20, bottom - 40);
    ClickOn(Bar->Item(), File);
    const int below = Bar->mapToGlobal(QPoint(0, File->ItemRect().Bottom)).y();
    EXPECT_EQ(WindowOf(File)->y(), below + Bar->Item()->Offset() - WindowOf(File)->height());
}

// Picture for a person to look at: the menus open at the bottom right of the
// second screen, composed where they are on it.
TEST_F(MenuBarWindow, PictureOfMenusOpenOnASecondScreen)
{
    TTestScreens screens({kFirstScreen, kSecondScreen});
    const QRect& s = kSecondScreen;
    Window.resize(150, 60);
    Bar->resize(150, 25);
    Window.move(s.x() + s.width() - 120, s.y() + s.height() - 70);
    ClickOn(Bar->Item(), File);
    MoveOver(File, Recent);
    Clock.Advance(400);
    ASSERT_NE(WindowOf(Recent), nullptr);
    MoveOver(Recent, One);

    QImage shot(s.size(), QImage::Format_RGB32);
    shot.fill(QColor(58, 110, 165));
    QPainter painter(&shot);
    painter.fillRect(QRect(Window.pos() - s.topLeft(), Window.size()), QColor(236, 233, 216));
    painter.drawImage(Bar->mapToGlobal(QPoint(0, 0)) - s.topLeft(), Render(Bar));
    for (TECMenuItem* item : {File, Recent}) {
        TECSubMenu* w = WindowOf(item);
        EXPECT_TRUE(s.contains(w->geometry())) << item->Caption().toStdString();
        painter.drawImage(w->pos() - s.topLeft(), Render(w));
    }
    painter.end();
    EXPECT_TRUE(shot.save(QString::fromStdString(TestPicturePath("menus-on-a-second-screen.png"))));
    // Recent opens to the left of File's list, and both lists open upwards from their entries.
    EXPECT_LT(WindowOf(Recent)->x(), WindowOf(File)->x());
    EXPECT_LT(WindowOf(File)->y(), Bar->mapToGlobal(QPoint(0, 0)).y());
}

TEST_F(MenuBarWindow, KeysWorkInTheDeepestSubmenuWhileTheBarKeepsTheFocus)
{
    int opened = 0;
    Open->SetOnClick([&](TObject*) { ++opened; });
    ClickOn(Bar->Item(), File);
    Key(Bar, Qt::Key_Down);
    EXPECT_EQ(File->CurrentItem(), New);
    Key(Bar, Qt::Key_End);
    EXPECT_EQ(File->CurrentItem(), Exit);
    Key(Bar, Qt::Key_Home);
    Key(Bar, Qt::Key_Down);
    Key(Bar, Qt::Key_Down);
    EXPECT_EQ(File->CurrentItem(), Recent);
    Key(Bar, Qt::Key_Right);
    ASSERT_EQ(File->OpenChild(), Recent);
    Key(Bar, Qt::Key_Down);
    EXPECT_EQ(Recent->CurrentItem(), One);
    Key(Bar, Qt::Key_Left); // closes Recent
    EXPECT_EQ(File->OpenChild(), nullptr);
    Key(Bar, Qt::Key_Up);
    EXPECT_EQ(File->CurrentItem(), Open);
    Key(Bar, Qt::Key_Return);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Bar->Item()->OpenChild(), nullptr); // a leaf closes the menus

    ClickOn(Bar->Item(), File);
    Key(Bar, Qt::Key_Escape);
    EXPECT_EQ(Bar->Item()->OpenChild(), nullptr);
    // In the bar itself the arrows move between entries.
    Bar->Item()->SetCurrentItem(File);
    Key(Bar, Qt::Key_Right);
    EXPECT_EQ(Bar->Item()->CurrentItem(), Edit);
    Key(Bar, Qt::Key_Down);
    EXPECT_EQ(Bar->Item()->OpenChild(), Edit);
}

TEST_F(MenuBarWindow, TallSubmenuScrollsByItsButtonHeight)
{
    TECMenuItem* many = Bar->Item()->AddItem("Many");
    for (int i = 0; i < 15; ++i) many->AddItem(QStringLiteral("Line %1").arg(i));
    many->SetMenuHeight(100);
    ClickOn(Bar->Item(), many);
    TECSubMenu* window = WindowOf(many);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->height(), 102);
    QScrollBar* bar = window->ScrollBar();
    EXPECT_TRUE(bar->isVisibleTo(window));
    EXPECT_EQ(bar->maximum() + bar->pageStep(), 304); // content 300 + 4
    EXPECT_EQ(bar->pageStep(), 102);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(many->ScrollPosition(), 20);
    window->ScrollBarScroll(1000);
    EXPECT_EQ(many->ScrollPosition(), 304 - 102);
    // The pointer meets the entries where they are shown.
    Move(window, 10, 1 + 5);
    EXPECT_EQ(many->CurrentItem(), many->GetItem((304 - 102 + 5) / 20));
    // Shrunk to fit: the scroll bar goes and the list shows from its top.
    window->SetListSize(window->width(), 62, 0, 0);
    EXPECT_FALSE(bar->isVisibleTo(window));
    EXPECT_EQ(many->ScrollPosition(), 0);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(MenuBarWindow, ReleasedWindowsForgetTheirItems)
{
    ClickOn(Bar->Item(), File);
    QPointer<TECSubMenu> window = WindowOf(File);
    delete File; // the open list's item goes
    FreeReleased();
    EXPECT_TRUE(window.isNull());
}

TEST_F(MenuBarWindow, ScreenshotOfAnOpenSubmenu)
{
    TCustomImageList images(&Window, 16, 16);
    QImage strip(32, 16, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setPen(QColor(40, 80, 160));
    p.setBrush(QColor(120, 160, 230));
    p.drawRect(2, 1, 11, 13);
    p.setBrush(QColor(230, 190, 60));
    p.drawEllipse(18, 2, 11, 11);
    p.end();
    images.Add(strip);
    Bar->SetImages(&images);
    New->SetImage(0);
    Open->SetImage(1);
    TECMenuItem* grid = File->InsertItem(3, "Show &grid");
    grid->SetKind(ikCheckBox);
    grid->SetChecked(true);
    Exit->SetEnabled(false);

    ClickOn(Bar->Item(), File);
    MoveOver(File, Recent);
    Clock.Advance(400);
    MoveOver(Recent, One);
    ASSERT_NE(WindowOf(Recent), nullptr);

    // The windows composed where they are on the screen.
    const QPoint origin = Window.pos();
    QImage shot(Window.width() + 200, Window.height(), QImage::Format_RGB32);
    shot.fill(QColor(236, 233, 216));
    QPainter painter(&shot);
    painter.drawImage(Bar->mapToGlobal(QPoint(0, 0)) - origin, Render(Bar));
    for (TECMenuItem* item : {File, Recent}) {
        TECSubMenu* w = WindowOf(item);
        painter.drawImage(w->pos() - origin, Render(w));
    }
    painter.end();
    EXPECT_TRUE(shot.save(QString::fromStdString(TestPicturePath("menu-bar-open-submenu.png"))));

    // The pointer's entry is highlighted in the submenu: hot fill inside its frame.
    const QImage recent = Render(WindowOf(Recent));
    const QPoint inside = Center(One->ItemRect()) + QPoint(1, 1);
    EXPECT_EQ(PixelOf(recent, 3, inside.y()), RGB(181, 190, 214));
    EXPECT_EQ(PixelOf(recent, 1, inside.y()), RGB(67, 103, 197));
}

// ---- Toolbars ----

class ToolbarWindow : public ::testing::Test {
protected:
    ToolbarWindow()
    {
        Window.setGeometry(100, 100, 300, 100);
        Bar = new TECMenu(&Window);
        Bar->setGeometry(0, 0, 300, 24);
        TECMenuItem* root = Bar->Item();
        root->SetOrientation(ioHorizontal);
        root->SetMenuStyle(msToolbar);
        root->SetButtonHeight(24);
        Undo = root->AddItem("Undo");
        Undo->SetKind(ikDropDown);
        Undo->SetImage(0);
        Undo->SetShowHint(true);
        Undo->SetOnClick([this](TObject*) { ++Clicks; });
        Undo->OnDropDownClick = [this](TObject*) { ++Drops; };
        Window.show();
        Enter(Bar);
    }

    TTestClock Clock;
    QWidget Window;
    TECMenu* Bar;
    TECMenuItem* Undo;
    int Clicks = 0, Drops = 0;
};

TEST_F(ToolbarWindow, DropPartFiresOnDropDownClickAndMainPartOnClick)
{
    const TRect r = Undo->ItemRect();
    ASSERT_EQ(r.Width(), 36);
    struct {
        int X;
        int Clicks, Drops;
        int State;
    } cases[] = {{r.Left + 5, 1, 0, TECMenuItem::stHot},
                 {r.Right - 4 - 12 + 1, 1, 1, TECMenuItem::stHotDrop},
                 {r.Right - 2, 1, 2, TECMenuItem::stHotDrop}};
    for (const auto& c : cases) {
        Move(Bar, c.X, 10);
        Click(Bar, c.X, 10);
        EXPECT_EQ(Clicks, c.Clicks) << c.X;
        EXPECT_EQ(Drops, c.Drops) << c.X;
        EXPECT_EQ(Undo->State(), c.State) << c.X;
    }
    // Released over another place: the drop part fires only after its own press.
    Move(Bar, r.Left + 5, 10);
    Press(Bar, r.Left + 5, 10);
    Release(Bar, r.Right - 2, 10);
    EXPECT_EQ(Drops, 2);
}

TEST_F(ToolbarWindow, EntryWithShowHintShowsItsCaption)
{
    Move(Bar, 5, 10);
    EXPECT_EQ(Bar->toolTip(), "Undo");
}

// ---- Context menu ----

TEST(ContextMenu, ShownAtAPointOrEndingThere)
{
    TTestClock clock;
    QWidget owner;
    owner.setGeometry(50, 50, 300, 200);
    owner.show();
    TECContextMenu menu(&owner);
    menu.Item()->AddItem("Cut");
    menu.Item()->AddItem("Copy")->AddItem("Plain");
    int shown = 0;
    menu.Item()->OnMenuShow = [&](TObject*) { ++shown; };

    ASSERT_TRUE(menu.Popup(200, 150, nullptr, false));
    TECSubMenu* window = menu.PopupWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->pos(), QPoint(200 - window->width(), 150 - window->height()));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(menu.Shown());
    EXPECT_TRUE(ECMenu::MenuTimer().Enabled());

    ASSERT_TRUE(menu.Popup(200, 150, nullptr, true));
    FreeReleased();
    window = menu.PopupWindow();
    EXPECT_EQ(window->pos(), QPoint(200, 150));

    // Near the screen's corner: moved left and up by its size.
    const QRect screen = ScreenRect();
    menu.Popup(screen.width() - 5, screen.height() - 5, nullptr, true);
    window = menu.PopupWindow();
    EXPECT_EQ(window->pos(), QPoint(screen.width() - 5 - window->width(), screen.height() - 5 - window->height()));

    // On a second screen: kept inside its work area on all four sides.
    {
        TTestScreens screens({kFirstScreen, kSecondScreen});
        const QRect& s = kSecondScreen;
        menu.Popup(s.x() + s.width() - 5, s.y() + s.height() - 5, nullptr, true);
        window = menu.PopupWindow();
        EXPECT_EQ(window->pos(),
                  QPoint(s.x() + s.width() - 5 - window->width(), s.y() + s.height() - 5 - window->height()));
        menu.Popup(s.x() + 10, s.y() + 10, nullptr, false);
        EXPECT_EQ(menu.PopupWindow()->pos(), s.topLeft());
        FreeReleased();
    }

    // A click on a leaf closes the menu.
    int cut = 0;
    menu.Item()->GetItem(0)->SetOnClick([&](TObject*) { ++cut; });
    ClickOn(menu.Item(), menu.Item()->GetItem(0));
    EXPECT_EQ(cut, 1);
    EXPECT_FALSE(menu.Shown());
    FreeReleased();
    EXPECT_EQ(menu.PopupWindow(), nullptr);
}

TEST(ContextMenu, SubmenusOpenAfterTheDelayAndEscapeCloses)
{
    TTestClock clock;
    QWidget owner;
    owner.setGeometry(50, 50, 300, 200);
    owner.show();
    TECContextMenu menu(&owner);
    TECMenuItem* copy = menu.Item()->AddItem("Copy");
    copy->AddItem("Plain");
    menu.Popup(100, 100, nullptr, true);
    Enter(menu.PopupWindow());
    clock.Advance(100 - clock.Now() % 100);
    MoveOver(menu.Item(), copy);
    clock.Advance(300);
    EXPECT_EQ(menu.Item()->OpenChild(), nullptr);
    clock.Advance(100);
    EXPECT_EQ(menu.Item()->OpenChild(), copy);
    ASSERT_NE(WindowOf(copy), nullptr);

    Key(menu.PopupWindow(), Qt::Key_Escape); // the deepest list closes first
    EXPECT_EQ(menu.Item()->OpenChild(), nullptr);
    Key(menu.PopupWindow(), Qt::Key_Escape);
    FreeReleased();
    EXPECT_EQ(menu.PopupWindow(), nullptr);

    // Closing the top list closes its open submenu with it.
    menu.Popup(100, 100, nullptr, true);
    menu.Item()->SetCurrentItem(copy);
    menu.Item()->OpenSubMenu();
    QPointer<QWidget> submenu = copy->Window();
    ASSERT_FALSE(submenu.isNull());
    menu.Item()->CloseSubMenu();
    FreeReleased();
    EXPECT_TRUE(submenu.isNull());
    EXPECT_EQ(menu.Item()->OpenChild(), nullptr);
    EXPECT_EQ(menu.PopupWindow(), nullptr);
}

// A context menu that goes while its timer runs leaves the timer without a
// handler: the next tick reaches no freed menu (AddressSanitizer reports it).
TEST(ContextMenu, TheTimerOutlivesADeletedMenu)
{
    TTestClock clock;
    QWidget owner;
    owner.setGeometry(50, 50, 300, 200);
    owner.show();
    {
        TECContextMenu menu(&owner);
        menu.Item()->AddItem("Copy")->AddItem("Plain");
        ASSERT_TRUE(menu.Popup(100, 100, nullptr, true));
        ASSERT_TRUE(ECMenu::MenuTimer().Enabled());
        ASSERT_TRUE(static_cast<bool>(ECMenu::MenuTimer().OnTimer()));
    }
    FreeReleased();
    EXPECT_FALSE(static_cast<bool>(ECMenu::MenuTimer().OnTimer()));
    clock.Advance(300);

    // A second menu shown after it takes the timer over as before.
    TECContextMenu menu(&owner);
    TECMenuItem* copy = menu.Item()->AddItem("Copy");
    copy->AddItem("Plain");
    ASSERT_TRUE(menu.Popup(100, 100, nullptr, true));
    Enter(menu.PopupWindow());
    clock.Advance(100 - clock.Now() % 100);
    MoveOver(menu.Item(), copy);
    clock.Advance(400);
    EXPECT_EQ(menu.Item()->OpenChild(), copy);
    menu.Item()->CloseMenu();
    FreeReleased();
}

} // namespace

} // namespace ECMenuWindowTestCases
