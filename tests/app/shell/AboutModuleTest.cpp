// The About box: its shape, version, picture, closing and mail links, and the
// Help menu's About command.

#include "shell/AboutModule.h"
#include "controls/Action.h"
#include "help/NewsModule.h"
#include "HostsFixture.h"
#include "ModalAnswer.h"
#include "shell/ProgramModule.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace AboutModuleTestCases {

namespace {

namespace fs = std::filesystem;

// Sends one left-button event straight to the box, without the window system's search for the
// widget under the pointer. P may therefore lie outside the box, as (-50, -50) does below. As in
// real Qt events, the button counts as held during a press and no longer at its release.
void Press(QWidget* Box, QPoint P, QEvent::Type Type = QEvent::MouseButtonPress)
{
    QMouseEvent event(Type, QPointF(P), Box->mapToGlobal(QPointF(P)), Qt::LeftButton,
                      Type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Box, &event);
}

// A whole click is needed for the mail links, where the place of the release counts as well as
// that of the press.
void Click(QWidget* Box, QPoint P)
{
    Press(Box, P);
    Press(Box, P, QEvent::MouseButtonRelease);
}

// Records the addresses the box would open instead of starting a mail program, and provides a
// folder that holds no picture. OpenUrl is shared by the whole program, so the fixture has to put
// the old function back.
class AboutBox : public HostsTest {
protected:
    AboutBox()
    {
        HelpLinks::OpenUrl = [this](const std::string& Url) { Opened.push_back(Url); };
        // The folder is handed over with its closing slash, as in the other tests of this fixture.
        Empty = (Folder / "empty").string() + "/";
        fs::create_directories(Empty);
    }
    // The replacement captures this fixture and must not outlive it.
    ~AboutBox() override { HelpLinks::OpenUrl = FOldOpen; }
    std::vector<std::string> Opened;
    std::string Empty;
    // Member initializers run before the constructor's body, so this still catches the function
    // that the body then replaces.
    std::function<void(const std::string&)> FOldOpen = HelpLinks::OpenUrl;
};

TEST_F(AboutBox, ShapeIsTheRoundedRectangleAndTheFigureAboveIt)
{
    TFAboutModule box(Empty);
    EXPECT_EQ(box.size(), QSize(577, 484));
    const QRegion region = box.FDAboutModuleCreateRgn();
    EXPECT_EQ(box.mask(), region);
    // With a size of 577 x 484 the last column is 576 and the last row 483. The points lie close
    // to both sides of the outline: at x = 480 the figure begins in row 1, and row 0 is already
    // outside.
    const struct {
        QPoint P;
        bool Inside;
    } points[] = {
        {{288, 300}, true},                                        // the middle
        {{0, 120}, true},                                          // the left edge below the corner
        {{1, 80}, false},                                          // cut by the top-left corner
        {{575, 81}, false},                                        // and the top-right one
        {{576, 300}, true},                                        // the right edge
        {{575, 482}, false},                                       // the bottom-right corner
        {{288, 483}, true},                                        // the bottom edge
        {{10, 10}, false},                                         // above the top edge
        {{288, 78}, false},  {{480, 10}, true},                    // the figure's head
        {{500, 10}, false},  {{495, 44}, true},                    // its right hand
        {{436, 55}, true},                                         // its left hand
        {{456, 78}, true},                                         // where it stands
        {{440, 78}, false},  {{470, 78}, false}, {{480, 1}, true}, // its top
        {{480, 0}, false},
    };
    for (const auto& p : points) EXPECT_EQ(region.contains(p.P), p.Inside) << p.P.x() << "," << p.P.y();
}

TEST_F(AboutBox, VersionByLanguage)
{
    EXPECT_EQ(TFAboutModule::VersionText("ENU"), "Version 5.320");
    EXPECT_EQ(TFAboutModule::VersionText("DEU"), "Version 5.320");
    // The Russian word is written in escapes, so the test does not depend on the encoding of the
    // source file.
    EXPECT_EQ(TFAboutModule::VersionText("RUS"), "\u0412\u0435\u0440\u0441\u0438\u044f 5.320");
    TFAboutModule box(Empty);
    box.show();
    EXPECT_EQ(box.LVersion->text(), "Version 5.320");
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centred on the primary screen and then raised by 40 pixels.
    EXPECT_EQ(box.pos(), QPoint((screen.width() - 577) / 2, (screen.height() - 484) / 2 - 40));
    box.close();
    // The interface language of the main window when the box shows.
    TFProgramModule main;
    // The same box was shown before there was a main window. It must look up the language again at
    // each show, not just once when it is built.
    main.SetInterfaceLanguage("RUS");
    box.show();
    EXPECT_EQ(box.LVersion->text().toStdString(), TFAboutModule::VersionText("RUS"));
}

// Clicks and keys close the box only with FCloseOnClick; anywhere: the
// picture, a credit, beside the window.
TEST_F(AboutBox, ClicksAndKeysCloseItOnlyWhenAsked)
{
    // The last point lies within the window's rectangle but outside its rounded shape.
    const QPoint places[] = {{288, 250}, {30, 332}, {-50, -50}, {10, 10}};
    for (bool asked : {false, true})
        for (int i = 0; i <= 4; ++i) {
            SCOPED_TRACE(std::to_string(asked) + " " + std::to_string(i));
            TFAboutModule box(Empty);
            box.FCloseOnClick = asked;
            box.show();
            ASSERT_TRUE(box.isVisible());
            // Rounds 0 to 3 click the four places, round 4 presses Escape. Each has its own box,
            // since an earlier round may have closed the last one.
            if (i < 4) {
                Click(&box, places[i]);
            } else {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&box, &key);
            }
            EXPECT_EQ(box.isVisible(), !asked);
        }
    // None of these places is a mail address, so nothing may have been opened in any round.
    EXPECT_TRUE(Opened.empty());
}

TEST_F(AboutBox, AMailAddressClosesTheBoxAndOpensOneMail)
{
    // FCloseOnClick is not set here: an address closes the box on its own account.
    for (int which : {1, 2}) {
        TFAboutModule box(Empty);
        box.show();
        QLabel* mail = which == 1 ? box.LMail1 : box.LMail2;
        EXPECT_TRUE(mail->text().endsWith("example.com"));
        // The event goes to the box and not to the label, so the box itself has to find the
        // address under the point.
        Click(&box, mail->geometry().center());
        EXPECT_FALSE(box.isVisible());
    }
    TFAboutModule box(Empty);
    // The whole list is compared, which also rules out a second mail from one click. The new box
    // only supplies the label texts.
    EXPECT_EQ(Opened,
              (std::vector<std::string>{"mailto:" + box.LMail1->text().toStdString(),
                                        "mailto:" + box.LMail2->text().toStdString()}));
    // Pressed on an address and released elsewhere: no mail.
    box.show();
    Press(&box, box.LMail1->geometry().center());
    Press(&box, {288, 250}, QEvent::MouseButtonRelease);
    // Still the two mails from the clicks above.
    EXPECT_EQ(Opened.size(), 2u);
}

// Three folders: one without About.bmp, one where the file is not an image, and one with a real
// picture. The first two must show the box without a picture and without an error.
TEST_F(AboutBox, ThePictureBesideTheProgramOrNone)
{
    {
        TFAboutModule box(Empty);
        box.show();
        EXPECT_FALSE(box.HasPicture());
    }
    const std::string bad = (Folder / "bad").string() + "/";
    fs::create_directories(bad);
    std::ofstream(bad + "About.bmp") << "no picture";
    {
        TFAboutModule box(bad);
        box.show();
        EXPECT_FALSE(box.HasPicture());
    }
    const std::string good = (Folder / "good").string() + "/";
    fs::create_directories(good);
    // As large as the box, in one colour, so that a single pixel is enough to recognise it. BMP
    // keeps the colour exactly.
    QImage picture(577, 484, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 160));
    ASSERT_TRUE(picture.save(QString::fromStdString(good + "About.bmp"), "BMP"));
    TFAboutModule box(good);
    box.show();
    EXPECT_TRUE(box.HasPicture());
    const QImage shot = box.grab().toImage();
    EXPECT_EQ(shot.pixelColor(288, 250), QColor(40, 90, 160));
}

// Help > About shows the box modally over the main window; a click closes it.
TEST_F(AboutBox, TheHelpMenuCommandShowsItUntilAClickAndIsPictured)
{
    TFProgramModule main;
    TModalAnswers answers;
    // The checks run inside the modal loop. Without this flag the test would also pass if the box
    // never appeared.
    bool seen = false;
    answers.Add([&](QWidget* Modal) {
        auto* box = dynamic_cast<TFAboutModule*>(Modal);
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_TRUE(box->FCloseOnClick);
        EXPECT_TRUE(box->HasPicture()); // the shipped About.bmp
        // The window as the screen shows it: cut to its shape.
        const QImage grabbed = box->grab().toImage();
        QImage shot(grabbed.size(), QImage::Format_RGB32);
        shot.fill(Qt::white);
        {
            QPainter painter(&shot);
            painter.setClipRegion(box->mask());
            painter.drawImage(0, 0, grabbed);
        }
        // (10, 10) is outside the shape and keeps the white ground, while (480, 10) is in the
        // figure's head.
        EXPECT_EQ(shot.pixelColor(10, 10), QColor(Qt::white));
        EXPECT_NE(shot.pixelColor(480, 10), QColor(Qt::white)); // the figure
        const fs::path file = fs::path(CV_TEST_OUTPUT_DIR) / "app" / "about-box.png";
        EXPECT_TRUE(shot.save(QString::fromStdString(file.string())));
        EXPECT_EQ(shot.size(), QSize(577, 484));
        // The version's text is drawn in the label's place.
        const QRect version = box->LVersion->geometry();
        // value() is the brightness from 0 to 255. Counting pixels under 100 finds the dark
        // letters without depending on their exact form.
        int dark = 0;
        for (int y = version.top(); y <= version.bottom(); ++y)
            for (int x = version.left(); x <= version.right(); ++x) dark += shot.pixelColor(x, y).value() < 100;
        EXPECT_GT(dark, 20);
        // Ends the modal loop, so that Execute() below can return.
        Click(box, {288, 250});
    });
    // Blocks until the queued answer has closed the box, so everything after it sees the finished
    // state.
    main.Action("AAbout")->Execute();
    EXPECT_TRUE(seen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace

} // namespace AboutModuleTestCases
