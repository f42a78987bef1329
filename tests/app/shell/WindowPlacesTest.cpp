// Windows the program opens without a stored place open over the middle of
// the main window, never over its menus in the screen's corner.
#include "app/palettes/PaletteTestSupport.h"

#include "controls/ECMenuItem.h"
#include "help/HelpViewer.h"
#include "services/BrevantInterface.h"

#include <QApplication>
#include <QScreen>

using namespace PaletteTest;

namespace WindowPlacesTestCases {

namespace {

class WindowPlaces : public TPaletteFixture {};

TEST_F(WindowPlaces, PlaybackAndHelpOpenOverTheMainWindow)
{
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    Main->setGeometry(screen.left() + 200, screen.top() + 150, 900, 600);
    Main->show();
    QApplication::processEvents();
    const QPoint middle = Main->frameGeometry().center();
    auto check = [&](QWidget* Window, const char* Name) {
        ASSERT_NE(Window, nullptr) << Name;
        ASSERT_TRUE(Window->isVisible()) << Name;
        const QRect place = Window->frameGeometry();
        EXPECT_LE(std::abs(place.center().x() - middle.x()), 2) << Name;
        EXPECT_LE(std::abs(place.center().y() - middle.y()), 2) << Name;
        // The File and Edit menus at the main window's top-left stay clear.
        EXPECT_FALSE(place.contains(Main->mapToGlobal(QPoint(20, 10)))) << Name;
    };

    Main->MenuItem("MIPlaying")->SetChecked(true);
    Main->PaletteMenuClick(TFProgramModule::tpPlaying);
    check(Main->PaletteForm(TFProgramModule::tpPlaying), "Playback");

    ASSERT_TRUE(BrevantInterface::LoadHtmlHelp());
    BrevantInterface::ShowHelpTopic("Notes");
    check(HelpViewer::Window(), "help");
    BrevantInterface::FreeHtmlHelp();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

} // namespace WindowPlacesTestCases
