/*
 * Keeps the one pointer through which the program's parts reach the main services, and converts
 * the mail security setting to and from text. Until SetProgramServices has run, the accessors
 * return null and the language is "ENU".
 */
#include "services/ProgramServices.h"

#include <cctype>

namespace {
// Not owned: nothing here deletes it.
TProgramServices* GServices = nullptr;
}

TProgramServices* ProgramServices() { return GServices; }

TDocumentServices* ActiveEditor() { return GServices ? GServices->ActiveDocument() : nullptr; }

void SetProgramServices(TProgramServices* Services) { GServices = Services; }

std::string ProgramLanguage()
{
    std::string language = GServices ? GServices->InterfaceLanguage() : std::string();
    return language.empty() ? "ENU" : language;
}

TMailSecurity MailSecurityFromText(const std::string& Text)
{
    std::string upper = Text;
    // std::toupper is undefined for negative values, hence the cast to unsigned char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "STARTTLS") return TMailSecurity::StartTls;
    if (upper == "NONE") return TMailSecurity::None;
    // Unknown or empty text gives Tls, so a misspelt setting does not turn encryption off.
    return TMailSecurity::Tls;
}

const char* MailSecurityText(TMailSecurity Security)
{
    switch (Security) {
    case TMailSecurity::StartTls: return "STARTTLS";
    case TMailSecurity::None: return "None";
    case TMailSecurity::Tls: break;
    }
    return "TLS";
}
