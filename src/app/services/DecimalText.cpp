/*
 * Converts between doubles and edit text by way of the C locale's '.', so the default locale
 * affects only the separator.
 */
#include "services/DecimalText.h"

#include <QChar>
#include <QLocale>
#include <QString>

#include <charconv>

namespace DecimalText {

std::string Format(double Value, int Decimals)
{
    // Digits as the C locale writes them; only the separator follows the locale.
    QString text = QString::number(Value, 'f', Decimals);
    const QString separator = QLocale().decimalPoint();
    if (separator != ".") text.replace('.', separator);
    return text.toStdString();
}

bool IsSeparator(QChar C) { return C == '.' || QLocale().decimalPoint() == QString(C); }

std::optional<double> ParseRun(const std::string& Text, bool Signed)
{
    std::string run;
    for (const QChar c : QString::fromStdString(Text)) {
        // The first other character ends the run without an error: "12 mm" gives 12, and "mm"
        // gives an empty run and so 0.
        if (c >= '0' && c <= '9')
            run += static_cast<char>(c.unicode());
        else if (IsSeparator(c))
            run += '.';
        else if (Signed && c == '-')
            run += '-';
        else
            break;
    }
    if (run.empty()) return 0.0;
    double value = 0;
    const char* end = run.data() + run.size();
    const auto [stop, error] = std::from_chars(run.data(), end, value);
    // Parsing must use up the whole run; "1.2.3" stops at the second point and is refused.
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

} // namespace DecimalText
