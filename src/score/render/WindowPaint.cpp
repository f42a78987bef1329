#include "platform/Canvas.h"
#include "platform/Colors.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

void TCvWindow::Paint(TCanvas& Canvas, const TRect& R)
{
    if (!FHost)
        return;
    // Without rulers and scroll bars the page area is the whole client area.
    const TRect client = Rect(0, 0, FHost->ClientWidth(), FHost->ClientHeight());
    const int saved = Canvas.SaveDC();
    Canvas.IntersectClipRect(R);
    Canvas.SetBrushStyle(bsSolid);
    if (!FScore) {
        Canvas.SetBrushColor(clWhite);
        Canvas.FillRect(client);
    } else if (FScore->Optimization()) {
        // No page is arranged in the view yet, so the whole page area lies
        // beyond the pages.
        Canvas.SetBrushColor(clGray);
        Canvas.FillRect(client);
    }
    Canvas.RestoreDC(saved);
}
