#pragma once

// FluidSynth, loaded when a synthesizer or a sound output is first made.
// Linked, it and the audio, SoundFont and sample libraries it brings (some 34
// shared libraries) would be mapped and relocated at every start of the
// program, before anything plays.

#include <fluidsynth.h>

// The FluidSynth functions the synthesizer and the plug-in host call.
struct TFluid {
    decltype(&::new_fluid_settings) new_settings;
    decltype(&::delete_fluid_settings) delete_settings;
    decltype(&::fluid_settings_setnum) settings_setnum;
    decltype(&::fluid_settings_setstr) settings_setstr;
    decltype(&::new_fluid_synth) new_synth;
    decltype(&::delete_fluid_synth) delete_synth;
    decltype(&::fluid_synth_sfload) synth_sfload;
    decltype(&::fluid_synth_set_gain) synth_set_gain;
    decltype(&::fluid_synth_noteon) synth_noteon;
    decltype(&::fluid_synth_noteoff) synth_noteoff;
    decltype(&::fluid_synth_key_pressure) synth_key_pressure;
    decltype(&::fluid_synth_cc) synth_cc;
    decltype(&::fluid_synth_program_change) synth_program_change;
    decltype(&::fluid_synth_channel_pressure) synth_channel_pressure;
    decltype(&::fluid_synth_pitch_bend) synth_pitch_bend;
    decltype(&::fluid_synth_sysex) synth_sysex;
    decltype(&::fluid_synth_write_s16) synth_write_s16;
    decltype(&::new_fluid_audio_driver) new_audio_driver;
    decltype(&::new_fluid_audio_driver2) new_audio_driver2;
    decltype(&::delete_fluid_audio_driver) delete_audio_driver;
    decltype(&::fluid_set_log_function) set_log_function;
};

// FluidSynth, loaded once, its own messages going nowhere (missing audio is a
// normal state); null where it cannot be loaded.
const TFluid* FluidLibrary();
