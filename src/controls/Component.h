#pragma once

#include "platform/Object.h"

#include <QObject>

#include <functional>

// A non-visual component of a window: owned by its parent object and named by
// its objectName. A window built in code reads a component's stored properties
// through ReadState and calls Loaded once all its components exist, as reading
// a form would; from ReadState until Loaded the component is loading.
class TComponent : public QObject, public TObject {
public:
    explicit TComponent(QObject* AOwner) : QObject(AOwner) {}

    QObject* Owner() const { return parent(); }
    bool Loading() const { return FLoading; }

    // readProperties sets the stored properties.
    virtual void ReadState(const std::function<void()>& readProperties)
    {
        FLoading = true;
        if (readProperties) readProperties();
    }
    virtual void Loaded() { FLoading = false; }

private:
    bool FLoading = false;
};
