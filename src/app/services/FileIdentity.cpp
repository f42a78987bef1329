/*
 * Makes paths absolute and decides whether two of them name one file, asking the file system first
 * and comparing canonical paths when it gives no answer.
 */
#include "services/FileIdentity.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace FileIdentity {

std::string Absolute(const std::string& Path)
{
    if (Path.empty()) return Path;
    std::error_code error;
    const fs::path absolute = fs::absolute(Path, error);
    return (error ? fs::path(Path) : absolute).lexically_normal().string();
}

bool SameFile(const std::string& A, const std::string& B)
{
    if (A.empty() || B.empty()) return false;
    std::error_code error;
    if (fs::exists(A, error) && fs::exists(B, error)) {
        const bool same = fs::equivalent(A, B, error);
        // An error here leaves the question open, so the path comparison below decides.
        if (!error) return same;
    }
    // weakly_canonical also takes a path whose last parts do not exist yet.
    const fs::path a = fs::weakly_canonical(Absolute(A), error);
    if (error) return Absolute(A) == Absolute(B);
    const fs::path b = fs::weakly_canonical(Absolute(B), error);
    if (error) return Absolute(A) == Absolute(B);
    return a == b;
}

} // namespace FileIdentity
