#pragma once

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TECCharButton;
class TECFormLanguage;

// "Measure properties": the time-signature change, staff break, page break
// and beaming of the measure at the cursor, as plain values.
class TFMeasureProperties : public QDialog {
public:
    explicit TFMeasureProperties(QWidget* AParent = nullptr);

    QCheckBox* CBSizeActive = nullptr;
    QLabel *LNotesCount = nullptr, *LSizeDoles = nullptr;
    QLineEdit* ENotesCount = nullptr;
    QSpinBox* UDNotesCount = nullptr;
    QComboBox* CBSizeDoles = nullptr;
    QCheckBox* CBLineBreak = nullptr;
    QCheckBox* CBPageBreak = nullptr;
    QLabel* LPageCount = nullptr;
    QLineEdit* EPageCount = nullptr;
    QSpinBox* UDPageCount = nullptr;
    QCheckBox* CBJoinActive = nullptr;
    TECCharButton *CBJoinNone = nullptr, *CBJoinFull = nullptr, *CBJoinSize = nullptr, *CBJoinCustom = nullptr;
    QLabel *LJoinNone = nullptr, *LJoinFull = nullptr, *LJoinSize = nullptr, *LJoinCustom = nullptr;
    QLineEdit* EJoinCount = nullptr;
    QSpinBox* UDJoinCount = nullptr;
    QPushButton *BBOk = nullptr, *BBCancel = nullptr, *BBHelp = nullptr;
    TECFormLanguage* FLMeasureProperties = nullptr;

    // Numerator in the high byte, denominator in the low byte; 0 no change.
    void SetTimeSignature(uint16_t Value);
    uint16_t GetTimeSignature() const;
    void SetStaffBreak(uint16_t Flag);
    uint16_t GetStaffBreak() const;
    // 0 none, else the empty pages after the break + 1.
    void SetPageBreak(uint16_t Value);
    uint16_t GetPageBreak() const;
    void SetJoinActive(uint8_t Flag);
    uint8_t GetJoinActive() const;
    // 0 not beamed, 1 one group, 2 by the time signature, n + 1 n groups.
    void SetJoinStyle(uint8_t Style);
    uint8_t GetJoinStyle() const;
    void UpdateControls();

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    uint16_t FLoadedSignature = 0;
};
