#include "platform/qt/QtFonts.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

// Fontconfig keeps what Qt's font database asks of it until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// The Qt tests need a GUI application for fonts and painting; it lives until
// the program ends, like the application of the program itself.
class TGuiApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_platform_qt";
            static char* argv[] = {name, nullptr};
            static QGuiApplication* app = new QGuiApplication(argc, argv);
            (void)app;
        }
        RegisterApplicationFonts();
    }
};

[[maybe_unused]] ::testing::Environment* const Environment =
    ::testing::AddGlobalTestEnvironment(new TGuiApplicationEnvironment);

} // namespace
