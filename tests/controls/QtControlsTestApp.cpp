#include <QApplication>

#include <gtest/gtest.h>

// Fontconfig keeps what Qt's font database asks of it until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// The controls are widgets: they need a widget application, which lives until
// the program ends, like the application of the program itself.
class TWidgetApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_controls";
            static char* argv[] = {name, nullptr};
            static QApplication* app = new QApplication(argc, argv);
            (void)app;
        }
    }
};

[[maybe_unused]] ::testing::Environment* const Environment =
    ::testing::AddGlobalTestEnvironment(new TWidgetApplicationEnvironment);

} // namespace
