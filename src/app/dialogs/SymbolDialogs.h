#pragma once

#include "palettes/ChooserPopup.h"
#include "platform/LibraryNotice.h"

#include <QDialog>

#include <map>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCvSymbolDescription;
class TECCharButton;
class TECFormLanguage;
class TSpeedButton;

// "Symbol": the name, group and file name of one user symbol; "Save" writes
// its file (into the library's folder, or in save-as mode to any file).
class TFSymbolProperties : public QDialog {
public:
    explicit TFSymbolProperties(QWidget* AParent = nullptr);

    QLabel *LDescription = nullptr, *LGroup = nullptr, *LFileName = nullptr;
    QLineEdit *EDescription = nullptr, *EFileName = nullptr;
    QComboBox* CBGroup = nullptr;
    TSpeedButton* SBBrowse = nullptr;
    QPushButton *BBSave = nullptr, *BBCancel = nullptr;
    TECFormLanguage* FLSymbolProperties = nullptr;

    void SetSymbol(TCvSymbolDescription* Symbol);
    TCvSymbolDescription* Symbol() const { return FSymbol; }
    void SetFileNameVisible(bool Visible);
    void SetShowBrowse(bool On);
    bool ShowBrowse() const { return FShowBrowse; }
    void BBSaveClick();
    void SBBrowseClick();

private:
    TCvSymbolDescription* FSymbol = nullptr;
    bool FShowBrowse = false;
};

// "Symbol list": the user symbols with their groups and a sample; add,
// edit, remove.
class TFSymbolList : public QDialog {
public:
    explicit TFSymbolList(QWidget* AParent = nullptr);

    QTreeWidget* LVSymbol = nullptr;
    TECCharButton* CBExample = nullptr;
    QPushButton *BBAdd = nullptr, *BBEdit = nullptr, *BBDelete = nullptr, *BBOk = nullptr, *BBHelp = nullptr;
    TECFormLanguage* FLSymbolList = nullptr;

    void RefreshList();
    TCvSymbolDescription* RowSymbol(const QTreeWidgetItem* Item) const;
    void BBAddClick();
    void BBEditClick();
    void BBDeleteClick();
    void BBHelpClick();

protected:
    void keyPressEvent(QKeyEvent* Event) override;
};

// The "Symbols" popup of the user symbols palette: every user symbol, in
// groups; a click arms (or in quick input inserts) the symbol.
class TFAllSymbols : public TFLibraryPopup {
public:
    explicit TFAllSymbols(QWidget* AParent = nullptr);

    void BuildButtons();
    TCvSymbolDescription* ButtonSymbol(const TECCharButton* Button) const;
    void SymbolChosen(TECCharButton* Button);
    void CBPlusClick();
    void CBMinusClick();

private:
    std::map<const TECCharButton*, TCvSymbolDescription*> FButtonSymbols;
    QSize FFrame; // the form's size less its client's
    // The buttons follow the library.
    TLibraryNotice::TUse FLibraryUse;
};
