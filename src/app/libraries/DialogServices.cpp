#include "libraries/DialogServices.h"

#include "libraries/Guitars.h"
#include "libraries/Instruments.h"
#include "libraries/Tones.h"
#include "libraries/Transports.h"
#include "libraries/VST.h"
#include "platform/Paths.h"
#include "services/ProgramSettings.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace DialogServices {

QPushButton* Button(QWidget* Parent, const char* Name, const char* Caption)
{
    auto* b = new QPushButton(Caption, Parent);
    b->setObjectName(Name);
    return b;
}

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

namespace {

std::unique_ptr<TCvTransports> TransportLibrary;
std::unique_ptr<TCvInstruments> InstrumentLibrary;
std::unique_ptr<TCvTones> ToneLibrary;
std::unique_ptr<TCvVST> VSTLibrary;
const std::vector<std::unique_ptr<TCvGuitarDescription>>* GuitarList = nullptr;

std::string LibraryName(const char* Key)
{
    TIniFile* ini = ProgramSettings();
    return ini ? ini->ReadString("Tools", Key, "Default") : std::string("Default");
}

template <class T> T& Loaded(std::unique_ptr<T>& Library, const char* Key)
{
    if (!Library) {
        Library = std::make_unique<T>();
        Library->Name = LibraryName(Key);
        try {
            Library->Load();
        } catch (...) {
            // A library that does not read stays as far as it was read.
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

TCvTransports& Transports() { return Loaded(TransportLibrary, "TransportFile"); }
TCvInstruments& Instruments() { return Loaded(InstrumentLibrary, "InstrumentFile"); }
TCvTones& Tones() { return Loaded(ToneLibrary, "ToneFile"); }
TCvVST& VST()
{
    if (!VSTLibrary) {
        VSTLibrary = std::make_unique<TCvVST>(Paths::SettingsDir() + "VST.ini");
        try {
            VSTLibrary->Load();
        } catch (...) {
        }
    }
    return *VSTLibrary;
}
const std::vector<std::unique_ptr<TCvGuitarDescription>>* Guitars() { return GuitarList; }
void SetGuitars(const std::vector<std::unique_ptr<TCvGuitarDescription>>* Guitars) { GuitarList = Guitars; }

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
