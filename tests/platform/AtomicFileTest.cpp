#include "platform/AtomicFile.h"
#include "platform/FileError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace AtomicFileTestCases {

namespace fs = std::filesystem;

namespace {

class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir =
            fs::path(CV_TEST_OUTPUT_DIR) / "atomic" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(FDir);
        fs::create_directories(FDir);
    }
    std::string Target() const { return (FDir / "score.sfd").string(); }
    static void Put(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }
    static std::string Get(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(FDir), {})); }

    fs::path FDir;
};

void WriteText(TStream& s, const std::string& text) { s.WriteBuffer(text.data(), static_cast<int64_t>(text.size())); }

} // namespace

TEST_F(AtomicFile, ReplacesTheTargetAndLeavesNoTemporaryFile)
{
    AtomicReplace(Target(), [](TStream& s) { WriteText(s, "first"); });
    EXPECT_EQ(Get(Target()), "first");
    fs::permissions(Target(), fs::perms::owner_read | fs::perms::owner_write);
    AtomicReplace(Target(), [](TStream& s) { WriteText(s, "second, longer"); });
    EXPECT_EQ(Get(Target()), "second, longer");
    EXPECT_EQ(fs::status(Target()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicFile, ALinkedTargetKeepsItsLink)
{
    fs::create_directories(FDir / "real");
    const std::string real = (FDir / "real" / "settings.ini").string();
    Put(real, "old");
    fs::create_symlink(real, Target());
    AtomicReplace(Target(), [](TStream& s) { WriteText(s, "new"); });
    EXPECT_TRUE(fs::is_symlink(Target()));
    EXPECT_EQ(Get(real), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(FDir / "real"), {}), 1);
}

TEST_F(AtomicFile, AFailureKeepsTheOldFileAndRemovesTheTemporaryOne)
{
    const std::string old = std::string("old\0content\xFF", 12);
    Put(Target(), old);

    // The writer fails half-way: its own exception passes unchanged.
    std::string tempName;
    EXPECT_THROW(AtomicReplace(Target(),
                               [&](TStream& s) {
                                   WriteText(s, "partial");
                                   tempName = dynamic_cast<TFileStream&>(s).FileName();
                                   EXPECT_EQ(fs::path(tempName).parent_path(), FDir);
                                   throw std::runtime_error("disk trouble");
                               }),
                 std::runtime_error);
    EXPECT_FALSE(fs::exists(tempName));

    // A stream write error (a full disk) is reported with the target's name.
    try {
        AtomicReplace(Target(), [](TStream&) { throw EWriteError("Stream write error"); });
        ADD_FAILURE();
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Cannot save \"" + Target() + "\": Stream write error");
    }
    try {
        TAtomicFileWriter writer(Target());
        WriteText(writer.Stream(), "never committed");
    } catch (...) {
        ADD_FAILURE();
    }
    EXPECT_EQ(Get(Target()), old);
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicFile, FailuresAreReportedAsCannotSave)
{
    // The rename fails: the target is a folder with content.
    const std::string folder = (FDir / "taken").string();
    fs::create_directories(folder + "/inner");
    try {
        AtomicReplace(folder, [](TStream& s) { WriteText(s, "x"); });
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot save \"" + folder + "\": ", 0), 0u) << e.what();
    }
    EXPECT_TRUE(fs::is_directory(folder + "/inner"));
    EXPECT_EQ(Entries(), 1u);

    // The folder does not exist: nothing can be created.
    const std::string missing = (FDir / "no" / "such.ini").string();
    try {
        AtomicReplace(missing, [](TStream& s) { WriteText(s, "x"); });
        ADD_FAILURE();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot save \"" + missing + "\": ", 0), 0u) << e.what();
    }
}

TEST_F(AtomicFile, TempFileNamesAreCreatedExclusivelyAndUnique)
{
    std::set<std::string> names;
    for (int i = 0; i < 50; ++i) {
        std::string name = MakeTempFileName(FDir.string(), ".tmp");
        EXPECT_TRUE(fs::is_regular_file(name));
        EXPECT_EQ(fs::file_size(name), 0u);
        EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 50u);
    EXPECT_THROW(MakeTempFileName((FDir / "missing").string(), ".tmp"), EFCreateError);
}

TEST_F(AtomicFile, FailuresNameTheSystemsReason)
{
    // A full disk: the write error keeps the system's reason.
    TFileStream full("/dev/full", fmOpenReadWrite);
    try {
        WriteText(full, "notes");
        ADD_FAILURE();
    } catch (const EWriteError& e) {
        const auto* system = dynamic_cast<const EFileSystemError*>(&e);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->ErrorCode(), ENOSPC);
        EXPECT_EQ(e.Message(), "Cannot write \"/dev/full\": " + std::string(std::strerror(ENOSPC)));
    }

    // A folder on the way that is a plain file.
    Put((FDir / "plain").string(), "x");
    const std::string below = (FDir / "plain" / "Song.sfd").string();
    try {
        AtomicReplace(below, [](TStream& s) { WriteText(s, "x"); });
        ADD_FAILURE();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot save \"" + below + "\": " + std::strerror(ENOTDIR));
    }
}

TEST_F(AtomicFile, AReadOnlyTargetIsNotReplaced)
{
    // The folder takes new files; the target itself is read-only (also for the superuser).
    Put(Target(), "the user's score");
    fs::permissions(Target(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    try {
        AtomicReplace(Target(), [](TStream& s) { WriteText(s, "replaced"); });
        ADD_FAILURE();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot save \"" + Target() + "\": " + std::strerror(EACCES));
    }
    EXPECT_EQ(Get(Target()), "the user's score");
    EXPECT_EQ(Entries(), 1u);
    fs::permissions(Target(), fs::perms::owner_write, fs::perm_options::add);
}

} // namespace AtomicFileTestCases
