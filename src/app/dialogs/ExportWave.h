#pragma once

#include "platform/Wave.h"

#include <QDialog>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class TAtomicFileWriter;
class TCvScore;
class TCvWindow;
class TECFormDesigner;
class TECFormLanguage;
class TRadioGroup;
class TSynthRenderer;

// The performance of a score rendered offline through the built-in
// synthesizer into a wave file, piece by piece: the view's play walk yields
// the timed messages, the synthesizer renders the sound, and the file is
// written through a temporary file that replaces the target only at the end.
class TWaveRendering {
public:
    struct TMessage {
        double Time;
        std::vector<uint8_t> Bytes;
    };
    // The performance of the view's score from the start: its messages in
    // time order, ending where the last note ends (what comes after the
    // music, such as the rests of empty measures, makes no sound).
    struct TPerformance {
        std::vector<TMessage> Messages;
        double MusicEnd = 0;
    };
    static TPerformance Perform(TCvWindow& View);

    // Collects the performance of the view's score from the start; opens the
    // temporary file (raises when the target's folder takes no file).
    TWaveRendering(TCvWindow& View, const std::string& FileName, const TWaveFormat& Format);
    ~TWaveRendering();

    // Sound after the last note, for it to die away.
    static constexpr double TailMs = 1000;
    // What a rendering of the view's score lasts: the music and the tail.
    static double MusicLength(TCvWindow& View) { return Perform(View).MusicEnd + TailMs; }

    // Renders up to the time Until (milliseconds of sound); false once all is rendered.
    bool RenderUntil(double Until);
    double Rendered() const;
    double Length() const { return FLength; }
    // The header completed and the target replaced; raises on failure.
    void Finish();
    // The last tenth of a second rendered (16-bit stereo frames, the volume
    // applied), for the meter's wave shape.
    const std::vector<int16_t>& LastFrames() const { return FLast; }
    // The largest level of each channel (0 .. 32768) rendered since the last
    // call, which starts the next measure.
    std::pair<int, int> TakePeaks();
    // The output volume of each channel, 0 (silent) .. 65535 (the
    // synthesizer's full level), for the sound rendered from now on.
    void SetVolume(int Left, int Right);

private:
    std::vector<TMessage> FMessages;
    size_t FNext = 0;
    TWaveFormat FFormat;
    std::unique_ptr<TSynthRenderer> FSynth;
    std::unique_ptr<TAtomicFileWriter> FFile;
    double FLength = 0;
    int64_t FFrames = 0, FTotalFrames = 0;
    uint64_t FDataBytes = 0;
    int FLeftVolume = 65535, FRightVolume = 65535;
    std::vector<int16_t> FLast;
    int FPeak[2] = {0, 0};
    std::vector<uint8_t> FOut;
};

// "Export to Wave": the wave format, the output volume, the level of the
// rendered sound, the progress of the rendering, Save, Stop and Cancel.
class TFExportWaveSettings : public QDialog {
public:
    // The score of the active document unless one is given.
    explicit TFExportWaveSettings(QWidget* AParent = nullptr, TCvScore* Score = nullptr);
    ~TFExportWaveSettings() override;

    std::string WaveFileName;

    TRadioGroup *RGSampleRate = nullptr, *RGChannels = nullptr, *RGResolution = nullptr;
    // Output volume, inverted as the track bars of the settings: the top is
    // position 0, the volume 65535 - position.
    QSlider *TBLeftVolume = nullptr, *TBRightVolume = nullptr;
    QWidget *PMeter = nullptr, *PLeftVolume = nullptr, *PRightVolume = nullptr;
    QSlider* TBPlay = nullptr;
    QLabel *LStartTime = nullptr, *LEndTime = nullptr;
    QPushButton *BBOk = nullptr, *BBStop = nullptr, *BBCancel = nullptr;
    QTimer* TExport = nullptr;
    TECFormLanguage* FLExportWaveSettings = nullptr;

    // mm:ss, or h:mm:ss from an hour on.
    static std::string FormatPlayTime(double Milliseconds);
    // The format the radio groups choose.
    TWaveFormat Format() const;
    void BBOkClick();
    void BBStopClick();
    bool Rendering() const { return FRendering != nullptr; }
    // The last error shown (empty when none).
    const std::string& LastError() const { return FLastError; }

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    void TExportTimer();
    void Drop();
    void Failed(const std::string& Reason);
    void ShowLevels();
    void ShowVolumeBars();
    // Hands the bars' volume to the rendering under way.
    void WriteVolume();
    TECFormDesigner* FDesigner = nullptr;
    std::unique_ptr<TCvWindow> FView;
    std::unique_ptr<class TScheduledHost> FHost;
    std::unique_ptr<TWaveRendering> FRendering;
    std::string FLastError;
};
