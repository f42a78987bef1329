/*
 * Runs a Python mail server as a child process and reads the mails it received back from files.
 * The constructor makes a folder for this sink, provides a certificate, starts the script with
 * pipes on its stdin and stdout, and waits for the port it reports. A test checks Ready() first,
 * connects its client to Port() with CertFile() as trusted certificate, and then asks Mails() for
 * the result. The folder belongs to one sink, while the certificate and key are shared by all
 * sinks of the process. The destructor closes the child's stdin and waits for its exit, with a
 * kill as last resort.
 */
#pragma once

// A loopback SMTP server for tests: smtp_sink.py (python3-aiosmtpd) on
// 127.0.0.1 with a self-signed certificate for 127.0.0.1, TLS from the start,
// STARTTLS or plain; it records the envelope and the message of every mail.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program; it is passed on so that the child gets the
// environment of the test.
extern char** environ;

class TLoopbackSmtpSink {
public:
    enum TMode { smTls, smStartTls, smPlain };

    // One mail as the sink read it: "mail_from", "rcpt" (one per recipient),
    // "tls" ("1"), "login", "from", "to", "cc", "subject", "body" and
    // "attachment_name"/"attachment" (bytes) per attached file.
    using TMail = std::multimap<std::string, std::string>;

    // An early return leaves FPort at 0, so a failed start shows as Ready() == false. With an
    // empty User the script gets no login arguments at all.
    explicit TLoopbackSmtpSink(TMode Mode, const std::string& User = {}, const std::string& Password = {})
    {
        // The process id keeps test programs that run side by side apart, the counter the sinks
        // within one program. Process ids come round again, so an old folder is emptied first; its
        // mails would otherwise be counted.
        FFolder = Folder() / ("sink-" + std::to_string(getpid()) + "-" + std::to_string(++Count()));
        std::filesystem::remove_all(FFolder);
        std::filesystem::create_directories(FFolder);
        if (!MakeCertificate()) return;
        int in[2], out[2];
        if (pipe(in) != 0) return;
        if (pipe(out) != 0) {
            close(in[0]);
            close(in[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // If the child kept this writing end of its own stdin, it would never see end of file when
        // the parent closes its copy.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args = {
            Python(),
            (std::filesystem::path(CV_TEST_DATA_DIR).parent_path() / "platform/qt/net/smtp_sink.py").string(),
            FFolder.string(),
            Mode == smTls ? "tls" : Mode == smStartTls ? "starttls" : "plain",
            CertFile(),
            KeyFile()};
        if (!User.empty()) {
            args.push_back(User);
            args.push_back(Password);
        }
        // The pointers lead into the strings of args, so args must not change from here until the
        // spawn; the null pointer ends the list.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const bool started = posix_spawnp(&FPid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        // With this end still open in the parent, the read below would get no end of file from a
        // child that died early, and the poll would run its full time.
        close(out[1]);
        FStdin = in[1];
        if (!started) {
            // After a failed spawn the value of the id is not defined; 0 keeps the destructor from
            // waiting for or killing a strange process.
            FPid = 0;
            close(out[0]);
            return;
        }
        // "PORT <n>" once it listens.
        std::string line;
        pollfd p{out[0], POLLIN, 0};
        // The line may arrive in pieces, so reading goes on until the line feed. The 15 seconds
        // apply to each wait, not to the sum.
        while (line.find('\n') == std::string::npos && poll(&p, 1, 15000) > 0) {
            char buffer[64];
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            line.append(buffer, static_cast<size_t>(n));
        }
        close(out[0]);
        // "PORT 40123" gives 40123, read from offset 5. Any other text leaves the port at 0.
        if (line.rfind("PORT ", 0) == 0) FPort = std::atoi(line.c_str() + 5);
    }
    ~TLoopbackSmtpSink()
    {
        // The child now gets end of file on its stdin. It has 100 rounds of 20 ms, about two
        // seconds, to exit before it is killed.
        if (FStdin >= 0) close(FStdin);
        if (FPid > 0) {
            int status = 0;
            for (int i = 0; i < 100 && waitpid(FPid, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Returns 0 only for a child that still runs. One already collected by the loop gives
            // -1, so no signal goes to an id that is no longer ours.
            if (waitpid(FPid, &status, WNOHANG) == 0) {
                kill(FPid, SIGKILL);
                waitpid(FPid, &status, 0);
            }
        }
    }
    // A copy would close the same pipe and wait for the same process a second time.
    TLoopbackSmtpSink(const TLoopbackSmtpSink&) = delete;
    TLoopbackSmtpSink& operator=(const TLoopbackSmtpSink&) = delete;

    bool Ready() const { return FPort > 0; }
    int Port() const { return FPort; }

    // The mails received so far, waiting up to a few seconds for Expected of them.
    std::vector<TMail> Mails(size_t Expected = 1) const
    {
        std::vector<TMail> mails;
        for (int i = 0; i < 250; ++i) {
            mails.clear();
            for (size_t n = 1;; ++n) {
                std::ifstream in(FFolder / ("mail-" + std::to_string(n) + ".txt"));
                if (!in) break;
                TMail mail;
                std::string line;
                while (std::getline(in, line)) {
                    // Only the first "=" separates, so a value may contain more of them.
                    const size_t eq = line.find('=');
                    if (eq == std::string::npos) continue;
                    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
                    // A value with line breaks cannot stand in a file read by lines, so it comes
                    // as hex: "body_hex=610a" is stored under "body" as "a" and a line feed.
                    if (key.size() > 4 && key.substr(key.size() - 4) == "_hex") {
                        key.resize(key.size() - 4);
                        value = FromHex(value);
                    }
                    mail.emplace(key, value);
                }
                mails.push_back(mail);
            }
            if (mails.size() >= Expected) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return mails;
    }

    static std::vector<std::string> Values(const TMail& Mail, const std::string& Key)
    {
        std::vector<std::string> values;
        // Equal keys keep their order of insertion, so recipients come back in the order of the
        // file.
        for (auto [i, end] = Mail.equal_range(Key); i != end; ++i) values.push_back(i->second);
        return values;
    }
    // Meant for keys that occur once; a missing key and an empty value both give an empty string.
    static std::string Value(const TMail& Mail, const std::string& Key)
    {
        const auto i = Mail.find(Key);
        return i == Mail.end() ? std::string() : i->second;
    }

    // The certificate the sink shows, for the client to trust.
    static std::string CertFile() { return (Folder() / ("cert-" + std::to_string(getpid()) + ".pem")).string(); }

private:
    static std::filesystem::path Folder() { return std::filesystem::path(CV_TEST_OUTPUT_DIR) / "smtp"; }
    static std::string KeyFile() { return (Folder() / ("key-" + std::to_string(getpid()) + ".pem")).string(); }
    static int& Count()
    {
        static int count = 0;
        return count;
    }
    // The system's python3, which python3-aiosmtpd serves, before any other on the path.
    static std::string Python() { return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }
    // Runs openssl once per process, as later sinks find the file under the same process id. The
    // folder has to exist already, which the constructor sees to.
    static bool MakeCertificate()
    {
        if (std::filesystem::exists(CertFile())) return true;
        // Tests may have put a PATH of their own.
        const std::string openssl = std::filesystem::exists("/usr/bin/openssl") ? "/usr/bin/openssl" : "openssl";
        const std::string command = openssl +
            " req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1"
            " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
            KeyFile() + "' -out '" + CertFile() + "' >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }
    // "4a6f" gives "Jo". A single digit left at the end is dropped, and a pair that does not start
    // with a hex digit makes stoi throw.
    static std::string FromHex(const std::string& Hex)
    {
        std::string bytes;
        for (size_t i = 0; i + 1 < Hex.size(); i += 2)
            bytes += static_cast<char>(std::stoi(Hex.substr(i, 2), nullptr, 16));
        return bytes;
    }

    std::filesystem::path FFolder;
    pid_t FPid = 0;
    // -1 means no pipe is open; 0 would be a valid descriptor.
    int FStdin = -1;
    int FPort = 0;
};
