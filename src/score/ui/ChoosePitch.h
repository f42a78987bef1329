#pragma once

#include "platform/Object.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class TECCharButton;

// The pitch popup: an octave column ("0" to "10") and a note column (C to B);
// a click on a note chooses octave x 12 + note. A stay-on-top tool window
// with a thin frame and no caption; it closes on Esc, when it loses the
// activation (not while being moved) and after a choice; closing frees it.
class TFChoosePitch : public QWidget, public TObject {
public:
    explicit TFChoosePitch(QWidget* AParent = nullptr);

    std::array<TECCharButton*, 11> CBOctave{};
    std::array<TECCharButton*, 12> CBNote{};
    std::function<void(TObject* Sender, uint8_t Pitch)> OnChoose;
    bool Moving = false;

    // A pitch of 128 or more is taken as 127.
    void SetPitch(int Pitch);
    // Pressed note + 12 x pressed octave (0 for a column with none pressed).
    uint8_t GetPitch() const;
    // Octave 10 offers C to G only.
    void UpdateNoteButtons();

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
};
