/*
 * Builds format settings from a Qt locale by rewriting Qt's date and time patterns in another set
 * of specifier letters and copying the locale's names and symbols. Both separators are read from
 * the raw Qt patterns, where quoted text can still be told apart. Loading the system locale
 * replaces the global settings as a whole.
 */
#include "platform/qt/QtFormatSettings.h"

#include "platform/qt/QtStrings.h"

#include <QLocale>

namespace {

// A Qt date or time format in FormatDateTime's specifiers.
std::string ConvertFormat(const QString& format)
{
    std::string out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // Quoted text changes its quotes: d 'de' MMMM becomes d "de" mmmm. Without a closing quote
        // the rest of the format is the literal and the loop ends.
        if (c == QLatin1Char('\'')) {
            const qsizetype end = format.indexOf(QLatin1Char('\''), i + 1);
            const QString literal = format.mid(i + 1, end < 0 ? -1 : end - i - 1);
            if (!literal.isEmpty()) out += "\"" + FromQString(literal) + "\"";
            i = end < 0 ? format.size() : end;
            continue;
        }
        switch (c.unicode()) {
        // Qt tells months from minutes by case, the result by letter, so HH:mm becomes hh:nn.
        case 'M': out += 'm'; break;
        case 'm': out += 'n'; break;
        case 'H': out += 'h'; break;
        case 't': break; // time zone: not shown
        case 'A':
        case 'a':
            out += c == QLatin1Char('A') ? "AMPM" : "ampm";
            // Qt writes the marker as AP or A; the P is skipped so that it is not copied too.
            if (i + 1 < format.size() && format[i + 1].toLower() == QLatin1Char('p')) ++i;
            break;
        default: out += FromQString(QString(c)); break;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The first character of a format that is not a specifier letter or a blank.
char SeparatorOf(const QString& format, char fallback)
{
    // For dd.MM.yyyy this gives a point; non-ASCII characters are passed over because the result
    // is one char.
    bool quoted = false;
    for (QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && !c.isLetter() && c != QLatin1Char(' ') && c.unicode() < 128)
            return static_cast<char>(c.unicode());
    }
    return fallback;
}

} // namespace

TFormatSettings FormatSettingsFromLocale(const QLocale& Locale)
{
    TFormatSettings fs;
    const QString decimal = Locale.decimalPoint();
    // A longer or non-ASCII decimal point does not fit a char, so the default stays.
    if (decimal.size() == 1 && decimal[0].unicode() < 128)
        fs.DecimalSeparator = static_cast<char>(decimal[0].unicode());
    const QString shortDate = Locale.dateFormat(QLocale::ShortFormat);
    const QString longTime = Locale.timeFormat(QLocale::LongFormat);
    fs.DateSeparator = SeparatorOf(shortDate, '/');
    fs.TimeSeparator = SeparatorOf(longTime, ':');
    fs.ShortDateFormat = ConvertFormat(shortDate);
    fs.LongTimeFormat = ConvertFormat(longTime);
    fs.TimeAMString = FromQString(Locale.amText());
    fs.TimePMString = FromQString(Locale.pmText());
    fs.CurrencyString = FromQString(Locale.currencySymbol());
    for (int d = 0; d < 7; ++d) {
        // Qt counts Monday as 1 and Sunday as 7.
        const int qtDay = d == 0 ? 7 : d;
        fs.ShortDayNames[d] = FromQString(Locale.dayName(qtDay, QLocale::ShortFormat));
        fs.LongDayNames[d] = FromQString(Locale.dayName(qtDay, QLocale::LongFormat));
    }
    for (int m = 0; m < 12; ++m) {
        fs.ShortMonthNames[m] = FromQString(Locale.monthName(m + 1, QLocale::ShortFormat));
        fs.LongMonthNames[m] = FromQString(Locale.monthName(m + 1, QLocale::LongFormat));
    }
    return fs;
}

void LoadSystemFormatSettings() { FormatSettings() = FormatSettingsFromLocale(QLocale::system()); }
