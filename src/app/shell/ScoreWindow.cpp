/*
 * Joins a score, its view, the editor strips and the MIDI devices in one window and runs playback
 * and recording between them. The view's MIDI events and the input device's keys may arrive on
 * other threads, where the handlers send to the output, hand keys to the recorder or set atomic
 * flags. A 10 ms timer then does the rest in the GUI thread: posted work, the stop itself, the
 * cursor and the entry of recorded notes. Starting a run and changing a device both go through
 * AStopExecute first, so the shared pointers change while nothing runs.
 */
#include "shell/ScoreWindow.h"

#include "libraries/Chord.h"
#include "platform/Midi.h"
#include "score/play/RecordInput.h"
#include "score/ui/PlayBackEditor.h"
#include "score/ui/QtCvWindow.h"
#include "score/ui/QtLaneStrip.h"
#include "score/ui/VelocityEditor.h"

#include <QActionGroup>
#include <QFileInfo>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>

TScoreWindow::TScoreWindow(const std::string& FileName, TMidiDevices* Devices,
                           const std::function<void(TCvScore&)>& Prepare)
    : FViewWindow(new TQtCvWindow(this)),
      FDevices(Devices),
      FPlayTimer(new QTimer(this))
{
    if (FDevices && FDevices->OutputCount() > 0) FMidiOutput = FDevices->Output(0);
    if (FDevices && FDevices->InputCount() > 0) FMidiInput = FDevices->Input(0);
    // Chord symbols are named by the chord library.
    FScore.GetChordText = Chord::ChordTextEvent();
    if (Prepare) Prepare(FScore);
    if (!FileName.empty()) FScore.LoadFromFile(FileName); // no file: a new score that Prepare made
    setWindowTitle(QFileInfo(QString::fromStdString(FileName)).fileName());
    // The view over the editor strips.
    auto* panel = new QWidget(this);
    FEditorPanel = new QVBoxLayout(panel);
    FEditorPanel->setContentsMargins(0, 0, 0, 0);
    FEditorPanel->setSpacing(0);
    // Stretch 1 gives the view the height left over; strips added later by ToggleStrip have a
    // fixed height and stand below it.
    FEditorPanel->addWidget(FViewWindow, 1);
    setCentralWidget(panel);
    TCvWindow& view = FViewWindow->View();
    view.SetScore(&FScore);
    FScore.OnRecalculate = [this](TObject*) { RefreshStrips(); };
    // A move within one voice only scrolls the strips. They are filled anew when part, staff or
    // voice differ from FStripVoice, where RefreshStrips keeps the last three values.
    view.OnActiveChanged = [this](TObject*) {
        const TCvWindow& v = FViewWindow->View();
        if (v.FCursorPart != FStripVoice[0] || v.FCursorStaff != FStripVoice[1] || v.FCursorVoice != FStripVoice[2])
            RefreshStrips();
        StripsFollowCursor();
    };
    view.OnSelectedChanged = [this](TObject*) {
        for (TQtLaneStrip* strip : {FVelocityStrip, FPlaybackStrip})
            if (strip) strip->Strip().SyncSelection();
    };
    view.OnPlayShort = [this](TObject*, uint8_t Status, uint8_t Data1, uint8_t Data2, int, bool) {
        CvWindowPlayShort(Status, Data1, Data2);
    };
    view.OnPlayLong = [this](TObject*, const void* Data, uint16_t Length, int) { CvWindowPlayLong(Data, Length); };
    // Just a flag, as this may come from a play thread: the next PlayTimerTick calls AStopExecute.
    view.OnStopPlay = [this](TObject*) { FStopPending = true; };

    QMenu* tools = menuBar()->addMenu("Tools");
    tools->addAction("Zoom In", this, [this] { AZoomInExecute(); });
    tools->addAction("Zoom Out", this, [this] { AZoomOutExecute(); });
    tools->addAction("Actual scale", this, [this] { AActualScaleExecute(); });
    QMenu* play = menuBar()->addMenu("Play");
    play->addAction("Play", QKeySequence(Qt::Key_F5), this, [this] { APlayExecute(); });
    play->addAction("Stop", QKeySequence(Qt::Key_F6), this, [this] { AStopExecute(); });
    FRepeat = play->addAction("Repeat", this, [this] { ARepeatExecute(); });
    FRepeat->setCheckable(true);
    play->addSeparator();
    play->addAction("Record", QKeySequence(Qt::Key_F7), this, [this] { ARecordExecute(); });
    FRecordRealTime = play->addAction("Real-time recording");
    FRecordRealTime->setCheckable(true);
    FRecordRealTime->setChecked(true);
    FRecordMetronome = play->addAction("Metronome");
    FRecordMetronome->setCheckable(true);
    FRecordMetronome->setChecked(true);
    play->addSeparator();
    // Both menus are filled after the devices are chosen above, because each entry's check mark
    // compares its device with FMidiOutput or FMidiInput.
    FillDeviceMenu(play->addMenu("MIDI Output"));
    FillInputMenu(play->addMenu("MIDI Input"));
    QMenu* editors = menuBar()->addMenu("Windows")->addMenu("Editors");
    FVelocityAction = editors->addAction("Voice note editor", this, [this] { ToggleVelocityStrip(); });
    FVelocityAction->setCheckable(true);
    FPlaybackAction = editors->addAction("Playback editor", this, [this] { TogglePlaybackStrip(); });
    FPlaybackAction->setCheckable(true);
    // The views' timer step: auto-scroll while dragging, the cursor's blink.
    auto* tick = new QTimer(this);
    connect(tick, &QTimer::timeout, this, [this] { FScore.TickWindows(); });
    tick->start(20);
    FPlayTimer->setInterval(10);
    connect(FPlayTimer, &QTimer::timeout, this, [this] { PlayTimerTick(); });
    resize(1000, 800);
}

// The callbacks are cleared first, so that nothing below can call RefreshStrips with a deleted
// strip. The view is a child widget and is deleted by the base class after FScore is gone, so it
// has to let go of the score here.
TScoreWindow::~TScoreWindow()
{
    FScore.OnRecalculate = nullptr;
    FViewWindow->View().OnActiveChanged = nullptr;
    FViewWindow->View().OnSelectedChanged = nullptr;
    // The strips point into the score's layout.
    delete FVelocityStrip;
    delete FPlaybackStrip;
    FViewWindow->View().Stop();
    // The view goes before the score it shows.
    FViewWindow->View().SetScore(nullptr);
}

// Steps by 25 while the zoom is below 900: 875 goes to 900, and 900 stays.
void TScoreWindow::AZoomInExecute()
{
    TCvWindow& view = FViewWindow->View();
    if (view.Zoom() < 900) view.SetZoom(view.Zoom() + 25);
}

void TScoreWindow::AZoomOutExecute()
{
    TCvWindow& view = FViewWindow->View();
    if (view.Zoom() > 25) view.SetZoom(view.Zoom() - 25);
}

void TScoreWindow::AActualScaleExecute() { FViewWindow->View().SetZoom(100); }

void TScoreWindow::APlayExecute()
{
    TCvWindow& view = FViewWindow->View();
    AStopExecute();
    FStopPending = false;
    view.Play();
    view.FLoopPlay = FRepeat->isChecked();
    StartPlayTimer();
    view.SetCursorType(ctPiece);
}

// The options reach the view before Record starts. AStopExecute has closed the input device and
// dropped the old FRecordInput, so each recording begins with an empty one.
void TScoreWindow::ARecordExecute()
{
    TCvWindow& view = FViewWindow->View();
    AStopExecute();
    view.FLoopPlay = FRepeat->isChecked();
    view.SetRecordRealTime(FRecordRealTime->isChecked());
    view.SetRecordMetronome(FRecordMetronome->isChecked());
    FScore.FRecordTwoHands = true;
    view.Record();
    // Must exist before the device opens, since MidiInputMessage can run on the device's thread at
    // once and drops keys while it is null.
    FRecordInput = std::make_unique<TCvRecordInput>(view);
    if (FMidiInput && !FMidiInput->IsOpen())
        FMidiInput->Open([this](const uint8_t* Data, size_t Count) { MidiInputMessage(Data, Count); });
    StartPlayTimer();
}

// Takes note-off and note-on messages of three bytes or more, on each channel: 0x93 & 0xF0 is 0x90
// and passes, a controller such as 0xB0 is dropped. A key pressed during the count-in is neither
// recorded nor echoed.
void TScoreWindow::MidiInputMessage(const uint8_t* Data, size_t Count)
{
    if (Count < 3 || !FRecordInput) return;
    const uint8_t kind = Data[0] & 0xF0;
    if (kind != 0x80 && kind != 0x90) return;
    if (FViewWindow->View().IsRecordCountIn()) return;
    FRecordInput->MidiInput(Data[0], Data[1], Data[2]);
    if (OpenMidiOutput()) FMidiOutput.load()->SendShort(Data[0], Data[1], Data[2]);
}

void TScoreWindow::FillInputMenu(QMenu* Menu)
{
    FInputGroup = new QActionGroup(this);
    const int count = FDevices ? FDevices->InputCount() : 0;
    for (int i = 0; i < count; ++i) {
        QAction* action = Menu->addAction(QString::fromStdString(FDevices->Input(i)->Name()));
        action->setCheckable(true);
        action->setChecked(FDevices->Input(i) == FMidiInput);
        FInputGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, i] { SelectMidiInput(i); });
    }
    Menu->setEnabled(count > 0);
}

// An index outside the list changes nothing, and choosing the device in use again returns before
// the stop, so a recording goes on.
void TScoreWindow::SelectMidiInput(int Index)
{
    if (!FDevices || Index < 0 || Index >= FDevices->InputCount()) return;
    TMidiInput* chosen = FDevices->Input(Index);
    if (chosen == FMidiInput) return;
    AStopExecute(); // closes the old device
    FMidiInput = chosen;
    const auto actions = FInputGroup->actions();
    // Keeps the menu right when the call did not come from it. setChecked emits no triggered
    // signal, so this does not call back here.
    if (Index < actions.size()) actions[Index]->setChecked(true);
}

// Flags left by an earlier run would make the first tick stop the new one, so they are cleared
// before the timer starts.
void TScoreWindow::StartPlayTimer()
{
    FStopPending = false;
    FRecordEnded = false;
    FPlayTimer->start();
}

void TScoreWindow::FillDeviceMenu(QMenu* Menu)
{
    FOutputGroup = new QActionGroup(this);
    const int count = FDevices ? FDevices->OutputCount() : 0;
    for (int i = 0; i < count; ++i) {
        QAction* action = Menu->addAction(QString::fromStdString(FDevices->Output(i)->Name()));
        action->setCheckable(true);
        action->setChecked(FDevices->Output(i) == FMidiOutput.load());
        FOutputGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, i] { SelectMidiOutput(i); });
    }
    Menu->setEnabled(count > 0);
}

void TScoreWindow::SelectMidiOutput(int Index)
{
    if (!FDevices || Index < 0 || Index >= FDevices->OutputCount()) return;
    TMidiOutput* chosen = FDevices->Output(Index);
    if (chosen == FMidiOutput.load()) return;
    AStopExecute(); // the threads send no more once the view has stopped
    if (TMidiOutput* old = FMidiOutput.load()) old->Close();
    // The new device is not opened here; OpenMidiOutput does that with the next message.
    FMidiOutput = chosen;
    const auto actions = FOutputGroup->actions();
    if (Index < actions.size()) actions[Index]->setChecked(true);
}

// The order matters: the input closes before FRecordInput is freed, because the device's thread
// uses it, and work the view has posted is done after its Stop and before the recorder goes.
// FRecordEnded is left alone, since PlayTimerTick reads it after this call.
void TScoreWindow::AStopExecute()
{
    FPlayTimer->stop();
    // No key arrives once the device is closed.
    if (FMidiInput && FMidiInput->IsOpen()) FMidiInput->Close();
    FViewWindow->View().Stop();
    FViewWindow->View().ProcessPosted();
    FRecordInput.reset();
    FStopPending = false;
}

// Qt flips a checkable action before it emits triggered, so isChecked is already the new state.
void TScoreWindow::ARepeatExecute() { FViewWindow->View().FLoopPlay = FRepeat->isChecked(); }

void TScoreWindow::PlayTimerTick()
{
    TCvWindow& view = FViewWindow->View();
    view.ProcessPosted();
    if (FStopPending) {
        AStopExecute();
        // Set by the end marker alone, so a stop by the user keeps the cursor's type and colour.
        // The exchange reads and clears it in one step.
        if (FRecordEnded.exchange(false)) {
            view.SetCursorType(ctStaff);
            view.SetCursorColor(clYellow);
        }
        return;
    }
    // Step recording leaves the cursor where the user puts it.
    if (view.FPlay.FPlaying || (view.FRecording && view.FRecordRealTime)) {
        view.FollowPlayPosition();
        StripsFollowCursor();
    }
    if (view.FRecording && FRecordInput) FRecordInput->RecordTick(TCvRecordInput::TChoices());
}

// Called before each send; false for no device or a failed opening, and the caller then drops the
// message.
bool TScoreWindow::OpenMidiOutput()
{
    TMidiOutput* output = FMidiOutput.load();
    return output && output->Open();
}

void TScoreWindow::CvWindowPlayShort(uint8_t Status, uint8_t Data1, uint8_t Data2)
{
    if (Status == 255 && Data1 == 47) { // the end marker of recording
        // Set before FStopPending: in the other order a tick between the two lines could stop the
        // recording and miss that it had ended.
        FRecordEnded = true;
        FStopPending = true;
        return;
    }
    if (OpenMidiOutput()) FMidiOutput.load()->SendShort(Status, Data1, Data2);
}

void TScoreWindow::CvWindowPlayLong(const void* Data, uint16_t Length)
{
    const auto* bytes = static_cast<const uint8_t*>(Data);
    // The length is tested before two bytes are read. 0xFF 47 is the same end marker as in
    // CvWindowPlayShort.
    if (Length > 1 && bytes[0] == 0xFF && bytes[1] == 47) {
        FRecordEnded = true;
        FStopPending = true;
        return;
    }
    if (OpenMidiOutput()) FMidiOutput.load()->SendLong(bytes, Length);
}

// Editor strips ------------------------------------------------------------------

void TScoreWindow::ToggleStrip(TQtLaneStrip*& Strip, bool Velocity, int Height)
{
    if (Strip) {
        delete Strip;
        Strip = nullptr;
        return;
    }
    std::unique_ptr<TCvLaneStrip> lane;
    if (Velocity)
        lane = std::make_unique<TCvVelocityEditor>();
    else
        lane = std::make_unique<TCvPlaybackEditor>();
    Strip = new TQtLaneStrip(std::move(lane), centralWidget());
    Strip->SetBevelOuter(bvNone);
    Strip->setFixedHeight(Height);
    FEditorPanel->addWidget(Strip);
    // Filled at once; otherwise it would wait for the next recalculation or change of voice.
    RefreshLaneStrip(Strip->Strip(), FScore);
}

void TScoreWindow::ToggleVelocityStrip()
{
    ToggleStrip(FVelocityStrip, true, 164);
    // Taken from the pointer, so the check mark is right also when code and not the menu toggles
    // the strip.
    FVelocityAction->setChecked(FVelocityStrip != nullptr);
}

void TScoreWindow::TogglePlaybackStrip()
{
    ToggleStrip(FPlaybackStrip, false, 200);
    FPlaybackAction->setChecked(FPlaybackStrip != nullptr);
}

void TScoreWindow::RefreshStrips()
{
    const TCvWindow& v = FViewWindow->View();
    FStripVoice[0] = v.FCursorPart;
    FStripVoice[1] = v.FCursorStaff;
    FStripVoice[2] = v.FCursorVoice;
    for (TQtLaneStrip* strip : {FVelocityStrip, FPlaybackStrip})
        if (strip) RefreshLaneStrip(strip->Strip(), FScore);
}

void TScoreWindow::StripsFollowCursor()
{
    for (TQtLaneStrip* strip : {FVelocityStrip, FPlaybackStrip})
        if (strip) strip->Strip().FollowCursor();
}
