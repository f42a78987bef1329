#include "score/render/Window.h"

#include <algorithm>

void TCvWindow::SetTempoScale(int32_t Value)
{
    // A tempo scale near 0 would make the play tick period endless.
    Value = std::max<int32_t>(Value, MinTempoScale);
    if (Value == FTempoScale) return;
    // No play thread runs yet whose tick period would follow the value.
    FTempoScale = Value;
}
