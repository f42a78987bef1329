// The desktop MIDI devices: the built-in synthesizer comes first and sounds;
// a system without a sequencer or sound output is a normal state.

#include "platform/qt/midi/DesktopMidi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace DesktopMidiTestCases {

TEST(DesktopMidi, TheBuiltInSynthesizerIsTheFirstOutputAndOpensWithoutASoundCard)
{
    auto devices = CreateDesktopMidiDevices();
    ASSERT_GE(devices->OutputCount(), 1);
    EXPECT_EQ(devices->Output(0)->Name(), BuiltInSynthName);
    EXPECT_EQ(devices->FindOutput(BuiltInSynthName), devices->Output(0));
    // Every sequencer port is listed after it, none when there is no sequencer.
    for (int i = 1; i < devices->OutputCount(); ++i) EXPECT_NE(devices->Output(i)->Name(), BuiltInSynthName);

    auto synth = CreateSynthBackend("none")->Outputs();
    ASSERT_EQ(synth.size(), 1u);
    ASSERT_TRUE(synth[0]->Open());
    synth[0]->SendShort(0xC0, 0, 0);
    synth[0]->SendShort(0x90, 60, 100);
    const uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    synth[0]->SendLong(sysex, sizeof sysex);
    synth[0]->SendShort(0x80, 60, 0);
    synth[0]->Close();
    EXPECT_FALSE(synth[0]->IsOpen());
}

TEST(DesktopMidi, TheSynthesizerRendersANoteWithTheGeneralMidiSoundFont)
{
    const std::string path = std::string(CV_TEST_OUTPUT_DIR) + "/synth-note.raw";
    std::remove(path.c_str());
    {
        auto synth = CreateSynthBackend("file:" + path)->Outputs();
        ASSERT_TRUE(synth[0]->Open());
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // silence before the note
        synth[0]->SendShort(0xC0, 0, 0);
        synth[0]->SendShort(0x90, 60, 110);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        synth[0]->SendShort(0x80, 60, 0);
        synth[0]->Close();
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 4000u);
    int peak = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const int sample =
            static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
        peak = std::max(peak, std::abs(sample));
    }
    EXPECT_GT(peak, 1000); // audible, not silence
}

} // namespace DesktopMidiTestCases
