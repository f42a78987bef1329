/*
 * Converts a tagged value to text, number, Boolean or date by switching on its type. FInt serves
 * Booleans and integers and FDouble serves doubles and dates, so FType must be consulted before
 * either is read. AsInteger and, for values other than text, AsDate go through AsDouble; a
 * conversion with no result ends in Fail, which throws.
 */
#include "platform/Variant.h"

#include "platform/FormatSettings.h"

#include <cctype>
#include <cmath>

namespace {

const char* TypeName(TVarType type)
{
    switch (type) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varBoolean: return "Boolean";
    case varInteger: return "Integer";
    case varDouble: return "Double";
    case varDate: return "Date";
    case varString: return "String";
    }
    return "Unknown";
}

bool SameTextAs(const std::string& s, const char* word)
{
    size_t i = 0;
    for (; word[i]; ++i)
        if (i >= s.size() ||
            std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    // Both must end together, so "Tru" and "Truex" do not match "True".
    return i == s.size();
}

} // namespace

void TVariant::Fail(const char* target) const
{
    throw EVariantError(std::string("Could not convert variant of type (") + TypeName(FType) + ") into type (" +
                        target + ")");
}

std::string TVariant::AsString() const
{
    switch (FType) {
    case varEmpty:
    case varNull: return "";
    case varBoolean: return FInt ? "True" : "False";
    case varInteger: return std::to_string(FInt);
    case varDouble: return FloatToStr(FDouble);
    case varDate: return DateTimeToStr(FDouble);
    case varString: return FString;
    }
    return "";
}

double TVariant::AsDouble() const
{
    switch (FType) {
    case varEmpty: return 0;
    case varBoolean: return FInt ? -1 : 0;
    case varInteger: return static_cast<double>(FInt);
    case varDouble:
    case varDate: return FDouble;
    case varString: {
        double v = 0;
        if (TryStrToFloat(FString, v)) return v;
        break;
    }
    case varNull: break;
    }
    // Null and text that is no number arrive here.
    Fail("Double");
}

int64_t TVariant::AsInteger() const
{
    // Returned directly because a double is exact only up to 2^53. Other types go through
    // AsDouble, so True gives -1 although FInt holds 1.
    if (FType == varInteger) return FInt;
    const double v = AsDouble();
    // Casting NaN, an infinity or a value outside int64_t is undefined; 9.2e18 lies just below
    // 2^63.
    if (!std::isfinite(v) || std::fabs(v) > 9.2e18) Fail("Int64");
    // Halves to the even neighbour, as the class library rounds.
    return static_cast<int64_t>(std::nearbyint(v));
}

bool TVariant::AsBoolean() const
{
    switch (FType) {
    case varEmpty: return false;
    case varBoolean:
    case varInteger: return FInt != 0;
    case varDouble:
    case varDate: return FDouble != 0;
    case varString: {
        // The two words are tried before the number, of which any nonzero value is true.
        if (SameTextAs(FString, "True")) return true;
        if (SameTextAs(FString, "False")) return false;
        double v = 0;
        if (TryStrToFloat(FString, v)) return v != 0;
        break;
    }
    case varNull: break;
    }
    Fail("Boolean");
}

TDateTime TVariant::AsDate() const
{
    if (FType == varString) {
        try {
            return StrToDateTime(FString);
        } catch (const EConvertError&) {
            // Rethrown as EVariantError, so a bad date fails like the other conversions.
            Fail("Date");
        }
    }
    // AsDouble would refuse Null too, but its message would name Double as the target.
    if (FType == varNull) Fail("Date");
    return AsDouble();
}

bool TVariant::SameAs(const TVariant& Other) const
{
    // Nothing is converted: integer 1 and double 1.0 differ, and strings must match in case.
    if (FType != Other.FType) return false;
    switch (FType) {
    case varEmpty:
    case varNull: return true;
    case varBoolean:
    case varInteger: return FInt == Other.FInt;
    case varDouble:
    case varDate: return FDouble == Other.FDouble;
    case varString: return FString == Other.FString;
    }
    return false;
}
