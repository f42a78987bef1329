#pragma once

#include "palettes/ChooserPopup.h"
#include "platform/Canvas.h"
#include "platform/LibraryNotice.h"

#include <functional>
#include <map>
#include <vector>

class QScrollArea;
class TDrumStyles;
class TECCharButton;
class TECDrumDescription;

// The drum-style popup: one 26 by 26 button per style of the list, four (or
// eight, beyond 39 styles) to a row, and optionally an extra button at the top
// left for the standard head or the automatic choice. A click reports the
// style's index, or 255 for the extra button.
class TFChooseDrum : public TFChooserPopup {
public:
    static constexpr int ExtraIndex = 255;

    // Styles: the list shown (the Notes palette's when nil).
    explicit TFChooseDrum(QWidget* AParent = nullptr, TDrumStyles* Styles = nullptr);
    ~TFChooseDrum() override;

    QScrollArea* SBDrums = nullptr;
    // Set by the owner before BuildButtons.
    bool Standard = false;
    bool Auto = false;
    // Set by the Notes palette after showing its shared popup: moving the
    // popup by its caption then tears it off.
    bool Shown = false;
    std::function<void(TObject* Sender, int Index)> OnChoose;

    // Lays the buttons out anew from the list (every opening).
    void BuildButtons();
    // Presses the style's button; 255 the extra button; other values nothing.
    void SetDrumStyle(int Index);
    // The buttons in the scroll box's order: the styles, then the extra one.
    const std::vector<TECCharButton*>& Buttons() const { return FButtons; }
    TECCharButton* ExtraButton() const { return FExtra; }
    // The style a button shows; nil for the extra button.
    TECDrumDescription* StyleOf(const TECCharButton* Button) const;
    void DrumButtonClick(TECCharButton* Button);
    // Left the popup state after being moved: stays open and reports every click.
    bool TornOff() const { return FTornOff; }
    // The row offset of the last build (the height below the rows).
    int RowOffset() const { return FRowOffset; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void TearOff();
    TECCharButton* NewButton(const QString& Name);
    void DrawButton(TECCharButton* Button, TCanvas& Canvas, TRect R);

    TDrumStyles* FStyles;
    QWidget* FBox = nullptr;
    std::vector<TECCharButton*> FButtons;
    std::map<const TECCharButton*, TECDrumDescription*> FAttached;
    // The buttons follow the list of styles.
    TLibraryNotice::TUse FStylesUse;
    TECCharButton* FExtra = nullptr;
    // The extra button's hint, "Standard" or "Auto", in the loaded language.
    void HintExtra();
    bool FTornOff = false;
    bool FCaptionHeld = false; // a press on the caption, until its release
    int FRowOffset = 0;
};

namespace DrumStyles {
// The Notes palette's shared popup while it is open; closing it clears this.
TFChooseDrum*& SharedPopup();
// The Notes palette's drop part: makes the shared popup when none is open,
// rebuilds it, places it under DropButton, presses DrumStyle, takes OnChoose,
// shows it and sets its shown flag.
TFChooseDrum* ShowPalettePopup(QWidget* DropButton, int DrumStyle, std::function<void(TObject*, int)> OnChoose);
// The Notes palette's drum-note button: paints style DrumStyle of the palette's
// list (read first when needed); a style beyond the list switches the
// button's custom drawing off, so it shows its picture, and paints nothing.
void DrawDrumNoteButton(TECCharButton& Button, int DrumStyle, TCanvas& Canvas, const TRect& R);
// The drum-note button of the Piano and Recording palettes: style DrumStyle as
// DrawDrumNoteButton paints it; 255 (the score's drum map) the standard head,
// or the auto figure when Auto is set.
void DrawDrumNoteFace(TECCharButton& Button, int DrumStyle, bool Auto, TCanvas& Canvas, const TRect& R);
// The drawn faces of the Piano and Recording palettes' symbol buttons:
// DrumNote as DrawDrumNoteFace with the style Style gives, each of Glyphs
// through Paint (rectangle, grey), raised while hovered.
void SetSymbolFaces(const std::vector<TECCharButton*>& Glyphs, TECCharButton* DrumNote, std::function<int()> Style,
                    bool Auto, std::function<void(TECCharButton*, TCanvas&, const TRect&, bool Grey)> Paint);
} // namespace DrumStyles
