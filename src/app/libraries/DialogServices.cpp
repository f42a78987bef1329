/*
 * Builds the controls that several dialogs share and hands out the program's libraries and a few
 * settings. The builders name their widgets, give them a parent and pass them back through the
 * caller's pointers, leaving values and most signals to the caller. The libraries live in
 * file-level pointers: the first request creates and loads one, later requests return the same
 * object, and Reset destroys them. Settings fall back on fixed defaults when there is no settings
 * file object.
 */
#include "libraries/DialogServices.h"

#include "controls/SpeedButton.h"
#include "libraries/Guitars.h"
#include "libraries/Instruments.h"
#include "libraries/Tones.h"
#include "libraries/Transports.h"
#include "libraries/VST.h"
#include "platform/Paths.h"
#include "services/ProgramSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <exception>
#include <functional>
#include <string>

namespace DialogServices {

// The parent owns the button; the object name lets it be found with findChild.
QPushButton* Button(QWidget* Parent, const char* Name, const char* Caption)
{
    auto* b = new QPushButton(Caption, Parent);
    b->setObjectName(Name);
    return b;
}

// Connects Cancel only; what Ok does is up to the caller. The returned row has no parent yet, so
// the caller must add it to a layout.
QHBoxLayout* OkCancelRow(QDialog* Dialog, QWidget* Parent, QPushButton*& Ok, QPushButton*& Cancel)
{
    Ok = Button(Parent, "BBOk", "&Ok");
    Ok->setDefault(true);
    Cancel = Button(Parent, "BBCancel", "Cancel");
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(Ok);
    row->addWidget(Cancel);
    QObject::connect(Cancel, &QPushButton::clicked, Dialog, &QDialog::reject);
    return row;
}

// The members of Rows are outputs, assigned here even though Rows itself is const. The makers
// create the edit and up-down controls, so their concrete types are the caller's choice.
QGroupBox* PaperGroup(QWidget* Parent, const TPageFieldMakers& Make, const TPaperRows& Rows)
{
    auto* paper = new QGroupBox(" Paper size ", Parent);
    paper->setObjectName("GBPaper");
    auto* layout = new QGridLayout(paper);
    Rows.Size = new QComboBox(paper);
    Rows.Size->setObjectName("CBPaperSize");
    Rows.Width = Make.Edit("EWidthPaper", paper);
    Rows.UDWidth = Make.UpDown("UDWidthPaper", paper);
    Rows.Length = Make.Edit("ELengthPaper", paper);
    Rows.UDLength = Make.UpDown("UDLengthPaper", paper);
    // Radio buttons with the same parent exclude each other by default, so Portrait and Landscape
    // need no button group.
    Rows.Portrait = new QRadioButton("Portrait", paper);
    Rows.Portrait->setObjectName("RBPortrait");
    Rows.Landscape = new QRadioButton("Landscape", paper);
    Rows.Landscape->setObjectName("RBLandscape");
    Rows.Book = new QCheckBox("Book", paper);
    Rows.Book->setObjectName("CBBook");
    layout->addWidget(Rows.Size, 0, 0, 1, 3);
    auto* width = new QLabel("Width", paper);
    width->setObjectName("LWidthPaper");
    layout->addWidget(width, 1, 0);
    layout->addWidget(Rows.Width, 1, 1);
    layout->addWidget(Rows.UDWidth, 1, 2);
    auto* length = new QLabel("Length", paper);
    length->setObjectName("LLengthPaper");
    layout->addWidget(length, 2, 0);
    layout->addWidget(Rows.Length, 2, 1);
    layout->addWidget(Rows.UDLength, 2, 2);
    layout->addWidget(Rows.Portrait, 3, 0);
    layout->addWidget(Rows.Landscape, 3, 1);
    layout->addWidget(Rows.Book, 4, 0);
    return paper;
}

// Rows must hold exactly four entries, which are filled in the order left, top, right, bottom. The
// columns of Names are the edit's name, the up-down's name, the caption and the label's name.
QGroupBox* MarginGroup(QWidget* Parent, const TPageFieldMakers& Make, const TMarginRow (&Rows)[4])
{
    auto* margins = new QGroupBox(" Margin ", Parent);
    margins->setObjectName("GBMargin");
    auto* layout = new QGridLayout(margins);
    static const char* const Names[4][4] = {{"ELeftMargin", "UDLeftMargin", "Left", "LLeftMargin"},
                                            {"ETopMargin", "UDTopMargin", "Top", "LTopMargin"},
                                            {"ERightMargin", "UDRightMargin", "Right", "LRightMargin"},
                                            {"EBottomMargin", "UDBottomMargin", "Bottom", "LBottomMargin"}};
    for (int row = 0; row < 4; ++row) {
        Rows[row].Edit = Make.Edit(Names[row][0], margins);
        Rows[row].UpDown = Make.UpDown(Names[row][1], margins);
        auto* label = new QLabel(Names[row][2], margins);
        label->setObjectName(Names[row][3]);
        layout->addWidget(label, row, 0);
        layout->addWidget(Rows[row].Edit, row, 1);
        layout->addWidget(Rows[row].UpDown, row, 2);
    }
    return margins;
}

QGroupBox* AlignmentGroup(QWidget* Parent, QCheckBox*& Horizontal, QCheckBox*& Vertical)
{
    auto* align = new QGroupBox(" Alignment ", Parent);
    align->setObjectName("GBAlignment");
    auto* layout = new QVBoxLayout(align);
    Horizontal = new QCheckBox("Align measures horizontally", align);
    Horizontal->setObjectName("CBHorzAlign");
    Vertical = new QCheckBox("Align staves vertically", align);
    Vertical->setObjectName("CBVertAlign");
    layout->addWidget(Horizontal);
    layout->addWidget(Vertical);
    return align;
}

namespace {

std::unique_ptr<TCvTransports> TransportLibrary;
std::unique_ptr<TCvInstruments> InstrumentLibrary;
std::unique_ptr<TCvTones> ToneLibrary;
std::unique_ptr<TCvVST> VSTLibrary;
// Borrowed, unlike the libraries above: whoever calls SetGuitars keeps the list alive, or sets
// null before freeing it.
const std::vector<std::unique_ptr<TCvGuitarDescription>>* GuitarList = nullptr;

std::string LibraryName(const char* Key)
{
    TIniFile* ini = ProgramSettings();
    return ini ? ini->ReadString("Tools", Key, "Default") : std::string("Default");
}

// Creates and loads the library on the first request. The pointer is set before Load runs, so a
// failed load is not tried again until Reset. Key and Report count only in the call that creates
// the library; later calls ignore them.
template <class T>
T& Loaded(std::unique_ptr<T>& Library, const char* Key, const std::function<void(const std::string&)>& Report = nullptr)
{
    if (!Library) {
        Library = std::make_unique<T>();
        Library->Name = LibraryName(Key);
        try {
            Library->Load();
        } catch (const std::exception& e) {
            // The library stays as far as it was read; only the start tells.
            if (Report) Report(Library->FileName() + "\n" + e.what());
        }
    }
    return *Library;
}

int ReadInt(const char* Section, const char* Key, int Default)
{
    TIniFile* ini = ProgramSettings();
    return ini ? ini->ReadInteger(Section, Key, Default) : Default;
}

} // namespace

// The reference holds until Reset. A load failure met here is not reported, since no Report is
// passed.
TCvTransports& Transports() { return Loaded(TransportLibrary, "TransportFile"); }
TCvInstruments& Instruments() { return Loaded(InstrumentLibrary, "InstrumentFile"); }
TCvTones& Tones() { return Loaded(ToneLibrary, "ToneFile"); }
// Has to run before the three accessors above if failures are to be reported: a library that one
// of them has already created is not loaded again. The VST library is not part of this.
void LoadLibraries(const std::function<void(const std::string& Failure)>& Report)
{
    Loaded(TransportLibrary, "TransportFile", Report);
    Loaded(InstrumentLibrary, "InstrumentFile", Report);
    Loaded(ToneLibrary, "ToneFile", Report);
}
TCvVST& VST()
{
    if (!VSTLibrary) {
        VSTLibrary = std::make_unique<TCvVST>(Paths::SettingsDir() + "VST.ini");
        // A failure is swallowed without a report, and the object stays with whatever was read, so
        // later calls do not retry.
        try {
            VSTLibrary->Load();
        } catch (...) {
        }
    }
    return *VSTLibrary;
}
// Null until VST() has been called; asking here never triggers the load.
TCvVST* LoadedVST() { return VSTLibrary.get(); }
const std::vector<std::unique_ptr<TCvGuitarDescription>>* Guitars() { return GuitarList; }
void SetGuitars(const std::vector<std::unique_ptr<TCvGuitarDescription>>* Guitars) { GuitarList = Guitars; }

// References handed out earlier dangle after this. The next request builds the library anew and,
// for the first three, reads its name from the settings again. The borrowed guitar list is left as
// it is.
void Reset()
{
    TransportLibrary.reset();
    InstrumentLibrary.reset();
    ToneLibrary.reset();
    VSTLibrary.reset();
}

int NoteStyle() { return ReadInt("Music", "NoteStyle", 0); }
int NumberStyle() { return ReadInt("Symbols", "NumberStyle", 0); }
bool AutoFillPage()
{
    TIniFile* ini = ProgramSettings();
    return ini ? ini->ReadBool("Effects", "AutoMeasure", true) : true;
}

} // namespace DialogServices
