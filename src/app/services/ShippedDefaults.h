#pragma once

#include <string>
#include <vector>

// The user libraries and list files that come with the program (the
// instrument library, the terms, chords, guitar kinds, the drum map) live in
// the writable settings folder, where the user changes them. A new settings
// folder gets the shipped ones; a file the folder already holds is the
// user's and stays as it is.
namespace ShippedDefaults {

// The shipped files: the folder "defaults" of the program's resources.
std::string Folder();

// Copies every file below From (sub-folders included) that To lacks, each
// through a temporary file so that no half copy is left behind. Returns one
// line per file that could not be copied: the target, then the reason.
std::vector<std::string> CopyMissing(const std::string& From, const std::string& To);

} // namespace ShippedDefaults
