#include "score/render/Window.h"

#include <algorithm>

void TCvWindow::SetZoom(int32_t Value)
{
    Value = std::clamp<int32_t>(Value, MinZoom, MaxZoom);
    if (Value == FZoom) return;
    FZoom = Value;
    InvalidatePages();
    InvalidateRules();
}

void TCvWindow::UpdateRuleMarkers()
{
    // The view shows no rulers yet, so there are no markers to move.
}

void TCvWindow::UpdatePageButtons()
{
    // The view shows no page-button strip yet.
}

void TCvWindow::InvalidateAddState()
{
    // The view shows no insert/overwrite indicator yet.
}
