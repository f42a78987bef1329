#pragma once

#include "platform/Printer.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <memory>
#include <string>
#include <vector>

class TQtCanvas;

// The print system's printers (Qt's print support, print/QtSystemPrinters.h),
// which the program installs; without them "PDF" is the only printer. A
// program that only writes PDF files leaves the print system unloaded.
struct TQtPrintSystem {
    std::vector<std::string> (*Names)();
    // The device of a printer by name: the whole paper is the page, at the
    // printer's high resolution.
    std::unique_ptr<QPagedPaintDevice> (*Open)(const std::string& Name);
};
void SetQtPrintSystem(const TQtPrintSystem* System);

// A printer on Qt's printing: a system printer by name, or "PDF", the printer
// the program always has, which writes a PDF file directly (through Qt's PDF
// writer alone, without the print system). Pages are laid on the whole paper,
// so the printable area starts at its corner.
class TQtPrinter : public TPrinter {
public:
    // PdfFile names the output of the "PDF" printer (and of any printer, for tests).
    explicit TQtPrinter(const std::string& PrinterName, const std::string& PdfFile = {});
    ~TQtPrinter() override;

    static constexpr const char* PdfPrinterName = "PDF";
    // The system's printers as the program lists them: "PDF" first, then the
    // printers the print system has.
    static std::vector<std::string> InstalledPrinters();

    std::string Name() const override { return FName; }
    void SetLandscape(bool Landscape) override;
    void SetSheet(double WidthMM, double HeightMM) override;
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    TCanvas& Canvas() override;
    TPrinterCaps Caps() const override;

private:
    QPagedPaintDevice& Device() const;

    std::string FName;
    std::unique_ptr<QPdfWriter> FWriter;         // a file's
    std::unique_ptr<QPagedPaintDevice> FPrinter; // a system printer's; none without the print system
    std::unique_ptr<QPainter> FPainter;
    std::unique_ptr<TQtCanvas> FCanvas;
};
