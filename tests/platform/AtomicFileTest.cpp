#include "platform/AtomicFile.h"
#include "platform/FileError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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
    // The names in the folder beside the target.
    std::vector<std::string> Others() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(FDir))
            if (entry.path().filename() != "score.sfd") names.push_back(entry.path().filename().string());
        return names;
    }
    void TearDown() override { AllowUnnamedTempFiles(true); }

    // A child process that saves the target and is killed in the middle of
    // writing; Seen: what the folder held beside the target while it wrote.
    void KillASave(std::vector<std::string>& Seen)
    {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            try {
                TAtomicFileWriter writer(Target());
                const std::string chunk(1 << 16, 'n');
                writer.Stream().WriteBuffer(chunk.data(), static_cast<int64_t>(chunk.size()));
                const char written = 1;
                if (::write(ready[1], &written, 1) == 1)
                    for (;;) ::pause();
            } catch (...) {
            }
            ::_exit(1);
        }
        ::close(ready[1]);
        pollfd wait{ready[0], POLLIN, 0};
        char written = 0;
        const bool writing = ::poll(&wait, 1, 20000) == 1 && ::read(ready[0], &written, 1) == 1;
        if (writing) Seen = Others();
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(ready[0]);
        EXPECT_TRUE(writing) << "the child did not start writing";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    // A file of the folder last written Hours ago.
    void Age(const std::string& Name, std::chrono::hours Hours) const
    {
        fs::last_write_time(FDir / Name, fs::file_time_type::clock::now() - Hours);
    }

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
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
        AllowUnnamedTempFiles(unnamed);
        const std::string old = std::string("old\0content\xFF", 12);
        Put(Target(), old);

        // The writer fails half-way: its own exception passes unchanged.
        EXPECT_THROW(AtomicReplace(Target(),
                                   [&](TStream& s) {
                                       WriteText(s, "partial");
                                       EXPECT_EQ(Others().size(), unnamed ? 0u : 1u);
                                       throw std::runtime_error("disk trouble");
                                   }),
                     std::runtime_error);
        EXPECT_EQ(Entries(), 1u);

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
}

// A save killed while it writes leaves the old file as it was and nothing
// else in the folder: the new file has no name before it is complete.
TEST_F(AtomicFile, AKilledSaveLeavesNothingBehind)
{
#ifdef O_TMPFILE
    const int probe = ::open(FDir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (probe < 0) GTEST_SKIP() << "the file system of " << FDir << " has no unnamed files";
    ::close(probe);
#else
    GTEST_SKIP() << "the system has no unnamed files";
#endif
    Put(Target(), "the old score");
    for (int kill = 0; kill < 3; ++kill) {
        std::vector<std::string> seen{"?"};
        KillASave(seen);
        EXPECT_TRUE(seen.empty()) << seen.front();
        EXPECT_EQ(Get(Target()), "the old score");
        EXPECT_TRUE(Others().empty()) << Others().front();
    }
    // A save after them replaces the file as ever.
    AtomicReplace(Target(), [](TStream& s) { WriteText(s, "the new score"); });
    EXPECT_EQ(Get(Target()), "the new score");
    EXPECT_TRUE(Others().empty());
}

// Where the file system has no unnamed files, a killed save leaves its hidden
// temporary file; a later save removes such files once they are a day old
// (a younger one may be another save's at work), and nothing else.
TEST_F(AtomicFile, ASaveRemovesTheLeftoversOfKilledSavesADayOld)
{
    AllowUnnamedTempFiles(false);
    Put(Target(), "the old score");
    std::vector<std::string> seen;
    KillASave(seen);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(Get(Target()), "the old score");
    const std::vector<std::string> left = Others();
    ASSERT_EQ(left, seen);
    EXPECT_EQ(left[0].rfind(".~cv", 0), 0u);
    EXPECT_EQ(fs::file_size(FDir / left[0]), 1u << 16);

    const std::vector<std::string> kept = {".~cv0123456789.tmp.bak", ".~cvnot-a-hex.tmp", "notes.tmp", ".~cv01234.tmp"};
    for (const std::string& name : kept) {
        Put((FDir / name).string(), "the user's");
        Age(name, std::chrono::hours(72));
    }
    Put((FDir / ".~cv00000000ff.tmp").string(), "an older leftover");
    Age(".~cv00000000ff.tmp", std::chrono::hours(25));
    AtomicReplace(Target(), [](TStream& s) { WriteText(s, "saved"); });
    std::set<std::string> now;
    for (const std::string& name : Others()) now.insert(name);
    std::set<std::string> expected(kept.begin(), kept.end());
    expected.insert(left[0]); // written to an hour ago at most
    EXPECT_EQ(now, expected);

    Age(left[0], std::chrono::hours(25));
    AtomicReplace(Target(), [](TStream& s) { WriteText(s, "saved again"); });
    EXPECT_EQ(Get(Target()), "saved again");
    now.clear();
    for (const std::string& name : Others()) now.insert(name);
    EXPECT_EQ(now, std::set<std::string>(kept.begin(), kept.end()));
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
