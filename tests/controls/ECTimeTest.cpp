/*
 * Checks the time popup, the strategy that lets a host editor use it, and the up-down arrows
 * underneath. Text set on the strategy reaches the popup's panel, arrow clicks change the time
 * there, and the strategy reads it back as formatted text. The long time format decides whether
 * there is a seconds arrow, so each test that depends on it sets the format before building the
 * popup.
 */
#include "controls/ECTime.h"
#include "platform/FormatSettings.h"

#include "ControlTestSupport.h"

#include <gtest/gtest.h>

using namespace TestInput;

namespace ECTimeTestCases {

namespace {

class TimePopup : public ::testing::Test {
protected:
    ~TimePopup() override { FormatSettings() = FSaved; }
    TFormatSettings FSaved = FormatSettings();
};

TEST_F(TimePopup, SecondsFollowTheLongTimeFormat)
{
    QWidget host;
    FormatSettings().LongTimeFormat = "hh:nn:ss";
    TECPopupTime withSeconds(&host);
    EXPECT_EQ(withSeconds.size(), QSize(68, 54));
    EXPECT_NE(withSeconds.Panel()->SecondControl(), nullptr);
    // Without seconds in the format the popup has two arrows and is 48 wide instead of 68.
    FormatSettings().LongTimeFormat = "h:nn";
    TECPopupTime without(&host);
    EXPECT_EQ(without.size(), QSize(48, 54));
    EXPECT_EQ(without.Panel()->SecondControl(), nullptr);
    // A loaded value keeps its 30 seconds although no arrow shows them; they are lost only when a
    // click builds the time from the arrows.
    without.SetValue(TVariant("7:45:30"));
    EXPECT_EQ(without.GetValue().AsDate(), EncodeTime(7, 45, 30, 0));
    without.Panel()->MinuteControl()->Click(TUpDown::btNext);
    EXPECT_EQ(without.GetValue().AsDate(), EncodeTime(7, 46, 0, 0)); // no seconds arrow: seconds are 0
}

TEST_F(TimePopup, ArrowsWrapAndReportChanges)
{
    QWidget host;
    FormatSettings().LongTimeFormat = "hh:nn:ss";
    TECOverTime strategy(&host);
    int changes = 0;
    strategy.SetOnChange([&](TObject*) { ++changes; });
    auto* popup = static_cast<TECPopupTime*>(strategy.GetPopup(nullptr));
    TECTimePanel* panel = popup->Panel();
    // Setting the text is not reported as a change; only the three arrow clicks below are counted.
    strategy.SetText("23:59:10");
    EXPECT_EQ(changes, 0);
    // Each arrow wraps by itself without carrying: 23 becomes 00, then minute 59 becomes 00 and
    // the hour stays 00.
    panel->HourControl()->Click(TUpDown::btNext);
    EXPECT_EQ(strategy.GetText(), "00:59:10");
    panel->MinuteControl()->Click(TUpDown::btNext);
    EXPECT_EQ(strategy.GetText(), "00:00:10"); // the hour stays
    panel->HourControl()->Click(TUpDown::btPrev);
    EXPECT_EQ(strategy.GetText(), "23:00:10");
    EXPECT_EQ(changes, 3);
    // Unreadable text resets the time to midnight instead of keeping 23:00:10.
    strategy.SetText("no time");
    EXPECT_EQ(strategy.GetText(), "00:00:00");
    popup->resize(68, 54);
    popup->show();
    EXPECT_EQ(panel->OkButton()->geometry(), QRect(7, panel->height() - 22, panel->width() - 14, 17));
    // The arrows share the width inside 4-pixel margins equally. For a panel 68 by 54 each gets
    // (68 - 8) / 3 = 20, so the minutes start at x 24 and are 26 high.
    EXPECT_EQ(panel->MinuteControl()->geometry(),
              QRect(4 + (panel->width() - 8) / 3, 4, (panel->width() - 8) / 3, panel->height() - 28));
    Render(popup).save(QString::fromStdString(TestPicturePath("time-popup.png")));
    std::vector<TModalResult> results;
    strategy.SetOnResult([&](TObject*, TModalResult r) { results.push_back(r); });
    panel->OkButton()->Click();
    EXPECT_EQ(results, std::vector<TModalResult>{mrOk});
}

TEST_F(TimePopup, EqualsWithoutAHostStrategyDoesNothing)
{
    QWidget host;
    TECPopupTime popup(&host);
    int closes = 0;
    // The OK button closes through the strategy, so a popup built without one never calls
    // OnCloseUp.
    popup.OnCloseUp = [&](TObject*, bool) { ++closes; };
    popup.Panel()->OkButton()->Click();
    EXPECT_EQ(closes, 0);
}

} // namespace

TEST(UpDown, StepsStayWithinTheIntegersRange)
{
    // At these ends a plain step of one would overflow int, which is undefined in C++. The arrow
    // has to stay put or, with Wrap, jump to the other limit.
    const int top = std::numeric_limits<int>::max(), bottom = std::numeric_limits<int>::min();
    const struct {
        int Min, Max;
        bool Wrap;
        int Position;
        TUpDown::TUDBtnType Button;
        int Stepped;
    } cases[] = {
        {0, top, false, top, TUpDown::btNext, top},
        {0, top, true, top, TUpDown::btNext, 0},
        {bottom, 0, false, bottom, TUpDown::btPrev, bottom},
        {bottom, 0, true, bottom, TUpDown::btPrev, 0},
    };
    for (const auto& c : cases) {
        TUpDown arrows(nullptr);
        // The limits go in before the position, so the position is already within them when it is
        // set.
        arrows.Min = c.Min;
        arrows.Max = c.Max;
        arrows.Wrap = c.Wrap;
        arrows.SetPosition(c.Position);
        arrows.Click(c.Button);
        EXPECT_EQ(arrows.Position(), c.Stepped) << c.Position << (c.Wrap ? " wrapping" : "");
    }
}

} // namespace ECTimeTestCases
