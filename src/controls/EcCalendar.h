#pragma once

#include "controls/ECOverEditor.h"
#include "controls/ECPopupWindow.h"
#include "controls/Grid.h"
#include "controls/SpeedButton.h"

#include <QFrame>
#include <QLabel>

#include <bitset>

enum class TDayOfWeekName { Sun, Mon, Tue, Wed, Thu, Fri, Sat };
using TDaysOfWeek = std::bitset<7>; // bit 0 Sunday ... bit 6 Saturday

// A month calendar on a 7 x 7 grid: a header row of day names over six rows of
// days; the current cell is the selected day.
class TECCalendar : public TCustomGrid {
public:
    explicit TECCalendar(QWidget* AParent = nullptr);

    TDateTime CalendarDate() const { return FDate; }
    void SetCalendarDate(TDateTime Value);
    int Year() const { return GetDateElement(1); }
    int Month() const { return GetDateElement(2); }
    int Day() const { return GetDateElement(3); }
    void SetYear(int Value) { SetDateElement(1, Value); }
    void SetMonth(int Value) { SetDateElement(2, Value); }
    void SetDay(int Value) { SetDateElement(3, Value); }
    int GetDateElement(int Index) const;
    void SetDateElement(int Index, int Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    TDayOfWeekName StartOfWeek() const { return FStartOfWeek; }
    void SetStartOfWeek(TDayOfWeekName Value);
    bool UseCurrentDate() const { return FUseCurrentDate; }
    void SetUseCurrentDate(bool Value);
    TColor WeekendColor() const { return FWeekendColor; }
    void SetWeekendColor(TColor Value);
    TDaysOfWeek Weekends() const { return FWeekends; }
    void SetWeekends(TDaysOfWeek Value);

    TNotifyEvent OnChange;
    TECResultEvent OnResultClick;

    void PrevMonth() { ChangeMonth(-1); }
    void NextMonth() { ChangeMonth(1); }
    void PrevYear();
    void NextYear();
    virtual void UpdateCalendar() { LayoutMonth(false); }
    std::string GetCellText(int ACol, int ARow) const;
    // The cell that shows a day of the shown month.
    void DayCell(int ADay, int& ACol, int& ARow) const;

    void KeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void KeyPress(QChar& Key) override;

protected:
    void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) override;
    bool SelectCell(int ACol, int ARow) override;
    void SizeChanged() override;
    void Click() override;
    bool IsWeekendColumn(int ACol) const;

private:
    void LayoutMonth(bool DayOnly);
    void ChangeMonth(int Delta);

    TDateTime FDate = 0;
    int FMonthOffset = 0;
    bool FReadOnly = false;
    TDayOfWeekName FStartOfWeek = TDayOfWeekName::Mon;
    bool FUpdating = false;
    bool FUseCurrentDate = true;
    TDaysOfWeek FWeekends = TDaysOfWeek(1);
    TColor FWeekendColor = clRed;
};

// The calendar inside the popup: borderless, never focused, today framed.
class TECLocCalendar : public TECCalendar {
public:
    explicit TECLocCalendar(QWidget* AParent);

protected:
    void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) override;
};

// The title row's navigation buttons: one click, one step.
class TECTimerSpeedButton : public TSpeedButton {
public:
    using TSpeedButton::TSpeedButton;
};

// The date popup: a title row (year and month steps around "month, year")
// over the calendar.
class TECPopupCalendar : public TEcPopupWindow {
public:
    explicit TECPopupCalendar(QWidget* AOwner);

    TVariant GetValue() override;
    void SetValue(const TVariant& V) override;
    void CloseUp(bool Accept) override;

    TECLocCalendar* Calendar() const { return FCalendar; }
    std::string TitleText() const;
    TECTimerSpeedButton* NavButton(int Index) const { return FButtons[Index]; }

protected:
    void KeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void KeyPress(QChar& Key) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void UpdateTitle();

    QFrame* FOuter;
    QWidget* FTitle;
    QLabel* FTitleLabel;
    TECLocCalendar* FCalendar;
    TECTimerSpeedButton* FButtons[4];
};

// The date kind of the popup editors.
class TECOverCalendar : public TECOverKind {
public:
    explicit TECOverCalendar(QWidget* AOwner);

    void SetOnResult(TECResultEvent Value) override;
    std::string GetText() override;
    void SetText(const std::string& S) override;

protected:
    TEcPopupWindow* CreatePopup() override;
    void BindPopup() override;
    TECPopupCalendar* Popup() const { return static_cast<TECPopupCalendar*>(FPopup.data()); }
};
