#include "help/NewsModule.h"
#include "platform/Paths.h"
#include "platform/qt/midi/DesktopMidi.h"
#include "platform/qt/midi/Lv2Host.h"
#include "platform/qt/print/QtSystemPrinters.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtFormatSettings.h"
#include "platform/qt/QtHeap.h"
#include "platform/qt/QtPictures.h"
#include "platform/qt/QtScreenCanvas.h"
#include "platform/qt/secret/LibSecretStore.h"
#include "platform/SecretStore.h"
#include "score/model/NotesClipboard.h"
#include "score/Version.h"
#include "services/Failures.h"
#include "services/ProgramSettings.h"
#include "services/ShippedDefaults.h"
#include "shell/CommandLine.h"
#include "shell/LogoModule.h"
#include "shell/ProgramModule.h"
#include "shell/StartModule.h"

#include <QApplication>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Starts the program: the services, the settings, the main window with the
// files named on the command line, then the message loop.
int main(int argc, char** argv)
{
    ConfigureProcessHeap();
    // Every event goes through the guard: no failure of a command ends the program.
    TCvApplication app(argc, argv);
    QApplication::setApplicationName("Corvantide5");
    QApplication::setApplicationVersion(CvVersion::Text());
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 1 && arguments[0] == "--version") {
        std::printf("Corvantide5 %s\n", CvVersion::Text());
        return 0;
    }

    RegisterApplicationFonts();
    InstallQtScreenCanvas();
    InstallQtClipboard();
    InstallQtPictures();
    InstallQtSystemPrinters();
    LoadSystemFormatSettings();
    CvEditor::Initialize();
    // A new settings folder gets the libraries and list files that come with the program.
    for (const std::string& failure : ShippedDefaults::CopyMissing(ShippedDefaults::Folder(), Paths::SettingsDir()))
        std::fprintf(stderr, "%s\n", failure.c_str());
    InitializeProgramSettings();
    // Passwords go to the desktop's secret service, else to a user-only file beside the settings.
    SecretStore::SetFallbackFolder(Paths::SettingsDir());
    SecretStore::SetBackend(NewLibSecretBackend());

    int result = 0;
    {
        ProgramModule::ShowSplash(Paths::ResourcesDir());
        std::unique_ptr<TMidiDevices> midi = CreateDesktopMidiDevices(); // the built-in synthesizer first
        TLv2Host plugins;                                                // the parts' instrument plug-ins
        SetPluginHost(&plugins);
        std::unique_ptr<TFProgramModule> main;
        try {
            main = std::make_unique<TFProgramModule>(arguments);
            main->show();
            TFHelperModule::Install(); // the helper window the topic service makes
        } catch (...) {
            ProgramModule::ReleaseSplash();
            throw;
        }
        InstallNewCommand(*main);
        std::string errors;
        const int opened = OpenCommandLineFiles(*main, arguments, midi.get(), errors);
        if (!errors.empty()) std::fputs(errors.c_str(), stderr);
        // With a document open the splash goes at once; else it goes at the first click or key.
        if ((opened > 0 || !errors.empty()) && ProgramModule::Splash()) {
            ProgramModule::Splash()->SetClosable(true);
            ProgramModule::Splash()->close();
        }
        ProgramModule::ReleaseSplash();
        // The files that did not open, in one box over the main window.
        if (!errors.empty()) Failures::Report(errors.substr(0, errors.size() - 1));
        ProgramModule::RunFirstStart(*main);
        result = QApplication::exec();
        // The score windows go with the main window, before the devices they play on.
        main.reset();
        SetPluginHost(nullptr);
    }
    FinalizeProgramSettings();
    CvEditor::Finalize();
    return result;
}
