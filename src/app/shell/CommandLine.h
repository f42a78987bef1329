#pragma once

#include <string>
#include <vector>

class TFProgramModule;
class TMidiDevices;

// The files named on the command line, each in a tab of the main window's
// documents; "/a" plays what opened. A MIDI file asks for its import options
// first (Cancel leaves it unopened). Failures are written to Errors, one a
// line, "name: reason". Returns the number of files opened.
int OpenCommandLineFiles(TFProgramModule& Main, const std::vector<std::string>& Arguments, TMidiDevices* Devices,
                         std::string& Errors);

// The main window's "New": the new-score wizard, and on OK a new document tab
// whose score is a copy of the wizard's sample. False when cancelled.
bool NewDocumentFromWizard(TFProgramModule& Main);
// Gives the main window's "New" action that command, and "Add section" the
// new-section dialog on the active document's score.
void InstallNewCommand(TFProgramModule& Main);
