#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TECFormDesigner;
class TECFormLanguage;
class TUpDown;

// "Properties" with "Offset": one length in the page's unit for the spacing
// commands, given and returned in layout units (eighths of a pixel).
class TFOffsetValue : public QDialog {
public:
    explicit TFOffsetValue(QWidget* AParent = nullptr);
    // The form's translation client.
    TECFormLanguage* FLanguage = nullptr;

    QLabel* LStart = nullptr;
    QLineEdit* EStart = nullptr;
    TUpDown* UDStart = nullptr;
    QPushButton *BBOk = nullptr, *BBCancel = nullptr;

    // The unit (0 millimetres, 1 inches, 2 pixels), set before a value is passed.
    void SetUnit(int Unit);
    int Unit() const { return FUnit; }
    void SetValue(int16_t Value);
    // The typed length in layout units, kept within what a 16-bit offset holds;
    // nothing when the text is no number.
    std::optional<int> GetValue() const;
    std::string FormatValue(double Value) const;
    // The number at the text's start (digits, separators and "-"); 0 for none,
    // nothing when that run is no number.
    static std::optional<double> ParseValue(const std::string& Text);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TECFormDesigner* FDesigner = nullptr;
    int FUnit = 0;
    int FBusy = 0;
};

// "Properties" with "Start number": a count of measures or a start number.
class TFMeasureNumber : public QDialog {
public:
    explicit TFMeasureNumber(QWidget* AParent = nullptr);

    QLabel* LStart = nullptr;
    QSpinBox* UDStart = nullptr;
    QCheckBox *CBActivePartOnly = nullptr, *CBBeforeAfter = nullptr;
    QPushButton *BBOk = nullptr, *BBCancel = nullptr;
    // The form's translation client.
    TECFormLanguage* FLanguage = nullptr;

    // The label says "count" (message 0).
    void SetCountCaption();

private:
    TECFormDesigner* FDesigner = nullptr;
};
