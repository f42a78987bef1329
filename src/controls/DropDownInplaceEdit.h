#pragma once

#include "controls/DropDownHost.h"
#include "controls/Grid.h"
#include "platform/Variant.h"

// A grid's cell editor with a button at its right edge: a list or a
// strategy's popup that drops down, an ellipsis, up/down arrows or a track.
// The grid editors differ in where the value comes from and goes.
class TDropDownInplaceEdit : public TInplaceEdit, private TDropDownClient {
public:
    enum TButtonKind { bkNone, bkEllipsis, bkList, bkUpDown, bkTrack };
    explicit TDropDownInplaceEdit(TCustomGrid* AGrid);

    void BoundsChanged() override;
    TButtonKind ButtonKind() const { return FButtonKind; }
    int ButtonWidth() const { return FHost.ButtonWidth; }
    bool DroppedDown() const { return FHost.ListVisible; }
    const TDropDownHost& DropDownHost() const { return FHost; }
    virtual TRect ButtonRect() const { return FHost.ButtonRect(); }

protected:
    // Whether a button or a strategy's picture stands at the right edge.
    bool HasButton() const { return FButtonKind != bkNone || FHost.StrategyInUse; }
    // The list drops down for bkList; other kinds have none.
    void SetButtonKind(TButtonKind Kind);
    // Hides the open drop-down; Value is the list's selected line or the
    // strategy's value. False when none is open or a live update runs.
    bool TakeDropDownValue(TVariant& Value, bool& FromList);
    // A left press where a button stands: closes an open drop-down, or on the
    // button starts tracking it. True when the press began on the button.
    bool PressButton(QMouseEvent* event);
    // The button's picture by its kind; PressedHalf for the up/down arrows.
    void PaintButton(TCanvas& Canvas, int PressedHalf);

    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    TDropDownHost FHost;
    TButtonKind FButtonKind = bkNone;
};
