// The news and helper windows: their files, their links, the helper's move
// out of a dialog's way and its window region, and pictures of both.

#include "help/NewsModule.h"
#include "help/HelpViewer.h"
#include "help/ShowModule.h"

#include "controls/Action.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECLanguage.h"
#include "platform/Paths.h"
#include "services/ProgramSettings.h"
#include "shell/ProgramModule.h"

#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace NewsModuleTestCases {

namespace {

const std::filesystem::path Folder = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "app";

// Each test starts with an empty settings file and its own main window. Web addresses and lesson
// names are recorded in Opened and Lessons instead of being acted on, so a test can compare them
// in the order they were followed.
class HelpWindows : public ::testing::Test {
protected:
    HelpWindows()
    {
        std::filesystem::create_directories(Folder);
        // A settings file left by an earlier test would change how windows open here:
        // PicturesOfBothWindows, for one, stores Bounds for the news window.
        std::filesystem::remove(Folder / "HelpWindows.ini");
        InitializeProgramSettings((Folder / "HelpWindows.ini").string());
        Main = std::make_unique<TFProgramModule>();
        HelpLinks::OpenUrl = [this](const std::string& Url) { Opened.push_back(Url); };
        HelpLinks::StartLesson = [this](const std::string& Lesson) { Lessons.push_back(Lesson); };
    }
    ~HelpWindows() override
    {
        HelpLinks::StartLesson = nullptr;
        // The helper goes first, while the main window it was made with still exists.
        if (TFHelperModule::Instance()) delete TFHelperModule::Instance();
        Main.reset();
        // No event loop runs here, so objects waiting on deleteLater would outlive the test.
        // Sending their events by hand destroys them while the settings are still open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FinalizeProgramSettings();
    }
    std::unique_ptr<TFProgramModule> Main;
    std::vector<std::string> Opened, Lessons;
};

} // namespace

// Follows every reference twice, once as if clicked in the news and once in the helper. The return
// value tells whether the link was accepted; the recorded lists and the counter show what it did.
TEST_F(HelpWindows, LinksByTheirSource)
{
    int played = 0;
    Main->Action("APlay")->SetOnExecute([&](TObject*) { ++played; });
    struct TCase {
        const char* Ref;
        bool News, Helper; // followed from there
    } cases[] = {
        {"  http://example.org/a ", true, true},
        {"HTTPS://example.org/b", false, true},
        {"tich://FirstSteps", false, true},
        {"cmd://play", false, true}, // downloaded news never run program commands
        {"cmd://Format", false, false},
        {"ftp://example.org", false, false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(HelpLinks::Follow(c.Ref, HelpLinks::lsNews), c.News) << c.Ref;
        EXPECT_EQ(HelpLinks::Follow(c.Ref, HelpLinks::lsHelper), c.Helper) << c.Ref;
    }
    // The first address appears twice because both sources accept it, and its surrounding blanks
    // are gone. The second comes from the helper alone and keeps its upper-case scheme.
    EXPECT_EQ(Opened,
              (std::vector<std::string>{"http://example.org/a", "http://example.org/a", "HTTPS://example.org/b"}));
    EXPECT_EQ(Lessons, std::vector<std::string>{"FirstSteps"});
    EXPECT_EQ(played, 1);

    EXPECT_TRUE(HelpLinks::Follow("chm://Playback", HelpLinks::lsNews));
    ASSERT_TRUE(HelpViewer::Window());
    // The topic "Playback" from the link has become the page name "Playback.htm".
    EXPECT_EQ(HelpViewer::Window()->HHelp->Topics(), std::vector<std::string>{"Playback.htm"});
}

TEST_F(HelpWindows, TheNewsFileOfTheLanguageOrTheOneWithout)
{
    const auto dir = Folder / "News";
    std::filesystem::create_directories(dir);
    // The output folder survives between runs, and the end of this test creates this file. The
    // first "DEU" lookup needs it absent.
    std::filesystem::remove(dir / "music_notation_software.rss");
    std::ofstream(dir / "music_notation_software_ENU.rss") << "x";
    const std::string folder = dir.string() + "/";
    bool found = false;
    EXPECT_EQ(TFNewsModule::NewsFile(folder, "ENU", found), folder + "music_notation_software_ENU.rss");
    EXPECT_TRUE(found);
    // Without a "DEU" file the name falls back to the one without a language. That name is
    // returned even when no such file exists, so callers must look at found.
    EXPECT_EQ(TFNewsModule::NewsFile(folder, "DEU", found), folder + "music_notation_software.rss");
    EXPECT_FALSE(found);
    std::ofstream(dir / "music_notation_software.rss") << "x";
    // Same lookup as before, now with the fallback file in place; found was left false above, so a
    // true value must come from this call.
    TFNewsModule::NewsFile(folder, "DEU", found);
    EXPECT_TRUE(found);
}

TEST_F(HelpWindows, TheHelperShowsTheTopicsAndMovesOutOfTheWay)
{
    TFHelperModule::Install();
    delete TFHelperModule::Instance(); // the one the main window opened at start
    // With no window registered, the next call has nothing to show its topics in and just keeps
    // them. The helper constructed afterwards picks them up, as "Settings.xml".
    BrevantInterface::SetHelperWindow(nullptr);
    BrevantInterface::SetHelperTopics({"Settings"}, false, -1000, 0, 0, 0); // no window: only stored
    EXPECT_FALSE(TFHelperModule::Instance());
    auto* helper = new TFHelperModule(Main.get());
    BrevantInterface::SetHelperWindow(helper);
    EXPECT_EQ(helper->HHelper->Topics(), std::vector<std::string>{"Settings.xml"});
    ASSERT_GT(helper->HHelper->Nodes().size(), 1u);
    EXPECT_EQ(helper->HHelper->Nodes()[1]->Text, "Settings");

    const int sw = helper->screen()->geometry().width();
    helper->setGeometry(300, 200, 200, 150);
    // A left edge of -1000 leaves the helper where it is.
    helper->ShowTopics(-1000, 0, 0, 0);
    EXPECT_EQ(helper->x(), 300);
    // The helper spans 300 to 500 and the rectangle 250 to 350. The helper moves to the right end
    // less 16: 250 + 100 - 16 = 334.
    helper->ShowTopics(250, 0, 100, 100); // covers the helper's left edge
    EXPECT_EQ(helper->x(), 334);
    helper->setGeometry(sw - 250, 200, 200, 150);
    // The same sum gives sw - 300 + 200 - 16 = sw - 116, which would put 84 pixels of the 200 wide
    // helper off the screen, so it stops at sw - 200.
    helper->ShowTopics(sw - 300, 0, 200, 100); // pushed back inside the screen
    EXPECT_EQ(helper->x(), sw - 200);
    helper->setGeometry(300, 200, 200, 150);
    // Here the helper goes to the left instead, again overlapping by 16: 400 - 200 + 16 = 216.
    helper->ShowTopics(400, 0, 100, 100); // the rectangle starts inside the helper
    EXPECT_EQ(helper->x(), 216);
    helper->setGeometry(0, 200, 200, 150);
    // Equal left edges count as the rectangle covering the helper's left, so it moves right: 0 +
    // 500 - 16 = 484.
    helper->ShowTopics(0, 0, 500, 100); // a dialog at the helper's own left
    EXPECT_EQ(helper->x(), 484);

    // Recreating through the topic service makes a new window.
    BrevantInterface::SetHelperTopics({"Vorschlag"}, true, -1000, 0, 0, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(TFHelperModule::Instance());
    EXPECT_EQ(TFHelperModule::Instance()->HHelper->Topics(), std::vector<std::string>{"Vorschlag.xml"});

    // The closed outline leaves out a strip 1 wide and 4 high at the upper right corner, and one 4
    // wide and 1 high at the lower left.
    EXPECT_EQ(TFHelperModule::RegionOutline(100, 50),
              QPolygon({{0, 0}, {99, 0}, {99, 4}, {100, 4}, {100, 50}, {4, 50}, {4, 49}, {0, 49}, {0, 0}}));
}

// The news, helper and lesson step windows follow a language chosen while
// they are open, every entry of their records reaching a control; a longer
// text widens the step window's button.
TEST_F(HelpWindows, TheirTextsStandInTheChosenLanguage)
{
    // Set before the windows are made, so the first check on the step window's button shows that a
    // new window starts in the current language, not just that it follows a change.
    Main->SetInterfaceLanguage("DEU");
    auto* news = new TFNewsModule(Main.get());
    auto* helper = new TFHelperModule(Main.get());
    TFShowModule* step = TFShowModule::Instance(true);
    step->SetForm(true, false);
    step->ArrangeStep();
    EXPECT_EQ(step->BBNext->text().toStdString(), "Weiter (Leertaste)");
    EXPECT_GE(step->BBNext->width(), step->BBNext->sizeHint().width());
    const struct {
        const char* Code;
        const char* NewsTitle;
        const char* GetNews;
        const char* DoNotOpen;
        const char* Next;
    } cases[] = {
        {"RUS", "  \u041f\u043e\u0441\u043b\u0435\u0434\u043d\u0438\u0435 \u043d\u043e\u0432\u043e\u0441\u0442\u0438 ",
         "\u041f\u043e\u043b\u0443\u0447\u0430\u0442\u044c \u043d\u043e\u0432\u043e\u0441\u0442\u0438",
         "\u041d\u0435 \u043e\u0442\u043a\u0440\u044b\u0432\u0430\u0442\u044c \u043f\u0440\u0438 "
         "\u0437\u0430\u043f\u0443\u0441\u043a\u0435",
         "\u0414\u0430\u043b\u0435\u0435 (\u041f\u0440\u043e\u0431\u0435\u043b)"},
        {"DEU", "  Neuigkeiten ", "Neuigkeiten abrufen", "Beim Start nicht \u00f6ffnen", "Weiter (Leertaste)"},
        {"ENU", "  Last news ", "Get news", "Do not open on start", "Next (Space)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        Main->SetInterfaceLanguage(c.Code);
        const struct {
            const char* Form;
            TECFormLanguage* Client;
            size_t Entries;
        } windows[] = {{"FNewsModule", news->FLNews, 2},
                       {"FHelperModule", helper->FLHelperModule, 2},
                       {"FShowModule", step->FLShowModule, 3}};
        for (const auto& w : windows) {
            const std::optional<TLanguageRecord> record = GlobalLanguage()->FindFormRecord(w.Form);
            ASSERT_TRUE(record.has_value()) << w.Form;
            EXPECT_EQ(record->Entries().size(), w.Entries) << w.Form;
            const std::vector<std::string> unreached = w.Client->UnreachedEntries(record->Entries());
            // The message is evaluated only when the check fails, so front() is not called on an
            // empty list.
            EXPECT_TRUE(unreached.empty()) << w.Form << " " << unreached.front();
        }
        EXPECT_EQ(news->windowTitle().toStdString(), c.NewsTitle);
        EXPECT_EQ(news->CBCancel->text().toStdString(), c.GetNews);
        EXPECT_EQ(helper->CBCancel->text().toStdString(), c.DoNotOpen);
        EXPECT_EQ(step->BBNext->text().toStdString(), c.Next);
    }
    delete news;
    delete helper;
    TFShowModule::Free();
}

TEST_F(HelpWindows, PicturesOfBothWindows)
{
    // Written before the window is constructed, since the constructor takes its place from here:
    // left, top, width, height.
    ProgramSettings()->WriteString("NewsModule", "Bounds", "10,20,320,240");
    const auto dir = std::filesystem::path(Paths::ResourcesDir()) / "News";
    // Whether the resources hold a news file depends on the installation, so the result expected
    // from LoadNews is worked out here.
    const bool news = std::filesystem::exists(dir / "music_notation_software.rss");
    auto* window = new TFNewsModule(Main.get());
    EXPECT_EQ(window->geometry(), QRect(10, 20, 320, 240));
    const std::string feed = (Folder / "pictures.rss").string();
    // The temporary stream closes at the end of this statement, so the feed is complete on disk
    // before SetFileName is given its name.
    std::ofstream(feed) << "<rss><channel><item><title>A new version</title><description>Faster pages.</description>"
                           "<pubDate>Mon, 03 Jan 2007 10:20:30 GMT</pubDate></item><item><title>Lessons</title>"
                           "</item></channel></rss>";
    window->HNews->SetFileName(feed);
    window->grab().toImage().save(QString::fromStdString((Folder / "news-window.png").string()));
    EXPECT_EQ(window->HNews->Items().size(), 6u); // two items: date, title, button
    EXPECT_EQ(window->LoadNews(), news);
    delete window;

    BrevantInterface::SetHelperTopics({"Vorschlag"}, false, -1000, 0, 0, 0);
    auto* helper = new TFHelperModule(Main.get());
    helper->resize(260, 160);
    const QImage picture = helper->grab().toImage();
    picture.save(QString::fromStdString((Folder / "helper-window.png").string()));
    EXPECT_GT(helper->HHelper->Items().size(), 1u);
    delete helper;
}

} // namespace NewsModuleTestCases
