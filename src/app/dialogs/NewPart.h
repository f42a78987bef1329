#pragma once

#include "platform/Object.h"
#include "score/model/Score.h"

#include <QDialog>
#include <QWidget>

#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCvInstrumentDescription;
class TCvPart;
class TCvStaff;
class TCvVoice;
class TECFormDesigner;
class TECFormLanguage;
class TQtCvWindow;

// The instrument pop-up: the instrument library's templates under their
// group nodes, in a borderless stay-on-top window. A click on a template
// fires OnChoose and closes it; Esc and losing the activation close it too;
// closing frees it.
class TFChooseInstrument : public QWidget, public TObject {
public:
    explicit TFChooseInstrument(QWidget* AParent = nullptr);

    QTreeWidget* TVInstruments = nullptr;
    TNotifyEvent OnChoose;

    // The template of the selected node; nil for a group node or none.
    const TCvInstrumentDescription* GetInstrument() const;
    // A click on Node: a template fires the choice and closes the pop-up.
    void NodeClicked(QTreeWidgetItem* Node);

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
};

// "Part properties" of a new part: a sample part (name, timbre, channel,
// transposition, key, accolade, staves and voices) composed in a private
// score, or taken from an instrument template; "Add part" copies it into the
// document's section.
class TFNewPart : public QDialog {
public:
    explicit TFNewPart(QWidget* AParent = nullptr);
    ~TFNewPart() override;

    TCvScore CvSimple;
    TQtCvWindow* CvWindow = nullptr;
    TECFormLanguage* FLanguage = nullptr;

    QLineEdit *EOrchestral = nullptr, *EName = nullptr, *EBrief = nullptr, *EInstrument = nullptr;
    QToolButton* SBOrchestral = nullptr;
    QPushButton* SBInstrument = nullptr;
    QComboBox *CBChannel = nullptr, *CBTransport = nullptr;
    QPushButton *CBTone = nullptr, *CBAccolade = nullptr, *CBChooseAccolade = nullptr;
    QTreeWidget* TVParts = nullptr;
    QLabel *LClef = nullptr, *LLineCount = nullptr;
    QPushButton* CBClef = nullptr;
    QComboBox* CBLineCount = nullptr;
    QCheckBox* CBTab = nullptr;
    QPushButton *BBGuitars = nullptr, *SBAdd = nullptr, *SBDelete = nullptr, *BBOk = nullptr, *BBCancel = nullptr;

    // The part the dialog composes (part 0 of the sample's section 0).
    TCvPart* SamplePart() const;
    // The object of the selected node; nil for a node of the other kind or none.
    TCvStaff* SelectedStaff() const;
    TCvVoice* SelectedVoice() const;
    void SelectNode(void* TreeNode);

    // Target := the sample part, with the name, channel and transposition of the controls.
    void GetPart(TCvPart* Target) const;

    // The pop-ups' and dialogs' choices.
    void InstrumentChosen(TObject* Sender);
    void ApplyInstrument(const TCvInstrumentDescription& T);
    void TimbreChosen(uint8_t Program, uint16_t Bank);
    void ToneChosen(uint8_t Code, bool Minor);
    void AccoladeChosen(uint8_t Style);
    void SetAccolade(uint8_t Style);
    void CBAccoladeClick();
    void ClefChosen(uint8_t Code);
    void CBTabClick();
    void GuitarChosen(int Index);
    void LineCountChosen();

    // Tree and staves.
    void TVPartsChange();
    void AddSelected();
    void DeleteSelected();
    void UpdateControls();

    // Opens the instrument pop-up under EOrchestral; returns it.
    TFChooseInstrument* ShowInstruments();
    uint8_t RememberedProgram() const { return FProgram; }

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    std::string Message(int Index) const;
    QTreeWidgetItem* NewNode(QTreeWidgetItem* Parent, void* Object, const QString& Caption, int Kind);
    QString VoiceCaption(const TCvVoice* Voice) const;
    void CvSimpleAddItem(TObject* Sender, TObject* Owner);
    void CvSimpleDeleteItem(TObject* Sender);
    void CvSimpleItemChanged(TObject* Sender);
    void ForgetTree();
    void MoveCursor(int Staff, int Voice);
    void Relayout();
    void PaintButtons();
    uint8_t GetAccolade() const;

    TECFormDesigner* FDesigner = nullptr;
    uint8_t FProgram = 0;
    int FBusy = 0;
    bool FDestroying = false;
};

// The "Add part" command's work once the dialog closed with OK: a new part
// in the section at the cursor, a copy of the dialog's, in one undo step.
TCvPart* InsertPartFrom(TCvScore& Score, const TFNewPart& Dialog);
// The "Add part" command: the dialog with the section's first free channel,
// then InsertPartFrom on OK; false when cancelled.
bool AddPartFromDialog(TCvScore& Score, QWidget* Parent = nullptr);
