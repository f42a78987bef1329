#pragma once
// "Image properties", "Chord" and "Action properties": a picture object's
// picture and drawing options, a chord symbol's name tokens, and the playback
// action of an inscription.

#include "score/model/items/Image.h"

#include <QDialog>
#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QToolButton;
class TECChordEditor;
class TECFormLanguage;
struct TCvChordRecord;

class TFImageProperties : public QDialog {
public:
    explicit TFImageProperties(QWidget* AParent = nullptr);

    QSpinBox *EWidth = nullptr, *EHeight = nullptr;
    QCheckBox *CBCenter = nullptr, *CBStretch = nullptr, *CBTransparent = nullptr;
    QScrollArea* Preview = nullptr;
    QWidget* SImage = nullptr;
    QLabel* IImage = nullptr;
    QPushButton *BBLoad = nullptr, *BBClear = nullptr, *BBOk = nullptr, *BBCancel = nullptr;
    TECFormLanguage* FLImage = nullptr;

    // The picture as the picture object keeps it.
    void SetPicture(const TCvGraphic& Picture);
    const TCvGraphic& Picture() const { return FPicture; }
    // Loads a picture file; its size goes to the editors. False when it does not read.
    bool LoadPicture(const std::string& FileName);
    void ClearPicture();
    // Flags 128 centre, 64 stretch, 32 transparent; other bits clear.
    uint8_t Flags() const;
    void SetFlags(uint8_t Flags);
    void UpdatePreview();
    void BBOkClick();
    // The lesson's picture file that the open dialog starts at, when a lesson runs.
    std::string LessonPicture;

private:
    TCvGraphic FPicture;
    QImage FImage;
};

class TFChordEditor : public QDialog {
public:
    explicit TFChordEditor(QWidget* AParent = nullptr);

    QLabel* LName = nullptr;
    TECChordEditor* CEName = nullptr;
    QToolButton *SBNew = nullptr, *SBUp = nullptr, *SBDown = nullptr, *SBLeft = nullptr, *SBRight = nullptr;
    QPushButton *BBSave = nullptr, *BBCancel = nullptr;
    TECFormLanguage* FLChord = nullptr;

    void SetTokens(const std::vector<TCvChordRecord>& List);
    std::vector<TCvChordRecord> GetTokens() const;
    void BBSaveClick();

protected:
    void showEvent(QShowEvent* Event) override;
};

class TFFunctionProperties : public QDialog {
public:
    // Inscriptions: the first lines of the inscriptions before the cursor's
    // measure, nearest first, for the repeat's drop-down list.
    explicit TFFunctionProperties(QWidget* AParent = nullptr, const std::vector<std::string>& Inscriptions = {});

    QRadioButton *RBNone = nullptr, *RBDynamic = nullptr, *RBTemp = nullptr, *RBEvent = nullptr, *RBRepeat = nullptr,
                 *RBStop = nullptr;
    QLabel* LValue1 = nullptr;
    QSlider* ITValue2 = nullptr;
    QCheckBox* CBValue1 = nullptr;
    QRadioButton *RBHome = nullptr, *RBMeasure = nullptr, *RBInscription = nullptr;
    QSpinBox* UDValue2 = nullptr;
    QLineEdit* EData1 = nullptr;
    QToolButton* EData1Ellipsis = nullptr;
    QComboBox* EData2 = nullptr;
    QPushButton *BBOk = nullptr, *BBCancel = nullptr;
    TECFormLanguage* FLFunction = nullptr;

    void SetAction(uint8_t Type, uint16_t Origin, const std::string& Data, uint16_t Value);
    void GetAction(uint8_t& Type, uint16_t& Origin, std::string& Data, uint16_t& Value) const;
    // Shows the controls of the checked type.
    void UpdateControls();
    // The MIDI event dialog on EData1's text.
    void EditEvent();
};
