#pragma once

// The engine's messages that reach the user. Each is message Index of the
// language record "ScoreMessages" (the English texts here are that record's in
// ENU); "%s" stands for the arguments in turn. The windows show the chosen
// language's text of what an exception refers to.

#include "platform/Exception.h"

#include <string>
#include <vector>

namespace ScoreMessages {

constexpr const char* Record = "ScoreMessages";

enum TMessage {
    smNotBrevantFile,
    smCompressedMusicXML,
    smDamagedFile,
    smNotMusicXML,
    smMusicXMLTooManyMeasures,
    smMusicXMLTooManyParts,
    smMusicXMLIncomplete,
    smNotMidiFile,
    smMidiChunkPastEnd,
    smMidiTrackPastEnd,
    smMidiTracksPastEnd,
    smMidiSmpteDivision,
    smMidiNoDivision,
    smMidiTooManyItems,
    smMusicXMLTooManyItems,
    smMidiTooLarge,
    smMusicXMLTooLarge,
    smPictureTooLarge,
    smUnknownPicture,
    smMusicXMLPitchRange,
    smMidiNotesLeftOut,
    smLayoutCutShown,
    smLayoutCutOutput,
    smMusicXMLNoPart,
    smMusicXMLNotANumber,
    smMidiTrackPastEndNotesLeftOut,
    smMidiTracksPastEndNotesLeftOut,
    smMusicXMLStringsLeftOut,
    smCount
};

// The English text of Message, placeholders left in.
const char* English(TMessage Message);
// The English text with Args in its placeholders.
std::string Text(TMessage Message, const std::vector<std::string>& Args = {});
TMessageRef Ref(TMessage Message, const std::vector<std::string>& Args = {});
// The exception that carries Message: Error<EReadError>(...) for a stream failure.
template <class E = Exception> E Error(TMessage Message, const std::vector<std::string>& Args = {})
{
    return E(Text(Message, Args), Ref(Message, Args));
}

// Text with its "%s" placeholders replaced by Values in order, in one pass (a
// value holding "%s" stays as it is); placeholders beyond the values vanish.
std::string FillPlaceholders(const std::string& Text, const std::vector<std::string>& Values);

} // namespace ScoreMessages
