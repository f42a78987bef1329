#include "platform/AtomicFile.h"

#include "platform/FileError.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The hidden temporary files of the writer: prefix, random hex digits, extension.
constexpr char TempPrefix[] = ".~cv";
constexpr char TempExtension[] = ".tmp";
constexpr size_t TempDigits = 10;
// A hidden temporary file older than this is a killed process's leftover; a
// younger one may be another save's at work.
constexpr time_t LeftoverAge = 24 * 60 * 60;

std::atomic<bool> UnnamedAllowed{true};

std::string FolderOf(const std::string& fileName)
{
    size_t slash = fileName.rfind('/');
    if (slash == std::string::npos) return "./";
    return fileName.substr(0, slash + 1);
}

std::string RandomHex()
{
    thread_local std::mt19937_64 generator{(uint64_t(std::random_device{}()) << 32) ^ std::random_device{}() ^
                                           uint64_t(::getpid())};
    static const char kDigits[] = "0123456789abcdef";
    uint64_t r = generator();
    std::string s(TempDigits, '0');
    for (char& c : s) {
        c = kDigits[r & 15];
        r >>= 4;
    }
    return s;
}

bool Exists(const std::string& name)
{
    struct stat st;
    return ::lstat(name.c_str(), &st) == 0;
}

// A fresh file of the folder, created exclusively; retried on a name clash.
std::unique_ptr<TFileStream> CreateUnique(const std::string& folder, const std::string& prefix,
                                          const std::string& extension, std::string& name)
{
    std::string dir = folder.empty() ? "./" : folder;
    if (dir.back() != '/') dir += '/';
    for (int attempt = 0;; ++attempt) {
        name = dir + prefix + RandomHex() + extension;
        try {
            return std::make_unique<TFileStream>(name, fmCreateExclusive);
        } catch (const EFCreateError&) {
            if (attempt >= 100 || !Exists(name)) throw;
        }
    }
}

bool IsTempName(const char* name)
{
    const size_t prefix = sizeof TempPrefix - 1, extension = sizeof TempExtension - 1;
    const size_t length = std::strlen(name);
    if (length != prefix + TempDigits + extension || std::strncmp(name, TempPrefix, prefix) != 0 ||
        std::strcmp(name + prefix + TempDigits, TempExtension) != 0)
        return false;
    for (size_t i = prefix; i < prefix + TempDigits; ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'))) return false;
    return true;
}

// The user's own hidden temporary files of the folder that a killed process
// left behind; failures change nothing.
void RemoveLeftovers(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int fd = ::dirfd(dir);
    const time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTempName(entry->d_name)) continue;
        struct stat st;
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || now - st.st_mtime < LeftoverAge)
            continue;
        (void)::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(dir);
}

// A file of the folder without a name, which disappears with its last handle;
// -1 where the file system (or the system) has none, or none that can be
// given a name later.
int OpenUnnamed(const std::string& folder)
{
#ifdef O_TMPFILE
    if (!UnnamedAllowed || ::access("/proc/self/fd", X_OK) != 0) return -1;
    return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
#else
    (void)folder;
    return -1;
#endif
}

// Gives the unnamed file of handle fd a fresh hidden name in its folder;
// errno is kept when it cannot.
bool NameUnnamed(int fd, const std::string& folder, std::string& name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + TempPrefix + RandomHex() + TempExtension;
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) break;
    }
    const int error = errno;
    name.clear();
    errno = error;
    return false;
}

void SyncFolder(const std::string& folder)
{
    // Makes the rename itself durable; a failure here changes nothing the
    // caller could act on, as the new content is already in place.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// A symbolic link is followed, so that the file it names is replaced and the
// link stays; a dangling link is replaced itself.
std::string ResolveLink(const std::string& target)
{
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    char* real = ::realpath(target.c_str(), nullptr);
    if (!real) return target;
    std::string resolved = real;
    std::free(real);
    return resolved;
}

std::string CannotSave(const std::string& target, const std::string& reason)
{
    return "Cannot save \"" + target + "\": " + reason;
}

// The failure to save target, its message in the interface languages too.
template <class E> E SaveError(const std::string& target, const std::string& reason, int error)
{
    return E(CannotSave(target, reason), error, {FileMessages::Record, FileMessages::fmCannotSave, {target, reason}});
}

int ErrorOf(const Exception& e)
{
    const auto* system = dynamic_cast<const EFileSystemError*>(&e);
    return system ? system->ErrorCode() : 0;
}

// A target that exists must be writable itself: a file the user made
// read-only is not replaced, whatever its folder allows (a file without any
// write permission counts as read-only for the superuser too).
void RequireWritable(const std::string& target, const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    int error = 0;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        error = EACCES;
    else if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EROFS))
        error = errno;
    if (error != 0) throw SaveError<EFileCreateError>(target, std::strerror(error), error);
}

} // namespace

std::string MakeTempFileName(const std::string& folder, const std::string& extension)
{
    std::string name;
    CreateUnique(folder, "cv", extension, name);
    return name;
}

TAtomicFileWriter::TAtomicFileWriter(std::string target, bool named)
    : FTarget(std::move(target)),
      FPath(ResolveLink(FTarget))
{
    RequireWritable(FTarget, FPath);
    const std::string folder = FolderOf(FPath);
    RemoveLeftovers(folder);
    const int unnamed = named ? -1 : OpenUnnamed(folder);
    if (unnamed >= 0) {
        // Its messages name the file it is to replace.
        FStream = std::make_unique<TFileStream>(unnamed, FTarget);
        return;
    }
    try {
        FStream = CreateUnique(folder, TempPrefix, TempExtension, FTempName);
    } catch (const EStreamError& e) {
        throw SaveError<EFileCreateError>(FTarget, ReasonOf(e), ErrorOf(e));
    }
}

TAtomicFileWriter::~TAtomicFileWriter()
{
    FStream.reset();
    if (!FCommitted && !FTempName.empty()) ::unlink(FTempName.c_str());
}

void TAtomicFileWriter::SetPermissions(unsigned mode)
{
    if (FStream && ::fchmod(FStream->Handle(), static_cast<mode_t>(mode & 07777)) != 0) {
        const int error = errno;
        throw SaveError<EFileCreateError>(FTarget, std::strerror(error), error);
    }
}

void TAtomicFileWriter::Commit()
{
    if (FCommitted || !FStream) throw EWriteError(CannotSave(FTarget, "the file was already written"));
    try {
        FStream->Flush();
    } catch (const EStreamError& e) {
        throw SaveError<EFileWriteError>(FTarget, ReasonOf(e), ErrorOf(e));
    }

    // The new file keeps the permissions of the one it replaces.
    struct stat st;
    if (::stat(FPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) (void)::fchmod(FStream->Handle(), st.st_mode & 07777);

    // An unnamed file gets its name only now, complete: renamed over the
    // target, the replacement stays one step, as for a named file.
    if (FTempName.empty() && !NameUnnamed(FStream->Handle(), FolderOf(FPath), FTempName)) {
        const int error = errno;
        FStream.reset();
        throw SaveError<EFileWriteError>(FTarget, std::strerror(error), error);
    }
    FStream.reset();

    if (std::rename(FTempName.c_str(), FPath.c_str()) != 0) {
        const int error = errno;
        throw SaveError<EFileWriteError>(FTarget, std::strerror(error), error);
    }
    FCommitted = true;
    SyncFolder(FolderOf(FPath));
}

void AllowUnnamedTempFiles(bool allowed) { UnnamedAllowed = allowed; }

void AtomicReplace(const std::string& target, const std::function<void(TStream&)>& writer)
{
    TAtomicFileWriter file(target);
    try {
        writer(file.Stream());
    } catch (const EWriteError& e) {
        throw SaveError<EFileWriteError>(target, ReasonOf(e), ErrorOf(e));
    }
    file.Commit();
}
