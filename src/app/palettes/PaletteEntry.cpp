/*
 * Runs one score operation for a palette, turning whatever it throws into a false result and a
 * message for ReportError.
 */
#include "palettes/PaletteEntry.h"

#include "platform/Exception.h"
#include "score/model/Score.h"
#include "services/Failures.h"

std::function<void(const std::string&)> PaletteEntry::ReportError = [](const std::string& Message) {
    Failures::ReportLater(Message, "Error");
};

bool PaletteEntry::Run(TCvScore& Score, bool ForceOverwrite, const std::function<void()>& Entry)
{
    struct TFlag {
        TCvScore& Score;
        bool Raised;
        ~TFlag()
        {
            // Runs only when Run returns, so the flag is still up during ReportError; a flag Run
            // did not raise is left alone.
            if (Raised) Score.FForceOverwrite = 0;
        }
    } flag{Score, ForceOverwrite};
    if (ForceOverwrite) Score.FForceOverwrite = 1;
    std::string message;
    try {
        Entry();
        return true;
    } catch (...) {
        message = Failures::TextOf(std::current_exception());
    }
    if (message.empty()) message = "The entry failed.";
    if (ReportError) ReportError(message);
    return false;
}
