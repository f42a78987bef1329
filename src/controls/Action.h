#pragma once

#include "platform/Object.h"

#include <QObject>
#include <QPointer>
#include <QString>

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
