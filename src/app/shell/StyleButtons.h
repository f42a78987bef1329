#pragma once

#include "platform/Canvas.h"

class TECCharButton;

// The faces of the beaming and alignment style buttons: a 24 x 24 picture of
// the style, raised (a grey shadow below, the picture one pixel up and left)
// while the mouse is over the button and does not press it. The picture is
// grey on a disabled button; a style that is not enabled is crossed out.
namespace ProgramModule {

// Beaming styles: 0 not beamed, 1 all notes in one group, 2 by the time
// signature, 3 and above a number of groups (the number, style - 1, is written on it).
void DrawBeamStyleButton(TECCharButton* Button, TCanvas& Canvas, bool Enabled, int Style, const TRect& R);
// Alignment styles: 0 evenly, 1 proportionally, 2 and above by position.
void DrawAlignStyleButton(TECCharButton* Button, TCanvas& Canvas, bool Enabled, int Style, const TRect& R);

} // namespace ProgramModule
