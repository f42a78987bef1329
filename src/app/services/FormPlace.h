#pragma once

#include <functional>
#include <string>

class QWidget;
class TECFormDesigner;

// The dialogs' frame and place: the skin with a client area of a given size,
// and the "Bounds" of the form's settings section.
namespace FormPlace {

// Puts skin Kind on Form and sizes the form so that its client area is
// ClientWidth x ClientHeight; returns the client area (the form itself when
// the skin is off). Designer, when given, receives the skin's designer.
QWidget* SkinForm(QWidget* Form, int Kind, int ClientWidth, int ClientHeight, TECFormDesigner** Designer = nullptr);
// The client area of a form skinned with SkinForm.
QWidget* ClientOf(QWidget* Form);

// Reads "Bounds" (left, top, width, height joined by ",") of Section: left and
// top only, or all four with All; a part that is no number keeps the current
// value; a left below -width or a top below -height becomes 0. Nothing without
// the settings object or a stored value.
void ReadBounds(QWidget* Form, const std::string& Section, bool All);
// Writes the form's left, top, width and height as "Bounds" of Section.
void WriteBounds(QWidget* Form, const std::string& Section);
// Keeps the form's place when it closes, never from its destructor: a dialog
// writes "Bounds" of Section (then whatever More writes) when it is done, after
// OK and Cancel alike; another window at its close event.
void KeepBounds(QWidget* Form, const std::string& Section, std::function<void()> More = {});
// Runs Write when the form closes as KeepBounds writes: a dialog when it is
// done, another window at its close event.
void AtClose(QWidget* Form, std::function<void()> Write);
// Moves a window that has no stored place to the middle of Owner's frame,
// kept on Owner's screen; nothing without an owner.
void CentreOn(QWidget* Form, const QWidget* Owner);

} // namespace FormPlace
