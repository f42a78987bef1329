#include "platform/qt/QtScreenCanvas.h"

#include <QApplication>

#include <gtest/gtest.h>

// Fontconfig keeps what Qt's font database asks of it until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// The program's services as it installs them at start-up, in an application
// that can show windows.
class TAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_app";
            static char* argv[] = {name, nullptr};
            static QApplication* app = new QApplication(argc, argv);
            (void)app;
        }
        InstallQtScreenCanvas();
    }
};

[[maybe_unused]] ::testing::Environment* const Environment = ::testing::AddGlobalTestEnvironment(new TAppEnvironment);

} // namespace
