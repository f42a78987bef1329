#pragma once

#include "controls/Action.h"

class TECMenuItem;

// The tie of a menu item to its action: a single change of the action reaches
// the item while the item still shows the action's previous value; every
// change then applies all of the action's values again.
class TECMenuItemLink : public TActionLink {
public:
    explicit TECMenuItemLink(TECMenuItem* Client) : FClient(Client) {}

    void SetCaption(const QString& Value) override;
    void SetChecked(bool Value) override;
    void SetEnabled(bool Value) override;
    void SetHint(const QString& Value) override;
    void SetVisible(bool Value) override;
    void SetOnExecute(const TNotifyEvent& Value) override;
    void Changed() override;

private:
    TECMenuItem* FClient;
};
