#include "platform/qt/QtPrinter.h"

#include "platform/Exception.h"
#include "platform/qt/QtCanvas.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinterInfo>

#include <algorithm>

TQtPrinter::TQtPrinter(const std::string& PrinterName, const std::string& PdfFile)
    : FName(PrinterName),
      FPrinter(QPrinter::HighResolution)
{
    if (PrinterName == PdfPrinterName || !PdfFile.empty()) {
        FWritesFile = true;
        FPrinter.setOutputFormat(QPrinter::PdfFormat);
        FPrinter.setOutputFileName(QString::fromStdString(PdfFile));
    } else {
        FPrinter.setPrinterName(QString::fromStdString(PrinterName));
    }
    FPrinter.setFullPage(true);
}

std::vector<std::string> TQtPrinter::InstalledPrinters()
{
    std::vector<std::string> names{PdfPrinterName};
    for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(name.toStdString());
    return names;
}

TQtPrinter::~TQtPrinter()
{
    if (FPainter) EndDoc();
}

void TQtPrinter::SetLandscape(bool Landscape)
{
    FPrinter.setPageOrientation(Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void TQtPrinter::SetSheet(double WidthMM, double HeightMM)
{
    if (!FWritesFile || !(WidthMM > 0) || !(HeightMM > 0)) return;
    const QSizeF portrait(std::min(WidthMM, HeightMM), std::max(WidthMM, HeightMM));
    FPrinter.setPageSize(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    FPrinter.setPageOrientation(WidthMM > HeightMM ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void TQtPrinter::BeginDoc()
{
    FPainter = std::make_unique<QPainter>();
    if (!FPainter->begin(&FPrinter)) {
        FPainter.reset();
        throw Exception("Printing failed");
    }
    FCanvas = std::make_unique<TQtCanvas>(FPainter.get());
}

void TQtPrinter::NewPage()
{
    if (!FPainter) return;
    if (FCanvas) FCanvas->FlushText();
    FPrinter.newPage();
}

void TQtPrinter::EndDoc()
{
    FCanvas.reset();
    if (FPainter) FPainter->end();
    FPainter.reset();
}

TCanvas& TQtPrinter::Canvas()
{
    if (!FCanvas) throw Exception("Printing has not begun");
    return *FCanvas;
}

TPrinterCaps TQtPrinter::Caps() const
{
    TPrinterCaps c;
    c.LogPixelsX = FPrinter.logicalDpiX();
    c.LogPixelsY = FPrinter.logicalDpiY();
    const QRect paper = FPrinter.pageLayout().fullRectPixels(FPrinter.resolution());
    c.PhysicalWidth = paper.width();
    c.PhysicalHeight = paper.height();
    const QRect printable = FPrinter.pageLayout().paintRectPixels(FPrinter.resolution());
    // The whole paper is the page (full-page mode): the painter's origin is its corner.
    c.PhysicalOffsetX = FPrinter.fullPage() ? 0 : printable.left();
    c.PhysicalOffsetY = FPrinter.fullPage() ? 0 : printable.top();
    return c;
}
