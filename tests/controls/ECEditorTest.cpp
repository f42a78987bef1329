/*
 * Drives the edit box through synthetic keys, clicks and focus events and checks the text, beeps,
 * change reports and drop-downs that result. The fixture supplies one box, a clock that moves only
 * when a test advances it, and a beep counter; it changes process-wide settings and puts them back
 * after each test. Keys sent to the box while it is dropped down act on the open list or
 * calculator, so tests type into the box and then look at the popup. Placement is checked both as
 * plain arithmetic on rectangles and on a list that is really shown.
 */
#include "controls/ECEditor.h"
#include "controls/EcCalculator.h"
#include "controls/EcCalendar.h"
#include "platform/FormatSettings.h"

#include "ControlTestSupport.h"

#include <QFocusEvent>

#include <gtest/gtest.h>

using namespace ECEditor;
using namespace TestInput;

namespace ECEditorTestCases {

namespace {

// Shared state of the tests. The settings changed here belong to the whole process, so whatever
// the constructor changes the destructor has to undo, or later tests would see it.
class Editor : public ::testing::Test {
protected:
    Editor()
    {
        // A fixed moment makes date and time texts predictable: a box switched to a date reads
        // 6/15/2007, one switched to a time 09:30:00.
        FClock.SetNow(EncodeDate(2007, 6, 15) + EncodeTime(9, 30, 0, 0));
        SetMessageBeepHandler([this] { ++FBeeps; });
        FormatSettings().LongTimeFormat = "hh:nn:ss";
        FBox.resize(120, 21);
    }
    ~Editor() override
    {
        // The handler holds this fixture's address, so it must be removed before the fixture goes.
        SetMessageBeepHandler(nullptr);
        FormatSettings() = FSaved;
    }
    static void LoseFocus(QWidget* w)
    {
        // The event is sent straight to the widget, so the test needs neither a shown window nor
        // real keyboard focus.
        QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w, &event);
    }
    std::vector<std::string> Lines(int n)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < n; ++i) lines.push_back("Line " + std::to_string(i));
        return lines;
    }

    // Copied by its initialiser, which runs before the constructor's body changes the time format;
    // it therefore holds the settings as they were before the test.
    TFormatSettings FSaved = FormatSettings();
    TTestClock FClock;
    int FBeeps = 0;
    TECEditor FBox;
};

// One box goes through the types in turn, so each step also shows what the new type does with the
// text left by the one before: the empty text becomes "0" for a real, and the string type keeps
// that "0" but drops the button.
TEST_F(Editor, TypeDecidesTextAndButton)
{
    EXPECT_EQ(FBox.Text(), "");
    EXPECT_TRUE(FBox.HasButton());
    EXPECT_EQ(FBox.ButtonWidth(), 20);
    EXPECT_NE(dynamic_cast<TECOverCalculator*>(FBox.DropDownHost().Strategy.data()), nullptr);
    FBox.SetEditType(etReal);
    EXPECT_EQ(FBox.Text(), "0");
    FBox.SetEditType(etString);
    EXPECT_FALSE(FBox.HasButton());
    EXPECT_EQ(FBox.Text(), "0");
    FBox.SetEditType(etDate);
    EXPECT_EQ(FBox.Text(), "6/15/2007");
    EXPECT_NE(dynamic_cast<TECOverCalendar*>(FBox.DropDownHost().Strategy.data()), nullptr);
    FBox.SetEditType(etTime);
    EXPECT_EQ(FBox.Text(), "09:30:00");
    EXPECT_EQ(FBox.GetValue().AsDate(), EncodeTime(9, 30, 0, 0));
    FBox.SetEditType(etInteger);
    // Setting the text does not check it against the type; the conversion, and so the exception,
    // comes when the value is read.
    FBox.SetText("12x");
    EXPECT_THROW(FBox.GetValue(), EConvertError);
    FBox.SetValue(TVariant(42));
    EXPECT_EQ(FBox.GetValue().AsInteger(), 42);
}

// A refused character beeps once and leaves the text alone. In "-1a2." the letter and the point
// are refused for an integer, which gives "-12" and two beeps.
TEST_F(Editor, TypedCharactersFilteredByType)
{
    const struct {
        TEditType Type;
        const char* Typed;
        const char* Text;
        int Beeps;
    } cases[] = {
        {etInteger, "-1a2.", "-12", 2}, {etReal, "+1.5e", "+1.5", 1}, {etCurrency, "2.50", "2.50", 0},
        {etDate, "1/2x", "1/2", 1},     {etTime, "9:5a", "9:5", 1},   {etString, "a.b", "a.b", 0},
    };
    for (const auto& c : cases) {
        TECEditor box;
        box.SetEditType(c.Type);
        // Clears the text the type put in by itself, such as "0" for a real, so that only typed
        // characters are compared.
        box.SetText("");
        FBeeps = 0;
        Type(&box, c.Typed);
        EXPECT_EQ(box.Text(), c.Text) << c.Typed;
        EXPECT_EQ(FBeeps, c.Beeps) << c.Typed;
    }
    TECEditor hex;
    hex.SetEditType(etString);
    // A string box takes any of the characters tried above; the handler narrows that to digits and
    // capital A to F, so the "g" is dropped.
    hex.OnValidChar = [](TObject*, QChar k) { return k.isDigit() || (k >= QLatin1Char('A') && k <= QLatin1Char('F')); };
    Type(&hex, "1Fg");
    EXPECT_EQ(hex.Text(), "1F");
}

TEST_F(Editor, PickOnlyListDropsDownAndSearches)
{
    FBox.SetEditType(etString);
    FBox.SetEditStyle(esDropDownList);
    FBox.SetDropDownList({"C", "C#", "D", "Eb", "cat", "Cab"});
    FBox.SetText("D");
    int changes = 0;
    FBox.OnChangeData = [&](TObject*) { ++changes; };
    // No item begins with "x", so the closed box beeps and keeps its text.
    Type(&FBox, "x");
    EXPECT_EQ(FBeeps, 1);
    EXPECT_EQ(FBox.Text(), "D");
    Key(&FBox, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(FBox.DroppedDown());
    // The pointer is used again after the list has closed and reopened, which relies on the host
    // keeping the same list object.
    TPopupListbox* list = FBox.DropDownHost().List;
    EXPECT_EQ(list->ItemIndex(), 2);
    EXPECT_TRUE(list->isVisible());
    Type(&FBox, "c");
    FClock.Advance(500);
    Type(&FBox, "A"); // forwarded to the list: "ca" within two seconds
    EXPECT_EQ(list->ItemIndex(), 4);
    // The pause ends the search text, so "d" starts a new search and finds "D" at 2. Added to the
    // old text it would look for "cad", which no item has.
    FClock.Advance(2500);
    Type(&FBox, "d");
    EXPECT_EQ(list->ItemIndex(), 2);
    Key(&FBox, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_FALSE(FBox.DroppedDown());
    EXPECT_EQ(FBox.Text(), "D");
    Key(&FBox, Qt::Key_Down, Qt::AltModifier);
    list->SetItemIndex(5);
    // Return takes the highlighted item, here index 5, and closes the list. The single change
    // counted below also shows that the earlier Escape reported nothing.
    Key(&FBox, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(FBox.Text(), "Cab");
    EXPECT_EQ(changes, 1);
}

TEST_F(Editor, ListGeometry)
{
    FBox.SetEditType(etString);
    FBox.SetEditStyle(esDropDown);
    FBox.SetDropDownList(Lines(30));
    FBox.DropDown();
    TPopupListbox* list = FBox.DropDownHost().List;
    // Thirty lines are cut to 24 visible rows; the other 4 pixels are there whatever the number of
    // rows, as the one-line list below shows.
    EXPECT_EQ(list->height(), 24 * list->ItemHeight() + 4);
    EXPECT_TRUE(RowsFitTheFont(list, FBox.font()));
    EXPECT_EQ(list->width(), FBox.width());
    FBox.CloseUp(false);
    FBox.SetDropDownList({"a line much wider than the box that drops it down"});
    FBox.DropDown();
    EXPECT_GT(list->width(), FBox.width());
    EXPECT_EQ(list->height(), list->ItemHeight() + 4);
    FBox.CloseUp(false);
    FBox.SetDropDownList({});
    // With no items there is nothing to show, so the request to open is ignored.
    FBox.DropDown();
    EXPECT_FALSE(FBox.DroppedDown());

    // The work area of the host's screen: the first at the origin, a second one
    // to its right with its top lower down.
    const QRect first(0, 0, 800, 600), second(1280, 200, 1024, 568);
    // The box is 120 x 21. Right edges aligned gives x = 100 + 120 - 60 = 160, and below gives y =
    // 100 + 21 = 121. From 550 the bottom would be 651, past 600, so the drop goes above at 550 -
    // 80 = 470. On the second screen the limits are its own: 1290 + 120 - 187 = 1223 is moved to
    // its left edge, 1280.
    const struct {
        QRect Area;
        QPoint Host;
        QSize Drop;
        QPoint At;
    } places[] = {
        {first, {100, 100}, {60, 80}, {160, 121}},     // below, right edges aligned
        {first, {100, 550}, {60, 80}, {160, 470}},     // near the bottom: above
        {first, {10, 100}, {187, 124}, {0, 121}},      // wider than the room on the left: at 0
        {second, {1300, 300}, {60, 80}, {1360, 321}},  // below
        {second, {1300, 680}, {60, 80}, {1360, 600}},  // near this screen's bottom: above
        {second, {1290, 300}, {187, 124}, {1280, 321}} // at this screen's left edge
    };
    for (const auto& p : places)
        EXPECT_EQ(TDropDownHost::DropDownPosition(p.Host, QSize(120, 21), p.Drop, p.Area), p.At)
            << p.Host.x() << "," << p.Host.y();

    // Shown where the box's screen has room.
    TTestScreens screens({first, second});
    FBox.SetDropDownList(Lines(3));
    // The box's top is 30 pixels above the screen's bottom, which leaves 9 below the box, too few
    // for three rows, so the list must open above.
    FBox.move(second.x() + 40, second.y() + second.height() - 30);
    FBox.DropDown();
    const QPoint box = FBox.mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(list->pos(), QPoint(box.x() + FBox.width() - list->width(), box.y() - list->height()));
    FBox.CloseUp(false);
}

// The rows of the text a box shows, where it differs from the blank box.
std::pair<int, int> TextRows(const QImage& shown, const QImage& blank, int right)
{
    // Both stay -1 when the images agree, so a caller can tell that no text was drawn. The two
    // images must be of the same size, and columns from right onwards are ignored.
    int top = -1, bottom = -1;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < right; ++x)
            if (shown.pixel(x, y) != blank.pixel(x, y)) {
                if (top < 0) top = y;
                bottom = y;
            }
    return {top, bottom};
}

TEST_F(Editor, PickOnlyTextSitsInsideTheFrameCentredAsInTheOtherStyles)
{
    FBox.resize(120, 30);
    FBox.SetEditType(etString);
    // Stops short of the button and the frame's right side, so only the text area is compared.
    const int right = FBox.width() - FBox.DropDownHost().ButtonWidth - 4;
    auto shot = [&](TEditStyle style, const std::string& text) {
        FBox.SetEditStyle(style);
        FBox.SetText(text);
        return Render(&FBox);
    };
    // Each style gets its own blank picture, so the difference between the two is the text alone
    // and not the way the style draws its box.
    const QImage typed = shot(esDropDown, "Dg"), typedBlank = shot(esDropDown, "");
    const QImage picked = shot(esDropDownList, "Dg"), pickedBlank = shot(esDropDownList, "");
    // The frame is the edit's own.
    for (int x = 0; x < right; ++x) {
        EXPECT_EQ(picked.pixel(x, 0), typed.pixel(x, 0)) << x;
        EXPECT_EQ(picked.pixel(x, picked.height() - 1), typed.pixel(x, typed.height() - 1)) << x;
    }
    const auto [typedTop, typedBottom] = TextRows(typed, typedBlank, right);
    const auto [pickedTop, pickedBottom] = TextRows(picked, pickedBlank, right);
    ASSERT_GE(pickedTop, 0);
    // Compares the middle of the text rows, allowing one pixel for rounding between the two ways
    // of drawing.
    EXPECT_NEAR((pickedTop + pickedBottom) / 2.0, (typedTop + typedBottom) / 2.0, 1.0);
}

// Picture for a person to look at: a pick-only box with its list open.
TEST_F(Editor, PictureOfAnOpenDropDownList)
{
    QWidget window;
    window.resize(220, 200);
    auto* box = new TECEditor(&window);
    box->setGeometry(20, 20, 150, 23);
    box->SetEditType(etString);
    box->SetEditStyle(esDropDownList);
    box->SetDropDownList({"Grand piano", "Bright piano", "Electric grand", "Honky-tonk", "Harpsichord", "Clavinet"});
    box->SetText("Honky-tonk");
    window.show();
    box->DropDown();
    TPopupListbox* list = box->DropDownHost().List;
    ASSERT_TRUE(list->isVisible());
    QImage image(window.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    window.render(&image);
    // The list is drawn in a second step, with its screen position turned into window coordinates,
    // so it lands in the picture where it appears under the box.
    list->render(&image, window.mapFromGlobal(list->mapToGlobal(QPoint(0, 0))));
    EXPECT_TRUE(image.save(QString::fromStdString(TestPicturePath("editor-drop-down-list.png"))));
    EXPECT_TRUE(RowsFitTheFont(list, box->font()));
    EXPECT_EQ(list->ItemIndex(), 3);
}

TEST_F(Editor, ButtonClickAndEllipsis)
{
    FBox.SetEditType(etString);
    FBox.SetEditStyle(esDropDown);
    FBox.SetDropDownList(Lines(3));
    int clicks = 0;
    FBox.OnEditButtonClick = [&](TObject*) { ++clicks; };
    const TRect button = FBox.DropDownHost().ButtonRect();
    // With a click handler set, the button calls it instead of opening the list, although the list
    // has items.
    Click(&FBox, button.Left + 3, 5);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(FBox.DroppedDown());
    FBox.SetEditStyle(esEllipsis);
    FBox.SetText("ab");
    Key(&FBox, Qt::Key_Return, Qt::ControlModifier, "\r");
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(FBox.Text(), "ab");
    Key(&FBox, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, "\r"); // the pad's Enter too
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(FBox.Text(), "ab");
    // Set back by one so that Alt+Up has to raise the count to 3 again.
    clicks = 2;
    Key(&FBox, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(clicks, 3);
}

// A value set by the program counts as recorded, so leaving the box reports nothing; a typed
// character does not.
TEST_F(Editor, FocusLossReportsUnrecordedChanges)
{
    FBox.SetEditType(etString);
    FBox.SetValue(TVariant("x"));
    int changes = 0;
    FBox.OnChangeData = [&](TObject*) { ++changes; };
    LoseFocus(&FBox);
    EXPECT_EQ(changes, 0);
    Type(&FBox, "y");
    LoseFocus(&FBox);
    LoseFocus(&FBox);
    EXPECT_EQ(changes, 2);
}

TEST_F(Editor, CalculatorShowsLiveAndEnterFinishesThePendingStep)
{
    QWidget window;
    auto* box = new TECEditor(&window);
    box->setGeometry(10, 10, 120, 21);
    window.show();
    box->SetValue(TVariant(0));
    int changes = 0;
    box->OnChangeData = [&](TObject*) { ++changes; };
    Key(box, Qt::Key_Down, Qt::AltModifier); // a popup button: Alt+Down does nothing
    EXPECT_FALSE(box->DroppedDown());
    Click(box, box->width() - 5, 5);
    ASSERT_TRUE(box->DroppedDown());
    auto* popup = dynamic_cast<TECPopupCalculator*>(box->DropDownHost().Popup.data());
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->pos(), box->mapToGlobal(QPoint(box->width() - popup->width(), box->height())));
    // The digits go to the calculator, and the box follows its display: after "12+3" it shows the
    // second operand, 3. Return then completes 12 + 3, and the whole calculation counts as one
    // change.
    for (QChar c : QStringLiteral("12+3")) {
        Type(box, QString(c));
        FClock.Advance(20);
    }
    EXPECT_EQ(box->Text(), "3");
    Key(box, Qt::Key_Return, Qt::NoModifier, "\r");
    FClock.Advance(20);
    EXPECT_FALSE(box->DroppedDown());
    EXPECT_EQ(box->Text(), "15");
    EXPECT_EQ(changes, 1);
    Click(box, box->width() - 5, 5);
    // Escape closes the reopened calculator and leaves the earlier result in the box.
    Key(box, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_FALSE(box->DroppedDown());
    EXPECT_EQ(box->Text(), "15");
    const QImage image = Render(&window);
    image.save(QString::fromStdString(TestPicturePath("editor-calculator-button.png")));
}

TEST_F(Editor, CalendarButtonOpensOnTheBoxDate)
{
    FBox.SetEditType(etDate);
    FBox.SetText("2/29/2008");
    FBox.DropDown();
    auto* popup = dynamic_cast<TECPopupCalendar*>(FBox.DropDownHost().Popup.data());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Calendar()->CalendarDate(), EncodeDate(2008, 2, 29));
    // The calendar keeps the day when it changes month, so February 29 becomes March 29. The box
    // takes that date only when the popup closes with true.
    popup->Calendar()->NextMonth();
    EXPECT_EQ(FBox.Text(), "2/29/2008"); // a calendar changes the text only with its result
    popup->CloseUp(true);
    EXPECT_FALSE(FBox.DroppedDown());
    EXPECT_EQ(FBox.Text(), "3/29/2008");
}

} // namespace

} // namespace ECEditorTestCases
