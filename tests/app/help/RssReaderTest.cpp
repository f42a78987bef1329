// The news reader: items of a feed as page nodes, their dates, the line each
// item shows and what opens on a click.

#include "help/RssReader.h"
#include "../../controls/ControlTestSupport.h"
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace RssReaderTestCases {

namespace {

// Puts Data into a file of that name in a temporary folder and returns its full path. A second
// call with the same name replaces the contents, which the test of reading a file again builds on.
std::string Write(const std::string& Name, const std::string& Data)
{
    // The process id keeps two test programs running at once from writing over each other's feeds.
    const auto dir = std::filesystem::temp_directory_path() / ("cv-rss-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a reader gets the path.
    std::ofstream(dir / Name, std::ios::binary) << Data;
    return (dir / Name).string();
}

// Expected dates go through the same ShortDateFormat setting as the program's, so the rows hold
// under whatever date format is set.
std::string ShortDate(int Y, int M, int D)
{
    return FormatDateTime(FormatSettings().ShortDateFormat, EncodeDate(Y, M, D));
}

// Titles and a description stand outside the items too, so a reader taking them from anywhere
// would make extra nodes. The second item has no link or description and the third no date. 3
// January 2007 was a Wednesday: the weekday is not held against the date.
const char* const Feed = R"(<?xml version="1.0"?>
<rss version="2.0"><channel><title>Channel title</title><description>About</description>
<image><title>logo</title></image>
<item><title>First</title><link>http://example.org/1</link><description>One &amp; <b>bold</b> end</description>
<pubDate>Mon, 03 Jan 2007 10:20:30 GMT</pubDate></item>
<item><title>Second</title><pubDate>03 Feb 2007</pubDate></item>
<item><title>Third</title><description>no date</description></item>
</channel></rss>)";

} // namespace

TEST(RssReader, DatesAsMailAndFeedsWriteThem)
{
    struct TCase {
        const char* Text;
        int Y, M, D; // 0: not a date
    } cases[] = {
        {"03 Jan 2007 10:20:30 GMT", 2007, 1, 3},
        {"Mon, 03 Jan 2007 10:20:30 GMT", 2007, 1, 3},
        {"03 Jan 2007", 2007, 1, 3},
        {"Tue, 4 dec 07 9:05 +0100", 2007, 12, 4},
        {"31 Feb 2007", 0, 0, 0},
        {"3 Foo 2007", 0, 0, 0},
        {"yesterday", 0, 0, 0},
    };
    // A row with year 0 expects a plain 0 and skips EncodeDate. The fourth row joins a one-digit
    // day, a small-letter month, a two-digit year (07 is 2007) and a time without seconds; 31 Feb
    // gives 0 instead of rolling over into March.
    for (const TCase& c : cases)
        EXPECT_EQ(ECRssReader::ParseFeedDate(c.Text), c.Y ? EncodeDate(c.Y, c.M, c.D) : 0) << c.Text;
    EXPECT_EQ(ECRssReader::MonthIndex("dec"), 12);
    // An unknown month gives 1, the same as January, so the result alone cannot tell a bad name;
    // "3 Foo 2007" above must still come out as no date.
    EXPECT_EQ(ECRssReader::MonthIndex("Foo"), 1);
    std::string s = "a:b:c";
    EXPECT_EQ(ECRssReader::CutToken(s, ':'), "a");
    EXPECT_EQ(s, "b:c");
    // Without the separator the result is empty and the string stays whole, so whoever cuts a list
    // must take the last piece from the string itself.
    EXPECT_EQ(ECRssReader::CutToken(s, ' '), "");
    EXPECT_EQ(s, "b:c");
    EXPECT_EQ(ECRssReader::FindTag("PUBDATE"), 12);
    EXPECT_EQ(ECRssReader::FindTag("managinEditor"), 10);
}

TEST(RssReader, EachItemBecomesADateTitleButtonDescriptionAndLink)
{
    TECRssReader reader;
    reader.resize(400, 300);
    reader.SetFileName(Write("news.rss", Feed));
    const auto& n = reader.Nodes();
    ASSERT_EQ(n.size(), 15u); // three items, nothing of the channel
    struct TRow {
        uint8_t Kind;
        uint16_t Level;
        uint8_t Inline;
        std::string Text;
        uint32_t Color;
    };
    // Two whole items and the date of the third, 11 of the 15 nodes. Level 2 marks what stays
    // hidden until the button is clicked. The description arrives in pieces around the b tag, and
    // the last, " end", loses its space and gets four of indent. An item without a date shows
    // today's.
    const TRow rows[] = {
        {nkText, 1, 0, ShortDate(2007, 1, 3), 0x000080},
        {nkText, 1, 1, "First", 0x800000},
        {nkMore, 1, 1, ">>", 0x000080},
        // entities stay as written; the last text of the description wins
        {nkText, 2, 0, "    end", 0},
        {nkFeedLink, 2, 0, "    http://example.org/1", 0x0000FF},
        {nkText, 1, 0, ShortDate(2007, 2, 3), 0x000080},
        {nkText, 1, 1, "Second", 0x800000},
        {nkMore, 1, 1, ">>", 0x000080},
        {nkText, 2, 0, "    ", 0},
        {nkFeedLink, 2, 0, "    ", 0x0000FF}, // no link: none carried over
        {nkText, 1, 0, FormatDateTime(FormatSettings().ShortDateFormat, Date()), 0x000080},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(n[i]->Kind, rows[i].Kind) << i;
        EXPECT_EQ(n[i]->Level, rows[i].Level) << i;
        EXPECT_EQ(n[i]->Inline, rows[i].Inline) << i;
        EXPECT_EQ(n[i]->Text, rows[i].Text) << i;
        EXPECT_EQ(n[i]->Font.Color, rows[i].Color) << i;
        EXPECT_TRUE(n[i]->Font.Name.empty() && n[i]->Font.Size == 0) << i;
    }
    EXPECT_EQ(n[2]->Text2, "<<");
    EXPECT_EQ(n[4]->LinkKind, lkFeed);
    // The target is the bare address, without the four spaces the shown text has in front.
    EXPECT_EQ(n[4]->LinkTarget, "http://example.org/1");
    EXPECT_TRUE(n[9]->LinkTarget.empty());

    // Collapsed, an item is one line: date, title and button side by side.
    auto item = [&](const std::string& Text) -> const TECXMLLine* {
        // Searches the lines as laid out now and returns the first match, so ">>" finds the button
        // of the first item. Null means the text is not shown, which is how hidden nodes are
        // checked.
        for (const TECXMLLine* i : reader.Items())
            if (i->Text == Text) return i;
        return nullptr;
    };
    const TECXMLLine *date = item(ShortDate(2007, 1, 3)), *title = item("First"), *button = item(">>");
    ASSERT_TRUE(date && title && button);
    EXPECT_EQ(title->Rect.Top, date->Rect.Top);
    EXPECT_EQ(title->Rect.Left, date->Rect.Right + 4);
    EXPECT_EQ(button->Rect.Left, title->Rect.Right + 4);
    EXPECT_FALSE(item("    http://example.org/1"));

    // A click on ">>" opens the item one paragraph deeper; a click on the link reports it.
    std::vector<std::string> clicked;
    reader.OnClickRef = [&](TObject*, const std::string& Target) { clicked.push_back(Target); };
    TestInput::Click(&reader, button->Rect.Left + 1, button->Rect.Top + 1);
    const TECXMLLine* link = item("    http://example.org/1");
    ASSERT_TRUE(link);
    EXPECT_TRUE(item("<<"));
    EXPECT_GT(link->Rect.Left, date->Rect.Left);
    TestInput::Click(&reader, link->Rect.Left + 1, link->Rect.Top + 1);
    // The handler was set before both clicks, so a single entry also proves that the click on the
    // button reported nothing.
    EXPECT_EQ(clicked, std::vector<std::string>{"http://example.org/1"});
}

TEST(RssReader, AFeedOfOneItemAndAMissingFile)
{
    TECRssReader reader;
    reader.SetFileName(Write("one.rss", "<rss><channel><item><title>Only</title></item></channel></rss>"));
    ASSERT_EQ(reader.Nodes().size(), 5u);
    EXPECT_EQ(reader.Nodes()[1]->Text, "Only");
    // The changed name makes the reader read again, and a file that is not there must clear the
    // five nodes of the feed before.
    reader.SetFileName(Write("one.rss", "") + ".missing");
    EXPECT_TRUE(reader.Nodes().empty());
}

TEST(RssReader, ReadingTheSameFileAgainLaysOutTheNewItems)
{
    TECRssReader reader;
    reader.resize(400, 300);
    const std::string file = Write("again.rss", "<rss><channel><item><title>Old</title></item></channel></rss>");
    reader.SetFileName(file);
    // Makes sure lines of the old feed exist, so that the reload has a layout to replace.
    ASSERT_FALSE(reader.Items().empty());
    Write("again.rss", "<rss><channel><item><title>New</title></item><item><title>Next</title></item></channel></rss>");
    reader.SetFileName(file); // the same name reads nothing
    reader.LoadFeed();
    ASSERT_EQ(reader.Nodes().size(), 10u);
    // Every line item stands for a node of the new feed.
    std::vector<std::string> titles;
    for (const TECXMLLine* item : reader.Items()) {
        // Lines point at nodes that the reader owns, so they are compared by address: a line kept
        // from the old feed would point at a node that is gone.
        ASSERT_TRUE(std::any_of(reader.Nodes().begin(), reader.Nodes().end(),
                                [&](const auto& n) { return n.get() == item->Node; }));
        if (item->Text == "New" || item->Text == "Next") titles.push_back(item->Text);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"New", "Next"}));
    EXPECT_FALSE(reader.grab().isNull());
}

// A feed of a hundred thousand empty items shows its first ones, a news
// window's worth: five nodes an item.
TEST(RssReader, AFeedShowsItsFirstItemsOnly)
{
    std::string feed = "<rss><channel>";
    for (int i = 0; i < 100000; ++i) feed += "<item><title>" + std::to_string(i) + "</title></item>";
    TECRssReader reader;
    reader.resize(400, 300);
    reader.SetFileName(Write("many.rss", feed + "</channel></rss>"));
    ASSERT_EQ(reader.Nodes().size(), 5u * ECRssReader::MaxFeedItems);
    EXPECT_EQ(reader.Nodes()[1]->Text, "0");
    // The title is the second of an item's five nodes. Were the limit 3, the last title would be
    // node 5 * 2 + 1 = 11 and read "2".
    EXPECT_EQ(reader.Nodes()[5 * (ECRssReader::MaxFeedItems - 1) + 1]->Text,
              std::to_string(ECRssReader::MaxFeedItems - 1));
}

} // namespace RssReaderTestCases
