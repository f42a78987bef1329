#pragma once

#include "score/model/items/Chord.h"

#include <cstdint>
#include <vector>

// Chord names from packed chord codes, the engine's own: every score names its
// chord symbols with them unless its host answers GetChordText otherwise.
namespace CvElements {

// Names the chord as tokens beside and above each other: the root, the items
// in writing order (numbers and kinds a level down, added and altered tones a
// level up, stacked tones above each other on one anchor), the bass; "N.C."
// when a = 0. A chord number directly before a minor or major item is named
// after it ("m7", "maj7"). The list is emptied first. Code holds a + b + 2 bytes.
void ChordCodeToTokens(const uint8_t* Code, std::vector<TCvChordRecord>& Tokens);

} // namespace CvElements
