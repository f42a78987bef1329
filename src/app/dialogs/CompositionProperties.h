#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class TCvPage;
class TCvScore;
class TDrumMapGrid;
class TECFormLanguage;
class TUpDown;

// "Composition properties": the score-wide settings of one score, edited on
// copies and written back by "&Ok" and "Apply" as one undoable step.
class TFCompositionProperties : public QDialog {
public:
    explicit TFCompositionProperties(QWidget* AParent = nullptr);

    // The layout distances, in the order the dialog keeps them.
    enum TDistance {
        ldDefaultWidth,
        ldStartDole,
        ldEndDole,
        ldAfterStart,
        ldAfterSize,
        ldAfterTone,
        ldAfterClef,
        ldStem
    };
    static constexpr int DistanceCount = 8;

    QTabWidget* PCProperties = nullptr;
    QWidget *TSGeneral = nullptr, *TSPage = nullptr, *TSDrumMap = nullptr, *TSPrint = nullptr, *TSLayout = nullptr,
            *TSSignature = nullptr;
    QLineEdit* EFileName = nullptr;
    QPushButton *BBHelp = nullptr, *BBOk = nullptr, *BBCancel = nullptr, *BBApply = nullptr;
    TECFormLanguage* FLCompositionProperties = nullptr;
    // General.
    QSlider* TBScale = nullptr;
    QLabel* LScale = nullptr;
    QLineEdit* EInterval = nullptr;
    TUpDown* UDInterval = nullptr;
    QGroupBox* RGAutoJoin = nullptr;
    std::array<QRadioButton*, 4> AutoJoinItems{};
    QSpinBox* UDUnionCount = nullptr;
    QCheckBox *CBHorzAlign = nullptr, *CBVertAlign = nullptr;
    QRadioButton *RBEvenly = nullptr, *RBProportional = nullptr, *RBPositional = nullptr;
    QLabel *LNoteInterval = nullptr, *LMeasureCount = nullptr;
    QSpinBox *UDNoteInterval = nullptr, *UDMeasureCount = nullptr, *UDPageBreak = nullptr;
    // Page.
    QGroupBox* RGMetric = nullptr;
    std::array<QRadioButton*, 3> MetricItems{};
    QComboBox* CBPaperSize = nullptr;
    QLineEdit *EWidthPaper = nullptr, *ELengthPaper = nullptr, *ELeftMargin = nullptr, *ETopMargin = nullptr,
              *ERightMargin = nullptr, *EBottomMargin = nullptr;
    TUpDown *UDWidthPaper = nullptr, *UDLengthPaper = nullptr, *UDLeftMargin = nullptr, *UDTopMargin = nullptr,
            *UDRightMargin = nullptr, *UDBottomMargin = nullptr;
    QRadioButton *RBPortrait = nullptr, *RBLandscape = nullptr;
    QCheckBox* CBBook = nullptr;
    QGroupBox* GBSample = nullptr;
    QWidget *SPaper = nullptr, *SMargin = nullptr, *SMargin1 = nullptr, *SBook = nullptr;
    // Layout.
    std::array<QLineEdit*, DistanceCount> DistanceEdits{};
    std::array<TUpDown*, DistanceCount> DistanceUpDowns{};
    // Print settings.
    QCheckBox *CBPrintLines = nullptr, *CBPrintEmpty = nullptr, *CBPrintNumber = nullptr;
    // Signature.
    QLineEdit *EComposer = nullptr, *EPoet = nullptr, *ERights = nullptr;
    QPlainTextEdit* MDescription = nullptr;
    // Drum map.
    TDrumMapGrid* SGDrumMap = nullptr;

    // Loads the dialog from Score; nothing when it is the one loaded, and nil
    // loads nothing.
    void SetScore(TCvScore* Score);
    TCvScore* Score() const { return FScore; }
    TCvPage& PageCopy() const { return *FPage; }
    int16_t Distance(int Index) const { return FDistances[static_cast<size_t>(Index)]; }
    // Writes every value into the score in one bracket and one undo step.
    void BBApplyClick();
    // A click on a "Use" cell.
    void ToggleUse(int ARow);
    // The metric item chosen.
    void SetMetric(int Index);
    void SetPaperSize(int Index);
    void SetOrientation(bool Landscape);

    // Text forms and parsing of the page's lengths and of layout distances.
    std::string FormatValue(double Value) const;
    double ToMetric(int Units) const;
    int FromMetric(double Value) const;
    // The number a page value's text starts with; 0 for none, nothing when it is no number.
    static std::optional<double> ParsePageValue(const std::string& Text);
    // A layout distance's text in layout units; nothing when it is no number.
    std::optional<int> ParseDistance(const std::string& Text) const;
    // Places the sample's shapes from the page copy.
    void DrawSample();

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildGeneral();
    void BuildPage();
    void BuildDrumMap();
    void BuildPrint();
    void BuildLayout();
    void BuildSignature();
    void UpdateScaleLabel();
    void UpdateSpacingControls();
    void FillPaperDimensions();
    void FillPageValue(int Index);
    void FillDistance(int Index);
    void FillMetricValues();
    void PageValueTyped(int Index);
    void PageValueStepped(int Index);
    void DistanceTyped(int Index);
    void DistanceStepped(int Index);
    QLineEdit* PageEdit(int Index) const;
    TUpDown* PageUpDown(int Index) const;

    TCvScore* FScore = nullptr;
    std::unique_ptr<TCvPage> FPage;
    std::array<int16_t, DistanceCount> FDistances{};
    int FUpdating = 0;
};
