#include "shell/CommandLine.h"

#include "controls/Action.h"
#include "dialogs/NewComposition.h"
#include "dialogs/NewPiece.h"
#include "platform/CaseFold.h"
#include "platform/Paths.h"
#include "score/ui/ImportMIDI.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"
#include "shell/ProgramSettings.h"

#include <exception>
#include <memory>

bool NewDocumentFromWizard(TFProgramModule& Main)
{
    const bool made = NewScoreFromWizard(
        [&](const TCvScore& Sample) {
            auto editor = std::make_unique<TFFileEditor>();
            editor->CvScore.Assign(Sample);
            Main.AddDocumentTab(editor.release());
        },
        &Main);
    Main.UpdateActionStates();
    return made;
}

void InstallNewCommand(TFProgramModule& Main)
{
    if (TCustomAction* action = Main.Action("ANew"))
        action->SetOnExecute([&Main](TObject*) { NewDocumentFromWizard(Main); });
    if (TCustomAction* action = Main.Action("AAddPiece"))
        action->SetOnExecute([&Main](TObject*) {
            if (TFFileEditor* editor = Main.GetActiveEditor()) AddSectionFromDialog(editor->CvScore, &Main);
        });
}

int OpenCommandLineFiles(TFProgramModule& Main, const std::vector<std::string>& Arguments, TMidiDevices* Devices,
                         std::string& Errors)
{
    if (Devices) Main.SetMidiDevices(Devices);
    bool play = false;
    for (const std::string& arg : Arguments) play = play || arg == "/a";
    int opened = 0;
    for (const std::string& arg : Arguments) {
        if (arg == "/a" || arg == "/p") continue;
        try {
            OpenAskingImportOptions(arg, ProgramSettings(), &Main, [&](const TFImportMIDI* Choices) {
                auto editor = std::make_unique<TFFileEditor>();
                if (Choices) {
                    Choices->CopyOptions(editor->CvScore);
                    editor->SetImported(true);
                }
                editor->SetFileName(arg);
                // A score read from another format has no file of its own until it is saved.
                editor->SetHasFile(AnsiSameText(ExtractFileExt(arg), ".sfd"));
                Main.AddDocumentTab(editor.release());
                ++opened;
            });
        } catch (const std::exception& e) {
            Errors += arg + ": " + e.what() + "\n";
        }
    }
    Main.UpdateActionStates();
    if (play && opened > 0) Main.APlayExecute();
    return opened;
}
