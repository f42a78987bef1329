#include "score/model/Score.h"

// The reader of Standard MIDI Files comes with the exchange formats.
void TCvScore::ReadMidiFile(TStream& /*Stream*/)
{
    throw Exception("Opening MIDI files is not supported yet");
}
