#pragma once

#include "palettes/ChooserPopup.h"
#include "palettes/Palette.h"
#include "platform/LibraryNotice.h"

#include <QDialog>
#include <QPointer>

#include <map>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class TECCharButton;
class TECFormLanguage;
class TECScrollPanel;
class TECScrollWinControl;
class TECStringGrid;
class TECTermList;
struct TECTermDescription;

namespace Term {
struct TNameTree;
}

// The Terms palette: one button per term of the term library; a pressed
// button arms its term and the next click in the score puts its text in as an
// inscription. The palette answers which term a text is through a name tree
// of the upper-cased texts of the terms that are not plain inscriptions.
class TFTerms : public TFPalette {
public:
    // Library: the term library the palette shows and edits (not owned).
    explicit TFTerms(TECTermList* Library, QWidget* AParent = nullptr);
    ~TFTerms() override;

    QWidget* PClient = nullptr;
    TECCharButton *CBPointTerms = nullptr, *CBEraseTerms = nullptr;
    TECCharButton *CBSingleTerms = nullptr, *CBMultiplyTerms = nullptr, *CBQuickTerms = nullptr;
    TECCharButton* CBTerms = nullptr;
    TECScrollPanel* SPTerms = nullptr;

    TECTermList* Library() const { return FLibrary; }

    // The protocol.
    void SelectTool() override;
    void ActivateTool() override;
    void ResetTool() override;
    void PressPoint() override;
    void FormKeyDown(int Key, Qt::KeyboardModifiers Shift) override;

    // The term of a kind other than 0 whose text equals Text ignoring case; nil when none.
    TECTermDescription* FindTerm(const std::string& Text) const;
    void SaveTerms();
    // Reads the list file, then builds the name tree; a duplicate is left out
    // of the tree and reported once.
    void LoadTerms();
    // Lays the term buttons out for the screen's width and builds the name tree again.
    void RebuildButtons();
    // The same for a screen ScreenWidth wide; returns the upper-cased texts
    // left out of the tree as duplicates.
    std::vector<std::string> RebuildButtons(int ScreenWidth);
    // The name tree of the library's terms of a kind other than 0; the
    // duplicates (upper-cased) are left out and returned.
    std::vector<std::string> BuildNameTree();

    // The term's button; nil when it has none.
    TECCharButton* TermButton(const TECTermDescription* Term) const;
    // The term a button was made for; nil for any other button.
    TECTermDescription* ButtonTerm(const TECCharButton* Button) const;
    // The chosen term button and its term; nil when none (or when it was freed).
    TECCharButton* ChosenButton() const;
    bool EraseDown() const;
    TECTermDescription* ChosenTerm() const;
    // Frees the button of a term that leaves the library.
    void FreeTermButton(const TECTermDescription* Term);

    // Clicks.
    void CBPointTermsClick();
    void CBEraseTermsClick();
    void TermButtonClick(TECCharButton* Sender);
    void CBTermsButtonClick();
    void ReleaseTermButtons();
    // The scroll panel to the client's height, from its left edge to 2 pixels before the right.
    void PClientResize();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildForm();
    void ShowDuplicates(const std::vector<std::string>& Duplicates);

    // A term left the library: its button goes and the buttons and names are laid out anew.
    void LibraryChanged();

    TECTermList* FLibrary;
    TLibraryNotice::TUse FLibraryUse;
    Term::TNameTree* FTree = nullptr;
    std::map<const TECTermDescription*, TECCharButton*> FButtons;
    // The chosen term button, cleared when the button goes.
    QPointer<TECCharButton> FChosen;
};

// The popup of all terms in alphabetical rows, one heading per first letter.
class TFAllTerms : public TFChooserPopup {
public:
    explicit TFAllTerms(TFTerms* Palette);

    QWidget* PLeft = nullptr;
    TECCharButton *CBPlus = nullptr, *CBMinus = nullptr;
    TECScrollWinControl* SBTerms = nullptr;

    void BuildButtons();
    // Moves the button's term to the front, closes, and presses its palette button.
    void TermChosen(TECCharButton* Sender);
    void CBPlusClick();
    void CBMinusClick();

    // The buttons and headings of the last layout, in sorted order.
    const std::vector<TECCharButton*>& Buttons() const { return FButtonList; }
    const std::vector<QLabel*>& Headings() const { return FHeadings; }

private:
    // The term editor, modally; its buttons anew after OK.
    void EditTerms();

    TFTerms* FPalette;
    std::map<const TECCharButton*, TECTermDescription*> FButtonTerms;
    // The buttons follow the library.
    TLibraryNotice::TUse FLibraryUse;
    std::vector<TECCharButton*> FButtonList;
    std::vector<QLabel*> FHeadings;
};

// The editor of the texts and kinds of the term library. Each grid row keeps
// the term it shows, so that a term's values go with its row.
class TFTermList : public QDialog {
public:
    explicit TFTermList(TFTerms* Palette, QWidget* AParent = nullptr);

    TECStringGrid* SGTermList = nullptr;
    QPushButton *BBAdd = nullptr, *BBRemove = nullptr, *BBOk = nullptr, *BBCancel = nullptr, *BBHelp = nullptr;
    TECFormLanguage* FLTermList = nullptr;

    // The kind names of the loaded language, by kind index.
    const std::vector<std::string>& KindNames() const { return FKindNames; }

    void BBAddClick();
    void BBRemoveClick();
    void BBOkClick();
    void BBHelpClick();
    // The number of data rows.
    int DataRows() const;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    // Key preview while shown: Esc closes the editor also from the grid's
    // cell editor, unless that editor's list is dropped down.
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // The grid and the buttons to the client area's size.
    void ArrangeClient();
    // The kind names of the loaded language into the kind list and the kind cells.
    void TranslateKinds();

    TFTerms* FPalette;
    // The client area inside the dialog skin.
    QWidget* FClient = nullptr;
    bool FPreviewing = false;
    // The term of each data row; nil for a row added here.
    std::vector<TECTermDescription*> FRowTerms;
    std::vector<std::string> FKindNames;
};
