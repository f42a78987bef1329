// The instrument plug-in list and its file "VST.ini": what reads back as
// written (commas, percent signs, blanks, quotes, missing plug-ins), how
// hand-written values read, and when the list counts as modified.

#include "libraries/VST.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace VSTListTestCases {

namespace {

// Each test works in a folder named after itself and emptied on construction, so a VST.ini left by
// an earlier run can't slip into the result. A test that needs an existing file writes it with
// WriteFile or lets a list save it first.
class VSTList : public ::testing::Test {
protected:
    VSTList()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        FFolder = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "vst-list" / info->name();
        std::filesystem::remove_all(FFolder);
        std::filesystem::create_directories(FFolder);
    }
    std::string File() const { return (FFolder / "VST.ini").string(); }
    // Only these URIs count as installed.
    std::function<bool(const std::string&)> Installed() const
    {
        // The predicate holds a pointer to the fixture and looks up FInstalled at each call. Lists
        // that keep it must therefore not outlive the fixture; here they are locals of the test
        // bodies.
        return [this](const std::string& Uri) { return FInstalled.count(Uri) > 0; };
    }
    std::string FileText() const
    {
        std::ifstream in(File());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The temporary stream is flushed and closed at the end of the statement, so the text is on
    // disk before a following Load.
    void WriteFile(const std::string& Text) const { std::ofstream(File()) << Text; }

    std::filesystem::path FFolder;
    std::set<std::string> FInstalled{"urn:piano", "http://example.org/a,b", "urn:organ"};
};

TEST_F(VSTList, EveryEntryReadsBackAsWrittenAndMissingPlugInsStay)
{
    // The fifth file name holds a literal "%2C". Since that sequence reads as a comma in a
    // hand-written value, the writer has to escape the percent sign itself for the name to
    // survive. The last entry is blank throughout yet counts as an entry, so its stored value
    // can't be empty: the loader skips empty values.
    struct {
        const char *File, *Name, *Group;
        bool Installed;
    } entries[] = {
        {"urn:piano", "Piano", "Keys", true},
        {"urn:organ", "Organ", "", true},
        {"http://example.org/a,b", "Comma, in name", "Keys, soft", true},
        {"urn:gone", "Missing", "Unmounted", false},
        {"urn:x%2Cy 100%", " spaced ", "\"quoted\"", false},
        {"'single'", "tab\tin", "%25", false},
        {"", "", "", false},
    };
    {
        TCvVST list(File(), Installed());
        for (const auto& e : entries) {
            TCvVSTDescription* d = list.Add();
            d->SetFileName(e.File);
            d->SetName(e.Name);
            d->SetGroup(e.Group);
        }
        list.Save();
        EXPECT_FALSE(list.Modified());
    }
    // Plain entries keep the plain form; an empty group leaves a trailing ",".
    const std::string text = FileText();
    EXPECT_NE(text.find("VST0=urn:piano,Piano,Keys"), std::string::npos) << text;
    EXPECT_NE(text.find("VST1=urn:organ,Organ,\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("VSTMax=7"), std::string::npos) << text;
    // The second round loads what the first round's Save left, so an escape applied twice or
    // dropped on rewriting would show up there.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TCvVST list(File(), Installed());
        list.Load();
        EXPECT_FALSE(list.Modified());
        ASSERT_EQ(list.GetCount(), 7);
        for (int i = 0; i < 7; ++i) {
            const TCvVSTDescription* d = list.GetItem(i);
            EXPECT_EQ(d->FileName(), entries[i].File) << i;
            EXPECT_EQ(d->Name(), entries[i].Name) << i;
            EXPECT_EQ(d->Group(), entries[i].Group) << i;
            EXPECT_EQ(d->Available(), entries[i].Installed) << i;
        }
        // Saving what was read writes the same file.
        const std::string before = FileText();
        list.Save();
        EXPECT_EQ(FileText(), before);
    }
}

TEST_F(VSTList, HandWrittenValuesRead)
{
    // The first two commas split a value and the rest belongs to the group, hence "Keys, soft". A
    // percent sign that starts no valid escape stays as it is, as in "100%\", while "%2C" and
    // "%25" become "," and "%".
    struct {
        const char* Value;
        const char *File, *Name, *Group;
    } cases[] = {
        {"urn:piano,Piano,Keys", "urn:piano", "Piano", "Keys"},
        {"urn:piano,Piano", "urn:piano", "Piano", ""},
        {"urn:piano,Piano,", "urn:piano", "Piano", ""},
        {"urn:piano,Piano,Keys, soft", "urn:piano", "Piano", "Keys, soft"},
        {"urn:piano", "urn:piano", "", ""},
        {"C:\\100%\\Piano.dll,Piano,Keys", "C:\\100%\\Piano.dll", "Piano", "Keys"},
        {"urn:a%2Cb,N%25,G", "urn:a,b", "N%", "G"},
    };
    // The count is one above the number of cases because an empty VST2 is slipped in after the
    // second case: seven cases use the keys VST0 to VST7.
    std::string text = "[VST]\nVSTMax=" + std::to_string(std::size(cases) + 1) + "\n";
    int key = 0;
    for (const auto& c : cases) {
        text += "VST" + std::to_string(key++) + "=" + c.Value + "\n";
        if (key == 2) text += "VST" + std::to_string(key++) + "=\n"; // an empty value is skipped
    }
    WriteFile(text);
    TCvVST list(File(), Installed());
    list.Load();
    ASSERT_EQ(list.GetCount(), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Value);
        const TCvVSTDescription* d = list.GetItem(static_cast<int>(i));
        EXPECT_EQ(d->FileName(), cases[i].File);
        EXPECT_EQ(d->Name(), cases[i].Name);
        EXPECT_EQ(d->Group(), cases[i].Group);
    }
    // A count beyond the keys present stops at the keys.
    WriteFile("[VST]\nVSTMax=2000000000\nVST0=urn:piano,Piano,Keys\n");
    // Loading again replaces the entries read before: the seven cases give way to a single one.
    list.Load();
    EXPECT_EQ(list.GetCount(), 1);
    WriteFile("[VST]\nVSTMax=-3\nVST0=urn:piano,Piano,Keys\n");
    list.Load();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(VSTList, ChangesMarkTheListAndCaseAloneIsNoChange)
{
    TCvVST list(File(), Installed());
    TCvVSTDescription* piano = list.Add();
    piano->SetFileName("urn:gone");
    piano->SetName("piano");
    piano->SetGroup("Keys");
    EXPECT_FALSE(piano->Available());
    TCvVSTDescription* organ = list.Add();
    organ->SetName("Organ");
    list.Save();
    EXPECT_FALSE(list.Modified());

    // A name differing from the old one in letter case alone is dropped altogether: the old
    // spelling stays, and the list remains unmodified.
    piano->SetName("Piano");
    EXPECT_EQ(piano->Name(), "piano");
    EXPECT_FALSE(list.Modified());
    // Availability follows the file name, so the entry turns available once it names an installed
    // URI.
    piano->SetFileName("urn:piano");
    EXPECT_TRUE(list.Modified());
    EXPECT_TRUE(piano->Available());

    EXPECT_EQ(list.FindByName("PIANO"), piano);
    EXPECT_EQ(list.FindByName("Harp"), nullptr);
    // GetGroups replaces the vector's contents, so "stale" must vanish, and "Keys", used by two
    // entries, is listed once.
    std::vector<std::string> groups{"stale"};
    organ->SetGroup("Pipes");
    list.Add()->SetGroup("Keys");
    list.GetGroups(groups);
    EXPECT_EQ(groups, (std::vector<std::string>{"Keys", "Pipes"}));

    list.Save();
    // Remove hands the entry over to the caller. Keeping it in taken leaves organ pointing at a
    // live object for the second Remove, which finds nothing and returns null.
    std::unique_ptr<TCvVSTDescription> taken = list.Remove(organ);
    EXPECT_EQ(taken.get(), organ);
    EXPECT_TRUE(list.Modified());
    EXPECT_EQ(list.Remove(organ), nullptr);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetItem(2), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);
}

TEST_F(VSTList, TheListSavesItselfWhenItGoesModified)
{
    {
        // Save isn't called here. The list has to write the file from its destructor, so the block
        // must close before reread loads.
        TCvVST list(File(), Installed());
        list.Load();
        list.Add()->SetName("Piano");
    }
    TCvVST reread(File(), Installed());
    reread.Load();
    ASSERT_EQ(reread.GetCount(), 1);
    EXPECT_EQ(reread.GetItem(0)->Name(), "Piano");
    TIniFile ini(File());
    EXPECT_EQ(ini.ReadInteger("VST", "VSTMax", -1), 1);
    // A shorter list leaves no keys of the longer one behind.
    reread.Remove(reread.GetItem(0));
    reread.Save();
    // The file is opened anew so that the check sees its state after this Save, not what ini may
    // have read before it.
    TIniFile after(File());
    EXPECT_FALSE(after.ValueExists("VST", "VST0"));
}

} // namespace

} // namespace VSTListTestCases
