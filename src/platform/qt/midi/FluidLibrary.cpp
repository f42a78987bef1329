#include "platform/qt/midi/FluidLibrary.h"

#include <dlfcn.h>

namespace {

// The name of the library's ABI (FluidSynth 2.x).
const char* const FluidSoname = "libfluidsynth.so.3";

template <typename TFunction> bool FluidFunction(void* Handle, const char* Name, TFunction& Function)
{
    Function = reinterpret_cast<TFunction>(dlsym(Handle, Name));
    return Function != nullptr;
}

const TFluid* LoadFluid()
{
    // Never closed: its audio threads and globals live as long as the process.
    void* h = dlopen(FluidSoname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!h) return nullptr;
    static TFluid f;
    const bool found = FluidFunction(h, "new_fluid_settings", f.new_settings) &&
        FluidFunction(h, "delete_fluid_settings", f.delete_settings) &&
        FluidFunction(h, "fluid_settings_setnum", f.settings_setnum) &&
        FluidFunction(h, "fluid_settings_setstr", f.settings_setstr) &&
        FluidFunction(h, "new_fluid_synth", f.new_synth) && FluidFunction(h, "delete_fluid_synth", f.delete_synth) &&
        FluidFunction(h, "fluid_synth_sfload", f.synth_sfload) &&
        FluidFunction(h, "fluid_synth_set_gain", f.synth_set_gain) &&
        FluidFunction(h, "fluid_synth_noteon", f.synth_noteon) &&
        FluidFunction(h, "fluid_synth_noteoff", f.synth_noteoff) &&
        FluidFunction(h, "fluid_synth_key_pressure", f.synth_key_pressure) &&
        FluidFunction(h, "fluid_synth_cc", f.synth_cc) &&
        FluidFunction(h, "fluid_synth_program_change", f.synth_program_change) &&
        FluidFunction(h, "fluid_synth_channel_pressure", f.synth_channel_pressure) &&
        FluidFunction(h, "fluid_synth_pitch_bend", f.synth_pitch_bend) &&
        FluidFunction(h, "fluid_synth_sysex", f.synth_sysex) &&
        FluidFunction(h, "fluid_synth_write_s16", f.synth_write_s16) &&
        FluidFunction(h, "new_fluid_audio_driver", f.new_audio_driver) &&
        FluidFunction(h, "new_fluid_audio_driver2", f.new_audio_driver2) &&
        FluidFunction(h, "delete_fluid_audio_driver", f.delete_audio_driver) &&
        FluidFunction(h, "fluid_set_log_function", f.set_log_function);
    if (!found) return nullptr;
    const fluid_log_function_t ignore = [](int, const char*, void*) {};
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) f.set_log_function(level, ignore, nullptr);
    return &f;
}

} // namespace

const TFluid* FluidLibrary()
{
    static const TFluid* fluid = LoadFluid();
    return fluid;
}
