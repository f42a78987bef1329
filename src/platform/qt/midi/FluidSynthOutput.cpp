#include "platform/qt/midi/DesktopMidi.h"

#include <fluidsynth.h>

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

// FluidSynth's own messages go nowhere: missing audio is a normal state.
void Quiet(int, const char*, void*) {}

class TFluidSynthOutput : public TMidiOutput {
public:
    explicit TFluidSynthOutput(std::string Audio) : FAudio(std::move(Audio)) {}
    ~TFluidSynthOutput() override { Close(); }
    std::string Name() const override { return BuiltInSynthName; }

protected:
    bool DoOpen() override
    {
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) fluid_set_log_function(level, Quiet, nullptr);
        FSettings = new_fluid_settings();
        if (!FSettings) return false;
        fluid_settings_setnum(FSettings, "synth.gain", 0.6);
        FSynth = new_fluid_synth(FSettings);
        if (!FSynth) {
            DoClose();
            return false;
        }
        const std::string font = SoundFontPath();
        if (access(font.c_str(), R_OK) == 0) fluid_synth_sfload(FSynth, font.c_str(), 1);
        if (FAudio != "none") {
            if (FAudio.rfind("file:", 0) == 0) {
                fluid_settings_setstr(FSettings, "audio.driver", "file");
                fluid_settings_setstr(FSettings, "audio.file.name", FAudio.c_str() + 5);
                fluid_settings_setstr(FSettings, "audio.file.type", "raw");
                fluid_settings_setstr(FSettings, "audio.file.format", "s16");
            } else if (!FAudio.empty()) {
                fluid_settings_setstr(FSettings, "audio.driver", FAudio.c_str());
            }
            // Without a sound output the synthesizer still takes every message.
            FDriver = new_fluid_audio_driver(FSettings, FSynth);
        }
        return true;
    }
    void DoClose() override
    {
        if (FDriver) delete_fluid_audio_driver(FDriver);
        if (FSynth) delete_fluid_synth(FSynth);
        if (FSettings) delete_fluid_settings(FSettings);
        FDriver = nullptr;
        FSynth = nullptr;
        FSettings = nullptr;
    }
    // The synthesizer has one gain: the mean of the two sides.
    void DoSetVolume(uint16_t Left, uint16_t Right) override
    {
        if (FSynth) fluid_synth_set_gain(FSynth, 0.6f * static_cast<float>(Left + Right) / (2 * 65535.0f));
    }
    void DoSendShort(uint8_t Status, uint8_t Data1, uint8_t Data2) override
    {
        const int channel = Status & 0x0F;
        switch (Status & 0xF0) {
        case 0x80: fluid_synth_noteoff(FSynth, channel, Data1 & 0x7F); break;
        case 0x90:
            if (Data2 == 0)
                fluid_synth_noteoff(FSynth, channel, Data1 & 0x7F);
            else
                fluid_synth_noteon(FSynth, channel, Data1 & 0x7F, Data2 & 0x7F);
            break;
        case 0xA0: fluid_synth_key_pressure(FSynth, channel, Data1 & 0x7F, Data2 & 0x7F); break;
        case 0xB0: fluid_synth_cc(FSynth, channel, Data1 & 0x7F, Data2 & 0x7F); break;
        case 0xC0: fluid_synth_program_change(FSynth, channel, Data1 & 0x7F); break;
        case 0xD0: fluid_synth_channel_pressure(FSynth, channel, Data1 & 0x7F); break;
        case 0xE0: fluid_synth_pitch_bend(FSynth, channel, (Data1 & 0x7F) | (Data2 & 0x7F) << 7); break;
        default: break; // system messages
        }
    }
    void DoSendLong(const uint8_t* Data, size_t Count) override
    {
        if (Data[0] == 0xF0) {
            // System exclusive: the synthesizer takes the bytes between F0 and F7.
            size_t end = 1;
            while (end < Count && Data[end] != 0xF7) ++end;
            fluid_synth_sysex(FSynth, reinterpret_cast<const char*>(Data + 1), static_cast<int>(end - 1), nullptr,
                              nullptr, nullptr, 0);
            return;
        }
        // Raw channel messages, one after another (running status kept).
        uint8_t status = 0;
        for (size_t i = 0; i < Count;) {
            if (Data[i] & 0x80) status = Data[i++];
            if (status < 0x80 || status >= 0xF0) break;
            const int kind = status & 0xF0;
            const size_t need = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
            if (i + need > Count) break;
            DoSendShort(status, Data[i], need == 2 ? Data[i + 1] : 0);
            i += need;
        }
    }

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
