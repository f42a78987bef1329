#include "score/model/Score.h"

void TCvScore::ReadMusicXML(TStream& /*Stream*/)
{
    throw Exception("Opening MusicXML files is not supported yet");
}
