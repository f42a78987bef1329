#pragma once

#include "platform/Midi.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The desktop's MIDI devices: the built-in General MIDI synthesizer first,
// then the ALSA sequencer's output and input ports.
std::unique_ptr<TMidiDevices> CreateDesktopMidiDevices();

// The synthesizer alone (FluidSynth with a General MIDI SoundFont, to the
// default audio output). Audio "none" renders to nowhere, as it does when
// the system has no sound output; "file:PATH" writes 16-bit stereo samples
// to a file; any other text names the audio driver.
std::unique_ptr<TMidiBackend> CreateSynthBackend(const std::string& Audio = {});
// The sequencer's ports; none when the system has no sequencer.
std::unique_ptr<TMidiBackend> CreateSequencerBackend();

// Name of the built-in synthesizer's output.
extern const char* const BuiltInSynthName;

// The built-in synthesizer (same SoundFont) with no audio output: it takes
// messages and renders interleaved 16-bit stereo samples on demand, as fast
// as the processor allows.
class TSynthRenderer {
public:
    explicit TSynthRenderer(int SampleRate);
    ~TSynthRenderer();
    TSynthRenderer(const TSynthRenderer&) = delete;
    TSynthRenderer& operator=(const TSynthRenderer&) = delete;
    // False when FluidSynth could not make a synthesizer (Render gives silence).
    bool Ready() const;
    void SendShort(uint8_t Status, uint8_t Data1, uint8_t Data2);
    void SendLong(const uint8_t* Data, size_t Count);
    // The next Frames frames (left, right) of the sound.
    void Render(int16_t* Stereo, int Frames);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
