#include "palettes/PaletteEntry.h"

#include "platform/Exception.h"
#include "score/model/Score.h"
#include "services/MessageBlock.h"

#include <QApplication>
#include <QTimer>

namespace {

void DefaultReport(const std::string& Message)
{
    if (!QApplication::instance()) return;
    QTimer::singleShot(0, QApplication::instance(), [Message] {
        MessageBlock::ShowMessageBlock("Error", Message, 0, nullptr, nullptr, TFMessageBlock::mbOk);
    });
}

} // namespace

std::function<void(const std::string&)> PaletteEntry::ReportError = DefaultReport;

bool PaletteEntry::Run(TCvScore& Score, bool ForceOverwrite, const std::function<void()>& Entry)
{
    struct TFlag {
        TCvScore& Score;
        bool Raised;
        ~TFlag()
        {
            if (Raised) Score.FForceOverwrite = 0;
        }
    } flag{Score, ForceOverwrite};
    if (ForceOverwrite) Score.FForceOverwrite = 1;
    std::string message;
    try {
        Entry();
        return true;
    } catch (const std::exception& E) {
        message = E.what();
    } catch (...) {
    }
    if (message.empty()) message = "The entry failed.";
    if (ReportError) ReportError(message);
    return false;
}
