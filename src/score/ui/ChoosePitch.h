#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class TECCharButton;

// The pitch chooser: a MIDI key picked from a column of octaves and a column
// of notes. A click on a note reports the key through OnChoose and closes the
// window; Esc or losing the activation closes it too. It frees itself when
// it closes.
class TFChoosePitch : public QWidget {
public:
    static constexpr int Frame = 2;

    explicit TFChoosePitch(QWidget* AParent = nullptr);

    // Presses the octave and note buttons of a key (128 and above count as 127).
    void SetPitch(int Pitch);
    // The key of the pressed buttons (0 for a column with none pressed).
    uint8_t GetPitch() const;
    void UpdateNoteButtons();

    std::array<TECCharButton*, 11> CBOctave{};
    std::array<TECCharButton*, 12> CBNote{};
    std::function<void(TFChoosePitch* Sender, uint8_t Pitch)> OnChoose;
    // Set while the window moves itself.
    bool Moving = false;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
