#pragma once

#include "platform/Clock.h"
#include "platform/Exception.h"

#include <cstdint>
#include <string>

// How dates, times and numbers are written for the user: the locale settings
// of the class library. Formats use the date-time specifiers of FormatDateTime.
struct TFormatSettings {
    char DecimalSeparator = '.';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "M/d/yyyy";
    std::string LongTimeFormat = "h:nn:ss AMPM";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    std::string CurrencyString = "$";
    std::string ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::string LongDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    std::string ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string LongMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
};

// The settings in use; the desktop backend fills them from the user's locale.
TFormatSettings& FormatSettings();

// A text that does not convert to the asked kind of value.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

bool IsLeapYear(int Year);
int DaysInAMonth(int Year, int Month);
// Raises EConvertError for a day that does not exist.
TDateTime EncodeDate(int Year, int Month, int Day);
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date);
void DecodeDate(TDateTime Date, int& Year, int& Month, int& Day);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime Date);
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
void DecodeTime(TDateTime Time, int& Hour, int& Min, int& Sec, int& MSec);
// Today, without the time.
TDateTime Date();

// d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz am/pm ampm, "/" and
// ":" as the separators, quoted text literal; m right after h or hh is minutes.
std::string FormatDateTime(const std::string& Format, TDateTime Value);
// The date in ShortDateFormat, then the time in LongTimeFormat when there is one.
std::string DateTimeToStr(TDateTime Value);
// Numbers in the order of ShortDateFormat, split by DateSeparator; a missing
// year is this year, a two-digit year falls within 50 years of now.
TDateTime StrToDate(const std::string& S);
// hour[:min[:sec]] with an optional AM/PM mark.
TDateTime StrToTime(const std::string& S);
// A date, optionally followed by a time; or a time alone.
TDateTime StrToDateTime(const std::string& S);

// Shortest general form with 15 significant digits.
std::string FloatToStr(double Value);
// General format: Precision significant digits; scientific when the integer
// part needs more digits than that or the number is below 1E-4.
std::string FloatToStrGeneral(double Value, int Precision);
// Leading and trailing blanks allowed; DecimalSeparator as the separator.
double StrToFloat(const std::string& S);
bool TryStrToFloat(const std::string& S, double& Value);
int StrToInt(const std::string& S);
int StrToIntDef(const std::string& S, int Default);
std::string Trim(const std::string& S);
