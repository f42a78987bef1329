#pragma once

#include "libraries/Guitars.h"

#include <QWidget>

#include <memory>
#include <vector>

class TECGuitar;

// The guitar palette as the libraries use it: the fretboard and the program's
// list of guitar kinds ("Guitars.ini" and one ".gtr" file per guitar).
class TFGuitar : public QWidget {
public:
    explicit TFGuitar(QWidget* AParent = nullptr);
    ~TFGuitar() override;

    TECGuitar* GGuitar = nullptr;
    // The guitar kinds, owned, in list order.
    std::vector<std::unique_ptr<TCvGuitarDescription>> Guitars;

    // The listed guitars whose files exist and read; one that raises is left out.
    void LoadGuitars();
    // Writes the list file and every guitar's file.
    void SaveGuitars() const;
};

// The one guitar palette; nil while none exists.
extern TFGuitar* FGuitar;
