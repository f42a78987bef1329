#pragma once

#include "platform/Object.h"

#include <QWidget>

class TECImageTrack;

// A settings pop-up: a stay-on-top tool window that closes on Esc and when it
// loses the activation, and is freed when it closes.
class TFSettingsPopup : public QWidget, public TObject {
public:
    explicit TFSettingsPopup(QWidget* AOwner);

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void changeEvent(QEvent* Event) override;
};

// An image track with the program's track pictures.
TECImageTrack* NewSettingsTrack(QWidget* Parent, bool Vertical, int Min, int Max);
