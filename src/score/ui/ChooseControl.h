#pragma once

#include <QDialog>

class QListWidget;

// The controller chooser: a list of the named MIDI controllers. A press in
// the list or Enter ends it with OK, Esc or losing the activation with
// Cancel. The caller frees it.
class TFChooseControl : public QDialog {
public:
    explicit TFChooseControl(QWidget* AParent = nullptr);

    // Selects the row of a controller number; none when it has no row.
    void SetControl(int Number);
    // The number of the selected row; -1 when none is selected.
    int GetControl() const;

    QListWidget* LBControls;

protected:
    void changeEvent(QEvent* event) override;
};
