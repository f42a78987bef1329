#pragma once

#include "platform/Canvas.h"
#include "platform/Object.h"

class TCvWindow;

// The settings of a view's two rulers (along the top and the left edge of its
// page area), owned by the view.
class TCvRule : public TObject {
public:
    // Raises "Rule have not owner of the Window" without a view.
    explicit TCvRule(TCvWindow* AWindow);

    // The setters only store: the owner repaints when it needs to.
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    int32_t Width() const { return FWidth; }
    void SetWidth(int32_t Value) { FWidth = Value; }
    // The font of the ruler numbers.
    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& Value) { FFont = Value; }

    TCvWindow* Window() const { return FWindow; }

private:
    int32_t FWidth = 24;
    bool FVisible = true;
    TFont FFont;
    TCvWindow* FWindow;
};
