#pragma once

#include "libraries/Transports.h"
#include "score/model/Score.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class QGridLayout;
class TCvInstrumentDescription;
class TCvItem;
class TCvItemOwner;
class TIniFile;
class TCvMeasure;
class TCvPart;
class TCvPiece;
class TCvStaff;
class TCvVoice;
class TCvWindow;
class TECFormDesigner;
class TECFormLanguage;
class TQtCvWindow;

// The sample section that the new-section dialog and the new-score wizard
// build: a private score with one section shown in its own view, the
// section's tempo, time signature and upbeat, and the part list (a tree of
// parts, staves and voices with the panel of the selected part or staff).
// Every control changes the sample at once.
class TFSectionForm : public QDialog {
public:
    ~TFSectionForm() override;

    TCvScore CvSimple;
    TQtCvWindow* CvWindow = nullptr;
    TECFormLanguage* FLanguage = nullptr;

    // Section-wide controls.
    QSpinBox* UDTempo = nullptr;
    QCheckBox* CBTimeSignature = nullptr;
    QLabel *LNotesCount = nullptr, *LSize = nullptr;
    QSpinBox* UDNotes = nullptr;
    QComboBox* CBSize = nullptr;
    QToolButton *CBSymbol1 = nullptr, *CBSymbol2 = nullptr;
    QCheckBox* CBAuftakt = nullptr;
    QLabel *LAuftaktCount = nullptr, *LAuftaktSize = nullptr;
    QSpinBox* UDAufTaktNotes = nullptr;
    QComboBox* CBAuftaktSize = nullptr;
    QCheckBox* CBPartNames = nullptr;

    // The part list.
    QTreeWidget* TVParts = nullptr;
    QLabel *LName = nullptr, *LInstrument = nullptr, *LTransport = nullptr, *LTone = nullptr, *LAccolade = nullptr,
           *LClef = nullptr, *LLineCount = nullptr;
    QLineEdit *EName = nullptr, *EBrief = nullptr, *EInstrument = nullptr;
    QPushButton* SBInstrument = nullptr;
    QComboBox* CBTransport = nullptr;
    QPushButton *CBTone = nullptr, *CBAccolade = nullptr, *CBChooseAccolade = nullptr, *CBIncAccolade = nullptr,
                *CBDecAccolade = nullptr, *CBClef = nullptr;
    QComboBox* CBLineCount = nullptr;
    QCheckBox* CBTab = nullptr;
    QPushButton *BBGuitars = nullptr, *SBAdd = nullptr, *SBDelete = nullptr, *SBInstrumentList = nullptr;
    QPushButton *BBOk = nullptr, *BBCancel = nullptr;

    // The sample's section (nil only while it is being rebuilt).
    TCvPiece* Section() const;
    // The object of the selected node; nil when the node is of another kind or none is selected.
    TCvPart* SelectedPart() const;
    TCvStaff* SelectedStaff() const;
    TCvVoice* SelectedVoice() const;
    // Selects the node of an object (part, staff or voice) and runs the change handler.
    void SelectNode(void* TreeNode);

    // Time signature and upbeat.
    void UpdateTimeSignature();
    void UpdateSymbolButtons();
    void UpdateAuftakt();
    void UpdateControls();

    // Part names, selection, add and delete.
    void UpdatePartNames();
    void TVPartsChange();
    void AddSelected();
    void DeleteSelected();

    // Accolade of the selected part: the style of its last accolade mark, 255 without one.
    uint8_t GetAccolade(const TCvPart* Part) const;
    void SetAccolade(uint8_t Style);
    void CBAccoladeClick();
    // The accolade pop-up's choice.
    void AccoladeChosen(uint8_t Style);
    void ChangeAccoladeSpan(int Delta);

    // The pop-ups' and dialogs' choices for the selected part or staff.
    void ToneChosen(uint8_t Code, bool Minor);
    void ClefChosen(uint8_t Code);
    void CBTabClick();
    void GuitarChosen(int Index);
    void TimbreChosen(uint8_t Program, int16_t Bank);
    void LineCountChosen();
    void TransportChosen();

    // The orchestral instruments: rebuilds the section's parts from the chosen
    // entries (descriptions in list order) with "Groups" down or up.
    void ApplyInstruments(const std::vector<const TCvInstrumentDescription*>& Chosen, bool Groups);
    // Opens the instruments chooser and applies it on OK.
    void SBInstrumentListClick();

    // The settings section of the form ("FNewPiece", "FNewComposition").
    virtual std::string SettingsSection() const = 0;

    // The key code and minor flag of a part's first key mark (0, false without one).
    static uint8_t KeyCode(const TCvPart* Part);
    // The clef code of a staff (its clef mark in measure 0); 0 without one.
    static uint8_t StaffClef(const TCvStaff* Staff);

    // Runs Body with the busy flag set.
    template <class F> void Busy(F&& Body)
    {
        ++FBusy;
        try {
            Body();
        } catch (...) {
            --FBusy;
            throw;
        }
        --FBusy;
    }
    bool IsBusy() const { return FBusy != 0; }

protected:
    TFSectionForm(const char* FormName, QWidget* AParent);
    // Builds the controls common to both forms into Data (the left panel) and
    // the view; then the sample's events are connected.
    void BuildCommon(QWidget* Data, QGridLayout* Grid, int& Row);
    QWidget* Client() const;
    // The caption message numbers of staff and voice nodes, the "none"
    // transposition entry.
    virtual int StaffCaptionMessage() const = 0;
    virtual int VoiceCaptionMessage() const = 0;
    virtual int NoTransportMessage() const = 0;
    // After the orchestral instruments were applied, before the sample's bracket closes.
    virtual void InstrumentsApplied() {}
    // Places a pop-up under the button that opens it.
    virtual void PlacePopup(QWidget* Button, QWidget* Popup);
    void FillTransports();
    // Empties the tree; the objects forget their nodes.
    void ForgetTree();
    std::string Message(int Index) const;

    // Items of the sample.
    TCvItem* NewMark(uint8_t Kind, TCvItemOwner* Owner);
    // The first part and its measure, with the key mark and staves of the
    // settings keys <Prefix>0...
    void BuildFirstPart(TCvPiece* Piece, TIniFile* Ini, const std::string& Section);
    // Column 0 with the time signature of Word and Symbol (when checked) and the measure numbering.
    void BuildColumn(TCvPiece* Piece, uint16_t Word, uint8_t Symbol, bool TimeSignature);
    void ShowTimeSignature(uint16_t Word, uint8_t Symbol);
    // Rebuilds the sample inside its update bracket with the busy flag set: an
    // empty section at tempo 60 without upbeat that Fill completes; then the
    // part names, the tree and the panel follow.
    void RebuildSample(const std::function<void(TCvPiece*)>& Fill);
    // The measure numbering mark of column 0.
    void AddMeasureNumbers(TCvPiece* Piece);
    // Builds the sample section from the layout keys of the settings section:
    // one part at tempo 60 without upbeat; WhileBusy runs before the busy flag
    // is cleared and the sample's bracket closes, then the part names, the
    // tree and the panel follow.
    void BuildSample(const std::function<void()>& WhileBusy);
    // Writes the layout keys shared by both forms into Section.
    void SaveLayout(TIniFile& Ini, const std::string& Section) const;
    // Restores left and top (and the size when Size) from the "Bounds" key.
    void RestoreBounds(bool Size);
    void SaveBounds() const;

    void keyPressEvent(QKeyEvent* Event) override;

    TECFormDesigner* FDesigner = nullptr;
    bool FDestroying = false;
    int FBusy = 0;

private:
    QTreeWidgetItem* NewNode(QTreeWidgetItem* Parent, void* Object, const QString& Caption, int Image);
    QString PartCaption(const TCvPart* Part) const;
    QString VoiceCaption(const TCvVoice* Voice) const;
    void CvSimpleAddItem(TObject* Sender, TObject* Owner);
    void CvSimpleDeleteItem(TObject* Sender, TObject* Owner);
    void CvSimpleItemChanged(TObject* Sender, TObject* Owner);
    void CvWindowActiveChanged();
    void MoveCursor(int Part, int Staff, int Voice);
    TCvItem* ClefMark(const TCvStaff* Staff) const;
    void Relayout();
    void PaintButtons();
};

namespace SectionItems {
// The word of a denominator text ("4" -> 4); 4 when it is not a number.
int SizeNumber(const QString& Text);
// The design-time settings of a dialog's sample score (A5 portrait, 10 mm
// margins, interval 12, line space 1.5875, scale 100 ...) and of its view
// (no ruler, zoom 50, wsView, dsAll).
void DesignSample(TCvScore& Score);
void DesignSampleView(TCvWindow& View);
// A new mark of Kind in Owner, in the main window's note style.
TCvItem* NewMark(uint8_t Kind, TCvItemOwner* Owner);
// Strings 0..5 tuned 52, 57, 62, 67, 71, 76.
void SetDefaultTuning(TCvStaff* Staff);
// Clefs 14 and 15, which stand for a part played on the percussion channel.
bool IsPercussionClef(int Clef);
// Percussion clefs put Staff on channel 9: its part's with one staff, else
// its voices', their timbre 0.
void SetPercussionChannel(TCvStaff* Staff, uint8_t Clef);
// Turns Staff's tablature on (6 lines chosen in LineCount, the default
// tuning) or off (5 lines); the clef that goes with it, 13 or 1.
uint8_t SetTablature(TCvStaff* Staff, bool On, QComboBox* LineCount);
// Tunes Staff to the guitar palette's guitar Index, its string count chosen
// in LineCount (5 when not listed) and given to Staff; nothing without it.
void TuneToGuitar(TCvStaff* Staff, int Index, QComboBox* LineCount);
// A library transposition as a part's steps; the library index of a part's
// steps (-1 when none matches).
std::vector<uint32_t> TransportSteps(const std::vector<TCvTransportEntry>& Entries);
int TransportIndex(const std::vector<uint32_t>& Steps);
// The staves of an instrument template in Part: a clef mark each in Measure,
// one voice, percussion clefs 14 and 15 on channel 9 (the part's with one
// staff, else the staff's voice with the timbre), line count, tablature and
// its tuning (the guitar palette's first guitar, else the default).
void AddInstrumentStaves(TCvPart* Part, TCvMeasure* Measure, const TCvInstrumentDescription& D);
} // namespace SectionItems
