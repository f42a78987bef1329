#pragma once

#include "palettes/ChooserPopup.h"

#include <array>
#include <string>
#include <vector>

class TECCharButton;
class TECPageControl;

// The choosers of one chord part: a column of character buttons of one group
// (25 pixels apart from the top 4), one of them pressed for the current value.
class TFChordPartChooser : public TFChooserPopup {
public:
    // Name: the popup's form name, that of its record in the interface languages.
    TFChordPartChooser(const char* Name, const QString& Caption, int Width, const std::vector<std::string>& Captions,
                       QWidget* AParent);
    int ButtonCount() const { return static_cast<int>(FButtons.size()); }
    TECCharButton* Button(int Index) const { return FButtons.at(static_cast<size_t>(Index)); }

protected:
    // Presses button Index; nothing outside the buttons.
    void Press(int Index);
    // The index of the first pressed button among the first Count; -1 when none.
    int FirstDown(int Count) const;

    std::vector<TECCharButton*> FButtons;
};

// The root or bass letter: "C" 0 .. "B" 6.
class TFChooseChordNote : public TFChordPartChooser {
public:
    // AParent: the window the chooser opens from (a modal dialog keeps input to its own windows).
    explicit TFChooseChordNote(QWidget* AParent = nullptr);
    void SetNote(int Note) { Press(Note); }
    // The first pressed of C .. A; else 6.
    int GetNote() const;
};

// The chord number: "5" 0, "6" 1, "7" 2, "9" 3, "11" 4, "13" 5.
class TFChooseChordBase : public TFChordPartChooser {
public:
    explicit TFChooseChordBase(QWidget* AParent = nullptr);
    void SetBase(int Base) { Press(Base); }
    // The first pressed of 5 .. 11; else 5.
    int GetBase() const;
};

// The style of a chord kind: minor "m" 0, "mi" 1, "min" 2; major "maj" 0,
// "M" 1; sus "sus" 0, "sus4" 2; omit "omit3" 0, "omit5" 1, "no3" 2, "no5" 3.
class TFChooseChordMinor : public TFChordPartChooser {
public:
    explicit TFChooseChordMinor(QWidget* AParent = nullptr);
    void SetStyle(int Style) { Press(Style); }
    // 0 with "m" down, 1 with "mi", else 2.
    int GetStyle() const;
};

class TFChooseChordMajor : public TFChordPartChooser {
public:
    explicit TFChooseChordMajor(QWidget* AParent = nullptr);
    void SetStyle(int Style) { Press(Style); }
    // 0 with "maj" down, else 1.
    int GetStyle() const;
};

class TFChooseChordSus : public TFChordPartChooser {
public:
    explicit TFChooseChordSus(QWidget* AParent = nullptr);
    // 0 or 2; other styles press nothing.
    void SetStyle(int Style);
    // 0 with "sus" down, else 2.
    int GetStyle() const;
};

class TFChooseChordOmit : public TFChordPartChooser {
public:
    explicit TFChooseChordOmit(QWidget* AParent = nullptr);
    void SetStyle(int Style) { Press(Style); }
    // The first down of omit3, omit5, no3; else 3.
    int GetStyle() const;
};

// The alteration of an added tone (plain, raised, lowered) and the written
// style of the raised and lowered forms (pages "1" to "4").
class TFChooseChordAdd : public TFChooserPopup {
public:
    explicit TFChooseChordAdd(QWidget* AParent = nullptr);

    TECCharButton *CBAdd = nullptr, *CBDiesis = nullptr, *CBBemol = nullptr;
    TECPageControl* PCStyles = nullptr;
    // Fired when the style page changes; the popup stays open.
    TNotifyEvent OnStyleChange;

    // A value above the page count hides pages 2-4 and selects the first;
    // otherwise values above 3 select the last page, negative ones the first.
    void SetStyle(int Style);
    int GetStyle() const;
    // 1 raised, 2 lowered, any other value plain.
    void SetAlteration(int Alteration);
    int GetAlteration() const;
    void SetDegree(int Degree);
    int Degree() const { return FDegree; }

private:
    void UpdateLabels();
    void AlterationClick(TECCharButton* Button);

    int FDegree = 5;
    bool FSettingStyle = false;
};

// The finger of a chord-frame string: "1" to "4" and "T" (5, the thumb).
class TFChooseFinger : public TFChooserPopup {
public:
    explicit TFChooseFinger(QWidget* AParent = nullptr);
    int StringIndex = 0;
    int Finger = 0;
    TECCharButton* Button(int Index) const { return FButtons.at(static_cast<size_t>(Index)); }

private:
    std::array<TECCharButton*, 5> FButtons{};
};
