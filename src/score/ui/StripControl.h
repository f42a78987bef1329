#pragma once

#include "platform/Keys.h"
#include "platform/Object.h"
#include "platform/ScrollBar.h"

#include <cstdint>

class TCanvas;
class TCvWindowHost;

// A strip under the score view as its window sees it: a platform-neutral
// control with two scroll bars that a view host shows, hands the window's
// events and has paint the client area.
class TCvStripControl : public TObject {
public:
    ~TCvStripControl() override;

    // Keeps the host; a strip that has one is sized at once.
    virtual void SetHost(TCvWindowHost* Host);
    TScrollBar& HorzScrollBar() { return FHorz; }
    TScrollBar& VertScrollBar() { return FVert; }
    virtual void WMSize() = 0;
    virtual void WMSetFocus() = 0;
    virtual void WMKillFocus() = 0;
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) = 0;
    virtual void MouseMove(TShiftState Shift, int X, int Y) = 0;
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) = 0;
    virtual void KeyDown(uint16_t& Key, TShiftState Shift) = 0;
    virtual void KeyUp(uint16_t& Key, TShiftState Shift) = 0;
    // A character typed (after its key went down); most strips take none.
    virtual void KeyPress(char32_t /*Char*/) {}
    // Paints the whole client area on Canvas (client pixels).
    virtual void Paint(TCanvas& Canvas) = 0;

protected:
    // Both scroll bars step by 10 and 50; a scroll goes to ScrollBarScroll,
    // a change of either to the host.
    TCvStripControl();
    virtual void ScrollBarScroll(TScrollBar& Bar, int& Position) = 0;

    TCvWindowHost* FHost = nullptr;
    TScrollBar FHorz{sbHorizontal};
    TScrollBar FVert{sbVertical};
};
