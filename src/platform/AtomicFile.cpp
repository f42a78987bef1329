#include "platform/AtomicFile.h"

#include "platform/FileError.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
    std::string s(10, '0');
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

TAtomicFileWriter::TAtomicFileWriter(std::string target) : FTarget(std::move(target)), FPath(ResolveLink(FTarget))
{
    RequireWritable(FTarget, FPath);
    try {
        FStream = CreateUnique(FolderOf(FPath), ".~cv", ".tmp", FTempName);
    } catch (const EStreamError& e) {
        throw SaveError<EFileCreateError>(FTarget, ReasonOf(e), ErrorOf(e));
    }
}

TAtomicFileWriter::~TAtomicFileWriter()
{
    FStream.reset();
    if (!FCommitted) ::unlink(FTempName.c_str());
}

void TAtomicFileWriter::Commit()
{
    if (FCommitted || !FStream) throw EWriteError(CannotSave(FTarget, "the file was already written"));
    try {
        FStream->Flush();
    } catch (const EStreamError& e) {
        throw SaveError<EFileWriteError>(FTarget, ReasonOf(e), ErrorOf(e));
    }
    FStream.reset();

    // The new file keeps the permissions of the one it replaces.
    struct stat st;
    if (::stat(FPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) (void)::chmod(FTempName.c_str(), st.st_mode & 07777);

    if (std::rename(FTempName.c_str(), FPath.c_str()) != 0) {
        const int error = errno;
        throw SaveError<EFileWriteError>(FTarget, std::strerror(error), error);
    }
    FCommitted = true;
    SyncFolder(FolderOf(FPath));
}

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
