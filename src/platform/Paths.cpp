/*
 * Works out the program's folders from environment variables, the user database and the link to
 * the running executable, and cuts file names apart as plain strings. Each lookup falls through to
 * a next choice, so a missing variable or folder still yields a usable-looking path. Nothing is
 * cached: every call reads the environment and the disk again. The file-name helpers at the end
 * never touch the disk.
 */
#include "platform/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// An unset variable and an empty one both give "", so callers need only test empty().
std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool IsFolder(const std::string& path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a folder counts as one.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string HomeDir()
{
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

} // namespace

namespace Paths {

std::string ProgramDir()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Without a readable link the current folder stands in for the program's.
    if (ec || exe.empty()) return IncludeTrailingPathDelimiter(fs::current_path(ec).string());
    return ExtractFilePath(exe.string());
}

std::string ResourcesDir()
{
    std::string env = Env("CORVANTIDE_RESOURCES");
    // Taken as given, without a test that the folder exists.
    if (!env.empty()) return IncludeTrailingPathDelimiter(env);
    std::string beside = ProgramDir() + "resources";
    if (IsFolder(beside)) return beside + PathDelim;
    return IncludeTrailingPathDelimiter(CV_RESOURCES_DIR);
}

std::string ConfigDir()
{
    std::string base = Env("XDG_CONFIG_HOME");
    // A relative value is ignored like an unset one; empty() is tested first, so base[0] is a real
    // character.
    if (base.empty() || base[0] != '/') base = IncludeTrailingPathDelimiter(HomeDir()) + ".config";
    std::string dir = IncludeTrailingPathDelimiter(base) + "Corvantide5";
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir + PathDelim;
}

std::string TempDir()
{
    std::string tmp = Env("TMPDIR");
    return IncludeTrailingPathDelimiter(IsFolder(tmp) ? tmp : "/tmp");
}

bool IsPortableFolder(const std::string& folder)
{
    std::string dir = IncludeTrailingPathDelimiter(folder);
    struct stat st;
    // A folder named "portable" does not count, only a regular file does.
    return ::stat((dir + "portable").c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(dir.c_str(), W_OK) == 0;
}

bool IsPortable() { return IsPortableFolder(ProgramDir()); }

std::string SettingsDir() { return IsPortable() ? ProgramDir() : ConfigDir(); }

} // namespace Paths

using Paths::PathDelim;

std::string ExtractFilePath(const std::string& fileName)
{
    size_t slash = fileName.rfind(PathDelim);
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

std::string ExtractFileDir(const std::string& fileName)
{
    size_t slash = fileName.rfind(PathDelim);
    if (slash == std::string::npos) return std::string();
    // The root keeps its slash: "/d.txt" gives "/", while "a/d.txt" gives "a".
    return fileName.substr(0, slash == 0 ? 1 : slash);
}

std::string ExtractFileName(const std::string& fileName)
{
    size_t slash = fileName.rfind(PathDelim);
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

std::string ExtractFileExt(const std::string& fileName)
{
    // Whichever of '.' and '/' comes last decides: in "a/b.c/d" it is the slash, so the folder's
    // dot is not taken for an extension.
    size_t i = fileName.find_last_of("./");
    if (i == std::string::npos || fileName[i] != '.') return std::string();
    return fileName.substr(i);
}

std::string ChangeFileExt(const std::string& fileName, const std::string& extension)
{
    size_t i = fileName.find_last_of("./");
    if (i == std::string::npos || fileName[i] != '.') return fileName + extension;
    return fileName.substr(0, i) + extension;
}

std::string IncludeTrailingPathDelimiter(const std::string& path)
{
    return !path.empty() && path.back() == PathDelim ? path : path + PathDelim;
}

std::string ExcludeTrailingPathDelimiter(const std::string& path)
{
    // "/" stays whole, and only one delimiter goes: "a//" gives "a/".
    return path.size() > 1 && path.back() == PathDelim ? path.substr(0, path.size() - 1) : path;
}
