// The desktop's mail program through xdg-email, which opens the user's
// preferred mail program with a new message.

#include "platform/Mail.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

namespace {

// xdg-email usually returns once the mail program has the message; one that
// runs the program in its own process is left running after this time.
constexpr auto HandOverWait = std::chrono::seconds(15);

bool OnPath(const std::string& Program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        if (access((folder + "/" + Program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

} // namespace

namespace MailProgram {

int Compose(const std::vector<TMailAddress>& Recipients, const std::string& Subject, const std::string& Body,
            const std::string& AttachmentFile)
{
    if (!OnPath("xdg-email")) return mpNoMailProgram;
    // xdg-email refuses an option whose value is empty: an empty subject or
    // text is left out.
    std::vector<std::string> args = {"xdg-email", "--utf8"};
    if (!Subject.empty()) args.insert(args.end(), {"--subject", Subject});
    if (!Body.empty()) args.insert(args.end(), {"--body", Body});
    if (!AttachmentFile.empty()) {
        if (access(AttachmentFile.c_str(), F_OK) != 0) return mpAttachmentNotFound;
        if (access(AttachmentFile.c_str(), R_OK) != 0) return mpAttachmentOpenFailure;
        args.push_back("--attach");
        args.push_back(AttachmentFile);
    }
    // Bare addresses only: no option or mailto: address reaches the script.
    for (const TMailAddress& r : Recipients) {
        if (!Mail::ValidAddress(r.Address) || r.Address[0] == '-' || r.Address.find(':') != std::string::npos)
            return mpUnknownRecipient;
        args.push_back(r.Address);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-email", nullptr, nullptr, argv.data(), environ) != 0) return mpNoMailProgram;
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + HandOverWait;
    while (true) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return mpFailure;
        if (std::chrono::steady_clock::now() >= until) {
            std::thread([pid] {
                int ignored = 0;
                waitpid(pid, &ignored, 0);
            }).detach();
            return mpSent;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!WIFEXITED(status)) return mpFailure;
    switch (WEXITSTATUS(status)) {
    case 0: return mpSent;
    case 2: return mpAttachmentNotFound;
    case 5: return mpAttachmentOpenFailure;
    // No tool to open a mail program (3), no mail program to open (4), no xdg-email (127).
    case 3:
    case 4:
    case 127: return mpNoMailProgram;
    default: return mpFailure;
    }
}

} // namespace MailProgram
