// The Help menu's commands: the helper window made once and shown, the
// helper topics after a palette page change, and the quick tour's page by
// language.

#include "controls/Action.h"
#include "controls/ECPageControl.h"
#include "help/NewsModule.h"
#include "HostsFixture.h"
#include "palettes/ChooseDrum.h"
#include "palettes/NoteChoosers.h"
#include "services/BrevantInterface.h"
#include "shell/ProgramModule.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace HelpCommandsTestCases {

namespace {

namespace fs = std::filesystem;

class HelpCommands : public HostsTest {};

TEST_F(HelpCommands, TheHelperCommandMakesOneWindowAndShowsIt)
{
    Ini().WriteBool("Properties", "Helper", false);
    TFProgramModule main;
    ASSERT_EQ(TFHelperModule::Instance(), nullptr);
    main.Action("AHelper")->Execute();
    TFHelperModule* helper = TFHelperModule::Instance();
    ASSERT_NE(helper, nullptr);
    EXPECT_TRUE(helper->isVisible());
    helper->hide();
    main.Action("AHelper")->Execute();
    EXPECT_EQ(TFHelperModule::Instance(), helper);
    EXPECT_TRUE(helper->isVisible());
}

// [Properties] "Helper" (on by default) opens the helper while the window is
// built, with the topics of the start.
TEST_F(HelpCommands, TheHelperOpensWithTheWindowWhenTheSettingSaysSo)
{
    for (const int setting : {-1, 1, 0}) {
        SCOPED_TRACE(setting);
        if (setting < 0)
            Ini().EraseSection("Properties");
        else
            Ini().WriteBool("Properties", "Helper", setting != 0);
        TFProgramModule main;
        ASSERT_TRUE(main.Action("AHelper")->Visible());
        TFHelperModule* helper = TFHelperModule::Instance();
        EXPECT_EQ(helper != nullptr, setting != 0);
        if (helper) {
            EXPECT_TRUE(helper->isVisible());
            EXPECT_FALSE(helper->CBCancel->isChecked());
            ASSERT_FALSE(BrevantInterface::HelperTopics().empty());
            EXPECT_EQ(BrevantInterface::HelperTopics()[0], "Main");
        }
        // Showing the window opens nothing more.
        if (helper) helper->close();
        main.show();
        main.hide();
        main.show();
        EXPECT_EQ(TFHelperModule::Instance(), nullptr);
    }
}

TEST_F(HelpCommands, APalettePageChangeGivesTheHelperItsTopics)
{
    TFProgramModule main;
    main.PCTools->SetActivePage(main.PCTools->GetPage(1));
    const std::vector<std::string>& topics = BrevantInterface::HelperTopics();
    ASSERT_EQ(topics.size(), 17u);
    EXPECT_EQ(topics[0], "Main");
    EXPECT_EQ(topics[3], "Tips");
}

// The grace-note and drum-style choosers name their topics while open and
// give the main window's back when they close.
TEST_F(HelpCommands, TopicChoosersGiveTheHelperContextBackWhenTheyClose)
{
    TFProgramModule main;
    auto* grace = new TFChooseVorschlag(&main);
    grace->show();
    EXPECT_EQ(BrevantInterface::HelperTopics(), std::vector<std::string>{"Vorschlag"});
    grace->close();
    ASSERT_FALSE(BrevantInterface::HelperTopics().empty());
    EXPECT_EQ(BrevantInterface::HelperTopics()[0], "Main");

    TFChooseDrum* drum = DrumStyles::ShowPalettePopup(nullptr, 0, nullptr);
    EXPECT_EQ(BrevantInterface::HelperTopics(), std::vector<std::string>{"DrumStyle"});
    drum->close();
    ASSERT_FALSE(BrevantInterface::HelperTopics().empty());
    EXPECT_EQ(BrevantInterface::HelperTopics()[0], "Main");
}

// A dialog that names its helper topics when it shows, as the program's dialogs do.
class TTopicDialog : public QDialog {
protected:
    void showEvent(QShowEvent* Event) override
    {
        QDialog::showEvent(Event);
        BrevantInterface::SetHelperTopics({"CompositionProperties"}, false, x(), y(), width(), height());
    }
};

bool ActiveWithin(QWidget* Window)
{
    for (int i = 0; i < 500 && QApplication::activeWindow() != Window; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return QApplication::activeWindow() == Window;
}

// The main window's deactivation by a window of the program keeps that
// window's topics; its activation brings its own back.
TEST_F(HelpCommands, ADialogTakingTheActivationKeepsItsHelperTopics)
{
    TFProgramModule main;
    main.show();
    main.activateWindow();
    ASSERT_TRUE(ActiveWithin(&main));
    ASSERT_FALSE(BrevantInterface::HelperTopics().empty());
    EXPECT_EQ(BrevantInterface::HelperTopics()[0], "Main");
    TTopicDialog dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(ActiveWithin(&dialog));
    EXPECT_EQ(BrevantInterface::HelperTopics(), std::vector<std::string>{"CompositionProperties"});
    dialog.hide();
    main.activateWindow();
    ASSERT_TRUE(ActiveWithin(&main));
    ASSERT_FALSE(BrevantInterface::HelperTopics().empty());
    EXPECT_EQ(BrevantInterface::HelperTopics()[0], "Main");
}

TEST_F(HelpCommands, TheQuickTourOpensThePageOfTheLanguageElseTheEnglishOne)
{
    TFProgramModule main;
    const fs::path resources = Folder / "resources";
    for (const char* folder : {"English", "Russian"}) {
        fs::create_directories(resources / "QuickTour" / folder);
        std::ofstream(resources / "QuickTour" / folder / "Tour1.html") << "<html/>";
    }
    const char* old = std::getenv("CORVANTIDE_RESOURCES");
    const std::string saved = old ? old : "";
    ::setenv("CORVANTIDE_RESOURCES", resources.c_str(), 1);
    const std::string english = (resources / "QuickTour/English/Tour1.html").string();
    EXPECT_EQ(TFProgramModule::QuickTourPage("RUS"), (resources / "QuickTour/Russian/Tour1.html").string());
    EXPECT_EQ(TFProgramModule::QuickTourPage("DEU"), english); // no German folder
    EXPECT_EQ(TFProgramModule::QuickTourPage("FRA"), english);
    std::vector<std::string> opened;
    auto hook = HelpLinks::OpenUrl;
    HelpLinks::OpenUrl = [&](const std::string& Url) { opened.push_back(Url); };
    main.AQuickTourExecute();
    HelpLinks::OpenUrl = hook;
    if (old)
        ::setenv("CORVANTIDE_RESOURCES", saved.c_str(), 1);
    else
        ::unsetenv("CORVANTIDE_RESOURCES");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "file://" + english);
}

// The tour the program ships: its command shows, and every page's links
// reach a shipped page, the last page's way back included.
TEST_F(HelpCommands, TheShippedQuickTourShowsItsCommandAndItsPagesLinkUp)
{
    const fs::path resources(CV_RESOURCES_DIR);
    const char* old = std::getenv("CORVANTIDE_RESOURCES");
    const std::string saved = old ? old : "";
    ::setenv("CORVANTIDE_RESOURCES", resources.c_str(), 1);
    bool visible = false;
    {
        TFProgramModule main;
        visible = main.Action("AQuickTour")->Visible();
    }
    if (old)
        ::setenv("CORVANTIDE_RESOURCES", saved.c_str(), 1);
    else
        ::unsetenv("CORVANTIDE_RESOURCES");
    EXPECT_TRUE(visible);
    const fs::path folder = resources / "QuickTour" / "English";
    std::set<std::string> reached = {"Tour1.html"}, linked;
    std::vector<std::string> queue = {"Tour1.html"};
    const std::regex href("href=\"([^\"]+)\"");
    while (!queue.empty()) {
        const std::string page = queue.back();
        queue.pop_back();
        std::ifstream in(folder / page);
        ASSERT_TRUE(in.good()) << page;
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("<h2>"), std::string::npos) << page;
        for (std::sregex_iterator it(text.begin(), text.end(), href), end; it != end; ++it) {
            const std::string target = (*it)[1];
            linked.insert(target);
            EXPECT_TRUE(fs::is_regular_file(folder / target)) << page << " links " << target;
            if (fs::is_regular_file(folder / target) && reached.insert(target).second) queue.push_back(target);
        }
    }
    EXPECT_GE(reached.size(), 2u);
    // Every shipped page is reached, and every page but the first is linked back to.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_TRUE(reached.count(entry.path().filename().string())) << entry.path();
    EXPECT_TRUE(linked.count("Tour1.html"));
}

} // namespace

} // namespace HelpCommandsTestCases
