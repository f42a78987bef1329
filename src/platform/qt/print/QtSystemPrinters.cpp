/*
 * Hands SetQtPrintSystem two functions, one that lists the system's printers and one that opens a
 * printer by name.
 */
#include "platform/qt/print/QtSystemPrinters.h"

#include "platform/qt/QtPrinter.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace {

std::vector<std::string> SystemPrinterNames()
{
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(name.toStdString());
    return names;
}

std::unique_ptr<QPagedPaintDevice> OpenSystemPrinter(const std::string& Name)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPrinterName(QString::fromStdString(Name));
    // Puts the origin at the paper's corner instead of the printable area's.
    printer->setFullPage(true);
    return printer;
}

} // namespace

void InstallQtSystemPrinters()
{
    // Static, so the address passed on stays valid after the return.
    static const TQtPrintSystem system{SystemPrinterNames, OpenSystemPrinter};
    SetQtPrintSystem(&system);
}
