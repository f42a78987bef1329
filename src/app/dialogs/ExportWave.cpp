/*
 * Exports a score to a wave file from a dialog that stays usable meanwhile. TWaveRendering first
 * plays the whole score through a hidden view on a simulated clock and collects its MIDI messages
 * with their times, then renders them through a synthesizer piece by piece into a temporary file.
 * The dialog's timer drives these pieces, shows level and progress, and calls Finish once the last
 * frame is written. Stop, closing or an error goes through Drop, which discards the rendering
 * before anything is committed.
 */
#include "dialogs/ExportWave.h"

#include "controls/ECFormLanguage.h"
#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Pacer.h"
#include "platform/qt/midi/DesktopMidi.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"
#include "services/BrevantInterface.h"
#include "services/FormPlace.h"
#include "services/MessageBlock.h"
#include "services/ProgramServices.h"
#include "services/ProgramSettings.h"
#include "services/RadioGroup.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Names both the stored window bounds and the section of the three format choices. It has to stay
// as spelled, or settings already stored are no longer found.
constexpr const char* Section = "ExportWaweSettingForm";
// Indexed by the chosen item of RGSampleRate, so the order has to match the captions there.
constexpr int Rates[] = {11025, 22050, 32000, 44100, 48000};
constexpr int MeterWidth = 200, MeterHeight = 104;
// Wall-clock time one timer step may spend rendering.
constexpr qint64 StepBudgetMs = 60;
// Sound rendered at a time between two budget checks.
constexpr double BlockMs = 100;

// Sound of the last block: its outline, as a lime polygon on black.
class TMeterPanel : public QWidget {
public:
    explicit TMeterPanel(QWidget* Parent) : QWidget(Parent) { setFixedSize(MeterWidth, MeterHeight); }
    std::vector<int16_t> Frames;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        // Frames holds left and right samples in turn, so half its size is the number of frames.
        // One frame takes one pixel column, and what exceeds the width is not drawn.
        const int middle = height() / 2, count = std::min<int>(width(), static_cast<int>(Frames.size() / 2));
        if (count == 0) return;
        QPolygon outline(2 * count);
        for (int i = 0; i < count; ++i) {
            // Averages both channels and scales by a thousandth: samples 20000 and 10000 give 15,
            // drawn from 15 pixels above the middle to 15 below. Full scale gives about 33, within
            // the 52 pixels on either side.
            const int v = static_cast<int>(std::lround((Frames[2 * i] + Frames[2 * i + 1]) / 2 * 0.001));
            const int a = std::abs(v);
            outline[i] = QPoint(i + 1, middle - a);
            // The lower edge is filled from the far end backwards, so the points run once around
            // the shape and the polygon does not cross itself.
            outline[2 * count - 1 - i] = QPoint(i + 1, middle + a);
        }
        p.setPen(QColor(0, 255, 0));
        p.setBrush(QColor(0, 255, 0));
        p.drawPolygon(outline);
    }
};

// A level from the bottom: lime up to the level, white above.
class TLevelPanel : public QWidget {
public:
    explicit TLevelPanel(QWidget* Parent) : QWidget(Parent) { setFixedSize(11, MeterHeight); }
    double Level = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // A level of 0.5 fills the lower 52 of 104 pixels. The clamp matters because the sample
        // -32768 gives a level slightly above 1.
        const int h = static_cast<int>(std::lround(height() * std::clamp(Level, 0.0, 1.0)));
        p.fillRect(0, height() - h, width(), h, QColor(0, 255, 0));
    }
};

} // namespace

// A window that is never shown: the view plays into it at the pace the
// rendering asks for, as fast as it can.
class TScheduledHost : public TCvHiddenHost {
public:
    TScheduledHost() : TCvHiddenHost(640, 480) {}
    bool SchedulesPlayback() const override { return true; }
};

// ---- TWaveRendering ----

TWaveRendering::TPerformance TWaveRendering::Perform(TCvWindow& View)
{
    // Every message with its time from the start. Messages the walk sends
    // before its start time count as sent at the start.
    TPerformance performance;
    std::vector<TMessage>& messages = performance.Messages;
    double base = 0;
    // Holds base by reference, so messages sent after Play starts are timed against the value set
    // just before it.
    auto add = [&](const uint8_t* Data, size_t Count) {
        if (Count == 0 || Data[0] == 0xFF) return; // meta events make no sound
        messages.push_back({std::max(View.FPlay.FPlayDue - base, 0.0), std::vector<uint8_t>(Data, Data + Count)});
    };
    View.OnPlayShort = [&](TObject*, uint8_t Status, uint8_t Data1, uint8_t Data2, int, bool) {
        const uint8_t bytes[3] = {Status, Data1, Data2};
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
        // messages two: status 0xC5 is stored as 2 bytes, 0x95 as 3.
        add(bytes, (Status & 0xF0) == 0xC0 || (Status & 0xF0) == 0xD0 ? 2 : 3);
    };
    View.OnPlayLong = [&](TObject*, const void* Data, uint16_t Length, int) {
        add(static_cast<const uint8_t*>(Data), Length);
    };
    View.GotoBegin();
    const double duration = View.GetPlayDuration();
    base = Pacer().Now();
    View.Play();
    // A walk that never ends (it cannot, but a bound costs nothing) stops at
    // twice the score's length plus an hour.
    const double limit = 2 * duration + 3600000;
    // Time here is simulated: each pass asks for one more second of playback without waiting for
    // it, so the walk takes only as long as its computing.
    double until = 0;
    while (until < limit && View.PumpPlayback(base + until)) until += 1000;
    // The handlers are still attached here, so what stopping sends is recorded as well. They refer
    // to locals of this call and must be cleared before it returns.
    View.Stop();
    View.ProcessPosted();
    View.OnPlayShort = nullptr;
    View.OnPlayLong = nullptr;
    // The sort is stable so that messages of equal time keep the order they were sent in, such as
    // a program change ahead of the note it applies to.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const TMessage& A, const TMessage& B) { return A.Time < B.Time; });
    // The music ends with its last note; what the walk sends later (the
    // stop's resets after empty measures) goes at that end.
    for (const TMessage& m : messages)
        if ((m.Bytes[0] & 0xF0) == 0x80 || (m.Bytes[0] & 0xF0) == 0x90)
            performance.MusicEnd = std::max(performance.MusicEnd, m.Time);
    // If the last note message is at 9500 ms, a reset sent at 12000 ms moves to 9500. Capping the
    // times keeps the list sorted.
    for (TMessage& m : messages) m.Time = std::min(m.Time, performance.MusicEnd);
    // Whatever still sounds ends with the music.
    for (uint8_t channel = 0; channel < 16; ++channel)
        messages.push_back({performance.MusicEnd, {static_cast<uint8_t>(0xB0 | channel), 123, 0}});
    // The messages just appended carry MusicEnd, the latest time in the list, so the order that
    // RenderUntil relies on still holds.
    return performance;
}

TWaveRendering::TWaveRendering(TCvWindow& View, const std::string& FileName, const TWaveFormat& Format)
    : FFormat(Format)
{
    // The performance comes first because the length follows from it. The size and the synthesizer
    // are checked before the file writer is created, so those two failures leave no file behind.
    TPerformance performance = Perform(View);
    FMessages = std::move(performance.Messages);
    FLength = performance.MusicEnd + TailMs;
    // Rounded up so that a part of a frame at the end is kept: 1000.5 ms at 11025 Hz is 11030.5
    // frames and becomes 11031.
    FTotalFrames = static_cast<int64_t>(std::ceil(FLength * FFormat.SampleRate / 1000));
    // The sizes in a wave header are 32 bits wide. At 44100 Hz, 16-bit stereo, with 4 bytes a
    // frame, the limit is reached after about six and three quarter hours.
    const uint64_t bytes = static_cast<uint64_t>(FTotalFrames) * static_cast<uint64_t>(FFormat.BlockAlign());
    if (bytes > std::numeric_limits<uint32_t>::max() - WaveHeaderSize)
        throw Exception(TECFormLanguage::FormMessage("FExportWaveSettings", 0));

    FSynth = std::make_unique<TSynthRenderer>(FFormat.SampleRate);
    if (!FSynth->Ready()) throw Exception(TECFormLanguage::FormMessage("FExportWaveSettings", 1));
    FFile = std::make_unique<TAtomicFileWriter>(FileName);
    // Holds the header's place with a data size of 0; Finish writes the real one over it.
    WriteWaveHeader(FFile->Stream(), FFormat, 0);
}

TWaveRendering::~TWaveRendering() = default;

// Milliseconds of sound written so far: 22050 frames at 44100 Hz are 500.
double TWaveRendering::Rendered() const { return FFrames * 1000.0 / FFormat.SampleRate; }

// Renders up to the time Until, in milliseconds, and returns whether frames are left. A time
// already passed renders nothing. Messages take effect at frame accuracy: one at 10 ms and 44100
// Hz belongs to frame 441, so frames 0 to 440 are rendered before it is sent.
bool TWaveRendering::RenderUntil(double Until)
{
    const int64_t target = std::min<int64_t>(FTotalFrames, static_cast<int64_t>(Until * FFormat.SampleRate / 1000));
    std::vector<int16_t> frames;
    while (FFrames < target) {
        // Messages due up to the next frame, then the frames up to the next message.
        while (FNext < FMessages.size() &&
               static_cast<int64_t>(FMessages[FNext].Time * FFormat.SampleRate / 1000) <= FFrames) {
            // FNext moves past the message as it is taken, so a message is sent once even over
            // several calls.
            const std::vector<uint8_t>& m = FMessages[FNext++].Bytes;
            // Channel messages go out short, with 0 for a data byte they lack; system messages,
            // from 0xF0 up, go out as a block.
            if (m[0] >= 0x80 && m[0] < 0xF0 && m.size() <= 3)
                FSynth->SendShort(m[0], m.size() > 1 ? m[1] : 0, m.size() > 2 ? m[2] : 0);
            else
                FSynth->SendLong(m.data(), m.size());
        }
        // A piece ends at the next message or at the target. The FFrames + 1 below guarantees at
        // least one frame, so the loop moves on.
        int64_t stop = target;
        if (FNext < FMessages.size())
            stop = std::min(
                stop, std::max(FFrames + 1, static_cast<int64_t>(FMessages[FNext].Time * FFormat.SampleRate / 1000)));
        // At most 4096 frames at a time: 4410 frames without a message between them become pieces
        // of 4096 and 314.
        const int count = static_cast<int>(std::min<int64_t>(stop - FFrames, 4096));
        frames.resize(2 * static_cast<size_t>(count));
        FSynth->Render(frames.data(), count);
        // Full volume on both sides skips the scaling. Otherwise a sample of 16384 at volume 32768
        // becomes 8192. The products fit 32 bits: -32768 * 65535 is -2147450880.
        if (FLeftVolume < 65535 || FRightVolume < 65535)
            for (size_t k = 0; k < frames.size(); k += 2) {
                frames[k] = static_cast<int16_t>(frames[k] * FLeftVolume / 65535);
                frames[k + 1] = static_cast<int16_t>(frames[k + 1] * FRightVolume / 65535);
            }
        FOut.clear();
        ConvertFrames(frames.data(), static_cast<size_t>(count), FFormat, FOut);
        FFile->Stream().WriteBuffer(FOut.data(), static_cast<int64_t>(FOut.size()));
        // Counts the bytes in the file's own format, which Finish puts into the header.
        FDataBytes += FOut.size();
        FFrames += count;
        // Measured after the volume was applied, so the meters show what goes into the file. The
        // cast to int lets abs turn -32768 into 32768.
        for (size_t k = 0; k < frames.size(); k += 2) {
            FPeak[0] = std::max(FPeak[0], std::abs(static_cast<int>(frames[k])));
            FPeak[1] = std::max(FPeak[1], std::abs(static_cast<int>(frames[k + 1])));
        }
        // The meter's block: the frames of the last tenth of a second, across the pieces rendered.
        const size_t block = 2 * static_cast<size_t>(std::max(1, FFormat.SampleRate / 10));
        // Pieces can be shorter than the meter's block, so they are joined and the oldest samples
        // dropped: at 44100 Hz the newest 8820 values stay, 4410 frames.
        FLast.insert(FLast.end(), frames.begin(), frames.end());
        if (FLast.size() > block) FLast.erase(FLast.begin(), FLast.end() - static_cast<std::ptrdiff_t>(block));
    }
    return FFrames < FTotalFrames;
}

// Reading resets the peaks, so a call covers the sound rendered since the one before.
std::pair<int, int> TWaveRendering::TakePeaks()
{
    const std::pair<int, int> peaks{FPeak[0], FPeak[1]};
    FPeak[0] = FPeak[1] = 0;
    return peaks;
}

// The limit of 65535 is what keeps the products in RenderUntil within 32 bits. A change applies to
// the pieces rendered from then on.
void TWaveRendering::SetVolume(int Left, int Right)
{
    FLeftVolume = std::clamp(Left, 0, 65535);
    FRightVolume = std::clamp(Right, 0, 65535);
}

// To be called once RenderUntil has returned false. The header is rewritten before Commit, since
// until then it says that there is no data. The size fits 32 bits because the constructor refused
// anything longer.
void TWaveRendering::Finish()
{
    FFile->Stream().SetPosition(0);
    WriteWaveHeader(FFile->Stream(), FFormat, static_cast<uint32_t>(FDataBytes));
    FFile->Commit();
}

// ---- TFExportWaveSettings ----

TFExportWaveSettings::TFExportWaveSettings(QWidget* AParent, TCvScore* Score) : QDialog(AParent)
{
    setObjectName("FExportWaveSettings");
    setWindowTitle("Export to Wave");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QWidget* client = FormPlace::SkinForm(this, BrevantInterface::skNormal, 533, 236, &FDesigner);
    client->setAutoFillBackground(true);
    QPalette palette = client->palette();
    palette.setColor(QPalette::Window, QColor(0xD2, 0xD8, 0xEE));
    client->setPalette(palette);
    auto* grid = new QGridLayout(client);
    RGSampleRate = new TRadioGroup(" Sample Rate ", {"11 kHz", "22 kHz", "32 kHz", "44 kHz", "48 kHz"}, 1, client);
    RGSampleRate->setObjectName("RGSampleRate");
    RGChannels = new TRadioGroup(" Channels ", {"Mono", "Stereo"}, 2, client);
    RGChannels->setObjectName("RGChannels");
    RGResolution = new TRadioGroup(" Resolution ", {"8-bit", "16-bit"}, 2, client);
    RGResolution->setObjectName("RGResolution");
    // The items that are words get names, so that the language's texts reach them.
    const auto nameItems = [](TRadioGroup* Group, std::initializer_list<const char*> Names) {
        // Names go to the buttons in the order the group created them, so the lists below have to
        // follow the captions.
        const QList<QRadioButton*> items = Group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
        auto name = Names.begin();
        for (QRadioButton* item : items)
            if (name != Names.end()) item->setObjectName(*name++);
    };
    nameItems(RGChannels, {"RBMono", "RBStereo"});
    nameItems(RGResolution, {"RB8Bit", "RB16Bit"});
    grid->addWidget(RGSampleRate, 0, 0, 2, 1);
    grid->addWidget(RGChannels, 0, 1);
    grid->addWidget(RGResolution, 1, 1);
    auto* meters = new QHBoxLayout;
    // Both bars are inverted, so 0 lies at the top and means full volume; WriteVolume subtracts
    // the position from 65535.
    for (QSlider** bar : {&TBLeftVolume, &TBRightVolume}) {
        *bar = new QSlider(Qt::Vertical, client);
        (*bar)->setRange(0, 65535);
        (*bar)->setInvertedAppearance(true);
        (*bar)->setInvertedControls(true);
        (*bar)->setTickPosition(QSlider::TicksRight);
        (*bar)->setTickInterval(8192);
        (*bar)->setSingleStep(256);
        (*bar)->setPageStep(8192);
        (*bar)->setFixedHeight(MeterHeight);
        (*bar)->setValue(0);
        meters->addWidget(*bar);
        connect(*bar, &QSlider::valueChanged, this, [this] { WriteVolume(); });
    }
    TBLeftVolume->setObjectName("TBLeftVolume");
    TBRightVolume->setObjectName("TBRightVolume");
    PMeter = new TMeterPanel(client);
    PMeter->setObjectName("PMeter");
    PLeftVolume = new TLevelPanel(client);
    PLeftVolume->setObjectName("PLeftVolume");
    PRightVolume = new TLevelPanel(client);
    PRightVolume->setObjectName("PRightVolume");
    meters->addWidget(PMeter);
    meters->addWidget(PLeftVolume);
    meters->addWidget(PRightVolume);
    meters->addStretch();
    grid->addLayout(meters, 0, 2, 2, 1);
    TBPlay = new QSlider(Qt::Horizontal, client);
    TBPlay->setObjectName("TBPlay");
    TBPlay->setRange(0, 0);
    TBPlay->setEnabled(false);
    LStartTime = new QLabel("00:00", client);
    LStartTime->setObjectName("LStartTime");
    LEndTime = new QLabel("", client);
    LEndTime->setObjectName("LEndTime");
    auto* progress = new QHBoxLayout;
    progress->addWidget(LStartTime);
    progress->addWidget(TBPlay, 1);
    progress->addWidget(LEndTime);
    grid->addLayout(progress, 2, 0, 1, 3);
    BBOk = new QPushButton("Save", client);
    BBOk->setObjectName("BBOk");
    BBOk->setDefault(true);
    BBStop = new QPushButton("Stop", client);
    BBStop->setObjectName("BBStop");
    BBStop->hide();
    BBCancel = new QPushButton("Cancel", client);
    BBCancel->setObjectName("BBCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BBOk);
    buttons->addWidget(BBStop);
    buttons->addWidget(BBCancel);
    grid->addLayout(buttons, 3, 0, 1, 3);
    // Designed in English: the chosen language's texts go on at once and follow a change.
    FLExportWaveSettings = new TECFormLanguage(this);
    FLExportWaveSettings->setObjectName("FLExportWaveSettings");
    FLExportWaveSettings->SetLanguage("ENU");
    TExport = new QTimer(this);
    TExport->setObjectName("TExport");
    // A step renders for about 60 ms of these 100, which leaves the rest to the user interface.
    // The timer starts in BBOkClick.
    TExport->setInterval(100);
    connect(TExport, &QTimer::timeout, this, [this] { TExportTimer(); });
    connect(BBOk, &QPushButton::clicked, this, [this] { BBOkClick(); });
    connect(BBStop, &QPushButton::clicked, this, [this] { BBStopClick(); });
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);

    FormPlace::ReadBounds(this, Section, false);
    FormPlace::KeepBounds(this, Section);
    // The stored choices are set before the OnClick handlers exist, so loading them cannot write
    // them back. The defaults are 32 kHz, stereo and 16-bit.
    TIniFile* ini = ProgramSettings();
    RGSampleRate->SetItemIndex(ini ? ini->ReadInteger(Section, "SampleRate", 2) : 2);
    RGChannels->SetItemIndex(ini ? ini->ReadInteger(Section, "Channels", 1) : 1);
    RGResolution->SetItemIndex(ini ? ini->ReadInteger(Section, "Resolution", 1) : 1);
    ShowVolumeBars();
    // The handlers capture store by copy, because they outlive this constructor.
    auto store = [](const char* Key, TRadioGroup* Group) {
        if (TIniFile* settings = ProgramSettings()) settings->WriteInteger(Section, Key, Group->ItemIndex());
    };
    RGSampleRate->OnClick = [this, store] { store("SampleRate", RGSampleRate); };
    RGChannels->OnClick = [this, store] {
        store("Channels", RGChannels);
        ShowVolumeBars();
    };
    RGResolution->OnClick = [this, store] { store("Resolution", RGResolution); };

    if (!Score && ProgramServices())
        if (TDocumentServices* editor = ProgramServices()->ActiveDocument()) Score = &editor->DocumentScore();
    // Without a score FView stays null, and BBOkClick then does nothing.
    if (Score) {
        FHost = std::make_unique<TScheduledHost>();
        FView = std::make_unique<TCvWindow>();
        FView->SetHost(FHost.get());
        FView->SetScore(Score);
        // The length of the file: the music with its last note's release.
        const double length = TWaveRendering::MusicLength(*FView);
        // The progress bar counts tenths of a second: 185000 ms makes a maximum of 1850.
        TBPlay->setMaximum(static_cast<int>(length / 100));
        LEndTime->setText(QString::fromStdString(FormatPlayTime(length)));
    }
}

TFExportWaveSettings::~TFExportWaveSettings()
{
    // The timer stops before the rendering goes, and the view lets go of the score, which it does
    // not own, before it is destroyed.
    TExport->stop();
    FRendering.reset();
    if (FView) FView->SetScore(nullptr);
}

std::string TFExportWaveSettings::FormatPlayTime(double Milliseconds)
{
    // Fractions of a second are cut off, and hours appear only when there are some: 185999 ms
    // gives 03:05, 3723000 ms gives 1:02:03. A negative time gives 00:00.
    const long long ms = Milliseconds > 0 ? static_cast<long long>(Milliseconds) : 0;
    const long long hours = ms / 3600000, minutes = ms / 60000 % 60, seconds = ms / 1000 % 60;
    char text[32];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, seconds);
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld", minutes, seconds);
    return text;
}

TWaveFormat TFExportWaveSettings::Format() const
{
    TWaveFormat f;
    const int rate = RGSampleRate->ItemIndex();
    // An index outside the table falls back to 32000, the dialog's default.
    f.SampleRate = rate >= 0 && rate < 5 ? Rates[rate] : Rates[2];
    f.Channels = RGChannels->ItemIndex() == 0 ? 1 : 2;
    f.BitsPerSample = RGResolution->ItemIndex() == 0 ? 8 : 16;
    return f;
}

void TFExportWaveSettings::BBOkClick()
{
    if (!FView || FRendering) return;
    FLastError.clear();
    try {
        // Runs the whole silent performance before it returns; only the sound is left to the
        // timer. If it throws, FRendering stays empty and the user can try again.
        FRendering = std::make_unique<TWaveRendering>(*FView, WaveFileName, Format());
    } catch (const std::exception& e) {
        Failed(e.what());
        return;
    }
    // The bars may have been moved before there was a rendering to take their volumes.
    WriteVolume();
    // Set again from the rendering itself, whose length decides when the export ends.
    TBPlay->setMaximum(static_cast<int>(FRendering->Length() / 100));
    TBPlay->setValue(0);
    TExport->start();
    BBStop->show();
    BBOk->hide();
}

void TFExportWaveSettings::TExportTimer()
{
    if (!FRendering) return;
    QElapsedTimer clock;
    clock.start();
    bool more = true;
    // Finish is inside the try as well, so a file that cannot be completed is reported like a
    // failed write.
    try {
        while (more && clock.elapsed() < StepBudgetMs) more = FRendering->RenderUntil(FRendering->Rendered() + BlockMs);
        TBPlay->setValue(static_cast<int>(FRendering->Rendered() / 100));
        ShowLevels();
        if (more) return;
        FRendering->Finish();
    } catch (const std::exception& e) {
        Failed(e.what());
        return;
    }
    // Reached only after Finish has succeeded, so an accepted dialog means the file was committed.
    TExport->stop();
    FRendering.reset();
    accept();
}

// The right bars only for a stereo file: a mono file takes the left volume
// for both channels of the synthesizer.
void TFExportWaveSettings::ShowVolumeBars()
{
    const bool stereo = RGChannels->ItemIndex() == 1;
    PRightVolume->setVisible(stereo);
    TBRightVolume->setVisible(stereo);
    // The right volume comes from another bar once the choice has changed, so a running rendering
    // gets both again.
    WriteVolume();
}

void TFExportWaveSettings::WriteVolume()
{
    if (!FRendering) return;
    // A bar at 16384 gives 65535 - 16384 = 49151.
    const int left = 65535 - TBLeftVolume->value();
    FRendering->SetVolume(left, RGChannels->ItemIndex() == 1 ? 65535 - TBRightVolume->value() : left);
}

void TFExportWaveSettings::ShowLevels()
{
    // The shape of the last tenth of a second; the levels the loudest of what this step rendered.
    static_cast<TMeterPanel*>(PMeter)->Frames = FRendering->LastFrames();
    auto [left, right] = FRendering->TakePeaks();
    // A mono file shows one level, the louder of the synthesizer's two channels.
    if (RGChannels->ItemIndex() == 0) left = right = std::max(left, right);
    static_cast<TLevelPanel*>(PLeftVolume)->Level = left / 32767.0;
    static_cast<TLevelPanel*>(PRightVolume)->Level = right / 32767.0;
    PMeter->update();
    PLeftVolume->update();
    PRightVolume->update();
}

// Ends a rendering without completing it and brings Save back. Harmless when none is running.
void TFExportWaveSettings::Drop()
{
    TExport->stop();
    FRendering.reset(); // the temporary file goes; the target stays as it was
    BBOk->show();
    BBStop->hide();
}

void TFExportWaveSettings::BBStopClick()
{
    if (!TExport->isActive()) return;
    // The position is read first, because Drop destroys the rendering it comes from.
    if (FRendering) TBPlay->setValue(static_cast<int>(FRendering->Rendered() / 100));
    Drop();
}

void TFExportWaveSettings::Failed(const std::string& Reason)
{
    // Dropping first stops the timer, so no further step runs while the message is shown.
    Drop();
    FLastError = Reason;
    MessageBlock::ShowMessageBlock(windowTitle().toStdString(), Reason, 0, {}, nullptr, TFMessageBlock::mbOk);
}

void TFExportWaveSettings::closeEvent(QCloseEvent* Event)
{
    // Closing the window in the middle of an export discards the unfinished file, as Stop does.
    if (TExport->isActive()) Drop();
    QDialog::closeEvent(Event);
}
