#pragma once

// The bytes that a model object writes with SaveToStream: its chunk.

#include "platform/Stream.h"

#include <cstdint>
#include <vector>

template <class T> std::vector<uint8_t> Saved(const T& object)
{
    TMemoryStream s;
    object.SaveToStream(s);
    return s.TakeBytes();
}
