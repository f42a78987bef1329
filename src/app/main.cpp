#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/qt/midi/DesktopMidi.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtFormatSettings.h"
#include "platform/qt/QtPictures.h"
#include "platform/qt/QtScreenCanvas.h"
#include "score/model/NotesClipboard.h"
#include "score/ui/ImportMIDI.h"
#include "score/Version.h"
#include "shell/ScoreWindow.h"

#include <QApplication>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

// Opens a window for every score file named on the command line; without
// files it reports its version and usage.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Corvantide5");
    QApplication::setApplicationVersion(CvVersion::Text());

    RegisterApplicationFonts();
    InstallQtScreenCanvas();
    InstallQtClipboard();
    InstallQtPictures();
    LoadSystemFormatSettings();
    CvEditor::Initialize();

    TIniFile settings(Paths::SettingsDir() + "ProgramSetting.ini");
    std::vector<std::unique_ptr<TScoreWindow>> windows;
    std::unique_ptr<TMidiDevices> midi;
    bool named = false, play = false, failed = false;
    for (int i = 1; i < argc; ++i) play = play || std::string(argv[i]) == "/a";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "/a" || arg == "/p") continue;
        named = true;
        if (!midi) midi = CreateDesktopMidiDevices(); // the built-in synthesizer first
        try {
            // A MIDI file asks for its import options first; Cancel leaves it unopened.
            OpenAskingImportOptions(arg, &settings, nullptr, [&](const TFImportMIDI* Choices) {
                windows.push_back(std::make_unique<TScoreWindow>(arg, midi.get(), [&](TCvScore& Score) {
                    if (Choices) Choices->CopyOptions(Score);
                }));
                windows.back()->show();
                if (play) windows.back()->APlayExecute();
            });
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", arg.c_str(), e.what());
            failed = true;
        }
    }

    int result = 0;
    if (!named) {
        std::printf("Corvantide5 %s\n", CvVersion::Text());
        std::printf("usage: corvantide5 [FILE...] [/a] [/p]\n"
                    "  FILE  score files to open\n"
                    "  /a    play after loading\n"
                    "  /p    print\n");
    } else if (windows.empty()) {
        result = failed ? 1 : 0; // every file failed, or the user cancelled
    } else {
        result = QApplication::exec();
    }
    windows.clear();
    midi.reset();
    CvEditor::Finalize();
    return result;
}
