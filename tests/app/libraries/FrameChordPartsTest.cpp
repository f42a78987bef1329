// The frame dialog's chord parts: codes built from the buttons and read back.

#include "libraries/FrameChordParts.h"
#include "libraries/Chord.h"

#include <gtest/gtest.h>

namespace FrameChordPartsTestCases {

namespace {

// Cuts a code to the bytes it declares: byte 0 counts the chord bytes, byte 1 the bass bytes, and
// the two counts come on top. {2, 0, 0, 0x10} uses 4. The vector must hold at least that many, as
// nothing is checked here.
std::vector<uint8_t> Used(const std::vector<uint8_t>& Code)
{
    return std::vector<uint8_t>(Code.begin(), Code.begin() + Code[0] + Code[1] + 2);
}

TEST(FrameChordParts, CodesOfTheButtons)
{
    TFrameChordParts parts;
    EXPECT_EQ(Used(parts.BuildChordCode()), (std::vector<uint8_t>{2, 0, 0, 0x10})); // "C" with "5"
    // Position 2 of the additions is the 9. Switching it on appends one byte, so the first count
    // grows from 2 to 3, and that byte carries both the alteration and the style.
    parts.Add[2] = true;
    parts.Alteration[2] = 1;
    parts.AddStyle = 2;
    EXPECT_EQ(Used(parts.BuildChordCode()), (std::vector<uint8_t>{3, 0, 0, 0x10, 0xC5}));
    EXPECT_EQ(parts.AdditionCaption(2), "#9");
    TFrameChordParts read;
    // Loading the cut code shows that the reader needs nothing behind the declared bytes.
    read.LoadChordCode(Used(parts.BuildChordCode()));
    EXPECT_EQ(read.Alteration[2], 1);
    EXPECT_EQ(read.AddStyle, 2);

    // No chord: the toggles go up, the values stay.
    read.Root = 4;
    // Raised first so that the empty code has something to clear; Add[2] is still on from the load
    // above.
    read.Minor = read.BassDown = true;
    read.LoadChordCode({0, 0});
    EXPECT_EQ(read.Root, 4);
    EXPECT_FALSE(read.Minor || read.BassDown || read.Add[2]);

    // The bass byte is read only with byte 1 set, at byte 0 + 2.
    read.LoadChordCode({2, 0, 0x01, 0x10, 0x23});
    EXPECT_FALSE(read.BassDown);
    read.LoadChordCode({2, 1, 0x01, 0x10, 0x23});
    EXPECT_TRUE(read.BassDown && read.BassFlat);
    EXPECT_EQ(read.Bass, 3);

    // Each row lists the four styles of the raised form, then the four of the lowered one, so
    // alteration 2 with style 1 is entry 4 + 1, "-5".
    const char* captions[][8] = {{"5+", "+5", "#5", "aug5", "5-", "-5", "b5", "dim5"},
                                 {"13+", "+13", "#13", "aug13", "13-", "-13", "b13", "dim13"}};
    for (int style = 0; style < 4; ++style)
        for (int alteration = 1; alteration <= 2; ++alteration) {
            TFrameChordParts p;
            p.AddStyle = static_cast<uint8_t>(style);
            // Positions 0 and 4 are the 5 and the 13, the two whose captions are compared.
            p.Alteration = {static_cast<uint8_t>(alteration), 0, 0, 0, static_cast<uint8_t>(alteration)};
            EXPECT_EQ(p.AdditionCaption(0), captions[0][(alteration - 1) * 4 + style]);
            EXPECT_EQ(p.AdditionCaption(4), captions[1][(alteration - 1) * 4 + style]);
        }
    // Base 7 lies beyond the values 0 to 5 used in the round trip and still gets a caption.
    EXPECT_EQ(TFrameChordParts::BaseCaption(7), "5");
    EXPECT_EQ(TFrameChordParts::SusCaption(2), "sus4");
    EXPECT_EQ(TFrameChordParts::OmitCaption(3), "no5");
}

// Every choice of the buttons builds a code that loads back into the same
// choice, and names a chord.
TEST(FrameChordParts, EveryChoiceRoundTrips)
{
    // Loads the built code into fresh parts and builds it again. The ASSERT leaves only this
    // lambda, so after a failure the loops go on with the next choice.
    auto check = [](const TFrameChordParts& Parts) {
        const std::vector<uint8_t> code = Parts.BuildChordCode();
        TFrameChordParts read;
        read.LoadChordCode(code);
        ASSERT_EQ(read.BuildChordCode(), code);
        EXPECT_EQ(read.Flat, Parts.Flat);
        // Several settings may share one code: flat wins over sharp and minor over major, so the
        // losing flag is expected to come back off.
        EXPECT_EQ(read.Sharp, Parts.Sharp && !Parts.Flat);
        EXPECT_EQ(read.Minor, Parts.Minor);
        EXPECT_EQ(read.Major, Parts.Major && !Parts.Minor);
        EXPECT_EQ(read.Add, Parts.Add);
        EXPECT_EQ(read.BassDown, Parts.BassDown);
    };
    int checked = 0;
    // Root, kind, base, suspension or omission and bass.
    for (int root = 0; root < 7; ++root)
        for (int accidental = 0; accidental < 3; ++accidental)
            for (int kind = 0; kind < 6; ++kind)
                for (int base = 0; base < 6; ++base)
                    for (int sus = 0; sus < 8; ++sus)
                        for (int bass = 0; bass < 22; bass += (root == 0 ? 1 : 7)) {
                            TFrameChordParts p;
                            p.Root = static_cast<uint8_t>(root);
                            p.Flat = accidental == 1;
                            p.Sharp = accidental == 2;
                            p.Minor = kind >= 1 && kind <= 3;
                            // Variants are computed even when their toggle is off: kind 0 wraps to
                            // 255 here. Such a value must not reach the code, or the round trip
                            // fails.
                            p.MinorVariant = static_cast<uint8_t>(kind - 1);
                            p.Major = kind >= 4;
                            p.MajorVariant = static_cast<uint8_t>(kind - 4);
                            p.Base = static_cast<uint8_t>(base);
                            p.Sus = sus >= 1 && sus <= 3;
                            p.SusVariant = static_cast<uint8_t>(sus - 1);
                            p.Omit = sus >= 4;
                            p.OmitVariant = static_cast<uint8_t>(sus - 4);
                            p.BassDown = bass > 0;
                            // Bass 0 means none. The values 1 to 21 meet each of the seven notes
                            // plain, flat and sharp once: 1 is note 2 flat, 3 is note 3 plain, and
                            // 21 comes round to note 2 plain.
                            p.Bass = static_cast<uint8_t>((bass + 6) / 3 % 7);
                            p.BassFlat = bass % 3 == 1;
                            p.BassSharp = bass % 3 == 2;
                            check(p);
                            ++checked;
                        }
    // Every set of additions with every alteration and style.
    for (int set = 0; set < 32; ++set)
        for (int alterations = 0; alterations < 243; ++alterations)
            for (int style = 0; style < 4; ++style) {
                TFrameChordParts p;
                // Read as a number of five base-3 digits, lowest first, one alteration per
                // addition: 5 gives 2, 1, 0, 0, 0.
                int a = alterations;
                for (size_t i = 0; i < 5; ++i, a /= 3) {
                    p.Add[i] = (set >> i) & 1;
                    p.Alteration[i] = static_cast<uint8_t>(a % 3);
                }
                p.AddStyle = static_cast<uint8_t>(style);
                check(p);
                ++checked;
                std::vector<TCvChordRecord> tokens;
                const std::vector<uint8_t> code = p.BuildChordCode();
                CvElements::ChordCodeToTokens(code.data(), tokens);
                // One token for the root and one for each addition that is on, whatever its
                // alteration or style. Set 5 has two bits and expects 3 tokens.
                EXPECT_EQ(tokens.size(), 1u + static_cast<size_t>(__builtin_popcount(static_cast<unsigned>(set))));
            }
    // Guards against loops that silently run short. Root 0 takes 3 * 6 * 6 * 8 * 22 = 19008
    // choices, the six other roots with four basses each 20736, and the additions 32 * 243 * 4 =
    // 31104.
    EXPECT_EQ(checked, 39744 + 31104);
}

} // namespace

} // namespace FrameChordPartsTestCases
