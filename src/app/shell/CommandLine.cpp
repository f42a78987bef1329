#include "shell/CommandLine.h"

#include "controls/ECPageControl.h"
#include "platform/Paths.h"
#include "score/ui/ImportMIDI.h"
#include "shell/ProgramModule.h"
#include "shell/ProgramSettings.h"
#include "shell/ScoreWindow.h"

#include <QVBoxLayout>

#include <exception>
#include <memory>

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
                auto* sheet = new TECTabSheet(Main.PCFiles);
                sheet->SetCaption(QString::fromStdString(ExtractFileName(arg)));
                sheet->SetPageControl(Main.PCFiles);
                auto* layout = new QVBoxLayout(sheet);
                layout->setContentsMargins(0, 0, 0, 0);
                window->setWindowFlags(Qt::Widget);
                TScoreWindow* shown = window.release();
                shown->setParent(sheet);
                layout->addWidget(shown);
                Main.PCFiles->SetActivePage(sheet);
                ++opened;
                if (play) shown->APlayExecute();
            });
        } catch (const std::exception& e) {
            Errors += arg + ": " + e.what() + "\n";
        }
    }
    return opened;
}
