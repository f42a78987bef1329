#include "shell/CommandLine.h"

#include "shell/ProgramModule.h"

int OpenCommandLineFiles(TFProgramModule& Main, const std::vector<std::string>& Arguments, TMidiDevices* Devices,
                         std::string& Errors)
{
    if (Devices) Main.SetMidiDevices(Devices);
    return Main.HandleCommandLine(Arguments, Errors);
}
