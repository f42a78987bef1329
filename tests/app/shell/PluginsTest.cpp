// The plug-in host: descriptions in the plug-in folder make the "Plugins"
// menu; a click loads the library only inside that folder, runs the plug-in
// with a host object and unloads it again, whatever the plug-in does.

#include "shell/Plugins.h"
#include "controls/ECMenuItem.h"
#include "HostsFixture.h"
#include "platform/IniFile.h"
#include "shell/ProgramModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace PluginsTestCases {

namespace {

namespace fs = std::filesystem;

// Checks the plug-in host against a real folder on disk and two prebuilt test libraries. The
// fixture copies the libraries into the plug-in folder and passes the log's path in an environment
// variable. The tests write description files, call the host functions or click a menu item, and
// then read back what the library logged about its own loading, run and release. Folder, log and
// environment are shared within a test, so the mode variable must be set before the run it steers.
class PluginHost : public HostsTest {
protected:
    PluginHost()
    {
        // A name before :: is looked up among namespaces and types only, so the right side means
        // the namespace although a member has the same name.
        Plugins = Plugins::Folder();
        fs::create_directories(Plugins);
        Log = (Folder / "plugin.log").string();
        ::setenv("CV_TEST_PLUGIN_LOG", Log.c_str(), 1);
        ::unsetenv("CV_TEST_PLUGIN_MODE");
        // Without options copy_file throws when the target exists, so the folder must not hold
        // these files yet.
        fs::copy_file(CV_TEST_PLUGIN, fs::path(Plugins) / "test.so");
        fs::create_directories(fs::path(Plugins) / "lib");
        fs::copy_file(CV_TEST_PLUGIN_NOENTRY, fs::path(Plugins) / "lib" / "noentry.so");
    }
    ~PluginHost() override
    {
        ::unsetenv("CV_TEST_PLUGIN_LOG");
        ::unsetenv("CV_TEST_PLUGIN_MODE");
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next call reads it.
    void Describe(const std::string& File, const std::string& Text) { std::ofstream(fs::path(Plugins) / File) << Text; }
    // A log that does not exist yet reads as an empty string, which is how a test sees that the
    // library was not loaded.
    std::string Logged() const
    {
        std::ifstream in(Log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::vector<std::string> Captions(const TECMenuItem* Menu)
    {
        std::vector<std::string> captions;
        for (int i = 0; i < Menu->Count(); ++i) captions.push_back(Menu->GetItem(i)->Caption().toStdString());
        return captions;
    }
    std::string Plugins;
    std::string Log;
};

TEST_F(PluginHost, DescriptionsGiveCaptionsInTheLanguageElseEnglish)
{
    Describe("a.ini", "[Name]\nENU=Alpha\n");
    Describe("b.ini", "[Name]\nDEU=Beta\nENU=Beta (en)\n[Section]\nENU=Tools\nDEU=Werkzeuge\n");
    // With neither the asked language nor ENU under [Name] a description is left out, so this one
    // is listed for FRA only; there its section still falls back to the English "Tools". The
    // upper-case ending counts as .ini.
    Describe("c.INI", "[Name]\nFRA=Gamma\n[Section]\nENU=Tools\n");
    Describe("d.ini", "[Library]\nName=test.so\n");
    Describe("e.txt", "[Name]\nENU=Not a description\n");
    struct Row {
        std::string Language;
        std::vector<std::string> Files, Captions, Sections;
    };
    const Row rows[] = {
        {"ENU", {"a.ini", "b.ini"}, {"Alpha", "Beta (en)"}, {"", "Tools"}},
        {"DEU", {"a.ini", "b.ini"}, {"Alpha", "Beta"}, {"", "Werkzeuge"}},
        {"FRA", {"a.ini", "b.ini", "c.INI"}, {"Alpha", "Beta (en)", "Gamma"}, {"", "Tools", "Tools"}},
    };
    for (const Row& row : rows) {
        std::vector<std::string> files, captions, sections;
        for (const auto& d : Plugins::ReadDescriptions(Plugins, row.Language)) {
            files.push_back(d.FileName);
            captions.push_back(d.Caption);
            sections.push_back(d.Section);
        }
        EXPECT_EQ(files, row.Files) << row.Language;
        EXPECT_EQ(captions, row.Captions) << row.Language;
        EXPECT_EQ(sections, row.Sections) << row.Language;
    }
    EXPECT_TRUE(Plugins::ReadDescriptions((Folder / "missing").string(), "ENU").empty());
}

TEST_F(PluginHost, TheMenuSharesSectionsInAnyCaseAndHidesWhenEmpty)
{
    {
        TFProgramModule main;
        main.BuildPluginsMenu();
        EXPECT_FALSE(main.MenuItem("MIPlugins")->Visible());
    }
    Describe("1.ini", "[Name]\nENU=Transpose all\n[Section]\nENU=Tools\n[Library]\nName=test.so\n");
    // "TOOLS" joins the submenu made for 1.ini, whose spelling stays; 3.ini has no section and
    // lands in the menu itself.
    Describe("2.ini", "[Name]\nENU=Count notes\n[Section]\nENU=TOOLS\n");
    Describe("3.ini", "[Name]\nENU=Direct\n");
    TFProgramModule main;
    main.BuildPluginsMenu();
    TECMenuItem* menu = main.MenuItem("MIPlugins");
    EXPECT_TRUE(menu->Visible());
    ASSERT_EQ(Captions(menu), (std::vector<std::string>{"Tools", "Direct"}));
    EXPECT_EQ(Captions(menu->GetItem(0)), (std::vector<std::string>{"Transpose all", "Count notes"}));

    // A click runs the plug-in its description names.
    menu->GetItem(0)->GetItem(0)->Click();
    EXPECT_NE(Logged().find("Run\n"), std::string::npos) << Logged();
}

TEST_F(PluginHost, LibrariesResolveOnlyInsideThePluginFolder)
{
    // The folder ends in a separator, as the expected paths below are made by plain joining.
    const std::string folder = Plugins;
    const std::pair<std::string, std::string> rows[] = {
        {"test.so", folder + "test.so"},
        {"lib/noentry.so", folder + "lib/noentry.so"},
        {"./lib/../test.so", folder + "test.so"},
        {folder + "test.so", folder + "test.so"},
        {"../test.so", ""},
        {"lib/../../test.so", ""},
        {"/usr/lib/libc.so.6", ""},
        {".", ""},
        {"", ""},
    };
    for (const auto& [library, path] : rows) EXPECT_EQ(Plugins::LibraryPath(folder, library), path) << library;
}

TEST_F(PluginHost, ARunGivesAHostObjectAndUnloadsTheLibraryAfterwards)
{
    Describe("run.ini", "[Name]\nENU=Run\n[Library]\nName=test.so\n");
    EXPECT_TRUE(Plugins::Run(Plugins, "run.ini"));
    // The plug-in's own reference raises the host's count to 2, and its release brings it back to
    // 1 before the plug-in is freed. Unloading has to come last, since the plug-in's code lives in
    // the library.
    EXPECT_EQ(Logged(),
              "loaded\nCreatePlugin\nSetHost host=self unknown=self other=none\nhost kept at 2\nRun\n"
              "host released to 1\nplug-in freed\nunloaded\n");
    EXPECT_EQ(TCvCorvantide::Alive(), 0);
}

TEST_F(PluginHost, APluginExceptionReachesTheCallerAfterTheLibraryIsGone)
{
    Describe("run.ini", "[Name]\nENU=Run\n[Library]\nName=test.so\n");
    ::setenv("CV_TEST_PLUGIN_MODE", "throw", 1);
    try {
        Plugins::Run(Plugins, "run.ini");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        // The text is read after the unload, so the exception must not depend on memory or code of
        // the library.
        EXPECT_STREQ(e.what(), "The plug-in found no score.");
        const std::string log = Logged();
        EXPECT_NE(log.find("Run\nhost released to 1\nplug-in freed\nunloaded\n"), std::string::npos) << log;
    }
    EXPECT_EQ(TCvCorvantide::Alive(), 0);
}

TEST_F(PluginHost, RunsThatCannotStartDoNothing)
{
    Describe("empty.ini", "[Name]\nENU=Empty\n");
    Describe("outside.ini", std::string("[Name]\nENU=Outside\n[Library]\nName=") + CV_TEST_PLUGIN + "\n");
    // Up, down, up, up: the path ends two levels above the plug-in folder although it goes down
    // again on the way.
    Describe("escape.ini", "[Name]\nENU=Escape\n[Library]\nName=../Plugins/../../test.so\n");
    Describe("gone.ini", "[Name]\nENU=Gone\n[Library]\nName=gone.so\n");
    Describe("noentry.ini", "[Name]\nENU=No entry\n[Library]\nName=lib/noentry.so\n");
    for (const char* file :
         {"missing.ini", "empty.ini", "outside.ini", "escape.ini", "gone.ini", "noentry.ini", "../Plugins/empty.ini"})
        EXPECT_FALSE(Plugins::Run(Plugins, file)) << file;
    // Loading test.so logs "loaded", so an empty log shows that none of these runs got that far,
    // not even the one naming the library by its path outside the folder.
    EXPECT_EQ(Logged(), "");

    // A plug-in that gives no interface is unloaded without a host object.
    Describe("null.ini", "[Name]\nENU=Null\n[Library]\nName=test.so\n");
    ::setenv("CV_TEST_PLUGIN_MODE", "null", 1);
    // This run does load the library and write to the log, so it has to follow the empty-log check
    // above.
    EXPECT_FALSE(Plugins::Run(Plugins, "null.ini"));
    EXPECT_EQ(Logged(), "loaded\nCreatePlugin\nunloaded\n");
    EXPECT_EQ(TCvCorvantide::Alive(), 0);
}

} // namespace

} // namespace PluginsTestCases
