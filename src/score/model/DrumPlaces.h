#pragma once

// The drums of the drum map by their places on a percussion staff.

class TCvScore;
struct TCvDrumMapEntry;

namespace CvEditor {

// The drum a note of a percussion staff plays: the entry at its staff
// position for the instrument of its head style (any instrument below 5);
// nil when the map places none there.
const TCvDrumMapEntry* DrumEntryAt(const TCvScore& Score, int StaffPosition, int HeadStyle);

} // namespace CvEditor
