#pragma once

#include <memory>
#include <string>

class TCanvas;

// The device values a print job reads once: resolution, the paper's size and
// the offset of the printable area from the paper's corner, device pixels.
struct TPrinterCaps {
    int LogPixelsX = 300, LogPixelsY = 300;
    int PhysicalWidth = 0, PhysicalHeight = 0;
    int PhysicalOffsetX = 0, PhysicalOffsetY = 0;
};

// A printer and its print job. The canvas stays valid from BeginDoc to
// EndDoc; it keeps the device's own resolution.
class TPrinter {
public:
    virtual ~TPrinter() = default;
    virtual std::string Name() const = 0;
    virtual void SetLandscape(bool Landscape) = 0;
    // The sheet for the page about to print, in millimetres as the page is
    // oriented. A printer that writes a file takes it; a device printer keeps
    // the paper it has loaded.
    virtual void SetSheet(double /*WidthMM*/, double /*HeightMM*/) {}
    virtual void BeginDoc() = 0;
    virtual void NewPage() = 0;
    virtual void EndDoc() = 0;
    virtual TCanvas& Canvas() = 0;
    virtual TPrinterCaps Caps() const = 0;
};

// The printer that printing uses (nil until a backend installs one); returns the previous.
TPrinter* Printer();
TPrinter* SetPrinter(TPrinter* Printer);

// The index of the current printer in the system's list of printers (-1: the
// system's default printer), which the print commands choose and restore.
int PrinterIndex();
void SetPrinterIndex(int Index);

enum TPrintRange : uint8_t { prAllPages, prSelection, prPageNums };

// What the print dialog hands over.
struct TPrintDialog {
    TPrintRange PrintRange = prAllPages;
    int FromPage = 1, ToPage = 1; // 1-based
    int Copies = 1;
};
