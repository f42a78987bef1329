#pragma once

// Finding and making the lyric syllables of a measure, shared by the score's
// lyric operations and lyric entry in the score view.

#include <cstdint>

class TCvLyric;
class TCvMeasure;
class TCvPart;
class TCvScore;
struct TCvUndoStep;

namespace CvLyrics {

constexpr int AnyVoice = -1;

// The lyric (kind 33) at Time of VoiceKey (AnyVoice: any) and line Line;
// the first in list order, or the last when FromLast. Nil when none.
TCvLyric* FindSyllable(const TCvMeasure& Measure, int Time, int VoiceKey, int Line, bool FromLast);

// A new lyric of Kind at Time, inserted where FindItemInsertIndex puts voice
// key 0 at that time; its block is left as made.
TCvLyric* NewLyric(TCvScore& Score, TCvMeasure& Measure, uint8_t Kind, int Time);

// The measures the part gained since it had Count, recorded into Step as
// inserted; a failure to record is dropped.
void RecordAppended(TCvScore& Score, TCvUndoStep* Step, TCvPart& Part, int Count);

} // namespace CvLyrics
