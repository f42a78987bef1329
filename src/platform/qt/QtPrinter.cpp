#include "platform/qt/QtPrinter.h"

#include "platform/Exception.h"
#include "platform/qt/QtCanvas.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinterInfo>

#include <algorithm>

TQtPrinter::TQtPrinter(const std::string& PrinterName, const std::string& PdfFile) : FName(PrinterName)
{
    if (PrinterName == PdfPrinterName || !PdfFile.empty()) {
        FWriter = std::make_unique<QPdfWriter>(QString::fromStdString(PdfFile));
        FWriter->setResolution(1200);
        FWriter->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    } else {
        FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        FPrinter->setPrinterName(QString::fromStdString(PrinterName));
        FPrinter->setFullPage(true);
    }
}

QPagedPaintDevice& TQtPrinter::Device() const
{
    if (FWriter) return *FWriter;
    return *FPrinter;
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
    Device().setPageOrientation(Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void TQtPrinter::SetSheet(double WidthMM, double HeightMM)
{
    if (!FWriter || !(WidthMM > 0) || !(HeightMM > 0)) return;
    const QSizeF portrait(std::min(WidthMM, HeightMM), std::max(WidthMM, HeightMM));
    FWriter->setPageSize(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    FWriter->setPageOrientation(WidthMM > HeightMM ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void TQtPrinter::BeginDoc()
{
    FPainter = std::make_unique<QPainter>();
    if (!FPainter->begin(&Device())) {
        FPainter.reset();
        throw Exception("Printing failed");
    }
    FCanvas = std::make_unique<TQtCanvas>(FPainter.get());
}

void TQtPrinter::NewPage()
{
    if (!FPainter) return;
    if (FCanvas) FCanvas->FlushText();
    Device().newPage();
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
    const QPagedPaintDevice& device = Device();
    c.LogPixelsX = device.logicalDpiX();
    c.LogPixelsY = device.logicalDpiY();
    const int resolution = FWriter ? FWriter->resolution() : FPrinter->resolution();
    const QRect paper = device.pageLayout().fullRectPixels(resolution);
    c.PhysicalWidth = paper.width();
    c.PhysicalHeight = paper.height();
    const QRect printable = device.pageLayout().paintRectPixels(resolution);
    // The whole paper is the page (full-page mode): the painter's origin is its corner.
    const bool fullPage = FWriter || FPrinter->fullPage();
    c.PhysicalOffsetX = fullPage ? 0 : printable.left();
    c.PhysicalOffsetY = fullPage ? 0 : printable.top();
    return c;
}
