/*
 * Fills the MIDI device lists and plays a test score through the main window's output.
 * TMidiOutputTest::Start loads the score and ties a hidden view's events to ShortMessage,
 * LongMessage and PlayEnd, which pass the data to the device, watch for the end-of-track mark and
 * close the output. The messages arrive on the play thread, so TTestHost and StopLater queue their
 * work to the window thread. StartTest wraps this for a settings page and its two buttons.
 */
#include "services/MidiDeviceTest.h"
#include "controls/ECFormLanguage.h"
#include "platform/qt/midi/DesktopMidi.h"
#include "services/Failures.h"

#include "platform/Midi.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"
#include "services/MessageBlock.h"
#include "services/ProgramServices.h"

#include <QComboBox>
#include <QMetaObject>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include <vector>

namespace MidiDeviceChoice {

void FillDeviceList(QComboBox* Box, bool Input)
{
    // Cleared before the check below, so without the services the list is left empty instead of
    // showing old names.
    Box->clear();
    TProgramServices* main = ProgramServices();
    if (!main) return;
    // The built-in synthesizer is the program's own: its name shows in the
    // interface language (the choice is the list's position).
    for (const std::string& name : main->MidiDeviceNames(Input))
        Box->addItem(
            QString::fromStdString(name == BuiltInSynthName ? TECFormLanguage::FormMessage("MidiDevices", 0) : name));
    Box->setCurrentIndex(main->MidiDevice(Input));
}

std::string VolumeControlProgram()
{
    // The desktop's mixer windows, the first one installed.
    for (const char* program : {"pavucontrol", "pwvucontrol"}) {
        const QString path = QStandardPaths::findExecutable(program);
        if (!path.isEmpty()) return path.toStdString();
    }
    return {};
}

std::function<bool(const std::string&)> StartProgram = [](const std::string& Program) {
    return QProcess::startDetached(QString::fromStdString(Program), {});
};

void StartTest(std::unique_ptr<TMidiOutputTest>& Test, const std::function<void()>& OnEnd, const std::string& File,
               QWidget* TestButton, QWidget* StopButton, const std::string& Caption)
{
    StopButton->show();
    TestButton->hide();
    const auto start = [&] {
        // An existing test is used again with the score it has loaded; OnEnd is taken just when
        // the test is made.
        if (!Test) Test = std::make_unique<TMidiOutputTest>(OnEnd);
        Test->Start(File);
    };
    if (!Failures::Reporting(start, Caption, File)) {
        TestButton->show();
        StopButton->hide();
    }
}

} // namespace MidiDeviceChoice

namespace {

// The test view shows nothing; it only brings the play thread's posted calls
// to the window thread.
class TTestHost : public TCvHiddenHost {
public:
    TTestHost(QObject* Context, std::function<TCvWindow*()> View) : FContext(Context), FView(std::move(View)) {}
    void PostedCallsWaiting() override
    {
        // Queued with FContext as receiver, the call runs in that object's thread and is dropped
        // if the object is destroyed first.
        QMetaObject::invokeMethod(
            FContext,
            [view = FView] {
                // The view is asked for when the call runs, not when it was queued, so one freed
                // in between comes back as null.
                if (TCvWindow* v = view()) v->ProcessPosted();
            },
            Qt::QueuedConnection);
    }

private:
    QObject* FContext;
    std::function<TCvWindow*()> FView;
};

// In a MIDI file 0xFF begins a meta event and the type 0x2F marks the end of the track.
bool IsEndOfTrack(uint8_t Status, uint8_t Data1) { return Status == 0xFF && Data1 == 0x2F; }

} // namespace

TMidiOutputTest::TMidiOutputTest(std::function<void()> OnEnd) : FOnEnd(std::move(OnEnd)) {}

TMidiOutputTest::~TMidiOutputTest()
{
    // Stop comes first, while the handlers are still set, because the play thread calls them until
    // it has ended. The view then lets go of the score and is freed before it, as it was given a
    // plain pointer to it.
    if (FView) {
        FView->Stop();
        FView->OnPlayShort = nullptr;
        FView->OnPlayLong = nullptr;
        FView->OnStopPlay = nullptr;
        FView->SetScore(nullptr);
        FView.reset();
    }
    FScore.reset();
}

void TMidiOutputTest::Start(const std::string& File)
{
    if (!FView) {
        // The score stays local until it is read. If LoadFromFile throws, FView is still null and
        // the next Start loads again.
        auto score = std::make_unique<TCvScore>();
        score->LoadFromFile(File);
        FScore = std::move(score);
        FView = std::make_unique<TCvWindow>();
        FView->FStyle = wsRealTime;
        FHost = std::make_unique<TTestHost>(&FContext, [this] { return FView.get(); });
        FView->SetHost(FHost.get());
        FView->SetScore(FScore.get());
        FView->OnPlayShort = [this](TObject*, uint8_t Status, uint8_t Data1, uint8_t Data2, int, bool) {
            ShortMessage(Status, Data1, Data2);
        };
        FView->OnPlayLong = [this](TObject*, const void* Bytes, uint16_t Length, int) { LongMessage(Bytes, Length); };
        FView->OnStopPlay = [this](TObject*) { PlayEnd(); };
    }
    // Stopping and rewinding first makes a Start during playback begin again from the top.
    FView->Stop();
    FView->GotoBegin();
    FView->Play();
}

void TMidiOutputTest::Stop()
{
    if (FView) FView->Stop();
}

bool TMidiOutputTest::Playing() const { return FView && FView->FPlay.FPlaying; }

void TMidiOutputTest::ShortMessage(uint8_t Status, uint8_t Data1, uint8_t Data2)
{
    // The end-of-track mark is no MIDI message (0xFF resets a device): it ends the test.
    if (IsEndOfTrack(Status, Data1)) {
        StopLater();
        return;
    }
    if (TProgramServices* main = ProgramServices()) main->SendMidiShort(Status, Data1, Data2);
}

void TMidiOutputTest::LongMessage(const void* Bytes, uint16_t Length)
{
    const auto* bytes = static_cast<const uint8_t*>(Bytes);
    // The length is checked first so that bytes[1] exists; a message FF 2F 00 ends the test and is
    // not sent.
    if (Length > 1 && IsEndOfTrack(bytes[0], bytes[1])) {
        StopLater();
        return;
    }
    TProgramServices* main = ProgramServices();
    // The device is asked for after the output has opened; when it cannot be opened, the message
    // is dropped.
    if (main && main->OpenMidiOutput())
        if (TMidiOutput* output = main->MidiOutputDevice()) output->SendLong(bytes, Length);
}

void TMidiOutputTest::PlayEnd()
{
    if (TProgramServices* main = ProgramServices()) main->CloseMidiOutput();
    if (FOnEnd) FOnEnd();
}

void TMidiOutputTest::StopLater()
{
    // From the play thread: Stop waits for that thread, so the window thread stops.
    TCvWindow* view = FView.get();
    // The plain view pointer holds because the view is freed in the destructor alone, and a call
    // still queued goes with FContext.
    QMetaObject::invokeMethod(
        &FContext,
        [view] {
            if (view) view->Stop();
        },
        Qt::QueuedConnection);
}
