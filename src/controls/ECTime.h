#pragma once

#include "controls/ECOverEditor.h"
#include "controls/ECPopupWindow.h"
#include "controls/SpeedButton.h"

#include <QFrame>

class TECPopupTime;

// Arrows for hours, minutes and (when the popup shows them) seconds over an
// "=" button; every arrow click that changes the time raises OnChange.
class TECTimePanel : public QFrame, public TObject {
public:
    explicit TECTimePanel(TECPopupTime* AOwner, bool ShowSeconds);

    TDateTime Time() const { return FTime; }
    // Loads a time without raising OnChange.
    void SetTime(TDateTime Value);

    TECResultEvent OnResultClick;
    TNotifyEvent OnChange;

    TUpDown* HourControl() const { return FHour; }
    TUpDown* MinuteControl() const { return FMinute; }
    TUpDown* SecondControl() const { return FSecond; }
    TSpeedButton* OkButton() const { return FOk; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ArrowClick();

    TDateTime FTime = 0;
    TUpDown* FHour;
    TUpDown* FMinute;
    TUpDown* FSecond = nullptr;
    TSpeedButton* FOk;
};

// The time popup: 68 pixels wide with seconds, 48 without.
class TECPopupTime : public TEcPopupWindow {
public:
    explicit TECPopupTime(QWidget* AOwner);

    TVariant GetValue() override;
    void SetValue(const TVariant& V) override;
    void CloseUp(bool) override {}
    TECTimePanel* Panel() const { return FPanel; }
    bool ShowSeconds() const { return FShowSeconds; }

private:
    bool FShowSeconds;
    TECTimePanel* FPanel;
};

// The time kind of the popup editors.
class TECOverTime : public TECOverKind {
public:
    explicit TECOverTime(QWidget* AOwner);

    void SetOnChange(TNotifyEvent Value) override;
    void SetOnResult(TECResultEvent Value) override;
    std::string GetText() override;
    void SetText(const std::string& S) override;
    bool IsValidChar(QChar Key) override;

protected:
    TEcPopupWindow* CreatePopup() override;
    void BindPopup() override;
    TECPopupTime* Popup() const { return static_cast<TECPopupTime*>(FPopup.data()); }
};
