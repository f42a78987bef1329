#pragma once

#include "score/model/Score.h"

#include <QMainWindow>

#include <atomic>
#include <cstdint>
#include <string>

class QAction;
class QTimer;
class TMidiOutput;
class TQtCvWindow;

// A window that shows one score file in a score view, with the zoom commands
// of the Tools menu and the play commands of the Play menu. The view's MIDI
// messages go to the MIDI output device given (none: they are dropped).
class TScoreWindow : public QMainWindow {
public:
    // Loads the file; raises what the score's reader raises.
    explicit TScoreWindow(const std::string& FileName, TMidiOutput* MidiOutput = nullptr);
    ~TScoreWindow() override;

    TCvScore& Score() { return FScore; }
    TQtCvWindow& ViewWindow() { return *FViewWindow; }

    void AZoomInExecute();
    void AZoomOutExecute();
    void AActualScaleExecute();
    void APlayExecute();
    void AStopExecute();
    void ARepeatExecute();

private:
    // Handlers of the view's MIDI events (any thread) and of the play timer.
    void CvWindowPlayShort(uint8_t Status, uint8_t Data1, uint8_t Data2);
    void CvWindowPlayLong(const void* Data, uint16_t Length);
    void PlayTimerTick();
    bool OpenMidiOutput();

    TCvScore FScore;
    TQtCvWindow* FViewWindow;
    TMidiOutput* FMidiOutput;
    QAction* FRepeat;
    QTimer* FPlayTimer;
    std::atomic<bool> FStopPending{false};
};
