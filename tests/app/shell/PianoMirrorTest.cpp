// Played notes shown on the Piano palette's keyboard: the key of each MIDI
// key, pressed and released as the messages say, only while the palette
// shows and "ShowPianoNote" is on; from the play thread through the window thread.
#include "controls/ECPageControl.h"
#include "palettes/ECMusicKeyboard.h"
#include "palettes/Piano.h"
#include "platform/Midi.h"
#include "score/model/Score.h"
#include "services/ProgramSettings.h"
#include "shell/CommandLine.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"
#include "TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <filesystem>

// From PlaybackRoutingTest.cpp: a short message through the document's view
// from a thread of its own, and a MIDI backend whose one output logs.
namespace PlaybackRoutingTestCases {
void SendPlayShortFromThread(TFFileEditor& Editor, uint8_t Status, uint8_t Data1, uint8_t Data2);
std::unique_ptr<TMidiBackend> NewLogMidiBackend();
} // namespace PlaybackRoutingTestCases

namespace PianoMirrorTestCases {

using PlaybackRoutingTestCases::NewLogMidiBackend;
using PlaybackRoutingTestCases::SendPlayShortFromThread;

namespace {

TEST(PianoKeys, EachMidiKeyHasItsLetterAndBlackKey)
{
    using K = TFProgramModule::TPianoKey;
    const struct {
        int Key;
        K Expected;
    } cases[] = {{60, {5, 0, false}}, {61, {5, 0, true}},  {63, {5, 1, true}},   {64, {5, 2, false}},
                 {65, {5, 3, false}}, {66, {5, 3, true}},  {68, {5, 4, true}},   {70, {5, 5, true}},
                 {71, {5, 6, false}}, {21, {1, 5, false}}, {127, {10, 4, false}}};
    for (const auto& c : cases) EXPECT_EQ(TFProgramModule::PianoKeyOf(c.Key), c.Expected) << c.Key;
}

const std::filesystem::path Folder = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "app" / "pianomirror";

class PianoMirror : public ::testing::Test {
protected:
    PianoMirror()
    {
        std::filesystem::create_directories(Folder);
        std::filesystem::remove(Folder / "ProgramSetting.ini");
        InitializeProgramSettings((Folder / "ProgramSetting.ini").string());
        Main = std::make_unique<TFProgramModule>();
    }
    ~PianoMirror() override
    {
        Main.reset();
        FinalizeProgramSettings();
    }
    TECMusicKeyboard& Keys() { return *Main->Piano()->MKKeyboard; }
    // The state of the key that MIDI key Key shows on.
    uint8_t State(int Key)
    {
        const TFProgramModule::TPianoKey k = TFProgramModule::PianoKeyOf(Key);
        const int index = 7 * k.Octave + k.Letter - 12;
        return k.Black ? Keys().BlackState(index) : Keys().WhiteState(index);
    }
    std::unique_ptr<TFProgramModule> Main;
};

TEST_F(PianoMirror, NotesPressAndReleaseKeysWhileThePianoShows)
{
    ASSERT_NE(Main->Piano(), nullptr);
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpPiano]);
    const uint8_t sounding = TECMusicKeyboard::ksSounding, normal = TECMusicKeyboard::ksNormal;
    Main->ShowMidiOnPalettes(0x93, 61, 90);
    Main->ShowMidiOnPalettes(0x90, 64, 90);
    EXPECT_EQ(State(61), sounding);
    EXPECT_EQ(State(64), sounding);
    EXPECT_EQ(State(60), normal); // the white key left of C sharp
    Main->ShowMidiOnPalettes(0x83, 61, 0);
    Main->ShowMidiOnPalettes(0x90, 64, 0); // velocity 0 ends the note
    EXPECT_EQ(State(61), normal);
    EXPECT_EQ(State(64), normal);

    // Not shown: "ShowPianoNote" off, or another page active with the form hidden.
    Main->SetBoolSetting(psShowPianoNote, false);
    Main->ShowMidiOnPalettes(0x90, 62, 90);
    EXPECT_EQ(State(62), normal);
    Main->SetBoolSetting(psShowPianoNote, true);
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpNotes]);
    Main->ShowMidiOnPalettes(0x90, 62, 90);
    EXPECT_EQ(State(62), normal);

    // The end of the track releases every key, whatever the setting.
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpPiano]);
    Main->ShowMidiOnPalettes(0x90, 62, 90);
    Main->ShowMidiOnPalettes(0x90, 67, 90);
    Main->SetBoolSetting(psShowPianoNote, false);
    Main->ShowMidiOnPalettes(255, 47, 0);
    EXPECT_EQ(State(62), normal);
    EXPECT_EQ(State(67), normal);
}

// The play thread's notes reach the keyboard later, on the window thread;
// Stop releases what still sounds.
TEST_F(PianoMirror, PlayedNotesArriveOnTheWindowThread)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    const auto score = Folder / "Pitches.sfd";
    TCvScore s;
    s.LoadFromFile((CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml").string());
    s.SaveToFile(score.string());
    TMidiDevices devices;
    devices.AddBackend(NewLogMidiBackend());
    std::string errors;
    ASSERT_EQ(OpenCommandLineFiles(*Main, {score.string()}, &devices, errors), 1) << errors;
    TFFileEditor& editor = *Main->GetActiveEditor();
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpPiano]);
    SendPlayShortFromThread(editor, 0x90, 72, 100);
    EXPECT_EQ(State(72), TECMusicKeyboard::ksNormal); // not on the sending thread
    QElapsedTimer clock;
    clock.start();
    while (State(72) != TECMusicKeyboard::ksSounding && clock.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(State(72), TECMusicKeyboard::ksSounding);
    Main->APlayExecute();
    Main->AStopExecute();
    EXPECT_EQ(State(72), TECMusicKeyboard::ksNormal);
}

} // namespace

} // namespace PianoMirrorTestCases
