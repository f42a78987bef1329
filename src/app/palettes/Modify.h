#pragma once

#include "palettes/Palette.h"

#include <QPointer>

#include <cstdint>
#include <vector>

class QTimer;
class TCanvas;
class TCvScore;
class TECCharButton;
struct TMeasureAlignment;
struct TRect;

// The Modify palette: buttons that change the selection or the cursor's
// place in the active score at once (move, transpose, resize, stems, beams,
// joins, spacing, alignment, breaks, recalculations). It sets no tool. Its
// pop-ups come from the dialogs, through the program services.
class TFModify : public TFPalette {
public:
    explicit TFModify(QWidget* AParent = nullptr);
    ~TFModify() override;

    QWidget* PClient = nullptr;
    TECCharButton *CBMoveUp = nullptr, *CBMoveDown = nullptr, *CBOctaveUp = nullptr, *CBOctaveDown = nullptr;
    TECCharButton *CBPitchUp = nullptr, *CBPitchDown = nullptr, *CBMoveLeft = nullptr, *CBMoveRight = nullptr;
    TECCharButton *CBSizeIncrease = nullptr, *CBSizeDecrease = nullptr, *CBDecOffDole = nullptr,
                  *CBIncOffDole = nullptr;
    TECCharButton *CBStaffUp = nullptr, *CBStaffDown = nullptr, *CBIncLeftStaff = nullptr, *CBDecLeftStaff = nullptr;
    TECCharButton *CBIncRightStaff = nullptr, *CBDecRightStaff = nullptr, *CBIncOffsetMeasure = nullptr,
                  *CBDecOffsetMeasure = nullptr;
    TECCharButton *CBLineUp = nullptr, *CBLineDown = nullptr, *CBBeamUp = nullptr, *CBBeamDown = nullptr;
    TECCharButton *CBUnionNotes = nullptr, *CBSplitNotes = nullptr, *CBSplitNote = nullptr, *CBUnionNote = nullptr;
    TECCharButton *CBNotesOffset = nullptr, *CBHalfTone = nullptr, *CBHorzAlign = nullptr, *CBVertAlign = nullptr;
    TECCharButton *CBCalcVelocity = nullptr, *CBCalcEffects = nullptr, *CBCalcChords = nullptr;
    TECCharButton *CBPlaybackEditor = nullptr, *CBVelocityEditor = nullptr;
    TECCharButton *CBMeasureAlign = nullptr, *CBStaffAlign = nullptr, *CBAddStaffBreak = nullptr,
                  *CBAddPageBreak = nullptr;
    TECCharButton *CBDeleteStaffBreak = nullptr, *CBDeletePageBreak = nullptr;
    TECCharButton *CBBarUnionStyle = nullptr, *CBMeasureAlignStyle = nullptr;
    TECCharButton *CBUnionRow = nullptr, *CBSplitRow = nullptr;
    // The repeat timer of the hold-to-repeat buttons (100 ms).
    QTimer* TClick = nullptr;

    // [Modify] keys.
    int PitchUp = 1, PitchDown = 1;
    bool BarUnionActive = false;
    int BarUnionCount = 0;
    bool HorzAlign = false;
    int HorzAlignStyle = 0, NoteInterval = 0, AlignMeasureCount = 3;

    // The alignment code of a style: 0 inactive, else 10 + interval (evenly),
    // 50 + interval (proportionally), 100 + count (position), each kept within
    // its style's range so that it never reaches the measures-aligned bit.
    static uint8_t AlignmentCode(bool Active, int Style, int Interval, int Count);

    // The toggles from the score at the cursor.
    void UpdateButtons();
    void FormKeyDown(int Key, Qt::KeyboardModifiers Shift) override;
    // The main window's hook after docking.
    void UpdateAttached() {}

    // Hold-to-repeat.
    void CBMoveUpMouseDown(TECCharButton* Button, int X);
    void CBMoveUpMouseUp();
    void TClickTimer();
    bool Repeating() const;
    // The operation of a hold-to-repeat button.
    void RepeatAction(TECCharButton* Button);
    // The operation of a click button.
    void ButtonClick(TECCharButton* Button);

    // Drop parts.
    QWidget* ShowTranspose(bool Direct);
    void TransposeChanged(bool Direct, int Value);
    QWidget* ShowBarUnion();
    void BarUnionChanged(bool Active, int Style);
    QWidget* ShowAlignMeasure();
    void AlignMeasureChanged(const TMeasureAlignment& Alignment);
    // The alignment code to the score (main part of the style button).
    void ApplyAlignment();
    // The page-break toggle: down asks the page count.
    void AddPageBreakClick();

    void PaintPitchButton(TECCharButton* Button, TCanvas& Canvas, const TRect& R);
    void ArrangeControls();
    std::vector<TECCharButton*> VisibleButtons() const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void BuildForm();
    void LoadSettings();
    TECCharButton* FRepeated = nullptr;
    bool FTicked = false;
    bool FPopupLoading = false;
    QPointer<QWidget> FPopup;
};
