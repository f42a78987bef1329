/*
 * Covers the text form of window bounds and the shared settings file under several writers. Bounds
 * are parsed over existing values, so parts that cannot be read leave the old numbers standing.
 * The thread test needs a fixed order: initialize, write, join, finalize, and only then read the
 * file through an object of its own.
 */
#include "services/ProgramSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

namespace ProgramSettingsTestCases {

namespace {

TEST(ProgramSettings, BoundsTextKeepsWhatItCannotRead)
{
    const TBounds current{1, 2, 3, 4};
    struct {
        const char* Text;
        TBounds Result;
    } cases[] = {
        {"", current},
        {"10,20,300,200", {10, 20, 300, 200}},
        {"10,20", {10, 2, 3, 20}}, // no comma after 20: top and width stay, height 20
        {"a,20,300,200", {1, 20, 300, 200}},
        {"10,,,", {10, 2, 3, 4}},
        {"-2000,10,800,600", {-2000, 10, 800, 600}},
        {"5,6,7,x", {5, 6, 7, 4}},
        {"garbage", {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        // Every case starts from a fresh copy, so a kept number shows up as 1, 2, 3 or 4.
        TBounds bounds = current;
        ApplyBoundsText(c.Text, bounds);
        EXPECT_EQ(bounds, c.Result) << c.Text;
    }
    EXPECT_EQ(BoundsToText({-5, 0, 800, 600}), "-5,0,800,600");
    TBounds back{};
    ApplyBoundsText(BoundsToText({-5, 0, 800, 600}), back);
    EXPECT_EQ(back, (TBounds{-5, 0, 800, 600}));
}

// The settings file is written from several threads (the news thread beside
// the window thread): no write is lost and the file stays readable.
TEST(ProgramSettings, ConcurrentWritersLoseNothing)
{
    const std::filesystem::path file = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "app" / "concurrent.ini";
    std::filesystem::create_directories(file.parent_path());
    // Values left by an earlier run could otherwise hide a lost write.
    std::filesystem::remove(file);
    InitializeProgramSettings(file.string());
    ASSERT_NE(ProgramSettings(), nullptr);
    constexpr int Threads = 4, Keys = 40;
    std::vector<std::thread> writers;
    for (int t = 0; t < Threads; ++t)
        writers.emplace_back([t] {
            for (int k = 0; k < Keys; ++k) {
                // Each thread has its own section, and the value names its writer and key: thread
                // 2 writes 2007 under K7.
                ProgramSettings()->WriteInteger("T" + std::to_string(t), "K" + std::to_string(k), t * 1000 + k);
                ProgramSettings()->WriteBool("Shared", "Flag", k % 2 == 0);
                (void)ProgramSettings()->ReadInteger("T0", "K0", -1);
            }
        });
    // The threads call ProgramSettings() until they end, and it returns null after finalizing, so
    // they must all be joined first.
    for (auto& w : writers) w.join();
    FinalizeProgramSettings();
    EXPECT_EQ(ProgramSettings(), nullptr);
    // A new object reads what reached the disk, not what the writers held in memory. The default
    // of -1 is never a written value.
    TIniFile reread(file.string());
    for (int t = 0; t < Threads; ++t)
        for (int k = 0; k < Keys; ++k)
            EXPECT_EQ(reread.ReadInteger("T" + std::to_string(t), "K" + std::to_string(k), -1), t * 1000 + k);
    // The last k is 39, which is odd. The default is true, so false can only come from the file.
    EXPECT_FALSE(reread.ReadBool("Shared", "Flag", true)); // every thread's last write was false
}

} // namespace

} // namespace ProgramSettingsTestCases
