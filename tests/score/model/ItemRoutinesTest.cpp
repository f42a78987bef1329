/*
 * Checks free functions that answer questions about items: whether a repeat pass matches a volta,
 * whether a key signature alters a step, and which time and voice key an item has. The first two
 * tests run tables of inputs and results. The last one sets the same fields on a note and on marks
 * of many kinds, then uses a plain item to show the answer for kinds without a time.
 */
#include "score/model/items/ItemRoutines.h"

#include "SampleItems.h"

#include <gtest/gtest.h>

#include <memory>

using namespace CvEditor;

namespace ItemRoutinesTestCases {

TEST(ItemRoutines, MatchPassNumber)
{
    struct Case {
        const char* list;
        int value; // block byte 0
        int pass;
        int result;
    };
    // With an empty list the value byte is compared: value 2 gives 0 for pass 2, -1 for the later
    // pass 3 and 1 for the earlier pass 1. With a list the result is 0 for a match and -1
    // otherwise. "10-12" does not match pass 1, so numbers are read whole. "3-" and "-4" match
    // their one number, "x" does not count as 0, and a number too large for an int matches nothing
    // here.
    const Case cases[] = {
        {"", 2, 2, 0},
        {"", 2, 3, -1},
        {"", 2, 1, 1},
        {"2", 0, 2, 0},
        {"2", 0, 1, -1},
        {"2", 0, 3, -1},
        {"1-3,5", 0, 1, 0},
        {"1-3,5", 0, 2, 0},
        {"1-3,5", 0, 3, 0},
        {"1-3,5", 0, 4, -1},
        {"1-3,5", 0, 5, 0},
        {"1-3,5", 0, 6, -1},
        {"1, 3", 0, 3, 0},
        {"10-12", 0, 11, 0},
        {"10-12", 0, 1, -1},
        {"3-", 0, 3, 0},
        {"-4", 0, 4, 0},
        {"x", 0, 0, -1},
        {"99999999999999", 0, 9, -1},
    };
    for (const Case& c : cases) {
        TCvMark volta(nullptr);
        volta.SetKind(ikVolta);
        volta.SetPassList(c.list);
        volta.PutU8(MarkBlock::Value, static_cast<uint8_t>(c.value));
        EXPECT_EQ(MatchPassNumber(volta, c.pass), c.result) << '"' << c.list << "\" pass " << c.pass;
    }
}

TEST(ItemRoutines, KeyAltersStep)
{
    // Steps count from C as 0 to B as 6.
    const int F = 3, C = 0, G = 4, B = 6, E = 2;
    struct Case {
        int step, code, result;
    };
    // Code 1 alters F but not C, code 2 reaches C but not G, and B comes in at code 7, not yet at
    // 6. On the flat side code 11 alters B but not E, and code 12 reaches E.
    const Case cases[] = {{F, 1, 1},  {C, 1, 0},  {C, 2, 1},  {G, 3, 1},  {G, 2, 0},  {B, 7, 1},
                          {B, 6, 0},  {F, 0, 0},  {B, 11, 1}, {E, 11, 0}, {E, 12, 1}, {F, 17, 1},
                          {F, 16, 0}, {B, 10, 0}, {B, 9, 1},  {F, 19, 1}};
    for (const Case& c : cases) EXPECT_EQ(KeyAltersStep(c.step, c.code, {}), c.result) << c.step << " " << c.code;

    // Code 20 takes the steps from the table, where the high byte of a word names one: 0x0302 is
    // step 3, F, and 0x0600 is step 6, B. The low byte does not decide, since 0x0600 alters B all
    // the same.
    std::vector<uint16_t> custom = {0x0302, 0x0000, 0x0600, 0, 0, 0, 0};
    EXPECT_EQ(KeyAltersStep(F, 20, custom), 1);
    EXPECT_EQ(KeyAltersStep(B, 20, custom), 1);
    EXPECT_EQ(KeyAltersStep(C, 20, custom), 1); // a word of 0 names step C
    EXPECT_EQ(KeyAltersStep(G, 20, custom), 0);
    // The one word names step 1. Were the absent words taken as zeros, they would name step C and
    // the result would be 1.
    EXPECT_EQ(KeyAltersStep(C, 20, {0x0100}), 0); // a short table is read as far as it goes
}

TEST(ItemRoutines, TimeAndVoiceKeyByKind)
{
    TCvNote note(nullptr);
    note.PutU16(NoteBlock::Position, 300);
    note.PutU8(NoteBlock::VoiceKey, 0x12);
    EXPECT_EQ(ItemTime(note), 300);
    EXPECT_EQ(ItemVoiceKey(note), 0x12);
    for (uint8_t kind : Sample::MarkKinds()) {
        TCvMark mark(nullptr);
        mark.SetKind(kind);
        mark.PutU16(MarkBlock::Position, 77);
        mark.PutU8(MarkBlock::VoiceKey, 0x21);
        EXPECT_EQ(ItemTime(mark), 77) << int(kind);
        EXPECT_EQ(ItemVoiceKey(mark), 0x21) << int(kind);
    }
    // A plain item given a kind without a time or voice key answers -1, which cannot be mistaken
    // for a stored position or key of 0.
    TCvItem plain(nullptr);
    for (uint8_t kind : {22, 161, 200, 215, 220, 0}) {
        plain.SetKind(kind);
        EXPECT_EQ(ItemTime(plain), -1) << int(kind);
        EXPECT_EQ(ItemVoiceKey(plain), -1) << int(kind);
    }
}

} // namespace ItemRoutinesTestCases
