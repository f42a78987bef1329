/*
 * Stores secrets by key in a secret service when one is set and takes them, and otherwise in a
 * small text file in the fallback folder. Each change of the file reads all entries into a map,
 * alters one and writes the whole map back. The public functions hold one mutex from start to end,
 * backend calls included, so a backend must not call back into them. The helpers in the unnamed
 * namespace take no lock and count on the caller holding it.
 */
#include "platform/SecretStore.h"

#include "platform/AtomicFile.h"
#include "platform/Exception.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>

namespace SecretStore {

const char* const FallbackFileName = "ProgramSecrets";

namespace {

std::mutex Lock;
std::string Folder;
std::unique_ptr<TBackend> Service;

using TEntries = std::map<std::string, std::string>;

std::string FilePath()
{
    // An empty path means that no fallback is set: reading then gives no entries and succeeds,
    // while writing fails with a reason.
    if (Folder.empty()) return {};
    return Folder + (Folder.back() == '/' ? "" : "/") + FallbackFileName;
}

// One entry per line, "key=value"; '%', '=', CR and LF are written as %XX.
std::string Escape(const std::string& Text)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : Text) {
        // These characters would break the line format. Key "a=b" with value "p%" becomes the line
        // "a%3Db=p%25".
        if (c == '%' || c == '=' || c == '\n' || c == '\r') {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += Digits[byte >> 4];
            out += Digits[byte & 15];
        } else
            out += c;
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Unescape(const std::string& Text)
{
    std::string out;
    for (size_t i = 0; i < Text.size(); ++i) {
        int high = 0, low = 0;
        // A '%' without two hex digits after it is kept as plain text. The size test comes first
        // so that both digits lie inside the string.
        if (Text[i] == '%' && i + 2 < Text.size() && (high = HexDigit(Text[i + 1])) >= 0 &&
            (low = HexDigit(Text[i + 2])) >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else
            out += Text[i];
    }
    return out;
}

// The file's entries; false when it exists but cannot be read.
bool ReadEntries(TEntries& Entries)
{
    Entries.clear();
    const std::string path = FilePath();
    if (path.empty()) return true;
    // O_NOFOLLOW makes the open fail when the file itself is a symbolic link; that counts as
    // unreadable, not as absent.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // A file that does not exist yet is simply an empty set of entries.
    if (fd < 0) return errno == ENOENT;
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    // A partial read must not pass for the full set, or the next write would drop the entries that
    // were not read.
    if (n < 0) return false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t equals = line.find('=');
        // The first '=' is the separator, since one inside a key is escaped. Lines without '=' are
        // skipped, and of two lines with the same key the later wins.
        if (equals != std::string::npos) Entries[Unescape(line.substr(0, equals))] = Unescape(line.substr(equals + 1));
        start = end + 1;
    }
    return true;
}

// Replaces the file whole, readable and writable by the user only; no entries remove it.
bool WriteEntries(const TEntries& Entries, std::string& Error)
{
    const std::string path = FilePath();
    if (path.empty()) {
        Error = "No secret service answers and no folder is set for the secrets file";
        return false;
    }
    if (Entries.empty()) {
        // A file that is already gone is as good as removed.
        if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
        Error = "Cannot remove \"" + path + "\"";
        return false;
    }
    try {
        std::error_code ignored;
        // The error is dropped here because the outcome is decided by the writer below.
        std::filesystem::create_directories(Folder, ignored);
        TAtomicFileWriter writer(path);
        writer.SetPermissions(S_IRUSR | S_IWUSR);
        std::string text;
        for (const auto& [key, value] : Entries) text += Escape(key) + "=" + Escape(value) + "\n";
        writer.Stream().WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
        // The writer gives the new file the mode of the one it replaces.
        struct stat st;
        // The old file's mode is narrowed before Commit, as the new file would otherwise take over
        // wider permissions. lstat looks at the path itself, so a link is left alone.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) (void)::chmod(path.c_str(), S_IRUSR | S_IWUSR);
        writer.Commit();
        return true;
    } catch (const Exception& e) {
        Error = e.Message();
        return false;
    }
}

bool StoreInFile(const std::string& Key, const std::string& Value, std::string& Error)
{
    TEntries entries;
    if (!ReadEntries(entries)) {
        // Stops before writing: going on with an empty map would replace the other stored secrets.
        Error = "Cannot read \"" + FilePath() + "\"";
        return false;
    }
    entries[Key] = Value;
    return WriteEntries(entries, Error);
}

bool RemoveFromFile(const std::string& Key)
{
    TEntries entries;
    if (!ReadEntries(entries)) return false;
    // Nothing to remove counts as success and leaves the file untouched.
    if (entries.erase(Key) == 0) return true;
    std::string error;
    return WriteEntries(entries, error);
}

} // namespace

bool Store(const std::string& Key, const std::string& Value, std::string& Error)
{
    std::lock_guard<std::mutex> guard(Lock);
    if (Service) {
        switch (Service->Store(Key, Value, Error)) {
        case TBackend::Done:
            (void)RemoveFromFile(Key); // an older copy in the file goes
            return true;
        // A service that answered but failed ends the call with its own Error; only NotFound and
        // Unavailable lead on to the file.
        case TBackend::Failed: return false;
        case TBackend::NotFound:
        case TBackend::Unavailable: break;
        }
    }
    return StoreInFile(Key, Value, Error);
}

bool Load(const std::string& Key, std::string& Value)
{
    std::lock_guard<std::mutex> guard(Lock);
    // Any result but Done falls through to the file, which may hold a secret stored while the
    // service was unavailable.
    if (Service && Service->Load(Key, Value) == TBackend::Done) return true;
    TEntries entries;
    if (!ReadEntries(entries)) return false;
    const auto found = entries.find(Key);
    if (found == entries.end()) return false;
    Value = found->second;
    return true;
}

bool Remove(const std::string& Key)
{
    std::lock_guard<std::mutex> guard(Lock);
    bool removed = true;
    if (Service && Service->Remove(Key) == TBackend::Failed) removed = false;
    // RemoveFromFile stands first so that it runs even when the service has failed; the other
    // order would skip it and leave the copy in the file.
    return RemoveFromFile(Key) && removed;
}

void SetFallbackFolder(const std::string& FolderName)
{
    std::lock_guard<std::mutex> guard(Lock);
    // Only later calls use the new folder; a file in the old one is not moved.
    Folder = FolderName;
}

void SetBackend(std::unique_ptr<TBackend> Backend)
{
    std::lock_guard<std::mutex> guard(Lock);
    Service = std::move(Backend);
}

} // namespace SecretStore
