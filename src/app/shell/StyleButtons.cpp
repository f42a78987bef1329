// The main window's painters of the beaming and alignment style buttons.

#include "controls/ECCharButton.h"
#include "palettes/ButtonGlyphs.h"
#include "shell/ProgramModule.h"

#include <QGuiApplication>

namespace {

// The mouse over the button and not pressing it.
bool ButtonRaised(const TECCharButton* Button)
{
    if (!Button || !Button->MouseInside()) return false;
    // The mouse state is asked for as well as the button's own, so a left button held down from
    // elsewhere does not raise it either.
    return Button->State() != bsDown && !(QGuiApplication::mouseButtons() & Qt::LeftButton);
}

} // namespace

void TFProgramModule::DrawAlignStyleButton(TECCharButton* Button, TCanvas& Canvas, bool StyleEnabled, int Style,
                                           const TRect& R)
{
    // The alignment pictures follow the four beaming ones in ILButtons; a negative style is drawn
    // as 0.
    const int image = Style <= 0 ? 4 : Style == 1 ? 5 : 6;
    ProgramModule::DrawStyleButton(Canvas, *ILButtons, image, -1, ButtonRaised(Button), isEnabled(), StyleEnabled, R);
}

void TFProgramModule::DrawBeamStyleButton(TECCharButton* Button, TCanvas& Canvas, bool StyleEnabled, int Style,
                                          const TRect& R)
{
    // Styles above 2 share picture 3 and differ by the number: style 5 gives picture 3 with 4 on
    // it, style 2 gives picture 2 and -1, for no number.
    const int image = Style <= 0 ? 0 : Style > 2 ? 3 : Style;
    ProgramModule::DrawStyleButton(Canvas, *ILButtons, image, Style > 2 ? Style - 1 : -1, ButtonRaised(Button),
                                   isEnabled(), StyleEnabled, R);
}
