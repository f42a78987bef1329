#include "controls/Action.h"
#include "dialogs/DialogServices.h"
#include "libraries/ChordDialogs.h"
#include "libraries/GuitarList.h"
#include "libraries/ToneDialogs.h"
#include "libraries/TransportDialogs.h"
#include "palettes/Chords.h"
#include "palettes/Guitar.h"
#include "services/ProgramSettings.h"
#include "shell/ProgramModule.h"

void TFProgramModule::CreateLibraries()
{
    // The chord and guitar palettes keep their lists until they take their pages.
    if (!FChords) {
        auto* chords = new TFChords(this);
        chords->hide();
        try {
            chords->LoadChordList();
            chords->RebuildButtons();
        } catch (const std::exception&) {
        }
    }
    if (!FGuitar) {
        auto* guitar = new TFGuitar(this);
        guitar->hide();
        try {
            guitar->LoadGuitars();
        } catch (const std::exception&) {
        }
    }
    if (TCustomAction* a = Action("AChordList")) a->SetOnExecute([this](TObject*) { AChordListExecute(); });
    if (TCustomAction* a = Action("AGuitarList")) a->SetOnExecute([this](TObject*) { AGuitarListExecute(); });
    if (TCustomAction* a = Action("ATransports")) a->SetOnExecute([this](TObject*) { ATransportsExecute(); });
    if (TCustomAction* a = Action("ATones")) a->SetOnExecute([this](TObject*) { ATonesExecute(); });
}

int TFProgramModule::FrameOrientation() const
{
    TIniFile* ini = ProgramSettings();
    return ini ? ini->ReadInteger("Music", "FrameOrientation", 0) : 0;
}

void TFProgramModule::AChordListExecute()
{
    TFChordList list(this);
    list.exec();
}

void TFProgramModule::AGuitarListExecute()
{
    {
        TFGuitarList list(this);
        list.exec();
    }
    if (FGuitar) FGuitar->SaveGuitars();
}

void TFProgramModule::ATransportsExecute()
{
    TFTransportList list(DialogServices::Transports(), this);
    list.exec();
}

void TFProgramModule::ATonesExecute()
{
    TFToneList list(DialogServices::Tones(), this);
    list.exec();
}
