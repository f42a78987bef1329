#pragma once

#include "platform/Printer.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <memory>
#include <string>
#include <vector>

class TQtCanvas;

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
    std::unique_ptr<QPdfWriter> FWriter; // a file's
    std::unique_ptr<QPrinter> FPrinter;  // a system printer's
    std::unique_ptr<QPainter> FPainter;
    std::unique_ptr<TQtCanvas> FCanvas;
};
