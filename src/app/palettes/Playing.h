#pragma once

#include "palettes/Palette.h"

class QLabel;
class TECCharButton;
class TECFormLanguage;
class TECImageTrack;

// The Playing palette, shown while the active document plays: the piece's
// length and the play position as times, the tempo scale of the active view
// (25% to 200%) and the playback metronome. It has no tool.
class TFPlaying : public TFPalette {
public:
    explicit TFPlaying(QWidget* AParent = nullptr);
    // Docked or floating, the place is kept.
    void WriteBounds() override;

    QWidget* PClient = nullptr;
    TECCharButton* CBMetronome = nullptr;
    QLabel *LFullTime = nullptr, *LPlayTime = nullptr;
    // Range -200 to -25: the scale in percent is minus the position.
    TECImageTrack* TBTempo = nullptr;
    QLabel *Label11 = nullptr, *Label12 = nullptr, *Label13 = nullptr; // "25%", "200%", "100%"
    TECFormLanguage* FLPlaying = nullptr;

    // The scale the track shows, in percent.
    int TempoScale() const;
    // The times as "hh:mm:ss".
    void SetFullTime(double Milliseconds);
    void SetPlayTime(double Milliseconds);
    // The track's hint from the active view's scale and tempo; the track
    // follows the view's scale.
    void UpdateTempoHint();

    void CBMetronomeClick();
    void TBTempoChange();
    void Label11Click() { LabelClick(25); }
    void Label12Click() { LabelClick(200); }
    void Label13Click() { LabelClick(100); }
    void FormKeyDown(int Key, Qt::KeyboardModifiers Shift) override;

protected:
    void changeEvent(QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    // Floating, the form takes its keys itself.
    void keyPressEvent(QKeyEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildForm();
    void LabelClick(int Scale);
    void MoveTrack(int Position);

    bool FChanging = false; // the palette itself moves the track
};
