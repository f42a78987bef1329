#pragma once

#include "score/model/Score.h"

#include <QMainWindow>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QTimer;
class QActionGroup;
class QMenu;
class TCvRecordInput;
class TMidiDevices;
class TMidiInput;
class TMidiOutput;
class TQtCvWindow;
class TQtLaneStrip;
class QVBoxLayout;

// A window that shows one score file in a score view, with the zoom commands
// of the Tools menu, the play and record commands of the Play menu and the
// choice of MIDI devices. The view's MIDI messages go to the chosen output
// device (the first one of Devices at the start; none: they are dropped).
// While recording, the keys played on the chosen input device are echoed to
// the output and entered into the score.
class TScoreWindow : public QMainWindow {
public:
    // Loads the file, after Prepare has set up the new score (its import
    // options); raises what the score's reader raises. Without a file name
    // the score is what Prepare makes of it.
    explicit TScoreWindow(const std::string& FileName, TMidiDevices* Devices = nullptr,
                          const std::function<void(TCvScore&)>& Prepare = {});
    ~TScoreWindow() override;

    TCvScore& Score() { return FScore; }
    TQtCvWindow& ViewWindow() { return *FViewWindow; }

    void AZoomInExecute();
    void AZoomOutExecute();
    void AActualScaleExecute();
    void APlayExecute();
    void AStopExecute();
    void ARepeatExecute();
    void ARecordExecute();
    // Chooses the output device by its index in Devices; playback stops first.
    void SelectMidiOutput(int Index);
    TMidiOutput* MidiOutput() const { return FMidiOutput; }
    // Opens the velocity or the playback strip under the view, or closes it.
    void ToggleVelocityStrip();
    void TogglePlaybackStrip();
    TQtLaneStrip* VelocityStrip() const { return FVelocityStrip; }
    TQtLaneStrip* PlaybackStrip() const { return FPlaybackStrip; }
    // Chooses the input device by its index in Devices; recording stops first.
    void SelectMidiInput(int Index);
    TMidiInput* MidiInput() const { return FMidiInput; }

private:
    // Handlers of the view's MIDI events (any thread) and of the play timer.
    void CvWindowPlayShort(uint8_t Status, uint8_t Data1, uint8_t Data2);
    void CvWindowPlayLong(const void* Data, uint16_t Length);
    void PlayTimerTick();
    bool OpenMidiOutput();
    void StartPlayTimer();
    void FillDeviceMenu(QMenu* Menu);
    void FillInputMenu(QMenu* Menu);
    // The open strips: filled anew, following the view's cursor.
    void RefreshStrips();
    void StripsFollowCursor();
    void ToggleStrip(TQtLaneStrip*& Strip, bool Velocity, int Height);
    // The input device's message (its own thread).
    void MidiInputMessage(const uint8_t* Data, size_t Count);

    TCvScore FScore;
    TQtCvWindow* FViewWindow;
    TMidiDevices* FDevices;
    // Read by the threads' MIDI handlers; changed only while nothing plays.
    std::atomic<TMidiOutput*> FMidiOutput{nullptr};
    QAction* FRepeat;
    QAction* FRecordRealTime;
    QAction* FRecordMetronome;
    QActionGroup* FOutputGroup;
    QActionGroup* FInputGroup;
    // The input device, open while recording; the keys it queued.
    TMidiInput* FMidiInput = nullptr;
    std::unique_ptr<TCvRecordInput> FRecordInput;
    QTimer* FPlayTimer;
    QVBoxLayout* FEditorPanel;
    TQtLaneStrip* FVelocityStrip = nullptr;
    TQtLaneStrip* FPlaybackStrip = nullptr;
    QAction* FVelocityAction;
    QAction* FPlaybackAction;
    // The cursor's part, staff and voice when the strips were last filled.
    int FStripVoice[3] = {-1, -1, -1};
    std::atomic<bool> FStopPending{false};
    std::atomic<bool> FRecordEnded{false};
};
