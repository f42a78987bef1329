#pragma once
// A stand-in for a full disk in tests: no file written grows past a size.

#include <csignal>
#include <sys/resource.h>

namespace CvTest {

// While it lives no file written grows past Bytes: a write beyond fails with
// EFBIG, as writes fail on a full disk (the superuser's too).
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t Bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &FOld);
        FSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FOld;
        limit.rlim_cur = Bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FSignal);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FOld{};
    void (*FSignal)(int) = SIG_DFL;
};

} // namespace CvTest
