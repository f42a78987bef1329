// The element-name table and the lexer that turns a document into tag records.

#include "score/exchange/MusicXMLTokenizer.h"
#include "score/exchange/MusicXMLNames.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace CvTypes;

namespace MusicXMLTokenizerTestCases {

namespace {

TCvTagArray Tokenize(const std::vector<uint8_t>& Bytes)
{
    TMemoryStream stream(Bytes);
    return TokenizeMusicXML(stream);
}

TCvTagArray Tokenize(const std::string& Text) { return Tokenize(std::vector<uint8_t>(Text.begin(), Text.end())); }

// "level:name=text" per record, attributes marked with "@", joined by " | ".
std::string Flat(const TCvTagArray& Doc)
{
    std::string out;
    for (const TCvTag& tag : Doc.Tags) {
        if (!out.empty()) out += " | ";
        out += std::to_string(tag.Level) + ":" + (tag.IsAttribute ? "@" : "") + tag.Name;
        if (!tag.Text.empty()) out += "=" + tag.Text;
    }
    return out;
}

} // namespace

TEST(MusicXMLNames, TableAndLookup)
{
    EXPECT_STREQ(MusicXMLNames[xnWork], "work");
    EXPECT_STREQ(MusicXMLNames[xnNote], "note");
    EXPECT_STREQ(MusicXMLNames[xnTuningStep], "tuning-step");
    EXPECT_STREQ(MusicXMLNames[xnMP], "mp");
    EXPECT_STREQ(MusicXMLNames[xnOrientation], "orientation");
    EXPECT_EQ(xnFontSize + 1, MusicXMLNameCount);

    const struct {
        const char* Name;
        int Code;
    } cases[] = {
        {"note", xnNote + 1},
        {" Note\t", xnNote + 1}, // trimmed, any case
        {"SCORE-PART", xnScorePart + 1},
        {"notehead", 0},        // only begins with a name
        {"instrument-name", 0}, // the writer's own names are not looked up
        {"steal-time-previous", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(LookupName(c.Name), c.Code) << '"' << c.Name << '"';

    for (int ticks = 2; ticks <= 2048; ticks *= 2) EXPECT_EQ(NoteTypeTicks(NoteTypeName(ticks)), ticks) << ticks;
    EXPECT_STREQ(NoteTypeName(16), "32nd");
    EXPECT_EQ(NoteTypeTicks("32th"), 16);
    EXPECT_EQ(NoteTypeName(96), nullptr);
    EXPECT_EQ(NoteTypeTicks("512th"), 0);
}

TEST(MusicXMLTokenizer, RecordsAndLevels)
{
    const struct {
        const char* Document;
        const char* Records;
    } cases[] = {
        // Elements, attributes one level down, empty elements, text of leaves.
        {R"(<?xml version="1.0"?><a><b/><c d="1"><e>v w</e></c></a>)", "0:?xml | 0:a | 1:b | 1:c | 2:@d=1 | 2:e=v w"},
        // References decoded; unknown ones stay as written.
        {"<a>x &lt;&amp;&gt;&quot;&apos; &#65;&#x42;&#0; &nbsp; y</a>", "0:a=x <&>\"' AB&#0; &nbsp; y"},
        // Single and double quotes, blanks around "=", whitespace in values.
        {"<a p='1' q = \"2 'x'\" r='a\tb'/>", "0:a | 1:@p=1 | 1:@q=2 'x' | 1:@r=a b"},
        // Comments (with blanks and markup), CDATA, processing instructions.
        {"<a><!-- <b> c --><?pi x y?><![CDATA[<x> & y]]><c/></a>", "0:a=<x> & y | 1:c"},
        // A DOCTYPE with an internal subset that holds ">" and "]".
        {R"(<?xml version="1.0"?><!DOCTYPE s PUBLIC "-//X//Y" "u" [ <!ENTITY e "a>b"> <!-- ] --> ]><s/>)",
         "0:?xml | 0:s"},
        // CR, LF and TAB leave texts; blanks stay.
        {"<a> x\r\n\ty </a>", "0:a= xy "},
        // A ">" inside a quoted value does not end the tag.
        {R"(<a p="1>2">t</a>)", "0:a=t | 1:@p=1>2"},
        // A closing tag closes what was opened inside its element; one that
        // matches nothing closes the innermost.
        {"<a><b><c></b><d/></x><e/></a>", "0:a | 1:b | 2:c | 1:d | 0:e"},
        // A document cut short keeps what it read.
        {"<a><b>te", "0:a | 1:b=te"},
    };
    for (const auto& c : cases) EXPECT_EQ(Flat(Tokenize(std::string(c.Document))), c.Records) << c.Document;
    EXPECT_EQ(Tokenize(std::string("<a><b><c/></b></a>")).MaxDepth, 2);
    EXPECT_TRUE(Tokenize(std::string()).Tags.empty());

    // Each record knows the line its markup starts on, also in UTF-16.
    const std::string lines =
        "<?xml version=\"1.0\"?>\n<a>\n<!-- x\n -->\n<b\n c=\"1\n\"\n d='2'>t\nu</b><e/>\n\n<f/></a>";
    std::vector<uint8_t> utf16 = {0xFF, 0xFE};
    for (char c : lines) utf16.insert(utf16.end(), {static_cast<uint8_t>(c), 0});
    for (const TCvTagArray& doc : {Tokenize(lines), Tokenize(utf16)}) {
        std::string found;
        for (const TCvTag& tag : doc.Tags) found += tag.Name + ":" + std::to_string(tag.Line) + " ";
        EXPECT_EQ(found, "?xml:1 a:2 b:5 c:6 d:8 e:9 f:11 ");
    }
}

TEST(MusicXMLTokenizer, Encodings)
{
    const std::string ascii = "<?xml version=\"1.0\"?><a>x</a>";
    auto utf16 = [&](bool bigEndian) {
        std::vector<uint8_t> bytes = bigEndian ? std::vector<uint8_t>{0xFE, 0xFF} : std::vector<uint8_t>{0xFF, 0xFE};
        for (char c : ascii) {
            bytes.push_back(bigEndian ? 0 : static_cast<uint8_t>(c));
            bytes.push_back(bigEndian ? static_cast<uint8_t>(c) : 0);
        }
        return bytes;
    };
    EXPECT_EQ(Flat(Tokenize(utf16(false))), "0:?xml | 0:a=x");
    EXPECT_EQ(Flat(Tokenize(utf16(true))), "0:?xml | 0:a=x");
    // UTF-16 with a character beyond Latin-1 and a surrogate pair.
    std::vector<uint8_t> wide = {0xFF, 0xFE, '<',  0,   'a', 0,   '>', 0,   0xAC, 0x20, 0x3D,
                                 0xD8, 0x00, 0xDE, '<', 0,   '/', 0,   'a', 0,    '>',  0};
    EXPECT_EQ(Tokenize(wide).Tags.at(0).Text, "\xE2\x82\xAC\xF0\x9F\x98\x80");

    const struct {
        std::string Bytes;
        std::string Text; // UTF-8
    } cases[] = {
        {"\xEF\xBB\xBF<a>\xC3\xA9</a>", "\xC3\xA9"},                                            // UTF-8 with its mark
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9\x80</a>", "\xC3\xA9\xC2\x80"}, // Latin-1
        {"<?xml version='1.0' encoding='windows-1252'?><a>\x80</a>", "\xE2\x82\xAC"},
        {"<a>\xE9t\xC3\xA9</a>", "\xC3\xA9t\xC3\xA9"}, // a stray byte in UTF-8 taken as windows-1252
    };
    for (const auto& c : cases) {
        const TCvTagArray doc = Tokenize(c.Bytes);
        ASSERT_FALSE(doc.Tags.empty()) << c.Bytes;
        EXPECT_EQ(doc.Tags.back().Text, c.Text) << c.Bytes;
    }
}

TEST(MusicXMLTokenizer, TheStreamHandsOutEachTagWhole)
{
    // Each tag as the stream hands it out, the ones before released, against
    // the whole document read at once: the same tags, each text complete,
    // but for the containers handed out at their start, whose text (the
    // space between their children) stops there.
    auto check = [](const std::vector<uint8_t>& Bytes, const std::string& Name) {
        TMemoryStream whole(Bytes);
        const TCvTagArray doc = TokenizeMusicXML(whole);
        TMemoryStream stream(Bytes);
        TCvTagStream tags(stream);
        size_t i = 0;
        for (; tags.Has(i); ++i) {
            const TCvTag tag = tags[i];
            tags.Release(i);
            ASSERT_LT(i, doc.Tags.size()) << Name;
            const TCvTag& expected = doc.Tags[i];
            EXPECT_EQ(tag.Name, expected.Name) << Name << " #" << i;
            EXPECT_EQ(tag.Level, expected.Level) << Name << " #" << i;
            EXPECT_EQ(tag.IsAttribute, expected.IsAttribute) << Name << " #" << i;
            if (!tag.IsAttribute && (tag.Name == "part" || tag.Name == "score-partwise"))
                EXPECT_EQ(expected.Text.compare(0, tag.Text.size(), tag.Text), 0) << Name << " #" << i;
            else
                EXPECT_EQ(tag.Text, expected.Text) << Name << " #" << i << " " << tag.Name;
        }
        EXPECT_EQ(i, doc.Tags.size()) << Name;
        EXPECT_FALSE(tags.Has(0)) << Name; // released
    };
    const char* documents[] = {
        // Text after children, in leaves and containers.
        "<?xml version='1.0'?><score-partwise> <part id='P1'> a<measure>b<note>c<d/>e</note>f</measure> g</part>"
        "<part id='P2'><measure/></part></score-partwise>",
        // Closing tags that close more than one element or none; a document cut short.
        "<a><b><c>x</b>y<d/></x>z<e>w</a>",
        "<score-partwise><part><measure><note>te",
        // CDATA and references in the text of an element that closes late.
        "<a><b>1<![CDATA[<2>]]>&amp;<c/>3</b></a>",
    };
    for (const char* d : documents) check(std::vector<uint8_t>(d, d + std::char_traits<char>::length(d)), d);
    // Many more tags than the stream keeps in one block, inside elements
    // that stay open across blocks while the tags before are released.
    std::string many = "<?xml version='1.0'?><score-partwise><part id='P1'><measure>";
    for (int k = 0; k < 700; ++k)
        many += "<note n='" + std::to_string(k) + "'><pitch>" + std::to_string(k) + "</pitch></note>";
    many += "end</measure></part></score-partwise>";
    check(std::vector<uint8_t>(many.begin(), many.end()), "700 notes");

    const std::filesystem::path folder = CvTest::CorpusFolder() / "musicxml";
    CV_NEED_CORPUS(folder);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".xml" && entry.path().extension() != ".musicxml") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        check(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), entry.path().filename().string());
        ++files;
    }
    EXPECT_GT(files, 50);
}

} // namespace MusicXMLTokenizerTestCases
