#pragma once
// "Text properties": the lines of a text and its font, for texts, lyrics,
// inscriptions and instrument names, and a new instrument name with its
// abbreviation.

#include <QDialog>
#include <QFont>

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class TECFormLanguage;

// What both text dialogs share: the memo, the font's name, size, style and
// colour, and the buttons. The memo's font is the font that is stored.
class TFTextInput : public QDialog {
public:
    QPlainTextEdit* MText = nullptr;
    QLineEdit* EName = nullptr;
    QListWidget* LBName = nullptr;
    QSpinBox* UDSize = nullptr;
    QListWidget* LBSize = nullptr;
    QCheckBox *CBBold = nullptr, *CBItalic = nullptr, *CBStrike = nullptr, *CBUnderline = nullptr;
    QToolButton* CBColor = nullptr;
    QPushButton *BBOk = nullptr, *BBCancel = nullptr, *BBHelp = nullptr;
    QWidget* POptions = nullptr;

    // The memo's font as the caller fills it (style bits: bold 1, italic 2,
    // underline 4, strike-out 8; a Windows colour value).
    void SetTextFont(const std::string& Name, int Size, uint8_t Style, int32_t Color);
    std::string FontName() const;
    int FontSize() const;
    uint8_t FontStyle() const;
    int32_t FontColor() const { return FColor; }
    void SetLines(const std::vector<std::string>& Lines);
    std::vector<std::string> Lines() const;

    // What showing does: size, name, colour and style boxes from the memo font.
    virtual void FormShow();
    // The chosen colour becomes the font's, the button's and sets the memo's ground.
    void SetColor(int32_t Color);
    // Closes with OK when the memo has a line; otherwise says so and stays.
    void BBOkClick();

protected:
    explicit TFTextInput(QWidget* AParent);
    // Builds the controls into the client area; the subclass adds its own.
    void Build(QWidget* Client);
    void showEvent(QShowEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void SetMemoFont(const QFont& Font);
    virtual void FontChanged() {}
    void ChooseColor();

    QWidget* FClient = nullptr;
    int32_t FColor = 0;
    int FSetSize = 0; // the size the caller gave, before the up-down's limits
    int FBusy = 0;
};

class TFTextProperties : public TFTextInput {
public:
    explicit TFTextProperties(QWidget* AParent = nullptr);

    QCheckBox *CBMusicSymbols = nullptr, *CBAlignmentNote = nullptr, *CBAllPages = nullptr, *CBContinue = nullptr,
              *CBInvertText = nullptr;
    QWidget* PNotes = nullptr;
    std::vector<QToolButton*> NoteButtons;
    TECFormLanguage* FLTextProperties = nullptr;

    void FormShow() override;
    void ApplyMusic();
    // Puts the symbol font's character Code at the memo's caret.
    void InsertSymbol(int Code);

private:
    void WriteAlignment();
};

class TFNameProperties : public TFTextInput {
public:
    explicit TFNameProperties(QWidget* AParent = nullptr);

    QPlainTextEdit* MBrief = nullptr;
    TECFormLanguage* FLNameProperties = nullptr;
    void SetBriefLines(const std::vector<std::string>& Lines);
    std::vector<std::string> BriefLines() const;

    void FormShow() override;

protected:
    void FontChanged() override;
};

// The Unicode character of a code of the 8-bit Windows code page.
char16_t AnsiChar(int Code);
