#include "services/ProgramServices.h"

namespace {
TProgramServices* GServices = nullptr;
}

TProgramServices* ProgramServices() { return GServices; }

void SetProgramServices(TProgramServices* Services) { GServices = Services; }

std::string ProgramLanguage()
{
    std::string language = GServices ? GServices->InterfaceLanguage() : std::string();
    return language.empty() ? "ENU" : language;
}
