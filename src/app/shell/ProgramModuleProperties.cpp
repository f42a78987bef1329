// The main window's "Add part" and the property commands of the section,
// part, staff and voice at the active document's cursor.

#include "dialogs/NewPart.h"
#include "dialogs/PropertyDialogs.h"
#include "score/model/Part.h"
#include "score/model/Voice.h"
#include "score/ui/QtCvWindow.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

namespace {

// Loads a new dialog of type D with the object Active gives and shows it modally.
template <class D, class O> void ShowProperties(TFProgramModule& Main, O* (TCvScore::*Active)(), void (D::*Load)(O*))
{
    TFFileEditor* editor = Main.GetActiveEditor();
    if (!editor) return;
    D dialog(&Main);
    (dialog.*Load)((editor->CvScore.*Active)());
    dialog.exec();
}

} // namespace

void TFProgramModule::AAddPartExecute()
{
    TFFileEditor* editor = GetActiveEditor();
    if (!editor) return;
    // The document window follows the part that came in.
    if (AddPartFromDialog(editor->CvScore, this)) editor->CvWindow().DoActiveChanged(editor->CvScore.ActiveVoice());
}

void TFProgramModule::APiecePropertiesExecute()
{
    ShowProperties(*this, &TCvScore::ActivePiece, &TFPieceProperties::SetPiece);
}

void TFProgramModule::APartPropertiesExecute()
{
    ShowProperties(*this, &TCvScore::ActivePart, &TFPartProperties::SetPart);
}

void TFProgramModule::AStaffPropertiesExecute()
{
    ShowProperties(*this, &TCvScore::ActiveStaff, &TFStaffProperties::SetStaff);
}

void TFProgramModule::AVoicePropertiesExecute()
{
    ShowProperties(*this, &TCvScore::ActiveVoice, &TFVoiceProperties::SetVoice);
}
