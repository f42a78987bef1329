#pragma once

#include "platform/Cursors.h"
#include "platform/Exception.h"
#include "platform/Geometry.h"

#include <functional>
#include <string>

class TCanvas;
class TScrollBar;

// The window a score view lives in, as the view sees it. A backend (Qt widget,
// web canvas, test host) implements it; the view stays platform-neutral.
//
// The window's pixels live in an image the host keeps. The host has the view
// paint the invalid part of it (TCvWindow::Paint, given a canvas on that image
// clipped to the part) and shows the image; it hands the view's window events
// to the view's handlers (WMSize, WMSetFocus, WMKillFocus, CMMouseEnter,
// CMMouseLeave, CMEnabledChanged) and the user's scroll-bar actions to
// TScrollBar::Scroll of the view's bars.
class TCvWindowHost {
public:
    virtual ~TCvWindowHost() = default;

    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    // Asks for a repaint of a rectangle of the client area. Erase asks for the
    // background to be erased first, which the view's window declines: the
    // pixels stay until the view paints over them.
    virtual void InvalidateRect(const TRect& R, bool Erase) = 0;
    // Paints what is invalid at once instead of later.
    virtual void Update() = 0;
    // What one of the view's scroll bars shows (range, page, position, steps,
    // visibility, bounds, hint) has changed.
    virtual void ScrollBarChanged(TScrollBar& Bar) = 0;
    // Shows the bar's hint at once, where the pointer is.
    virtual void ShowScrollBarHint(TScrollBar& Bar) = 0;
    // Switches the hints of the view's window on or off.
    virtual void SetShowHint(bool Show) = 0;
    // Gives the keyboard focus to the view's window.
    virtual void SetFocus() = 0;
    // Calls wait for the window thread (posted by the play and record
    // threads): the host has the view's ProcessPosted run there soon. May be
    // called from any thread.
    virtual void PostedCallsWaiting() {}

    // Draws on the window's image outside painting (the XOR cursor and
    // feedback): Draw gets a canvas on the image in client pixels, then the
    // host shows the rectangle Changed.
    virtual void DrawOnWindow(const TRect& Changed, const std::function<void(TCanvas&)>& Draw) = 0;
    // Shows Text as a tool tip at P (client pixels); an empty text hides it.
    virtual void ShowHintAt(TPoint /*P*/, const std::string& /*Text*/) {}
    // Where the mouse pointer is now, in client pixels (it may lie outside
    // the window).
    virtual TPoint PointerPosition() const { return {-1, -1}; }
    // The pointer shape over the view's window.
    virtual void SetPointerShape(TCursor /*Shape*/) {}
    // Whether buttons take the desktop's visual style.
    virtual bool ThemesEnabled() const { return false; }
    // Tells the user something the view cannot show on its pages. Called on
    // the window thread, possibly during a layout: the host shows it later,
    // in the interface language where Ref places it there.
    virtual void ShowMessage(const std::string& /*Text*/, const TMessageRef& /*Ref*/ = {}) {}
    // True when the host paces playback itself (a browser has no threads to
    // sleep on): Play then starts no thread, and the host calls the view's
    // PumpPlayback as time passes.
    virtual bool SchedulesPlayback() const { return false; }
};

// A window that is never shown: it has a size and shows nothing (printing,
// export and playback without a window).
class TCvHiddenHost : public TCvWindowHost {
public:
    explicit TCvHiddenHost(int Width = 0, int Height = 0) : FWidth(Width), FHeight(Height) {}
    int ClientWidth() const override { return FWidth; }
    int ClientHeight() const override { return FHeight; }
    void InvalidateRect(const TRect&, bool) override {}
    void Update() override {}
    void ScrollBarChanged(TScrollBar&) override {}
    void ShowScrollBarHint(TScrollBar&) override {}
    void SetShowHint(bool) override {}
    void SetFocus() override {}
    void DrawOnWindow(const TRect&, const std::function<void(TCanvas&)>&) override {}

private:
    int FWidth, FHeight;
};
