/*
 * Checks the parser that turns the text form of a language file into the same TLanguageForm values
 * the binary writer takes. Sources are UTF-8, and the parsed texts are in the code page of the
 * language. One test reads each kind of line, one checks the code pages, and one goes through
 * faulty sources and compares the whole message with its file name and line.
 */
#include "controls/LanguageSource.h"

#include <gtest/gtest.h>

namespace LanguageSourceTestCases {

TEST(LanguageSource, ReadsFormsEntriesListsFontsAndMessages)
{
    // The source mixes both line endings, blank lines, indents and a comment within a list, none
    // of which may show in the result. C3 9F is the UTF-8 form of the letter that becomes the
    // single byte DF in Windows-1252.
    const std::string source = "# comment\r\n"
                               "\n"
                               "[FAboutModule]\n"
                               "  BBClose.Caption = \"Schlie\xC3\x9F"
                               "en\"\n"
                               "CBStyle.Items = {\n"
                               "    \"Normal\"\n"
                               "    # a comment inside the list\n"
                               "    \"Say \\\"hi\\\"\\n\\tand \\\\ go\"\n"
                               "}\n"
                               "Empty.Items = {\n"
                               "}\n"
                               "LTitle.Font = font( \"Arial\" , 204, 10 )\n"
                               "message 0 = \"First\"\n"
                               "message 1 = \"\"\n"
                               "[F2]\n";
    std::vector<TLanguageForm> forms = ParseLanguageSource(source, "DEU.txt");
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(forms[0].Name, "FAboutModule");
    const std::vector<TLanguageEntry> entries = {
        {"BBClose.Caption",
         std::string("Schlie\xDF"
                     "en")}, // Windows-1252
        {"CBStyle.Items", std::vector<std::string>{"Normal", "Say \"hi\"\n\tand \\ go"}},
        {"Empty.Items", std::vector<std::string>{}},
        {"LTitle.Font", TLanguageFont{"Arial", 204, 10}},
    };
    EXPECT_EQ(forms[0].Entries, entries);
    // The empty message keeps its place, as messages are found by number.
    EXPECT_EQ(forms[0].Messages, (std::vector<std::string>{"First", ""}));
    EXPECT_EQ(forms[1].Name, "F2");
    EXPECT_TRUE(forms[1].Entries.empty());
}

TEST(LanguageSource, TextsTakeTheCodePageOfTheLanguage)
{
    // The case of the code does not matter, but the whole code must match: "RUSX" and the empty
    // code fall back to 1252.
    struct {
        const char* Code;
        int CodePage;
    } codes[] = {{"RUS", 1251}, {"ukr", 1251}, {"ENU", 1252}, {"DEU", 1252}, {"RUSX", 1252}, {"", 1252}};
    for (const auto& c : codes) EXPECT_EQ(LanguageCodePage(c.Code), c.CodePage) << c.Code;
    // D0 96 and D1 91 become C6 and B8 in Windows-1251, and D0 87 becomes AF. The last line has no
    // line end and still counts.
    const std::vector<TLanguageForm> forms =
        ParseLanguageSource("[F]\nA.Caption = \"\xD0\x96\xD1\x91\"\nmessage 0 = \"\xD0\x87\"", "RUS.txt", 1251);
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0].Entries[0].Value, TLanguageValue(std::string("\xC6\xB8")));
    EXPECT_EQ(forms[0].Messages[0], "\xAF");
}

TEST(LanguageSource, FaultsNameTheLine)
{
    struct TCase {
        const char* Source;
        const char* Message;
    } cases[] = {
        {"A.Caption = \"x\"", "S.txt:1: an entry before the first [form]"},
        {"[F]\n[F]", "S.txt:2: form \"F\" given twice"},
        {"[]", "S.txt:1: a form line is [Name]"},
        {"[F]\nA.Caption \"x\"", "S.txt:2: an entry line is: Path = value"},
        {"[F]\nA Caption = \"x\"", "S.txt:2: a path without spaces or quotes"},
        {"[F]\nA.Caption = x", "S.txt:2: a text in double quotes expected"},
        {"[F]\nA.Caption = \"x", "S.txt:2: a text without its closing quote"},
        {"[F]\nA.Caption = \"x\" y", "S.txt:2: unexpected text after the value"},
        {"[F]\nA.Caption = \"\\q\"", "S.txt:2: unknown escape \\q"},
        {"[F]\nA.Caption = \"\xD0\x96\"", "S.txt:2: a text with characters outside Windows-1252"},
        {"RUS:[F]\nA.Caption = \"\xC3\xA9\"", "S.txt:2: a text with characters outside Windows-1251"},
        {"[F]\nA.Items = {\n\"a\"\n", "S.txt:2: a list without its closing }"},
        {"[F]\nA.Font = font(\"Arial\", 256, 8)", "S.txt:2: a number up to 255 expected"},
        {"[F]\nA.Font = font(\"Arial\" 0, 8)", "S.txt:2: ',' expected"},
        {"[F]\nmessage 1 = \"x\"", "S.txt:2: the next message of this form is number 0"},
        {"[F]\nmessage 0 \"x\"", "S.txt:2: a message line is: message N = \"text\""},
    };
    for (const TCase& c : cases) {
        try {
            // "RUS:" before the source: a Russian one.
            const std::string source = c.Source;
            const bool russian = source.compare(0, 4, "RUS:") == 0;
            ParseLanguageSource(russian ? source.substr(4) : source, "S.txt", russian ? 1251 : 1252);
            // Reached only when the parser accepted the source. The failure is recorded and the
            // remaining cases still run.
            ADD_FAILURE() << c.Source;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), c.Message) << c.Source;
        }
    }
}

} // namespace LanguageSourceTestCases
