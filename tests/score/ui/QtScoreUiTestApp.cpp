#include "platform/qt/QtFonts.h"
#include "platform/qt/QtPictures.h"
#include "platform/qt/QtScreenCanvas.h"

#include <QApplication>

#include <gtest/gtest.h>

// Fontconfig keeps what Qt's font database asks of it until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// The engine's windows need a widget application with the program's fonts,
// which lives until the program ends, like the application of the program.
class TScoreUiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_score_ui";
            static char* argv[] = {name, nullptr};
            static QApplication* app = new QApplication(argc, argv);
            (void)app;
        }
        RegisterApplicationFonts();
        InstallQtScreenCanvas();
        InstallQtPictures();
    }
};

[[maybe_unused]] ::testing::Environment* const Environment =
    ::testing::AddGlobalTestEnvironment(new TScoreUiEnvironment);

} // namespace
