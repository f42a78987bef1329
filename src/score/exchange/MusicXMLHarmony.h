#pragma once

// Chord symbols between MusicXML and the packed chord codes of the model: the
// code of a harmony's kind and degrees, and the kind and degrees of a code.

#include "score/model/items/Chord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace CvExchange {

struct THarmonyDegree {
    int Value = 0;    // 5, 7, 9, 11, 13 (3 and 5 for a subtraction)
    int Alter = 0;    // semitones
    std::string Type; // "add", "alter" or "subtract"
};

// The item bytes of a chord code (those after the root) for a kind and its
// degrees. The quality items come first; Quality counts them. A kind the
// code has no token for (diminished, diminished seventh, "other" and kinds
// MusicXML does not name) gets the items of its notes and Named false:
// its text comes from the document. NoChord for "none".
struct THarmonyItems {
    std::vector<uint8_t> Items;
    size_t Quality = 0;
    bool Named = true;
    bool NoChord = false;
    std::string Text; // the name of a kind without tokens when the document gives none
};
THarmonyItems HarmonyItems(const std::string& Kind, const std::vector<THarmonyDegree>& Degrees);

// The kind and degrees of a chord code (a + b + 2 bytes); "none" for no chord.
struct THarmonyKind {
    std::string Kind;
    std::vector<THarmonyDegree> Degrees;
};
THarmonyKind HarmonyKindOf(const std::vector<uint8_t>& Code);

// The tokens of a chord whose quality is a text of its own: the root, the
// text, then the tokens of the items after the first Quality ones and of the bass.
void HarmonyTokens(const std::vector<uint8_t>& Code, size_t Quality, const std::string& Text,
                   std::vector<TCvChordRecord>& Tokens);

// The text a chord's tokens give its quality, when they are not the ones
// its code names: the token after the root; empty when the tokens are the
// code's own.
std::string QualityText(const std::vector<uint8_t>& Code, const std::vector<TCvChordRecord>& Tokens);

} // namespace CvExchange
