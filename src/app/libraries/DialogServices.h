#pragma once

class QCheckBox;
class QComboBox;
class QDialog;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TUpDown;

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCvGuitarDescription;
class TCvInstruments;
class TCvTones;
class TCvTransports;
class TCvVST;

// What the new-score and new-section dialogs read of the main window: the
// transposition and instrument libraries, the guitar palette's guitars, the
// note and numbering styles and the automatic page filling.
namespace DialogServices {

// A push button of the dialog pattern: Caption on Parent, named Name.
QPushButton* Button(QWidget* Parent, const char* Name, const char* Caption);
// The Ok (the default) and Cancel buttons at the right of a row, on Parent;
// Cancel rejects Dialog.
QHBoxLayout* OkCancelRow(QDialog* Dialog, QWidget* Parent, QPushButton*& Ok, QPushButton*& Cancel);

// The groups the score properties and the new-score wizard share, each on
// Parent; the caller places it. The number fields come from the dialog's own
// makers, named as given.
struct TPageFieldMakers {
    std::function<QLineEdit*(const char* Name, QWidget* Parent)> Edit;
    std::function<TUpDown*(const char* Name, QWidget* Parent)> UpDown;
};
// "Paper size": the size list, the width and length rows, portrait or
// landscape, and book.
struct TPaperRows {
    QComboBox*& Size;
    QLineEdit*& Width;
    TUpDown*& UDWidth;
    QLineEdit*& Length;
    TUpDown*& UDLength;
    QRadioButton *&Portrait, *&Landscape;
    QCheckBox*& Book;
};
QGroupBox* PaperGroup(QWidget* Parent, const TPageFieldMakers& Make, const TPaperRows& Rows);
// "Margin": the left, top, right and bottom rows, in that order.
struct TMarginRow {
    QLineEdit*& Edit;
    TUpDown*& UpDown;
};
QGroupBox* MarginGroup(QWidget* Parent, const TPageFieldMakers& Make, const TMarginRow (&Rows)[4]);
// "Alignment": measures aligned horizontally, staves vertically.
QGroupBox* AlignmentGroup(QWidget* Parent, QCheckBox*& Horizontal, QCheckBox*& Vertical);

// The libraries, named from the settings ([Tools] "TransportFile",
// "InstrumentFile", "ToneFile"); loaded by LoadLibraries, or else on first use.
// A library that does not read stays as far as it was read.
TCvTransports& Transports();
TCvInstruments& Instruments();
TCvTones& Tones();
// Creates and reads the transposition, instrument and key-signature
// libraries, in that order, as the main window does when it is built; each
// that does not read is handed to Report (its file, a line break and the
// reason), since saving it later would lose what was not read.
void LoadLibraries(const std::function<void(const std::string& Failure)>& Report);
// The instrument plug-in list "VST.ini" of the settings folder, loaded on
// first use (entries of plug-ins not installed stay, marked unavailable).
TCvVST& VST();
// The plug-in list when it was loaded; nil otherwise.
TCvVST* LoadedVST();
// The guitar palette's guitars; nil while there is no guitar palette.
const std::vector<std::unique_ptr<TCvGuitarDescription>>* Guitars();
void SetGuitars(const std::vector<std::unique_ptr<TCvGuitarDescription>>* Guitars);
// Drops the loaded libraries, so that the next use loads them again.
void Reset();

// Settings [Music] "NoteStyle", [Symbols] "NumberStyle", [Effects] "AutoMeasure".
int NoteStyle();
int NumberStyle();
bool AutoFillPage();

} // namespace DialogServices
