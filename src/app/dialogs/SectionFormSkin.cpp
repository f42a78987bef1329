// Kept apart from the score view's headers, whose window-style names clash
// with the form designer's window states.
#include "controls/ECFormDesigner.h"
#include "dialogs/SectionForm.h"

QWidget* TFSectionForm::Client() const { return FDesigner ? FDesigner->Client() : const_cast<TFSectionForm*>(this); }
