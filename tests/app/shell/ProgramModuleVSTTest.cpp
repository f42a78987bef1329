// The main window's VST menu: built from the plug-in list at start, by group,
// rebuilt without duplicates, and a plug-in's window opened once.

#include "controls/ECMenuItem.h"
#include "dialogs/VSTDialogs.h"
#include "HostsFixture.h"
#include "libraries/DialogServices.h"
#include "libraries/VST.h"
#include "ModalAnswer.h"
#include "platform/Paths.h"
#include "platform/PluginHost.h"
#include "services/MessageBlock.h"
#include "shell/ProgramModule.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <filesystem>

namespace ProgramModuleVSTTestCases {

namespace {

class TListedHost : public TPluginHost {
public:
    intptr_t Handle(const std::string& Uri) override { return Uri == "urn:gone" ? 0 : 5; }
    bool ProcessEvent(intptr_t, uint8_t, uint8_t, uint8_t) override { return false; }
    std::vector<TInstrument> Instruments() override { return {{"urn:a1", "A1"}, {"urn:b1", ""}, {"urn:free", ""}}; }
};

class ProgramModuleVST : public HostsTest {
protected:
    ProgramModuleVST()
    {
        SetPluginHost(&Host);
        DialogServices::Reset();
    }
    ~ProgramModuleVST() override
    {
        DialogServices::Reset();
        SetPluginHost(nullptr);
    }
    static std::vector<std::string> Captions(const TECMenuItem* Menu)
    {
        std::vector<std::string> captions;
        for (int i = 0; i < Menu->Count(); ++i) captions.push_back(Menu->GetItem(i)->Caption().toStdString());
        return captions;
    }
    TListedHost Host;
};

TEST_F(ProgramModuleVST, TheMenuFollowsTheListByGroup)
{
    {
        TIniFile ini(Paths::SettingsDir() + "VST.ini");
        ini.WriteInteger("VST", "VSTMax", 5);
        ini.WriteString("VST", "VST0", "urn:a1,A one,A");
        ini.WriteString("VST", "VST1", "urn:free,Free,");
        ini.WriteString("VST", "VST2", "urn:b1,B one,B");
        ini.WriteString("VST", "VST3", "urn:gone,Gone,A");
        ini.WriteString("VST", "VST4", "urn:a1,A two,A");
    }
    TFProgramModule main;
    TECMenuItem* menu = main.MenuItem("MIVST");
    ASSERT_NE(menu, nullptr);
    const std::vector<std::string> top{"VST list", "", "A", "B", "Free"};
    EXPECT_EQ(Captions(menu), top);
    EXPECT_EQ(Captions(menu->GetItem(2)), (std::vector<std::string>{"A one", "Gone", "A two"}));
    EXPECT_EQ(Captions(menu->GetItem(3)), std::vector<std::string>{"B one"});
    // The entry of a missing plug-in is kept, its item disabled.
    EXPECT_FALSE(menu->GetItem(2)->GetItem(1)->Enabled());
    EXPECT_TRUE(menu->GetItem(2)->GetItem(0)->Enabled());
    main.BuildVSTMenu();
    main.BuildVSTMenu();
    EXPECT_EQ(Captions(menu), top);
    EXPECT_EQ(menu->GetItem(2)->Count(), 3);

    // Two clicks show the same window; the document's request makes none more.
    TCvVSTDescription* entry = DialogServices::VST().GetItem(0);
    menu->GetItem(2)->GetItem(0)->Click();
    TFVSTEditor* window = entry->Window;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    menu->GetItem(2)->GetItem(0)->Click();
    EXPECT_EQ(entry->Window, window);
    main.EnsureVSTEditor(entry);
    EXPECT_EQ(entry->Window, window);
    // The document's request for another entry makes its window hidden.
    TCvVSTDescription* free = DialogServices::VST().FindByName("free");
    main.EnsureVSTEditor(free);
    ASSERT_NE(free->Window, nullptr);
    EXPECT_FALSE(free->Window->isVisible());
    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(entry->Window, nullptr);
    // Nothing changed the list: the file is as it was.
    EXPECT_FALSE(DialogServices::VST().Modified());
}

// A changed list is written when the main window closes; a file the folder
// refuses is told then, with its path, rather than dropped in silence.
TEST_F(ProgramModuleVST, AChangedListIsWrittenOnClosingAndARefusalIsTold)
{
    const std::string file = Paths::SettingsDir() + "VST.ini";
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "written");
        DialogServices::Reset();
        std::filesystem::remove_all(file);
        if (refused) std::filesystem::create_directories(file);
        TModalAnswers answers;
        std::vector<std::string> reports;
        answers.Add([&](QWidget* box) {
            reports.push_back(
                static_cast<TFMessageBlock*>(box)->MMessageBlock->toPlainText().replace('\n', ' ').toStdString());
            static_cast<QDialog*>(box)->done(TFMessageBlock::mrOk);
        });
        {
            TFProgramModule main;
            TCvVSTDescription* entry = DialogServices::VST().Add();
            entry->SetFileName("urn:a1");
            entry->SetName("A one");
            main.close();
        }
        if (refused) {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_NE(reports[0].find(file), std::string::npos) << reports[0];
        } else {
            EXPECT_TRUE(reports.empty());
            EXPECT_FALSE(DialogServices::VST().Modified());
            TIniFile ini(file);
            EXPECT_EQ(ini.ReadString("VST", "VST0", ""), "urn:a1,A one,");
        }
    }
    std::filesystem::remove_all(file);
}

} // namespace

} // namespace ProgramModuleVSTTestCases
