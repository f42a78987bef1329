// The list files the program reads as it loads its libraries and palettes: a
// count key that says more than its section holds costs only the keys there.

#include "libraries/ChordDescription.h"
#include "libraries/Guitars.h"
#include "libraries/Template.h"
#include "palettes/DrumStyles.h"
#include "score/ui/TermList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace ListCountsTestCases {

namespace {

namespace fs = std::filesystem;

TEST(ListFiles, ACountBeyondTheKeysOfItsSectionReadsOnlyThoseKeys)
{
    const fs::path folder = fs::path(CV_TEST_OUTPUT_DIR) / "list-counts";
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto write = [&](const char* Name, const std::string& Text) {
        std::ofstream(folder / Name, std::ios::binary) << Text;
        return (folder / Name).string();
    };
    // 31 bytes: this count alone kept the loading of the libraries busy for hours.
    const std::string chords = "[Chords]\r\nChordMax=2147483647\r\n";
    ASSERT_EQ(chords.size(), 31u);
    EXPECT_TRUE(Chord::LoadChordList(write("Chords.ini", chords)).empty());
    EXPECT_TRUE(Guitars::LoadGuitarList(write("Guitars.ini", "[Guitar]\r\nGuitarMax=2147483647\r\n")).empty());
    EXPECT_TRUE(Template::ReadList(write("Symbols.ini", "[Symbols]\r\nSymbolMax=2147483647\r\n"), "Symbols",
                                   "SymbolMax", "Symbol", Template::SymbolFile.Extension)
                    .empty());
    write("Drums.ini", "[Drums]\r\nDrumMax=2147483647\r\n");
    TDrumStyles drums;
    drums.LoadDrumStyles(folder.string());
    EXPECT_EQ(drums.Count(), 0);
    // The entries present are read.
    TECTermList terms(write("Terms.ini", "[Terms]\r\nTermMax=2147483647\r\nTerm0=cresc.,1,20,1,\r\n"));
    terms.LoadTerms();
    ASSERT_EQ(terms.Count(), 1);
    EXPECT_EQ(terms.Items(0).Text, "cresc.");
}

} // namespace

} // namespace ListCountsTestCases
