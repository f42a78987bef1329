#pragma once

#include "platform/Midi.h"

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
