#pragma once

#include "palettes/Palette.h"

class TECScrollPanel;

// The Navigator palette: a strip on which the active score view draws the
// whole score as a time line; a press on it moves the view's cursor to the
// measure under the pointer. It has no tool and no keys.
class TFNavigator : public TFPalette {
public:
    explicit TFNavigator(QWidget* AParent = nullptr);

    QWidget* PClient = nullptr;
    TECScrollPanel* PNavigator = nullptr;

    void PNavigatorPaint();
    void PNavigatorMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    // The strip is drawn again (a document, its score or its layout changed).
    void InvalidateTimeline();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
};
