// The instrument dialog's Test button: bank and program through the main
// window's MIDI output, then a preview note and its note-off.

#include "app/RecordingMidi.h"
#include "controls/ECPropertyView.h"
#include "palettes/ChooseTembr.h"
#include "platform/Midi.h"
#include "services/ProgramSettings.h"
#include "shell/ProgramModule.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using TMessage = CvTest::TMidiMessage;
using CvTest::TRecordingBackend;

TEST(ChooseTembr, TestSendsBankProgramAndAPreviewNote)
{
    const std::filesystem::path folder = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "palettes" / "tembr-test";
    std::filesystem::create_directories(folder);
    std::filesystem::remove(folder / "ProgramSetting.ini");
    InitializeProgramSettings((folder / "ProgramSetting.ini").string());
    std::vector<TMessage> log;
    TMidiDevices devices;
    devices.AddBackend(std::make_unique<TRecordingBackend>(&log));
    devices.Refresh();
    {
        auto main = std::make_unique<TFProgramModule>();
        main->SetMidiDevices(&devices);
        const struct {
            const char* Case;
            int Program;
            int16_t Bank; // 0: no bank controls
            std::vector<TMessage> Sent;
        } cases[] = {
            {"piano, no bank", 0, 0, {{192, 0, 0}, {128, 64, 64}, {144, 64, 64}}},
            {"bass with both banks",
             33,
             static_cast<int16_t>(-32768 + 5 * 256 + 128 + 3),
             {{176, 0, 5}, {176, 32, 3}, {192, 33, 0}, {128, 40, 64}, {144, 40, 64}}},
            {"program 43 plays low", 43, 0, {{192, 43, 0}, {128, 40, 64}, {144, 40, 64}}},
            {"program 41 plays high", 41, 0, {{192, 41, 0}, {128, 64, 64}, {144, 64, 64}}},
            {"the none row changes no program", -1, 0, {{128, 64, 64}, {144, 64, 64}}},
        };
        // The clock runs from the first note: no note-off may come before a
        // second has passed, however long the cases take on a loaded machine.
        QElapsedTimer clock;
        clock.start();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Case);
            log.clear();
            TFChooseTembr dialog;
            dialog.ShowNoneItem(c.Program < 0);
            if (c.Bank != 0) dialog.SetBank(c.Bank);
            dialog.SetProgram(c.Program);
            ASSERT_EQ(dialog.GetProgram(), c.Program);
            dialog.BBTest->click();
            EXPECT_EQ(log, c.Sent);
        }
        // 255 ticks: the note-off follows about two seconds later.
        log.clear();
        while (log.empty() && clock.elapsed() < 15000) QApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), (TMessage{128, 64, 64}));
        EXPECT_GE(clock.elapsed(), 1000);
        main.reset();
    }
    FinalizeProgramSettings();
}

} // namespace
