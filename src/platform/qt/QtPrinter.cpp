#include "platform/qt/QtPrinter.h"

#include "platform/Exception.h"
#include "platform/qt/QtCanvas.h"

#include <QPageLayout>
#include <QPageSize>

#include <zlib.h>

#include <algorithm>

namespace {

const TQtPrintSystem* GPrintSystem = nullptr;

// Printers writing pages on this thread: zlib's default level is its fastest
// while there are any (see deflateInit_ below).
thread_local int GFastDeflate = 0;

// zlib compresses the pages' streams at its fastest while it lives: Qt's PDF
// writer deflates every page at the default level, which costs more than
// drawing the page; the file stays a little larger.
class TFastDeflate {
public:
    TFastDeflate() { ++GFastDeflate; }
    ~TFastDeflate() { --GFastDeflate; }
    TFastDeflate(const TFastDeflate&) = delete;
    TFastDeflate& operator=(const TFastDeflate&) = delete;
};

} // namespace

// zlib's deflateInit_, which the program's own definition replaces for every
// library it loads (Qt's PDF writer calls it with the default level): the
// default level is the fastest while a printer on this thread writes pages;
// every other call goes to zlib as it was. It lives beside the printer, so
// that every program that prints links it. It cannot be narrower: Qt's PDF
// writer has no setting for its level, and the dynamic linker binds Qt's call
// to the process's first definition of the name, so the printer's own way to
// a level is this pass-through.
extern "C" Q_DECL_EXPORT int deflateInit_(z_streamp Stream, int Level, const char* Version, int StreamSize)
{
    if (Level == Z_DEFAULT_COMPRESSION && GFastDeflate > 0) Level = Z_BEST_SPEED;
    // What zlib's own deflateInit_ asks of deflateInit2_ (8: its default memory level).
    return deflateInit2_(Stream, Level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY, Version, StreamSize);
}

void SetQtPrintSystem(const TQtPrintSystem* System) { GPrintSystem = System; }

TQtPrinter::TQtPrinter(const std::string& PrinterName, const std::string& PdfFile) : FName(PrinterName)
{
    // Without the print system a printer's name is a PDF writer without a
    // file, which BeginDoc fails to open.
    if (PrinterName == PdfPrinterName || !PdfFile.empty() || !GPrintSystem) {
        FWriter = std::make_unique<QPdfWriter>(QString::fromStdString(PdfFile));
        FWriter->setResolution(1200);
        FWriter->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    } else {
        FPrinter = GPrintSystem->Open(PrinterName);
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
    if (GPrintSystem)
        for (std::string& name : GPrintSystem->Names()) names.push_back(std::move(name));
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
    const TFastDeflate fast; // the page ending is written
    Device().newPage();
}

void TQtPrinter::EndDoc()
{
    FCanvas.reset();
    const TFastDeflate fast; // the last page and the rest of the file are written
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
    // A printer's resolution is its logical one, as a PDF writer's is.
    const int resolution = FWriter ? FWriter->resolution() : device.logicalDpiY();
    const QRect paper = device.pageLayout().fullRectPixels(resolution);
    c.PhysicalWidth = paper.width();
    c.PhysicalHeight = paper.height();
    // The whole paper is the page (full-page mode): the painter's origin is its corner.
    c.PhysicalOffsetX = 0;
    c.PhysicalOffsetY = 0;
    return c;
}
