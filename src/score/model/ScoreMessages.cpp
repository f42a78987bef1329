/*
 * Holds the English wording of the engine's messages and builds finished texts and references from
 * it. A message number picks its template from a table, and FillPlaceholders puts the arguments
 * in. Ref takes the other path: it carries the record name, the number and the raw arguments, so
 * the text can be built again from another language's template. The header's Error joins both
 * results in one exception, so the two must be given the same arguments in the same order.
 */
#include "score/model/ScoreMessages.h"

#include <array>

namespace ScoreMessages {

namespace {

// Indexed directly by TMessage, so the order here must match the enum. A new message needs its
// text at the same position: a missing one leaves a null pointer at the end of the array, while
// one too many does not compile.
const std::array<const char*, smCount> Texts = {
    "This is not Brevant file",
    "Compressed MusicXML files (.mxl) cannot be read: open the MusicXML document (.musicxml or .xml) they hold",
    "The file \"%s\" is damaged or incomplete and cannot be opened",
    "This is not MusicXML file!",
    "The MusicXML file has more measures in a part than a score can store (65535)",
    "The MusicXML file has more parts than a score can store (65535)",
    "The MusicXML file could not be read completely: %s",
    "This is not a MIDI file",
    "The MIDI file is damaged: a chunk runs past the end of the file",
    "The MIDI file is damaged: an event runs past the end of track %s; what comes before it was read",
    "The MIDI file is damaged: an event runs past the end of tracks %s; what comes before it was read",
    "MIDI files timed in SMPTE frames are not supported",
    "The MIDI file gives 0 ticks per quarter note",
    "The MIDI file has more items in one measure than a score can store (65535)",
    "The MusicXML file has more items in one measure than a score can store (65535)",
    "The MIDI file has more parts and measures than a score can hold (%s parts of %s measures; at most %s "
    "part-measures)",
    "The MusicXML file has more parts and measures than a score can hold (%s parts of %s measures; at most %s "
    "part-measures)",
    "The picture is too large to export: choose a smaller zoom",
    "Unknown picture format",
    "The score has a note MusicXML cannot hold, below C0 or above B9 (part %s, measure %s): move it into that "
    "range to export the score",
    "The MIDI file has notes a score cannot hold: %s past measure %s were left out and %s were cut short; the rest "
    "was read",
    "The score is too long: only the first 1000 pages are shown.",
    "The score is too long: only its first 1000 pages were laid out, so the music after them is missing from what "
    "was printed or exported.",
    "The MusicXML file has no part: there is no score in it",
    "The MusicXML file cannot be read: \"%s\" in <%s> on line %s is not a number",
    "The MIDI file is damaged: an event runs past the end of track %s; what comes before it was read. The MIDI file "
    "has notes a score cannot hold: %s past measure %s were left out and %s were cut short",
    "The MIDI file is damaged: an event runs past the end of tracks %s; what comes before it was read. The MIDI file "
    "has notes a score cannot hold: %s past measure %s were left out and %s were cut short",
    "The MusicXML file gives notes strings or frets their tablature staff does not have; those notes were placed by "
    "their pitch: %s",
};

} // namespace

// A number outside the table, smCount included, yields an empty string, so callers can build a
// std::string from the result without a null check.
const char* English(TMessage Message) { return Message >= 0 && Message < smCount ? Texts[Message] : ""; }

std::string Text(TMessage Message, const std::vector<std::string>& Args)
{
    return FillPlaceholders(English(Message), Args);
}

// Keeps the arguments apart from the text, since a translated template has to be filled afresh.
TMessageRef Ref(TMessage Message, const std::vector<std::string>& Args) { return {Record, Message, Args}; }

std::string FillPlaceholders(const std::string& Text, const std::vector<std::string>& Values)
{
    std::string result;
    size_t from = 0, next = 0;
    // The search runs over the template and never over result, which is why inserted values are
    // not scanned again. With "%s parts of %s measures" and the values "3" and "%s", the result is
    // "3 parts of %s measures".
    for (size_t at = Text.find("%s"); at != std::string::npos; at = Text.find("%s", from)) {
        result.append(Text, from, at - from);
        if (next < Values.size()) result += Values[next++];
        from = at + 2;
    }
    // Copies what follows the last placeholder, or the whole template when it has none. Surplus
    // values are ignored.
    result.append(Text, from, std::string::npos);
    return result;
}

} // namespace ScoreMessages
