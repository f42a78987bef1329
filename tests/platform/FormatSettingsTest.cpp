/*
 * Checks how dates, numbers and variants turn into text and back under the shared settings that
 * FormatSettings() returns by reference. The fixture copies those settings when it is built and
 * TearDown puts the copy back, so a test may change them in its body. The date and number tests
 * first check the initial settings, month first with a decimal point, then call German() and check
 * day first with a comma. Whatever needs the initial settings has to stand before that call.
 */
#include "platform/FormatSettings.h"
#include "platform/Variant.h"

#include <gtest/gtest.h>

namespace FormatSettingsTestCases {

namespace {

// The settings of a test, restored afterwards.
class FormatSettingsTest : public ::testing::Test {
protected:
    void TearDown() override { FormatSettings() = FSaved; }
    static void German()
    {
        TFormatSettings& fs = FormatSettings();
        fs.DecimalSeparator = ',';
        fs.DateSeparator = '.';
        fs.ShortDateFormat = "dd.mm.yyyy";
        fs.LongTimeFormat = "hh:nn:ss";
    }

private:
    // Filled while gtest constructs the fixture, before the test body runs, so it holds the
    // settings as they were before German() could change them.
    TFormatSettings FSaved = FormatSettings();
};

TEST_F(FormatSettingsTest, DatesFollowTheShortDateFormat)
{
    // A date-time is a day count with the time as a fraction of a day, so the two parts simply add
    // up.
    const TDateTime date = EncodeDate(2007, 1, 5) + EncodeTime(14, 7, 9, 0);
    EXPECT_EQ(FormatDateTime(FormatSettings().ShortDateFormat, date), "1/5/2007");
    EXPECT_EQ(FormatDateTime("h:nn:ss AMPM", date), "2:07:09 PM");
    EXPECT_EQ(FormatDateTime("mmmm, yyyy", date), "January, 2007");
    EXPECT_EQ(FormatDateTime("ddd d mmm yy", date), "Fri 5 Jan 07");
    EXPECT_EQ(FormatDateTime("hh:mm", date), "14:07"); // m after h is minutes
    EXPECT_EQ(StrToDate("1/5/2007"), EncodeDate(2007, 1, 5));
    German();
    EXPECT_EQ(FormatDateTime(FormatSettings().ShortDateFormat, date), "05.01.2007");
    EXPECT_EQ(DateTimeToStr(date), "05.01.2007 14:07:09");
    EXPECT_EQ(StrToDate("5.1.2007"), EncodeDate(2007, 1, 5));
    EXPECT_EQ(StrToTime("14:07"), EncodeTime(14, 7, 0, 0));
    EXPECT_EQ(StrToDateTime("05.01.2007 14:07:09"), date);
    // 31 February does not exist, the slash is no longer the date separator after German(), and
    // four parts are one too many.
    for (const char* bad : {"", "31.2.2007", "5/1/2007", "1.2.3.4", "x"})
        EXPECT_THROW(StrToDate(bad), EConvertError) << bad;
    for (const char* bad : {"", "24:00", "12:60", "a"}) EXPECT_THROW(StrToTime(bad), EConvertError) << bad;
}

TEST_F(FormatSettingsTest, CalendarArithmetic)
{
    EXPECT_EQ(DayOfWeek(EncodeDate(2007, 1, 1)), 2); // a Monday
    // Days count from Sunday as 1, so this Saturday gives 7.
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_EQ(DaysInAMonth(2008, 2), 29);
    EXPECT_THROW(EncodeDate(2009, 2, 29), EConvertError);
    int y, m, d;
    // The date is a negative whole number here, so taking off 0.25 means 6:00 on the same day.
    // Rounding down would give 3 March.
    DecodeDate(EncodeDate(1850, 3, 4) - 0.25, y, m, d); // before 1899 the time counts backwards
    EXPECT_EQ(y * 10000 + m * 100 + d, 18500304);
}

TEST_F(FormatSettingsTest, NumbersInTheGeneralFormat)
{
    // Numbers keep up to 15 significant digits: 0.1 + 0.2 is slightly above 0.3 and rounds to it.
    // 1e15 would need 16 digits and changes to an exponent, as does 0.00001.
    const struct {
        double Value;
        const char* Text;
    } cases[] = {
        {0, "0"},           {15, "15"},        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.3"}, {1e15, "1E15"},    {123456789012345, "123456789012345"},
        {0.0001, "0.0001"}, {0.00001, "1E-5"}, {2.0 / 3, "0.666666666666667"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.Value), c.Text) << c.Value;
    EXPECT_EQ(FloatToStrGeneral(2.0 / 3, 2), "0.67");
    EXPECT_EQ(StrToFloat(" 2.5 "), 2.5);
    EXPECT_EQ(StrToFloat("1e3"), 1000);
    for (const char* bad : {"", "2,5", "1e", "--1", ".", "1.5x"}) EXPECT_THROW(StrToFloat(bad), EConvertError) << bad;
    EXPECT_EQ(StrToInt("-42"), -42);
    // Text that is no whole number gives the default and is not cut to 7.
    EXPECT_EQ(StrToIntDef("7.8", 0), 0);
    EXPECT_THROW(StrToInt("99999999999"), EConvertError);
    German();
    EXPECT_EQ(FloatToStr(-2.5), "-2,5");
    EXPECT_EQ(StrToFloat("2,5"), 2.5);
    EXPECT_THROW(StrToFloat("2.5"), EConvertError);
}

TEST_F(FormatSettingsTest, VariantConversionsAndSameness)
{
    EXPECT_TRUE(TVariant().IsEmpty());
    EXPECT_EQ(TVariant().AsString(), "");
    EXPECT_EQ(TVariant(true).AsString(), "True");
    EXPECT_EQ(TVariant(7).AsString(), "7");
    EXPECT_EQ(TVariant(2.5).AsString(), "2.5");
    EXPECT_EQ(TVariant::Date(EncodeDate(2007, 1, 5)).AsString(), "1/5/2007");
    EXPECT_TRUE(TVariant("true").AsBoolean());
    EXPECT_FALSE(TVariant("0").AsBoolean());
    EXPECT_THROW(TVariant("").AsBoolean(), EVariantError);
    EXPECT_THROW(TVariant("abc").AsDouble(), EVariantError);
    EXPECT_EQ(TVariant("2/29/2008").AsDate(), EncodeDate(2008, 2, 29));
    // Exact halves go to the even neighbour: 7.5 gives 8, and 6.5 gives 6.
    EXPECT_EQ(TVariant(7.5).AsInteger(), 8);
    EXPECT_EQ(TVariant(6.5).AsInteger(), 6);
    EXPECT_TRUE(TVariant(3).SameAs(TVariant(3)));
    // SameAs compares the type as well as the value, so 3, "3" and 3.0 all differ.
    EXPECT_FALSE(TVariant(3).SameAs(TVariant("3")));
    EXPECT_FALSE(TVariant(3).SameAs(TVariant(3.0)));
}

} // namespace

} // namespace FormatSettingsTestCases
