#pragma once

#include "platform/Clock.h"
#include "platform/Exception.h"

#include <cstdint>
#include <string>

enum TVarType : uint8_t { varEmpty, varNull, varBoolean, varInteger, varDouble, varDate, varString };

// A value that cannot be converted to the asked type.
class EVariantError : public Exception {
public:
    using Exception::Exception;
};

// A value of one of a few kinds, with the conversions of the class library's
// Variant: text through the locale settings (FormatSettings), Boolean as
// "True"/"False", True as -1 in numbers. A fresh variant is Unassigned.
class TVariant {
public:
    TVariant() = default;
    TVariant(bool Value) : FType(varBoolean), FInt(Value ? 1 : 0) {}
    TVariant(int Value) : FType(varInteger), FInt(Value) {}
    TVariant(int64_t Value) : FType(varInteger), FInt(Value) {}
    TVariant(double Value) : FType(varDouble), FDouble(Value) {}
    TVariant(const std::string& Value) : FType(varString), FString(Value) {}
    TVariant(const char* Value) : FType(varString), FString(Value) {}
    static TVariant Date(TDateTime Value)
    {
        TVariant v(Value);
        v.FType = varDate;
        return v;
    }
    static TVariant Null()
    {
        TVariant v;
        v.FType = varNull;
        return v;
    }

    TVarType Type() const { return FType; }
    bool IsEmpty() const { return FType == varEmpty; }
    bool IsNull() const { return FType == varNull; }
    // Unassigned, or a text that is empty.
    bool IsEmptyText() const { return FType == varEmpty || (FType == varString && FString.empty()); }

    // The text form (empty for Unassigned and Null).
    std::string AsString() const;
    double AsDouble() const;
    int64_t AsInteger() const;
    bool AsBoolean() const;
    TDateTime AsDate() const;

    // Same type and equal value.
    bool SameAs(const TVariant& Other) const;

private:
    [[noreturn]] void Fail(const char* target) const;

    TVarType FType = varEmpty;
    int64_t FInt = 0;
    double FDouble = 0;
    std::string FString;
};
