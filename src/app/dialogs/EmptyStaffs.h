#pragma once

#include <QDialog>

#include <cstdint>

class QPushButton;
class TCvScore;
class TECFormLanguage;
class TECPropertyView;

// "Select staves please!": the staves of the cursor's system that "Hide empty
// staves" or "Show empty staves" applies to; OK applies them in one undo step.
class TFEmptyStaffs : public QDialog {
public:
    explicit TFEmptyStaffs(QWidget* AParent = nullptr);

    TECPropertyView* PVTracks = nullptr;
    QPushButton *BBAll = nullptr, *BBClear = nullptr, *BBOk = nullptr, *BBCancel = nullptr;
    TECFormLanguage* FLEmptyStaffs = nullptr;

    // Lists the parts and staves of the active view's cursor system: the
    // shown part in the part view, every part of the section otherwise.
    void SetScore(TCvScore* Score);
    // 1 hides, 0 shows.
    void SetShow(uint8_t Mode) { FMode = Mode; }
    void BBOkClick();
    // Every staff checked (All) or none (Clear), disabled ones too.
    void BBAllClick();
    void BBClearClick();

private:
    void CheckAll(bool Value);
    TCvScore* FScore = nullptr;
    uint8_t FMode = 0;
};
