#pragma once

#include <functional>

// The system's short warning sound, given when a control refuses a key.
void MessageBeep();
// Replaces the sound (tests count the beeps); nil restores it.
void SetMessageBeepHandler(std::function<void()> Handler);
