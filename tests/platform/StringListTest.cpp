/*
 * Checks caseless comparison and case conversion of UTF-8 text, then a list of strings that looks
 * up its entries without regard to case. The list keeps an object pointer beside each string, and
 * its lines can also be read as Name=Value pairs. Once it is sorted, Add chooses the place itself
 * and the duplicates setting decides what happens to an equal entry.
 */
#include "platform/StringList.h"

#include "platform/CaseFold.h"

#include <gtest/gtest.h>

namespace StringListTestCases {

TEST(CaseFold, ComparesAsciiLatinGreekCyrillicWithoutCase)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // × and ÷ lie 0x20 apart just like the Latin-1 letter pairs around them, yet they are no case
    // pair, so a plain offset rule would fail here.
    const Case cases[] = {
        {"Bounds", "BOUNDS", true},
        {"Ärger Öl Übel", "ärger öl übel", true},
        {"ÇÉÑØÞ", "çéñøþ", true},
        {"ŁÓDŹ ŽŠČ", "łódź žšč", true},
        {"Ÿ", "ÿ", true},
        {"ΑΒΓ", "αβγ", true},
        {"МОСКВА Ё", "москва ё", true},
        {"×", "÷", false},
        {"a", "b", false},
        {"ab", "a", false},
        {"\xFF", "\xFE", false}, // malformed bytes stay distinct
        {"x\xC3", "X\xC3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(AnsiSameText(c.a, c.b), c.same);
    }
    EXPECT_LT(AnsiCompareText("apple", "Banana"), 0);
    // By byte value Z comes before a; the order must follow the letters instead.
    EXPECT_GT(AnsiCompareText("Zebra", "apple"), 0);
    EXPECT_LT(AnsiCompareText("abc", "ABCD"), 0);
    // ß has no single-character capital in this mapping and stays, as does the malformed byte.
    EXPECT_EQ(AnsiUpperCase("straße ÿ é \xFF"), "STRAßE Ÿ É \xFF");
    EXPECT_EQ(AnsiLowerCase("ÀÉ ĐĽ"), "àé đľ");
}

TEST(StringList, AddInsertDeleteAndObjects)
{
    TStringList l;
    int a = 1, b = 2;
    EXPECT_EQ(l.Add("one"), 0);
    EXPECT_EQ(l.AddObject("Two", &a), 1);
    l.InsertObject(0, "zero", &b);
    // An index equal to the count is allowed and appends; the list holds three strings at this
    // point.
    l.Insert(3, "three");
    ASSERT_EQ(l.Count(), 4);
    EXPECT_EQ(l.Strings(0), "zero");
    EXPECT_EQ(l.Objects(0), &b);
    // The object moved along with its string when "zero" was inserted before it.
    EXPECT_EQ(l.Objects(2), &a);
    EXPECT_EQ(l.IndexOf("TWO"), 2);
    EXPECT_EQ(l.IndexOf("four"), -1);
    EXPECT_EQ(l.IndexOfObject(&a), 2);
    l.Delete(1);
    EXPECT_EQ(l.Strings(1), "Two");
    l.Exchange(0, 2);
    EXPECT_EQ(l.Strings(0), "three");

    EXPECT_THROW(l.Strings(3), EStringListError);
    EXPECT_THROW(l.Delete(-1), EStringListError);
    EXPECT_THROW(l.Insert(5, "x"), EStringListError);
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
}

TEST(StringList, SortedListsAndDuplicates)
{
    TStringList l;
    for (const char* s : {"pear", "Apple", "fig"}) l.Add(s);
    l.SetSorted(true);
    EXPECT_EQ(l.Text(), "Apple\r\nfig\r\npear\r\n");
    EXPECT_EQ(l.Add("banana"), 1);
    EXPECT_EQ(l.Add("APPLE"), 0); // dupIgnore: the existing entry
    EXPECT_EQ(l.Count(), 4);
    EXPECT_EQ(l.IndexOf("PEAR"), 3);
    int index = -1;
    EXPECT_FALSE(l.Find("cherry", index));
    // When nothing is found, the index tells where the string would go: after Apple and banana,
    // before fig.
    EXPECT_EQ(index, 2);

    l.SetDuplicates(dupAccept);
    // An accepted duplicate goes behind the equal entry already there.
    EXPECT_EQ(l.Add("apple"), 1);
    EXPECT_EQ(l.Strings(0), "Apple");
    l.SetDuplicates(dupError);
    EXPECT_THROW(l.Add("Fig"), EStringListError);
    // Placing or replacing a string by index could break the order, so a sorted list refuses both.
    EXPECT_THROW(l.Insert(0, "x"), EStringListError);
    EXPECT_THROW(l.SetString(0, "x"), EStringListError);
}

TEST(StringList, TextSplitsEveryLineBreakKind)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // A final line break ends its line and starts no new one, and CR LF counts as one break, so
    // "a\n\r\nb" has just one empty line in the middle.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"\n\n", {"", ""}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"a\r\rb\r", {"a", "", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TStringList l;
        l.SetText(c.text);
        ASSERT_EQ(l.Count(), static_cast<int>(c.lines.size()));
        for (int i = 0; i < l.Count(); ++i) EXPECT_EQ(l.Strings(i), c.lines[i]);
    }
    TStringList l;
    l.SetText("x\ny\n");
    EXPECT_EQ(l.Text(), "x\r\ny\r\n");
}

TEST(StringList, NamesAndValues)
{
    TStringList l;
    // The name ends at the first equals sign, so the third line has the value "a=b". A line
    // without the sign shows an empty name, but a search for the empty name passes over it and
    // finds the fourth line.
    l.SetText("Width=10\nnoequals\nTitle=a=b\n=empty name");
    EXPECT_EQ(l.Names(0), "Width");
    EXPECT_EQ(l.Names(1), "");
    EXPECT_EQ(l.ValueFromIndex(2), "a=b");
    EXPECT_EQ(l.Values("width"), "10");
    EXPECT_EQ(l.Values("title"), "a=b");
    EXPECT_EQ(l.Values("noequals"), "");
    EXPECT_EQ(l.IndexOfName(""), 3);

    // The line is found without regard to case and rewritten with the name as given here.
    l.SetValue("WIDTH", "12");
    EXPECT_EQ(l.Strings(0), "WIDTH=12");
    l.SetValue("Height", "5");
    EXPECT_EQ(l.Strings(4), "Height=5");
    // Setting an empty value removes the line, which brings the count from five back to four.
    l.SetValue("title", "");
    EXPECT_EQ(l.IndexOfName("Title"), -1);
    EXPECT_EQ(l.Count(), 4);
}

} // namespace StringListTestCases
