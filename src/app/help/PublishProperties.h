#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TECFormDesigner;
class TECFormLanguage;
class TRadioGroup;
class TSpeedButton;

// "Publish in WEB": writes a web page for the active document into a folder
// that the user deploys on a web site. The page either embeds the web score
// viewer with the address of the score file, or shows the score's first page
// as a picture exported beside it.
class TFPublishProperties : public QDialog {
public:
    explicit TFPublishProperties(QWidget* AParent = nullptr);

    QLabel *LTitle = nullptr, *LDescription = nullptr, *LCopyright = nullptr;
    QPlainTextEdit *MTitle = nullptr, *MDescription = nullptr;
    QLineEdit* ECopyright = nullptr;
    QRadioButton *RBMusic = nullptr, *RBImage = nullptr;
    QLabel *LHtml = nullptr, *LPlayer = nullptr, *LMusic = nullptr;
    QComboBox *CBHtml = nullptr, *CBPlayer = nullptr, *CBMusic = nullptr;
    TSpeedButton* SBBrowse = nullptr;
    TRadioGroup* RGImageKind = nullptr;
    QPushButton *BBOk = nullptr, *BBCancel = nullptr;
    TECFormLanguage* FLPublishProperties = nullptr;

    // The web control's version, four numbers joined by ",".
    std::string ControlVersion = "1,2,5,0";
    // The class identifier the page's object tag names; the control's loader
    // turns the tags of this class into score views.
    static constexpr const char* ControlClassId = "6F3C1E52-8A4B-4D2E-9C71-3B5A0E2F4D18";

    void UpdateKindControls();
    void RBMusicClick();
    void RBImageClick();
    void RGImageKindClick();
    void SBBrowseClick();
    void BBOkClick();

    // The file version of a file's version resource as "a,b,c,d"; empty when
    // the file cannot be read or carries none.
    static std::string FileVersion(const std::string& Path);
    // The text with &, <, > and " written as character references.
    static std::string HtmlText(const std::string& Text);
    // A file name as one segment of an address: every byte but letters,
    // digits and "-._~" percent-encoded.
    static std::string AddressSegment(const std::string& Name);
    // The origin of an absolute web address as a browser writes it (scheme,
    // host and a port other than the scheme's own, in lower case); empty for
    // any other text.
    static std::string AddressOrigin(const std::string& Address);
    // A memo's lines as the page takes them: none for an empty memo, and no
    // empty last line after a final line break.
    static std::vector<std::string> MemoLines(const QPlainTextEdit* Memo);

private:
    // Appends Text and CR LF to Page, after a TAB when Indented.
    static void WriteHtmlLine(std::string& Page, const std::string& Text, bool Indented = false);
    // The page for the score file Score (no folder); Picture: the picture's
    // file name for a picture page, empty for a music page.
    std::string BuildPage(const std::string& Score, const std::string& Picture) const;
    void FillHistory(QComboBox* Box, const char* Key);
    void WriteHistory(QComboBox* Box, const char* Key);

    TECFormDesigner* FDesigner = nullptr;
};
