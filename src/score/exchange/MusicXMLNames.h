#pragma once

#include <cstdint>
#include <string>

// The vocabulary of the MusicXML exchange: element and attribute names by
// code, shared by the reader and the writer, and the small tables both use.
namespace CvTypes {

constexpr int MusicXMLNameCount = 149;
// The table, then the names of unpitched notes and of keys by their steps,
// which both directions use beyond it, and the note marks, rehearsal marks,
// octave shifts, segni, codas, ornaments, tremolos, fingerings, tuplets, octave
// clefs, breath marks and melisma lines both directions take beyond it.
constexpr int MusicXMLAllNameCount = MusicXMLNameCount + 29;
extern const char* const MusicXMLNames[MusicXMLAllNameCount];

// Index of each name in MusicXMLNames.
enum TMusicXMLName : uint8_t {
    xnWork,
    xnIdentification,
    xnPartList,
    xnPart,
    xnWorkNumber,
    xnWorkTitle,
    xnCreator,
    xnRights,
    xnEncoding,
    xnScorePart,
    xnId,
    xnMeasure,
    xnType,
    xnSoftware,
    xnEncodingDate,
    xnPartName,
    xnScoreInstrument,
    xnMidiInstrument,
    xnMidiChannel,
    xnMidiProgram,
    xnNumber,
    xnAttributes,
    xnDivisions,
    xnKey,
    xnFifths,
    xnMode,
    xnTime,
    xnStaves,
    xnBeats,
    xnBeatType,
    xnClef,
    xnSign,
    xnLine,
    xnNote,
    xnRest,
    xnDuration,
    xnVoice,
    xnStaff,
    xnPitch,
    xnStep,
    xnAlter,
    xnOctave,
    xnStem,
    xnLyric,
    xnSyllabic,
    xnText,
    xnChord,
    xnBeam,
    xnDirection,
    xnTie,
    xnBackup,
    xnForward,
    xnNotations,
    xnSlur,
    xnArticulations,
    xnStaccato,
    xnPortamento,
    xnPlacement,
    xnDirectionType,
    xnDynamics,
    xnRelativeY,
    xnRelativeX,
    xnSound,
    xnFFF,
    xnFF,
    xnF,
    xnFP,
    xnP,
    xnPP,
    xnPPP,
    xnDirective,
    xnWedge,
    xnBarline,
    xnBarStyle,
    xnRepeat,
    xnEnding,
    xnLocation,
    xnTimeModification,
    xnActualNotes,
    xnNormalNotes,
    xnDot,
    xnDoubleDot,
    xnWords,
    xnFontStyle,
    xnFontWeight,
    xnPedal,
    xnPrint,
    xnNewSystem,
    xnNewPage,
    xnMovementNumber,
    xnMovementTitle,
    xnFermata,
    xnTied,
    xnTempo,
    xnNormalType,
    xnStaffDetails,
    xnStaffLines,
    xnStaffTuning,
    xnTuningStep,
    xnTuningOctave,
    xnTechnical,
    xnString,
    xnFret,
    xnHarmony,
    xnRoot,
    xnRootStep,
    xnRootAlter,
    xnKind,
    xnBass,
    xnBassStep,
    xnBassAlter,
    xnAccent,
    xnInstrumentName,
    xnGrace,
    xnStealTimePrevious,
    xnStealTimeFollowing,
    xnDefaultX,
    xnDefaultY,
    xnDefaults,
    xnScaling,
    xnMillimeters,
    xnTenths,
    xnPageLayout,
    xnPageHeight,
    xnPageWidth,
    xnPageMargins,
    xnSystemLayout,
    xnSystemMargins,
    xnLeftMargin,
    xnTopMargin,
    xnRightMargin,
    xnBottomMargin,
    xnSystemDistance,
    xnStaffLayout,
    xnStaffDistance,
    xnTopSystemDistance,
    xnMP,
    xnMF,
    xnSF,
    xnESF,
    xnFZ,
    xnSFZ,
    xnOrientation,
    xnCredit,
    xnCreditWords,
    xnPage,
    xnJustify,
    xnValign,
    xnFontSize,
    xnUnpitched,
    xnDisplayStep,
    xnDisplayOctave,
    xnKeyStep,
    xnKeyAlter,
    xnTenuto,
    xnArpeggiate,
    xnStrongAccent,
    xnRehearsal,
    xnOctaveShift,
    xnSegno,
    xnCoda,
    xnOrnaments,
    xnTrillMark,
    xnWavyLine,
    xnMordent,
    xnInvertedMordent,
    xnTurn,
    xnInvertedTurn,
    xnDelayedTurn,
    xnTremolo,
    xnFingering,
    xnNonArpeggiate,
    xnAccidentalMark,
    xnTuplet,
    xnClefOctaveChange,
    xnBreathMark,
    xnCaesura,
    xnExtend,
};
static_assert(xnExtend + 1 == MusicXMLAllNameCount, "every name has its code");

// Note type names by the power of two below a whole note (0 whole .. 8 256th).
// Entry 5 is the standard "32nd".
constexpr int NoteTypeCount = 9;
extern const char* const NoteTypeNames[NoteTypeCount];
// The name of a notated length in ticks, from "long" (2048) to "256th" (2);
// nil for any other length.
const char* NoteTypeName(int Ticks);
// The notated length of a type name ("32th" too); 0 for a name MusicXML 1.1
// does not have.
int NoteTypeTicks(const std::string& Name);

constexpr int HarmonyKindCount = 21;
extern const char* const HarmonyKindNames[HarmonyKindCount];

// Step letters C..B by step index 0..6.
extern const char StepLetters[7];

// 1 + the index of the name, compared without regard to the case of ASCII
// letters after trimming blanks and control characters at both ends; 0 when
// no name matches. The names of the writer's own elements only (instrument-name, the steal-time
// attributes) are not looked up.
int LookupName(const std::string& Name);

} // namespace CvTypes
