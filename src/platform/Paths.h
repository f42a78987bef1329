#pragma once

#include <string>

// Folders of the program and file-name helpers. Folders are returned with a
// trailing '/', so that a file name can be appended directly.
namespace Paths {

constexpr char PathDelim = '/';

// The folder of the running executable.
std::string ProgramDir();
// Read-only resources: $CORVANTIDE_RESOURCES when set, else a "resources"
// folder beside the executable (an install), else the source tree's
// resources folder the program was built with.
std::string ResourcesDir();
// $XDG_CONFIG_HOME/Corvantide5 (an absolute XDG_CONFIG_HOME only), else
// ~/.config/Corvantide5; created when missing (a failure shows when the
// first file is written there).
std::string ConfigDir();
// $TMPDIR when it names a folder, else /tmp.
std::string TempDir();
// Portable mode: the program's folder holds a file named "portable" and is
// writable; settings and user libraries then stay beside the program.
bool IsPortable();
bool IsPortableFolder(const std::string& folder);
// Where writable settings live: the program's folder in portable mode, else ConfigDir.
std::string SettingsDir();

} // namespace Paths

// File-name helpers with VCL semantics ('/' separates folders).
// "a/b.c/d.txt": path "a/b.c/", name "d.txt", extension ".txt" (with the dot;
// "" when the name has no dot).
std::string ExtractFilePath(const std::string& fileName);
std::string ExtractFileDir(const std::string& fileName);
std::string ExtractFileName(const std::string& fileName);
std::string ExtractFileExt(const std::string& fileName);
// Replaces (or adds, or with "" removes) the extension of the name part.
std::string ChangeFileExt(const std::string& fileName, const std::string& extension);
std::string IncludeTrailingPathDelimiter(const std::string& path);
std::string ExcludeTrailingPathDelimiter(const std::string& path);
