#include "shell/CommandLine.h"

#include "controls/Action.h"
#include "dialogs/NewComposition.h"
#include "dialogs/NewPiece.h"
#include "score/model/Voice.h"
#include "score/render/Window.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <memory>

bool NewDocumentFromWizard(TFProgramModule& Main)
{
    const bool made = NewScoreFromWizard(
        [&](const TCvScore& Sample) {
            // What plays stops before the new document comes.
            Main.AStopExecute();
            auto editor = std::make_unique<TFFileEditor>();
            editor->CvScore.Assign(Sample);
            // The drum setup after the sample, whose drum list the assignment takes.
            TFProgramModule::LoadDrumMap(editor->CvScore);
            // A lesson names the document it makes: its sample.
            const std::string lesson = Main.TakeLessonDocumentName();
            if (!lesson.empty()) {
                editor->setObjectName(QString::fromStdString(lesson));
                editor->SetNewFileName(TFProgramModule::LessonSampleFile);
            }
            TFFileEditor* added = editor.release();
            Main.AddDocumentTab(added);
            added->CvWindow().DoActiveChanged(added->CvScore.ActiveVoice());
        },
        &Main);
    // A lesson's name is for the New it asked for, made or cancelled.
    Main.TakeLessonDocumentName();
    Main.UpdateActionStates();
    return made;
}

void InstallNewCommand(TFProgramModule& Main)
{
    if (TCustomAction* action = Main.Action("ANew"))
        action->SetOnExecute([&Main](TObject*) { NewDocumentFromWizard(Main); });
    if (TCustomAction* action = Main.Action("AAddPiece"))
        action->SetOnExecute([&Main](TObject*) {
            TFFileEditor* editor = Main.GetActiveEditor();
            // The document window follows the section that came in.
            if (editor && AddSectionFromDialog(editor->CvScore, &Main))
                editor->CvWindow().DoActiveChanged(editor->CvScore.ActiveVoice());
        });
}

int OpenCommandLineFiles(TFProgramModule& Main, const std::vector<std::string>& Arguments, TMidiDevices* Devices,
                         std::string& Errors)
{
    if (Devices) Main.SetMidiDevices(Devices);
    return Main.HandleCommandLine(Arguments, Errors);
}
