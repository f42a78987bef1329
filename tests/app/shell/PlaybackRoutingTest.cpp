// The main window's MIDI output as playback, recording and preview notes use
// it: plug-in or output routing, the end of playback on the window thread,
// keys of the MIDI keyboard, and the preview notes' thread and timer.

#include "controls/Action.h"
#include "controls/ECCharButton.h"
#include "controls/ECMenuItem.h"
#include "controls/ECPageControl.h"
#include "dialogs/VSTDialogs.h"
#include "libraries/DialogServices.h"
#include "libraries/VST.h"
#include "ModalAnswer.h"
#include "palettes/ECMusicKeyboard.h"
#include "palettes/Piano.h"
#include "platform/Clock.h"
#include "platform/Midi.h"
#include "platform/PluginHost.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "score/ui/QtCvWindow.h"
#include "services/MessageBlock.h"
#include "services/ProgramSettings.h"
#include "shell/CommandLine.h"
#include "shell/FileEditor.h"
#include "shell/PreviewNotes.h"
#include "shell/ProgramModule.h"

#include "TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace PlaybackRoutingTestCases {

namespace {

using TMessage = std::array<int, 3>;

std::vector<TMessage> Messages(const TMidiLogSink& Sink)
{
    std::vector<TMessage> r;
    for (const TMidiLogEntry& e : Sink.Entries())
        r.push_back({e.Data.at(0), e.Data.size() > 1 ? e.Data[1] : 0, e.Data.size() > 2 ? e.Data[2] : 0});
    return r;
}

// Preview notes on a fake clock ------------------------------------------------------

// The thread waits by moving the fake clock on; the sink stamps each message
// with the fake time. The first cycle waits until the test lets it go.
struct TPreviewRig {
    TFakeClock Time;
    std::mutex TimeLock;
    TMidiLogSink Sink{[this] {
        std::lock_guard<std::mutex> lock(TimeLock);
        return static_cast<double>(Time.TickCount());
    }};
    std::promise<void> Go;
    std::shared_future<void> Started = Go.get_future().share();
    bool OutputOpens = true;
    std::vector<uint64_t> Sleeps;
    std::function<void(uint64_t)> Sleep; // in place of moving the clock
    struct TLockedClock : TClock {
        TPreviewRig* Rig;
        uint64_t TickCount() override
        {
            std::lock_guard<std::mutex> lock(Rig->TimeLock);
            return Rig->Time.TickCount();
        }
        TDateTime Now() override { return 0; }
    } Clock;
    TPreviewNotes Notes{[this] {
                            Started.wait();
                            return OutputOpens && Sink.Open();
                        },
                        [this](uint8_t S, uint8_t D1, uint8_t D2) { Sink.SendShort(S, D1, D2); }, &Clock,
                        [this](uint64_t Ms) {
                            if (Sleep) return Sleep(Ms);
                            std::lock_guard<std::mutex> lock(TimeLock);
                            Sleeps.push_back(Ms);
                            Time.Advance(Ms);
                        }};
    TPreviewRig()
    {
        Clock.Rig = this;
        Time.SetTickCount(5000);
    }
};

TEST(PreviewNotes, EachNoteGoesOffAfterItsCountOfCycles)
{
    TPreviewRig rig;
    // Cycles 1, 2 and 128; a count of 0 is due at once; two entries of one key go off each by its own count.
    const struct {
        int Channel, Key, Cycles;
        double Due; // milliseconds after the start
    } notes[] = {{0, 60, 1, 0}, {1, 62, 2, 7.8125},      {2, 64, 128, 127 * 7.8125},
                 {3, 65, 0, 0}, {4, 67, 10, 9 * 7.8125}, {4, 67, 20, 19 * 7.8125}};
    for (const auto& n : notes) rig.Notes.Add(n.Channel, n.Key, n.Cycles);
    EXPECT_TRUE(rig.Notes.Running());
    rig.Go.set_value();
    rig.Notes.WaitForThread();
    EXPECT_FALSE(rig.Notes.Running());
    EXPECT_TRUE(rig.Notes.Queue().empty());
    const std::vector<TMidiLogEntry> sent = rig.Sink.Entries();
    ASSERT_EQ(sent.size(), std::size(notes));
    std::multimap<double, TMessage> byTime;
    for (const TMidiLogEntry& e : sent) byTime.insert({e.Time - 5000, {e.Data[0], e.Data[1], e.Data[2]}});
    for (const auto& n : notes) {
        SCOPED_TRACE(n.Key);
        const TMessage off{0x80 | n.Channel, n.Key, 64};
        bool found = false;
        for (const auto& [time, message] : byTime)
            if (message == off && std::floor(n.Due) == time) found = true;
        EXPECT_TRUE(found) << "due at " << n.Due;
    }
    // The rhythm comes from the start: 127 cycles end at 992 ms without drift.
    EXPECT_EQ(rig.Time.TickCount() - 5000, 992u);
}

TEST(PreviewNotes, AClosedOutputLeavesTheNotesForTheNextThread)
{
    TPreviewRig rig;
    rig.OutputOpens = false;
    rig.Notes.Add(0, 60, 3);
    rig.Go.set_value();
    rig.Notes.WaitForThread();
    EXPECT_FALSE(rig.Notes.Running());
    EXPECT_EQ(rig.Notes.Queue(), std::vector<uint32_t>{TPreviewNotes::Entry(0, 60, 3)});
    EXPECT_TRUE(rig.Sink.Entries().empty());
    rig.OutputOpens = true;
    rig.Notes.Add(0, 62, 1);
    rig.Notes.WaitForThread();
    EXPECT_EQ(Messages(rig.Sink), (std::vector<TMessage>{{0x80, 62, 64}, {0x80, 60, 64}}));
}

TEST(PreviewNotes, ShutdownSwitchesOffWhatStillSounds)
{
    TPreviewRig rig;
    std::promise<void> wake;
    std::shared_future<void> woken = wake.get_future().share();
    std::atomic<int> sleeping{0};
    rig.Sleep = [&](uint64_t) {
        ++sleeping;
        woken.wait();
    };
    rig.Notes.Add(5, 70, 1000);
    rig.Notes.Add(5, 72, 2000);
    rig.Go.set_value();
    while (sleeping == 0) std::this_thread::yield();
    // The thread sleeps between cycles; the program ends meanwhile.
    std::thread closing([&] { rig.Notes.Shutdown(); });
    while (!rig.Notes.Queue().empty()) std::this_thread::yield();
    wake.set_value();
    closing.join();
    EXPECT_FALSE(rig.Notes.Running());
    EXPECT_EQ(sleeping, 1);
    // Sent once each, by the shutdown, not by the thread.
    EXPECT_EQ(Messages(rig.Sink), (std::vector<TMessage>{{0x85, 70, 64}, {0x85, 72, 64}}));
}

// The main window's output -----------------------------------------------------------

// An output that logs its messages and whether it was open for each.
class TLogOutput : public TMidiLogSink {
public:
    std::string Name() const override { return "Log output"; }
    std::atomic<int> Opens{0}, Closes{0};

protected:
    bool DoOpen() override
    {
        ++Opens;
        return true;
    }
    void DoClose() override { ++Closes; }
};

class TInput : public TMidiInput {
public:
    std::string Name() const override { return "Keyboard"; }
    bool Open(THandler H) override
    {
        Handler = std::move(H);
        return true;
    }
    void Close() override { Handler = nullptr; }
    bool IsOpen() const override { return Handler != nullptr; }
    THandler Handler;
};

class TBackend : public TMidiBackend {
public:
    TLogOutput* Output = nullptr;
    TInput* Input = nullptr;
    std::vector<std::unique_ptr<TMidiOutput>> Outputs() override
    {
        auto o = std::make_unique<TLogOutput>();
        Output = o.get();
        std::vector<std::unique_ptr<TMidiOutput>> r;
        r.push_back(std::move(o));
        return r;
    }
    std::vector<std::unique_ptr<TMidiInput>> Inputs() override
    {
        auto i = std::make_unique<TInput>();
        Input = i.get();
        std::vector<std::unique_ptr<TMidiInput>> r;
        r.push_back(std::move(i));
        return r;
    }
};

// A plug-in host that knows one URI and logs the events handed to it.
class TFakePluginHost : public TPluginHost {
public:
    static constexpr intptr_t Known = 7;
    intptr_t Handle(const std::string& Uri) override { return Uri == "urn:test:synth" ? Known : 0; }
    bool ProcessEvent(intptr_t H, uint8_t S, uint8_t D1, uint8_t D2) override
    {
        if (H != Known) return false;
        std::lock_guard<std::mutex> lock(Lock);
        Events.push_back({S, D1, D2});
        return true;
    }
    std::vector<std::array<uint8_t, 3>> TakeOutput(intptr_t H) override
    {
        std::vector<std::array<uint8_t, 3>> taken;
        std::lock_guard<std::mutex> lock(Lock);
        if (H == Known) taken.swap(Output);
        return taken;
    }
    std::mutex Lock;
    std::vector<TMessage> Events;
    std::vector<std::array<uint8_t, 3>> Output; // what the plug-in sends out
};

const std::filesystem::path Folder = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "app" / "playback";

class PlaybackRouting : public ::testing::Test {
protected:
    PlaybackRouting()
    {
        std::filesystem::create_directories(Folder);
        std::filesystem::remove(Folder / "ProgramSetting.ini");
        // The VST list is read from and saved to the settings folder: this one.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) FOld = old;
        ::setenv("XDG_CONFIG_HOME", Folder.c_str(), 1);
        std::filesystem::remove_all(Folder / "Corvantide5");
        InitializeProgramSettings((Folder / "ProgramSetting.ini").string());
        Backend = new TBackend;
        Devices.AddBackend(std::unique_ptr<TMidiBackend>(Backend));
    }
    ~PlaybackRouting() override
    {
        Main.reset();
        DialogServices::Reset();
        SetPluginHost(nullptr);
        FinalizeProgramSettings();
        if (FOld)
            ::setenv("XDG_CONFIG_HOME", FOld->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    // The main window with one document open on a corpus score.
    TFFileEditor& Open()
    {
        const auto score = Folder / "Pitches.sfd";
        TCvScore s;
        s.LoadFromFile((CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml").string());
        s.SaveToFile(score.string());
        Main = std::make_unique<TFProgramModule>();
        std::string errors;
        EXPECT_EQ(OpenCommandLineFiles(*Main, {score.string()}, &Devices, errors), 1) << errors;
        return *Main->GetActiveEditor();
    }
    void Send(TFFileEditor& Editor, uint8_t S, uint8_t D1, uint8_t D2, int VST)
    {
        Editor.CvWindow().OnPlayShort(nullptr, S, D1, D2, VST, true);
    }

    TMidiDevices Devices;
    TBackend* Backend = nullptr;
    std::unique_ptr<TFProgramModule> Main;
    std::optional<std::string> FOld;
};

TEST_F(PlaybackRouting, APartsPlugInTakesItsMessagesTheOthersGoToTheOutput)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    TFakePluginHost host;
    SetPluginHost(&host);
    TFFileEditor& editor = Open();
    // The part names an entry of the VST list; its file name is the plug-in's URI.
    DialogServices::Reset();
    TCvVSTDescription* synth = DialogServices::VST().Add();
    synth->SetName("Test synth");
    synth->SetFileName("urn:test:synth");
    TCvVSTDescription* broken = DialogServices::VST().Add();
    broken->SetName("Broken");
    broken->SetFileName("urn:test:missing");
    TCvPart* part = editor.CvScore.GetPiece(0)->GetPart(0);
    const struct {
        const char* Name;
        intptr_t Handle;
        TCvVSTDescription* Windowed;             // the entry whose window the request made
    } cases[] = {{"urn:test:synth", 0, nullptr}, // a URI is no entry's name
                 {"Unknown", 0, nullptr},
                 {"Broken", 0, broken}, // not loadable: the window stays the entry's
                 {"test SYNTH", TFakePluginHost::Known, synth}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        part->SetVSTName(c.Name);
        editor.CvScore.UpdateVSTHandles();
        EXPECT_EQ(part->VSTHandle, c.Handle);
        if (c.Windowed) {
            ASSERT_NE(c.Windowed->Window, nullptr);
            EXPECT_FALSE(c.Windowed->Window->isVisible());
        }
    }
    EXPECT_EQ(synth->Window ? synth->Window->Entry() : nullptr, synth);
    ASSERT_FALSE(Main->MidiOutputOpen());
    Send(editor, 0x90, 60, 100, TFakePluginHost::Known);
    Send(editor, 0x91, 62, 90, 0);  // no plug-in: the output, opened on demand
    Send(editor, 0x92, 64, 80, 99); // a handle the host does not know
    EXPECT_EQ(host.Events, (std::vector<TMessage>{{0x90, 60, 100}}));
    EXPECT_TRUE(Main->MidiOutputOpen());
    EXPECT_EQ(Messages(*Backend->Output), (std::vector<TMessage>{{0x91, 62, 90}, {0x92, 64, 80}}));
    // Without a host every message goes to the output.
    SetPluginHost(nullptr);
    Send(editor, 0x90, 60, 0, TFakePluginHost::Known);
    EXPECT_EQ(Messages(*Backend->Output).back(), (TMessage{0x90, 60, 0}));
}

// What a plug-in sends out reaches the main output while its window exists,
// the output opened on first use.
TEST_F(PlaybackRouting, WhatAPlugInSendsOutGoesToTheMainOutput)
{
    TFakePluginHost host;
    SetPluginHost(&host);
    Main = std::make_unique<TFProgramModule>();
    Main->SetMidiDevices(&Devices);
    DialogServices::Reset();
    TCvVSTDescription* synth = DialogServices::VST().Add();
    synth->SetName("Test synth");
    synth->SetFileName("urn:test:synth");
    QPointer<TFVSTEditor> window = new TFVSTEditor;
    window->SetVST(synth);
    ASSERT_FALSE(Main->MidiOutputOpen());
    {
        std::lock_guard<std::mutex> lock(host.Lock);
        host.Output = {{0x90, 60, 100}, {0xB0, 7, 90}, {0x80, 60, 0}};
    }
    QElapsedTimer waited;
    waited.start();
    while (Backend->Output->Entries().size() < 3 && waited.elapsed() < 5000) QApplication::processEvents();
    EXPECT_TRUE(Main->MidiOutputOpen());
    EXPECT_EQ(Messages(*Backend->Output), (std::vector<TMessage>{{0x90, 60, 100}, {0xB0, 7, 90}, {0x80, 60, 0}}));
    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

// The end marker comes from the play thread, which Stop waits for: the stop
// must run later on the window thread, never on the thread that sent it.
TEST_F(PlaybackRouting, EndOfTrackStopsOnTheWindowThread)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    TFFileEditor& editor = Open();
    Main->APlayExecute();
    ASSERT_TRUE(Main->Playing());
    ASSERT_TRUE(editor.CvWindow().FPlay.FPlaying);
    std::thread player([&] { Send(editor, 0xFF, 0x2F, 0, 0); });
    player.join();
    EXPECT_TRUE(Main->Playing()); // nothing stopped on the sending thread
    // The end marker is no MIDI message: the device never sees 0xFF.
    for (const TMessage& m : Messages(*Backend->Output)) EXPECT_NE(m[0], 0xFF);
    QElapsedTimer clock;
    clock.start();
    while (Main->Playing() && clock.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(Main->Playing());
    EXPECT_FALSE(editor.CvWindow().FPlay.FPlaying);
    EXPECT_EQ(editor.CvWindow().CursorColor(), clYellow);
    EXPECT_FALSE(Main->MidiOutputOpen());
}

// A document whose tab was left while it plays: Stop stops it, and its end
// ends the main window's playing, so that Play plays again.
TEST_F(PlaybackRouting, StopAndTheEndReachADocumentWhoseTabWasLeft)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    TFFileEditor& editor = Open();
    const auto other = Folder / "Other.sfd";
    std::filesystem::copy_file(Folder / "Pitches.sfd", other, std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(Main->OpenFile(other.string(), false));
    TFFileEditor* second = Main->GetActiveEditor();
    ASSERT_NE(second, &editor);
    auto playFirstAndLeaveIt = [&] {
        Main->PCFiles->SetActivePage(editor.Sheet());
        Main->APlayExecute();
        ASSERT_TRUE(editor.CvWindow().FPlay.FPlaying);
        Main->PCFiles->SetActivePage(second->Sheet());
        ASSERT_EQ(Main->GetActiveEditor(), second);
    };
    playFirstAndLeaveIt();
    Main->AStopExecute();
    EXPECT_FALSE(editor.CvWindow().FPlay.FPlaying);
    EXPECT_FALSE(editor.Plays());
    EXPECT_FALSE(Main->MidiOutputOpen());

    playFirstAndLeaveIt();
    Send(editor, 0xFF, 0x2F, 0, 0);
    QElapsedTimer clock;
    clock.start();
    while (Main->Playing() && clock.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(Main->Playing());
    EXPECT_FALSE(editor.Plays());
    EXPECT_FALSE(Main->MidiOutputOpen());
    Main->APlayExecute();
    EXPECT_TRUE(second->CvWindow().FPlay.FPlaying);
    Main->AStopExecute();
    EXPECT_FALSE(second->CvWindow().FPlay.FPlaying);
}

// The main window's end stops what plays, also when no close query ran first.
TEST_F(PlaybackRouting, TheWindowsEndStopsPlayback)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    TFFileEditor& editor = Open();
    Main->APlayExecute();
    ASSERT_TRUE(Main->Playing());
    ASSERT_TRUE(editor.CvWindow().FPlay.FPlaying);
    Main->FormDestroy();
    EXPECT_FALSE(Main->Playing());
    EXPECT_FALSE(editor.CvWindow().FPlay.FPlaying);
    EXPECT_FALSE(Main->MidiOutputOpen());
}

// With the split window's second view active, Play plays there, Stop stops the
// view that plays though the other one took the focus, and closing the split
// window while it plays stops it first.
TEST_F(PlaybackRouting, PlayInTheSplitWindowsActiveView)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    TFFileEditor& editor = Open();
    editor.ToggleSecondView();
    ASSERT_NE(editor.SecondView(), nullptr);
    TCvWindow& split = editor.SecondView()->View();
    editor.CvScore.SetActiveWindow(&split);
    Main->APlayExecute();
    ASSERT_TRUE(Main->Playing());
    EXPECT_TRUE(split.FPlay.FPlaying);
    EXPECT_FALSE(editor.CvWindow().FPlay.FPlaying);
    EXPECT_EQ(split.CursorColor(), static_cast<TColor>(0xFF71FF));
    editor.CvScore.SetActiveWindow(&editor.CvWindow());
    Main->AStopExecute();
    EXPECT_FALSE(Main->Playing());
    EXPECT_FALSE(split.FPlay.FPlaying);
    EXPECT_EQ(split.CursorColor(), clYellow);
    // The end of the track stops the view that plays.
    editor.CvScore.SetActiveWindow(&split);
    Main->APlayExecute();
    ASSERT_TRUE(split.FPlay.FPlaying);
    editor.CvScore.SetActiveWindow(&editor.CvWindow());
    Send(editor, 0xFF, 0x2F, 0, 0);
    QElapsedTimer clock;
    clock.start();
    while (Main->Playing() && clock.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(split.FPlay.FPlaying);
    // Closing the second view while it plays.
    editor.CvScore.SetActiveWindow(&split);
    Main->APlayExecute();
    ASSERT_TRUE(split.FPlay.FPlaying);
    editor.ToggleSecondView();
    EXPECT_EQ(editor.SecondView(), nullptr);
    EXPECT_FALSE(Main->Playing());
    Main->APlayExecute();
    EXPECT_TRUE(editor.CvWindow().FPlay.FPlaying);
    Main->AStopExecute();
    EXPECT_FALSE(editor.CvWindow().FPlay.FPlaying);
}

// A document closed while its split window plays, by each way the user has:
// the close stops playback and releases the Piano palette's keys before the
// document goes (also one whose tab was left while it played), and nothing of
// its destruction reaches the palette. A note the play thread showed just
// before the close does not press a key again afterwards.
TEST_F(PlaybackRouting, ADocumentClosedWhileItsSplitWindowPlaysStopsBeforeItGoes)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    enum TRoute { rFileClose, rCloseButton, rMainWindowClose, rMainWindowGoes };
    const struct {
        const char* Name;
        TRoute Route;
        bool Modified, TabLeft; // TabLeft: another document's tab shown while it plays
    } rows[] = {
        {"File > Close", rFileClose, false, false},
        {"the document's close button, modified", rCloseButton, true, false},
        {"closing the main window", rMainWindowClose, false, false},
        {"closing the main window, modified, its tab left", rMainWindowClose, true, true},
        {"closing the main window, its tab left", rMainWindowClose, false, true},
        {"the main window goes without its close question, its tab left", rMainWindowGoes, true, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        TFFileEditor* editor = &Open();
        Main->show();
        Main->SetBoolSetting(psShowPianoNote, true);
        Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpPiano]);
        QPointer<TFPiano> piano = Main->Piano();
        ASSERT_NE(piano, nullptr);
        if (r.TabLeft) {
            const auto other = Folder / "Other.sfd";
            std::filesystem::copy_file(Folder / "Pitches.sfd", other,
                                       std::filesystem::copy_options::overwrite_existing);
            ASSERT_TRUE(Main->OpenFile(other.string(), false));
            Main->PCFiles->SetActivePage(editor->Sheet());
            ASSERT_EQ(Main->GetActiveEditor(), editor);
        }
        if (r.Modified) {
            editor->CvScore.InsertRest(64, nullptr, 0);
            ASSERT_TRUE(editor->Modified());
        }
        // The split window comes back with the next document once it was opened.
        if (!editor->SecondView()) editor->ToggleSecondView();
        ASSERT_NE(editor->SecondView(), nullptr);
        TCvWindow& split = editor->SecondView()->View();
        editor->CvScore.SetActiveWindow(&split);
        Main->APlayExecute();
        ASSERT_TRUE(split.FPlay.FPlaying);
        // The first note sounds; its show on the piano waits in the event queue.
        QElapsedTimer clock;
        clock.start();
        auto noteOn = [&] {
            for (const TMessage& m : Messages(*Backend->Output))
                if ((m[0] & 0xF0) == 0x90 && m[2] > 0) return true;
            return false;
        };
        while (!noteOn() && clock.elapsed() < 10000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(noteOn());
        if (r.TabLeft) Main->PCFiles->SetActivePage(Main->PCFiles->GetPage(1));

        // The Window menu's entry goes just before its document window: what
        // plays and shows then, and a key shown then that the document's
        // destruction must leave alone.
        bool destroyed = false, playedThen = false, keysDownThen = false;
        auto keysDown = [&](bool SkipMarked) {
            if (!piano) return false;
            for (int i = 0; i < TECMusicKeyboard::WhiteKeys; ++i) {
                if (SkipMarked && i == 30) continue;
                if (piano->MKKeyboard->WhiteState(i) == TECMusicKeyboard::ksSounding ||
                    piano->MKKeyboard->BlackState(i) == TECMusicKeyboard::ksSounding)
                    return true;
            }
            return false;
        };
        QObject::connect(editor->FWindowMenuItem, &QObject::destroyed, [&] {
            destroyed = true;
            playedThen = split.FPlay.FPlaying || editor->Plays();
            keysDownThen = keysDown(false);
            if (piano)
                piano->MKKeyboard->PressKey(TECMusicKeyboard::KeyOctave(30), TECMusicKeyboard::KeyStep(30), false);
        });
        TModalAnswers answers;
        if (r.Modified && r.Route != rMainWindowGoes)
            answers.Add([](QWidget* Modal) { static_cast<QDialog*>(Modal)->done(TFMessageBlock::mrNo); });
        switch (r.Route) {
        case rFileClose: Main->Action("AClose")->Execute(); break;
        case rCloseButton:
            editor->CBClose->Click();
            QApplication::processEvents();
            break;
        case rMainWindowClose: Main->close(); break;
        case rMainWindowGoes: Main.reset(); break;
        }
        if (r.Route == rMainWindowClose && !destroyed) {
            // An unmodified document stays until the window itself goes.
            EXPECT_FALSE(editor->Plays());
            EXPECT_FALSE(keysDown(false));
            Main.reset();
        }
        EXPECT_TRUE(destroyed);
        EXPECT_FALSE(playedThen);
        EXPECT_FALSE(keysDownThen);
        if (piano) {
            // The key shown as the document went is still shown: its
            // destruction told the palette nothing.
            EXPECT_EQ(piano->MKKeyboard->WhiteState(30), TECMusicKeyboard::ksSounding);
            QApplication::processEvents();
            EXPECT_FALSE(keysDown(true));
            EXPECT_FALSE(Main->Playing());
        }
        Main.reset();
    }
}

// A document window that goes while its split window plays, with no close
// before it: its destruction ends playback and tells no one, so a key the
// Piano palette shows stays shown.
TEST_F(PlaybackRouting, ADocumentWindowDestroyedWhileItPlaysTellsNoOne)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    Open();
    Main->show();
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpPiano]);
    TFPiano* piano = Main->Piano();
    ASSERT_NE(piano, nullptr);
    auto* editor = new TFFileEditor;
    editor->SetFileName((Folder / "Pitches.sfd").string());
    if (!editor->SecondView()) editor->ToggleSecondView();
    ASSERT_NE(editor->SecondView(), nullptr);
    TCvWindow& split = editor->SecondView()->View();
    editor->CvScore.SetActiveWindow(&split);
    editor->StartPlaying();
    ASSERT_TRUE(split.FPlay.FPlaying);
    ASSERT_TRUE(editor->Plays());
    piano->MKKeyboard->PressKey(TECMusicKeyboard::KeyOctave(30), TECMusicKeyboard::KeyStep(30), false);
    delete editor;
    EXPECT_EQ(piano->MKKeyboard->WhiteState(30), TECMusicKeyboard::ksSounding);
    QApplication::processEvents();
    EXPECT_EQ(piano->MKKeyboard->WhiteState(30), TECMusicKeyboard::ksSounding);
}

// Settings may change the devices: playback stops before the dialog shows.
TEST_F(PlaybackRouting, SettingsStopPlaybackFirst)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    TFFileEditor& editor = Open();
    Main->APlayExecute();
    ASSERT_TRUE(Main->Playing());
    bool playingWhenShown = true;
    TModalAnswers answers;
    answers.Add([&](QWidget* Modal) {
        playingWhenShown = Main->Playing() || editor.CvWindow().FPlay.FPlaying;
        static_cast<QDialog*>(Modal)->reject();
    });
    Main->ASettingsExecute();
    EXPECT_EQ(answers.Seen, 1);
    EXPECT_FALSE(playingWhenShown);
    EXPECT_FALSE(Main->Playing());
}

// Keys of the MIDI keyboard while recording: none during the count-in, a
// velocity of 0 ends a key like a note-off, and the echo follows "PlayMIDI"
// and the part's transposition.
TEST_F(PlaybackRouting, KeyboardKeysAreQueuedAndEchoed)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    TFFileEditor& editor = Open();
    TCvWindow& view = editor.CvWindow();
    const int shift = view.PartTransposition();
    // Real-time recording begins with a count-in measure.
    Main->SetBoolSetting(psRecordRealTime, true);
    Main->ARecordExecute();
    ASSERT_TRUE(Main->Recording());
    ASSERT_NE(Backend->Input->Handler, nullptr);
    QElapsedTimer clock;
    clock.start();
    while (!view.IsRecordCountIn() && clock.elapsed() < 30000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(view.IsRecordCountIn());
    Backend->Output->Clear();
    const uint8_t on[3] = {0x90, 60, 100};
    Backend->Input->Handler(on, 3);
    EXPECT_TRUE(Messages(*Backend->Output).empty());
    Main->AStopExecute();

    // Step recording: no count-in.
    Main->SetBoolSetting(psRecordRealTime, false);
    const struct {
        const char* Case;
        bool PlayMidi;
        std::vector<std::array<uint8_t, 3>> Played;
        std::vector<TMessage> Echo;
    } cases[] = {
        {"velocity 0 ends the key",
         true,
         {{0x90, 60, 100}, {0x90, 60, 0}},
         {{0x90, 60 + shift, 100}, {0x80, 60 + shift, 0}}},
        {"a release with no press goes out as it came, transposed", true, {{0x80, 61, 40}}, {{0x80, 61 + shift, 40}}},
        {"a controller of value 0 is no release", true, {{0x90, 62, 90}, {0xB0, 62, 0}}, {{0x90, 62 + shift, 90}}},
        {"no echo without PlayMIDI", false, {{0x90, 60, 100}, {0x80, 60, 0}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        Main->SetBoolSetting(psPlayMIDI, c.PlayMidi);
        Main->ARecordExecute();
        ASSERT_TRUE(Main->Recording());
        Backend->Output->Clear();
        for (const auto& m : c.Played) Backend->Input->Handler(m.data(), 3);
        std::vector<TMessage> echo;
        for (const TMessage& m : Messages(*Backend->Output))
            if ((m[0] & 0xF0) == 0x80 || (m[0] & 0xF0) == 0x90) echo.push_back(m);
        EXPECT_EQ(echo, c.Echo);
        Main->AStopExecute();
    }
}

// Preview notes open the output; the keyboard timer closes it 3 s after the
// last note that keeps it, unless a note still sounds or the score plays.
TEST_F(PlaybackRouting, TheKeyboardTimerClosesTheOutputAfterThePreviewNotes)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    Open();
    QTimer& timer = *Main->TKeyboard;
    EXPECT_EQ(timer.interval(), 3000);
    EXPECT_FALSE(timer.isActive());
    Main->PlayPreviewNote(3, 64, 70, true, 128 * 60); // sounds a minute
    EXPECT_EQ(Messages(*Backend->Output), (std::vector<TMessage>{{0x83, 64, 70}, {0x93, 64, 70}}));
    EXPECT_TRUE(timer.isActive());
    Main->TKeyboardTimer(); // the note still sounds: the output stays
    EXPECT_TRUE(Main->MidiOutputOpen());
    EXPECT_FALSE(timer.isActive());
    // Program end: the sounding note is switched off before the output closes.
    const int closes = Backend->Output->Closes;
    Main->FormDestroy();
    EXPECT_EQ(Messages(*Backend->Output).back(), (TMessage{0x83, 64, 64}));
    EXPECT_EQ(Backend->Output->Closes, closes + 1);
    EXPECT_TRUE(Main->PreviewNotes().Queue().empty());
    Main.reset();

    Open();
    QTimer& again = *Main->TKeyboard;
    Main->PlayPreviewNote(0, 60, 64, true, 1);
    Main->PreviewNotes().WaitForThread();
    EXPECT_EQ(Messages(*Backend->Output).back(), (TMessage{0x80, 60, 64}));
    // A later note that does not keep the timer stops it; the output stays open.
    Main->PlayPreviewNote(0, 62, 64, false, 1);
    Main->PreviewNotes().WaitForThread();
    EXPECT_FALSE(again.isActive());
    EXPECT_TRUE(Main->MidiOutputOpen());
    // While the score plays the timer leaves the output open.
    Main->PlayPreviewNote(0, 62, 64, true, 1);
    Main->PreviewNotes().WaitForThread();
    Main->APlayExecute();
    Main->TKeyboardTimer();
    EXPECT_TRUE(Main->MidiOutputOpen());
    Main->AStopExecute();
    EXPECT_FALSE(Main->MidiOutputOpen());
    // 3 s after the last keeping note, with none sounding, it closes.
    Main->PlayPreviewNote(0, 62, 64, true, 1);
    Main->PreviewNotes().WaitForThread();
    EXPECT_TRUE(Main->MidiOutputOpen());
    Main->TKeyboardTimer();
    EXPECT_FALSE(Main->MidiOutputOpen());
}

// A note at the cursor: the part's transposition plus the offset, a program
// change first in modes 0 and 3, the keyboard timer kept in modes 2 and 3.
TEST_F(PlaybackRouting, ACursorNoteSoundsAsItsModeSays)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    TFFileEditor& editor = Open();
    const int key = editor.CvWindow().PartTransposition() + 62;
    const struct {
        int Mode;
        bool ProgramChange, KeepTimer;
    } cases[] = {{0, true, false}, {1, false, false}, {2, false, true}, {3, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mode);
        Main->TKeyboard->stop();
        Backend->Output->Clear();
        editor.PlayCursorNote(62, 128 * 60, c.Mode); // no note-off comes meanwhile
        std::vector<TMessage> sent = Messages(*Backend->Output);
        ASSERT_EQ(sent.size(), c.ProgramChange ? 3u : 2u);
        if (c.ProgramChange) EXPECT_EQ(sent[0][0], 0xC0);
        EXPECT_EQ(sent[sent.size() - 2], (TMessage{0x80, key, 64}));
        EXPECT_EQ(sent.back(), (TMessage{0x90, key, 64}));
        EXPECT_EQ(Main->TKeyboard->isActive(), c.KeepTimer);
    }
    // A second note within the 3 s starts the wait anew.
    Main->PlayPreviewNote(0, 60, 64, true, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    Main->PlayPreviewNote(0, 62, 64, true, 1);
    EXPECT_GT(Main->TKeyboard->remainingTime(), 2400); // not restarted: 2000 at most
}

// Stop puts back the palette page that was active before Play or Record.
TEST_F(PlaybackRouting, StopReturnsToThePalettePageOfTheStart)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    Open();
    TECPageControl& tools = *Main->PCTools;
    TECTabSheet* notes = Main->ToolSheets[TFProgramModule::tpNotes];
    TECTabSheet* other = Main->ToolSheets[TFProgramModule::tpSymbols];
    for (const bool record : {false, true}) {
        SCOPED_TRACE(record ? "record" : "play");
        tools.SetActivePage(notes);
        if (record)
            Main->ARecordExecute();
        else
            Main->APlayExecute();
        ASSERT_TRUE(record ? Main->Recording() : Main->Playing());
        EXPECT_TRUE(Main->MenuItem(record ? "MIRecording" : "MIPlaying")->Checked());
        tools.SetActivePage(other);
        Main->AStopExecute();
        EXPECT_EQ(tools.ActivePage(), notes);
        EXPECT_FALSE(Main->MenuItem(record ? "MIRecording" : "MIPlaying")->Checked());
        EXPECT_EQ(Backend->Input->Handler, nullptr); // the input is closed
    }
}

} // namespace

void SendPlayShortFromThread(TFFileEditor& Editor, uint8_t Status, uint8_t Data1, uint8_t Data2)
{
    std::thread player([&] { Editor.CvWindow().OnPlayShort(nullptr, Status, Data1, Data2, 0, true); });
    player.join();
}

std::unique_ptr<TMidiBackend> NewLogMidiBackend() { return std::make_unique<TBackend>(); }

namespace {

// Play with the cursor after the last note starts from the beginning, so the
// music sounds instead of nothing.
TEST_F(PlaybackRouting, PlayAfterTheLastNoteStartsFromTheBeginning)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    TFFileEditor& editor = Open();
    TCvWindow& view = editor.CvWindow();
    view.CursorScoreEnd(false); // on the last note of the last measure
    ASSERT_GT(view.FCursorMeasure, 0);
    view.FCursorTime = 4 * 512; // past its end
    Main->APlayExecute();
    ASSERT_TRUE(Main->Playing());
    EXPECT_EQ(view.FCursorMeasure, 0);
    EXPECT_EQ(view.FCursorTime, 0);
    // A note sounds.
    auto noteOn = [this] {
        for (const TMessage& m : Messages(*Backend->Output))
            if ((m[0] & 0xF0) == 0x90 && m[2] > 0) return true;
        return false;
    };
    QElapsedTimer clock;
    clock.start();
    while (!noteOn() && clock.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(noteOn());
    Main->AStopExecute();
    // From a note in the middle the cursor stays where it is.
    view.SetCursorPieceMeasure(0, 1, 0, false);
    Main->APlayExecute();
    EXPECT_EQ(view.FCursorMeasure, 1);
    Main->AStopExecute();
}

// Each recording step takes the main window's text style before it enters
// what was played.
TEST_F(PlaybackRouting, TheRecordingStepTakesTheTextStyle)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    TFFileEditor& editor = Open();
    Main->SetBoolSetting(psRecordRealTime, false);
    Main->ARecordExecute();
    ASSERT_TRUE(Main->Recording());
    Main->SetStrSetting(psTextFontName, "Liberation Serif");
    Main->SetIntSetting(psTextFontSize, 19);
    ASSERT_NE(editor.CvScore.TextFontName, "Liberation Serif");
    QElapsedTimer clock;
    clock.start();
    while (editor.CvScore.TextFontName != "Liberation Serif" && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(editor.CvScore.TextFontName, "Liberation Serif");
    EXPECT_EQ(editor.CvScore.TextFontSize, 19);
    Main->AStopExecute();
}

} // namespace

} // namespace PlaybackRoutingTestCases
