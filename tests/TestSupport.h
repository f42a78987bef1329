#pragma once
// Helpers every test program shares: the size of long randomised runs and
// the shared corpus that some tests read in place.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace CvTest {

// Rounds of a property or fuzz run: Default, times CV_TEST_ROUNDS when that is
// set (CV_TEST_ROUNDS=20 for a long run; the default run stays quick).
inline int Rounds(int Default)
{
    const char* factor = std::getenv("CV_TEST_ROUNDS");
    if (!factor || !*factor) return Default;
    const long n = std::strtol(factor, nullptr, 10);
    if (n < 1) return Default;
    return static_cast<int>(std::min<long>(static_cast<long>(Default) * n, 100000000L));
}

// The one seed a seeded property run is to replay, from CV_TEST_SEED; zero
// when that is unset, and the run then goes through its usual seeds.
inline unsigned Seed()
{
    const char* seed = std::getenv("CV_TEST_SEED");
    if (!seed || !*seed) return 0;
    const long n = std::strtol(seed, nullptr, 10);
    return n > 0 ? static_cast<unsigned>(n) : 0;
}

// True when CV_REQUIRE_CORPUS=1: a missing corpus is then a failure, not a skip.
inline bool CorpusRequired()
{
    const char* v = std::getenv("CV_REQUIRE_CORPUS");
    return v && std::string(v) == "1";
}

inline std::filesystem::path CorpusFolder() { return std::filesystem::path(CV_CORPUS_DIR); }

// A corpus file or folder that is not there; an empty folder holds no corpus either.
inline bool CorpusMissing(const std::filesystem::path& Path)
{
    std::error_code ec;
    return !std::filesystem::exists(Path, ec) ||
        (std::filesystem::is_directory(Path, ec) && std::filesystem::is_empty(Path, ec));
}

// Whether a corpus file that a test reads besides its own data (and goes on
// without) is there; a missing one fails under CV_REQUIRE_CORPUS=1.
inline bool CorpusHas(const std::filesystem::path& Path)
{
    if (!CorpusMissing(Path)) return true;
    if (CorpusRequired()) ADD_FAILURE() << "the corpus is missing: " << Path;
    return false;
}

} // namespace CvTest

// Skips the test when Path (a corpus file or folder) is absent or empty, naming it; fails
// instead under CV_REQUIRE_CORPUS=1.
#define CV_NEED_CORPUS(Path)                                                                                           \
    do {                                                                                                               \
        const std::filesystem::path cvCorpusPath_(Path);                                                               \
        if (CvTest::CorpusMissing(cvCorpusPath_)) {                                                                    \
            if (CvTest::CorpusRequired()) FAIL() << "the corpus is missing: " << cvCorpusPath_;                        \
            GTEST_SKIP() << "no corpus at " << cvCorpusPath_ << " (../shared/corpus beside the project)";              \
        }                                                                                                              \
    } while (0)
