#pragma once
// The palette buttons for tests that also include the view's headers (the
// control headers and the view's cannot be included together).

#include <string>

class QWidget;
class TECCharButton;

namespace ButtonProbe {

QWidget* Widget(TECCharButton* Button);
TECCharButton* Find(QWidget* Parent, const char* Name);
bool Down(const TECCharButton* Button);
void SetDown(TECCharButton* Button, bool Value);
std::string Caption(const TECCharButton* Button);
int Byte(const TECCharButton* Button);
// Presses a latching button, as the mouse does, then runs its click.
void Click(TECCharButton* Button);
// Runs the click alone, the button's state as it is.
void ClickOnly(TECCharButton* Button);
int Group(const TECCharButton* Button);
// The left button pressed or released at (X, 2) through the button's mouse events.
bool HasMouseEvents(const TECCharButton* Button);
void MouseDown(TECCharButton* Button, int X);
void MouseUp(TECCharButton* Button, int X);
// Releases a latching button, as a second mouse click does, then runs its click.
void ClickUp(TECCharButton* Button);

} // namespace ButtonProbe
