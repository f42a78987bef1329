#pragma once

#include "score/model/items/Chord.h"
#include "score/model/Score.h"

#include <cstdint>
#include <vector>

namespace Chord {

// Names the chord of a packed chord code (a, b, root, a - 1 item bytes, bass)
// as plain text tokens on one line: the root with its accidental, the
// chord's kind, its added and altered tones and the bass; "N.C." when a = 0.
void ChordCodeToTokens(const uint8_t* Code, std::vector<TCvChordRecord>& Tokens);

// The score's GetChordText event as the program sets it on every score it opens.
TCvGetChordTextEvent ChordTextEvent();

} // namespace Chord
