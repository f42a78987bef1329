#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class TECCharButton;
class TECFormDesigner;
class TObject;
class TRadioGroup;
class TUpDown;

// What the two export dialogs share: the page range "All" or "Pages from"
// one page to another, both up-downs from 1 to the page count.
class TFPageRangeDialog : public QDialog {
public:
    TRadioGroup* RGPageRange = nullptr;
    QLineEdit *EFrom = nullptr, *ETo = nullptr;
    TUpDown *UDFromPage = nullptr, *UDToPage = nullptr;
    QLabel* LTo = nullptr;
    QPushButton *BBOk = nullptr, *BBCancel = nullptr;

    // "from" and "to" may both reach Count, so that a last page alone can be chosen.
    void SetPageCount(int Count);
    int GetPageRange() const;
    int GetFromPage() const;
    int GetToPage() const;

protected:
    explicit TFPageRangeDialog(QWidget* AParent);
    // Builds the range group under Parent; the caller places it.
    QWidget* BuildPageRange(QWidget* Parent);
    void ReadRange(const std::string& Section, int PageRange, int From, int To);
    void WriteRange(const std::string& Section) const;
    void ShowRange();
    QWidget* BuildButtons(QWidget* Parent);

private:
    void FromClicked();
    void ToClicked();
    void EditChanged(QLineEdit* Edit, TUpDown* UpDown);
    int FBusy = 0;
};

// "Export options": pixel format, quality, resolution and pages of a picture export.
class TFExportSetting : public TFPageRangeDialog {
public:
    explicit TFExportSetting(QWidget* AParent = nullptr);

    TRadioGroup* RGFormat = nullptr;
    QLabel *LQuality = nullptr, *LScalePerCent = nullptr;
    QSlider *TBQuality = nullptr, *TBScale = nullptr;
    QCheckBox *CBDoublePage = nullptr, *CBOneFile = nullptr;

    // Bit 1 shows the quality controls, bit 0 the pixel-format group.
    void SetFormatOptions(int Flags);
    int GetPixelFormat() const;
    int GetQuality() const;
    int GetScale() const;
    bool GetDoublePage() const;
    bool GetOneFile() const;

private:
    void ShowScale();
    TECFormDesigner* FDesigner = nullptr;
};

// "Export options" of a PDF: the PDF printer and the pages.
class TFPDFSetting : public TFPageRangeDialog {
public:
    explicit TFPDFSetting(QWidget* AParent = nullptr);

    QComboBox* CBPrinter = nullptr;
    QLabel* LPrinter = nullptr;
    // Present but hidden: nothing reads them.
    QSlider* TBScale = nullptr;
    QLabel *LScale = nullptr, *LScalePerCent = nullptr;
    QGroupBox* GBFileOptions = nullptr;
    QCheckBox *CBJpeg = nullptr, *CBCompressed = nullptr;

    // Lists the installed printers whose names hold "PDF" (any case), each with
    // its index in Installed, and selects the stored entry.
    void FillPrinters(const std::vector<std::string>& Installed);
    // The system printer index of the chosen entry; -1 when none is chosen.
    int ChosenPrinter() const;

private:
    void BBOkClick();
    TECFormDesigner* FDesigner = nullptr;
    int FStoredPrinter = 0;
};

// The popup of numbered page buttons under a view's page button.
class TFChoosePage : public QWidget {
public:
    explicit TFChoosePage(QWidget* AParent = nullptr);

    QScrollArea* SBPages = nullptr;
    void SetPageCount(int Count);
    void SetPage(int Index);
    int GetPage() const { return FPage; }
    int PageCount() const { return FPageCount; }
    // The page buttons, page 1 first.
    const std::vector<TECCharButton*>& Buttons() const { return FButtons; }
    // Fired when a page was chosen, before the popup closes.
    std::function<void(TObject* Sender)> OnChoose;

    // Columns of buttons for a page count.
    static int ColumnsFor(int Count) { return Count >= 40 ? 24 : 12; }

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    void ButtonClick(int Index);
    QWidget* FPanel = nullptr;
    std::vector<TECCharButton*> FButtons;
    int FPageCount = 0;
    int FPage = 0;
};

// "Pitch": a popup level (0..127) with a lock that tells whether it is set.
class TFVolumeBalance : public QWidget {
public:
    explicit TFVolumeBalance(QWidget* AParent = nullptr);

    QSlider* TBValue = nullptr;
    QCheckBox* CBLock = nullptr;
    // A negative value puts the bar at 63 and clears the lock.
    void SetValue(int Value);
    // The bar's position when locked, else -1.
    int GetValue() const;
    std::function<void(TObject* Sender, int Value)> OnChange;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    int FBusy = 0;
};
