/*
 * Checks the table of item kinds against lists written out here by hand. Codes turns a list such
 * as "1 to 4, 6" into a set of numbers, and both tests walk such sets. The first asks the table
 * and the item factory about the same code, so that class, block size and table row agree, and
 * then covers the codes left over up to 255. The second compares each family's flag with its list
 * for all 256 codes, which finds extra members as well as absent ones.
 */
#include "score/model/ItemKinds.h"
#include "score/model/items/ItemFactory.h"

#include "TestOwner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace ItemKindsTestCases {

namespace {

// Codes written as the kind lists are read: "1 to 4, 6, 110 to 118".
std::set<int> Codes(const std::string& List)
{
    std::set<int> codes;
    std::istringstream in(List);
    std::string part;
    while (std::getline(in, part, ',')) {
        int from = 0, to = 0;
        char word[3] = {};
        // The number of fields read tells the two forms apart. "110 to 118" gives three and
        // inserts both ends and all between; " 6" gives one, its leading blank skipped by the
        // conversion. The width 2 keeps the word within its three bytes, closing zero included.
        const int n = std::sscanf(part.c_str(), "%d %2s %d", &from, word, &to);
        if (n == 3 && std::strcmp(word, "to") == 0)
            for (int c = from; c <= to; ++c) codes.insert(c);
        else if (n >= 1)
            codes.insert(from);
        else
            ADD_FAILURE() << "unreadable list part: " << part;
    }
    return codes;
}

// One row stands for all codes that share a class; BlockSize is the number of bytes in the block
// of that class.
struct TRowCase {
    const char* Codes;
    const char* ClassName;
    int BlockSize;
};

// The kind table: which class each code makes and its block size.
const TRowCase KindTable[] = {
    {"1 to 4, 6, 8, 27, 28, 37, 40 to 42, 45, 50, 70 to 72, 85, 110 to 118, 120 to 125, 130 to 133, 141 to 143, "
     "149 to 151, 153 to 160, 169 to 173",
     "TCvMark", 24},
    {"20", "TCvNote", 28},
    {"21", "TCvPause", 20},
    {"22", "TCvEffect", 9},
    {"30", "TCvLiga", 26},
    {"31", "TCvChord", 20},
    {"32", "TCvVorschlag", 12},
    {"33 to 35", "TCvLyric", 24},
    {"36", "TCvFrame", 16},
    {"119", "TCvBend", 24},
    {"161", "TCvOleObject", 16},
    {"200", "TCvText", 24},
    {"201", "TCvImage", 16},
    {"202", "TCvLine", 20},
    {"203, 204", "TCvRectangle", 26},
    {"205 to 207", "TCvArc", 34},
    {"215", "TCvPageMark", 28},
    {"220", "TCvMIDIEvent", 4},
};

// Family is the flag, or mask, handed to HasFamily; Name appears only in failure messages.
struct TFamilyCase {
    const char* Name;
    uint32_t Family;
    const char* Codes;
};

// A code may stand in several families: 170 is an extender line, a line mark, a mark with a text
// and a staff symbol, among others. A kind that gains or loses a family must be changed here as
// well as in the table.
const TFamilyCase Families[] = {
    {"marks", kfMark,
     "1 to 4, 6, 8, 27, 28, 37, 40 to 42, 45, 50, 70 to 72, 85, 110 to 118, 120 to 125, 130 to 133, 141 to 143, "
     "149 to 151, 153 to 160, 169 to 173"},
    {"lyric class", kfLyric, "33 to 35"},
    {"page objects", kfPageObject, "161, 200 to 207, 215"},
    {"objects of the attribute setters", kfDrawingObject, "200 to 207, 215"},
    {"objects erasing snapshots", kfErasedObject, "161, 200, 202 to 207"},
    {"arcs", kfArcShape, "205 to 207"},
    {"attached marks", kfAttachedToHead, "45, 50, 70 to 72"},
    {"barlines", kfBarline, "155 to 159"},
    {"column items erasing snapshots", kfErasedColumnItem, "4, 6, 8, 27, 42, 150, 151, 153 to 159, 171"},
    {"extender lines", kfExtenderLine, "110, 113, 118, 120, 123, 130, 169, 170, 172"},
    {"line marks", kfLineMark, "113, 118, 120, 123, 130, 169, 170, 172"},
    {"marks with a text", kfMarkText, "4, 27, 28, 122, 123, 124, 170, 172"},
    {"marks with a second byte 20", kfMarkExtraByte, "123, 170, 172"},
    {"staff symbols", kfStaffSymbol, "110 to 118, 120 to 125, 130 to 133, 141, 142, 149, 169, 170, 172, 173"},
    {"voice items", kfVoiceItem,
     "20, 21, 31 to 33, 36, 40, 41, 85, 111 to 120, 122 to 125, 130 to 133, 141 to 143, 149, 170, 172, 173"},
};

} // namespace

TEST(ItemKinds, EveryCodeOfTheTableHasItsRowAndItsClassBlock)
{
    std::set<int> listed;
    for (const TRowCase& row : KindTable) {
        for (int code : Codes(row.Codes)) {
            // Remembers the codes seen, so that the loop at the end can treat the rest as unknown
            // without a second list.
            listed.insert(code);
            const TCvKindInfo& info = KindInfo(static_cast<uint8_t>(code));
            // Stops the test at the first code without a row, because the checks that follow have
            // no meaning for it.
            ASSERT_TRUE(info.Known()) << code;
            EXPECT_STRNE(info.Meaning, "") << code;
            EXPECT_EQ(info.BlockSize, row.BlockSize) << code;
            TTestOwner owner;
            TCvItem* item = CvEditor::CreateItem(static_cast<uint8_t>(code), &owner);
            ASSERT_NE(item, nullptr) << code;
            EXPECT_STREQ(item->ClassName(), row.ClassName) << code;
            EXPECT_EQ(item->Kind(), code);
            // The object's own block size must match the table's too; the number written in the
            // row above is compared with the table alone.
            EXPECT_EQ(item->BlockSize(), info.BlockSize) << code;
        }
    }
    // Codes outside the rows must have an empty entry, with size 0 and no families, and the
    // factory must return null. The owner's list stays empty, so a refused code leaves no
    // half-made item registered.
    for (int code = 0; code < 256; ++code) {
        if (listed.count(code)) continue;
        const TCvKindInfo& info = KindInfo(static_cast<uint8_t>(code));
        EXPECT_FALSE(info.Known()) << code;
        EXPECT_EQ(info.BlockSize, 0) << code;
        EXPECT_EQ(info.Families, 0u) << code;
        TTestOwner owner;
        EXPECT_EQ(CvEditor::CreateItem(static_cast<uint8_t>(code), &owner), nullptr) << code;
        EXPECT_TRUE(owner.Items.empty()) << code;
    }
}

TEST(ItemKinds, FamiliesHoldExactlyTheirListedCodes)
{
    for (const TFamilyCase& family : Families) {
        const std::set<int> members = Codes(family.Codes);
        // All 256 codes are asked, so a flag set on a code that is not in the list fails as surely
        // as one left out.
        for (int code = 0; code < 256; ++code)
            EXPECT_EQ(HasFamily(static_cast<uint8_t>(code), family.Family), members.count(code) == 1)
                << family.Name << ": " << code;
    }
}

} // namespace ItemKindsTestCases
