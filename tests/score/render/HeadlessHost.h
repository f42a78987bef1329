#pragma once

// A window for a score view without a window system: it keeps the client
// size, records what the view asks of it, and paints what is invalid onto a
// canvas the test hands over (an image canvas, or a recording one).

#include "platform/Canvas.h"
#include "platform/ScrollBar.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

#include <string>
#include <vector>

class TCvHeadlessHost : public TCvWindowHost {
public:
    struct TInvalidation {
        TRect R;
        bool Erase;
    };

    explicit TCvHeadlessHost(int Width = 800, int Height = 600) : FWidth(Width), FHeight(Height) {}

    // Resizes the client area and tells the view, as a window resize does.
    void Resize(TCvWindow& View, int Width, int Height)
    {
        FWidth = Width;
        FHeight = Height;
        InvalidateRect(Rect(0, 0, Width, Height), true);
        View.WMSize();
    }

    int ClientWidth() const override { return FWidth; }
    int ClientHeight() const override { return FHeight; }
    void InvalidateRect(const TRect& R, bool Erase) override
    {
        ++Invalidations;
        Last = R;
        Invalid = UnionRect(Invalid, R);
        Log.push_back({R, Erase});
    }
    void Update() override { ++Updates; }
    void ScrollBarChanged(TScrollBar&) override { ++BarChanges; }
    void ShowScrollBarHint(TScrollBar& Bar) override { ShownHints.push_back(Bar.Hint()); }
    void SetShowHint(bool Show) override { ShowHint = Show; }
    void SetFocus() override { ++FocusRequests; }
    void ShowHintAt(TPoint P, const std::string& Text) override
    {
        HintPoint = P;
        HintText = Text;
    }
    void SetPointerShape(TCursor Shape) override { PointerShape = Shape; }
    void ShowMessage(const std::string& Text, const TMessageRef& /*Ref*/) override { Messages.push_back(Text); }
    TPoint PointerPosition() const override { return Pointer; }
    // Draws on WindowCanvas when a test set one; records what was shown.
    void DrawOnWindow(const TRect& Changed, const std::function<void(TCanvas&)>& Draw) override
    {
        ++WindowDraws;
        Shown.push_back(Changed);
        if (WindowCanvas) Draw(*WindowCanvas);
    }

    // Has the view paint the invalid part (or the whole client area) on Canvas.
    void PaintInvalid(TCvWindow& View, TCanvas& Canvas)
    {
        View.Paint(Canvas, Invalid.IsEmpty() ? Rect(0, 0, FWidth, FHeight) : Invalid);
        Invalid = {};
    }
    void ClearLog()
    {
        Log.clear();
        Invalidations = Updates = BarChanges = FocusRequests = WindowDraws = 0;
        Shown.clear();
        ShownHints.clear();
    }

    std::vector<TInvalidation> Log;
    TRect Invalid;
    TRect Last;
    int Invalidations = 0;
    int Updates = 0;
    int BarChanges = 0;
    int FocusRequests = 0;
    bool ShowHint = true;
    std::vector<std::string> ShownHints;
    std::vector<std::string> Messages; // what the view told the user
    TPoint HintPoint;
    std::string HintText;
    TCursor PointerShape = crDefault;
    // Where a test puts the mouse pointer.
    TPoint Pointer{-1, -1};
    TCanvas* WindowCanvas = nullptr;
    int WindowDraws = 0;
    std::vector<TRect> Shown;

private:
    int FWidth, FHeight;
};
