/*
 * Wraps a TECCharButton's state, click and mouse handlers in free functions, for which a caller
 * needs only forward declarations. Nothing is stored here, so what one call sets on the button is
 * what a later call reads.
 */
#include "ButtonProbe.h"

#include "controls/ECCharButton.h"

namespace ButtonProbe {

QWidget* Widget(TECCharButton* Button) { return Button; }

TECCharButton* Find(QWidget* Parent, const char* Name) { return Parent->findChild<TECCharButton*>(Name); }

bool Down(const TECCharButton* Button) { return Button->Down(); }

void SetDown(TECCharButton* Button, bool Value) { Button->SetDown(Value); }

std::string Caption(const TECCharButton* Button) { return Button->Caption().toStdString(); }

int Byte(const TECCharButton* Button) { return Button->Byte(); }

void Click(TECCharButton* Button)
{
    // A button with group index 0 keeps its state; one in a group goes down first, so the click
    // handler finds it pressed.
    if (Button->GroupIndex() != 0) Button->SetDown(true);
    Button->Click();
}

void ClickOnly(TECCharButton* Button) { Button->Click(); }

int Group(const TECCharButton* Button) { return Button->GroupIndex(); }

bool HasMouseEvents(const TECCharButton* Button) { return static_cast<bool>(Button->OnMouseDown); }

void MouseDown(TECCharButton* Button, int X)
{
    // Calls the handler directly, without a Qt mouse event; an unset handler is skipped.
    if (Button->OnMouseDown) Button->OnMouseDown(Button, Qt::LeftButton, Qt::NoModifier, X, 2);
}

void MouseUp(TECCharButton* Button, int X)
{
    if (Button->OnMouseUp) Button->OnMouseUp(Button, Qt::LeftButton, Qt::NoModifier, X, 2);
}

void ClickUp(TECCharButton* Button)
{
    Button->SetDown(false);
    Button->Click();
}

} // namespace ButtonProbe
