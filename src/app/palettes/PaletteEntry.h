#pragma once

#include <functional>
#include <string>

class TCvScore;

// Entries the Piano and Keyboard palettes make at once: a score operation
// that fails is reported to the user and leaves the score as the operation
// left it; the score's palette-entry flag never stays raised.
namespace PaletteEntry {

// Runs Entry; with ForceOverwrite the score's palette-entry flag is raised
// around it and cleared on every path. Returns false when Entry raised.
bool Run(TCvScore& Score, bool ForceOverwrite, const std::function<void()>& Entry);

// Where a failed entry is reported; by default a message box shown from the
// event loop. Tests replace it.
extern std::function<void(const std::string& Message)> ReportError;

} // namespace PaletteEntry
