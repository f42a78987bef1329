#pragma once

#include "palettes/NoteChoosers.h"
#include "platform/Clock.h"

#include <string>
#include <vector>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class TECCharButton;
class TOrientation;
class TUpDown;

// The choosers of the Design palette's attribute buttons. As the other
// choosers, each is created by its owner, placed under the owner's button,
// preset with its setter and freed when it closes; OnChoose carries the value.

// "Line style": pen styles 0 solid .. 4 dash-dot-dot, 5 no line.
class TFLineStyles : public TFValueChooser<int> {
public:
    explicit TFLineStyles(QWidget* AParent = nullptr);
    TECCharButton *CBSolid = nullptr, *CBDash = nullptr, *CBDot = nullptr, *CBDashDot = nullptr,
                  *CBDashDotDot = nullptr, *CBClear = nullptr;
    // Presses the button of the code; other codes press none.
    void SetLineStyle(int Code);
    const std::vector<TECCharButton*>& Buttons() const { return FButtons; }

private:
    std::vector<TECCharButton*> FButtons;
};

// "Brush styles": 0 solid, 1 none, 2..7 the hatches.
class TFBrushStyles : public TFValueChooser<int> {
public:
    explicit TFBrushStyles(QWidget* AParent = nullptr);
    TECCharButton *CBSolid = nullptr, *CBClear = nullptr, *CBHorizontal = nullptr, *CBVertical = nullptr,
                  *CBFDiagonal = nullptr, *CBBDiagonal = nullptr, *CBCross = nullptr, *CBDiagCross = nullptr;
    void SetBrushStyle(int Code);
    const std::vector<TECCharButton*>& Buttons() const { return FButtons; }

private:
    std::vector<TECCharButton*> FButtons;
};

// "Line width": 1..5 pixels.
class TFLineWidth : public TFValueChooser<int> {
public:
    explicit TFLineWidth(QWidget* AParent = nullptr);
    TECCharButton *CBSolid = nullptr, *CBDash = nullptr, *CBDot = nullptr, *CBDashDot = nullptr,
                  *CBDashDotDot = nullptr;
    // Presses the button of the width 1..5; other widths press none.
    void SetLineWidth(int Width);
    const std::vector<TECCharButton*>& Buttons() const { return FButtons; }

private:
    std::vector<TECCharButton*> FButtons;
};

// "Point style": the marks at the ends of a line, start in the high nibble
// and end in the low one (0 none, 1 arrow head, 2 circle, 3 rhombus).
class TFPointStyles : public TFValueChooser<int> {
public:
    explicit TFPointStyles(QWidget* AParent = nullptr);
    TECCharButton *CBPoint = nullptr, *CBPointPoint = nullptr, *CBPointCircle = nullptr, *CBPointRhombus = nullptr,
                  *CBCircle = nullptr, *CBCircleCircle = nullptr, *CBCircleRhombus = nullptr, *CBRhombus = nullptr,
                  *CBRhombusRhombus = nullptr;
    // Presses the button of the code; codes not offered press none.
    void SetPointStyle(int Code);
    const std::vector<TECCharButton*>& Buttons() const { return FButtons; }
    static const std::vector<int>& Codes();

private:
    std::vector<TECCharButton*> FButtons;
};

// "Orientation": the angle dial with an edit and up-down that wrap in whole
// degrees; every change reports the angle and the popup stays open.
class TFTextRotate : public TFValueChooser<int> {
public:
    explicit TFTextRotate(QWidget* AParent = nullptr);
    TOrientation* Dial = nullptr;
    QLineEdit* EAngle = nullptr;
    TUpDown* UDAngle = nullptr;
    void SetAngle(int Degrees);
    // The dial's caption for an interface language code.
    static QString DialCaption(const std::string& Language);

private:
    void AngleChanged();
};

// "Number Style": the page-number format list and the alignment groups.
class TFChoosePageNumber : public TFValueChooser<int> {
public:
    explicit TFChoosePageNumber(QWidget* AParent = nullptr);
    QListWidget* LBList = nullptr;
    QGroupBox *RGHorizontal = nullptr, *RGVertical = nullptr;
    void SetNumberStyle(int Code);
    // Horizontal index + 4 x vertical index.
    void SetAlignment(int Alignment);
    int GetAlignment() const;
    QRadioButton* Horizontal(int Index) const { return FHorizontal[Index]; }
    QRadioButton* Vertical(int Index) const { return FVertical[Index]; }

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    QRadioButton* FHorizontal[4] = {};
    QRadioButton* FVertical[4] = {};
};

// "Date format": the current date and time in the ten date-mark formats.
class TFChoosePageDate : public TFValueChooser<int> {
public:
    explicit TFChoosePageDate(QWidget* AParent = nullptr);
    QListWidget* LBList = nullptr;
    void SetDateFormat(int Code);

protected:
    void keyPressEvent(QKeyEvent* Event) override;
};

namespace DesignChoosers {

// The text of a date mark of format Code 0..9 at When; the date separator is
// the format's own, the time separator the system's. Other codes give "".
std::string DateFormatText(int Code, TDateTime When);
// The line-style sample: a navy line across R in pen style Style (5 none),
// two pixels wide and smoothed; Hover first draws a grey copy one pixel off.
void DrawLineStyleSample(TCanvas& Canvas, int Style, const TRect& R, bool Hover);
// The end-point sample: a line along R's top + 5 with the start mark (high
// nibble) and the end mark (low nibble) of Code, in Color.
void DrawPointStyleSample(TCanvas& Canvas, int Code, const TRect& R, TColor Color);

} // namespace DesignChoosers
