#pragma once

#include <cstdint>

// Where a chord frame's strings run: down from the top, or across from the left (the others are not drawn).
enum TCvFrameOrientation : uint8_t { foTop, foLeft, foBottom, foRight };
