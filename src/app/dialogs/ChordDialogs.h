#pragma once

#include "palettes/ChooserPopup.h"
#include "platform/LibraryNotice.h"

#include <QDialog>

#include <map>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCvChordDescription;
class TECCharButton;
class TECChordEditor;
class TECFormLanguage;
class TSpeedButton;

// "Chord": the name, group, description and file of one user chord; "Save"
// writes its file (the library's, or in browse mode any file).
class TFChordProperties : public QDialog {
public:
    explicit TFChordProperties(QWidget* AParent = nullptr);

    TECChordEditor* CEName = nullptr;
    TSpeedButton *SBNew = nullptr, *SBUp = nullptr, *SBDown = nullptr, *SBLeft = nullptr, *SBRight = nullptr,
                 *SBBrowse = nullptr;
    QComboBox* CBGroup = nullptr;
    QLineEdit *EDescription = nullptr, *EFileName = nullptr;
    QLabel* LFileName = nullptr;
    QCheckBox* CBFixedOctave = nullptr;
    QPushButton *BBSave = nullptr, *BBCancel = nullptr;
    TECFormLanguage* FLChordProperties = nullptr;

    void SetChord(TCvChordDescription* Chord);
    TCvChordDescription* Chord() const { return FChord; }
    void SetShowFileName(bool Show);
    void SetShowBrowse(bool On);
    bool BrowseMode() const { return FBrowse; }
    void BBSaveClick();
    void SBBrowseClick();

private:
    TCvChordDescription* FChord = nullptr;
    bool FBrowse = false;
};

// "Chords list": the user chords with their descriptions; add, edit, remove.
class TFChordList : public QDialog {
public:
    explicit TFChordList(QWidget* AParent = nullptr);

    QTreeWidget* LVChords = nullptr;
    QPushButton *BBAdd = nullptr, *BBEdit = nullptr, *BBDelete = nullptr, *BBOk = nullptr, *BBHelp = nullptr;
    TECFormLanguage* FLChordList = nullptr;

    void FillList();
    TCvChordDescription* ItemChord(const QTreeWidgetItem* Item) const;
    void BBAddClick();
    void BBEditClick();
    void BBDeleteClick();
    void BBHelpClick();

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void Arrange();
};

// The "Chords" popup of the chord palette: every user chord, grouped; a
// click enters the chord as the palette's own button would.
class TFAllChords : public TFLibraryPopup {
public:
    explicit TFAllChords(QWidget* AParent = nullptr);

    void BuildButtons();
    TCvChordDescription* ButtonChord(const TECCharButton* Button) const;
    void ChordButtonClick(TECCharButton* Button);
    void CBPlusClick();
    void CBMinusClick();

private:
    std::map<const TECCharButton*, TCvChordDescription*> FButtonChords;
    // The buttons follow the library.
    TLibraryNotice::TUse FLibraryUse;
};
