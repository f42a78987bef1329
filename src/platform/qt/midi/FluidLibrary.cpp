/*
 * Loads FluidSynth at run time and hands out a table of its functions, or null when the library or
 * one of the functions is missing. The first request does the loading and later ones get the same
 * answer, so callers need to test for null but never to load anything themselves.
 */
#include "platform/qt/midi/FluidLibrary.h"

#include "platform/qt/LoadedLibrary.h"

namespace {

// The name of the library's ABI (FluidSynth 2.x).
const char* const FluidSoname = "libfluidsynth.so.3";

const TFluid* LoadFluid()
{
    const TLoadedLibrary h(FluidSoname);
    if (!h) return nullptr;
    // Static because its address is returned and used after this function ends.
    static TFluid f;
    // The chain stops at the first name not found, and a partly filled table is never handed out.
    const bool found = h.Find("new_fluid_settings", f.new_settings) &&
        h.Find("delete_fluid_settings", f.delete_settings) && h.Find("fluid_settings_setnum", f.settings_setnum) &&
        h.Find("fluid_settings_setstr", f.settings_setstr) && h.Find("new_fluid_synth", f.new_synth) &&
        h.Find("delete_fluid_synth", f.delete_synth) && h.Find("fluid_synth_sfload", f.synth_sfload) &&
        h.Find("fluid_synth_set_gain", f.synth_set_gain) && h.Find("fluid_synth_noteon", f.synth_noteon) &&
        h.Find("fluid_synth_noteoff", f.synth_noteoff) && h.Find("fluid_synth_key_pressure", f.synth_key_pressure) &&
        h.Find("fluid_synth_cc", f.synth_cc) && h.Find("fluid_synth_program_change", f.synth_program_change) &&
        h.Find("fluid_synth_channel_pressure", f.synth_channel_pressure) &&
        h.Find("fluid_synth_pitch_bend", f.synth_pitch_bend) && h.Find("fluid_synth_sysex", f.synth_sysex) &&
        h.Find("fluid_synth_write_s16", f.synth_write_s16) && h.Find("new_fluid_audio_driver", f.new_audio_driver) &&
        h.Find("new_fluid_audio_driver2", f.new_audio_driver2) &&
        h.Find("delete_fluid_audio_driver", f.delete_audio_driver) &&
        h.Find("fluid_set_log_function", f.set_log_function);
    if (!found) return nullptr;
    const fluid_log_function_t ignore = [](int, const char*, void*) {};
    // Replaces the log function of each level, so that FluidSynth's messages are dropped, before a
    // caller can create a synthesizer.
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) f.set_log_function(level, ignore, nullptr);
    return &f;
}

} // namespace

const TFluid* FluidLibrary()
{
    // A failed load is kept too: a library installed later is found only after a restart.
    static const TFluid* fluid = LoadFluid();
    return fluid;
}
