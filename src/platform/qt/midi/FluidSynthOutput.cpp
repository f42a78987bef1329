/*
 * Plays MIDI through FluidSynth in two ways: as an output that sends its sound to an audio driver,
 * and as a renderer that fills the caller's 16-bit stereo buffer on request. Both get their
 * synthesizer from NewSynth and pass messages through FluidShort and FluidLong, so the bytes are
 * decoded alike in either. FluidSynth is reached through the table from FluidLibrary; when that is
 * null, the output fails to open and the renderer gives silence. Settings are made before the
 * synthesizer and the synthesizer before the driver, and they are deleted in reverse.
 */
#include "platform/qt/midi/DesktopMidi.h"
#include "platform/qt/midi/FluidLibrary.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

const char* const BuiltInSynthName = "Built-in synthesizer";

namespace {

// The SoundFont shipped by the distribution; CV_SOUNDFONT names another.
std::string SoundFontPath()
{
    if (const char* path = std::getenv("CV_SOUNDFONT")) return path;
    return "/usr/share/sounds/sf2/TimGM6mb.sf2";
}

// A channel message to the synthesizer.
void FluidShort(fluid_synth_t* Synth, uint8_t Status, uint8_t Data1, uint8_t Data2)
{
    if (!Synth) return;
    const TFluid& f = *FluidLibrary(); // loaded: the synthesizer was made
    // A status of 0x93 gives channel 3 here and the kind 0x90 in the switch.
    const int channel = Status & 0x0F;
    switch (Status & 0xF0) {
    case 0x80: f.synth_noteoff(Synth, channel, Data1 & 0x7F); break;
    case 0x90:
        // In MIDI a note-on with velocity 0 means note-off.
        if (Data2 == 0)
            f.synth_noteoff(Synth, channel, Data1 & 0x7F);
        else
            f.synth_noteon(Synth, channel, Data1 & 0x7F, Data2 & 0x7F);
        break;
    case 0xA0: f.synth_key_pressure(Synth, channel, Data1 & 0x7F, Data2 & 0x7F); break;
    case 0xB0: f.synth_cc(Synth, channel, Data1 & 0x7F, Data2 & 0x7F); break;
    case 0xC0: f.synth_program_change(Synth, channel, Data1 & 0x7F); break;
    case 0xD0: f.synth_channel_pressure(Synth, channel, Data1 & 0x7F); break;
    // The low seven bits come first: data bytes 0x00 and 0x40 give 0x40 << 7 = 8192, the centre of
    // the 14-bit range.
    case 0xE0: f.synth_pitch_bend(Synth, channel, (Data1 & 0x7F) | (Data2 & 0x7F) << 7); break;
    default: break; // system messages
    }
}

// System exclusive bytes (F0 ... F7), or raw channel messages one after another.
void FluidLong(fluid_synth_t* Synth, const uint8_t* Data, size_t Count)
{
    if (Count == 0 || !Synth) return;
    if (Data[0] == 0xF0) {
        // The synthesizer takes the bytes between F0 and F7.
        size_t end = 1;
        while (end < Count && Data[end] != 0xF7) ++end;
        // For F0 7E 7F 09 01 F7, end stops at 5 and the four bytes between go out. Without a
        // closing F7, end reaches Count and everything after F0 is sent.
        FluidLibrary()->synth_sysex(Synth, reinterpret_cast<const char*>(Data + 1), static_cast<int>(end - 1), nullptr,
                                    nullptr, nullptr, 0);
        return;
    }
    // Running status is kept.
    uint8_t status = 0;
    for (size_t i = 0; i < Count;) {
        // A byte with the top bit set replaces the status, any other is data for the last one: 90
        // 3C 40 3E 40 starts two notes. Data before any status, or a system status, ends the loop.
        if (Data[i] & 0x80) status = Data[i++];
        if (status < 0x80 || status >= 0xF0) break;
        const int kind = status & 0xF0;
        const size_t need = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
        // A message cut off at the end is dropped rather than read past the buffer.
        if (i + need > Count) break;
        FluidShort(Synth, status, Data[i], need == 2 ? Data[i + 1] : 0);
        i += need;
    }
}

// A synthesizer with the SoundFont loaded; nil when FluidSynth cannot make one.
fluid_synth_t* NewSynth(const TFluid& Fluid, fluid_settings_t* Settings)
{
    fluid_synth_t* synth = Fluid.new_synth(Settings);
    if (!synth) return nullptr;
    const std::string font = SoundFontPath();
    // An unreadable font is not an error: the synthesizer is still returned and takes messages,
    // but has no instruments from that font.
    if (access(font.c_str(), R_OK) == 0) Fluid.synth_sfload(synth, font.c_str(), 1);
    return synth;
}

class TFluidSynthOutput : public TMidiOutput {
public:
    explicit TFluidSynthOutput(std::string Audio) : FAudio(std::move(Audio)) {}
    // Closed here because a virtual call made later, from the base destructor, would no longer
    // reach this class's DoClose.
    ~TFluidSynthOutput() override { Close(); }
    std::string Name() const override { return BuiltInSynthName; }

protected:
    bool DoOpen() override
    {
        const TFluid* fluid = FluidLibrary();
        if (!fluid) return false;
        FSettings = fluid->new_settings();
        if (!FSettings) return false;
        fluid->settings_setnum(FSettings, "synth.gain", 0.6);
        FSynth = NewSynth(*fluid, FSettings);
        if (!FSynth) {
            DoClose();
            return false;
        }
        // "none" makes no driver, "file:" and a path writes raw samples to that path, an empty
        // string keeps FluidSynth's default driver, and anything else names a driver.
        if (FAudio != "none") {
            if (FAudio.rfind("file:", 0) == 0) {
                fluid->settings_setstr(FSettings, "audio.driver", "file");
                fluid->settings_setstr(FSettings, "audio.file.name", FAudio.c_str() + 5);
                fluid->settings_setstr(FSettings, "audio.file.type", "raw");
                fluid->settings_setstr(FSettings, "audio.file.format", "s16");
            } else if (!FAudio.empty()) {
                fluid->settings_setstr(FSettings, "audio.driver", FAudio.c_str());
            }
            // Without a sound output the synthesizer still takes every message.
            FDriver = fluid->new_audio_driver(FSettings, FSynth);
        }
        return true;
    }
    // The driver goes first because it pulls sound from the synthesizer, which in turn uses the
    // settings. The null checks let this clean up a half-finished DoOpen, and clearing the
    // pointers makes a second call harmless.
    void DoClose() override
    {
        // Each is made only once FluidSynth is loaded.
        if (FDriver) FluidLibrary()->delete_audio_driver(FDriver);
        if (FSynth) FluidLibrary()->delete_synth(FSynth);
        if (FSettings) FluidLibrary()->delete_settings(FSettings);
        FDriver = nullptr;
        FSynth = nullptr;
        FSettings = nullptr;
    }
    // The synthesizer has one gain: the mean of the two sides.
    void DoSetVolume(uint16_t Left, uint16_t Right) override
    {
        // Both sides at 65535 give the opening gain of 0.6, one side alone 0.3. The sum is taken
        // as int, so it cannot wrap at 16 bits.
        if (FSynth) FluidLibrary()->synth_set_gain(FSynth, 0.6f * static_cast<float>(Left + Right) / (2 * 65535.0f));
    }
    void DoSendShort(uint8_t Status, uint8_t Data1, uint8_t Data2) override
    {
        FluidShort(FSynth, Status, Data1, Data2);
    }
    void DoSendLong(const uint8_t* Data, size_t Count) override { FluidLong(FSynth, Data, Count); }

private:
    std::string FAudio;
    fluid_settings_t* FSettings = nullptr;
    fluid_synth_t* FSynth = nullptr;
    fluid_audio_driver_t* FDriver = nullptr;
};

class TSynthBackend : public TMidiBackend {
public:
    explicit TSynthBackend(std::string Audio) : FAudio(std::move(Audio)) {}
    std::vector<std::unique_ptr<TMidiOutput>> Outputs() override
    {
        std::vector<std::unique_ptr<TMidiOutput>> list;
        list.push_back(std::make_unique<TFluidSynthOutput>(FAudio));
        return list;
    }
    std::vector<std::unique_ptr<TMidiInput>> Inputs() override { return {}; }

private:
    std::string FAudio;
};

} // namespace

std::unique_ptr<TMidiBackend> CreateSynthBackend(const std::string& Audio)
{
    return std::make_unique<TSynthBackend>(Audio);
}

std::unique_ptr<TMidiDevices> CreateDesktopMidiDevices()
{
    auto devices = std::make_unique<TMidiDevices>();
    devices->AddBackend(CreateSynthBackend());
    devices->AddBackend(CreateSequencerBackend());
    return devices;
}

struct TSynthRenderer::TImpl {
    fluid_settings_t* Settings = nullptr;
    fluid_synth_t* Synth = nullptr;
};

TSynthRenderer::TSynthRenderer(int SampleRate) : FImpl(std::make_unique<TImpl>())
{
    const TFluid* fluid = FluidLibrary();
    if (!fluid) return;
    FImpl->Settings = fluid->new_settings();
    if (!FImpl->Settings) return;
    fluid->settings_setnum(FImpl->Settings, "synth.gain", 0.6);
    // Set before NewSynth, since the synthesizer takes its sample rate from the settings it is
    // made with.
    fluid->settings_setnum(FImpl->Settings, "synth.sample-rate", SampleRate);
    FImpl->Synth = NewSynth(*fluid, FImpl->Settings);
}

TSynthRenderer::~TSynthRenderer()
{
    if (FImpl->Synth) FluidLibrary()->delete_synth(FImpl->Synth);
    if (FImpl->Settings) FluidLibrary()->delete_settings(FImpl->Settings);
}

bool TSynthRenderer::Ready() const { return FImpl->Synth != nullptr; }

void TSynthRenderer::SendShort(uint8_t Status, uint8_t Data1, uint8_t Data2)
{
    if (FImpl->Synth) FluidShort(FImpl->Synth, Status, Data1, Data2);
}

void TSynthRenderer::SendLong(const uint8_t* Data, size_t Count)
{
    if (FImpl->Synth) FluidLong(FImpl->Synth, Data, Count);
}

// Left and right go to the same buffer at offsets 0 and 1 with a step of 2, so frame k lands in
// Stereo[2k] and Stereo[2k + 1]; the buffer must hold 2 * Frames samples. With no synthesizer, or
// when writing fails, the whole buffer is filled with silence.
void TSynthRenderer::Render(int16_t* Stereo, int Frames)
{
    if (Frames <= 0) return;
    if (!FImpl->Synth || FluidLibrary()->synth_write_s16(FImpl->Synth, Frames, Stereo, 0, 2, Stereo, 1, 2) != FLUID_OK)
        std::fill(Stereo, Stereo + 2 * static_cast<size_t>(Frames), int16_t(0));
}
