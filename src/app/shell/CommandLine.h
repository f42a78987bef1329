#pragma once

#include <string>
#include <vector>

class TFProgramModule;
class TMidiDevices;

// The main window's MIDI devices, then its command line: each score file
// named opens in a tab of the main window's documents; "/a" plays and "/p"
// prints afterwards. Failures are written to Errors, one a line, "name:
// reason". Returns the number of files opened.
int OpenCommandLineFiles(TFProgramModule& Main, const std::vector<std::string>& Arguments, TMidiDevices* Devices,
                         std::string& Errors);

// The main window's "New": the new-score wizard, and on OK a new document tab
// whose score is a copy of the wizard's sample. False when cancelled.
bool NewDocumentFromWizard(TFProgramModule& Main);
// Gives the main window's "New" action that command, and "Add section" the
// new-section dialog on the active document's score.
void InstallNewCommand(TFProgramModule& Main);
