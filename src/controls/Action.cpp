/*
 * Keeps controls in step with a shared action. A setter on the action passes the new value to the
 * registered links and then calls Changed on them; a TActionClient owns its link and decides
 * whether a click runs its own handler or the action. Action and link point at each other without
 * ownership, so whichever is destroyed first removes itself from the other.
 */
#include "controls/Action.h"

#include <algorithm>

TCustomAction::TCustomAction(QObject* AOwner) : QObject(AOwner) {}

TCustomAction::~TCustomAction()
{
    // The links forget the action; the controls keep what they took from it.
    const auto links = FLinks;
    // Otherwise a link destroyed later would unregister itself from an action that is gone.
    for (TActionLink* link : links) link->FAction = nullptr;
}

// The links come by value, so one that registers or unregisters during the round does not disturb
// the loop. The field changes only afterwards: while being told, a link still finds the old value
// in the action and can compare its control with it.
template <class T, class TNotify>
static bool Offer(std::vector<TActionLink*> links, T& field, const T& value, TNotify notify)
{
    if (field == value) return false;
    for (TActionLink* link : links) notify(link);
    field = value;
    return true;
}

void TCustomAction::SetCaption(const QString& Value)
{
    if (Offer(FLinks, FCaption, Value, [&](TActionLink* l) { l->SetCaption(Value); })) Change();
}

void TCustomAction::SetChecked(bool Value)
{
    if (Offer(FLinks, FChecked, Value, [&](TActionLink* l) { l->SetChecked(Value); })) Change();
}

void TCustomAction::SetEnabled(bool Value)
{
    if (Offer(FLinks, FEnabled, Value, [&](TActionLink* l) { l->SetEnabled(Value); })) Change();
}

void TCustomAction::SetHint(const QString& Value)
{
    if (Offer(FLinks, FHint, Value, [&](TActionLink* l) { l->SetHint(Value); })) Change();
}

void TCustomAction::SetVisible(bool Value)
{
    if (Offer(FLinks, FVisible, Value, [&](TActionLink* l) { l->SetVisible(Value); })) Change();
}

void TCustomAction::SetImageIndex(int Value)
{
    // The index is not passed to the links; they only get Changed.
    if (FImageIndex == Value) return;
    FImageIndex = Value;
    Change();
}

void TCustomAction::SetOnExecute(TNotifyEvent Value)
{
    FOnExecute = std::move(Value);
    // There is no test for an equal handler, so the links are told on every call.
    for (TActionLink* link : std::vector<TActionLink*>(FLinks)) link->SetOnExecute(FOnExecute);
    Change();
}

bool TCustomAction::Execute()
{
    if (!FOnExecute) return false;
    // The copy keeps the handler alive while it runs, even if it replaces OnExecute.
    TNotifyEvent handler = FOnExecute;
    handler(this);
    return true;
}

void TCustomAction::RegisterLink(TActionLink* Link)
{
    if (std::find(FLinks.begin(), FLinks.end(), Link) == FLinks.end()) FLinks.push_back(Link);
}

void TCustomAction::UnRegisterLink(TActionLink* Link)
{
    FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), Link), FLinks.end());
}

void TCustomAction::Change()
{
    for (TActionLink* link : std::vector<TActionLink*>(FLinks)) link->Changed();
}

TActionLink::~TActionLink()
{
    if (FAction) FAction->UnRegisterLink(this);
}

void TActionLink::SetAction(TCustomAction* Value)
{
    if (Value == FAction) return;
    if (FAction) FAction->UnRegisterLink(this);
    FAction = Value;
    if (FAction) FAction->RegisterLink(this);
}

bool TActionLink::Execute() { return FAction && FAction->Execute(); }

void TActionClient::SetAction(TCustomAction* Value)
{
    if (!Value) {
        // The link goes, but FOnClick stays, even when it came from the action.
        FActionLink.reset();
        return;
    }
    if (!FActionLink) FActionLink = NewActionLink();
    FActionLink->SetAction(Value);
    ActionChange(Value, Value->Loading());
}

void TActionClient::SetOnClick(TNotifyEvent Value)
{
    FOnClick = std::move(Value);
    FOnClickFromAction = false;
}

bool TActionClient::RunClick(TObject* Sender, const std::function<void()>& BeforeRun)
{
    TCustomAction* action = Action();
    // The action runs unless the control has a handler of its own, that is, FOnClick set and not
    // taken from the action. The result is true even if the action has no handler to execute.
    if (!(FOnClick && action && !FOnClickFromAction) && action) {
        if (BeforeRun) BeforeRun();
        FActionLink->Execute();
        return true;
    }
    if (!FOnClick) return false;
    if (BeforeRun) BeforeRun();
    // The handler may free the control.
    TNotifyEvent handler = FOnClick;
    handler(Sender);
    return true;
}

void TActionClient::TakeExecute(TCustomAction* Sender, bool CheckDefaults)
{
    // With CheckDefaults, a handler already present wins over the action's.
    if (CheckDefaults && FOnClick) return;
    FOnClick = Sender->OnExecute();
    FOnClickFromAction = true;
}

void TActionClient::ExecuteChanged(const TNotifyEvent& Value)
{
    // A handler set through SetOnClick cleared the flag, so later changes of the action leave it
    // alone.
    if (FOnClickFromAction) FOnClick = Value;
}
