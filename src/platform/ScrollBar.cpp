#include "platform/ScrollBar.h"

#include <algorithm>

void TScrollBar::Changed()
{
    if (OnChange)
        OnChange(*this);
}

void TScrollBar::SetMax(int Value)
{
    if (Value == FMax)
        return;
    FMax = Value;
    FPosition = std::clamp(FPosition, FMin, std::max(FMin, FMax));
    Changed();
}

void TScrollBar::SetPageSize(int Value)
{
    if (Value == FPageSize)
        return;
    FPageSize = Value;
    Changed();
}

void TScrollBar::SetPosition(int Value)
{
    Value = std::clamp(Value, FMin, std::max(FMin, FMax));
    if (Value == FPosition)
        return;
    FPosition = Value;
    Changed();
}

void TScrollBar::SetSmallChange(int Value)
{
    if (Value == FSmallChange)
        return;
    FSmallChange = Value;
    Changed();
}

void TScrollBar::SetLargeChange(int Value)
{
    if (Value == FLargeChange)
        return;
    FLargeChange = Value;
    Changed();
}

void TScrollBar::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    FVisible = Value;
    Changed();
}

void TScrollBar::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    const TRect r = Bounds(ALeft, ATop, AWidth, AHeight);
    if (r == FBounds)
        return;
    FBounds = r;
    Changed();
}

void TScrollBar::SetHint(const std::string& Value)
{
    if (Value == FHint)
        return;
    FHint = Value;
    Changed();
}

void TScrollBar::SetShowHint(bool Value)
{
    if (Value == FShowHint)
        return;
    FShowHint = Value;
    Changed();
}

void TScrollBar::Scroll(TScrollCode Code, int TrackPos)
{
    int pos = FPosition;
    switch (Code) {
    case scLineUp: pos -= FSmallChange; break;
    case scLineDown: pos += FSmallChange; break;
    case scPageUp: pos -= FLargeChange; break;
    case scPageDown: pos += FLargeChange; break;
    case scPosition:
    case scTrack: pos = TrackPos; break;
    case scTop: pos = FMin; break;
    case scBottom: pos = FMax; break;
    case scEndScroll: break;
    }
    pos = std::clamp(pos, FMin, std::max(FMin, FMax));
    if (OnScroll)
        OnScroll(*this, Code, pos);
    SetPosition(pos);
}
