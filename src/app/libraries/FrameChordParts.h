#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The chord parts of the frame dialog's buttons: what is down and the part
// values beside them, turned into a packed chord code and read back from one.
// Toggles of one group exclude each other: minor, major, sus and omit share one.
struct TFrameChordParts {
    uint8_t Root = 0, Base = 0, Bass = 0; // letters 0-6; base 0 "5" .. 5 "13"
    bool Flat = false, Sharp = false;
    bool Minor = false, Major = false, Sus = false, Omit = false;
    uint8_t MinorVariant = 0, MajorVariant = 0, SusVariant = 0, OmitVariant = 0;
    // The additions 5, 7, 9, 11 and 13: down, alteration (0 plain, 1 raised,
    // 2 lowered); one written-form style for all.
    std::array<bool, 5> Add{};
    std::array<uint8_t, 5> Alteration{};
    uint8_t AddStyle = 0;
    bool BassDown = false, BassFlat = false, BassSharp = false;

    // The 20-byte code of the buttons.
    std::vector<uint8_t> BuildChordCode() const;
    // Sets the buttons and values from a code of a + b + 2 bytes; a code
    // without a chord only raises the toggles.
    void LoadChordCode(const std::vector<uint8_t>& Code);
    // Raises flat, sharp, minor, major, sus, omit, the additions and the bass toggles.
    void ClearChordButtons();

    // Captions of the buttons that follow their values.
    static std::string BaseCaption(int Base);
    static std::string SusCaption(int Variant);
    static std::string OmitCaption(int Variant);
    // Addition I (0 = 5 .. 4 = 13) with its alteration and the shared style.
    std::string AdditionCaption(int I) const;
};
