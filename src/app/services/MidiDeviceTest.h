#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QWidget;
class TMidiOutputTest;
class TCvScore;
class TCvWindow;
class TCvWindowHost;

// The device page of the settings dialogs: the MIDI device lists of the main
// window, the desktop's volume control and a test score played through the
// main window's output.
namespace MidiDeviceChoice {

// Fills Box with the names of the main window's input (Input) or output
// devices and selects the one in use.
void FillDeviceList(QComboBox* Box, bool Input);
// The desktop's volume control program (its full path); empty when none is installed.
std::string VolumeControlProgram();
// Starts a program detached from this one; false when it cannot be started.
// Tests put their own function here.
extern std::function<bool(const std::string& Program)> StartProgram;
// The Test button of a device page: Stop takes its place and Test (made with
// OnEnd when there is none yet) plays File; a file that cannot be read gives
// Test back and shows the reader's message under Caption.
void StartTest(std::unique_ptr<TMidiOutputTest>& Test, const std::function<void()>& OnEnd, const std::string& File,
               QWidget* TestButton, QWidget* StopButton, const std::string& Caption);

} // namespace MidiDeviceChoice

// The output test: a score of its own, loaded from a file, played from its
// beginning by a real-time view through the main window's MIDI output. The
// view's messages come on the play thread; its end comes on the window
// thread, where OnEnd runs after the output is closed.
class TMidiOutputTest {
public:
    explicit TMidiOutputTest(std::function<void()> OnEnd);
    // Stops the view and frees it, then the score.
    ~TMidiOutputTest();
    TMidiOutputTest(const TMidiOutputTest&) = delete;
    TMidiOutputTest& operator=(const TMidiOutputTest&) = delete;

    // Plays File from the beginning; the first call loads it (raises what the
    // file's reader raises, and the next call tries again).
    void Start(const std::string& File);
    void Stop();
    bool Playing() const;
    TCvScore* Score() const { return FScore.get(); }
    TCvWindow* View() const { return FView.get(); }

    // The view's events: a short message and a long one (both opening the
    // main window's output when it is closed), and the end of playback.
    void ShortMessage(uint8_t Status, uint8_t Data1, uint8_t Data2);
    void LongMessage(const void* Bytes, uint16_t Length);
    void PlayEnd();

private:
    // The end-of-track mark stops the view, from the window thread.
    void StopLater();

    std::function<void()> FOnEnd;
    QObject FContext; // queued calls go with the test
    std::unique_ptr<TCvWindowHost> FHost;
    std::unique_ptr<TCvScore> FScore;
    std::unique_ptr<TCvWindow> FView;
};
