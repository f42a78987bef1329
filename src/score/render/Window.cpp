/*
 * Builds and tears down the score view, applies its properties and answers its window events.
 * Setters store a value and then bring up to date what depends on it: page arrangement, scroll
 * bars, buttons or a repaint. Client size, bar changes and repaint requests go through FHost;
 * without a host the size reads 0 and the requests are dropped. The cursor's type, colour and the
 * focus flag change between ShowCursor(false) and ShowCursor(true).
 */
#include "score/render/Window.h"

#include "platform/ScreenCursors.h"

#include "score/model/CalcItem.h"
#include "score/model/items/OleObject.h"
#include "score/model/Score.h"
#include "score/render/WindowHost.h"

#include <algorithm>

namespace {

// The screen's resolution as the view maps zoom to pixels: logical pixels,
// the window system scaling them to the device.
constexpr int ScreenPixelsPerInch = 96;
// Thickness of the two scroll bars.
constexpr int ScrollBarSize = 17;

} // namespace

TCvWindow::TCvWindow() : FPixelsPerInch(ScreenPixelsPerInch)
{
    for (TScrollBar* bar : {&FHorzScrollBar, &FVertScrollBar}) {
        bar->SetLargeChange(50);
        bar->SetSmallChange(10);
        bar->OnScroll = [this](TScrollBar& Sender, TScrollCode Code, int& Pos) { ScrollBarScroll(Sender, Code, Pos); };
        bar->OnMouseDown = [this](TObject* Sender) { ScrollBarMouseDown(Sender); };
        bar->OnChange = [this](TScrollBar& Sender) { BarChanged(Sender); };
    }
    FHorzScrollBar.SetBounds(0, 0, 0, ScrollBarSize);
    FVertScrollBar.SetBounds(0, 0, ScrollBarSize, 0);
}

bool TCvWindow::IsViewer() const { return FScore && FScore->Viewer; }

TCvWindow::~TCvWindow()
{
    FDestroying = true;
    // FDestroying must already be set, as the end of playback checks it to leave the cursor alone.
    // Stop waits for the thread, so the queue is emptied after that thread can no longer post to
    // it.
    Stop();
    {
        std::lock_guard<std::mutex> lock(FPostLock);
        FPosted.clear();
    }
    if (FScore) FScore->DetachWindow(this);
}

void TCvWindow::SetHost(TCvWindowHost* Host)
{
    FHost = Host;
    if (FHost) {
        // BarChanged drops changes made while there is no host, so a new host is given the present
        // state of both bars.
        FHost->ScrollBarChanged(FHorzScrollBar);
        FHost->ScrollBarChanged(FVertScrollBar);
    }
}

int TCvWindow::ClientWidth() const { return FHost ? FHost->ClientWidth() : 0; }

int TCvWindow::ClientHeight() const { return FHost ? FHost->ClientHeight() : 0; }

void TCvWindow::Invalidate(const TRect& R, bool Erase)
{
    if (FHost) FHost->InvalidateRect(R, Erase);
}

void TCvWindow::BarChanged(TScrollBar& Bar)
{
    if (FHost) FHost->ScrollBarChanged(Bar);
}

// Properties ------------------------------------------------------------------

void TCvWindow::SetScore(TCvScore* Value)
{
    if (Value == FScore) return;
    // The old score lets go of the view before the new one attaches, so the two never hold it
    // together.
    if (FScore) FScore->DetachWindow(this);
    FScore = nullptr;
    if (Value) {
        Value->AttachWindow(this);
        BuildPageRects();
        UpdateScrollBars();
    }
}

void TCvWindow::SetRule(const TCvRule& Value)
{
    // Copied one by one, so that FRule keeps its own Window instead of taking over that of Value.
    FRule.SetVisible(Value.Visible());
    FRule.SetWidth(Value.Width());
    FRule.SetFont(Value.Font());
}

void TCvWindow::SetPagePerHorz(int32_t Value)
{
    // Rows of no page would leave nothing to scroll and divide by zero in the preview.
    Value = std::max(Value, 1);
    // Compared after the clamp: 0 given while 1 is stored changes nothing.
    if (Value == FPagePerHorz) return;
    FPagePerHorz = Value;
    ArrangePages();
    UpdateScrollBars();
    InvalidatePages();
}

void TCvWindow::SetVertOffset(int32_t Value)
{
    if (Value == FVertOffset) return;
    FVertOffset = Value;
    // The bar ends above the horizontal one: with a client height of 600, a bar of 17 and an
    // offset of 20 it is 563 high.
    FVertScrollBar.SetBounds(FVertScrollBar.Left(), Value, FVertScrollBar.Width(),
                             ClientHeight() - FHorzScrollBar.Height() - Value);
    UpdateScrollBars();
    Invalidate(Rect(0, 0, ClientWidth(), ClientHeight()), true);
}

void TCvWindow::SetButtonsOffset(int32_t Value)
{
    if (Value == FButtonsOffset) return;
    FButtonsOffset = Value;
    ArrangePageButtons();
    UpdatePageButtons();
}

void TCvWindow::SetCursorType(TCvCursorType Value)
{
    if (Value == FCursorType) return;
    // Hidden while the old type is still stored, so that the cursor is taken away in the shape it
    // was drawn in.
    ShowCursor(false);
    FCursorType = Value;
    ShowCursor(true);
}

void TCvWindow::SetCursorColor(TColor Value)
{
    if (Value == FCursorColor) return;
    ShowCursor(false);
    FCursorColor = Value;
    ShowCursor(true);
}

void TCvWindow::SetDataStyle(TCvDataStyle Value)
{
    if (Value == FDataStyle) return;
    FDataStyle = Value;
    InvalidatePages();
}

void TCvWindow::SetShowNoteNames(bool Value)
{
    FShowNoteNames = Value;
    InvalidatePages();
}

void TCvWindow::SetPointerShape(TCursor Value)
{
    if (Value == FPointerShape) return;
    FPointerShape = Value;
    if (FHost) FHost->SetPointerShape(Value);
}

void TCvWindow::SetInsertKind(uint8_t Kind)
{
    if (Kind == FInsertKind) return;
    DrawDragFeedback(false);
    FInsertKind = Kind;
    DrawDragFeedback(false);
    if (Kind == 0 && FHost) FHost->SetShowHint(false);
}

void TCvWindow::SetToolCursor(int Index)
{
    FToolCursor = Index;
    // Stored even when the pointer is elsewhere; the host is told at once only if the pointer is
    // over the page area.
    FPageCursor = Index == 5 ? crToolCursor : crDefault;
    if (!FHost || !FMouseInside) return;
    const TPoint p = FPointerPoint;
    const TRect area = GetPageArea();
    if (p.X >= area.Left && p.X < area.Right && p.Y >= area.Top && p.Y < area.Bottom) {
        // The slot's picture may have changed under the same shape code.
        FPointerShape = FPageCursor;
        // Calls the host directly, because SetPointerShape returns early on an unchanged code.
        FHost->SetPointerShape(FPageCursor);
    }
}

void TCvWindow::SetObjectLevel(int32_t Level)
{
    // The level marker's strip of the left ruler, before and after.
    auto strip = [this] {
        // Reads FObjectLevel at each call, so the two calls cover the old and new place. Level
        // -140 gives -17 pixels (division drops the fraction); with the staff top at 100 and no
        // scrolling the strip runs from 78 to 88.
        const int y = FObjectLevel / 8 + FRuleStaffTop - FVertScrollBar.Position() - 5;
        return Rect(2, y, FRule.Width(), y + 10);
    };
    Invalidate(strip(), false);
    FObjectLevel = Level;
    Invalidate(strip(), false);
}

// Selection records -------------------------------------------------------------

TCvSelPiece* TCvWindow::FindSelPiece(const TObject* Owner) const
{
    for (const auto& sel : FSelection)
        if (sel->Owner == Owner) return sel.get();
    return nullptr;
}

TCvItem* TCvWindow::SelectedOleObject() const
{
    // Null entries and elements without an item are skipped; the first match in selection order
    // wins.
    for (PCvCalcItem e : FSelectedObjects)
        if (e && e->Item && e->Item->Kind() == ikOleObject) return e->Item;
    return nullptr;
}

// Window events -----------------------------------------------------------------

void TCvWindow::WMSize()
{
    const int w = ClientWidth(), h = ClientHeight();
    const int left = w / 2;
    // The horizontal bar takes the right half and stops short of the vertical one: a width of 1000
    // with a 17 pixel bar gives 500 to 983.
    FHorzScrollBar.SetBounds(left, h - FHorzScrollBar.Height(), w - left - FVertScrollBar.Width(),
                             FHorzScrollBar.Height());
    FVertScrollBar.SetBounds(w - FVertScrollBar.Width(), FVertOffset, FVertScrollBar.Width(),
                             h - FHorzScrollBar.Height() - FVertOffset);
    UpdateScrollBars();
    ArrangePageButtons();
}

void TCvWindow::WMSetFocus()
{
    if (FScore) FScore->SetActiveWindow(this);
    // The cursor is hidden under the old focus state and shown again under the new one.
    ShowCursor(false);
    FFocused = true;
    ShowCursor(true);
    if (OnSetFocus) OnSetFocus(this);
}

void TCvWindow::WMKillFocus()
{
    ShowCursor(false);
    FFocused = false;
    ShowCursor(true);
}

void TCvWindow::CMMouseEnter() {}

void TCvWindow::CMMouseLeave()
{
    DrawDragFeedback(false);
    FDragFeedbackShown = false;
    FMouseInside = false;
}

void TCvWindow::CMEnabledChanged(bool Enabled)
{
    FHorzScrollBar.SetVisible(Enabled);
    FVertScrollBar.SetVisible(Enabled);
}
