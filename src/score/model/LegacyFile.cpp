#include "score/model/Score.h"

// Files of the older formats (first byte 245 or 250) come with their own reader.
void TCvScore::ReadLegacy(TStream& /*Stream*/, uint8_t /*FirstByte*/)
{
    throw Exception("Score files of this older version cannot be opened yet");
}
