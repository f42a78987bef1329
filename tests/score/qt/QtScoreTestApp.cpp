#include "platform/qt/QtScreenCanvas.h"

#include <QApplication>

#include <gtest/gtest.h>

// The leak check at exit scans no thread-local storage: with the libraries
// Qt loads, the sanitizer's walk of the dynamic thread-local blocks reads a
// bad entry and crashes after every test has passed. What only thread-local
// storage still points at is then reported, not hidden: GLib's per-thread
// blocks, which it keeps until the process ends, are suppressed with
// Fontconfig's, which keeps what Qt's font database asks of it.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libglib-2.0.so\n"; }

namespace {

// The engine's Qt-backed services as the program installs them at start-up,
// in an application that can show windows.
class TQtScoreEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_score_qt";
            static char* argv[] = {name, nullptr};
            static QApplication* app = new QApplication(argc, argv);
            (void)app;
        }
        InstallQtScreenCanvas();
    }
};

[[maybe_unused]] ::testing::Environment* const Environment =
    ::testing::AddGlobalTestEnvironment(new TQtScoreEnvironment);

} // namespace
