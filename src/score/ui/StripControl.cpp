/*
 * Wires a strip's two scroll bars so that scrolling reaches the derived strip and changes reach
 * the host, if one is set.
 */
#include "score/ui/StripControl.h"

#include "score/render/WindowHost.h"

TCvStripControl::TCvStripControl()
{
    for (TScrollBar* bar : {&FHorz, &FVert}) {
        bar->SetLargeChange(50);
        bar->SetSmallChange(10);
        bar->OnScroll = [this](TScrollBar& Bar, TScrollCode, int& Position) { ScrollBarScroll(Bar, Position); };
        bar->OnChange = [this](TScrollBar& Bar) {
            if (FHost) FHost->ScrollBarChanged(Bar);
        };
    }
}

TCvStripControl::~TCvStripControl()
{
    // Members are destroyed after this body, so from here on no change of a bar reaches the host.
    FHorz.OnChange = nullptr;
    FVert.OnChange = nullptr;
}

void TCvStripControl::SetHost(TCvWindowHost* Host)
{
    FHost = Host;
    if (FHost) WMSize();
}
