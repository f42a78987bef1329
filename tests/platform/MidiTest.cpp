// The MIDI device layer: the log sink, closed devices, the device list in
// backend order, and messages from several threads at once.

#include "platform/Midi.h"

#include <gtest/gtest.h>

#include <thread>

namespace MidiTestCases {

namespace {

// Offers one log sink per name. The names only set the number of sinks, which are not told them.
class TListBackend : public TMidiBackend {
public:
    explicit TListBackend(std::vector<std::string> Names) : FNames(std::move(Names)) {}
    std::vector<std::unique_ptr<TMidiOutput>> Outputs() override
    {
        std::vector<std::unique_ptr<TMidiOutput>> list;
        // Every call makes new sinks that start closed; the Refresh check below depends on it.
        for (size_t i = 0; i < FNames.size(); ++i) list.push_back(std::make_unique<TMidiLogSink>());
        return list;
    }
    std::vector<std::unique_ptr<TMidiInput>> Inputs() override { return {}; }

private:
    std::vector<std::string> FNames;
};

} // namespace

TEST(Midi, TheLogSinkKeepsEachMessageWithItsTimeOnlyWhileOpen)
{
    double now = 5;
    // The clock reads the variable by reference, so changing it sets the time of the next message.
    TMidiLogSink sink([&] { return now; });
    sink.SendShort(0x90, 60, 100); // closed: dropped
    ASSERT_TRUE(sink.Open());
    sink.SendShort(0x90, 60, 100);
    now = 7.5;
    sink.SendShort(0xC3, 12, 99); // a program change has one data byte
    const uint8_t sysex[] = {0xF0, 0x41, 0xF7};
    sink.SendLong(sysex, 3);
    // A message of length 0 is not logged, which is why three entries remain.
    sink.SendLong(sysex, 0);
    const auto log = sink.Entries();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].Time, 5);
    EXPECT_EQ(log[0].Data, (std::vector<uint8_t>{0x90, 60, 100}));
    EXPECT_EQ(log[1].Time, 7.5);
    EXPECT_EQ(log[1].Data, (std::vector<uint8_t>{0xC3, 12}));
    EXPECT_EQ(log[2].Data, (std::vector<uint8_t>{0xF0, 0x41, 0xF7}));
    sink.Close();
    sink.SendShort(0x80, 60, 0);
    EXPECT_EQ(sink.Entries().size(), 3u);
}

TEST(Midi, MessagesFromTwoThreadsArriveWhole)
{
    TMidiLogSink sink;
    sink.Open();
    auto send = [&](uint8_t status) {
        // The mask keeps the data byte within the seven bits that MIDI allows.
        for (int i = 0; i < 2000; ++i) sink.SendShort(status, static_cast<uint8_t>(i & 0x7F), 1);
    };
    std::thread a(send, 0x90), b(send, 0x81);
    // Both threads have to be finished before the log is read, or the count could fall short of
    // 4000.
    a.join();
    b.join();
    const auto log = sink.Entries();
    ASSERT_EQ(log.size(), 4000u);
    // Both statuses carry two data bytes, so any other size would mean that messages were mixed or
    // cut.
    for (const TMidiLogEntry& e : log) ASSERT_EQ(e.Data.size(), 3u);
}

TEST(Midi, DevicesListTheBackendsInOrderAndNoDeviceIsNormal)
{
    TMidiDevices none;
    EXPECT_EQ(none.OutputCount(), 0);
    // An index outside the list gives null and does not raise, so callers have to check the
    // pointer.
    EXPECT_EQ(none.Output(0), nullptr);
    EXPECT_EQ(none.FindOutput("Log"), nullptr);
    TMidiDevices devices;
    devices.AddBackend(std::make_unique<TListBackend>(std::vector<std::string>{"a"}));
    devices.AddBackend(std::make_unique<TListBackend>(std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(devices.OutputCount(), 3);
    // Opened only so that Refresh shows its effect: the outputs are made anew, so the first is
    // closed again. A pointer taken before Refresh should not be used after it.
    devices.Output(0)->Open();
    devices.Refresh();
    EXPECT_EQ(devices.OutputCount(), 3);
    EXPECT_FALSE(devices.Output(0)->IsOpen());
    EXPECT_EQ(devices.Output(3), nullptr);
}

} // namespace MidiTestCases
