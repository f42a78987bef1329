/*
 * Converts dates, times and numbers to and from text. A date-time is a double whose whole part
 * counts days from 1899-12-30 and whose fraction is the time of day; decoding goes through
 * SplitDateTime and then integer arithmetic, so date and time round the same way. Separators,
 * names and patterns come from the one object that FormatSettings() returns, so changing it
 * affects formatting and parsing alike. Parsers named Try return false on bad input, while the
 * plain ones throw EConvertError.
 */
#include "platform/FormatSettings.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kMsPerDay = 86400000.0;
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Days from 1970-01-01 in the Gregorian calendar, by eras of 400 years with 146097 days each.
// Years start in March here, so that the leap day comes last. 1970-01-01 is day 306 of year 1969:
// 4 * 146097 + 135080 - 719468 = 0.
int64_t DaysFromCivil(int64_t y, int m, int d)
{
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // (153 * month + 2) / 5 gives the days before a month counted from March: 0, 31, 61 and so on.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same March-based years and eras.
void CivilFromDays(int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters on the final day of an
    // era: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// The whole days and the milliseconds of the day of a date-time, as the
// encoding stores them (before 1899-12-30 the time counts away from the day).
void SplitDateTime(TDateTime value, int64_t& days, int64_t& ms)
{
    // Truncates rather than rounding down: -1.25 is day -1 at 06:00, not day -2 at 18:00.
    const double whole = std::trunc(value);
    days = static_cast<int64_t>(whole);
    ms = std::llround(std::fabs(value - whole) * kMsPerDay);
    // Rounding may reach a full day. The day is already fixed, so the time stays at 23:59:59.999.
    if (ms >= static_cast<int64_t>(kMsPerDay)) ms = static_cast<int64_t>(kMsPerDay) - 1;
}

std::string Pad(int value, int width)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    return buffer;
}

// Only the text is lowered, so word must be given in lower case.
bool StartsWithNoCase(const std::string& s, size_t at, const char* word)
{
    for (size_t i = 0; word[i]; ++i)
        if (at + i >= s.size() || std::tolower(static_cast<unsigned char>(s[at + i])) != word[i]) return false;
    return true;
}

int CountRun(const std::string& s, size_t at, char lower)
{
    int n = 0;
    while (at + n < s.size() && std::tolower(static_cast<unsigned char>(s[at + n])) == lower) ++n;
    return n;
}

// Splits text into runs of digits; false when anything but digits, blanks and
// the separator appears.
bool SplitNumbers(const std::string& s, char separator, std::vector<int>& numbers)
{
    numbers.clear();
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        if (i >= s.size()) break;
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        long n = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            n = n * 10 + (s[i] - '0');
            // Checked after each digit, so that a long run of digits cannot overflow n.
            if (n > 100000) return false;
            ++i;
        }
        numbers.push_back(static_cast<int>(n));
        while (i < s.size() && s[i] == ' ') ++i;
        if (i < s.size()) {
            if (s[i] != separator) return false;
            ++i;
            // A separator as the last character is refused, as a number must follow it.
            if (i >= s.size()) return false;
        }
    }
    return !numbers.empty();
}

bool TryStrToDate(const std::string& text, TDateTime& value)
{
    const TFormatSettings& fs = FormatSettings();
    std::vector<int> n;
    if (!SplitNumbers(text, fs.DateSeparator, n) || n.size() < 2 || n.size() > 3) return false;
    // Element order from the format: 'y', 'm', 'd' by first appearance.
    std::string order;
    for (char c : fs.ShortDateFormat) {
        const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if ((l == 'y' || l == 'm' || l == 'd') && order.find(l) == std::string::npos) order += l;
    }
    // A format that lacks one of the three elements gives no usable order.
    if (order.size() != 3) order = "mdy";
    int year, thisMonth, thisDay;
    DecodeDate(Now(), year, thisMonth, thisDay);
    int y = year, m = 0, d = 0;
    if (n.size() == 2) {
        // Day and month in the format's order; the year is this year.
        const std::string dm = order.substr(0, order.find('y')) + order.substr(order.find('y') + 1);
        (dm[0] == 'm' ? m : d) = n[0];
        (dm[1] == 'm' ? m : d) = n[1];
    } else {
        for (int k = 0; k < 3; ++k) (order[k] == 'y' ? y : order[k] == 'm' ? m : d) = n[static_cast<size_t>(k)];
        // A year typed with leading zeros, such as 0024, is meant literally; the search for 024 in
        // the text recognises it.
        if (y < 100 && text.find(Pad(y, 3)) == std::string::npos) {
            // Two-digit years fall within 50 years of this year.
            const int century = year / 100 * 100;
            y += century;
            // In 2024, 74 stays 2074 but 80 becomes 2080 and then 1980. In 2060, 5 becomes 2005
            // and then 2105.
            if (y > year + 50)
                y -= 100;
            else if (y <= year - 50)
                y += 100;
        }
    }
    return TryEncodeDate(y, m, d, value);
}

bool TryStrToTime(const std::string& text, TDateTime& value)
{
    const TFormatSettings& fs = FormatSettings();
    std::string s = Trim(text);
    int pm = -1;
    // Removes a mark from the end of the text, ignoring ASCII case. Once one has matched, pm is
    // set and later marks are left alone, so those of the settings come before the English ones.
    auto stripMark = [&](const std::string& mark, int isPm) {
        if (mark.empty() || s.size() < mark.size()) return;
        const std::string tail = s.substr(s.size() - mark.size());
        bool same = true;
        for (size_t i = 0; i < mark.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(tail[i])) != std::tolower(static_cast<unsigned char>(mark[i])))
                same = false;
        if (same && pm < 0) {
            pm = isPm;
            s = Trim(s.substr(0, s.size() - mark.size()));
        }
    };
    stripMark(fs.TimeAMString, 0);
    stripMark(fs.TimePMString, 1);
    stripMark("AM", 0);
    stripMark("PM", 1);
    std::vector<int> n;
    if (!SplitNumbers(s, fs.TimeSeparator, n) || n.size() > 3) return false;
    // Missing minutes and seconds count as 0. n[0] exists because SplitNumbers fails when it finds
    // no number.
    int h = n[0], m = n.size() > 1 ? n[1] : 0, sec = n.size() > 2 ? n[2] : 0;
    if (pm >= 0) {
        if (h < 1 || h > 12) return false;
        // 12 AM becomes 0 and 12 PM becomes 12, as 12 % 12 is 0; 5 PM becomes 17.
        h = h % 12 + (pm ? 12 : 0);
    }
    if (h > 23 || m > 59 || sec > 59) return false;
    value = EncodeTime(h, m, sec, 0);
    return true;
}

} // namespace

TFormatSettings& FormatSettings()
{
    // Created at the first call, so it can be used during static initialization as well. Callers
    // get a reference and share every change.
    static TFormatSettings settings;
    return settings;
}

bool IsLeapYear(int Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

int DaysInAMonth(int Year, int Month)
{
    // A month out of range has 0 days, which also protects the table index.
    if (Month < 1 || Month > 12) return 0;
    return kMonthDays[Month - 1] + (Month == 2 && IsLeapYear(Year) ? 1 : 0);
}

// Date is left untouched on failure.
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date)
{
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInAMonth(Year, Month)) return false;
    // 25569 is the number of days from 1899-12-30 to 1970-01-01, and DecodeDate takes it off
    // again.
    Date = static_cast<double>(DaysFromCivil(Year, Month, Day) + 25569);
    return true;
}

TDateTime EncodeDate(int Year, int Month, int Day)
{
    TDateTime result = 0;
    if (!TryEncodeDate(Year, Month, Day, result)) throw EConvertError("Invalid argument to date encode");
    return result;
}

void DecodeDate(TDateTime Date, int& Year, int& Month, int& Day)
{
    int64_t days, ms;
    SplitDateTime(Date, days, ms);
    CivilFromDays(days - 25569, Year, Month, Day);
}

// Returns 1 for Sunday to 7 for Saturday. The remainder is taken twice because % keeps the sign:
// day 0 gives -1, then 6, and so 7.
int DayOfWeek(TDateTime Date)
{
    int64_t days, ms;
    SplitDateTime(Date, days, ms);
    // Day 0 (1899-12-30) was a Saturday.
    return static_cast<int>(((days - 1) % 7 + 7) % 7) + 1;
}

// The result is a fraction of a day below 1: 06:00 gives 0.25.
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec)
{
    if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 || MSec > 999)
        throw EConvertError("Invalid argument to time encode");
    return (((Hour * 60.0 + Min) * 60.0 + Sec) * 1000.0 + MSec) / kMsPerDay;
}

void DecodeTime(TDateTime Time, int& Hour, int& Min, int& Sec, int& MSec)
{
    int64_t days, ms;
    SplitDateTime(Time, days, ms);
    Hour = static_cast<int>(ms / 3600000);
    Min = static_cast<int>(ms / 60000 % 60);
    Sec = static_cast<int>(ms / 1000 % 60);
    MSec = static_cast<int>(ms % 1000);
}

TDateTime Date() { return std::trunc(Now()); }

// Walks the format by runs of the same letter, ignoring case; the length of a run picks the form,
// so d, dd, ddd and dddd give 5, 05, the short and the long day name. Characters without a meaning
// are copied.
std::string FormatDateTime(const std::string& Format, TDateTime Value)
{
    const TFormatSettings& fs = FormatSettings();
    int year, month, day, hour, minute, second, ms;
    DecodeDate(Value, year, month, day);
    DecodeTime(Value, hour, minute, second, ms);
    // Found out before the loop, since the mark usually stands after the hour that it changes to
    // the 12-hour form.
    const bool twelve = [&] {
        for (size_t i = 0; i < Format.size(); ++i)
            if (StartsWithNoCase(Format, i, "am/pm") || StartsWithNoCase(Format, i, "ampm")) return true;
        return false;
    }();
    std::string out;
    bool afterHour = false;
    for (size_t i = 0; i < Format.size();) {
        const char c = Format[i];
        const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == '"' || c == '\'') {
            // Quoted text is copied as it stands. Without a closing quote it runs to the end of
            // the format.
            const size_t end = Format.find(c, i + 1);
            out += Format.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            i = end == std::string::npos ? Format.size() : end + 1;
            continue;
        }
        if (l == 'a' && StartsWithNoCase(Format, i, "am/pm")) {
            // The case of the first letter in the format decides between AM and am, while ampm
            // below uses the marks of the settings.
            out += c == 'A' ? (hour < 12 ? "AM" : "PM") : (hour < 12 ? "am" : "pm");
            i += 5;
            continue;
        }
        if (l == 'a' && StartsWithNoCase(Format, i, "ampm")) {
            out += hour < 12 ? fs.TimeAMString : fs.TimePMString;
            i += 4;
            continue;
        }
        const int run = CountRun(Format, i, l);
        switch (l) {
        case 'd':
            if (run == 1)
                out += std::to_string(day);
            else if (run == 2)
                out += Pad(day, 2);
            else if (run == 3)
                out += fs.ShortDayNames[DayOfWeek(Value) - 1];
            else
                out += fs.LongDayNames[DayOfWeek(Value) - 1];
            break;
        // One or two m after an hour mean minutes, otherwise the month: hh:mm shows minutes, mm/dd
        // a month. Three or more are always a month name.
        case 'm':
            if (afterHour && run <= 2)
                out += run == 1 ? std::to_string(minute) : Pad(minute, 2);
            else if (run == 1)
                out += std::to_string(month);
            else if (run == 2)
                out += Pad(month, 2);
            else if (run == 3)
                out += fs.ShortMonthNames[month - 1];
            else
                out += fs.LongMonthNames[month - 1];
            break;
        case 'y': out += run <= 2 ? Pad(year % 100, 2) : Pad(year, 4); break;
        case 'h': {
            // Hours 0 and 12 both show as 12, and 13 as 1.
            const int h = twelve ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
            out += run == 1 ? std::to_string(h) : Pad(h, 2);
            break;
        }
        case 'n': out += run == 1 ? std::to_string(minute) : Pad(minute, 2); break;
        case 's': out += run == 1 ? std::to_string(second) : Pad(second, 2); break;
        case 'z': out += run == 1 ? std::to_string(ms) : Pad(ms, 3); break;
        case '/': out.append(static_cast<size_t>(run), fs.DateSeparator); break;
        case ':': out.append(static_cast<size_t>(run), fs.TimeSeparator); break;
        default: out.append(static_cast<size_t>(run), c); break;
        }
        // Separators and literals leave the flag alone, so the colon in hh:mm does not break the
        // link between hour and minutes; any other element ends it.
        if (l == 'h')
            afterHour = true;
        else if (std::string("dmynsz").find(l) != std::string::npos)
            afterHour = false;
        i += static_cast<size_t>(run);
    }
    return out;
}

std::string DateTimeToStr(TDateTime Value)
{
    const TFormatSettings& fs = FormatSettings();
    std::string s = FormatDateTime(fs.ShortDateFormat, Value);
    int64_t days, ms;
    SplitDateTime(Value, days, ms);
    // Midnight is left out. StrToDateTime reads a date alone as midnight, so nothing is lost.
    if (ms != 0) s += " " + FormatDateTime(fs.LongTimeFormat, Value);
    return s;
}

TDateTime StrToDate(const std::string& S)
{
    TDateTime value = 0;
    if (!TryStrToDate(S, value)) throw EConvertError("'" + S + "' is not a valid date");
    return value;
}

TDateTime StrToTime(const std::string& S)
{
    TDateTime value = 0;
    if (!TryStrToTime(S, value)) throw EConvertError("'" + S + "' is not a valid time");
    return value;
}

TDateTime StrToDateTime(const std::string& S)
{
    const std::string s = Trim(S);
    TDateTime date = 0, time = 0;
    const size_t blank = s.find(' ');
    // Before day 0 the time is subtracted, to match SplitDateTime: 1899-12-29 06:00 is -1 - 0.25 =
    // -1.25. If the split at the first blank fails, the whole text is tried as a date and then as
    // a time on day 0.
    if (blank != std::string::npos && TryStrToDate(s.substr(0, blank), date) && TryStrToTime(s.substr(blank + 1), time))
        return date >= 0 ? date + time : date - time;
    if (TryStrToDate(s, date)) return date;
    if (TryStrToTime(s, time)) return time;
    throw EConvertError("'" + S + "' is not a valid date and time");
}

// Writes Value with at most Precision significant digits, letting snprintf round and then placing
// the separator itself. With 15 digits, 1234.5 gives the digits 12345 and exponent 3, so four
// digits go before the separator.
std::string FloatToStrGeneral(double Value, int Precision)
{
    if (std::isnan(Value)) return "NAN";
    if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
    if (Precision < 1) Precision = 1;
    if (Precision > 18) Precision = 18;
    const char sep = FormatSettings().DecimalSeparator;
    // Negative zero ends here as well and loses its sign.
    if (Value == 0) return "0";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", Precision - 1, Value);
    // buffer: [-]d.ddddde[+-]xx
    std::string s = buffer;
    const size_t e = s.find('e');
    const int exponent = std::atoi(s.c_str() + e + 1);
    std::string digits;
    // Keeping only the digits drops the sign and whatever decimal point the C library wrote.
    for (size_t i = 0; i < e; ++i)
        if (std::isdigit(static_cast<unsigned char>(s[i]))) digits += s[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const std::string sign = Value < 0 ? "-" : "";
    // Scientific form once the whole part needs more digits than Precision, or for values below
    // 0.0001: with 15 digits 1e15 gives 1E15, and 0.00001 gives 1E-5.
    if (exponent >= Precision || exponent < -4) {
        std::string mantissa = digits.substr(0, 1);
        if (digits.size() > 1) mantissa += sep + digits.substr(1);
        return sign + mantissa + "E" + (exponent < 0 ? "-" : "") + std::to_string(std::abs(exponent));
    }
    std::string out;
    if (exponent < 0) {
        out = "0" + std::string(1, sep) + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
        const size_t intDigits = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            // Puts back zeros that were stripped above: 1200 has the digits 12 and exponent 3, so
            // two zeros follow.
            out = digits + std::string(intDigits - digits.size(), '0');
        } else {
            out = digits.substr(0, intDigits) + sep + digits.substr(intDigits);
        }
    }
    return sign + out;
}

// 15 digits hide binary rounding, so 0.1 + 0.2 gives 0.3; in return, not every double survives the
// way through text.
std::string FloatToStr(double Value) { return FloatToStrGeneral(Value, 15); }

// Control characters go as well as blanks. The unsigned comparison keeps UTF-8 bytes from 0x80 up,
// which would be negative as signed chars.
std::string Trim(const std::string& S)
{
    size_t a = 0, b = S.size();
    while (a < b && static_cast<unsigned char>(S[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(S[b - 1]) <= ' ') --b;
    return S.substr(a, b - a);
}

// Checks the text itself and rebuilds it for strtod, so that forms strtod would also take, such as
// hex or INF, are refused. Only the separator of the settings is accepted, and Value changes only
// on success.
bool TryStrToFloat(const std::string& S, double& Value)
{
    const std::string s = Trim(S);
    const char sep = FormatSettings().DecimalSeparator;
    std::string c; // in the C locale's form
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) c += s[i++];
    bool digits = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) c += s[i++], digits = true;
    if (i < s.size() && s[i] == sep) {
        c += '.';
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) c += s[i++], digits = true;
    }
    // One digit on either side of the separator is enough: with a point, 5. and .5 pass but a lone
    // point does not.
    if (!digits) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        c += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) c += s[i++];
        bool expDigits = false;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) c += s[i++], expDigits = true;
        if (!expDigits) return false;
    }
    if (i != s.size()) return false;
    // strtod sets errno on a range error but does not clear it on success.
    errno = 0;
    const double v = std::strtod(c.c_str(), nullptr);
    // Only overflow is an error; a value too small for a double is taken as the tiny number or
    // zero that strtod returns.
    if (errno == ERANGE && std::isinf(v)) return false;
    Value = v;
    return true;
}

double StrToFloat(const std::string& S)
{
    double value = 0;
    if (!TryStrToFloat(S, value)) throw EConvertError("'" + S + "' is not a valid floating point value");
    return value;
}

// Accepts an optional sign, then decimal digits, or hex digits after a dollar sign: -$10 is -16.
int StrToInt(const std::string& S)
{
    const std::string s = Trim(S);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long v = 0;
    const bool hex = i < s.size() && s[i] == '$';
    if (hex) ++i;
    const size_t start = i;
    for (; i < s.size(); ++i) {
        const int d = std::isdigit(static_cast<unsigned char>(s[i])) ? s[i] - '0'
            : hex && std::isxdigit(static_cast<unsigned char>(s[i]))
            ? std::tolower(static_cast<unsigned char>(s[i])) - 'a' + 10
            : -1;
        if (d < 0) break;
        v = v * (hex ? 16 : 10) + d;
        // Stops before v can overflow; the value is then beyond both limits and the check below
        // refuses it.
        if (v > static_cast<long long>(INT_MAX) + 1) break;
    }
    // The negative side reaches one further, so -2147483648 passes and 2147483648 does not. The
    // sign is applied in long long, where that value still fits.
    if (i == start || i != s.size() || v > static_cast<long long>(INT_MAX) + (negative ? 1 : 0))
        throw EConvertError("'" + S + "' is not a valid integer value");
    return static_cast<int>(negative ? -v : v);
}

int StrToIntDef(const std::string& S, int Default)
{
    // Only conversion errors give the default; other exceptions pass through.
    try {
        return StrToInt(S);
    } catch (const EConvertError&) {
        return Default;
    }
}
