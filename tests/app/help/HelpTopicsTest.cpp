// Every help topic the program asks for is in the shipped help: the pages of
// the dialogs' Help buttons and F1, and the helper window's topics. The names
// are read from the sources, where the windows pass them, so a new Help
// button without its page fails here.

#include "help/HelpViewer.h"
#include "help/XMLHelp.h"
#include "platform/Paths.h"
#include "services/BrevantInterface.h"
#include "shell/ProgramModule.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>

namespace HelpTopicsTestCases {

namespace HelpTopicsTests {

namespace fs = std::filesystem;

std::string HelpFile() { return Paths::ProgramDir() + "Corvantide5.ENU.xcf"; }

// The string literals of a piece of source text.
std::vector<std::string> Literals(const std::string& Text)
{
    std::vector<std::string> found;
    static const std::regex literal("\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(Text.begin(), Text.end(), literal); it != std::sregex_iterator(); ++it)
        if (!(*it)[1].str().empty()) found.push_back((*it)[1].str());
    return found;
}

struct TAskedTopics {
    std::set<std::string> Pages;  // help viewer pages, ".htm"
    std::set<std::string> Helper; // helper window topics, ".xml"
};

// What the windows pass: ShowHelpTopic("Name"), the property dialogs' helper
// and help topics, the helper topic lists and the names the helper context
// and the wizard compose their lists from.
TAskedTopics ScanSources()
{
    TAskedTopics asked;
    static const std::regex page(R"re(ShowHelpTopic\("([^"]+)"\))re");
    static const std::regex property(R"re(TFPropertyDialog\("[^"]*",\s*"[^"]*",\s*"([^"]*)",\s*"([^"]*)")re");
    static const std::regex list(R"re(SetHelperTopics\(\{([^}]*)\})re");
    static const std::regex single(R"re(HelperTopic\(this,\s*"([^"]+)"\))re");
    static const std::regex composed(R"re((?:path\.push_back\(|path = \{|sheets\[\] = \{)([^;]*);)re");
    for (const auto& e : fs::recursive_directory_iterator(fs::path(CV_RESOURCES_DIR).parent_path() / "src/app")) {
        if (e.path().extension() != ".cpp") continue;
        std::ifstream in(e.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto each = [&](const std::regex& Pattern, const std::function<void(const std::smatch&)>& Take) {
            for (auto it = std::sregex_iterator(text.begin(), text.end(), Pattern); it != std::sregex_iterator(); ++it)
                Take(*it);
        };
        each(page, [&](const std::smatch& m) { asked.Pages.insert(m[1].str() + ".htm"); });
        each(property, [&](const std::smatch& m) {
            if (m[1].length()) asked.Helper.insert(m[1].str() + ".xml");
            if (m[2].length()) asked.Pages.insert(m[2].str() + ".htm");
        });
        each(single, [&](const std::smatch& m) { asked.Helper.insert(m[1].str() + ".xml"); });
        for (const std::regex* pattern : {&list, &composed})
            each(*pattern, [&](const std::smatch& m) {
                for (const std::string& name : Literals(m[1].str())) asked.Helper.insert(name + ".xml");
            });
    }
    // The helper context names the active palette page.
    for (int p = 0; p < TFProgramModule::tpCount; ++p)
        if (p != TFProgramModule::tpPlaying)
            asked.Helper.insert(std::string(TFProgramModule::PaletteName(static_cast<TFProgramModule::TPalette>(p))) +
                                ".xml");
    // Without a document the helper shows the tip of the day, 1 to 51.
    for (int tip = 1; tip <= 51; ++tip) asked.Helper.insert(std::to_string(tip) + ".xml");
    return asked;
}

TEST(HelpTopics, EveryTopicTheProgramAsksForIsInTheShippedHelp)
{
    ASSERT_TRUE(fs::exists(HelpFile())) << HelpFile();
    const TAskedTopics asked = ScanSources();
    // The scan itself must see the windows it is meant to cover.
    for (const char* known : {"CompositionProp.htm", "DrumMapTemplates.htm", "TermTemplates.htm", "ProgSettings.htm",
                              "References/NewComposition.htm", "PartProp.htm", "StaffProp.htm"})
        EXPECT_TRUE(asked.Pages.count(known)) << known;
    for (const char* known : {"Opened.xml", "VelocityEditor.xml", "PlaybackEditor.xml", "EventEditor.xml",
                              "NewFilePage.xml", "Main.xml", "Tips.xml", "Terms.xml", "AlignMeasure.xml"})
        EXPECT_TRUE(asked.Helper.count(known)) << known;
    EXPECT_GE(asked.Pages.size(), 17u);
    for (const std::set<std::string>* names : {&asked.Pages, &asked.Helper})
        for (const std::string& name : *names)
            EXPECT_TRUE(TECXMLHelp::ContainerHasTopic(HelpFile(), name)) << "no help page " << name;
}

TEST(HelpTopics, EveryAskedPageShowsTextWrittenForIt)
{
    TECXMLHelp help;
    help.SetFileName(HelpFile());
    std::set<std::string> firstLines;
    for (const std::string& name : ScanSources().Pages) {
        help.BeginUpdate();
        help.ClearTopics();
        help.AddTopic(name);
        help.EndUpdate();
        size_t words = 0;
        std::string heading;
        for (const auto& n : help.Nodes())
            if ((n->Kind == nkText || n->Kind == nkListItem) && !n->Text.empty()) {
                if (heading.empty()) heading = n->Text;
                words += static_cast<size_t>(std::count(n->Text.begin(), n->Text.end(), ' ')) + 1;
            }
        EXPECT_GE(words, 40u) << name << " says too little";
        // Pages are not copies of one another.
        EXPECT_TRUE(firstLines.insert(heading).second) << name << " repeats the heading " << heading;
    }
}

TEST(HelpTopics, AMissingTopicOpensTheContents)
{
    ASSERT_TRUE(BrevantInterface::LoadHtmlHelp());
    BrevantInterface::ShowHelpTopic("NoSuchTopicAnywhere");
    TFHelpViewer* viewer = HelpViewer::Window();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->HHelp->Topics(), std::vector<std::string>{"Introduction.htm"});
    EXPECT_FALSE(viewer->HHelp->Nodes().empty());
    BrevantInterface::ShowHelpTopic("CompositionProp");
    EXPECT_EQ(viewer->HHelp->Topics(), std::vector<std::string>{"CompositionProp.htm"});
    BrevantInterface::FreeHtmlHelp();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace HelpTopicsTests

} // namespace HelpTopicsTestCases
