/*
 * Passes changes of an action on to its menu item. A property goes through only while the item's
 * value equals the action's present one, so an item with its own caption keeps it; this relies on
 * the action calling before it stores the new value.
 */
#include "controls/ECMenuItemLink.h"

#include "controls/ECMenuItem.h"

void TECMenuItemLink::SetCaption(const QString& Value)
{
    if (Action() && FClient->Caption() == Action()->Caption()) FClient->SetCaption(Value);
}

void TECMenuItemLink::SetChecked(bool Value)
{
    if (!Action() || FClient->Checked() != Action()->Checked()) return;
    // Raised only around this call, so later changes of Checked are not taken for the action's.
    FClient->FClickGuard = true;
    FClient->SetChecked(Value);
    FClient->FClickGuard = false;
}

void TECMenuItemLink::SetEnabled(bool Value)
{
    if (Action() && FClient->Enabled() == Action()->Enabled()) FClient->SetEnabled(Value);
}

void TECMenuItemLink::SetHint(const QString& Value)
{
    if (Action() && FClient->Hint() == Action()->Hint()) FClient->SetHint(Value);
}

void TECMenuItemLink::SetVisible(bool Value)
{
    if (Action() && FClient->Visible() == Action()->Visible()) FClient->SetVisible(Value);
}

// Passed on without a comparison, unlike the properties above.
void TECMenuItemLink::SetOnExecute(const TNotifyEvent& Value) { FClient->ExecuteChanged(Value); }

void TECMenuItemLink::Changed() { FClient->ActionChange(Action(), false); }
