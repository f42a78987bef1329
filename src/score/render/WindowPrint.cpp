/*
 * Prints the score's pages with the range and copies chosen in the print dialog. Print sets up the
 * sheet, stores the printer's measurements in FPrintCaps and calls PrintPageSheets for each page
 * in range; that method takes its offsets and resolutions from FPrintCaps, so the caps must be
 * read first.
 */
#include "platform/Canvas.h"
#include "platform/Exception.h"
#include "platform/Printer.h"
#include "score/model/Page.h"
#include "score/model/Score.h"
#include "score/render/Window.h"

void TCvWindow::Print(const TPrintDialog& Dialog)
{
    TPrinter* printer = ::Printer();
    if (!FScore || !printer) return;
    // The style must return to wsNormal even when printing throws, hence the outer finally step;
    // the inner one ends the document.
    FStyle = wsPrint;
    TryFinally(
        [&] {
            const TCvPage& page = *FScore->Page();
            printer->SetLandscape(page.Orientation() == poLandscape);
            printer->SetSheet(page.Tenths(TCvPage::diWidth) / 10, page.Tenths(TCvPage::diHeight) / 10);
            printer->BeginDoc();
            TryFinally(
                [&] {
                    FPrintCaps = printer->Caps();
                    int from = Dialog.FromPage, to = Dialog.ToPage;
                    if (Dialog.PrintRange != prPageNums) {
                        from = 1;
                        to = FScore->PageCount;
                    }
                    const int copies = Dialog.Copies < 2 ? 1 : Dialog.Copies;
                    bool first = true;
                    for (int copy = 0; copy < copies; ++copy)
                        for (int page = from; page <= to; ++page) {
                            // A page outside the score is skipped before NewPage, and only a
                            // printed page clears first, so a range of 0 to 2 gives two sheets and
                            // no blank one.
                            if (page < 1 || page > FScore->PageCount) continue;
                            if (!first) printer->NewPage();
                            first = false;
                            PrintPageSheets(page - 1);
                        }
                },
                [&] { printer->EndDoc(); });
        },
        [&] { FStyle = wsNormal; });
}

void TCvWindow::PrintPageSheets(int PageIndex)
{
    TCanvas& canvas = ::Printer()->Canvas();
    const TPrinterCaps& c = FPrintCaps;
    const int saved = canvas.SaveDC();
    TryFinally(
        [&] {
            canvas.SetViewportOrg({-c.PhysicalOffsetX, -c.PhysicalOffsetY});
            canvas.SetAntialias(true);
            const bool landscape = FScore->Page()->Orientation() == poLandscape;
            // The scale is a percentage of 96 dots per inch: 600 gives 600 * 100 / 96 = 625.
            // Landscape swaps the two resolutions.
            const int x = (landscape ? c.LogPixelsY : c.LogPixelsX) * 100 / 96;
            const int y = (landscape ? c.LogPixelsX : c.LogPixelsY) * 100 / 96;
            PaintPage(PageIndex, canvas, x, y, -c.PhysicalOffsetX, -c.PhysicalOffsetY);
        },
        [&] { canvas.RestoreDC(saved); });
}
