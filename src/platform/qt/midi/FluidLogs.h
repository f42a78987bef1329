#pragma once

#include <fluidsynth.h>

// FluidSynth's own messages go nowhere: missing audio is a normal state.
inline void QuietFluidLogs()
{
    const fluid_log_function_t ignore = [](int, const char*, void*) {};
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) fluid_set_log_function(level, ignore, nullptr);
}
