// Paths made absolute where they enter, and compared by the file they name.

#include "services/FileIdentity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace FileIdentityTestCases {

namespace fs = std::filesystem;

namespace {

TEST(FileIdentity, PathsNameOneFileByIdentityNotBySpelling)
{
    const fs::path folder = fs::path(CV_TEST_OUTPUT_DIR) / "app" / "identity";
    fs::remove_all(folder);
    fs::create_directories(folder / "sub");
    std::ofstream(folder / "Song.sfd") << "score";
    std::ofstream(folder / "song.sfd") << "another score";
    fs::create_symlink(folder / "Song.sfd", folder / "Link.sfd");
    const std::string song = (folder / "Song.sfd").string();
    struct {
        std::string Other;
        bool Same;
    } const cases[] = {
        {song, true},
        {(folder / "Link.sfd").string(), true},                // a link to it
        {(folder / "sub" / ".." / "Song.sfd").string(), true}, // another spelling
        {fs::relative(song).string(), true},                   // relative to the current folder
        {(folder / "song.sfd").string(), false},               // letter case counts
        {(folder / "SONG.sfd").string(), false},               // and a missing file is another
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(FileIdentity::SameFile(song, c.Other), c.Same) << c.Other;
    // Two spellings of one missing file are one name.
    EXPECT_TRUE(FileIdentity::SameFile((folder / "New.sfd").string(), (folder / "sub" / ".." / "New.sfd").string()));
    EXPECT_FALSE(FileIdentity::SameFile((folder / "New.sfd").string(), (folder / "new.sfd").string()));

    EXPECT_EQ(FileIdentity::Absolute(fs::relative(song).string()), song);
    EXPECT_EQ(FileIdentity::Absolute((folder / "sub" / ".." / "Song.sfd").string()), song);
    EXPECT_EQ(FileIdentity::Absolute(""), "");
}

} // namespace

} // namespace FileIdentityTestCases
