#pragma once

#include "platform/Object.h"

#include <QObject>
#include <QTimer>

// A window timer: fires OnTimer every Interval milliseconds while it is enabled,
// has an interval and has a handler. A timer that falls behind fires once, not
// once per missed interval. Under a clock other than the system clock (tests)
// timers fire only from FireDue, when that clock says their time has come.
class TTimer : public QObject, public TObject {
public:
    explicit TTimer(QObject* AOwner = nullptr);
    ~TTimer() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    unsigned Interval() const { return FInterval; }
    void SetInterval(unsigned Value);
    const TNotifyEvent& OnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent Value);
    bool Running() const { return FRunning; }

    // Fires every running timer whose interval has passed since it started or
    // last fired, by the current clock.
    static void FireDue();

private:
    void Update();
    void Fire();

    QTimer FQTimer;
    bool FEnabled = true;
    bool FRunning = false;
    unsigned FInterval = 1000;
    uint64_t FLast = 0;
    TNotifyEvent FOnTimer;
};
