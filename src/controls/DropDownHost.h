#pragma once

#include "controls/ECOverEditor.h"
#include "controls/PopupListbox.h"
#include "platform/Canvas.h"

#include <QLineEdit>
#include <QPointer>

#include <functional>

class QKeyEvent;

// The kinds of value the typed edits hold.
enum class TValueKind { Integer, Real, Currency, String, Date, Time, Boolean };

// The characters a typed value takes: signs and digits for numbers, with the
// decimal separator for reals and currency (and the exponent letter when
// Exponent is set), digits and the date or time separator for dates and
// times, any character otherwise.
bool AcceptsTypedChar(TValueKind Kind, QChar Key, bool Exponent = false);

// An up-down step of an integer value, kept within the integer's range.
int StepInteger(int Value, int Delta);

// The popup kinds a host can keep a strategy for.
enum class TOverKind { None, Calendar, Time, Calculator };

// What the drop-down machinery asks of its edit control.
class TDropDownClient {
public:
    virtual ~TDropDownClient() = default;
    virtual void DropDown() = 0;
    virtual void CloseUp(bool Accept) = 0;
    // The strategy's panel changed its value (live update).
    virtual void PopupChange() = 0;
};

// The drop-down half shared by the typed edit box and the grids' cell editors:
// the strategy and its popup, the list, the button strip at the right edge,
// placing and hiding the drop-down and passing keys on while it is open.
class TDropDownHost {
public:
    TDropDownHost(QLineEdit* AEdit, TDropDownClient* AClient);

    int ButtonWidth;
    QPointer<TPopupListbox> List;
    QPointer<TEcPopupWindow> Popup;
    QPointer<TECOverEditor> Strategy;
    bool StrategyInUse = false;
    QPointer<QWidget> ActiveDropDown;
    bool ListVisible = false;
    bool Tracking = false;
    bool Pressed = false;
    bool Updating = false;

    // Keeps or creates the strategy of the kind (freeing one of another kind)
    // and wires its notifications; nil for None, which frees nothing.
    TECOverEditor* UseStrategy(TOverKind Kind);
    // The strategy's popup becomes the active drop-down with the host's mouse-up handler.
    void AttachPopup();
    // The list, created once: hidden, owned by the edit.
    TPopupListbox* EnsureList();
    // Fills the list: the lines, the line equal to Text selected, MaxRows rows
    // high at most (0: no limit), widened to the widest line.
    void FillList(const std::vector<std::string>& Lines, const std::string& Text, int MaxRows, TColor Color,
                  const TFont& Font);
    // Places and shows the drop-down under (or over) the edit, keeps the focus.
    void Show();
    // Hides the drop-down; the caller repaints.
    void Hide();
    // Runs a live update; close requests meanwhile are ignored.
    void RunUpdating(const std::function<void()>& Step);

    // Keys while the edit has a button that drops down: Enter and Escape close
    // an open drop-down, Alt+Up/Down run AltArrow; other keys go to an open
    // drop-down. True when the key was used here.
    bool DropDownKeys(QKeyEvent* Event, const std::function<void()>& AltArrow);

    TRect ButtonRect() const;
    // The pressed look follows the mouse; true when it changed.
    bool TrackButton(int X, int Y);
    void StopTracking();
    // While tracking over an open drop-down: the drop-down gets a press there.
    bool PassDragToDropDown(int X, int Y);
    void ListMouseUp(QWidget* Sender, Qt::MouseButton Button, int X, int Y);

    // The button pictures.
    void PaintPictureButton(TCanvas& Canvas);
    void PaintComboButton(TCanvas& Canvas);
    void PaintEllipsisButton(TCanvas& Canvas);
    void PaintUpDownButton(TCanvas& Canvas, int DownHalf);
    // The text of a pick-only list, painted as a combo box shows it inside the
    // edit's frame (which the caller paints): from the top at y = 2, or centred
    // vertically.
    void PaintComboText(TCanvas& Canvas, const std::string& Text, int Alignment, bool Highlight, TColor Color,
                        const TFont& Font, bool Centred);

    // The screen position of a drop-down of DropSize under a host at HostTopLeft,
    // within the work area of the host's screen.
    static QPoint DropDownPosition(QPoint HostTopLeft, QSize HostSize, QSize DropSize, const QRect& Area);

private:
    QLineEdit* FEdit;
    TDropDownClient* FClient;
    TOverKind FKind = TOverKind::None;
};
