/*
 * Ties a grid cell editor's button, keys and focus changes to its TDropDownHost, which holds the
 * strategy or list, the tracking flags and the button pictures. SetButtonKind picks what drops
 * down, PressButton starts tracking, and TakeDropDownValue fetches the result while closing.
 * Opening and closing themselves go through DropDown and CloseUp, which the derived editors
 * supply.
 */
#include "controls/DropDownInplaceEdit.h"

#include <QKeyEvent>
#include <QMouseEvent>

TDropDownInplaceEdit::TDropDownInplaceEdit(TCustomGrid* AGrid) : TInplaceEdit(AGrid), FHost(this, this)
{
    setMouseTracking(true);
}

void TDropDownInplaceEdit::BoundsChanged() { setTextMargins(1, 1, HasButton() ? FHost.ButtonWidth : 0, 0); }

void TDropDownInplaceEdit::SetButtonKind(TButtonKind Kind)
{
    // A strategy takes precedence over the kind, and its popup is attached on every call, even
    // with an unchanged Kind, so StrategyInUse has to be set beforehand.
    if (FHost.StrategyInUse) {
        FButtonKind = Kind;
        FHost.AttachPopup();
    } else if (Kind != FButtonKind) {
        FButtonKind = Kind;
        FHost.ActiveDropDown = Kind == bkList ? FHost.EnsureList() : nullptr;
    }
    update();
}

bool TDropDownInplaceEdit::TakeDropDownValue(TVariant& Value, bool& FromList)
{
    // During a live update the drop-down has to stay open, so the call fails without touching
    // Value or FromList.
    if (!FHost.ListVisible || FHost.Updating) return false;
    FromList = FHost.ActiveDropDown && FHost.ActiveDropDown == FHost.List;
    Value = TVariant();
    if (FromList && FHost.List->ItemIndex() >= 0)
        Value = TVariant(FHost.List->ItemText(FHost.List->ItemIndex()));
    else if (FHost.StrategyInUse && FHost.Strategy)
        Value = FHost.Strategy->GetValue();
    FHost.Hide();
    update();
    return true;
}

bool TDropDownInplaceEdit::PressButton(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !HasButton()) return false;
    // Returning false after closing keeps the click that closes a drop-down from also starting to
    // track the button.
    if (FHost.ListVisible) {
        CloseUp(false);
        return false;
    }
    const QPoint p = event->position().toPoint();
    if (isReadOnly() || !ButtonRect().Contains({p.x(), p.y()})) return false;
    FHost.Tracking = true;
    return true;
}

void TDropDownInplaceEdit::PaintButton(TCanvas& Canvas, int PressedHalf)
{
    if (FHost.StrategyInUse)
        FHost.PaintPictureButton(Canvas);
    else if (FButtonKind == bkList)
        FHost.PaintComboButton(Canvas);
    else if (FButtonKind == bkEllipsis)
        FHost.PaintEllipsisButton(Canvas);
    else if (FButtonKind == bkUpDown)
        FHost.PaintUpDownButton(Canvas, PressedHalf);
}

void TDropDownInplaceEdit::keyPressEvent(QKeyEvent* event)
{
    if (FButtonKind == bkList || FHost.StrategyInUse) {
        const bool used = FHost.DropDownKeys(event, [this] {
            if (FHost.ListVisible)
                CloseUp(true);
            else
                DropDown();
        });
        if (used) return;
    }
    TInplaceEdit::keyPressEvent(event);
}

void TDropDownInplaceEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (HasButton() && ButtonRect().Contains({p.x(), p.y()})) return;
    TInplaceEdit::mouseDoubleClickEvent(event);
}

void TDropDownInplaceEdit::focusOutEvent(QFocusEvent* event)
{
    TInplaceEdit::focusOutEvent(event);
    CloseUp(false);
}
