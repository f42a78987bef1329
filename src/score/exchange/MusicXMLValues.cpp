#include "score/exchange/MusicXMLValues.h"

#include "platform/Exception.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace CvExchange {

namespace {

std::string Trimmed(const std::string& s)
{
    size_t first = 0, last = s.size();
    while (first < last && static_cast<unsigned char>(s[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(s[last - 1]) <= ' ') --last;
    return s.substr(first, last - first);
}

} // namespace

int IntOf(const std::string& Text, int Default)
{
    const std::string t = Trimmed(Text);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    if (i == t.size()) return Default;
    long long value = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return Default;
        value = value * 10 + (t[i] - '0');
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return Default;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return Default;
    return static_cast<int>(value);
}

double DecimalOf(const std::string& Text)
{
    const std::string t = Trimmed(Text);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    double value = 0;
    int digits = 0;
    for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i, ++digits)
        value = value * 10 + (t[i] - '0');
    if (i < t.size() && t[i] == '.') {
        double scale = 0.1;
        for (++i; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i, ++digits, scale /= 10)
            value += (t[i] - '0') * scale;
    }
    if (digits > 0 && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        size_t j = i + 1;
        bool negativeExponent = false;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) negativeExponent = t[j++] == '-';
        int exponent = 0, exponentDigits = 0;
        for (; j < t.size() && std::isdigit(static_cast<unsigned char>(t[j])); ++j, ++exponentDigits)
            exponent = std::min(exponent * 10 + (t[j] - '0'), 9999);
        if (exponentDigits > 0) {
            value *= std::pow(10.0, negativeExponent ? -exponent : exponent);
            i = j;
        }
    }
    if (digits == 0 || i != t.size() || !std::isfinite(value))
        throw Exception("'" + Text + "' is not a valid floating point value");
    return negative ? -value : value;
}

int StepIndex(const std::string& Text)
{
    for (int i = 0; i < 7; ++i)
        if (Text.size() == 1 && std::toupper(static_cast<unsigned char>(Text[0])) == CvTypes::StepLetters[i]) return i;
    return 0;
}

std::array<int, 7> KeyAlterations(int Code)
{
    static const int sharps[7] = {3, 0, 4, 1, 5, 2, 6}; // F C G D A E B
    static const int flats[7] = {6, 2, 5, 1, 4, 0, 3};  // B E A D G C F
    std::array<int, 7> table{};
    if (Code >= 1 && Code <= 9)
        for (int i = 0; i < std::min(Code, 7); ++i) table[static_cast<size_t>(sharps[i])] = 1;
    else if (Code > 10)
        for (int i = 0; i < std::min(Code - 10, 7); ++i) table[static_cast<size_t>(flats[i])] = -1;
    return table;
}

bool SameText(const std::string& A, const char* B)
{
    const size_t n = std::strlen(B);
    if (A.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(A[i])) != std::tolower(static_cast<unsigned char>(B[i])))
            return false;
    return true;
}

} // namespace CvExchange
