#pragma once

#include "dialogs/SectionForm.h"

#include <functional>
#include <optional>
#include <string>

class QButtonGroup;
class QGroupBox;
class QPlainTextEdit;
class QRadioButton;
class QSlider;
class QSplitter;
class QTabWidget;
class TUpDown;

// "New composition": the wizard of every new score. It builds the score in
// its sample (title and author, tempo, time signature, upbeat, the parts,
// page and layout settings), from the last new score's layout, the default,
// or a score template (".ctf" in the Templates folder); OK hands the sample
// to the caller, which copies it into a new document.
class TFNewComposition : public TFSectionForm {
public:
    explicit TFNewComposition(QWidget* AParent = nullptr);
    ~TFNewComposition() override;

    QComboBox* CBTemplates = nullptr;
    QTabWidget* PCSheets = nullptr;
    QWidget *TSData = nullptr, *TSGeneral = nullptr, *TSPage = nullptr;
    QWidget* PLeft = nullptr;
    QSplitter* SLeft = nullptr;
    QPlainTextEdit *MTitle = nullptr, *MAuthor = nullptr;
    QCheckBox* CBBooklet = nullptr;
    QPushButton *BBDefault = nullptr, *BBSave = nullptr, *BBHelp = nullptr;
    // General
    QLineEdit* EInterval = nullptr;
    TUpDown* UDInterval = nullptr;
    QSlider* TBScale = nullptr;
    QLabel* LScale = nullptr;
    QGroupBox* RGAutoJoin = nullptr;
    QButtonGroup* FJoinButtons = nullptr;
    QLineEdit* EUnionCount = nullptr;
    TUpDown* UDUnionCount = nullptr;
    QCheckBox *CBHorzAlign = nullptr, *CBVertAlign = nullptr;
    QRadioButton *RBEvenly = nullptr, *RBProportional = nullptr, *RBPositional = nullptr;
    QLabel *LNoteInterval = nullptr, *LMeasureCount = nullptr;
    QLineEdit *ENoteInterval = nullptr, *EMeasureCount = nullptr;
    TUpDown *UDNoteInterval = nullptr, *UDMeasureCount = nullptr;
    // Page
    QGroupBox* RGMetric = nullptr;
    QButtonGroup* FMetricButtons = nullptr;
    QComboBox* CBPaperSize = nullptr;
    QLineEdit *EWidthPaper = nullptr, *ELengthPaper = nullptr;
    TUpDown *UDWidthPaper = nullptr, *UDLengthPaper = nullptr;
    QRadioButton *RBPortrait = nullptr, *RBLandscape = nullptr;
    QCheckBox* CBBook = nullptr;
    QLineEdit *ELeftMargin = nullptr, *ETopMargin = nullptr, *ERightMargin = nullptr, *EBottomMargin = nullptr;
    TUpDown *UDLeftMargin = nullptr, *UDTopMargin = nullptr, *UDRightMargin = nullptr, *UDBottomMargin = nullptr;

    // The wizard's builds of the sample.
    void RestoreLastSettings();
    void BBDefaultClick();
    void UpdateTitleTexts();
    // OK: the page-number field and the texts of every part; then accept.
    void BBOkClick();
    void FinishScore();

    // Page values and their edits.
    std::string FormatPageValue(double Value) const;
    // The number at the text's start; nothing when it is no number.
    static std::optional<double> ParsePageValue(const std::string& Text);
    void ShowPaperSize();
    void ShowMargins();
    void ApplySpacing();
    void ApplyJoinStyle();
    void ApplyOrientation();
    int Metric() const;
    void SetMetric(int Item);
    void SetPaperSize(int Index);
    void SetBook(bool On);
    // The spacing code of the controls, and the controls from a code.
    int SpacingCode() const;
    void DecodeSpacing(int Code, bool Restoring);
    int JoinCode() const;
    void RestoreJoinStyle(int Code);
    // Sets an edit's text as the user types it.
    void TypePageValue(QLineEdit* Edit, const std::string& Text);

    // Score templates.
    void FillTemplateList();
    void LoadSelectedTemplate();
    void LoadTemplate(const std::string& Path);
    void SaveTemplateAs();
    void SaveTemplate(const std::string& Path);
    // The template file of a name (its extension replaced by ".ctf").
    static std::string TemplatePath(const std::string& Name);
    // A name that can be a template: not blank, no folder separator, no "..".
    static bool IsTemplateName(const std::string& Name);
    // Asks the template's name (preset with Name); false when cancelled.
    std::function<bool(std::string& Name)> AskTemplateName;
    // Asks before a template is replaced; true for Yes.
    std::function<bool(const std::string& Caption, const std::string& Text)> AskReplace;

    std::string SettingsSection() const override { return "FNewComposition"; }

protected:
    int StaffCaptionMessage() const override { return 11; }
    int VoiceCaptionMessage() const override { return 12; }
    int NoTransportMessage() const override { return 9; }
    void InstrumentsApplied() override;
    void PlacePopup(QWidget* Button, QWidget* Popup) override;
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void BuildGeneral();
    void BuildPage();
    // The edit and up-down of page value Index.
    struct TPageEdit {
        QLineEdit* Edit;
        TUpDown* UpDown;
        int Index;
    };
    std::vector<TPageEdit> PageEdits() const;
    void PageEditChanged(const TPageEdit& E);
    void PageUpDownClick(const TPageEdit& E);
    void ShowPageValue(const TPageEdit& E);
    void ShowScale();
    void SaveSettings();
    // The page sheets as Algorithm "last settings" or the default sets them.
    void SetSheets(int MetricItem, int Paper, const double (&Values)[7], bool Portrait, int Join, bool Vert, bool Horz,
                   std::optional<bool> Book, int Spacing, bool Restoring);
    // Rebuilds the sample from the template reader's fields.
    void ReadTemplate(class TStream& Stream);
    void UpdateHelperTopics(bool WithPlace);

    int FEditUpdate = 0;
};

// The main window's "New": runs the wizard and, on OK, gives the sample to
// Open (which copies it into a new document). False when cancelled.
bool NewScoreFromWizard(const std::function<void(const TCvScore& Sample)>& Open, QWidget* Parent = nullptr);
