// The program's help: the help file of the interface language, the viewer
// window that shows its pages, and the help the program ships.

#include "help/HelpViewer.h"
#include "platform/Paths.h"
#include "services/BrevantInterface.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace HelpOpenerTestCases {

// The lookup takes a folder ending in a slash, a language code and an extension, and answers with
// a full path. A language with its own file gets that file. Ukrainian then tries the Russian one,
// and whatever is left gets the English name.
TEST(HelpOpener, TheHelpFileOfTheInterfaceLanguage)
{
    // The process id keeps two runs at the same time out of each other's folder. Each case depends
    // on exactly which files lie there.
    const auto dir = std::filesystem::temp_directory_path() / ("cv-helpfile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so the file is closed before the first lookup. No ENU file is
    // ever made in this folder: the English name is the last resort and comes back without the
    // file being there.
    std::ofstream(dir / "Corvantide5.FRA.xcf") << "x";
    const std::string folder = dir.string() + "/";
    struct TCase {
        const char *Lang, *File;
    } cases[] = {
        {"FRA", "Corvantide5.FRA.xcf"}, // its own
        {"UKR", "Corvantide5.ENU.xcf"}, // missing, and no Russian: English
        {"DEU", "Corvantide5.ENU.xcf"}, // missing: English
        {"ukr", "Corvantide5.ENU.xcf"}, // the comparison keeps the case
    };
    for (const TCase& c : cases)
        EXPECT_EQ(BrevantInterface::LanguageHelpFile(folder, c.Lang, ".xcf"), folder + c.File) << c.Lang;
    // Where the Russian file ships, Ukrainian takes it.
    std::ofstream(dir / "Corvantide5.RUS.xcf") << "x";
    // The same call gave the English name in the loop above, so the folder has to be looked at
    // anew on each call.
    EXPECT_EQ(BrevantInterface::LanguageHelpFile(folder, "UKR", ".xcf"), folder + "Corvantide5.RUS.xcf");
    std::filesystem::remove_all(dir);
}

TEST(HelpOpener, EveryInterfaceLanguageReachesAHelpFileThatShips)
{
    // A language without a file of its own passes through the fallback, so this asks for a
    // reachable file, not for six files.
    for (const char* lang : {"ENU", "DEU", "FRA", "ITA", "RUS", "UKR"}) {
        const std::string file = BrevantInterface::LanguageHelpFile(Paths::ProgramDir(), lang, ".xcf");
        EXPECT_TRUE(std::filesystem::is_regular_file(file)) << lang << ": " << file;
    }
}

TEST(HelpOpener, TopicsOpenInTheViewerOnlyOnceHelpIsLoaded)
{
    // Unloading first gives a known start, as the loaded help is shared state that another test
    // may have left behind.
    BrevantInterface::FreeHtmlHelp();
    // With no help loaded the request is dropped, and no window is made for it.
    BrevantInterface::ShowHelpTopic("Notes");
    EXPECT_EQ(HelpViewer::Window(), nullptr);

    ASSERT_TRUE(BrevantInterface::LoadHtmlHelp());
    BrevantInterface::ShowHelpTopic("Notes");
    TFHelpViewer* viewer = HelpViewer::Window();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->HHelp->FileName(), Paths::ProgramDir() + "Corvantide5.ENU.xcf");
    EXPECT_EQ(viewer->HHelp->Topics(), std::vector<std::string>{"Notes.htm"});
    // Stops the test here if the page is too short, since the next line reads the second node.
    ASSERT_GT(viewer->HHelp->Nodes().size(), 2u);
    EXPECT_EQ(viewer->HHelp->Nodes()[1]->Text, "Entering notes and rests");
    // The first page has nothing before it. Back becomes enabled only once the contents page
    // follows, and then leads to Notes again.
    EXPECT_FALSE(viewer->BBack->isEnabled());
    BrevantInterface::ShowHelpContents();
    EXPECT_EQ(viewer->HHelp->Topics(), std::vector<std::string>{"Introduction.htm"});
    EXPECT_TRUE(viewer->BBack->isEnabled());
    viewer->BBack->click();
    EXPECT_EQ(viewer->HHelp->Topics(), std::vector<std::string>{"Notes.htm"});
    BrevantInterface::FreeHtmlHelp();
    // No event loop runs in the test, so deletions that were put off are delivered by hand before
    // the window is asked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(HelpViewer::Window(), nullptr);
}

// Esc in the page closes the window; with a modifier, or another key, it stays.
TEST(HelpOpener, EscClosesTheViewer)
{
    ASSERT_TRUE(BrevantInterface::LoadHtmlHelp());
    BrevantInterface::ShowHelpTopic("Notes");
    // The QPointer turns null when the window is destroyed, so it can still be tested after Esc.
    QPointer<TFHelpViewer> viewer = HelpViewer::Window();
    ASSERT_TRUE(viewer);
    auto press = [&](int Key, Qt::KeyboardModifiers Modifiers) {
        QKeyEvent event(QEvent::KeyPress, Key, Modifiers);
        // The key goes to the page, not to the window, so it must find its way from there to the
        // closing.
        QApplication::sendEvent(viewer->HHelp, &event);
    };
    for (const auto& [key, modifiers] : std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
             {Qt::Key_Escape, Qt::ShiftModifier}, {Qt::Key_Escape, Qt::ControlModifier}, {Qt::Key_Down, {}}}) {
        press(key, modifiers);
        ASSERT_TRUE(viewer);
        EXPECT_TRUE(viewer->isVisible()) << key << " " << modifiers.toInt();
    }
    press(Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(viewer);
    EXPECT_EQ(HelpViewer::Window(), nullptr);
    BrevantInterface::FreeHtmlHelp();
}

// Help asked for from a modal dialog opens in a window of that dialog, which
// takes clicks while the dialog runs and goes with it.
TEST(HelpOpener, HelpFromAModalDialogBelongsToTheDialog)
{
    ASSERT_TRUE(BrevantInterface::LoadHtmlHelp());
    QPointer<TFHelpViewer> viewer;
    {
        // The block ends the dialogs' lives. The second dialog is destroyed first, and by Qt's
        // parent rule takes the help window with it, so no deferred delete is needed before the
        // check below.
        QDialog dialog;
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
        BrevantInterface::ShowHelpTopic("Notes");
        viewer = HelpViewer::Window();
        ASSERT_TRUE(viewer);
        EXPECT_EQ(viewer->parentWidget(), &dialog);
        EXPECT_TRUE(viewer->isWindow());
        EXPECT_TRUE(viewer->isVisible());
        // A second dialog's help moves the window to it.
        QDialog second(&dialog);
        second.setWindowModality(Qt::ApplicationModal);
        second.show();
        BrevantInterface::ShowHelpTopic("Introduction");
        EXPECT_EQ(HelpViewer::Window(), viewer);
        EXPECT_EQ(viewer->parentWidget(), &second);
        EXPECT_TRUE(viewer->isVisible());
        EXPECT_EQ(viewer->HHelp->Topics(), std::vector<std::string>{"Introduction.htm"});
    }
    EXPECT_FALSE(viewer);
    BrevantInterface::FreeHtmlHelp();
}

TEST(HelpOpener, EveryShippedPageBuildsAndEveryLinkFindsItsPage)
{
    const std::string file = Paths::ProgramDir() + "Corvantide5.ENU.xcf";
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    TECXMLHelp help;
    help.SetFileName(file);
    std::set<std::string> pages, targets;
    // The page names come from the resource folder but the pages are built from the container, so
    // a page that was not packed shows up as one without text.
    const std::filesystem::path folder = std::filesystem::path(CV_RESOURCES_DIR) / "help/ENU";
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file()) pages.insert(std::filesystem::relative(e.path(), folder).generic_string());
    for (const std::string& page : pages) {
        help.BeginUpdate();
        help.ClearTopics();
        help.AddTopic(page);
        help.EndUpdate();
        bool text = false;
        for (const auto& n : help.Nodes()) {
            // A text of three characters or fewer does not count as content.
            text |= n->Kind == nkText && n->Text.size() > 3;
            // Targets are gathered over all pages and compared at the end, because a link may lead
            // to a page that comes later in the set.
            if (n->LinkKind == lkGref) targets.insert(n->LinkTarget);
        }
        EXPECT_TRUE(text) << page;
    }
    for (const std::string& target : targets) EXPECT_TRUE(pages.count(target)) << target;
    // With an empty folder both loops would pass without checking anything; this line fails then.
    EXPECT_TRUE(pages.count("Introduction.htm"));
}

} // namespace HelpOpenerTestCases
