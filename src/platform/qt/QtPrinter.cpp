#include "platform/qt/QtPrinter.h"

#include "platform/Exception.h"
#include "platform/qt/QtCanvas.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

namespace {

// What QPrinter's high resolution gives a PDF.
constexpr int PdfResolution = 1200;

} // namespace

TQtPrinter::TQtPrinter(const std::string& PrinterName, const std::string& PdfFile) : FName(PrinterName)
{
    if (PrinterName == PdfPrinterName || !PdfFile.empty()) {
        FPdf = std::make_unique<QPdfWriter>(QString::fromStdString(PdfFile));
        FPdf->setResolution(PdfResolution);
        QPageLayout layout = FPdf->pageLayout();
        layout.setMode(QPageLayout::FullPageMode);
        layout.setMargins(QMarginsF());
        FPdf->setPageLayout(layout);
    } else {
        FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        FPrinter->setPrinterName(QString::fromStdString(PrinterName));
        FPrinter->setFullPage(true);
    }
}

QPagedPaintDevice& TQtPrinter::Device() const
{
    if (FPdf) return *FPdf;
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
    if (!FPdf || !(WidthMM > 0) || !(HeightMM > 0)) return;
    const QSizeF portrait(std::min(WidthMM, HeightMM), std::max(WidthMM, HeightMM));
    FPdf->setPageSize(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    FPdf->setPageOrientation(WidthMM > HeightMM ? QPageLayout::Landscape : QPageLayout::Portrait);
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
    const int resolution = FPdf ? FPdf->resolution() : FPrinter->resolution();
    const QRect paper = device.pageLayout().fullRectPixels(resolution);
    c.PhysicalWidth = paper.width();
    c.PhysicalHeight = paper.height();
    const QRect printable = device.pageLayout().paintRectPixels(resolution);
    // The whole paper is the page (full-page mode): the painter's origin is its corner.
    const bool fullPage = FPdf || FPrinter->fullPage();
    c.PhysicalOffsetX = fullPage ? 0 : printable.left();
    c.PhysicalOffsetY = fullPage ? 0 : printable.top();
    return c;
}
