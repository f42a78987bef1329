// The play thread and the window thread's play queries meet on two locks:
// the queries run against a looping score without ever blocking each other.

#include "PlayFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace PlayLocksTestCases {

TEST(PlayLocks, PlayTimeQueriesWhilePlayingNeverDeadlock)
{
    TPlayedScore t; // the fake clock: the thread ticks as fast as it can
    for (int m = 0; m < 4; ++m) t.Note(m, 0, 512, 30 + m);
    t.Format();
    t.View.FLoopPlay = true;
    t.View.Play();
    std::atomic<bool> done{false};
    std::atomic<int> rounds{0};
    std::thread window([&] {
        const double duration = t.View.GetPlayDuration();
        for (int i = 0; i < 20000; ++i) {
            const double time = t.View.GetPlayTime();
            if (time < 0 || time > duration) break;
            if (i % 10 == 0) t.View.SetPlayTime(duration / 2);
            if (t.View.GetPlayDuration() != duration) break;
            ++rounds;
        }
        done = true;
    });
    // A deadlock can be neither stopped nor joined: the watchdog ends the program.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!done) {
        std::fprintf(stderr, "PlayLocks: the play queries and the play thread deadlocked\n");
        std::_Exit(1);
    }
    window.join();
    EXPECT_TRUE(t.View.FPlay.FPlaying);
    t.View.Stop();
    EXPECT_EQ(rounds.load(), 20000);
}

} // namespace PlayLocksTestCases
