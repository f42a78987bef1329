/*
 * Holds what the program knows about each kind code and answers lookups by code. The facts are
 * written as a compact list of rows, which the first lookup spreads into a table with one slot for
 * every possible byte value. Later lookups index that table directly, so asking for a family costs
 * no search. Codes without a row keep an empty slot, which makes a lookup valid for unknown codes
 * read from a stream as well. The table is not changed after it is built.
 */
#include "score/model/ItemKinds.h"

#include <array>

namespace {

// Pairs a code with its info for the written list only; the finished table drops the code because
// the slot's index says it. Info is filled by position, so the order in each row must stay
// meaning, block size, families.
struct TRow {
    uint8_t Kind;
    TCvKindInfo Info;
};

// Block size shared by the rows with kfMark, which are all made as one class, so it has to change
// for all of them together. Lyric, bend and text rows also have 24 but spell it out, since their
// classes can change size independently. Sizes are held in a uint8_t, so none may pass 255.
constexpr uint8_t MarkBytes = 24;

// clang-format off
constexpr TRow Rows[] = {
    {ikAccolade, {"accolade joining staves", MarkBytes, kfMark}},
    {ikClef, {"clef", MarkBytes, kfMark}},
    {ikKeySignature, {"key signature", MarkBytes, kfMark}},
    {ikTimeSignature, {"time signature", MarkBytes, kfMark | kfErasedColumnItem | kfMarkText}},
    {ikTempo, {"metronome mark", MarkBytes, kfMark | kfErasedColumnItem}},
    {ikSwing, {"rhythm-equivalence mark", MarkBytes, kfMark | kfErasedColumnItem}},
    {ikNote, {"note", 28, kfVoiceItem}},
    {ikPause, {"rest", 20, kfVoiceItem}},
    {ikEffect, {"playback effect note", 9, 0}},
    {ikMeasureNumber, {"measure number", MarkBytes, kfMark | kfErasedColumnItem | kfMarkText}},
    {ikRehearsal, {"rehearsal mark", MarkBytes, kfMark | kfMarkText}},
    {ikSlur, {"slur or tie", 26, 0}},
    {ikChordSymbol, {"chord symbol", 20, kfVoiceItem}},
    {ikGraceGroup, {"grace-note group", 12, kfVoiceItem}},
    {ikLyric, {"lyric line", 24, kfLyric | kfVoiceItem}},
    {ikInscription, {"performance term", 24, kfLyric}},
    {ikInstrumentName, {"instrument name", 24, kfLyric}},
    {ikChordFrame, {"guitar chord frame", 16, kfVoiceItem}},
    {ikSlantedBars, {"pair of slanted bars", MarkBytes, kfMark}},
    {ikSlash, {"beat-repeat slashes", MarkBytes, kfMark | kfVoiceItem}},
    {ikMeasureRepeat, {"measure-repeat sign", MarkBytes, kfMark | kfVoiceItem}},
    {ikMultiRest, {"multi-measure rest", MarkBytes, kfMark | kfErasedColumnItem}},
    {ikDots, {"augmentation dots", MarkBytes, kfMark | kfAttachedToHead}},
    {ikAccidental, {"accidental", MarkBytes, kfMark | kfAttachedToHead}},
    {ikGlissando, {"glissando beside the notehead", MarkBytes, kfMark | kfAttachedToHead}},
    {ikFall, {"fall beside the notehead", MarkBytes, kfMark | kfAttachedToHead}},
    {ikLift, {"lift beside the notehead", MarkBytes, kfMark | kfAttachedToHead}},
    {ikTuplet, {"tuplet", MarkBytes, kfMark | kfVoiceItem}},
    {ikDynamic, {"dynamic sign or hairpin", MarkBytes, kfMark | kfStaffSymbol | kfExtenderLine}},
    {ikArpeggio, {"arpeggio", MarkBytes, kfMark | kfStaffSymbol | kfVoiceItem}},
    {ikCornerHook, {"corner hook", MarkBytes, kfMark | kfStaffSymbol | kfVoiceItem}},
    {ikTrill, {"trill", MarkBytes, kfMark | kfStaffSymbol | kfExtenderLine | kfLineMark | kfVoiceItem}},
    {ikTurn, {"turn", MarkBytes, kfMark | kfStaffSymbol | kfVoiceItem}},
    {ikMordent, {"mordent", MarkBytes, kfMark | kfStaffSymbol | kfVoiceItem}},
    {ikFermata, {"fermata", MarkBytes, kfMark | kfStaffSymbol | kfVoiceItem}},
    {ikAccent, {"accent or articulation", MarkBytes, kfMark | kfStaffSymbol | kfVoiceItem}},
    {ikBracket, {"bracket over or under a passage", MarkBytes, kfMark | kfStaffSymbol | kfExtenderLine | kfLineMark | kfVoiceItem}},
    {ikBend, {"string bend", 24, kfVoiceItem}},
    {ikVibrato, {"vibrato line", MarkBytes, kfMark | kfStaffSymbol | kfExtenderLine | kfLineMark | kfVoiceItem}},
    {ikPedal, {"pedal down or release", MarkBytes, kfMark | kfStaffSymbol}},
    {ikFingering, {"fingering", MarkBytes, kfMark | kfStaffSymbol | kfMarkText | kfVoiceItem}},
    {ikStringNumber, {"string number", MarkBytes, kfMark | kfStaffSymbol | kfExtenderLine | kfLineMark | kfMarkText | kfMarkExtraByte | kfVoiceItem}},
    {ikTechnique, {"hammer-on, pull-off, tapping or slide letter", MarkBytes, kfMark | kfStaffSymbol | kfMarkText | kfVoiceItem}},
    {ikBreath, {"breath mark", MarkBytes, kfMark | kfStaffSymbol | kfVoiceItem}},
    {ikMuting, {"palm mute or muting", MarkBytes, kfMark | kfStaffSymbol | kfExtenderLine | kfLineMark | kfVoiceItem}},
    {ikOpenHat, {"open hi-hat", MarkBytes, kfMark | kfStaffSymbol | kfVoiceItem}},
    {ikHalfOpenHat, {"half-open hi-hat", MarkBytes, kfMark | kfStaffSymbol | kfVoiceItem}},
    {ikBow, {"bow mark", MarkBytes, kfMark | kfStaffSymbol | kfVoiceItem}},
    {ikStaccato, {"staccato dot", MarkBytes, kfMark | kfStaffSymbol | kfVoiceItem}},
    {ikTenuto, {"tenuto bar", MarkBytes, kfMark | kfStaffSymbol | kfVoiceItem}},
    {ikTremolo, {"tremolo strokes", MarkBytes, kfMark | kfVoiceItem}},
    {ikStrum, {"strum direction arrow", MarkBytes, kfMark | kfStaffSymbol | kfVoiceItem}},
    {ikSegno, {"segno", MarkBytes, kfMark | kfErasedColumnItem}},
    {ikCoda, {"coda", MarkBytes, kfMark | kfErasedColumnItem}},
    {ikDaCapo, {"da capo", MarkBytes, kfMark | kfErasedColumnItem}},
    {ikDalSegno, {"dal segno", MarkBytes, kfMark | kfErasedColumnItem}},
    {ikBeginRepeat, {"begin repeat", MarkBytes, kfMark | kfBarline | kfErasedColumnItem}},
    {ikEndRepeat, {"end repeat", MarkBytes, kfMark | kfBarline | kfErasedColumnItem}},
    {ikDoubleBar, {"double barline", MarkBytes, kfMark | kfBarline | kfErasedColumnItem}},
    {ikFinalBar, {"final barline", MarkBytes, kfMark | kfBarline | kfErasedColumnItem}},
    {ikHeavyLight, {"heavy-light barline", MarkBytes, kfMark | kfBarline | kfErasedColumnItem}},
    {ikUserSymbol, {"user-defined symbol", MarkBytes, kfMark}},
    {ikOleObject, {"embedded OLE object", 16, kfPageObject | kfErasedObject}},
    {ikOctaveLine, {"octave line", MarkBytes, kfMark | kfStaffSymbol | kfExtenderLine | kfLineMark}},
    {ikBarre, {"barre", MarkBytes, kfMark | kfStaffSymbol | kfExtenderLine | kfLineMark | kfMarkText | kfMarkExtraByte | kfVoiceItem}},
    {ikVolta, {"volta", MarkBytes, kfMark | kfErasedColumnItem}},
    {ikHarmonic, {"harmonic", MarkBytes, kfMark | kfStaffSymbol | kfExtenderLine | kfLineMark | kfMarkText | kfMarkExtraByte | kfVoiceItem}},
    {ikChordBracket, {"vertical bracket before a chord", MarkBytes, kfMark | kfStaffSymbol | kfVoiceItem}},
    {ikText, {"text object", 24, kfPageObject | kfDrawingObject | kfErasedObject}},
    {ikImage, {"picture", 16, kfPageObject | kfDrawingObject}},
    {ikLine, {"line", 20, kfPageObject | kfDrawingObject | kfErasedObject}},
    {ikRectangle, {"rectangle", 26, kfPageObject | kfDrawingObject | kfErasedObject}},
    {ikEllipse, {"ellipse", 26, kfPageObject | kfDrawingObject | kfErasedObject}},
    {ikArc, {"arc", 34, kfPageObject | kfDrawingObject | kfErasedObject | kfArcShape}},
    {ikPie, {"pie", 34, kfPageObject | kfDrawingObject | kfErasedObject | kfArcShape}},
    {ikSegment, {"segment", 34, kfPageObject | kfDrawingObject | kfErasedObject | kfArcShape}},
    {ikPageMark, {"page field", 28, kfPageObject | kfDrawingObject}},
    {ikMIDIEvent, {"raw MIDI event", 4, 0}},
};
// clang-format on

std::array<TCvKindInfo, 256> BuildTable()
{
    // The empty braces matter: they zero every slot, giving a null Meaning, size 0 and no
    // families. Without them the slots of unlisted codes would hold indeterminate values, and
    // Known() and HasFamily could answer anything for them.
    std::array<TCvKindInfo, 256> table{};
    // Each row lands at the index of its own code, so the order of Rows has no effect on the
    // result. The clef row goes to slot 2, while slot 5 has no row and stays empty. Two rows with
    // the same code would not be reported; the later one would replace the earlier.
    for (const TRow& row : Rows) table[row.Kind] = row.Info;
    return table;
}

} // namespace

// Takes any byte value and does not fail. KindInfo(2) gives "clef", 24 bytes and kfMark;
// KindInfo(5) gives the empty row, so Known() is false and HasFamily is false for every family
// asked.
const TCvKindInfo& KindInfo(uint8_t Kind)
{
    // Built on the first call rather than at program start, so static initialisers in other source
    // files can already ask for kinds. The language guarantees that this initialisation runs once
    // even when several threads make the first call together.
    static const std::array<TCvKindInfo, 256> Table = BuildTable();
    // No range check is needed, as a uint8_t cannot exceed the last index, 255. The reference
    // points into the static table, so callers may keep it while the program runs.
    return Table[Kind];
}
