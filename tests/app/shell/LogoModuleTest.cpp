#include "shell/LogoModule.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace LogoModuleTestCases {

namespace {

std::string SplashFolder(const char* Name)
{
    const std::filesystem::path folder = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "app" / Name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string() + "/";
}

void ClickOn(QWidget* Widget)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(270, 200), Widget->mapToGlobal(QPointF(270, 200)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Widget, &press);
    QApplication::processEvents();
}

TEST(Splash, OnlyWithAPictureFileAndClosedOnceReleased)
{
    ProgramModule::ShowSplash(SplashFolder("no-splash"));
    EXPECT_EQ(ProgramModule::Splash(), nullptr);

    // A file that is no picture still gives the window of the designed size.
    const std::string folder = SplashFolder("bad-splash");
    std::ofstream(folder + "About.bmp") << "not a picture";
    ProgramModule::ShowSplash(folder);
    TFLogoModule* splash = ProgramModule::Splash();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_FALSE(splash->HasPicture());
    EXPECT_EQ(splash->size(), QSize(540, 410));
    ClickOn(splash); // not closable yet
    EXPECT_EQ(ProgramModule::Splash(), splash);
    EXPECT_TRUE(splash->isVisible());
    ProgramModule::ReleaseSplash();
    EXPECT_TRUE(splash->Closable());
    QPointer<TFLogoModule> watch(splash);
    ClickOn(splash);
    EXPECT_EQ(ProgramModule::Splash(), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());

    // A picture sets the size; the window stands in the middle, 40 pixels higher.
    const std::string good = SplashFolder("splash");
    QImage picture(600, 450, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    ASSERT_TRUE(picture.save(QString::fromStdString(good + "About.bmp"), "BMP"));
    ProgramModule::ShowSplash(good);
    splash = ProgramModule::Splash();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->HasPicture());
    EXPECT_EQ(splash->size(), QSize(600, 450));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(splash->pos(), QPoint((screen.width() - 600) / 2, (screen.height() - 450) / 2 - 40));
    ProgramModule::ReleaseSplash();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(splash, &key);
    EXPECT_EQ(ProgramModule::Splash(), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(Splash, ShapeIsTheRoundedPictureAndTheFigureAboveIt)
{
    const std::string folder = SplashFolder("shape");
    std::ofstream(folder + "About.bmp") << "x";
    ProgramModule::ShowSplash(folder);
    TFLogoModule* splash = ProgramModule::Splash();
    ASSERT_NE(splash, nullptr);
    const QRegion region = splash->WindowRegion();
    struct {
        QPoint P;
        bool Inside;
    } points[] = {
        {{270, 200}, true},  // the picture
        {{10, 100}, true},   // its left edge below the corner
        {{1, 80}, false},    // cut by the rounded corner
        {{538, 408}, false}, // the bottom-right corner
        {{270, 409}, true},  // the bottom edge
        {{10, 10}, false},   // above the top edge, outside the figure
        {{480, 10}, true},   // the figure's head
        {{500, 10}, false},  // beside it
        {{495, 44}, true},   // its right hand
        {{456, 78}, true},   // where it stands on the edge
        {{440, 78}, false},  // left of it
        {{470, 78}, false},  // right of it
    };
    for (const auto& p : points) EXPECT_EQ(region.contains(p.P), p.Inside) << p.P.x() << "," << p.P.y();
    splash->SetClosable(true);
    splash->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

} // namespace LogoModuleTestCases
