// The help markup: tokens and levels, the page nodes built from them, the
// help container's tables, pictures and embedded topics, and damaged input.

#include "../../TestSupport.h"
#include "help/XMLHelp.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace HelpMarkupTestCases {

namespace {

std::vector<uint8_t> Bytes(const std::string& S) { return std::vector<uint8_t>(S.begin(), S.end()); }

std::vector<TECXMLToken> Tokens(const std::string& Markup, uint16_t StartLevel = 0, int32_t* Depth = nullptr)
{
    TMemoryStream s(Bytes(Markup));
    std::vector<TECXMLToken> tokens;
    int32_t depth = 0;
    const int n = ECXMLHelp::TokenizeMarkup(s, 10000000, StartLevel, depth, tokens);
    EXPECT_EQ(n, static_cast<int>(tokens.size()));
    if (Depth) *Depth = depth;
    return tokens;
}

// "kind:text@level" for each token, blank-separated.
std::string Show(const std::vector<TECXMLToken>& Tokens)
{
    std::string s;
    for (const TECXMLToken& t : Tokens)
        s += (s.empty() ? "" : " ") + std::to_string(t.Kind) + ":" + t.Text + "@" + std::to_string(t.Level);
    return s;
}

// A viewer whose file and topics a test sets directly.
class TPage : public TECXMLHelp {
public:
    TPage()
    {
        Font().Name = "Arial";
        Font().Size = 9;
    }
    void Load(const std::string& FileName, std::vector<std::string> Topics = {})
    {
        FFileName = FileName;
        FTopics = std::move(Topics);
        LoadContainer();
    }
    void Parse(const std::string& Markup)
    {
        TMemoryStream s(Bytes(Markup));
        ParseMarkup(s, static_cast<int32_t>(Markup.size()), 0);
    }
    // "kind:level:text" per node; an owned node shows its owner's index after ">".
    std::string Show() const
    {
        std::string s;
        for (const auto& n : Nodes()) {
            s += (s.empty() ? "" : " | ") + std::to_string(n->Kind) + ":" + std::to_string(n->Level) + ":" + n->Text;
            if (n->Owner)
                for (size_t i = 0; i < Nodes().size(); ++i)
                    if (Nodes()[i].get() == n->Owner) s += ">" + std::to_string(i);
        }
        return s;
    }
};

// A help container: topics and pictures as the tables give them.
std::vector<uint8_t> Container(const std::vector<std::pair<std::string, std::string>>& Topics,
                               const std::vector<std::pair<std::string, std::vector<uint8_t>>>& Pictures = {},
                               uint16_t PictureKind = 256)
{
    auto u16 = [](std::vector<uint8_t>& v, int x) {
        v.push_back(static_cast<uint8_t>(x));
        v.push_back(static_cast<uint8_t>(x >> 8));
    };
    auto i32 = [](std::vector<uint8_t>& v, int32_t x) {
        for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(static_cast<uint32_t>(x) >> (8 * i)));
    };
    size_t head = 1 + 2 + 1 + 2;
    for (const auto& t : Topics) head += 2 + t.first.size() + 4;
    for (const auto& p : Pictures) head += 2 + p.first.size() + 4;
    std::vector<uint8_t> body;
    std::vector<int32_t> topicAt, pictureAt;
    for (const auto& t : Topics) {
        topicAt.push_back(static_cast<int32_t>(head + body.size()));
        body.push_back(0xF1);
        i32(body, static_cast<int32_t>(t.second.size()));
        body.insert(body.end(), t.second.begin(), t.second.end());
    }
    for (const auto& p : Pictures) {
        pictureAt.push_back(static_cast<int32_t>(head + body.size()));
        u16(body, 1);
        u16(body, PictureKind);
        i32(body, static_cast<int32_t>(p.second.size()));
        body.insert(body.end(), p.second.begin(), p.second.end());
    }
    std::vector<uint8_t> f{0xF0};
    u16(f, static_cast<int>(Topics.size()));
    for (size_t i = 0; i < Topics.size(); ++i) {
        u16(f, static_cast<int>(Topics[i].first.size()));
        f.insert(f.end(), Topics[i].first.begin(), Topics[i].first.end());
        i32(f, topicAt[i]);
    }
    f.push_back(0xF2);
    u16(f, static_cast<int>(Pictures.size()));
    for (size_t i = 0; i < Pictures.size(); ++i) {
        u16(f, static_cast<int>(Pictures[i].first.size()));
        f.insert(f.end(), Pictures[i].first.begin(), Pictures[i].first.end());
        i32(f, pictureAt[i]);
    }
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

std::filesystem::path Folder()
{
    const auto dir = std::filesystem::temp_directory_path() / ("cv-help-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

std::string Write(const std::string& Name, const std::vector<uint8_t>& Data)
{
    const auto path = Folder() / Name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(Data.data()), static_cast<std::streamsize>(Data.size()));
    return path.string();
}

std::vector<uint8_t> Bmp(int W, int H)
{
    QImage image(W, H, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return std::vector<uint8_t>(data.begin(), data.end());
}

} // namespace

TEST(HelpMarkup, TokensAndTheirLevels)
{
    struct TCase {
        const char* Markup;
        const char* Tokens;
    } cases[] = {
        {"<text>Hello</text>", "1:text@0 3:Hello@1"},
        // attributes and values one and two levels down; content one down
        {"<font name=Arial>x</font>", "1:font@0 2:name@1 3:Arial@2 3:x@1"},
        {"<font name=\"MS Sans Serif\" size=8>x</font>",
         "1:font@0 2:name@1 3:\"MS Sans Serif\"@2 2:size@1 3:8@2 3:x@1"},
        // line ends vanish without a blank; text after the last ">" is lost
        {"<p>two\r\nwords</p>tail", "1:p@0 3:twowords@1"},
        // an empty element stays at its level; a blank before the slash makes an attribute "/"
        {"<br/>a</p>", "5:br@0 3:a@0"},
        {"<br />a</p>", "1:br@0 2:/@1 3:a@1"},
        // a leading declaration is an element that leaves the level one deeper
        {"<?xml version=\"1.0\"?><text>a</text>", "1:?xml@0 2:version@1 3:\"1.0\"?@2 1:text@1 3:a@2"},
        // a text that begins with a quote keeps "<" as text, quotes and all
        {"<text>\"a<b\" c</text>", "1:text@0 3:\"a<b\" c@1"},
        // a quote after the first character ends the quoted mode
        {"<text>x\"a<b>", "1:text@0 3:x\"a@1 1:b@1"},
        // so does a dropped tab or line end before it
        {"<text>\t\"a<b>c", "1:text@0 3:\"a@1 1:b@1"},
        {"<text>\r\n\"a<b>c", "1:text@0 3:\"a@1 1:b@1"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Show(Tokens(c.Markup)), c.Tokens) << c.Markup;
}

TEST(HelpMarkup, StrayEndTagsNeverLeaveTheStartLevel)
{
    int32_t depth = 0;
    const auto tokens = Tokens("</a></b></c><text>x</text>", 3, &depth);
    EXPECT_EQ(Show(tokens), "4:a@3 1:text@3 3:x@4");
    EXPECT_EQ(depth, 4);
    // the page builds on them without reaching outside its levels
    TPage page;
    page.Parse("</x></x></x></x><p>one</p></x><text>two</text>");
    EXPECT_EQ(page.Show(), "5:0: | 5:0:    one>0 | 5:0: | 5:0:two>2");
}

TEST(HelpMarkup, NestingDeeperThanTheLimitSharesTheDeepestLevel)
{
    // Levels past the limit are counted, so that their end tags close them
    // before the levels below: the text after them stands where it belongs.
    const int deep = ECXMLHelp::MaxMarkupDepth + 70000; // past what a 16-bit level holds
    std::string markup;
    for (int i = 0; i < deep; ++i) markup += "<b>";
    markup += "x";
    for (int i = 0; i < deep; ++i) markup += "</b>";
    markup += "<text>after</text>";
    for (uint16_t start : {uint16_t{0}, uint16_t{5}}) {
        int32_t depth = 0;
        const auto tokens = Tokens(markup, start, &depth);
        EXPECT_EQ(depth, start + ECXMLHelp::MaxMarkupDepth);
        ASSERT_EQ(tokens.size(), static_cast<size_t>(deep + 3));
        for (const TECXMLToken& t : tokens) ASSERT_LE(t.Level, depth);
        EXPECT_EQ(Show({tokens.end() - 3, tokens.end()}),
                  "3:x@" + std::to_string(depth) + " 1:text@" + std::to_string(start) + " 3:after@" +
                      std::to_string(start + 1));
    }
    // The page: the text after the deep nesting is a paragraph of its own.
    TPage page;
    page.Parse(markup);
    const auto& nodes = page.Nodes();
    ASSERT_GE(nodes.size(), 2u);
    const TECXMLNode& text = *nodes[nodes.size() - 2];
    EXPECT_EQ(text.Level, 0);
    EXPECT_EQ(nodes.back()->Text, "after");
    EXPECT_EQ(nodes.back()->Owner, &text);
}

TEST(HelpMarkup, SmallFunctions)
{
    EXPECT_EQ(ECXMLHelp::FindTag("TEXT"), 2);
    EXPECT_EQ(ECXMLHelp::FindTag("embed"), 22);
    EXPECT_EQ(ECXMLHelp::FindTag("texts"), 0);
    EXPECT_EQ(ECXMLHelp::Unquote("  \"MS Sans Serif\"\t"), "MS Sans Serif");
    EXPECT_EQ(ECXMLHelp::Unquote("'a\""), "'a\"");
    EXPECT_EQ(ECXMLHelp::HexToColor("FF0000"), 0x000000FFu);
    EXPECT_EQ(ECXMLHelp::HexToColor("#00FF00"), 0x0000FF00u);
    EXPECT_EQ(ECXMLHelp::HexToColor("\"0000FF\""), 0x00FF0000u);
    EXPECT_EQ(ECXMLHelp::HexToColor("ff0000"), 0u);
    EXPECT_EQ(ECXMLHelp::HexToColor("12 34 56"), 0x00563412u);
}

TEST(HelpMarkup, PagesBuiltFromMarkup)
{
    struct TCase {
        const char* Markup;
        const char* Nodes;
    } cases[] = {
        {"<xml><text>Hello</text></xml>", "5:1: | 5:1:Hello>0"},
        {"<p>one</p>", "5:0: | 5:0:    one>0"},
        {"<p>one<br/>two</p>", "5:0: | 5:0:    one>0 | 15:1: | 5:0:two>0"},
        {"<ul><li>a</li><li>b</li></ul>", "10:0: | 11:1: | 11:1:a>1 | 11:1: | 11:1:b>3"},
        // li outside ul and url outside a link are ignored: loose runs
        {"<li>a</li><url>b</url>", "5:1:a | 5:1:b>0"},
        {"<more><open>Show</open><close>Hide</close>inner</more>", "12:0:Show | 5:1:inner>0"},
        {"<line/>x</p>", "31:0: | 5:0:x"},
        {"<x>a<text>b</text>c</x>", "5:1:a | 5:1: | 5:1:b>1 | 5:1:c"},
    };
    for (const TCase& c : cases) {
        TPage page;
        page.Parse(c.Markup);
        EXPECT_EQ(page.Show(), c.Nodes) << c.Markup;
    }
    TPage page;
    page.Parse("<more><open>Show</open><close>Hide</close></more>");
    EXPECT_EQ(page.Nodes()[0]->Text2, "Hide");
}

TEST(HelpMarkup, FontsAndLinksOfRuns)
{
    TPage page;
    page.Parse("<text><font name=\"MS Sans Serif\" size=12 color=#0000FF style=\"bold italic\">big"
               "<font size=x style=normal,underline>small</font></font>plain"
               "<href><url>'topic b'</url>go</href></text>");
    ASSERT_EQ(page.Nodes().size(), 5u);
    const TECFont& big = page.Nodes()[1]->Font;
    EXPECT_EQ(big.Name, "MS Sans Serif");
    EXPECT_EQ(big.Size, 12);
    EXPECT_EQ(big.Color, 0x00FF0000u);
    EXPECT_EQ(big.Style, fsBold | fsItalic);
    const TECFont& small = page.Nodes()[2]->Font;
    EXPECT_EQ(small.Name, "MS Sans Serif"); // inherited
    EXPECT_EQ(small.Size, 10);              // not a number
    EXPECT_EQ(small.Style, fsUnderline);
    TECFont base = page.Font();
    base.Defined = 1;
    EXPECT_EQ(page.Nodes()[3]->Font, base);
    EXPECT_EQ(page.Nodes()[3]->Text, "plain");
    EXPECT_EQ(page.Nodes()[4]->Text, "go");
    EXPECT_EQ(page.Nodes()[4]->LinkKind, lkHref);
    EXPECT_EQ(page.Nodes()[4]->LinkTarget, "topic b");
    EXPECT_EQ(page.Nodes()[3]->LinkKind, lkNone);
}

TEST(HelpMarkup, ContainersTopicsPicturesAndEmbeds)
{
    const std::string file = Write("c.xcf",
                                   Container({{"Zeta", "<text>z<embed>alpha</embed></text>"},
                                              {"alpha", "<text>a<image>pic</image><image>\"pic\"</image></text>"},
                                              {"ALPHA", "<text>second of the name</text>"},
                                              {"self", "<text>s<embed>self</embed></text>"}},
                                             {{"PIC", Bmp(5, 3)}}));
    TPage page;
    page.Load(file); // no topics: the first of the sorted table
    EXPECT_EQ(page.Show(), "5:0: | 5:0:a>0 | 30:1: | 30:1:");
    EXPECT_TRUE(page.ContainerMode());
    ASSERT_TRUE(page.Nodes()[2]->Picture);
    EXPECT_EQ(page.Nodes()[2]->Picture->Width(), 5);
    EXPECT_EQ(page.Nodes()[2]->Picture->Height(), 3);
    EXPECT_FALSE(page.Nodes()[3]->Picture); // quotes are part of the name

    page.Load(file, {"zeta", "nothing", "Alpha"});
    EXPECT_EQ(page.Show(), "5:0: | 5:0:z>0 | 5:2: | 5:2:a>2 | 30:3: | 30:3: | 5:0: | 5:0:a>6 | 30:1: | 30:1:");

    // a topic that embeds itself stops at the nesting limit
    page.Load(file, {"self"});
    size_t runs = 0;
    for (const auto& n : page.Nodes()) runs += n->Text == "s";
    EXPECT_EQ(runs, static_cast<size_t>(ECXMLHelp::MaxEmbedDepth + 1));
}

// A container of 65,535 topics in reverse order: the table is sorted, and
// of two entries of one name the first is kept.
TEST(HelpMarkup, AContainerOfManyTopicsInReverseOrder)
{
    std::vector<std::pair<std::string, std::string>> topics;
    for (int i = 65533; i >= 0; --i) {
        char name[8];
        std::snprintf(name, sizeof name, "t%05d", i);
        topics.push_back({name, i == 0 ? "<text>first</text>" : "<text>x</text>"});
    }
    topics.push_back({"T00000", "<text>second</text>"});
    const std::string file = Write("many.xcf", Container(topics, {}));
    TPage page;
    page.Load(file); // no topics: the first of the sorted table
    EXPECT_NE(page.Show().find("first"), std::string::npos) << page.Show();
    page.Load(file, {"T00000", "t65533"});
    EXPECT_NE(page.Show().find("first"), std::string::npos) << page.Show();
    EXPECT_EQ(page.Show().find("second"), std::string::npos) << page.Show();
    EXPECT_NE(page.Show().find(":x>"), std::string::npos) << page.Show();
}

TEST(HelpMarkup, SingleFilesWithPicturesAndEmbeds)
{
    Write("pic.bmp", Bmp(4, 2));
    Write("part.xml", Bytes("<text>embedded</text>"));
    const std::string file = Write("page.xml",
                                   Bytes("<text>x<image>pic.bmp</image><embed>part.xml</embed>"
                                         "<embed>missing.xml</embed></text>"));
    TPage page;
    page.Load(file);
    EXPECT_EQ(page.Show(), "5:0: | 5:0:x>0 | 30:1: | 5:2: | 5:2:embedded>3");
    ASSERT_TRUE(page.Nodes()[2]->Picture);
    EXPECT_EQ(page.Nodes()[2]->Picture->Width(), 4);
    page.Load(Write("page.txt", Bytes("<text>x</text>")));
    EXPECT_TRUE(page.Nodes().empty());
    page.Load((Folder() / "absent.xml").string());
    EXPECT_TRUE(page.Nodes().empty());
}

TEST(HelpMarkup, DamagedContainersGiveWhatTheyHoldWhole)
{
    const std::vector<uint8_t> good =
        Container({{"a", "<text>one</text>"}, {"b", "<text>two</text>"}}, {{"p", Bmp(2, 2)}});
    // an embedded topic without its marker ends the stretch that embeds it
    std::vector<uint8_t> unmarked = Container({{"a", "<text>x<embed>b</embed>y</text>"}, {"b", "<text>b</text>"}});
    // topic b's offset: after the marker, the count and entry a (2 + 1 + 4 bytes), and b's name
    const size_t bOffset = unmarked[13] | unmarked[14] << 8 | unmarked[15] << 16;
    unmarked[bOffset] = 0x00;
    TPage page;
    page.Load(Write("unmarked.xcf", unmarked), {"a"});
    EXPECT_EQ(page.Show(), "5:0: | 5:0:x>0");

    std::vector<uint8_t> wrong = good;
    wrong[0] = 0xF1;
    page.Load(Write("wrong.xcf", wrong));
    EXPECT_TRUE(page.Nodes().empty());

    // Mutations: every page builds without a fault, whatever the bytes say.
    std::mt19937 random(72);
    const int rounds = CvTest::Rounds(300);
    const std::string path = (Folder() / "mutated.xcf").string();
    for (int r = 0; r < rounds; ++r) {
        std::vector<uint8_t> f = good;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int c = 0; c < changes; ++c) {
            const size_t at = random() % f.size();
            switch (random() % 3) {
            case 0: f[at] = static_cast<uint8_t>(random()); break;
            case 1: f.resize(at); break;
            default: f.insert(f.begin() + static_cast<long>(at), {0xFF, 0xFF, 0xFF, 0x7F}); break;
            }
            if (f.empty()) f.push_back(0xF0);
        }
        Write("mutated.xcf", f);
        page.Load(path, r % 2 ? std::vector<std::string>{"a", "b"} : std::vector<std::string>{});
        EXPECT_LE(page.MaxDepth(), static_cast<int32_t>(f.size()));
    }
}

} // namespace HelpMarkupTestCases
