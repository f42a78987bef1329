#pragma once

// What the readers of other formats (MIDI, MusicXML) keep within what a
// score stores and holds: texts cut to the native file's lengths, items a
// list, and parts times measures bounded, so that whatever opens can be saved.

#include <cstdint>
#include <string>

class TCvScore;

namespace CvExchange {

// Parts times measures a reader builds at most: far beyond real scores (sixty
// parts of two thousand measures), far below what exhausts the memory.
constexpr int64_t MaxPartMeasures = 250000;

// The format a reader reads, named in its refusals.
enum TImportFormat { ifMidi, ifMusicXML };

// Refuses, naming the file by its format, a score of Parts parts of Measures
// measures past MaxPartMeasures.
void CheckPartMeasures(int64_t Parts, int64_t Measures, TImportFormat File);

// A byte string cut to the 65,535 bytes a score stores.
void CutStoredText(std::string& Bytes);
// A wide string (UTF-8) cut, at a character boundary, to the 65,535 UTF-16
// units a score stores.
void CutStoredWideText(std::string& Utf8);

// Cuts every text of the score (its names, rights and description, the
// names of pieces and parts, the texts of every item) to what the score
// file stores, and lists of lines to 65,535 lines. Refuses, naming the file, a
// score whose measure, column or other item list holds more items than a
// score stores.
void FitToStore(TCvScore& Score, TImportFormat File);

} // namespace CvExchange
