#include "score/model/Score.h"

// The readers of Standard MIDI Files and MusicXML come with the exchange formats.
void TCvScore::ReadMidiFile(TStream& /*Stream*/)
{
    throw Exception("Opening MIDI files is not supported yet");
}

void TCvScore::ReadMusicXML(TStream& /*Stream*/)
{
    throw Exception("Opening MusicXML files is not supported yet");
}
