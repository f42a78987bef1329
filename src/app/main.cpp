#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtScreenCanvas.h"
#include "score/Version.h"
#include "score/model/NotesClipboard.h"

#include <QApplication>

#include <cstdio>

// Until the score view exists the program sets up its services and reports its
// version and usage.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Corvantide5");
    QApplication::setApplicationVersion(CvVersion::Text());

    RegisterApplicationFonts();
    InstallQtScreenCanvas();
    InstallQtClipboard();
    CvEditor::Initialize();

    std::printf("Corvantide5 %s\n", CvVersion::Text());
    std::printf("usage: corvantide5 [FILE...] [/a] [/p]\n"
                "  FILE  score files to open\n"
                "  /a    play after loading\n"
                "  /p    print\n");

    CvEditor::Finalize();
    return 0;
}
