#pragma once

#include "platform/Geometry.h"
#include "platform/Object.h"

#include <cstdint>
#include <functional>
#include <string>

enum TScrollBarKind : uint8_t { sbHorizontal, sbVertical };

// What the user did to a scroll bar, in the platform's order.
enum TScrollCode : uint8_t {
    scLineUp,
    scLineDown,
    scPageUp,
    scPageDown,
    scPosition, // the thumb was let go
    scTrack,    // the thumb is being dragged
    scTop,
    scBottom,
    scEndScroll,
};

// A scroll bar control as its owner sees it: range, page, position, steps,
// visibility and bounds in the owner's client area. A window backend shows
// it and reports the user's actions through Scroll.
class TScrollBar : public TObject {
public:
    explicit TScrollBar(TScrollBarKind kind) : FKind(kind) {}

    TScrollBarKind Kind() const { return FKind; }
    int Min() const { return FMin; }
    int Max() const { return FMax; }
    int PageSize() const { return FPageSize; }
    int Position() const { return FPosition; }
    int SmallChange() const { return FSmallChange; }
    int LargeChange() const { return FLargeChange; }
    bool Visible() const { return FVisible; }
    const TRect& BoundsRect() const { return FBounds; }
    int Left() const { return FBounds.Left; }
    int Top() const { return FBounds.Top; }
    int Width() const { return FBounds.Width(); }
    int Height() const { return FBounds.Height(); }
    const std::string& Hint() const { return FHint; }
    bool ShowHint() const { return FShowHint; }

    // Each setter does nothing when the value is unchanged, else stores it
    // and fires OnChange. The position is kept inside Min..Max.
    void SetMax(int value);
    void SetPageSize(int value);
    void SetPosition(int value);
    void SetSmallChange(int value);
    void SetLargeChange(int value);
    void SetVisible(bool value);
    void SetBounds(int left, int top, int width, int height);
    void SetHint(const std::string& value);
    void SetShowHint(bool value);

    // A user action: the asked position (the position moved by a step, the
    // thumb's trackPos, or an end), kept inside Min..Max, goes to OnScroll,
    // which may change it; the bar then takes it as its position.
    void Scroll(TScrollCode code, int trackPos = 0);

    std::function<void(TScrollBar& sender, TScrollCode code, int& scrollPos)> OnScroll;
    // The user pressed a mouse button on the bar.
    TNotifyEvent OnMouseDown;
    // Something the backend shows has changed.
    std::function<void(TScrollBar& sender)> OnChange;

private:
    void Changed();

    TScrollBarKind FKind;
    int FMin = 0;
    int FMax = 100;
    int FPageSize = 0;
    int FPosition = 0;
    int FSmallChange = 1;
    int FLargeChange = 1;
    bool FVisible = true;
    TRect FBounds;
    std::string FHint;
    bool FShowHint = false;
};
