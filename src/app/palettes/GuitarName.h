#pragma once

#include "palettes/ChooserPopup.h"

#include <functional>
#include <string>
#include <vector>

class QListWidget;
class TECCharButton;
class TECFormLanguage;

// The guitar-kind popup: the names of the guitar kinds and four buttons for
// the fretboard's display style. A click on the list or on a style button
// reports the selected index and the style, then the popup closes.
class TFGuitarName : public TFChooserPopup {
public:
    explicit TFGuitarName(QWidget* AParent = nullptr);

    QListWidget* LBGuitars = nullptr;
    TECCharButton *CBLeftTop = nullptr, *CBRightTop = nullptr, *CBLeftBottom = nullptr, *CBRightBottom = nullptr;
    TECFormLanguage* FLGuitarName = nullptr;

    // Sender, the selected line (-1 none) and the display style 0..3.
    std::function<void(TObject* Sender, int Index, int Style)> OnGuitar;

    // The list lines; filled at creation from the guitar palette's kinds.
    void SetNames(const std::vector<std::string>& Names);
    void SetGuitar(int Index);
    int Guitar() const;
    // 0..3 presses the matching style button.
    void SetDisplayStyle(int Style);
    int DisplayStyle() const;
    // The style buttons show only for N = 0; otherwise the list moves to the
    // left edge, the popup narrows by 60 pixels and the list is 197 wide.
    void HideStyles(int N);
    // False hides the style buttons, moves the list left and narrows the popup by 56 pixels.
    void ShowStyles(bool Value);

    void ListClick();
    void StyleClick();

private:
    std::vector<TECCharButton*> StyleButtons() const;
    int FWidth = 0, FHeight = 0;
};
