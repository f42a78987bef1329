/*
 * Puts exact bytes on disk, reads and changes them through TIniFile, and compares the values
 * returned and the bytes left behind. Put and Get bypass the class under test, so line endings and
 * encodings are checked as they really are. Several tests keep a TIniFile alive while Put or a
 * second object changes the file, because a read has to give what is on disk now. The rest deal
 * with writes that fail, limits on counts and file size, and how often the key index is built.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace IniFileTestCases {

namespace fs = std::filesystem;

namespace {

// Gives each test a path of its own with no file there at the start. Put replaces the whole file,
// and Get returns its bytes unchanged.
class IniFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::path dir = fs::path(CV_TEST_OUTPUT_DIR) / "ini";
        fs::create_directories(dir);
        // Named after the running test, so that no two tests of this fixture share a file.
        FName =
            (dir / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".ini")).string();
        // Clears what an earlier run left; EncodingsAndMissingFiles relies on the file not being
        // there.
        fs::remove(FName);
    }
    // Binary mode keeps the line endings as given. The temporary stream closes at the end of the
    // statement, so the file is complete before the next read.
    void Put(const std::string& text) const { std::ofstream(FName, std::ios::binary) << text; }
    std::string Get() const
    {
        std::ifstream in(FName, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string FName;
};

} // namespace

TEST_F(IniFile, ReadsWindowsProfileSyntax)
{
    Put("; settings\r\n"
        "orphan=1\r\n"
        "[Main]\r\n"
        "  Width = 640  \r\n"
        "Title=\" padded \"\r\n"
        "Quote='x'\r\n"
        "Half=\"x\r\n"
        "Empty=\r\n"
        "not a key\r\n"
        "; Width=1\r\n"
        "Width=999\r\n"
        "[ Other ]junk\r\n"
        "a=b=c\r\n"
        "[main]\r\n"
        "Height=5\r\n");
    TIniFile ini(FName);
    // Names match in any case, blanks around key and value are dropped, and the first of two equal
    // keys wins: 640, not 999.
    EXPECT_EQ(ini.ReadString("MAIN", "width", "?"), "640");
    EXPECT_EQ(ini.ReadString("Main", "Title", "?"), " padded ");
    EXPECT_EQ(ini.ReadString("Main", "Quote", "?"), "x");
    // Quotes come off only as a matching pair, so a single one stays part of the value.
    EXPECT_EQ(ini.ReadString("Main", "Half", "?"), "\"x");
    EXPECT_EQ(ini.ReadString("Main", "Empty", "?"), "");
    EXPECT_EQ(ini.ReadString("Main", "not a key", "?"), "?");
    // The section name is trimmed and the text after the bracket ignored; the line splits at its
    // first equals sign, leaving b=c as the value.
    EXPECT_EQ(ini.ReadString("other", "A", "?"), "b=c");
    EXPECT_EQ(ini.ReadString("Main", "Height", "?"), "?"); // a repeated section is shadowed
    EXPECT_EQ(ini.ReadString("", "orphan", "?"), "?");
    EXPECT_TRUE(ini.ValueExists("main", "EMPTY"));
    EXPECT_FALSE(ini.ValueExists("main", "; Width"));

    TStringList list;
    ini.ReadSection("Main", list);
    // The listing keeps both Width lines, although a read by name reaches only the first.
    EXPECT_EQ(list.Text(), "Width\r\nTitle\r\nQuote\r\nHalf\r\nEmpty\r\nWidth\r\n");
    ini.ReadSections(list);
    // The list is replaced, not added to, and the repeated [main] is not listed again.
    EXPECT_EQ(list.Text(), "Main\r\nOther\r\n");
    ini.ReadSectionValues("other", list);
    EXPECT_EQ(list.Text(), "a=b=c\r\n");
}

TEST_F(IniFile, TypedValues)
{
    Put("[T]\nDec=-42\nHex=0x1F\nDollar=$FFFFFFFF\nBig=2147483648\nMin=-2147483648\nBad=12a\nSpace=\" 7\"\nTrail=\"7 "
        "\"\n"
        "On=1\nOther=5\nOff=0\nWord=yes\nF=2.5\nComma=2,5\nExp=1E-3\nFBad=2.5.1\n");
    TIniFile ini(FName);
    struct IntCase {
        const char* key;
        int expect;
    };
    // Text that is no valid integer gives the default 77. Dollar has all 32 bits set and reads as
    // -1, while Big is one above the largest int and fails. The quotes keep the blanks in Space
    // and Trail: one in front is accepted, one behind is not.
    for (IntCase c : {IntCase{"Dec", -42},
                      {"Hex", 31},
                      {"Dollar", -1},
                      {"Big", 77},
                      {"Min", INT32_MIN},
                      {"Bad", 77},
                      {"Space", 7},
                      {"Trail", 77},
                      {"Missing", 77}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.ReadInteger("T", c.key, 77), c.expect);
    }
    EXPECT_TRUE(ini.ReadBool("T", "On", false));
    EXPECT_TRUE(ini.ReadBool("T", "Other", false));
    EXPECT_FALSE(ini.ReadBool("T", "Off", true));
    // A word is no number, so the default comes back; both defaults are tried to show that the
    // text itself decides nothing.
    EXPECT_TRUE(ini.ReadBool("T", "Word", true));
    EXPECT_FALSE(ini.ReadBool("T", "Word", false));
    EXPECT_EQ(ini.ReadFloat("T", "F", 0), 2.5);
    EXPECT_EQ(ini.ReadFloat("T", "Comma", 0), 2.5);
    EXPECT_EQ(ini.ReadFloat("T", "Exp", 0), 0.001);
    EXPECT_EQ(ini.ReadFloat("T", "FBad", -1), -1);

    // Each double has to survive the way through text exactly, down to the smallest one, 5e-324.
    // The default 7 is not among the values, so a failed read would show. As -0.0 equals 0.0, its
    // sign is not checked.
    for (double d : {0.1, 1.0 / 3.0, -1e300, 5e-324, 254.0 / 96.0, 1e20, -0.0}) {
        ini.WriteFloat("F", "v", d);
        EXPECT_EQ(ini.ReadFloat("F", "v", 7), d);
    }
    ini.WriteFloat("F", "v", 0.1);
    EXPECT_EQ(ini.ReadString("F", "v", ""), "0.1");
    ini.WriteFloat("F", "v", INFINITY);
    EXPECT_EQ(ini.ReadFloat("F", "v", 0), INFINITY);
    // The comma operator writes before it reads, and isnan is needed because NaN never equals
    // itself.
    EXPECT_TRUE(std::isnan((ini.WriteFloat("F", "v", NAN), ini.ReadFloat("F", "v", 0))));
    ini.WriteBool("F", "b", true);
    ini.WriteInteger("F", "i", -5);
    EXPECT_EQ(ini.ReadString("F", "b", ""), "1");
    EXPECT_EQ(ini.ReadInteger("F", "i", 0), -5);
}

TEST_F(IniFile, WritesInPlaceKeepingCommentsAndUnknownLines)
{
    Put("; head\n[A]\nKey = old ; not a comment\n# odd line\n\n[B]\nx=1\n");
    TIniFile ini(FName);
    ini.WriteString("a", "KEY", "new");
    ini.WriteString("A", "Added", " spaced ");
    ini.WriteString("C", "k", "v");
    // The changed key stays on its line with the file's spelling, Key, and loses the blanks around
    // the equals sign. The text after the semicolon was part of the old value and goes with it.
    // Added goes in before the blank line that ends [A], and a new section gets a blank line in
    // front.
    EXPECT_EQ(Get(), "; head\n[A]\nKey=new\n# odd line\nAdded= spaced \n\n[B]\nx=1\n\n[C]\nk=v\n");
    EXPECT_EQ(ini.ReadString("A", "Added", ""), "spaced");

    ini.DeleteKey("B", "X");
    ini.EraseSection("a");
    // Line breaks in names and values become blanks, and the one at the end of the key is dropped.
    // Written as they are, they would split the entry over several lines.
    ini.WriteString("Line\nBreak", "k\r", "one\ntwo");
    EXPECT_EQ(Get(), "; head\n[B]\n\n[C]\nk=v\n\n[Line Break]\nk=one two\n");
    EXPECT_FALSE(ini.SectionExists("B")); // no keys left
    EXPECT_TRUE(ini.SectionExists("c"));
    ini.AddSection("Empty");
    TStringList sections;
    ini.ReadSections(sections);
    // ReadSections still lists B, whose header remains, though SectionExists denies it. B, C and
    // Line Break come first, so Empty is at 3.
    EXPECT_EQ(sections.IndexOf("empty"), 3);
}

TEST_F(IniFile, EncodingsAndMissingFiles)
{
    TIniFile missing(FName);
    EXPECT_EQ(missing.ReadString("S", "K", "def"), "def");
    EXPECT_FALSE(fs::exists(FName));
    // The first write creates the file, with CRLF line endings and no byte order mark.
    missing.WriteString("S", "Name", "Größe");
    EXPECT_EQ(Get(), "[S]\r\nName=Größe\r\n");

    Put("\xEF\xBB\xBF[S]\r\nName=Größe\r\n");
    TIniFile bom(FName);
    EXPECT_EQ(bom.ReadString("s", "name", ""), "Größe");
    bom.WriteString("S", "K", "1");
    // A byte order mark already in the file is kept, and the new line takes over its CRLF ending.
    EXPECT_EQ(Get(), "\xEF\xBB\xBF[S]\r\nName=Größe\r\nK=1\r\n");

    // The bytes F6 and DF are not valid UTF-8 here, so the text is read as Windows-1252. The e is
    // written as \x65 because a plain e after \xDF would be taken as another hex digit.
    Put("[S]\r\nName=Gr\xF6\xDF\x65\r\n"); // Windows-1252
    TIniFile ansi(FName);
    EXPECT_EQ(ansi.ReadString("S", "Name", ""), "Größe");
    // Writing back without any change still turns the text into UTF-8.
    ansi.UpdateFile();
    EXPECT_EQ(Get(), "[S]\r\nName=Größe\r\n");
}

TEST_F(IniFile, SeesChangesOnDiskAndSurvivesFailedWrites)
{
    Put("[S]\nA=1\n");
    TIniFile one(FName), two(FName);
    one.WriteString("S", "B", "2");
    // The second object was created before this write and must still see it. Its own write below
    // must then keep B, or the change made through the first object would be lost.
    EXPECT_EQ(two.ReadString("S", "B", ""), "2");
    two.WriteString("S", "C", "3");
    EXPECT_EQ(one.ReadString("S", "C", ""), "3");
    EXPECT_EQ(Get(), "[S]\nA=1\nB=2\nC=3\n");

    // A file that cannot be read is never replaced.
    fs::path folder = fs::path(FName + ".d");
    fs::create_directories(folder);
    // A folder stands where the file should be: reading falls back to the default, writing raises.
    TIniFile unreadable(folder.string());
    EXPECT_EQ(unreadable.ReadString("S", "A", "def"), "def");
    EXPECT_THROW(unreadable.WriteString("S", "A", "x"), Exception);
    EXPECT_TRUE(fs::is_directory(folder));

    // A write that fails leaves the object as the file is.
    TIniFile nowhere((folder / "missing" / "x.ini").string());
    EXPECT_THROW(nowhere.WriteString("S", "A", "x"), Exception);
    EXPECT_FALSE(nowhere.ValueExists("S", "A"));
}

TEST_F(IniFile, ListCountsAreBoundedByTheEntriesPresent)
{
    // The smallest list file that used to run for hours: a count and no entries.
    Put("[Chords]\nChordMax=2147483647\n");
    TIniFile ini(FName);
    // ChordMax itself begins with the prefix Chord, but Max is no index, so it does not count as
    // an entry.
    EXPECT_EQ(ini.ReadCount("Chords", "ChordMax", "Chord"), 0);
    // The result is the smallest of the stored count, the highest usable index plus one, and
    // 65535. With Max=9 and entries I0 and I1 it is 2; with Max=8 and entries I0 and I7 it is 8.
    // An index with a leading zero such as I07 does not count.
    const struct {
        const char* Text;
        int Count;
    } cases[] = {
        {"[L]\nMax=2\nI0=a\nI1=b\nI2=c\n", 2},                               // a count below the entries stays
        {"[L]\nMax=9\nI0=a\nI1=b\n", 2},                                     // up to the last entry present
        {"[L]\nMax=8\nI0=a\nI7=b\n", 8},                                     // gaps are read over
        {"[L]\nMax=8\ni7=b\nI9=c\nIx=d\nI07=e\n", 8},                        // case-folded; no entry past the count
        {"[L]\nMax=8\nI07=a\nI5x=b\nI=c\nJ6=d\n", 0},                        // no such index as the entries are read
        {"[L]\nMax=2147483647\nI65534=a\nI65535=b\nI2147483646=c\n", 65535}, // at most a list's entries
        {"[L]\nMax=-5\nI0=a\n", 0},                                          // never below 0
        {"[L]\nMax=x\nI0=a\n", 0},                                           // no number
        {"[l]\nMax=4\nI2=a\n[L]\nI3=b\n", 3},                                // a repeated section is shadowed
        {"[Other]\nMax=4\n", 0},
    };
    for (const auto& c : cases) {
        Put(c.Text);
        EXPECT_EQ(TIniFile(FName).ReadCount("L", "Max", "I"), c.Count) << c.Text;
    }
}

TEST_F(IniFile, KeysAreFoundAfterEveryKindOfChange)
{
    Put("[A]\nk1=1\nK2=2\n[B]\nk1=b\n[a]\nk3=shadowed\n");
    TIniFile ini(FName);
    EXPECT_EQ(ini.ReadString("a", "K1", ""), "1");
    EXPECT_EQ(ini.ReadString("A", "k3", "?"), "?");
    // The new key goes into the first [A], the section that reads use, and leaves the later [a] as
    // it is.
    ini.WriteString("A", "k3", "3");
    EXPECT_EQ(ini.ReadString("A", "K3", ""), "3");
    ini.DeleteKey("A", "k1");
    EXPECT_EQ(ini.ReadString("A", "k1", "?"), "?");
    EXPECT_EQ(ini.ReadString("A", "k2", ""), "2");
    EXPECT_EQ(ini.ReadString("B", "k1", ""), "b");
    ini.EraseSection("A");
    // With the first [A] gone, the one that was shadowed is read.
    EXPECT_EQ(ini.ReadString("A", "k2", "?"), "?");
    EXPECT_EQ(ini.ReadString("A", "k3", "?"), "?");
    EXPECT_EQ(ini.ReadString("B", "K1", ""), "b");
    // The file changes behind the object, so its text and its index both have to be renewed before
    // the next read.
    Put("[A]\nk1=from disk\n");
    EXPECT_EQ(ini.ReadString("A", "k1", ""), "from disk");
    EXPECT_EQ(ini.ReadCount("A", "k1", "k"), 0);
}

// With a failure handler a write that fails keeps the value for the run and
// hands the failure over (the path and the system's reason), raising nothing.
TEST_F(IniFile, AFailureHandlerKeepsTheValueAndTellsWhy)
{
    Put("plain file");
    const std::string below = FName + "/Settings.ini"; // a folder on the way that is a plain file
    TIniFile ini(below);
    std::vector<std::string> failures;
    // The handler runs once for each write that fails, so the two writes below leave two messages.
    ini.SetOnWriteFailure([&](const Exception& e) { failures.push_back(e.Message()); });
    EXPECT_NO_THROW(ini.WriteInteger("Tools", "AddState", 1));
    EXPECT_NO_THROW(ini.WriteString("Tools", "Language", "DEU"));
    EXPECT_EQ(ini.ReadInteger("Tools", "AddState", 0), 1);
    EXPECT_EQ(ini.ReadString("Tools", "Language", ""), "DEU");
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0], "Cannot save \"" + below + "\": " + std::strerror(ENOTDIR));
    EXPECT_EQ(Get(), "plain file");
    // A change that changes nothing writes nothing and reports nothing.
    ini.WriteInteger("Tools", "AddState", 1);
    EXPECT_EQ(failures.size(), 2u);
}

// The keys are indexed once per reading and per change, not scanned per read:
// a file of many keys reads each of them with one index.
TEST_F(IniFile, ManyKeysAreIndexedOnceForAllReads)
{
    std::string text;
    for (int s = 0; s < 40; ++s) {
        text += "[S" + std::to_string(s) + "]\nMax=1000\n";
        // Each value holds its section and key number, 3007 for Key7 in S3, so an entry taken from
        // a wrong place would show.
        for (int k = 0; k < 250; ++k) text += "Key" + std::to_string(k) + "=" + std::to_string(s * 1000 + k) + "\n";
    }
    Put(text);
    TIniFile ini(FName);
    // Opening the file builds no index; the first lookup does.
    EXPECT_EQ(ini.IndexBuilds(), 0);
    auto readAll = [&] {
        for (int s = 0; s < 40; ++s) {
            const std::string section = "s" + std::to_string(s);
            // Max says 1000, but the entries end at Key249, so the count is 250.
            ASSERT_EQ(ini.ReadCount(section, "MAX", "key"), 250);
            for (int k = 0; k < 250; ++k)
                ASSERT_EQ(ini.ReadInteger(section, "key" + std::to_string(k), -1), s * 1000 + k);
        }
    };
    readAll();
    EXPECT_EQ(ini.IndexBuilds(), 1);
    ini.WriteString("S0", "Key0", "0");
    readAll();
    EXPECT_EQ(ini.IndexBuilds(), 1); // a write that changes nothing keeps the index
    // The blank at the end makes the stored text different, so this counts as a change and the
    // index is built anew. Reading trims the blank, so readAll still finds 39249.
    ini.WriteString("S39", "Key249", "39249 ");
    readAll();
    EXPECT_EQ(ini.IndexBuilds(), 2);
}

TEST_F(IniFile, AFileAboveTheSizeLimitIsNotReadNorReplaced)
{
    std::string text = "[S]\nA=1\n";
    // One byte above the limit. The text starts with a valid A=1, so a read that ignored the limit
    // would return 1 and not the default.
    text.resize(TIniFile::MaxFileSize + 1, ';');
    Put(text);
    TIniFile ini(FName);
    EXPECT_NE(ini.ReadError().find(FName), std::string::npos);
    EXPECT_EQ(ini.ReadString("S", "A", "def"), "def");
    EXPECT_THROW(ini.WriteString("S", "A", "2"), Exception);
    EXPECT_EQ(fs::file_size(FName), TIniFile::MaxFileSize + 1);
    // Once the file is small again it reads.
    Put("[S]\nA=1\n");
    // The same object recovers without being created again, and its error text is cleared.
    EXPECT_EQ(ini.ReadString("S", "A", "def"), "1");
    EXPECT_EQ(ini.ReadError(), "");
}

} // namespace IniFileTestCases
