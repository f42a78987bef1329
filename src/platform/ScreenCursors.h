#pragma once

#include "platform/Cursors.h"

#include <cstdint>
#include <string>
#include <vector>

// The screen's table of the program's own cursors. Slot 5 holds the palettes'
// tool cursor: a view whose pointer shape is crToolCursor shows whatever the
// slot holds, the default arrow while it is empty.
constexpr TCursor crToolCursor = 5;

namespace ScreenCursors {

// The names of the program's cursor resources, in alphabetical order.
const std::vector<std::string>& ResourceNames();
// Whether the program carries a cursor resource of that name.
bool HasResource(const std::string& Name);
// Loads the resource of that name into a slot (1..15); a name without a
// resource, or an empty one, leaves the slot empty.
void Load(int Slot, const std::string& Name);
// The resource name a slot holds; empty when none.
std::string Slot(int Slot);
// Counts every change of the table, so that a window can tell when to fetch
// a slot's picture again.
uint32_t Generation();

} // namespace ScreenCursors
