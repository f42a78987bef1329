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

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace ChooseTembrSoundTestCases {

namespace {

using TMessage = CvTest::TMidiMessage;

// The preview's note-offs come from the preview thread: the log keeps each
// message with the thread that sent it, under a lock.
struct TThreadLog {
    // Guards Messages, which the preview thread appends to while the test's thread reads; the
    // methods below and DoSendShort take it for their whole body.
    std::mutex Lock;
    std::vector<std::pair<TMessage, bool>> Messages; // message, sent from the test's thread

    // Returns a copy in sending order, so the caller can compare it after the lock is released.
    std::vector<TMessage> FromTestThread()
    {
        std::lock_guard<std::mutex> lock(Lock);
        std::vector<TMessage> r;
        for (const auto& [message, own] : Messages)
            if (own) r.push_back(message);
        return r;
    }
    bool HasFromOtherThread(const TMessage& Message)
    {
        std::lock_guard<std::mutex> lock(Lock);
        // The flag matters because the dialog sends the same note-off itself just before the
        // note-on: for piano both are {128, 64, 64}. Matching the bytes alone would end the wait
        // at once.
        return std::any_of(Messages.begin(), Messages.end(),
                           [&](const auto& m) { return !m.second && m.first == Message; });
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(Lock);
        Messages.clear();
    }
};

// An output that sends nothing on and writes short messages to the log. It does not own the log,
// which must outlive it.
class TThreadOutput : public TMidiOutput {
public:
    TThreadOutput(TThreadLog* Log, std::thread::id TestThread) : FLog(Log), FTestThread(TestThread) {}
    std::string Name() const override { return "recording"; }

protected:
    bool DoOpen() override { return true; }
    void DoClose() override {}
    void DoSendShort(uint8_t S, uint8_t D1, uint8_t D2) override
    {
        std::lock_guard<std::mutex> lock(FLog->Lock);
        // The sender is judged at the moment of the call, by comparing thread ids, so the entry
        // needs no later lookup.
        FLog->Messages.push_back({{S, D1, D2}, std::this_thread::get_id() == FTestThread});
    }
    void DoSendLong(const uint8_t*, size_t) override {}

private:
    TThreadLog* FLog;
    std::thread::id FTestThread;
};

class TThreadBackend : public TMidiBackend {
public:
    explicit TThreadBackend(TThreadLog* Log) : FLog(Log) {}
    std::vector<std::unique_ptr<TMidiOutput>> Outputs() override
    {
        std::vector<std::unique_ptr<TMidiOutput>> r;
        // The thread that asks for the outputs is taken as the test's thread. This holds because
        // the test calls Refresh itself.
        r.push_back(std::make_unique<TThreadOutput>(FLog, std::this_thread::get_id()));
        return r;
    }
    std::vector<std::unique_ptr<TMidiInput>> Inputs() override { return {}; }

private:
    TThreadLog* FLog;
};

TEST(ChooseTembr, TestSendsBankProgramAndAPreviewNote)
{
    const std::filesystem::path folder = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "palettes" / "tembr-test";
    std::filesystem::create_directories(folder);
    // A settings file left by an earlier run would carry its stored values into this one.
    std::filesystem::remove(folder / "ProgramSetting.ini");
    InitializeProgramSettings((folder / "ProgramSetting.ini").string());
    // Declared before the devices, so it is destroyed after them and the outputs' pointers to it
    // stay valid.
    TThreadLog log;
    TMidiDevices devices;
    devices.AddBackend(std::make_unique<TThreadBackend>(&log));
    devices.Refresh();
    {
        auto main = std::make_unique<TFProgramModule>();
        main->SetMidiDevices(&devices);
        // The expected messages stand in sending order: bank controls 0 and 32, the program
        // change, then a note-off and a note-on for the same note. The bank word holds a flag and
        // seven bits in each byte: 0x8583 has bit 15 set with value 5, and bit 7 set with value 3,
        // hence {176, 0, 5} and {176, 32, 3}.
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
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Case);
            log.Clear();
            TFChooseTembr dialog;
            // Without the none row a program of -1 would select the first family and read back as
            // 0, failing the check below.
            dialog.ShowNoneItem(c.Program < 0);
            if (c.Bank != 0) dialog.SetBank(c.Bank);
            dialog.SetProgram(c.Program);
            ASSERT_EQ(dialog.GetProgram(), c.Program);
            QElapsedTimer clock;
            clock.start();
            dialog.BBTest->click();
            EXPECT_EQ(log.FromTestThread(), c.Sent);
            // 255 ticks: the preview thread switches the note off about two
            // seconds later, never within the first second, however slow the
            // machine. Waiting for it keeps one preview pending at a time.
            const TMessage off{128, c.Sent.back()[1], 64};
            while (!log.HasFromOtherThread(off) && clock.elapsed() < 60000)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            ASSERT_TRUE(log.HasFromOtherThread(off));
            EXPECT_GE(clock.elapsed(), 1000);
        }
        // The main window goes while the settings and the MIDI devices it was given still exist.
        main.reset();
    }
    FinalizeProgramSettings();
}

} // namespace

} // namespace ChooseTembrSoundTestCases
