#pragma once

#include "palettes/Palette.h"

class QLabel;
class TCvWindow;
class TECCharButton;
class TECImageTrack;

// The Playing palette, shown while the active document plays: the piece's
// length and the play position as times, the tempo scale of the active view
// (25% to 200%) and the playback metronome. It has no tool.
class TFPlaying : public TFPalette {
public:
    explicit TFPlaying(QWidget* AParent = nullptr);
    // Docked or floating, the place is kept once it has one.
    void WriteBounds() override;
    // Without a place of its own yet, the floating form goes beside the music
    // that View (shown by Host in the main window Main) plays, not onto it.
    void PlaceBesideMusic(const QWidget* Host, const TCvWindow& View, const QWidget* Main);
    // Where a window of Size first stands beside a view without covering its
    // Music (the part of View that shows pages), all in screen pixels: in
    // the view right of the music, else left of it, both at the view's top;
    // else outside Frame (the main window) on its right or its left, inside
    // Screen; else inside Frame under the view or over it; else in the view's
    // bottom right corner.
    static QPoint Beside(const QSize& Size, const QRect& Music, const QRect& View, const QRect& Frame,
                         const QRect& Screen);

    QWidget* PClient = nullptr;
    TECCharButton* CBMetronome = nullptr;
    QLabel *LFullTime = nullptr, *LPlayTime = nullptr;
    // Range -200 to -25: the scale in percent is minus the position.
    TECImageTrack* TBTempo = nullptr;
    QLabel *Label11 = nullptr, *Label12 = nullptr, *Label13 = nullptr; // "25%", "200%", "100%"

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
    bool FPlaced = false;   // the form has a place: stored, given or moved to
};
