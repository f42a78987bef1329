/*
 * Changes the zoom, directly or to fit the page's width or height. Both fit methods work out a
 * percentage and pass it to SetZoom, which limits it, lays the pages out again and moves the
 * scroll bars in proportion.
 */
#include "platform/Exception.h"
#include "score/model/Page.h"
#include "score/model/Score.h"
#include "score/render/Nearest.h"
#include "score/render/Window.h"

#include <algorithm>

void TCvWindow::SetZoom(int32_t Value)
{
    Value = std::clamp<int32_t>(Value, MinZoom, MaxZoom);
    if (Value == FZoom) return;
    ShowCursor(false);
    struct TRange {
        TScrollBar& Bar;
        int Max, PageSize;
    };
    // The old limits are saved before the layout changes them; the bars are held by reference and
    // give the new limits later.
    TRange ranges[] = {{FHorzScrollBar, FHorzScrollBar.Max(), FHorzScrollBar.PageSize()},
                       {FVertScrollBar, FVertScrollBar.Max(), FVertScrollBar.PageSize()}};
    FZoom = Value;
    // The second function brings the cursor back even if the layout throws.
    TryFinally(
        [&] {
            ArrangePages();
            if (FHost) {
                Invalidate(GetClientArea(), true);
                ZoomScrollBars(true);
            }
            // Each bar keeps its position's share of the scrollable range.
            for (TRange& r : ranges) {
                if (r.Max == r.PageSize) {
                    r.Bar.SetPosition(0);
                    continue;
                }
                const int64_t range = static_cast<int64_t>(r.Bar.Max()) - r.Bar.PageSize();
                // Position 400 in an old range of 800 becomes 900 in a new range of 1800. The
                // product is formed in 64 bits so that it can't overflow an int.
                r.Bar.SetPosition(static_cast<int>(range * r.Bar.Position() / (r.Max - r.PageSize)));
            }
        },
        [&] { ShowCursor(true); });
}

void TCvWindow::ZoomToPageWidth()
{
    if (!FScore) return;
    const double width = FScore->Page()->Tenths(TCvPage::diWidth);
    // The page size counts 254 units to the inch: 2100 units at 96 pixels per inch are about 794
    // pixels, so 1190 free pixels give a zoom of 150.
    SetZoom(CvRender::Nearest((ClientWidth() - FVertScrollBar.Width()) * 100.0 / (width / (254.0 / FPixelsPerInch))));
}

void TCvWindow::ZoomToPageHeight()
{
    if (!FScore) return;
    const double height = FScore->Page()->Tenths(TCvPage::diHeight);
    SetZoom(
        CvRender::Nearest((ClientHeight() - FHorzScrollBar.Height()) * 100.0 / (height / (254.0 / FPixelsPerInch))));
}
