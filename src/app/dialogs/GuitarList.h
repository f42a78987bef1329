#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCvGuitarDescription;
class TECFormLanguage;
class TECStringGrid;
class TFGetName;
class TSpeedButton;
class TUpDown;
namespace Guitars {
class TCvFrame;
}

// "Guitar list": the guitar kinds of the guitar palette with their strings,
// frets, timbre, transposition, tunings and chord frames, changed in place.
class TFGuitarList : public QDialog {
public:
    explicit TFGuitarList(QWidget* AParent = nullptr);

    QTreeWidget* LVGuitars = nullptr;
    QLineEdit *EStringCount = nullptr, *EFretCount = nullptr, *EInstrument = nullptr;
    TUpDown *UDStringCount = nullptr, *UDFretCount = nullptr;
    TSpeedButton* SBInstrument = nullptr;
    QComboBox* CBTransport = nullptr;
    TECStringGrid *SGTuning = nullptr, *SGSTuning = nullptr;
    QCheckBox* CBDouble = nullptr;
    QTreeWidget* LVChords = nullptr;
    TSpeedButton *SBAddChord = nullptr, *SBEditChord = nullptr, *SBDeleteChord = nullptr;
    QPushButton *BBHelp = nullptr, *BBAdd = nullptr, *BBDelete = nullptr, *BBClose = nullptr;
    TECFormLanguage* FLGuitarList = nullptr;

    // The pitch list: entry p is "<octave> <note name>".
    const std::vector<std::string>& PitchNames() const { return FPitchNames; }
    void FillPitchLists();
    void FillGuitars();
    // The selected guitar and chord frame; nil when none.
    TCvGuitarDescription* Guitar() const;
    Guitars::TCvFrame* Frame() const;
    // Shows the selected guitar's values.
    void ShowGuitar();
    // The caption of a chord frame: the texts of its chord's tokens.
    static std::string FrameCaption(const Guitars::TCvFrame& Frame);
    // A file name for a new guitar of that name: no path separators, unused
    // by the other guitars and by the files of the Templates folder.
    std::string NewFileName(const std::string& Name) const;

    void StringCountChanged(int Value);
    void FretCountChanged(int Value);
    void TuningChanged(TECStringGrid* Grid);
    void TuningChosen(int Row, int Pitch);
    void SecondTuningChosen(int Row, int Pitch);
    void PitchButtonClick(TECStringGrid* Grid);
    void CBDoubleClick();
    void SBInstrumentClick();
    void CBTransportChange();
    void GuitarRenamed(QTreeWidgetItem* Item);
    bool CheckName(TFGetName* Sender);
    void BBAddClick();
    void BBDeleteClick();
    void SBAddChordClick();
    void SBEditChordClick();
    void SBDeleteChordClick();
    void BBHelpClick();

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void FillGrid(TECStringGrid* Grid, bool Second);
    QTreeWidgetItem* AddChordItem(Guitars::TCvFrame* Frame);
    // Fills the frame from the frame dialog's results.
    void TakeFrame(Guitars::TCvFrame& Frame, const class TFFrameEditor& Editor) const;

    std::vector<std::string> FPitchNames;
    bool FShowing = false;
};
