#pragma once

#include <string>

// Files named by paths: every path is made absolute where it enters the
// program, and two paths are one file by the file system's identity, not by
// their spelling (letter case counts, as it does on this system).
namespace FileIdentity {

// Path made absolute against the current folder, "." and ".." resolved; an
// empty path stays empty.
std::string Absolute(const std::string& Path);
// True when A and B name one file: the same file of the file system when both
// exist (links and other spellings included), else the same canonical path.
bool SameFile(const std::string& A, const std::string& B);

} // namespace FileIdentity
