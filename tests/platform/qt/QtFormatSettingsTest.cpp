/*
 * Checks how FormatSettingsFromLocale turns a QLocale into TFormatSettings, with German and US
 * English as samples.
 */
#include "platform/qt/QtFormatSettings.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace QtFormatSettingsTestCases {

namespace {

TEST(QtFormatSettings, LocaleFormatsBecomeTheClassLibrarySpecifiers)
{
    const TFormatSettings german = FormatSettingsFromLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(german.DecimalSeparator, ',');
    EXPECT_EQ(german.DateSeparator, '.');
    EXPECT_EQ(german.TimeSeparator, ':');
    EXPECT_EQ(german.ShortDateFormat, "dd.mm.yy");
    // Minutes are nn, since mm is the month in the date format.
    EXPECT_EQ(german.LongTimeFormat, "hh:nn:ss");
    // Both name arrays count from 0: index 2 is March, day 0 is Sunday.
    EXPECT_EQ(german.LongMonthNames[2], "März");
    EXPECT_EQ(german.ShortDayNames[0], "So.");
    const TFormatSettings us = FormatSettingsFromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(us.DecimalSeparator, '.');
    EXPECT_EQ(us.ShortDateFormat, "m/d/yy");
    // Only eight characters are compared, which leaves the text after the space open.
    EXPECT_EQ(us.LongTimeFormat.substr(0, 8), "h:nn:ss ");
    EXPECT_EQ(us.LongDayNames[1], "Monday");
}

} // namespace

} // namespace QtFormatSettingsTestCases
