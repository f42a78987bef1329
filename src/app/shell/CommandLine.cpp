#include "shell/CommandLine.h"

#include "controls/Action.h"
#include "controls/ECPageControl.h"
#include "dialogs/NewComposition.h"
#include "dialogs/NewPiece.h"
#include "platform/Paths.h"
#include "score/ui/ImportMIDI.h"
#include "shell/ProgramModule.h"
#include "shell/ProgramSettings.h"
#include "shell/ScoreWindow.h"

#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace {

// A tab of the main window's documents showing Window.
void AddDocumentTab(TFProgramModule& Main, std::unique_ptr<TScoreWindow> Window, const std::string& Caption)
{
    auto* sheet = new TECTabSheet(Main.PCFiles);
    sheet->SetCaption(QString::fromStdString(Caption));
    sheet->SetPageControl(Main.PCFiles);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    Window->setWindowFlags(Qt::Widget);
    TScoreWindow* shown = Window.release();
    shown->setParent(sheet);
    layout->addWidget(shown);
    Main.PCFiles->SetActivePage(sheet);
}

} // namespace

bool NewDocumentFromWizard(TFProgramModule& Main, TMidiDevices* Devices)
{
    return NewScoreFromWizard(
        [&](const TCvScore& Sample) {
            auto window = std::make_unique<TScoreWindow>("", Devices, [&](TCvScore& Score) { Score.Assign(Sample); });
            AddDocumentTab(Main, std::move(window), "Untitled");
        },
        &Main);
}

void InstallNewCommand(TFProgramModule& Main, TMidiDevices* Devices)
{
    if (TCustomAction* action = Main.Action("ANew"))
        action->SetOnExecute([&Main, Devices](TObject*) { NewDocumentFromWizard(Main, Devices); });
    if (TCustomAction* action = Main.Action("AAddPiece"))
        action->SetOnExecute([&Main](TObject*) {
            if (TScoreWindow* window = Main.ActiveScoreWindow()) AddSectionFromDialog(window->Score(), &Main);
        });
}

int OpenCommandLineFiles(TFProgramModule& Main, const std::vector<std::string>& Arguments, TMidiDevices* Devices,
                         std::string& Errors)
{
    bool play = false;
    for (const std::string& arg : Arguments) play = play || arg == "/a";
    int opened = 0;
    for (const std::string& arg : Arguments) {
        if (arg == "/a" || arg == "/p") continue;
        try {
            OpenAskingImportOptions(arg, ProgramSettings(), &Main, [&](const TFImportMIDI* Choices) {
                // The score window until the document window takes its place.
                auto window = std::make_unique<TScoreWindow>(arg, Devices, [&](TCvScore& Score) {
                    if (Choices) Choices->CopyOptions(Score);
                });
                TScoreWindow* shown = window.get();
                AddDocumentTab(Main, std::move(window), ExtractFileName(arg));
                ++opened;
                if (play) shown->APlayExecute();
            });
        } catch (const std::exception& e) {
            Errors += arg + ": " + e.what() + "\n";
        }
    }
    return opened;
}
