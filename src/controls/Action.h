#pragma once

#include "platform/Object.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TActionLink;
#include "controls/ImageList.h"

// A list of actions and the pictures their ImageIndex refers to.
class TActionList : public QObject {
public:
    explicit TActionList(QObject* AOwner = nullptr) : QObject(AOwner) {}
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value) { FImages = Value; }

private:
    QPointer<TCustomImageList> FImages;
};

// A command shared by menu items and buttons: its caption, state and handler.
// Each change is offered to the linked controls first, then they are told
// that the action changed.
class TCustomAction : public QObject, public TObject {
public:
    explicit TCustomAction(QObject* AOwner = nullptr);
    ~TCustomAction() override;

    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    const QString& Hint() const { return FHint; }
    void SetHint(const QString& Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    TActionList* ActionList() const { return FActionList; }
    void SetActionList(TActionList* Value) { FActionList = Value; }
    const TNotifyEvent& OnExecute() const { return FOnExecute; }
    void SetOnExecute(TNotifyEvent Value);
    // Set while the action is read with its window.
    bool Loading() const { return FLoading; }
    void SetLoading(bool Value) { FLoading = Value; }

    // Runs OnExecute; returns whether there was a handler.
    bool Execute();

    void RegisterLink(TActionLink* Link);
    void UnRegisterLink(TActionLink* Link);

private:
    void Change();

    QString FCaption;
    bool FChecked = false;
    bool FEnabled = true;
    QString FHint;
    bool FVisible = true;
    int FImageIndex = -1;
    QPointer<TActionList> FActionList;
    TNotifyEvent FOnExecute;
    bool FLoading = false;
    std::vector<TActionLink*> FLinks;
};

// The tie of one control to an action. A control derives its link and takes
// the single changes it wants; Changed follows every change.
class TActionLink {
public:
    TActionLink() = default;
    virtual ~TActionLink();
    TActionLink(const TActionLink&) = delete;
    TActionLink& operator=(const TActionLink&) = delete;

    TCustomAction* Action() const { return FAction; }
    void SetAction(TCustomAction* Value);
    bool Execute();

    virtual void SetCaption(const QString&) {}
    virtual void SetChecked(bool) {}
    virtual void SetEnabled(bool) {}
    virtual void SetHint(const QString&) {}
    virtual void SetVisible(bool) {}
    virtual void SetOnExecute(const TNotifyEvent&) {}
    virtual void Changed() {}

private:
    friend class TCustomAction;
    TCustomAction* FAction = nullptr;
};

// A control tied to an action: the action's values reach it through its link,
// the action's handler becomes its OnClick, and a click runs its own OnClick
// or the action.
class TActionClient {
public:
    virtual ~TActionClient() = default;

    TCustomAction* Action() const { return FActionLink ? FActionLink->Action() : nullptr; }
    // Links the action (nil unlinks) and applies its values; while the action
    // is read with its window, only where the control keeps its defaults.
    void SetAction(TCustomAction* Value);
    const TNotifyEvent& OnClick() const { return FOnClick; }
    // The control's own handler.
    void SetOnClick(TNotifyEvent Value);
    virtual void ActionChange(TCustomAction* Sender, bool CheckDefaults) = 0;

protected:
    virtual std::unique_ptr<TActionLink> NewActionLink() = 0;
    // Runs the control's own OnClick when it has an action beside it, else the
    // action, else OnClick; BeforeRun comes first. Returns whether anything ran.
    bool RunClick(TObject* Sender, const std::function<void()>& BeforeRun = nullptr);
    // OnClick becomes the action's handler, unless CheckDefaults and the control has one.
    void TakeExecute(TCustomAction* Sender, bool CheckDefaults);
    // The action's handler changed: OnClick follows while it is the action's.
    void ExecuteChanged(const TNotifyEvent& Value);

private:
    std::unique_ptr<TActionLink> FActionLink;
    TNotifyEvent FOnClick;
    bool FOnClickFromAction = false;
};
