// The first-run dialog: when it shows, the keys it leaves, the device lists,
// the output test, the language items and the volume control.

#include "shell/StartModule.h"
#include "controls/Action.h"
#include "controls/ECFormDesigner.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECLanguage.h"
#include "HostsFixture.h"
#include "ModalAnswer.h"
#include "platform/Midi.h"
#include "platform/Pacer.h"
#include "platform/StringList.h"
#include "score/model/Score.h"
#include "services/MidiDeviceTest.h"
#include "services/RadioGroup.h"
#include "shell/ProgramModule.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>

namespace StartModuleTestCases {

namespace {

namespace fs = std::filesystem;

// Stands in for a MIDI output port: each message sent is appended to a list that belongs to the
// fixture, one vector of ints per message. The list and its mutex are borrowed, so both must
// outlive every output. The lock is taken for each append because Logged reads the same list.
class TLogOutput : public TMidiOutput {
public:
    TLogOutput(std::string Name, std::vector<std::vector<int>>* Log, std::mutex* Lock)
        : FName(std::move(Name)),
          FLog(Log),
          FLock(Lock)
    {
    }
    std::string Name() const override { return FName; }

protected:
    bool DoOpen() override { return true; }
    void DoClose() override {}
    // A short message is logged as three numbers, whatever its status byte, so a test can compare
    // a whole entry, such as {0x90, 60, 100}.
    void DoSendShort(uint8_t S, uint8_t D1, uint8_t D2) override
    {
        std::lock_guard<std::mutex> lock(*FLock);
        FLog->push_back({S, D1, D2});
    }
    // The bytes are copied and widened to int, one entry for the whole block, so the caller's
    // buffer need not outlive the call.
    void DoSendLong(const uint8_t* Data, size_t Count) override
    {
        std::lock_guard<std::mutex> lock(*FLock);
        FLog->push_back(std::vector<int>(Data, Data + Count));
    }

private:
    std::string FName;
    std::vector<std::vector<int>>* FLog;
    std::mutex* FLock;
};

class TNamedInput : public TMidiInput {
public:
    explicit TNamedInput(std::string Name) : FName(std::move(Name)) {}
    std::string Name() const override { return FName; }
    // Sets the flag and returns true in one expression. The handler is dropped, so such an input
    // never delivers a message; it serves only to be listed and chosen.
    bool Open(THandler) override { return FOpen = true; }
    void Close() override { FOpen = false; }
    bool IsOpen() const override { return FOpen; }

private:
    std::string FName;
    bool FOpen = false;
};

// Three inputs and two outputs; every output logs into one list.
class TDeviceBackend : public TMidiBackend {
public:
    TDeviceBackend(std::vector<std::vector<int>>* Log, std::mutex* Lock) : FLog(Log), FLock(Lock) {}
    std::vector<std::unique_ptr<TMidiOutput>> Outputs() override
    {
        std::vector<std::unique_ptr<TMidiOutput>> r;
        // New objects on each call, with the order fixed: index 0 is "Synth" and index 1 is "Port
        // 2". The tests choose and check outputs by these indexes.
        for (const char* name : {"Synth", "Port 2"}) r.push_back(std::make_unique<TLogOutput>(name, FLog, FLock));
        return r;
    }
    std::vector<std::unique_ptr<TMidiInput>> Inputs() override
    {
        std::vector<std::unique_ptr<TMidiInput>> r;
        // The tests rely on this order too: index 2 must be "Keys C", and 3 must be the first
        // number that does not exist.
        for (const char* name : {"Keys A", "Keys B", "Keys C"}) r.push_back(std::make_unique<TNamedInput>(name));
        return r;
    }

private:
    std::vector<std::vector<int>>* FLog;
    std::mutex* FLock;
};

// A format-0 file: one note of Ticks ticks (96 a quarter, 120 a minute) and the end of the track.
void WriteTestMidi(const fs::path& File, int Ticks)
{
    // Each event follows its delta time: note on at 0, note off after Ticks, end of track at once.
    // Ticks takes two variable-length bytes, seven bits in each, the first with its high bit set:
    // 24 gives 0x80 0x18, and 3840 gives 0x9E 0x00. Values from 0 to 16383 fit; a larger one would
    // need a third byte.
    const std::vector<uint8_t> track = {0x00,
                                        0x90,
                                        60,
                                        100,
                                        static_cast<uint8_t>(0x80 | (Ticks >> 7)),
                                        static_cast<uint8_t>(Ticks & 0x7F),
                                        0x80,
                                        60,
                                        64,
                                        0x00,
                                        0xFF,
                                        0x2F,
                                        0x00};
    // The header holds a length of 6, format 0, one track and 96 ticks a quarter, high byte first.
    // Of the four bytes of the track length only the last is filled, which is enough for the 13
    // bytes here and for any track below 256 bytes.
    std::vector<uint8_t> bytes = {'M', 'T', 'h', 'd', 0,   0,   0,   6, 0, 0, 0,
                                  1,   0,   96,  'M', 'T', 'r', 'k', 0, 0, 0, static_cast<uint8_t>(track.size())};
    bytes.insert(bytes.end(), track.begin(), track.end());
    // The stream is a temporary, so the file is flushed and closed by the end of the statement and
    // can be read as soon as the function returns. Binary mode keeps the bytes unchanged.
    std::ofstream(File, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

using TKeys = std::map<std::string, std::string>; // "Section/Key" -> value

// Holds what a program start needs: the fake devices, the log they write to and the main window. A
// test writes its settings, calls Create, and then either runs the first start or builds the
// dialog itself. The process-wide things a test may replace, the program starter and PATH, are put
// back in the destructor.
class FirstStart : public HostsTest {
protected:
    FirstStart() { Devices.AddBackend(std::make_unique<TDeviceBackend>(&Log, &LogLock)); }
    ~FirstStart() override
    {
        // The window goes first, while the devices it points to still exist and before the starter
        // and PATH change back under it.
        Main.reset();
        MidiDeviceChoice::StartProgram = FOldStart;
        // Empty unless SearchPathWith saved a value, so tests that never touch PATH leave it
        // alone.
        if (FOldPath) ::setenv("PATH", FOldPath->c_str(), 1);
    }
    // The new window is constructed before the assignment frees an old one. A test that starts the
    // program twice therefore resets Main first, so that what the old window writes as it goes is
    // there when the next one reads its settings.
    TFProgramModule& Create()
    {
        Main = std::make_unique<TFProgramModule>();
        Main->SetMidiDevices(&Devices);
        return *Main;
    }
    // Takes a snapshot of the whole settings file as a flat map. Two snapshots around an action,
    // passed to Changes, show every key the action wrote.
    TKeys Keys()
    {
        TKeys keys;
        TStringList sections, names;
        Ini().ReadSections(sections);
        for (int s = 0; s < sections.Count(); ++s) {
            Ini().ReadSection(sections.Strings(s), names);
            for (int k = 0; k < names.Count(); ++k)
                keys[sections.Strings(s) + "/" + names.Strings(k)] =
                    Ini().ReadString(sections.Strings(s), names.Strings(k), "");
        }
        return keys;
    }
    // Gives the keys that are new or differ, with their new values, and marks lost ones
    // "(removed)". From {A/x=1, A/y=2} to {A/y=3, B/z=0} the result is {A/x=(removed), A/y=3,
    // B/z=0}. Comparing the whole result with an expected map also catches keys nobody expected. A
    // key rewritten with the same value does not appear.
    static TKeys Changes(const TKeys& Before, const TKeys& After)
    {
        TKeys changed;
        for (const auto& [key, value] : After)
            if (!Before.count(key) || Before.at(key) != value) changed[key] = value;
        for (const auto& [key, value] : Before)
            if (!After.count(key)) changed[key] = "(removed)";
        return changed;
    }
    // Only the folders of Programs on the search path.
    void SearchPathWith(const std::vector<std::string>& Programs)
    {
        // Only the first call saves PATH; a second call would otherwise save the test's own folder
        // as the old value. The text is copied because the pointer from getenv may not survive the
        // setenv below.
        if (const char* old = std::getenv("PATH"); old && !FOldPath) FOldPath = old;
        const fs::path bin = Folder / "bin";
        fs::create_directories(bin);
        // The same folder serves each call within a test, so programs from an earlier call stay
        // there. Call with the shorter list first.
        for (const std::string& p : Programs) {
            std::ofstream(bin / p) << "#!/bin/sh\n";
            // A new file has no execute permission, and a search for programs may pass over one
            // that cannot be run.
            fs::permissions(bin / p, fs::perms::owner_all);
        }
        ::setenv("PATH", bin.c_str(), 1);
    }
    // Returns a copy made under the lock, so the caller can walk through it while an output goes
    // on logging.
    std::vector<std::vector<int>> Logged()
    {
        std::lock_guard<std::mutex> lock(LogLock);
        return Log;
    }
    // Polls Done for up to ten seconds and runs the event loop between the checks, since the
    // dialog cannot react to queued events while a test blocks the thread. Done is asked once more
    // at the end, so a condition met just at the limit counts; it must therefore bear being called
    // repeatedly.
    static bool WaitFor(const std::function<bool()>& Done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!Done() && timer.elapsed() < 10000) {
            QApplication::processEvents();
            QThread::msleep(5);
        }
        return Done();
    }

    // Declaration order matters: members are destroyed in reverse, so the window goes before the
    // devices, and the devices before the log and lock their outputs point to.
    std::mutex LogLock;
    std::vector<std::vector<int>> Log;
    TMidiDevices Devices;
    std::unique_ptr<TFProgramModule> Main;
    // Initialised as the fixture is built, before a test body can replace the starter, so it holds
    // the one to put back.
    std::function<bool(const std::string&)> FOldStart = MidiDeviceChoice::StartProgram;
    std::optional<std::string> FOldPath;
};

TEST_F(FirstStart, NothingShowsOnceTheFirstStartIsOver)
{
    Ini().WriteBool("Tools", "StartModule", false);
    TFProgramModule& m = Create();
    // Taken after the window is built, so keys written during its construction do not count as
    // changes of the first start.
    const TKeys before = Keys();
    TModalAnswers answers;
    // Closes a window that should not appear, so a failure shows up as a count in Seen and does
    // not leave the test waiting in a modal loop.
    answers.Add([](QWidget* Modal) { Modal->close(); });
    ProgramModule::RunFirstStart(m);
    EXPECT_EQ(answers.Seen, 0);
    EXPECT_EQ(ProgramModule::StartModule(), nullptr);
    EXPECT_EQ(Changes(before, Keys()), TKeys());
    EXPECT_EQ(m.DocumentCount(), 0);
}

// A settings file too large to read: the program starts with its defaults,
// says so, and leaves the file as it was.
TEST_F(FirstStart, ASettingsFileTooLargeToReadIsReportedAndKept)
{
    const fs::path file = Folder / "ProgramSetting.ini";
    std::string text = "[Tools]\nStartModule=0\n";
    // One byte over the limit, filled up with semicolons. The readable start would turn the first
    // start off, so the text is sensible settings and only its size stands in the way.
    text.resize(TIniFile::MaxFileSize + 1, ';');
    std::ofstream(file, std::ios::binary) << text;
    InitializeProgramSettings(file.string()); // as the program starts: the file is there before it is read
    TFProgramModule& m = Create();
    TModalAnswers answers;
    std::string shown;
    answers.Add([&](QWidget* Modal) {
        // The text is taken from the message's memo. The first-run dialog appearing in its place
        // would leave the path missing from the text, and appearing as well would raise Seen to 2.
        if (auto* memo = Modal->findChild<QPlainTextEdit*>()) shown = memo->toPlainText().toStdString();
        Modal->close();
    });
    ProgramModule::RunFirstStart(m);
    EXPECT_EQ(answers.Seen, 1);
    EXPECT_NE(shown.find(file.string()), std::string::npos) << shown;
    EXPECT_EQ(ProgramModule::StartModule(), nullptr);
    EXPECT_EQ(fs::file_size(file), text.size());
}

// A list count of the settings file beyond its entries costs only the entries.
TEST_F(FirstStart, ADamagedReopenCountCostsOnlyItsEntries)
{
    // The count is the largest 32-bit signed number while a single entry exists. Code that looped
    // or reserved memory by the count would hang or run out of memory here.
    std::ofstream(Folder / "ProgramSetting.ini", std::ios::binary)
        << "[Tools]\nStartModule=0\n[Reopen]\nReopenCount=2147483647\nReopen0=01.02.2026,/music/a.sfd\n";
    Create();
    Main.reset(); // the list is written back as the window goes
    EXPECT_LE(Ini().ReadInteger("Reopen", "ReopenCount", -1), 20);
}

// Ok and Esc both end the first start; the keys written are exactly these,
// and the devices chosen come back at the next start.
TEST_F(FirstStart, OkAndEscEndItWritingTheDevicesTheNewsAndTheEndOfTheFirstStart)
{
    // An index of -1 leaves that list untouched. The first case shows that device 0 is still
    // written then, and the last that Esc keeps the choices just as Ok does.
    const struct {
        const char* Name;
        bool Esc;
        int Input, Output;
        bool ClickNews;
        TKeys Expected;
    } cases[] = {
        {"Ok, nothing chosen",
         false,
         -1,
         -1,
         false,
         {{"Tools/StartModule", "0"}, {"Devices/OutputDevice", "0"}, {"Devices/InputDevice", "0"}}},
        {"Ok, devices and news",
         false,
         2,
         1,
         true,
         {{"Tools/StartModule", "0"},
          {"Devices/OutputDevice", "1"},
          {"Devices/InputDevice", "2"},
          {"MainForm/News", "0"}}},
        {"Esc, devices",
         true,
         1,
         1,
         false,
         {{"Tools/StartModule", "0"}, {"Devices/OutputDevice", "1"}, {"Devices/InputDevice", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one settings file. The StartModule=0 left by one case would keep the
        // dialog from showing in the next, and a value already present would not count as a
        // change.
        Ini().EraseSection("Tools");
        Ini().EraseSection("Devices");
        Ini().EraseSection("MainForm");
        TFProgramModule& m = Create();
        const TKeys before = Keys();
        TModalAnswers answers;
        answers.Add([&](QWidget* Modal) {
            auto* dialog = dynamic_cast<TFStartModule*>(Modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog, ProgramModule::StartModule());
            if (c.Input >= 0) {
                // The index is set from code and the change handler is then called directly, which
                // together take the place of a user's pick.
                dialog->CBInput->setCurrentIndex(c.Input);
                dialog->CBInputChange();
            }
            if (c.Output >= 0) {
                dialog->CBOutput->setCurrentIndex(c.Output);
                dialog->CBOutputChange();
                EXPECT_EQ(m.MidiDevice(false), c.Output); // at once
            }
            // The box starts checked, so one click clears it, which gives the expected
            // "MainForm/News" of 0.
            if (c.ClickNews) dialog->CBNews->click();
            // The shipped example's document would write keys of its own.
            dialog->CBShowExamples->setChecked(false);
            if (c.Esc) {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(dialog, &esc);
            } else {
                dialog->BBClose->click();
            }
        });
        // Another window in front while the dialog shows: the keys come back to the main window.
        m.show();
        QWidget other;
        other.show();
        other.activateWindow();
        QApplication::processEvents();
        ProgramModule::RunFirstStart(m);
        EXPECT_EQ(answers.Seen, 1);
        EXPECT_EQ(ProgramModule::StartModule(), nullptr);
        EXPECT_EQ(Changes(before, Keys()), c.Expected);
        // Activation arrives as events, so they are handled before asking which window is active.
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), &m);

        // The next start takes the devices and shows no dialog.
        Main.reset();
        TFProgramModule& next = Create();
        // An untouched list, -1 in the table, means device 0, hence the maximum. The second case
        // must come back with output 1 and input 2.
        EXPECT_EQ(next.MidiDevice(false), std::max(c.Output, 0));
        EXPECT_EQ(next.MidiDevice(true), std::max(c.Input, 0));
        TModalAnswers none;
        ProgramModule::RunFirstStart(next);
        EXPECT_EQ(none.Seen, 0);
        Main.reset();
    }
}

TEST_F(FirstStart, TheListsShowTheDevicesInUseAndLeaveThem)
{
    // Only the input is preset, so the lists must differ: input index 1 from the settings and
    // output index 0 by default. Reading the device again further down shows that filling the
    // lists did not select anything.
    Ini().WriteInteger("Devices", "InputDevice", 1);
    TFProgramModule& m = Create();
    TFStartModule dialog(m);
    ASSERT_EQ(dialog.CBInput->count(), 3);
    EXPECT_EQ(dialog.CBInput->itemText(2), "Keys C");
    EXPECT_EQ(dialog.CBInput->currentIndex(), 1);
    EXPECT_EQ(dialog.CBOutput->count(), 2);
    EXPECT_EQ(dialog.CBOutput->currentIndex(), 0);
    EXPECT_EQ(m.MidiDevice(true), 1);
    EXPECT_TRUE(dialog.CBShowExamples->isChecked());
    EXPECT_TRUE(dialog.CBNews->isChecked());
    // A number the system does not have leaves the device as it is.
    EXPECT_FALSE(m.SelectMidiDevice(true, 3));
    EXPECT_EQ(m.MidiDevice(true), 1);
}

TEST_F(FirstStart, LanguageItemsAndTheirCodes)
{
    TFProgramModule& m = Create();
    TFStartModule dialog(m);
    const struct {
        int Item;
        const char* Code;
    } items[] = {{0, "ENU"}, {1, "DEU"}, {2, "FRA"}, {3, "ITA"}, {4, "RUS"}, {5, "UKR"}};
    // Checks both directions of the mapping and then the effect of a click, so the order of the
    // radio items, the codes and the window's language cannot drift apart.
    for (const auto& i : items) {
        EXPECT_EQ(TFStartModule::LanguageCode(i.Item), i.Code);
        EXPECT_EQ(TFStartModule::LanguageItem(i.Code), i.Item);
        dialog.RGLanguage->ClickItem(i.Item);
        EXPECT_EQ(m.InterfaceLanguage(), i.Code) << i.Item;
    }
    // An unknown code falls back to the last item, so the two functions are inverse only for the
    // six known codes: "XYZ" gives 5, and 5 gives "UKR".
    EXPECT_EQ(TFStartModule::LanguageItem("XYZ"), 5);
    // The language key is written when the program ends, not by the dialog.
    EXPECT_FALSE(Ini().ValueExists("Tools", "Language"));
}

// Choosing a language in the dialog puts that language's texts on the dialog
// at once, every entry of its record reaching a control, and a dialog opened
// afterwards starts in it; English comes back as designed.
TEST_F(FirstStart, ChoosingALanguageSwitchesTheDialogsTexts)
{
    TFProgramModule& m = Create();
    TFStartModule dialog(m);
    // English comes last, so its row proves the way back from another language and not just the
    // initial state. The blanks around the device titles belong to the texts. The comparison is in
    // UTF-8, which is what toStdString gives.
    const struct {
        int Item;
        const char* Title;
        const char* Devices;
        const char* Examples;
        const char* Output;
    } cases[] = {
        {1, "Grundeinstellungen", " Ger\u00e4te ", "Beispiele zeigen", "Ausgang"},
        {4, "\u041e\u0441\u043d\u043e\u0432\u043d\u044b\u0435 \u043d\u0430\u0441\u0442\u0440\u043e\u0439\u043a\u0438",
         " \u0423\u0441\u0442\u0440\u043e\u0439\u0441\u0442\u0432\u0430 ",
         "\u041f\u043e\u043a\u0430\u0437\u0430\u0442\u044c \u043f\u0440\u0438\u043c\u0435\u0440\u044b",
         "\u0412\u044b\u0445\u043e\u0434"},
        {2, "Param\u00e8tres principaux", " P\u00e9riph\u00e9riques ", "Afficher les exemples", "Sortie"},
        {0, "Main settings", " Devices ", "Show examples", "Output"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Item);
        dialog.RGLanguage->ClickItem(c.Item);
        // Looked up after the click, so it is the record of the language just chosen.
        const std::optional<TLanguageRecord> record = GlobalLanguage()->FindFormRecord("FStartModule");
        ASSERT_TRUE(record.has_value());
        // A fixed count, so a language whose record lacks a text fails here. It has to change
        // along with the number of texts in the form's record.
        EXPECT_EQ(record->Entries().size(), 11u);
        EXPECT_TRUE(dialog.FLStartModule->UnreachedEntries(record->Entries()).empty());
        EXPECT_EQ(dialog.windowTitle().toStdString(), c.Title);
        EXPECT_EQ(dialog.GBDevices->title().toStdString(), c.Devices);
        EXPECT_EQ(dialog.CBShowExamples->text().toStdString(), c.Examples);
        EXPECT_EQ(dialog.LOutput->text().toStdString(), c.Output);
        // The Service menu marks the language chosen here.
        const char* const actions[] = {"AEnglish", "ADeutsch", "AFrench", "AItalian", "ARussian", "AUkranian"};
        // The action names stand in the order of the radio items, so exactly the one at the
        // clicked index may be checked.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(m.Action(actions[i])->Checked(), i == c.Item) << actions[i];
        TFStartModule later(m);
        EXPECT_EQ(later.windowTitle().toStdString(), c.Title);
        EXPECT_EQ(later.CBShowExamples->text().toStdString(), c.Examples);
    }
}

TEST_F(FirstStart, TestAndStopAlternateAndTheEndOfTheScoreBringsTestBack)
{
    // The main window takes the setting when it starts (the shipped test file is the default).
    Ini().WriteString("Properties", "TestFile", (Folder / "missing.mid").string());
    TFProgramModule& none = Create();
    {
        TFStartModule dialog(none);
        // The dialog is never shown in this test, so isVisible would be false for every control.
        // isVisibleTo asks whether the button would show along with the dialog. With no test file,
        // neither button does.
        EXPECT_FALSE(dialog.BBTest->isVisibleTo(&dialog));
        EXPECT_FALSE(dialog.BBStop->isVisibleTo(&dialog));
    }
    // The first window is gone before the new settings are written, so nothing it saves at its end
    // can overwrite them.
    Main.reset();

    WriteTestMidi(Folder / "test.mid", 24);
    Ini().WriteString("Properties", "TestFile", (Folder / "test.mid").string());
    Ini().WriteInteger("Devices", "OutputDevice", 1);
    TFProgramModule& m = Create();
    TFStartModule dialog(m);
    ASSERT_TRUE(dialog.BBTest->isVisibleTo(&dialog));
    // The score plays as fast as it can.
    TFakePacer pacer;
    SetPacer(&pacer);
    // The pacer is global and points to a local object. The guard is declared after it and so runs
    // before it is destroyed, also when a failed ASSERT leaves the test early.
    struct TRestore {
        ~TRestore() { SetPacer(nullptr); }
    } restore;
    // The second run shows that Test works again after a score ended by itself, with the output
    // closed in between.
    for (int run = 0; run < 2; ++run) {
        dialog.BBTest->click();
        EXPECT_TRUE(dialog.BBStop->isVisibleTo(&dialog));
        EXPECT_FALSE(dialog.BBTest->isVisibleTo(&dialog));
        ASSERT_TRUE(WaitFor([&] { return dialog.BBTest->isVisibleTo(&dialog); })) << run;
        EXPECT_FALSE(dialog.BBStop->isVisibleTo(&dialog));
        EXPECT_FALSE(m.MidiOutputOpen());
    }
    // The note went to the chosen output, on and off, each run; no end-of-track byte left the program.
    int ons = 0;
    for (const auto& message : Logged()) {
        EXPECT_NE(message.at(0), 0xFF);
        // Only the exact note-on counts: key 60 at velocity 100, once per run, so two in all.
        if (message == std::vector<int>{0x90, 60, 100}) ++ons;
    }
    EXPECT_EQ(ons, 2);
}

TEST_F(FirstStart, StopEndsTheTestAndAnUnreadableFileIsReported)
{
    // 3840 ticks are 40 quarters, 20 seconds at 120 a minute. No fake pacer is set here, so the
    // score is still playing when Stop is clicked, even if WaitFor needs its full ten seconds.
    WriteTestMidi(Folder / "long.mid", 96 * 40);
    Ini().WriteString("Properties", "TestFile", (Folder / "long.mid").string());
    TFProgramModule& m = Create();
    {
        TFStartModule dialog(m);
        dialog.BBTest->click();
        // Test() is checked for null before its first use; the later wait can leave that out
        // because the object exists by then.
        ASSERT_TRUE(WaitFor([&] { return dialog.Test() && dialog.Test()->Playing(); }));
        dialog.BBStop->click();
        EXPECT_TRUE(dialog.BBTest->isVisibleTo(&dialog));
        EXPECT_FALSE(dialog.Test()->Playing());
        // Freed while playing: the view stops first.
        dialog.BBTest->click();
        ASSERT_TRUE(WaitFor([&] { return dialog.Test()->Playing(); }));
    }
    std::ofstream(Folder / "bad.mid") << "not a MIDI file";
    // The running window took its setting at the start, so the new path goes to the window itself
    // and not to the settings file.
    m.SetStrSetting(psTestFile, (Folder / "bad.mid").string());
    TFStartModule dialog(m);
    TModalAnswers answers;
    answers.Add([](QWidget* Modal) { Modal->close(); });
    // The message is modal and is closed by the answer while click is still running, so the count
    // and the buttons can be checked right after it.
    dialog.BBTest->click();
    EXPECT_EQ(answers.Seen, 1);
    EXPECT_TRUE(dialog.BBTest->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.BBStop->isVisibleTo(&dialog));
}

TEST_F(FirstStart, VolumeControlShowsWhenTheDesktopHasOne)
{
    std::vector<std::string> started;
    // Records the program and reports success without starting anything. The destructor puts the
    // real starter back.
    MidiDeviceChoice::StartProgram = [&](const std::string& Program) {
        started.push_back(Program);
        return true;
    };
    TFProgramModule& m = Create();
    // An empty folder as the whole search path hides whatever mixers the machine running the test
    // has installed.
    SearchPathWith({});
    {
        TFStartModule dialog(m);
        EXPECT_FALSE(dialog.BBVolume->isVisibleTo(&dialog));
        EXPECT_EQ(dialog.VolumeProgram(), "");
    }
    SearchPathWith({"pwvucontrol", "pavucontrol"});
    TFStartModule dialog(m);
    ASSERT_TRUE(dialog.BBVolume->isVisibleTo(&dialog));
    dialog.BBVolume->click();
    // With both programs present, pavucontrol is preferred, although it was created second. It is
    // started once, by its full path and not by its bare name.
    EXPECT_EQ(started, std::vector<std::string>{(Folder / "bin" / "pavucontrol").string()});
}

TEST_F(FirstStart, ExamplesOpenWhenAskedAndTheDialogIsPictured)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    const fs::path resources = Folder / "resources";
    fs::create_directories(resources / "DemoFiles");
    {
        // The example document is made from a corpus score, so the test does not depend on the
        // shipped one. The score is freed before a window opens the file.
        TCvScore score;
        score.LoadFromFile((CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml").string());
        score.SaveToFile((resources / "DemoFiles" / "examples.sfd").string());
    }
    std::optional<std::string> old;
    // Copied at once, since the setenv that follows may invalidate the pointer getenv returned.
    if (const char* r = std::getenv("CORVANTIDE_RESOURCES")) old = r;
    ::setenv("CORVANTIDE_RESOURCES", resources.c_str(), 1);
    for (bool show : {false, true}) {
        // Closing the dialog writes StartModule as 0, so the setting is turned on again for each
        // round.
        Ini().WriteBool("Tools", "StartModule", true);
        TFProgramModule& m = Create();
        TModalAnswers answers;
        answers.Add([&](QWidget* Modal) {
            auto* dialog = static_cast<TFStartModule*>(Modal);
            if (show) {
                const QImage shot = dialog->grab().toImage();
                const fs::path file = fs::path(CV_TEST_OUTPUT_DIR) / "app" / "first-run-dialog.png";
                fs::create_directories(file.parent_path());
                EXPECT_TRUE(shot.save(QString::fromStdString(file.string())));
                EXPECT_GE(shot.width(), 361);
                EXPECT_GE(shot.height(), 337);
                // The form's light blue-grey between the groups, a flag beside the first language.
                const QPoint client = dialog->Designer()->Client()->mapTo(dialog, QPoint(0, 0));
                // The offset is that of the client area within the grabbed picture. Widget
                // coordinates match the picture's pixels only at a device pixel ratio of 1.
                EXPECT_EQ(shot.pixelColor(client + QPoint(186, 250)), QColor(0xD2, 0xD8, 0xEE));
                const QPoint flag = dialog->Images[4]->mapTo(dialog, QPoint(4, 2));
                EXPECT_EQ(shot.pixelColor(flag), QColor(Qt::white)); // the top stripe of item 4
            }
            dialog->CBShowExamples->setChecked(show);
            dialog->BBClose->click();
        });
        ProgramModule::RunFirstStart(m);
        // The box alone decides: cleared, the first start opens no document; checked, exactly one.
        EXPECT_EQ(m.DocumentCount(), show ? 1 : 0);
        Main.reset();
    }
    // A variable that was not set before is removed again, since an empty value is not the same as
    // none.
    if (old)
        ::setenv("CORVANTIDE_RESOURCES", old->c_str(), 1);
    else
        ::unsetenv("CORVANTIDE_RESOURCES");
}

} // namespace

} // namespace StartModuleTestCases
