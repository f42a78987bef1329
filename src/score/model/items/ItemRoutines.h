#pragma once

#include <cstdint>
#include <vector>

class TCvItem;
class TCvMark;

// Routines on items that the layout, the painter and the play order share.
namespace CvEditor {

// Whether a volta (or any mark with a pass list) applies to a pass of a repeat:
// 0 applies. Without a pass list: block byte 0 compared with pass (-1 smaller, 1 larger).
int MatchPassNumber(const TCvMark& Mark, int Pass);

// 1 when a key signature alters step (0..6 for C..B), else 0. Codes 1..9 sharps,
// 11..19 flats, 20 custom (table: 7 words, bits 8-11 the step altered).
int KeyAltersStep(int Step, int KeyCode, const std::vector<uint16_t>& Table);
// The alteration in semitones a key signature mark gives a step (0..6 for
// C..B): codes 1..9 sharp the first steps of F C G D A E B, 11..19 flat the
// first of B E A D G C F (all seven from 7 on), 20 takes its table.
int KeyStepAlteration(const TCvMark& Key, int Step);

// Symbol character of a one-character mark (dynamics, trills, turns,
// mordents, fermatas, accents, pedal, string numbers, breath, signs, bow
// marks, segno, coda) by kind and variant; 0 when the variant has none.
int MarkGlyph(int Kind, int Sub);

// Time position of an item by its kind; -1 for kinds not placed by time.
int ItemTime(const TCvItem& Item);
// Voice key of an item by its kind; -1 for kinds without one.
int ItemVoiceKey(const TCvItem& Item);

} // namespace CvEditor
