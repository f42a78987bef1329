// The wave export: the performance rendered offline into a wave file whose
// header, length and sound a test can check; Stop drops it, errors are told.
#include "DialogFixture.h"

#include "../ModalAnswers.h"
#include "dialogs/ExportWave.h"
#include "platform/Bytes.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"
#include "services/RadioGroup.h"
#include "TestSupport.h"
#include "WindowLanguage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace DialogTest;

namespace ExportWaveTestCases {

namespace {

// A view that shows nothing and plays as fast as it is asked, as the dialog's.
class TScheduledHost : public TCvHiddenHost {
public:
    TScheduledHost() : TCvHiddenHost(640, 480) {}
    bool SchedulesPlayback() const override { return true; }
};

class ExportWave : public TDialogFixture {
protected:
    void LoadScore() { Score.LoadFromFile((CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml").string()); }
    // Runs the dialog's timer until the rendering ends (or a minute passes).
    static void RunRendering(TFExportWaveSettings& Dialog)
    {
        QElapsedTimer clock;
        clock.start();
        while (Dialog.Rendering() && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    static std::vector<uint8_t> Read(const std::filesystem::path& File)
    {
        std::ifstream in(File, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    TCvScore Score;
};

TEST_F(ExportWave, PlayTimesShowHoursFromAnHourOn)
{
    struct {
        double Ms;
        const char* Text;
    } cases[] = {{0, "00:00"},
                 {59999, "00:59"},
                 {61000, "01:01"},
                 {3599999, "59:59"},
                 {3600000, "1:00:00"},
                 {4500000, "1:15:00"}, // 75 minutes
                 {36000000 + 61000, "10:01:01"},
                 {-5, "00:00"}};
    for (const auto& c : cases) EXPECT_EQ(TFExportWaveSettings::FormatPlayTime(c.Ms), c.Text) << c.Ms;
}

TEST_F(ExportWave, FormatChoicesStartAt32kHzStereo16BitAndAreKept)
{
    {
        TFExportWaveSettings d;
        EXPECT_EQ(d.Format().SampleRate, 32000);
        EXPECT_EQ(d.Format().Channels, 2);
        EXPECT_EQ(d.Format().BitsPerSample, 16);
        EXPECT_FALSE(d.PRightVolume->isHidden());
        // No score: no end time, and Save does nothing.
        EXPECT_TRUE(d.LEndTime->text().isEmpty());
        d.WaveFileName = (FFolder / "none.wav").string();
        d.BBOkClick();
        EXPECT_FALSE(d.Rendering());
        d.RGSampleRate->ClickItem(4);
        d.RGChannels->ClickItem(0);
        d.RGResolution->ClickItem(0);
        EXPECT_TRUE(d.PRightVolume->isHidden());
        EXPECT_TRUE(d.TBRightVolume->isHidden());
    }
    EXPECT_FALSE(std::filesystem::exists(FFolder / "none.wav"));
    TFExportWaveSettings d;
    EXPECT_EQ(d.Format().SampleRate, 48000);
    EXPECT_EQ(d.Format().Channels, 1);
    EXPECT_EQ(d.Format().BitsPerSample, 8);
}

// The fixture score as a wave file in a folder with blanks in its name, in
// two formats: the header tells the format, the data fill the file, the
// length is the score's playing time and the sound, and it is not silent.
TEST_F(ExportWave, TheScoreIsRenderedIntoAWaveFile)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    LoadScore();
    struct {
        int Rate, Channels, Resolution;
        int SampleRate, ChannelCount, Bits;
    } cases[] = {{1, 1, 1, 22050, 2, 16}, {0, 0, 0, 11025, 1, 8}};
    const std::filesystem::path folder = FFolder / "with blanks in it";
    std::filesystem::create_directories(folder);
    for (const auto& c : cases) {
        const std::filesystem::path file = folder / ("my score " + std::to_string(c.SampleRate) + ".wav");
        TFExportWaveSettings d(nullptr, &Score);
        d.RGSampleRate->ClickItem(c.Rate);
        d.RGChannels->ClickItem(c.Channels);
        d.RGResolution->ClickItem(c.Resolution);
        d.WaveFileName = file.string();
        TScheduledHost host;
        TCvWindow view;
        view.SetHost(&host);
        view.SetScore(&Score);
        const double duration = view.GetPlayDuration();
        // The music ends with its last measure: the file lasts it and the release.
        const double length = TWaveRendering::MusicLength(view);
        view.SetScore(nullptr);
        ASSERT_GT(duration, 5000);
        EXPECT_NEAR(length, duration + TWaveRendering::TailMs, 100);
        EXPECT_EQ(d.LEndTime->text().toStdString(), TFExportWaveSettings::FormatPlayTime(length));
        d.BBOkClick();
        ASSERT_TRUE(d.Rendering()) << d.LastError();
        EXPECT_TRUE(d.BBOk->isHidden());
        EXPECT_FALSE(d.BBStop->isHidden());
        RunRendering(d);
        EXPECT_EQ(d.result(), QDialog::Accepted) << d.LastError();
        if (c.Rate == 1) EXPECT_TRUE(SavePicture(d, "export-wave.png"));

        const std::vector<uint8_t> wav = Read(file);
        ASSERT_GT(wav.size(), 44u);
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(Bytes::GetU32(&wav[4]), wav.size() - 8);
        EXPECT_EQ(Bytes::GetU16(&wav[20]), 1); // PCM
        EXPECT_EQ(Bytes::GetU16(&wav[22]), c.ChannelCount);
        EXPECT_EQ(Bytes::GetU32(&wav[24]), static_cast<uint32_t>(c.SampleRate));
        const int align = c.ChannelCount * c.Bits / 8;
        EXPECT_EQ(Bytes::GetU32(&wav[28]), static_cast<uint32_t>(c.SampleRate * align));
        EXPECT_EQ(Bytes::GetU16(&wav[32]), align);
        EXPECT_EQ(Bytes::GetU16(&wav[34]), c.Bits);
        EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
        const uint32_t data = Bytes::GetU32(&wav[40]);
        EXPECT_EQ(data, wav.size() - 44);
        const double seconds = static_cast<double>(data) / (c.SampleRate * align);
        EXPECT_NEAR(seconds, length / 1000, 0.05) << c.SampleRate;
        // Sound in the first half (the notes) and silence at the end of the tail.
        int loud = 0, quietEnd = 0;
        const size_t frames = data / align;
        for (size_t k = 0; k < frames; ++k) {
            const uint8_t* s = &wav[44 + k * align];
            const int v = c.Bits == 16 ? static_cast<int16_t>(Bytes::GetU16(s)) : (s[0] - 128) * 256;
            if (std::abs(v) > 300 && k < frames / 2) ++loud;
            if (k + 50 > frames && std::abs(v) > 256) ++quietEnd;
        }
        EXPECT_GT(loud, c.SampleRate / 10) << c.SampleRate;
        EXPECT_EQ(quietEnd, 0);
        // Nothing of the temporary file stays behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), &c - cases + 1);
    }
}

// A melody followed by empty measures: the length shown and written is the
// melody's and its last note's release, not the empty measures'.
TEST_F(ExportWave, TheFileEndsWithTheMusicNotWithTheEmptyMeasures)
{
    std::string notes;
    for (const char* step : {"C", "D", "E", "F"})
        notes += std::string("<note><pitch><step>") + step +
            "</step><octave>5</octave></pitch><duration>1</duration><type>quarter</type></note>";
    std::string xml =
        R"(<?xml version="1.0"?><score-partwise><part-list><score-part id="P1"><part-name>Flute</part-name></score-part></part-list><part id="P1">)"
        R"(<measure number="1"><attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time></attributes>)"
        R"(<direction><direction-type><metronome><beat-unit>quarter</beat-unit><per-minute>120</per-minute></metronome></direction-type><sound tempo="120"/></direction>)" +
        notes + "</measure>";
    for (int m = 2; m <= 6; ++m)
        xml += "<measure number=\"" + std::to_string(m) +
            R"("><note><rest measure="yes"/><duration>4</duration></note></measure>)";
    xml += "</part></score-partwise>";
    const std::filesystem::path source = FFolder / "melody.musicxml";
    std::ofstream(source, std::ios::binary) << xml;
    Score.LoadFromFile(source.string());

    TScheduledHost host;
    TCvWindow view;
    view.SetHost(&host);
    view.SetScore(&Score);
    const double duration = view.GetPlayDuration();
    const double length = TWaveRendering::MusicLength(view);
    view.SetScore(nullptr);
    // Six measures at 120 last 12 seconds; the melody two of them.
    EXPECT_NEAR(duration, 12000, 100);
    EXPECT_NEAR(length, 2000 + TWaveRendering::TailMs, 150);

    TFExportWaveSettings d(nullptr, &Score);
    EXPECT_EQ(d.LEndTime->text().toStdString(), TFExportWaveSettings::FormatPlayTime(length));
    const std::filesystem::path file = FFolder / "melody.wav";
    d.WaveFileName = file.string();
    d.BBOkClick();
    ASSERT_TRUE(d.Rendering()) << d.LastError();
    RunRendering(d);
    EXPECT_EQ(d.result(), QDialog::Accepted) << d.LastError();
    const std::vector<uint8_t> wav = Read(file);
    ASSERT_GT(wav.size(), 44u);
    const double seconds = static_cast<double>(Bytes::GetU32(&wav[40])) / Bytes::GetU32(&wav[28]);
    EXPECT_NEAR(seconds, length / 1000, 0.05);
}

// The volume bars scale the rendered sound: top (position 0) is the
// synthesizer's full level, the bottom silence; a mono file takes the left
// bar for both channels, and a bar moved while rendering acts at once.
TEST_F(ExportWave, TheVolumeBarsScaleTheRenderedSound)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    LoadScore();
    struct {
        int Channels, Left, Right;
    } cases[] = {{1, 0, 0}, {1, 32768, 65535}, {0, 65535, 0}, {0, 49152, 0}};
    std::vector<int> peaks[2]; // per case, left and right peak
    for (const auto& c : cases) {
        const std::filesystem::path file = FFolder / ("v" + std::to_string(&c - cases) + ".wav");
        TFExportWaveSettings d(nullptr, &Score);
        d.RGSampleRate->ClickItem(0);
        d.RGChannels->ClickItem(c.Channels);
        EXPECT_EQ(d.TBRightVolume->isHidden(), c.Channels == 0);
        d.WaveFileName = file.string();
        d.BBOkClick();
        ASSERT_TRUE(d.Rendering()) << d.LastError();
        d.TBLeftVolume->setValue(c.Left);
        d.TBRightVolume->setValue(c.Right);
        RunRendering(d);
        ASSERT_EQ(d.result(), QDialog::Accepted) << d.LastError();
        const std::vector<uint8_t> wav = Read(file);
        ASSERT_GT(wav.size(), 44u);
        int left = 0, right = 0;
        const int align = c.Channels == 1 ? 4 : 2;
        for (size_t k = 44; k + align <= wav.size(); k += align) {
            left = std::max(left, std::abs(static_cast<int>(static_cast<int16_t>(Bytes::GetU16(&wav[k])))));
            if (align == 4)
                right = std::max(right, std::abs(static_cast<int>(static_cast<int16_t>(Bytes::GetU16(&wav[k + 2])))));
        }
        peaks[0].push_back(left);
        peaks[1].push_back(right);
    }
    EXPECT_GT(peaks[0][0], 500);
    EXPECT_GT(peaks[1][0], 500);
    EXPECT_NEAR(peaks[0][1], peaks[0][0] / 2, peaks[0][0] / 50 + 2); // half volume on the left
    EXPECT_EQ(peaks[1][1], 0);                                       // the right muted
    EXPECT_EQ(peaks[0][2], 0);                                       // mono: the left bar mutes both
    EXPECT_GT(peaks[0][3], 100);                                     // a quarter of the level stays
    EXPECT_LT(peaks[0][3], peaks[0][0] / 3);
}

// The meters show the sound just rendered: the wave shape of its last tenth
// of a second in lime on black, and each channel's loudest level as a lime bar
// from the bottom on white. With the output turned down to silence they show
// none; turned up, the notes show.
TEST_F(ExportWave, TheMetersShowTheRenderedSound)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    LoadScore();
    Score.GetPiece(0)->GetPart(0)->SetInstrument(19); // an organ: notes that hold their level
    TFExportWaveSettings d(nullptr, &Score);
    d.RGSampleRate->ClickItem(0);
    d.RGChannels->ClickItem(1);
    d.WaveFileName = (FFolder / "meters.wav").string();
    const QRgb lime = qRgb(0, 255, 0);
    // Lime pixels of a panel; of the meter those off its middle row, where a silent outline lies
    // (the rendered sound is quiet: the Part's scale draws it a pixel or two high).
    auto limeOf = [&](QWidget* Panel) {
        const QImage image = Panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == lime && !(Panel == d.PMeter && y == image.height() / 2)) ++count;
        return count;
    };
    auto nextStep = [&] {
        const int reached = d.TBPlay->value();
        QElapsedTimer clock;
        clock.start();
        while (d.Rendering() && d.TBPlay->value() == reached && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    };
    EXPECT_EQ(limeOf(d.PMeter), 0);
    EXPECT_EQ(limeOf(d.PLeftVolume), 0);
    // Both bars at the bottom: silence.
    d.TBLeftVolume->setValue(65535);
    d.TBRightVolume->setValue(65535);
    d.BBOkClick();
    ASSERT_TRUE(d.Rendering()) << d.LastError();
    nextStep();
    ASSERT_TRUE(d.Rendering()) << "the whole score went in one step";
    for (QWidget* panel : {d.PMeter, d.PLeftVolume, d.PRightVolume}) EXPECT_EQ(limeOf(panel), 0);
    // The flat shape of a tenth of a second spans the meter, whatever piece was rendered last.
    const QImage flat = d.PMeter->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int x : {1, flat.width() - 1}) EXPECT_EQ(flat.pixel(x, flat.height() / 2), lime) << x;
    // Both at the top: the synthesizer's full level.
    d.TBLeftVolume->setValue(0);
    d.TBRightVolume->setValue(0);
    int shape = 0;
    bool levels = false;
    while (d.Rendering() && !(shape > 0 && levels)) {
        nextStep();
        shape = std::max(shape, limeOf(d.PMeter));
        levels = levels || (limeOf(d.PLeftVolume) > 0 && limeOf(d.PRightVolume) > 0);
        if (levels)
            for (QWidget* level : {d.PLeftVolume, d.PRightVolume}) {
                const QImage bar = level->grab().toImage().convertToFormat(QImage::Format_RGB32);
                EXPECT_EQ(bar.pixel(bar.width() / 2, bar.height() - 1), lime); // from the bottom
                EXPECT_EQ(bar.pixel(bar.width() / 2, 0), qRgb(255, 255, 255));
            }
    }
    EXPECT_GT(shape, 0);
    EXPECT_TRUE(levels);
    d.BBStopClick();
}

// The dialog opens in the loaded language and follows a change of it: title,
// groups, the items that are words and the buttons, Stop among them.
TEST_F(ExportWave, ItsTextsStandInTheChosenLanguage)
{
    QObject owner;
    TECLanguage engine(&owner);
    engine.LoadLanguage("DEU");
    TFExportWaveSettings d;
    EXPECT_EQ(d.windowTitle().toStdString(), "Als Wave exportieren");
    WindowLanguage::ExpectTexts(engine, d, *d.FLExportWaveSettings,
                                {{"DEU", {{"RGChannels.Caption", " Kan\u00e4le "}, {"RB16Bit.Caption", "16 Bit"}}},
                                 {"RUS",
                                  {{"RGSampleRate.Caption",
                                    " \u0427\u0430\u0441\u0442\u043e\u0442\u0430 "
                                    "\u0434\u0438\u0441\u043a\u0440\u0435\u0442\u0438\u0437\u0430\u0446\u0438\u0438 "},
                                   {"RBStereo.Caption", "\u0421\u0442\u0435\u0440\u0435\u043e"},
                                   {"BBStop.Caption", "\u0421\u0442\u043e\u043f"}}},
                                 {"ENU",
                                  {{"Caption", "Export to Wave"},
                                   {"RGResolution.Caption", " Resolution "},
                                   {"RBMono.Caption", "Mono"},
                                   {"BBOk.Caption", "Save"}}}});
}

// Stop drops what was rendered and leaves the old file; Save starts again.
// A target that cannot be written is told, not passed over.
TEST_F(ExportWave, StopDropsTheFileAndFailuresAreTold)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    LoadScore();
    const std::filesystem::path file = FFolder / "old.wav";
    std::ofstream(file) << "old";
    {
        TFExportWaveSettings d(nullptr, &Score);
        d.RGSampleRate->ClickItem(0);
        d.WaveFileName = file.string();
        d.BBOkClick();
        ASSERT_TRUE(d.Rendering());
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 300);
        d.BBStopClick();
        EXPECT_FALSE(d.Rendering());
        EXPECT_FALSE(d.BBOk->isHidden());
        EXPECT_TRUE(d.BBStop->isHidden());
        EXPECT_EQ(Read(file).size(), 3u);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FFolder), {}), 2); // old.wav and the settings
        d.BBOkClick();
        EXPECT_EQ(d.TBPlay->value(), 0);
        RunRendering(d);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_GT(Read(file).size(), 44u);
    }
    AppTest::TModalAnswers answers;
    answers.Add(answers.Click("Ok"));
    TFExportWaveSettings d(nullptr, &Score);
    d.WaveFileName = (FFolder / "no such folder" / "a.wav").string();
    d.BBOkClick();
    EXPECT_FALSE(d.Rendering());
    EXPECT_FALSE(d.LastError().empty());
    EXPECT_EQ(answers.Answered(), 1u);
    ASSERT_EQ(answers.Texts.size(), 1u);
    EXPECT_NE(answers.Texts[0].find("a.wav"), std::string::npos) << answers.Texts[0];
    EXPECT_NE(answers.Texts[0].find("No such file or directory"), std::string::npos) << answers.Texts[0];
}

} // namespace

} // namespace ExportWaveTestCases
