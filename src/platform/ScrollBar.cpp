/*
 * Keeps the state of a scroll bar and tells its backend, through OnChange, when something shown
 * has changed. User actions enter by Scroll, which works out a position, lets OnScroll alter it
 * and passes it to SetPosition, the same way the program's own moves go.
 */
#include "platform/ScrollBar.h"

#include <algorithm>

void TScrollBar::Changed()
{
    if (OnChange) OnChange(*this);
}

void TScrollBar::SetMax(int value)
{
    if (value == FMax) return;
    FMax = value;
    // The inner max keeps the upper bound from falling below FMin, which std::clamp does not
    // allow; with FMin 0 and FMax -5 the position becomes 0. Assigning the field directly gives
    // one OnChange for both changes.
    FPosition = std::clamp(FPosition, FMin, std::max(FMin, FMax));
    Changed();
}

void TScrollBar::SetPageSize(int value)
{
    if (value == FPageSize) return;
    FPageSize = value;
    Changed();
}

void TScrollBar::SetPosition(int value)
{
    value = std::clamp(value, FMin, std::max(FMin, FMax));
    if (value == FPosition) return;
    FPosition = value;
    Changed();
}

void TScrollBar::SetSmallChange(int value)
{
    if (value == FSmallChange) return;
    FSmallChange = value;
    Changed();
}

void TScrollBar::SetLargeChange(int value)
{
    if (value == FLargeChange) return;
    FLargeChange = value;
    Changed();
}

void TScrollBar::SetVisible(bool value)
{
    if (value == FVisible) return;
    FVisible = value;
    Changed();
}

void TScrollBar::SetBounds(int left, int top, int width, int height)
{
    const TRect r = Bounds(left, top, width, height);
    if (r == FBounds) return;
    FBounds = r;
    Changed();
}

void TScrollBar::SetHint(const std::string& value)
{
    if (value == FHint) return;
    FHint = value;
    Changed();
}

void TScrollBar::SetShowHint(bool value)
{
    if (value == FShowHint) return;
    FShowHint = value;
    Changed();
}

void TScrollBar::Scroll(TScrollCode code, int trackPos)
{
    int pos = FPosition;
    switch (code) {
    case scLineUp: pos -= FSmallChange; break;
    case scLineDown: pos += FSmallChange; break;
    case scPageUp: pos -= FLargeChange; break;
    case scPageDown: pos += FLargeChange; break;
    case scPosition:
    case scTrack: pos = trackPos; break;
    case scTop: pos = FMin; break;
    case scBottom: pos = FMax; break;
    // The position stays as it is, but OnScroll still hears that scrolling ended.
    case scEndScroll: break;
    }
    pos = std::clamp(pos, FMin, std::max(FMin, FMax));
    // The handler gets pos by reference, before FPosition changes, so it can compare old and new.
    if (OnScroll) OnScroll(*this, code, pos);
    // Clamps again, since the handler may have set a position outside the range, and fires
    // OnChange only if the position really moves.
    SetPosition(pos);
}
