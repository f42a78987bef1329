// The volume bar of the Tools tool bar and the MIDI output's volume.

#include "controls/ECImageTrack.h"
#include "platform/Geometry.h"
#include "platform/IniFile.h"
#include "platform/Midi.h"
#include "score/model/Score.h"
#include "services/ProgramSettings.h"
#include "shell/CommandLine.h"
#include "shell/ProgramModule.h"

#include "TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace VolumeBarTestCases {

namespace {

class TVolumeOutput : public TMidiOutput {
public:
    std::string Name() const override { return "Volume output"; }

protected:
    bool DoOpen() override { return true; }
    void DoClose() override {}
    void DoSendShort(uint8_t, uint8_t, uint8_t) override {}
    void DoSendLong(const uint8_t*, size_t) override {}
};

class TVolumeBackend : public TMidiBackend {
public:
    TVolumeOutput* Output = nullptr;
    std::vector<std::unique_ptr<TMidiOutput>> Outputs() override
    {
        auto o = std::make_unique<TVolumeOutput>();
        Output = o.get();
        std::vector<std::unique_ptr<TMidiOutput>> r;
        r.push_back(std::move(o));
        return r;
    }
    std::vector<std::unique_ptr<TMidiInput>> Inputs() override { return {}; }
};

class VolumeBar : public ::testing::Test {
protected:
    VolumeBar()
    {
        std::filesystem::create_directories(Folder);
        std::filesystem::remove(Folder / "ProgramSetting.ini");
        InitializeProgramSettings((Folder / "ProgramSetting.ini").string());
        Backend = new TVolumeBackend;
        Devices.AddBackend(std::unique_ptr<TMidiBackend>(Backend));
    }
    ~VolumeBar() override
    {
        Main.reset();
        FinalizeProgramSettings();
    }
    void Open()
    {
        const auto score = Folder / "Volume.sfd";
        TCvScore s;
        s.LoadFromFile((CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml").string());
        s.SaveToFile(score.string());
        Main = std::make_unique<TFProgramModule>();
        std::string errors;
        EXPECT_EQ(OpenCommandLineFiles(*Main, {score.string()}, &Devices, errors), 1) << errors;
        ASSERT_TRUE(Main->OpenMidiOutput());
    }
    const std::filesystem::path Folder = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "app" / "volume";
    TMidiDevices Devices;
    TVolumeBackend* Backend = nullptr;
    std::unique_ptr<TFProgramModule> Main;
};

// A press on the lower part of the volume bar jumps to one of six steps from
// 30000, clamped by the bar; the output and [Play] "Volume" follow the bar.
TEST_F(VolumeBar, SetsTheOutputsVolumeAndJumpsBySteps)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    Open();
    TECImageTrack& bar = *Main->TBVolume;
    const int step = bar.contentsRect().width() / 6;
    ASSERT_GT(step, 0);
    const struct {
        int X, Y, Volume;
    } cases[] = {{0, 18, 30000},
                 {step, 18, 38800},
                 {3 * step + 1, 17, 56400},
                 {bar.contentsRect().width() - 1, 18, 65535},
                 {0, 16, 65535}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.X);
        Main->TBVolumeMouseDown(c.X, c.Y);
        EXPECT_EQ(bar.Position(), c.Volume);
        EXPECT_EQ(Backend->Output->VolumeLeft(), c.Volume);
        EXPECT_EQ(Backend->Output->VolumeRight(), c.Volume);
        EXPECT_EQ(ProgramSettings()->ReadInteger("Play", "Volume", -1), c.Volume);
    }
    // A closed output keeps the volume for its opening.
    Main->CloseMidiOutput();
    bar.SetPosition(1234);
    EXPECT_EQ(Backend->Output->VolumeLeft(), 1234);
}

// The bar's thumb is drawn where its position is: its ink moves from the
// left end to the right end with the volume.
TEST_F(VolumeBar, TheThumbIsDrawnAtThePosition)
{
    Main = std::make_unique<TFProgramModule>();
    TECImageTrack& bar = *Main->TBVolume;
    ASSERT_GT(bar.width(), 40);
    const TRect all = Rect(0, 0, bar.width(), bar.height());
    bar.SetPosition(bar.Min());
    const QImage low = bar.PaintImage(all);
    const TRect lowThumb = bar.ThumbRect();
    bar.SetPosition(bar.Max());
    const QImage high = bar.PaintImage(all);
    const TRect highThumb = bar.ThumbRect();
    EXPECT_GT(lowThumb.Width(), 8);
    EXPECT_LT(lowThumb.Right, highThumb.Left);
    // Where the thumb stood at one end, the other picture shows the track.
    const auto differs = [&](const TRect& R) {
        int count = 0;
        for (int y = std::max(0, R.Top); y < std::min(bar.height(), R.Bottom); ++y)
            for (int x = std::max(0, R.Left); x < std::min(bar.width(), R.Right); ++x)
                count += low.pixel(x, y) != high.pixel(x, y) ? 1 : 0;
        return count;
    };
    EXPECT_GT(differs(lowThumb), 20);
    EXPECT_GT(differs(highThumb), 20);
}

} // namespace

} // namespace VolumeBarTestCases
