#include "palettes/Guitar.h"

#include "libraries/DialogServices.h"
#include "libraries/ECGuitar.h"

TFGuitar* FGuitar = nullptr;

TFGuitar::TFGuitar(QWidget* AParent) : QWidget(AParent)
{
    setObjectName("FGuitar");
    setWindowTitle("Guitar");
    GGuitar = new TECGuitar(this);
    GGuitar->SetDirection(gdLeftBottom);
    GGuitar->SetFretCount(24);
    GGuitar->SetStringCount(6);
    if (!FGuitar) {
        FGuitar = this;
        DialogServices::SetGuitars(&Guitars);
    }
}

TFGuitar::~TFGuitar()
{
    if (FGuitar != this) return;
    FGuitar = nullptr;
    DialogServices::SetGuitars(nullptr);
}

void TFGuitar::LoadGuitars() { Guitars = Guitars::LoadGuitarList(Guitars::ListFileName()); }

void TFGuitar::SaveGuitars() const { Guitars::SaveGuitarList(Guitars::ListFileName(), Guitars); }
