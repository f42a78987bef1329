/*
 * Checks the month calendar, the popup and strategy that offer it to a host editor, and the
 * pictures on their buttons. Calendar tests set a date, step or press keys, and read back the date
 * or the cell of a day. Popup tests go through the strategy and follow a value from text to
 * calendar and back, including the results reported on closing. The fixture pins the clock to 15
 * June 2007, which the tests rely on wherever today's date is used, and restores the format
 * settings that a test changes.
 */
#include "controls/EcCalendar.h"
#include "controls/ControlPaint.h"
#include "controls/ECOverEditor.h"
#include "platform/FormatSettings.h"

#include "ControlTestSupport.h"

#include <gtest/gtest.h>

using namespace TestInput;

namespace EcCalendarTestCases {

namespace {

class Calendar : public ::testing::Test {
protected:
    // Half a day is added so that now falls at noon; a test for today then also shows that the
    // time of day is dropped.
    Calendar() { FClock.SetNow(EncodeDate(2007, 6, 15) + 0.5); }
    void TearDown() override { FormatSettings() = FSaved; }

    TTestClock FClock;
    TFormatSettings FSaved = FormatSettings();
};

// Turns DayCell's two output arguments into a pair, so that column and row are compared together.
std::pair<int, int> CellOf(const TECCalendar& c, int day)
{
    int col, row;
    c.DayCell(day, col, row);
    return {col, row};
}

TEST_F(Calendar, MonthLayoutFollowsTheStartOfWeek)
{
    const struct {
        int Year, Month;
        TDayOfWeekName Start;
        // Row 0 holds the weekday names and day 1 is in row 1. The last day follows from the first
        // column: April 2007 starts in column 6, and 6 + 29 = 35 gives column 35 % 7 = 0 and row 1
        // + 35 / 7 = 6.
        int FirstCol, LastCol, LastRow;
    } cases[] = {
        {2007, 1, TDayOfWeekName::Mon, 0, 2, 5}, // January 2007 begins on a Monday
        {2007, 1, TDayOfWeekName::Sun, 1, 3, 5},
        {2007, 4, TDayOfWeekName::Mon, 6, 0, 6}, // begins on a Sunday: last column of row 1
        {2006, 7, TDayOfWeekName::Mon, 5, 0, 6}, // 31 days from a Saturday fill row 6
    };
    for (const auto& c : cases) {
        TECCalendar calendar;
        calendar.SetStartOfWeek(c.Start);
        calendar.SetCalendarDate(EncodeDate(c.Year, c.Month, 1));
        EXPECT_EQ(CellOf(calendar, 1), std::make_pair(c.FirstCol, 1)) << c.Year << "-" << c.Month;
        EXPECT_EQ(CellOf(calendar, DaysInAMonth(c.Year, c.Month)), std::make_pair(c.LastCol, c.LastRow));
        // The selected cell has to follow the date that was set.
        EXPECT_EQ(calendar.Col(), c.FirstCol);
        EXPECT_EQ(calendar.Row(), 1);
        EXPECT_EQ(calendar.GetCellText(c.FirstCol, 1), "1");
    }
    // No start of week is set here, so this also pins the default, which is Monday.
    TECCalendar calendar;
    calendar.SetCalendarDate(EncodeDate(2007, 1, 1));
    EXPECT_EQ(calendar.GetCellText(0, 0), "Mon");
    EXPECT_EQ(calendar.GetCellText(6, 0), "Sun");
    // The 31st is in column 2 of this row, so column 3 is the first cell past the month.
    EXPECT_EQ(calendar.GetCellText(3, 5), ""); // after the 31st
}

TEST_F(Calendar, MonthAndYearStepsCutTheDay)
{
    const struct {
        int Y, M, D;
        // The step as a member pointer, so that one loop covers months and years in both
        // directions.
        void (TECCalendar::*Step)();
        int ToY, ToM, ToD;
    } cases[] = {
        {2007, 1, 31, &TECCalendar::NextMonth, 2007, 2, 28},  {2008, 1, 31, &TECCalendar::NextMonth, 2008, 2, 29},
        {2007, 3, 31, &TECCalendar::PrevMonth, 2007, 2, 28},  {2007, 12, 15, &TECCalendar::NextMonth, 2008, 1, 15},
        {2007, 1, 15, &TECCalendar::PrevMonth, 2006, 12, 15}, {2008, 2, 29, &TECCalendar::NextYear, 2009, 2, 28},
        {2008, 2, 29, &TECCalendar::PrevYear, 2007, 2, 28},
    };
    for (const auto& c : cases) {
        TECCalendar calendar;
        int changes = 0;
        calendar.SetCalendarDate(EncodeDate(c.Y, c.M, c.D));
        // Attached after the date is set, so only the step is counted. A step may report more than
        // once, hence the lower bound.
        calendar.OnChange = [&](TObject*) { ++changes; };
        (calendar.*c.Step)();
        EXPECT_EQ(calendar.CalendarDate(), EncodeDate(c.ToY, c.ToM, c.ToD)) << c.Y << "-" << c.M << "-" << c.D;
        EXPECT_GE(changes, 1);
    }
    TECCalendar calendar;
    calendar.SetCalendarDate(EncodeDate(2007, 5, 31));
    // Month 13 and days 0 and 32 are ignored, not clipped or carried over: the date stays 31 May.
    calendar.SetMonth(13);
    calendar.SetDay(0);
    calendar.SetDay(32);
    EXPECT_EQ(calendar.CalendarDate(), EncodeDate(2007, 5, 31));
    // A valid month is accepted and the day is cut to fit: 31 May becomes 30 June.
    calendar.SetMonth(6);
    EXPECT_EQ(calendar.CalendarDate(), EncodeDate(2007, 6, 30));
    EXPECT_FALSE(calendar.UseCurrentDate());
}

TEST_F(Calendar, KeyboardCrossesMonthsAndRefusesEmptyCells)
{
    TECCalendar calendar;
    calendar.SetCalendarDate(EncodeDate(2007, 12, 31));
    Key(&calendar, Qt::Key_Right);
    EXPECT_EQ(calendar.CalendarDate(), EncodeDate(2008, 1, 1));
    calendar.SetCalendarDate(EncodeDate(2008, 3, 1));
    Key(&calendar, Qt::Key_Left);
    EXPECT_EQ(calendar.CalendarDate(), EncodeDate(2008, 2, 29));
    Key(&calendar, Qt::Key_Down);  // the grid's own move: a week later
    EXPECT_EQ(calendar.Day(), 29); // no day below the 29th in February 2008 (Friday, last row)
    Key(&calendar, Qt::Key_Up);
    EXPECT_EQ(calendar.Day(), 22);
    // Jumps to the clock's today. The result equals the bare date, so the noon set in the fixture
    // is not carried along.
    Key(&calendar, 'T', Qt::NoModifier, "t");
    EXPECT_EQ(calendar.CalendarDate(), EncodeDate(2007, 6, 15));
    std::vector<TModalResult> results;
    calendar.OnResultClick = [&](TObject*, TModalResult r) { results.push_back(r); };
    Key(&calendar, Qt::Key_Return);
    Key(&calendar, Qt::Key_Escape);
    EXPECT_EQ(results, (std::vector<TModalResult>{mrOk, mrCancel}));
}

TEST_F(Calendar, PopupClosesOnADayAndFormatsByTheLocale)
{
    QWidget host;
    TECOverCalendar strategy(&host);
    std::vector<TModalResult> results;
    strategy.SetOnResult([&](TObject*, TModalResult r) { results.push_back(r); });
    // Before a popup exists there is no value, and the text is empty.
    EXPECT_EQ(strategy.GetText(), "");
    auto* popup = static_cast<TECPopupCalendar*>(strategy.GetPopup(nullptr));
    // The popup is created on the first call and reused, which is what lets the tests keep a
    // pointer to it.
    EXPECT_EQ(strategy.GetPopup(nullptr), popup);
    EXPECT_EQ(popup->size(), QSize(187, 124));
    // The popup must not take the focus, so the keyboard stays with the host.
    EXPECT_TRUE(popup->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(popup->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(strategy.IsPopupComponent(popup));
    EXPECT_FALSE(strategy.IsPopupComponent(nullptr));
    EXPECT_EQ(strategy.GetGlyph().size(), QSize(14, 12));

    strategy.SetText("2/29/2008");
    EXPECT_EQ(popup->TitleText(), "February, 2008");
    // Unreadable text given to the strategy is ignored and the old date stays, while an unreadable
    // value given to the popup falls back to today.
    strategy.SetText("not a date");
    EXPECT_EQ(strategy.GetText(), "2/29/2008");
    popup->SetValue(TVariant("garbage"));
    EXPECT_EQ(strategy.GetText(), "6/15/2007");
    FormatSettings().ShortDateFormat = "dd.mm.yyyy";
    FormatSettings().DateSeparator = '.';
    // The format is looked up on each read: the date is the same, only its text changes.
    EXPECT_EQ(strategy.GetText(), "15.06.2007");

    TECLocCalendar* calendar = popup->Calendar();
    popup->show();
    int col, row;
    // June 2007 starts on a Friday, so day 0 falls on an empty cell in the first row. Clicking
    // there must neither move the date nor close the popup.
    calendar->DayCell(0, col, row); // the cell before the 1st
    const TRect empty = calendar->CellRect(col, row);
    Click(calendar->viewport(), empty.Left + 2, empty.Top + 2);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(calendar->Day(), 15);
    calendar->DayCell(20, col, row);
    const TRect day = calendar->CellRect(col, row);
    Click(calendar->viewport(), day.Left + 2, day.Top + 2);
    EXPECT_EQ(calendar->Day(), 20);
    EXPECT_EQ(results, std::vector<TModalResult>{mrOk});
    // Sent to the popup, yet it moves the calendar: Ctrl with Page Down goes one year ahead.
    Key(popup, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(popup->TitleText(), "June, 2008");
    popup->CloseUp(false);
    EXPECT_EQ(results.back(), mrCancel);
}

// The glyphs of the popups and their buttons keep every pixel of their
// drawing after the transparency rule (the lower-left pixel's colour goes).
TEST(PopupGlyphs, KeepTheirDrawingWhenMadeTransparent)
{
    for (const char* name : {"PREV2", "PREV1", "NEXT1", "NEXT2", "CALENDARIMAGE", "TIMEIMAGE", "CALCIMAGE"}) {
        const QImage glyph = PopupPicture(name);
        ASSERT_FALSE(glyph.isNull()) << name;
        const QImage shown = TransparentBitmap(glyph);
        int drawn = 0, kept = 0;
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x) {
                // The light grey of the background is skipped; all other pixels count as drawing
                // and must be fully opaque afterwards.
                if (glyph.pixel(x, y) == qRgb(192, 192, 192)) continue;
                ++drawn;
                if (qAlpha(shown.pixel(x, y)) == 255) ++kept;
            }
        // Without this check a blank picture would pass, since 0 kept equals 0 drawn.
        EXPECT_GT(drawn, 0) << name;
        EXPECT_EQ(kept, drawn) << name;
    }
}

TEST_F(Calendar, WeekendsInRedUnlessSelected)
{
    QWidget host;
    TECOverCalendar strategy(&host);
    auto* popup = static_cast<TECPopupCalendar*>(strategy.GetPopup(nullptr));
    popup->SetValue(TVariant::Date(EncodeDate(2007, 6, 10))); // a Sunday
    const QImage image = Render(popup);
    image.save(QString::fromStdString(TestPicturePath("calendar-popup.png")));
    TECLocCalendar* calendar = popup->Calendar();
    // One clearly red pixel in the cell is enough. The cell's rectangle is relative to the
    // calendar, so its origin is added to find the place in the popup's image.
    auto hasRed = [&](int col, int row) {
        const TRect r = calendar->CellRect(col, row);
        const QPoint origin = calendar->mapTo(popup, QPoint(0, 0));
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (const QRgb c = image.pixel(origin.x() + x, origin.y() + y);
                    qRed(c) > 160 && qGreen(c) < 90 && qBlue(c) < 90)
                    return true;
        return false;
    };
    // Each navigation button shows its whole arrow, drawn centred on it.
    for (int i = 0; i < 4; ++i) {
        TECTimerSpeedButton* button = popup->NavButton(i);
        const QImage glyph = PopupPicture(i == 0 ? "PREV2" : i == 1 ? "PREV1" : i == 2 ? "NEXT1" : "NEXT2");
        // Works out where a centred arrow would start, then looks for each black pixel of the
        // picture at that spot. A clipped or shifted arrow would show fewer than it has.
        const QPoint at = button->mapTo(
            popup, QPoint((button->width() - glyph.width()) / 2, (button->height() - glyph.height()) / 2));
        int black = 0, shown = 0;
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x) {
                if (glyph.pixel(x, y) != qRgb(0, 0, 0)) continue;
                ++black;
                if (image.pixel(at.x() + x, at.y() + y) == qRgb(0, 0, 0)) ++shown;
            }
        EXPECT_EQ(shown, black) << button->toolTip().toStdString();
    }
    EXPECT_TRUE(hasRed(6, 0));  // the header's Sunday
    EXPECT_TRUE(hasRed(6, 1));  // the 3rd
    EXPECT_FALSE(hasRed(6, 2)); // the 10th, selected
    // The 4th, a Monday: a plain weekday next to the weekend cases, to show that red is not used
    // everywhere.
    EXPECT_FALSE(hasRed(0, 2));
}

} // namespace

} // namespace EcCalendarTestCases
