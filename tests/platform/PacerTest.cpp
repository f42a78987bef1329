#include "platform/Pacer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace PacerTestCases {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitizer = true;
#else
constexpr bool AddressSanitizer = false;
#endif

// Kilobytes of the process's memory locked (VmLck of /proc/self/status).
long LockedKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmLck:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

} // namespace

TEST(Pacer, TimeCriticalThreadsWakeOnTimeAndFallBackQuietly)
{
    rlimit memlock{};
    getrlimit(RLIMIT_MEMLOCK, &memlock);
    // Whether the system grants this process real-time threads at all.
    bool fifoGranted = false;
    std::thread([&] {
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 1;
        fifoGranted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    }).join();
    const long lockedBefore = LockedKilobytes();
    unsigned long slack = 0;
    int policy = -1;
    long lockedAfter = 0;
    std::thread([&] {
        SetThreadTimeCritical();
        slack = static_cast<unsigned long>(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0));
        sched_param param{};
        pthread_getschedparam(pthread_self(), &policy, &param);
        lockedAfter = LockedKilobytes();
    }).join();
    EXPECT_LE(slack, 1u); // real-time threads have none at all
    // Real-time where the system grants it, the ordinary policy otherwise.
    EXPECT_EQ(policy, fifoGranted ? SCHED_FIFO : SCHED_OTHER);
    // The stack is locked when the lock limit leaves room for it (the address
    // sanitizer makes mlock do nothing).
    const bool room =
        memlock.rlim_cur == RLIM_INFINITY || memlock.rlim_cur >= static_cast<rlim_t>(lockedBefore * 1024 + 512 * 1024);
    if (!AddressSanitizer && room) EXPECT_GE(lockedAfter - lockedBefore, 64);
}

} // namespace PacerTestCases
