/*
 * Builds and runs the floating palette of score symbols. One static table describes the buttons of
 * the scroll panel; the constructor turns it into widgets, binds their handlers and restores the
 * stored settings. A click or a key press leaves one button down, and that pressed state is the
 * selection: the tool name and the insert kind are worked out from it whenever the tool is
 * activated. In quick mode a click acts on the active editor at once and falls back to the
 * pointer. Arrow buttons fold groups of symbols away by hiding them and moving what lies to their
 * right. Drawn faces are painted by small shape functions behind one shared routine.
 */
#include "palettes/Symbols.h"

#include "controls/ControlPaint.h"
#include "controls/ECCharButton.h"
#include "controls/ECScrollPanel.h"
#include "palettes/PaletteViews.h"
#include "palettes/SymbolPopups.h"
#include "platform/Canvas.h"
#include "platform/SymbolFont.h"
#include "score/model/Score.h"
#include "services/BrevantInterface.h"
#include "services/ProgramServices.h"
#include "services/ProgramSettings.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Two settings sections are in use: the collapsed state of the groups goes under FormSection,
// while the level, number style and rehearsal mark values go under SymbolsSection.
constexpr const char* SymbolsSection = "Symbols";
constexpr const char* FormSection = "FSymbols";
// The tops of the two button rows. Buttons are 26 high, so the upper row covers 5 to 31 and the
// lower one 32 to 58, with one pixel between them.
constexpr int SymbolsUp = 5, SymbolsLow = 32;

using TField = TECCharButton* TFSymbols::*;

// Chooses how BuildForm dresses a button and therefore which of the row's fields are read.
// fcCaption and fcCharacter are handled by the same branch; an fcDrawn row also needs an entry in
// BuildForm's list of draw handlers, or nothing here paints its face.
enum TFace { fcByte, fcCaption, fcCharacter, fcPicture, fcDrawn, fcArrow };

// One button of the scroll panel.
struct TSymbolsRow {
    // Pointer to the form's member, through which BuildForm stores the new button and later
    // lookups find it again.
    TField Field;
    const char* Name;
    const char* Hint;
    // Section is kept on the widget as its HelpContext property. Folding a group moves the
    // controls with a higher section, so the numbers must not fall from left to right. Left is the
    // x position inside the scroll panel with all groups open.
    int Section, Left;
    bool Lower;
    TFace Face;
    // Byte is read for fcByte alone. Pixels is used for bytes, captions and characters, and is
    // negated to give the font height.
    int Byte, Pixels; // a character of the symbol font and its height
    const char* Text; // a caption, a character or a picture's name
    // Null for the arrow buttons, which select no tool. A button listed in SelectionOrder must
    // have a name here, because ToolName builds a std::string from it.
    const char* Tool; // the cursor's name
    // BuildForm looks at the first character without a null check, so a row without a letter needs
    // an empty string, not nullptr.
    const char* Key;  // the letter in the corner
};

// Yields the member pointer and the member's name from one word, so the object name of a button
// cannot drift from the field that holds it.
#define B(F) &TFSymbols::F, #F
// The positions are those of the fully open palette. Two rows with the same Left stand one above
// the other, told apart by Lower. Within a section, whatever lies right of the arrow button has to
// belong to that arrow's group: folding moves only later sections, so a button that is not a
// member would stay where it is, beyond the gap.
const TSymbolsRow SymbolsRows[] = {
    {B(CBMeasureNumber), "Measure number", 0, 1, false, fcCaption, 0, 11, "1..N", "MEASURENUMBER", ""},
    {B(CBRehearsal), "Rehearsal mark", 0, 1, true, fcPicture, 0, 0, "rehearsal", "REHEARSALMARK", ""},
    {B(CBBeginComposition), "Begin of composition <N>", 0, 39, false, fcPicture, 0, 0, "begin", "BEGINCOMPOSITION",
     "N"},
    {B(CBEndComposition), "End of composition <N>", 0, 39, true, fcPicture, 0, 0, "end", "ENDCOMPOSITION", "N"},
    {B(CBEndPartion), "End of partion <N>", 0, 65, false, fcPicture, 0, 0, "endpart", "ENDPARTION", "N"},
    {B(CBPartComposition), "Volta", 0, 65, true, fcPicture, 0, 0, "volta", "SECTION", "N"},
    {B(CBBeginRepeat), "Repeat Open<X>", 0, 91, false, fcPicture, 0, 0, "beginrepeat", "BEGINREPEAT", "X"},
    {B(CBEndRepeat), "Repeat Close <X>", 0, 91, true, fcPicture, 0, 0, "endrepeat", "ENDREPEAT", "X"},
    {B(CBBeginCoda), "Umleaut <K>", 0, 117, false, fcByte, 121, 29, nullptr, "CODA", "K"},
    {B(CBSegno), "Segno", 0, 117, true, fcByte, 120, 24, nullptr, "SEGNO", ""},
    {B(CBDaCapo), "Da capo al fine", 0, 143, false, fcCaption, 0, 11, "D.C.", "DACAPO", ""},
    {B(CBDalSegno), "Dal segno al fine", 0, 143, true, fcCaption, 0, 11, "D.S.", "DALSEGNO", ""},
    {B(CBOttavaUp), "Octave Up (Ottava alta)", 0, 169, false, fcPicture, 0, 0, "8va", "OTTAVAALTA1", "O"},
    {B(CBOttavaDown), "Octave Down  (Ottava bassa)", 0, 169, true, fcPicture, 0, 0, "8vb", "OTTAVABASSA1", "O"},
    {B(CBQuindicesimaAlta), "Quindicesima Up (Quindicesima alta)", 0, 194, false, fcPicture, 0, 0, "15ma",
     "QUINDICESIMAALTA", "O"},
    {B(CBQuindicesimaBassa), "Quindicesima Down (Quindicesima bassa)", 0, 194, true, fcPicture, 0, 0, "15mb",
     "QUINDICESIMABASSA", "O"},
    {B(CBForte), "Forte <F>", 0, 219, false, fcByte, 111, 21, nullptr, "FORTE", "F"},
    {B(CBPiano), "Piano <P>", 0, 219, true, fcByte, 105, 21, nullptr, "PIANO", "P"},
    {B(CBDinamics), "Dynamic", 0, 244, false, fcArrow, 0, 0, nullptr, nullptr, ""},
    {B(CBFortissimo), "Fortissimo <F>", 0, 257, false, fcByte, 112, 21, nullptr, "FORTISSIMO", "F"},
    {B(CBPianissimo), "Pianissimo <P>", 0, 257, true, fcByte, 106, 21, nullptr, "PIANISSIMO", "P"},
    {B(CBFortississimo), "Forte-Fortissimo <F>", 0, 283, false, fcByte, 113, 21, nullptr, "FORTISSISSIMO", "F"},
    {B(CBPianississimo), "Piano-Pianissimo <P>", 0, 283, true, fcByte, 107, 21, nullptr, "PIANISSISSIMO", "P"},
    {B(CBMezzoForte), "Mezzoforte <Z>", 0, 309, false, fcByte, 110, 21, nullptr, "MEZZOFORTE", "Z"},
    {B(CBMezzopiano), "Mezzopiano <Z>", 0, 309, true, fcByte, 108, 21, nullptr, "MEZZOPIANO", "Z"},
    {B(CBFortepiano), "Fortepiano <Z>", 0, 335, false, fcByte, 109, 21, nullptr, "FORTEPIANO", "Z"},
    {B(CBForzando), "Forzando <S>", 0, 361, false, fcByte, 116, 21, nullptr, "FORZANDO", "S"},
    {B(CBSForzando), "Sforzando <S>", 0, 361, true, fcByte, 117, 21, nullptr, "SFORZANDO", "S"},
    {B(CBExtraForzato), "Extraforzato <S>", 0, 387, false, fcByte, 115, 21, nullptr, "EXTRAFORZATO", "S"},
    {B(CBSForzato), "Sforzato <S>", 0, 387, true, fcByte, 114, 21, nullptr, "SFORZATO", "S"},
    {B(CBCrechendo), "Crescendo <C>", 1, 413, false, fcDrawn, 0, 0, nullptr, "CRECHENDO", "C"},
    {B(CBDiminuendo), "Diminuendo <D>", 1, 413, true, fcDrawn, 0, 0, nullptr, "DIMINUENDO", "D"},
    {B(CBArpeggio), "Arpeggio <I>", 1, 439, false, fcDrawn, 0, 0, nullptr, "ARPEGGIO", "I"},
    {B(CBVibrato), "Vibrato <V>", 1, 439, true, fcPicture, 0, 0, "vibrato", "TRILLARE1", "V"},
    {B(CBArpeggios), "Arpeggio/Vibrato", 1, 464, false, fcArrow, 0, 0, nullptr, nullptr, ""},
    {B(CBArpeggioUp), "Arpeggio <I>", 1, 477, false, fcDrawn, 0, 0, nullptr, "ARPEGGIO", "I"},
    {B(CBWideVibrato), "Wide vibrato <V>", 1, 477, true, fcPicture, 0, 0, "widevibrato", "TRILLARE1", ""},
    {B(CBArpeggioDown), "Arpeggio <I>", 1, 503, false, fcDrawn, 0, 0, nullptr, "ARPEGGIO", "I"},
    {B(CBVibratoBar), "Vibrato with Bar <V>", 1, 503, true, fcPicture, 0, 0, "vibratobar", "TRILLARE1", ""},
    {B(CBBottomHang), "Top hang <H>", 2, 530, false, fcDrawn, 0, 0, nullptr, "TOPHANG", "H"},
    {B(CBTopHang), "Bottom hang <H>", 2, 530, true, fcDrawn, 0, 0, nullptr, "BOTTOMHANG", "H"},
    {B(CBTrill), "Trill <T>", 2, 556, false, fcByte, 157, 24, nullptr, "TRILLARE", "T"},
    {B(CBMordent), "Mordent <M>", 2, 556, true, fcByte, 134, 23, nullptr, "MONDERT", "M"},
    {B(CBTrills), "Trill / Mordent", 2, 581, false, fcArrow, 0, 0, nullptr, nullptr, ""},
    {B(CBTrillB), "Trill <T>", 2, 594, false, fcByte, 158, 24, nullptr, "TRILLAREB", "T"},
    {B(CBStrikeMordent), "Inverted Mordent <M>", 2, 594, true, fcByte, 135, 23, nullptr, "SMONDERT", "M"},
    {B(CBTrillD), "Trill <T>", 2, 620, false, fcByte, 159, 24, nullptr, "TRILLARED", "T"},
    {B(CBDoubleMordent), "Double Mordent <M>", 2, 620, true, fcByte, 136, 23, nullptr, "DMONDERT", "M"},
    {B(CBTrillBk), "Trill <T>", 2, 646, false, fcByte, 160, 24, nullptr, "TRILLAREBK", "T"},
    {B(CBStrikeDoubleMordent), "Inverted Double Mordent <M>", 2, 646, true, fcByte, 137, 23, nullptr, "DSMONDERT", "M"},
    {B(CBGroup1), "Gruppetto <G>", 3, 672, false, fcByte, 124, 27, nullptr, "GROUP1", "G"},
    {B(CBGroup2), "Gruppetto <G>", 3, 672, true, fcByte, 125, 27, nullptr, "GROUP2", "G"},
    {B(CBBracketUp), "Bracket <B>", 3, 698, false, fcDrawn, 0, 0, nullptr, "BRACKETUP", "B"},
    {B(CBBracketDown), "Bracket <B>", 3, 698, true, fcDrawn, 0, 0, nullptr, "BRACKETDOWN", "B"},
    {B(CBFermataUp), "Fermata <R>", 3, 724, false, fcByte, 140, 28, nullptr, "FERMATAUP", "R"},
    {B(CBFermataDown), "Fermata <R>", 3, 724, true, fcByte, 141, 28, nullptr, "FERMATADOWN", "R"},
    {B(CBFermata), "Fermata", 3, 749, false, fcArrow, 0, 0, nullptr, nullptr, ""},
    {B(CBShortFermata1), "Short Fermata <R>", 3, 762, false, fcByte, 142, 28, nullptr, "SHORTFERMATA1", ""},
    {B(CBShortFermata2), "Short Fermata <R>", 3, 762, true, fcByte, 143, 28, nullptr, "SHORTFERMATA2", ""},
    {B(CBLongFermata1), "Long Fermata <R>", 3, 788, false, fcByte, 144, 28, nullptr, "LONGFERMATA1", ""},
    {B(CBLongFermata2), "Long Fermata <R>", 3, 788, true, fcByte, 145, 28, nullptr, "LONGFERMATA2", ""},
    {B(CBBreath), "Breathing mark", 4, 814, false, fcByte, 128, 28, nullptr, "BREATH", ""},
    {B(CBTenuto), "Tenuto", 4, 814, true, fcByte, 223, 28, nullptr, "TENUTO", ""},
    {B(CBAccepts), "Accent (Accentus)", 4, 839, false, fcArrow, 0, 0, nullptr, nullptr, ""},
    {B(CBTenutoStaccato1), "Tenuto Staccato", 4, 852, false, fcByte, 168, 32, nullptr, "ACCEPTTOP", ""},
    {B(CBTenutoStaccato2), "Tenuto Staccato", 4, 852, true, fcByte, 169, 32, nullptr, "ACCEPTTOP", ""},
    {B(CBStaccatoPressurePercussive1), "Staccato Pressure/Percussive", 4, 878, false, fcByte, 170, 32, nullptr,
     "ACCEPTTOP", ""},
    {B(CBStaccatoPressurePercussive2), "Staccato Pressure/Percussive", 4, 878, true, fcByte, 171, 32, nullptr,
     "ACCEPTTOP", ""},
    {B(CBTenutoPressurePercussive1), "Tenuto  Pressure/Percussive", 4, 904, false, fcByte, 172, 32, nullptr,
     "ACCEPTTOP", ""},
    {B(CBTenutoPressurePercussive2), "Tenuto  Pressure/Percussive", 4, 904, true, fcByte, 173, 32, nullptr, "ACCEPTTOP",
     ""},
    {B(CBTenutoPercussive1), "Tenuto Percussive", 4, 930, false, fcByte, 174, 32, nullptr, "ACCEPTTOP", ""},
    {B(CBTenutoPercussive2), "Tenuto Percussive", 4, 930, true, fcByte, 175, 32, nullptr, "ACCEPTTOP", ""},
    {B(CBStaccatoPercussive1), "Staccato Percussive", 4, 956, false, fcByte, 176, 32, nullptr, "ACCEPTTOP", ""},
    {B(CBStaccatoPercussive2), "Staccato Percussive", 4, 956, true, fcByte, 177, 32, nullptr, "ACCEPTTOP", ""},
    {B(CBTenutoWedge1), "Tenuto Wedge", 4, 982, false, fcByte, 178, 32, nullptr, "ACCEPTTOP", ""},
    {B(CBTenutoWedge2), "Tenuto Wedge", 4, 982, true, fcByte, 179, 32, nullptr, "ACCEPTTOP", ""},
    {B(CBWedgePressurePercussive1), "Wedge Pressure/Percussive", 4, 1008, false, fcByte, 180, 32, nullptr, "ACCEPTTOP",
     ""},
    {B(CBWedgePressurePercussive2), "Wedge Pressure/Percussive", 4, 1008, true, fcByte, 181, 32, nullptr, "ACCEPTTOP",
     ""},
    {B(CBPedalDown), "Press Pedal <L>", 5, 1034, false, fcByte, 122, 28, nullptr, "PRESSPEDAL", "L"},
    {B(CBPedalUp), "Release Pedal <L>", 5, 1034, true, fcByte, 123, 28, nullptr, "RELEASEPEDAL", "L"},
    {B(CBZero), "Open string", 5, 1060, false, fcCharacter, 0, 19, "0", "ZERO", ""},
    {B(CBOne), "1th Finger", 5, 1060, true, fcCharacter, 0, 19, "1", "ONE", ""},
    {B(CBTwo), "2-th Finger", 5, 1086, false, fcCharacter, 0, 19, "2", "TWO", ""},
    {B(CBThree), "3-th Finger", 5, 1086, true, fcCharacter, 0, 19, "3", "THREE", ""},
    {B(CBFour), "4-th Finger", 5, 1112, false, fcCharacter, 0, 19, "4", "FOUR", ""},
    {B(CBFive), "5-th finger", 5, 1112, true, fcCharacter, 0, 19, "5", "FIVE", ""},
    {B(CBFingers), "Fingers", 5, 1137, false, fcArrow, 0, 0, nullptr, nullptr, ""},
    {B(CBRFinger1), "1th Finger", 5, 1150, false, fcCharacter, 0, 19, "p", "RFINGER1", ""},
    {B(CBRFinger2), "2-th Finger", 5, 1150, true, fcCharacter, 0, 19, "i", "RFINGER2", ""},
    {B(CBRFinger3), "3-th Finger", 5, 1176, false, fcCharacter, 0, 19, "m", "RFINGER3", ""},
    {B(CBRFinger4), "4-th Finger", 5, 1176, true, fcCharacter, 0, 19, "a", "RFINGER4", ""},
    {B(CBRFinger5), "5-th finger", 5, 1202, false, fcCharacter, 0, 19, "e", "RFINGER5", ""},
    {B(CBBowDown), "Bow up", 6, 1229, false, fcByte, 131, 28, nullptr, "BOWDOWN", ""},
    {B(CBBowUp), "Bow down", 6, 1229, true, fcByte, 130, 28, nullptr, "BOWUP", ""},
    {B(CBBarre), "Barre", 6, 1255, false, fcDrawn, 0, 0, nullptr, "BARRE", ""},
    {B(CBBarreBracket), "Barre bracket", 6, 1255, true, fcDrawn, 0, 0, nullptr, "BARREBRACKET", ""},
    {B(CBTabulature), "Tabulature", 6, 1281, false, fcArrow, 0, 0, nullptr, nullptr, ""},
    {B(CBContinueUntil), "Continue Until", 6, 1294, false, fcDrawn, 0, 0, nullptr, "CONTINUEUNTIL", ""},
    {B(CBFlajolet), "Flajolet", 6, 1294, true, fcDrawn, 0, 0, nullptr, "FLAJOLET", ""},
    {B(CBPalmMute), "Palm Muting", 6, 1321, false, fcDrawn, 0, 0, nullptr, "PALMMUTE", ""},
    {B(CBMute), "Muting", 6, 1321, true, fcDrawn, 0, 0, nullptr, "MUTE", ""},
    {B(CBHammerOn), "Hammer-On", 6, 1347, false, fcCaption, 0, 19, "H", "HAMMERON", ""},
    {B(CBPullOff), "Pull-Off", 6, 1347, true, fcCaption, 0, 19, "P", "PULLOFF", ""},
    {B(CBTapOn), "Tap-On", 6, 1373, false, fcCaption, 0, 19, "T", "TAPON", ""},
    {B(CBSlide), "Slide", 6, 1373, true, fcCaption, 0, 19, "S", "SLIDEM", ""},
    {B(CB1String), "1st String", 7, 1399, false, fcByte, 148, 23, nullptr, "1STRING", ""},
    {B(CB2String), "2nd String", 7, 1399, true, fcByte, 149, 23, nullptr, "2STRING", ""},
    {B(CBStrings), "Strings", 7, 1423, false, fcArrow, 0, 0, nullptr, nullptr, ""},
    {B(CB3String), "3rd String", 7, 1436, false, fcByte, 150, 23, nullptr, "3STRING", ""},
    {B(CB4String), "4th String", 7, 1436, true, fcByte, 151, 23, nullptr, "4STRING", ""},
    {B(CB5String), "5th String", 7, 1462, false, fcByte, 152, 23, nullptr, "5STRING", ""},
    {B(CB6String), "6th String", 7, 1462, true, fcByte, 153, 23, nullptr, "6STRING", ""},
    {B(CB7String), "7th String", 7, 1488, false, fcByte, 154, 23, nullptr, "7STRING", ""},
    {B(CB8String), "8th String", 7, 1488, true, fcByte, 155, 23, nullptr, "8STRING", ""},
    {B(CBPreBend), "Pre-Bend", 8, 1514, false, fcPicture, 0, 0, "prebend", "BENDUP", ""},
    {B(CBBendUp), "Bend-Up", 8, 1514, true, fcPicture, 0, 0, "bendup", "PREBEND", ""},
    {B(CBBends), "Bends", 8, 1540, false, fcArrow, 0, 0, nullptr, nullptr, ""},
    {B(CBPreBendReleaseOverTime), "Pre-Bend Release Over Time", 8, 1553, false, fcPicture, 0, 0, "prebendreleaselong",
     "BENDUP", ""},
    {B(CBBendUpRelease), "Bend-Up Release", 8, 1553, true, fcPicture, 0, 0, "bendrelease", "PREBEND", ""},
    {B(CBPreBendRelease), "Pre-Bend Release", 8, 1579, false, fcPicture, 0, 0, "prebendrelease", "BENDUP", ""},
    {B(CBBendUpReleaseOverTime), "Bend-Up Release Over Time", 8, 1579, true, fcPicture, 0, 0, "bendreleaselong",
     "PREBEND", ""},
};
#undef B

} // namespace

// A group: its button, members and the ini key of its collapsed state.
struct TFSymbols::TGroup {
    // The arrow button that folds and unfolds the members. It stays visible itself, since it is
    // not one of them.
    TField Button;
    const char* Key;
    // The order has no effect: the members are only measured for their outer edges and shown or
    // hidden together.
    std::vector<TField> Members;
};

namespace {

const std::vector<TFSymbols::TGroup>& Groups();

// The tools of SelectTool, in the order they are tested.
const std::vector<TField>& SelectionOrder()
{
    // The order matters only if more than one button is down, when the earliest entry wins. A
    // button left out of this list can be pressed but gives an empty tool name, so a new symbol
    // needs an entry here as well as a row in SymbolsRows. The arrow buttons must stay out, as
    // they have no tool name.
    static const std::vector<TField> order = {
        &TFSymbols::CBEraseSymbols,
        &TFSymbols::CBBlockSeparator,
        &TFSymbols::CBMeasureNumber,
        &TFSymbols::CBRehearsal,
        &TFSymbols::CBOttavaUp,
        &TFSymbols::CBOttavaDown,
        &TFSymbols::CBQuindicesimaAlta,
        &TFSymbols::CBQuindicesimaBassa,
        &TFSymbols::CBFermataUp,
        &TFSymbols::CBFermataDown,
        &TFSymbols::CBShortFermata1,
        &TFSymbols::CBShortFermata2,
        &TFSymbols::CBLongFermata1,
        &TFSymbols::CBLongFermata2,
        &TFSymbols::CBBracketUp,
        &TFSymbols::CBBracketDown,
        &TFSymbols::CBSegno,
        &TFSymbols::CBBeginCoda,
        &TFSymbols::CBDaCapo,
        &TFSymbols::CBDalSegno,
        &TFSymbols::CBTenuto,
        &TFSymbols::CBTenutoStaccato1,
        &TFSymbols::CBTenutoStaccato2,
        &TFSymbols::CBStaccatoPressurePercussive1,
        &TFSymbols::CBStaccatoPressurePercussive2,
        &TFSymbols::CBTenutoPressurePercussive1,
        &TFSymbols::CBTenutoPressurePercussive2,
        &TFSymbols::CBTenutoPercussive1,
        &TFSymbols::CBTenutoPercussive2,
        &TFSymbols::CBStaccatoPercussive1,
        &TFSymbols::CBStaccatoPercussive2,
        &TFSymbols::CBTenutoWedge1,
        &TFSymbols::CBTenutoWedge2,
        &TFSymbols::CBWedgePressurePercussive1,
        &TFSymbols::CBWedgePressurePercussive2,
        &TFSymbols::CBArpeggio,
        &TFSymbols::CBArpeggioUp,
        &TFSymbols::CBArpeggioDown,
        &TFSymbols::CBTopHang,
        &TFSymbols::CBBottomHang,
        &TFSymbols::CBPiano,
        &TFSymbols::CBPianissimo,
        &TFSymbols::CBPianississimo,
        &TFSymbols::CBMezzopiano,
        &TFSymbols::CBFortepiano,
        &TFSymbols::CBMezzoForte,
        &TFSymbols::CBForte,
        &TFSymbols::CBFortissimo,
        &TFSymbols::CBFortississimo,
        &TFSymbols::CBSForzato,
        &TFSymbols::CBExtraForzato,
        &TFSymbols::CBForzando,
        &TFSymbols::CBSForzando,
        &TFSymbols::CBGroup1,
        &TFSymbols::CBGroup2,
        &TFSymbols::CBVibrato,
        &TFSymbols::CBWideVibrato,
        &TFSymbols::CBVibratoBar,
        &TFSymbols::CBTrill,
        &TFSymbols::CBTrillB,
        &TFSymbols::CBTrillD,
        &TFSymbols::CBTrillBk,
        &TFSymbols::CBMordent,
        &TFSymbols::CBStrikeMordent,
        &TFSymbols::CBDoubleMordent,
        &TFSymbols::CBStrikeDoubleMordent,
        &TFSymbols::CBCrechendo,
        &TFSymbols::CBDiminuendo,
        &TFSymbols::CBPedalDown,
        &TFSymbols::CBPedalUp,
        &TFSymbols::CBBreath,
        &TFSymbols::CBZero,
        &TFSymbols::CBOne,
        &TFSymbols::CBTwo,
        &TFSymbols::CBThree,
        &TFSymbols::CBFour,
        &TFSymbols::CBFive,
        &TFSymbols::CBRFinger1,
        &TFSymbols::CBRFinger2,
        &TFSymbols::CBRFinger3,
        &TFSymbols::CBRFinger4,
        &TFSymbols::CBRFinger5,
        &TFSymbols::CBPartComposition,
        &TFSymbols::CBEndPartion,
        &TFSymbols::CBBeginComposition,
        &TFSymbols::CBEndComposition,
        &TFSymbols::CBBeginRepeat,
        &TFSymbols::CBEndRepeat,
        &TFSymbols::CBBowUp,
        &TFSymbols::CBBowDown,
        &TFSymbols::CBBarre,
        &TFSymbols::CBBarreBracket,
        &TFSymbols::CBFlajolet,
        &TFSymbols::CBContinueUntil,
        &TFSymbols::CBPalmMute,
        &TFSymbols::CBMute,
        &TFSymbols::CBHammerOn,
        &TFSymbols::CBPullOff,
        &TFSymbols::CBTapOn,
        &TFSymbols::CBSlide,
        &TFSymbols::CB1String,
        &TFSymbols::CB2String,
        &TFSymbols::CB3String,
        &TFSymbols::CB4String,
        &TFSymbols::CB5String,
        &TFSymbols::CB6String,
        &TFSymbols::CB7String,
        &TFSymbols::CB8String,
        &TFSymbols::CBPreBend,
        &TFSymbols::CBBendUp,
        &TFSymbols::CBPreBendRelease,
        &TFSymbols::CBBendUpRelease,
        &TFSymbols::CBPreBendReleaseOverTime,
        &TFSymbols::CBBendUpReleaseOverTime,
    };
    return order;
}

const std::vector<TFSymbols::TGroup>& Groups()
{
    using S = TFSymbols;
    // Listed from left to right as on the panel; LoadSettings relies on that when it walks the
    // list backwards. Built once on first use, so the pointers that GroupOf hands out stay valid.
    static const std::vector<TFSymbols::TGroup> groups = {
        {&S::CBDinamics,
         "ExDinamics",
         {&S::CBFortissimo, &S::CBPianissimo, &S::CBFortississimo, &S::CBPianississimo, &S::CBMezzoForte,
          &S::CBMezzopiano, &S::CBFortepiano, &S::CBSForzando, &S::CBForzando, &S::CBExtraForzato, &S::CBSForzato}},
        {&S::CBArpeggios, "ExArpeggio", {&S::CBArpeggioUp, &S::CBArpeggioDown, &S::CBWideVibrato, &S::CBVibratoBar}},
        {&S::CBTrills,
         "ExTrill",
         {&S::CBTrillB, &S::CBTrillD, &S::CBTrillBk, &S::CBStrikeMordent, &S::CBDoubleMordent,
          &S::CBStrikeDoubleMordent}},
        {&S::CBFermata,
         "ExFermata",
         {&S::CBShortFermata1, &S::CBShortFermata2, &S::CBLongFermata1, &S::CBLongFermata2}},
        {&S::CBAccepts,
         "ExAccepts",
         {&S::CBTenutoStaccato1, &S::CBTenutoStaccato2, &S::CBStaccatoPressurePercussive1,
          &S::CBStaccatoPressurePercussive2, &S::CBTenutoPressurePercussive1, &S::CBTenutoPressurePercussive2,
          &S::CBTenutoPercussive1, &S::CBTenutoPercussive2, &S::CBStaccatoPercussive1, &S::CBStaccatoPercussive2,
          &S::CBTenutoWedge1, &S::CBTenutoWedge2, &S::CBWedgePressurePercussive1, &S::CBWedgePressurePercussive2}},
        {&S::CBFingers, "ExFingers", {&S::CBRFinger1, &S::CBRFinger2, &S::CBRFinger3, &S::CBRFinger4, &S::CBRFinger5}},
        {&S::CBTabulature,
         "ExTabulature",
         {&S::CBContinueUntil, &S::CBFlajolet, &S::CBPalmMute, &S::CBMute, &S::CBHammerOn, &S::CBPullOff, &S::CBTapOn,
          &S::CBSlide}},
        {&S::CBStrings,
         "ExStrings",
         {&S::CB3String, &S::CB4String, &S::CB5String, &S::CB6String, &S::CB7String, &S::CB8String}},
        {&S::CBBends,
         "ExBends",
         {&S::CBPreBendRelease, &S::CBBendUpRelease, &S::CBPreBendReleaseOverTime, &S::CBBendUpReleaseOverTime}},
    };
    return groups;
}

// Finds the tool name by comparing widget pointers, so it works only once BuildForm has filled the
// fields. The result is null for an arrow button and for a button the form does not know.
const char* ToolOf(const TFSymbols& Form, const TECCharButton* Button)
{
    // The eraser and the separator belong to the fixed column and have no row in the table, so
    // their names are given here.
    if (Button == Form.CBEraseSymbols) return "ERASE";
    if (Button == Form.CBBlockSeparator) return "BLOCKSEPARATOR";
    for (const TSymbolsRow& row : SymbolsRows)
        if (Form.*row.Field == Button) return row.Tool;
    return nullptr;
}

// The pictures of the fixed column and of the picture buttons, 20 by 20.
QImage SymbolsPicture(const std::string& Name)
{
    // Starts fully transparent, so that the button's own background shows around the strokes.
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::NoBrush);
    // Centres a text in the given box; a text that is not bold is set in italics.
    auto text = [&](const QString& Text, int Pixels, bool Bold, QRect Box = QRect(0, 0, 20, 20)) {
        QFont font("Times New Roman");
        font.setPixelSize(Pixels);
        font.setBold(Bold);
        font.setItalic(!Bold);
        p.setFont(font);
        p.drawText(Box, Qt::AlignCenter, Text);
    };
    // A vertical bar line from y 3 to 17 with its left edge at X, the thickness being the caller's
    // choice.
    auto bar = [&](double X, double W) { p.fillRect(QRectF(X, 3, W, 14), Qt::black); };
    // The two repeat dots, placed evenly about the middle at y 10. The brush is cleared again
    // because later outlines in the same picture would otherwise be filled.
    auto dots = [&](double X) {
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(X, 8), 1.3, 1.3);
        p.drawEllipse(QPointF(X, 12), 1.3, 1.3);
        p.setBrush(Qt::NoBrush);
    };
    // Each cubic swings once above and once below Y and ends on Y, where the next one starts. The
    // span from 2 to 18 is 16 wide, so the period should divide 16: a period of 4 gives four waves
    // and 8 gives two, both ending exactly at 18. Another period would run past the right edge.
    auto wave = [&](double Y, double Amplitude, double Period) {
        QPainterPath path;
        path.moveTo(2, Y);
        for (double x = 2; x < 18; x += Period)
            path.cubicTo(x + Period / 3, Y - Amplitude, x + 2 * Period / 3, Y + Amplitude, x + Period, Y);
        p.drawPath(path);
    };
    // Builds a bend arrow from three switches. Pre rises in a straight line to x 5, otherwise a
    // curve starts flat and climbs to x 12. Release adds a level stretch and a curve back down to
    // the base line; Long makes that stretch 6 wide instead of 2, so a long pre-bend holds from x
    // 5 to 11 before it falls.
    auto bend = [&](bool Pre, bool Release, bool Long) {
        QPainterPath path;
        const double top = 4, base = 15;
        const double rise = Pre ? 5 : 12;
        path.moveTo(2, base);
        if (Pre)
            path.lineTo(rise, top + 2);
        else
            path.quadTo(rise - 2, base, rise, top + 2);
        if (Release) {
            const double hold = Long ? rise + 6 : rise + 2;
            path.lineTo(hold, top + 2);
            path.quadTo(hold + 2, top + 2, 18, base);
        }
        p.drawPath(path);
        p.setBrush(Qt::black);
        // The arrowhead sits on the top of the rise: its tip is at y 3 and its base at y 7,
        // covering the end of the line at y 6.
        p.drawPolygon(QPolygonF({QPointF(rise, top - 1), QPointF(rise - 2.5, top + 3), QPointF(rise + 2.5, top + 3)}));
        p.setBrush(Qt::NoBrush);
    };
    // The shared pictures take precedence, so a name that TFPalette draws itself never reaches the
    // branches below.
    if (TFPalette::DrawStandardPicture(p, Name)) return image;
    if (Name == "separator") {
        p.setPen(QPen(Qt::black, 1.2, Qt::DashLine));
        p.drawLine(10, 2, 10, 18);
        // Back to a solid pen, or the short strokes on either side would be dashed like the
        // divider.
        p.setPen(QPen(Qt::black, 1.2));
        p.drawLine(3, 10, 7, 10);
        p.drawLine(13, 10, 17, 10);
    } else if (Name == "rehearsal") {
        p.drawRect(QRectF(4.5, 4.5, 11, 11));
        QFont font("Arial");
        font.setPixelSize(9);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(4, 4, 12, 12), Qt::AlignCenter, "A");
    } else if (Name == "begin") {
        bar(5, 1.2), bar(8, 1.2);
        p.drawLine(9, 3, 17, 3);
        p.drawLine(9, 17, 17, 17);
    } else if (Name == "end") {
        bar(10, 1.2), bar(13, 3);
    } else if (Name == "endpart") {
        bar(9, 1.2), bar(12, 1.2);
    } else if (Name == "volta") {
        p.drawLine(QPointF(3, 17), QPointF(3, 4));
        p.drawLine(QPointF(3, 4), QPointF(18, 4));
        QFont font("Arial");
        font.setPixelSize(9);
        p.setFont(font);
        p.drawText(QRect(4, 5, 10, 10), Qt::AlignCenter, "1.");
    } else if (Name == "beginrepeat") {
        bar(4, 3), bar(9, 1.2), dots(13);
    } else if (Name == "endrepeat") {
        dots(6), bar(10, 1.2), bar(13, 3);
    } else if (Name == "8va" || Name == "8vb" || Name == "15ma" || Name == "15mb") {
        // The mark above has its number at the top and a bracket hooking down; the mark below is
        // the mirror image.
        const bool above = Name == "8va" || Name == "15ma";
        const QString digits = Name[0] == '8' ? "8" : "15";
        text(digits, 11, true, QRect(0, above ? 1 : 8, 12, 11));
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        const int y = above ? 6 : 13;
        p.drawLine(12, y, 18, y);
        // The hook points towards the staff: for a mark above it runs from y 6 down to 11, for one
        // below from y 13 up to 8.
        p.drawLine(18, y, 18, above ? y + 5 : y - 5);
    } else if (Name == "vibrato") {
        wave(10, 3, 4);
    } else if (Name == "widevibrato") {
        p.setPen(QPen(Qt::black, 1.8));
        wave(10, 6, 8);
    } else if (Name == "vibratobar") {
        wave(12, 3, 4);
        p.drawLine(3, 4, 3, 8);
        p.drawLine(3, 6, 17, 6);
    } else if (Name == "prebend") {
        // The six bend names differ only in these switches, in the order Pre, Release, Long. Long
        // has an effect only together with Release.
        bend(true, false, false);
    } else if (Name == "bendup") {
        bend(false, false, false);
    } else if (Name == "prebendrelease") {
        bend(true, true, false);
    } else if (Name == "bendrelease") {
        bend(false, true, false);
    } else if (Name == "prebendreleaselong") {
        bend(true, true, true);
    } else if (Name == "bendreleaselong") {
        bend(false, true, true);
    }
    return image;
}

// Painted faces ------------------------------------------------------------------------

// A face's rectangle and the colour of the pass being drawn.
struct TFacePass {
    // Held by reference, so a pass must not outlive the paint call it was made for.
    TCanvas& Canvas;
    // The edges of the face, then M as the middle height and C as the middle across. They already
    // contain the offset of the pass, so a shape works from them alone and needs no knowledge of
    // the raised look.
    int L, T, R, B, M, C;
    // Used for pen, brush and text alike, so the same shape can serve as the grey shadow and as
    // the black face.
    TColor Ink;

    void Pen(int Width = 1, TPenStyle Style = psSolid) const { Canvas.SetPen({Ink, Width, Style, pmCopy}); }
    // Lines from point to point.
    void Lines(std::initializer_list<TPoint> Points) const
    {
        // The first point is read without a check, so the list must not be empty.
        const TPoint* p = Points.begin();
        Canvas.MoveTo(p->X, p->Y);
        for (++p; p != Points.end(); ++p) Canvas.LineTo(p->X, p->Y);
    }
    void Text(int X, int Y, int Points, const char* Text) const
    {
        TFont font;
        font.Name = "Arial";
        font.SetSize(Points);
        font.Color = Ink;
        Canvas.SetFont(font);
        // A clear brush keeps the text from painting a box behind itself, which in the second pass
        // would cover part of the grey shadow.
        Canvas.SetBrush({Ink, bsClear});
        Canvas.TextOut(X, Y, Text);
    }
    // Fills a closed outline with the ink of the pass; used for the arrowheads, and the pen is set
    // back to one pixel so that the tip stays sharp.
    void Head(std::initializer_list<TPoint> Points) const
    {
        Pen();
        Canvas.SetBrush({Ink, bsSolid});
        Canvas.Polygon(Points);
    }
};

using TSymbolShape = void (*)(const TFacePass&);

// The shape drawn raised (grey 1 pixel right and down, then black 1 pixel
// left and up) while the pointer is over the button and no mouse button holds
// it; otherwise once in black. The caller's canvas state is kept.
void DrawButtonShape(TObject* Sender, TCanvas& Canvas, const TRect& Rect, TSymbolShape Shape)
{
    // A sender of another type gives null here and is then drawn flat in black.
    auto* button = dynamic_cast<TECCharButton*>(Sender);
    const int saved = Canvas.SaveDC();
    // Shifts the whole rectangle by D and derives the middles from the shifted edges, so they move
    // by the same amount. For a face from 0 to 25 across, C is 12 flat, 13 in the grey pass and 11
    // in the black one.
    auto pass = [&](int D, TColor Ink) {
        const int l = Rect.Left + D, t = Rect.Top + D, r = Rect.Right + D, b = Rect.Bottom + D;
        Shape(TFacePass{Canvas, l, t, r, b, (t + b) / 2, (l + r) / 2, Ink});
    };
    try {
        if (button && button->MouseInside() && button->State() != bsDown) {
            // The shadow has to come first: the black pass then covers it where the two overlap.
            pass(1, static_cast<TColor>(0x808080));
            pass(-1, clBlack);
        } else {
            pass(0, clBlack);
        }
    } catch (...) {
        // The state is restored on this path too, since nothing else would undo SaveDC when a
        // shape throws; the exception then goes on to the caller.
        Canvas.RestoreDC(saved);
        throw;
    }
    Canvas.RestoreDC(saved);
}

// The wavy line of the arpeggios from the top, Down pixels lower.
void Wave(const TFacePass& F, int Down)
{
    // The thick strokes climbing to the right are joined by thin ones, and each thin stroke ends
    // where a thick one begins or ends. With Down at 0 the line reaches from 3 to 18 pixels below
    // the top.
    const int c = F.C, t = F.T + Down;
    F.Pen(2);
    F.Lines({{c - 2, t + 9}, {c + 1, t + 6}});
    F.Lines({{c - 2, t + 15}, {c + 1, t + 12}});
    F.Pen();
    F.Lines({{c + 1, t + 18}, {c - 2, t + 15}});
    F.Lines({{c + 1, t + 12}, {c - 2, t + 9}});
    F.Lines({{c + 1, t + 6}, {c - 2, t + 3}});
}

void Crescendo(const TFacePass& F)
{
    F.Pen();
    // Drawn as one stroke through the tip: lower right, left middle, upper right. The wedge
    // therefore opens to the right, and Diminuendo is the same path mirrored.
    F.Lines({{F.R - 2, F.M + 2}, {F.L + 2, F.M}, {F.R - 2, F.M - 2}});
}

void Diminuendo(const TFacePass& F)
{
    F.Pen();
    F.Lines({{F.L + 2, F.M + 2}, {F.R - 2, F.M}, {F.L + 2, F.M - 2}});
}

void BottomHang(const TFacePass& F)
{
    // The stem hangs from a corner at the top, at T + 6. That agrees with the row of CBBottomHang,
    // whose hint and tool name both speak of a top hang, so go by the table and not by the member
    // name.
    F.Pen();
    F.Lines({{F.L + 11, F.T + 6}, {F.L + 8, F.T + 6}, {F.L + 8, F.T + 20}});
}

void TopHang(const TFacePass& F)
{
    // The counterpart with its corner at the bottom, at T + 20, used for the button whose tool is
    // BOTTOMHANG.
    F.Pen();
    F.Lines({{F.L + 11, F.T + 20}, {F.L + 8, F.T + 20}, {F.L + 8, F.T + 6}});
}

void BracketUp(const TFacePass& F)
{
    F.Pen();
    F.Lines({{F.L + 4, F.M}, {F.L + 4, F.M - 4}, {F.R - 4, F.M - 4}, {F.R - 4, F.M}});
}

void BracketDown(const TFacePass& F)
{
    F.Pen();
    F.Lines({{F.L + 4, F.M}, {F.L + 4, F.M + 4}, {F.R - 4, F.M + 4}, {F.R - 4, F.M}});
}

void Barre(const TFacePass& F)
{
    // The letter takes the left part, and the line starts at L + 10 to stay clear of it before
    // hooking down at the right end.
    F.Text(F.L + 2, F.M - 5, 7, "B");
    F.Pen();
    F.Lines({{F.L + 10, F.M}, {F.R - 4, F.M}, {F.R - 4, F.M + 4}});
}

void ContinueUntil(const TFacePass& F)
{
    F.Pen();
    F.Lines({{F.L + 4, F.M}, {F.R - 4, F.M}});
    // The end mark crosses the line, reaching 2 pixels above it and 3 below.
    F.Lines({{F.R - 4, F.M - 2}, {F.R - 4, F.M + 3}});
}

void BarreBracket(const TFacePass& F)
{
    F.Pen();
    F.Lines({{F.L + 11, F.T + 21}, {F.L + 8, F.T + 21}, {F.L + 8, F.T + 4}, {F.L + 11, F.T + 4}});
}

void Flajolet(const TFacePass& F)
{
    F.Text(F.L + 1, F.T + 6, 8, "XI");
    // Only the line is dotted; the text before it is drawn with the font and does not use the pen.
    F.Pen(1, psDot);
    F.Lines({{F.L + 10, F.M}, {F.R - 4, F.M}, {F.R - 4, F.M + 3}});
}

void PalmMute(const TFacePass& F) { F.Text(F.L + 2, F.M - 5, 7, "P.M."); }

void Mute(const TFacePass& F)
{
    F.Text(F.L + 8, F.M - 5, 7, "M");
    F.Pen();
    const int bottom = F.B - F.T; // the face's height
    F.Canvas.Arc(F.L + 3, F.M - 1, F.R - 3, bottom, F.L + 6, F.T + 3, F.L + 3, F.B - 6);
    F.Canvas.Arc(F.L + 3, F.M - 1, F.R - 3, bottom, F.R - 3, F.B - 6, F.R - 7, F.T + 3);
}

void Arpeggio(const TFacePass& F) { Wave(F, 0); }

void ArpeggioUp(const TFacePass& F)
{
    // Lowered by 2 pixels to make room for the head: the wave now begins at T + 5, just inside the
    // arrowhead that runs from T + 2 to T + 6.
    Wave(F, 2);
    F.Head({{F.C, F.T + 2}, {F.C + 2, F.T + 6}, {F.C - 2, F.T + 6}});
}

void ArpeggioDown(const TFacePass& F)
{
    // Measured from the bottom edge, where Wave measures from the top, so that the line meets its
    // head whatever the height of the face. It covers B - 20 to B - 5, the same 15 pixels as the
    // other arpeggios, and the head takes over from B - 6 to B - 2.
    const int c = F.C, b = F.B;
    F.Pen(2);
    F.Lines({{c - 2, b - 11}, {c + 1, b - 8}});
    F.Lines({{c - 2, b - 17}, {c + 1, b - 14}});
    F.Pen();
    F.Lines({{c + 1, b - 20}, {c - 2, b - 17}});
    F.Lines({{c + 1, b - 14}, {c - 2, b - 11}});
    F.Lines({{c + 1, b - 8}, {c - 2, b - 5}});
    F.Head({{c, b - 2}, {c + 2, b - 6}, {c - 2, b - 6}});
}

// Keys -------------------------------------------------------------------------------

// One step of a key's cycle: a button, and whether it is only stepped to while shown.
struct TStep {
    TField Button;
    // Set for members of a group that may be folded away. FormKeyDown skips on to such a step only
    // while its button is not hidden, so the key does not select a tool the user cannot see.
    bool IfShown;
};

// What repeated presses of one key run through. Steps must hold at least one entry, because
// FormKeyDown takes the index of the last one by subtracting 1 from the size.
struct TKeyCycle {
    int Key;
    std::vector<TStep> Steps;
    // The button that is put down when the key comes with Shift, whichever step the cycle has
    // reached.
    TField ShiftButton;
};

const std::vector<TKeyCycle>& KeyCycles()
{
    using S = TFSymbols;
    // The first step is where a cycle starts when none of its buttons is down. Each key appears
    // once, and FormKeyDown stops at the first match, so a second entry for the same key would
    // never be reached.
    static const std::vector<TKeyCycle> cycles = {
        {Qt::Key_C, {{&S::CBCrechendo, false}}, &S::CBCrechendo},
        {Qt::Key_D, {{&S::CBDiminuendo, false}}, &S::CBDiminuendo},
        {Qt::Key_I, {{&S::CBArpeggio, false}, {&S::CBArpeggioUp, true}, {&S::CBArpeggioDown, true}}, &S::CBArpeggio},
        {Qt::Key_V, {{&S::CBVibrato, false}, {&S::CBWideVibrato, true}, {&S::CBVibratoBar, true}}, &S::CBVibrato},
        {Qt::Key_T,
         {{&S::CBTrill, false}, {&S::CBTrillB, true}, {&S::CBTrillD, true}, {&S::CBTrillBk, true}},
         &S::CBTrill},
        {Qt::Key_G, {{&S::CBGroup1, false}, {&S::CBGroup2, false}}, &S::CBGroup1},
        {Qt::Key_H, {{&S::CBBottomHang, false}, {&S::CBTopHang, false}}, &S::CBBottomHang},
        {Qt::Key_K, {{&S::CBBeginCoda, false}}, &S::CBBeginCoda},
        {Qt::Key_B, {{&S::CBBracketUp, false}, {&S::CBBracketDown, false}}, &S::CBBracketUp},
        {Qt::Key_N,
         {{&S::CBBeginComposition, false},
          {&S::CBEndComposition, false},
          {&S::CBEndPartion, false},
          {&S::CBPartComposition, false}},
         &S::CBEndPartion},
        {Qt::Key_O,
         {{&S::CBOttavaUp, false},
          {&S::CBOttavaDown, false},
          {&S::CBQuindicesimaAlta, false},
          {&S::CBQuindicesimaBassa, false}},
         &S::CBOttavaUp},
        {Qt::Key_P, {{&S::CBPiano, false}, {&S::CBPianissimo, false}, {&S::CBPianississimo, false}}, &S::CBPiano},
        {Qt::Key_Z,
         {{&S::CBFortepiano, false}, {&S::CBMezzopiano, false}, {&S::CBMezzoForte, false}},
         &S::CBFortepiano},
        {Qt::Key_L, {{&S::CBPedalDown, false}, {&S::CBPedalUp, false}}, &S::CBPedalDown},
        {Qt::Key_F, {{&S::CBForte, false}, {&S::CBFortissimo, false}, {&S::CBFortississimo, false}}, &S::CBForte},
        {Qt::Key_S,
         {{&S::CBForzando, false}, {&S::CBSForzando, false}, {&S::CBSForzato, false}, {&S::CBExtraForzato, false}},
         &S::CBForzando},
        {Qt::Key_M,
         {{&S::CBMordent, false},
          {&S::CBStrikeMordent, true},
          {&S::CBDoubleMordent, false},
          {&S::CBStrikeDoubleMordent, true}},
         &S::CBMordent},
        {Qt::Key_R, {{&S::CBFermataUp, false}, {&S::CBFermataDown, false}}, &S::CBFermataUp},
        {Qt::Key_X, {{&S::CBBeginRepeat, false}, {&S::CBEndRepeat, false}}, &S::CBBeginRepeat},
        {Qt::Key_0, {{&S::CBZero, false}}, &S::CBZero},
        {Qt::Key_1, {{&S::CBOne, false}}, &S::CBOne},
        {Qt::Key_2, {{&S::CBTwo, false}}, &S::CBTwo},
        {Qt::Key_3, {{&S::CBThree, false}}, &S::CBThree},
        {Qt::Key_4, {{&S::CBFour, false}}, &S::CBFour},
        {Qt::Key_5, {{&S::CBFive, false}}, &S::CBFive},
    };
    return cycles;
}

} // namespace

TFSymbols::TFSymbols(QWidget* AParent) : TFPalette(FormSection, SymbolsSection, "SymbolsRegime", AParent)
{
    setWindowTitle("Symbols");
    setWindowFlag(Qt::Tool);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(1016, 69);
    // The order counts: LoadSettings folds groups by moving and hiding buttons, so the widgets
    // have to exist before it runs.
    BuildForm();
    ReadBounds();
    LoadSettings();
    PreviewKeys();
    TranslateTexts();
}

void TFSymbols::BuildForm()
{
    PClient = new QWidget(this);
    PClient->setObjectName("PClient");
    PClient->setGeometry(0, 0, width(), height());
    // Needed for eventFilter to see the resizing of PClient and fit the scroll panel to it.
    PClient->installEventFilter(this);
    auto make = [](QWidget* Parent, const char* Name, const char* Hint, int Group) {
        TECCharButton* b = NewButton(Parent, Name, Hint, Group);
        b->SetBorderColor(ButtonBorder);
        return b;
    };
    BuildInputHead(PClient, "Symbols", {1, 28, SymbolsUp, SymbolsLow, 25, 26, true, SymbolsPicture}, CBPointSymbols,
                   CBEraseSymbols, CBSingleSymbols, CBMultiplySymbols, CBQuickSymbols);
    CBBlockSeparator = make(PClient, "CBBlockSeparator", "Separator", 1);
    CBBlockSeparator->SetGlyph(SymbolsPicture("separator"));
    CBBlockSeparator->setGeometry(28, SymbolsLow, 25, 26);
    CBPointSymbols->SetOnClick([this](TObject*) { CBPointSymbolsClick(); });
    CBEraseSymbols->SetOnClick([this](TObject*) { CBEraseSymbolsClick(); });
    // The separator stands outside the table, so the loop that binds the symbol buttons misses it;
    // it shares their handler all the same.
    CBBlockSeparator->SetOnClick([this](TObject*) { CBMeasureNumberClick(CBBlockSeparator); });

    SPSymbols = new TECScrollPanel(PClient);
    SPSymbols->setObjectName("SPSymbols");
    SPSymbols->SetTimeOut(200);
    SPSymbols->SetStep(26);
    SPSymbols->SetBevelOuter(bvNone);
    // The fixed column takes the first 52 pixels and 2 are left free on the right. The clamp
    // avoids a negative width on a form narrower than 54. PClientResize repeats this sum and has
    // to be changed along with it.
    SPSymbols->setGeometry(52, 0, std::max(0, width() - 52 - 2), height());
    for (const TSymbolsRow& row : SymbolsRows) {
        TECCharButton* b = make(SPSymbols, row.Name, row.Hint, 1);
        // Stored before the comparisons below, which recognise special buttons by their field.
        this->*row.Field = b;
        // Read back by Section when a group is folded or opened.
        b->setProperty("HelpContext", row.Section);
        const bool wide = b == CBMeasureNumber || b == CBRehearsal;
        const bool narrow = b == CBOttavaUp || b == CBOttavaDown || b == CBQuindicesimaAlta || b == CBQuindicesimaBassa;
        if (row.Face == fcArrow)
            b->setGeometry(row.Left, SymbolsUp, 12, 53);
        else
            b->setGeometry(row.Left, row.Lower ? SymbolsLow : SymbolsUp, wide ? 37 : narrow ? 24 : 25, 26);
        if (wide) b->SetDropWidth(12);
        if (row.Key[0]) b->SetExpandText(row.Key);
        TFont font;
        switch (row.Face) {
        case fcByte:
            font.Name = SymbolFont::SymbolsFamily;
            // A negative height asks for the size of the characters themselves, without the extra
            // leading that a positive cell height would include.
            font.Height = -row.Pixels;
            b->SetParentFont(false);
            b->SetFont(font);
            b->SetByte(row.Byte);
            // Comes after the font and the byte are set, and is given both, since the position
            // depends on the glyph's shape in that font.
            CentreGlyph(*b, font, row.Byte);
            break;
        case fcCaption:
        case fcCharacter:
            // Only CBMeasureNumber gets Arial. "D.C." and "D.S." are 11 pixels high as well but
            // stay in Times New Roman.
            font.Name = row.Pixels == 11 && b == CBMeasureNumber ? "Arial" : "Times New Roman";
            font.Height = -row.Pixels;
            b->SetParentFont(false);
            b->SetFont(font);
            b->SetCaption(row.Text);
            break;
        case fcPicture: b->SetGlyph(SymbolsPicture(row.Text)); break;
        case fcArrow:
            b->SetDropWidth(12);
            // An arrow to the left means an open group, so each group starts out open.
            // LoadSettings depends on this, as a click merely toggles.
            b->SetArrowStyle(asLeft);
            break;
        // Nothing to set here; these buttons get their painter from the list below.
        case fcDrawn: break;
        }
    }
    using THandler = void (TFSymbols::*)(TObject*, TCanvas&, TRect);
    // Filled after the loop because it copies the button pointers, which are set there. It has to
    // name each fcDrawn row of the table.
    const std::pair<TECCharButton*, THandler> drawn[] = {
        {CBCrechendo, &TFSymbols::CBCrechendoDrawCharButton},
        {CBDiminuendo, &TFSymbols::CBDiminuendoDrawCharButton},
        {CBTopHang, &TFSymbols::CBTopHangDrawCharButton},
        {CBBottomHang, &TFSymbols::CBBottomHangDrawCharButton},
        {CBBracketUp, &TFSymbols::CBBracketUpDrawCharButton},
        {CBBracketDown, &TFSymbols::CBBracketDownDrawCharButton},
        {CBBarre, &TFSymbols::CBBarreDrawCharButton},
        {CBContinueUntil, &TFSymbols::CBContinueUntilDrawCharButton},
        {CBBarreBracket, &TFSymbols::CBBarreBracketDrawCharButton},
        {CBFlajolet, &TFSymbols::CBFlajoletDrawCharButton},
        {CBPalmMute, &TFSymbols::CBPalmMuteDrawCharButton},
        {CBMute, &TFSymbols::CBMuteDrawCharButton},
        {CBArpeggio, &TFSymbols::CBArpeggioDrawCharButton},
        {CBArpeggioUp, &TFSymbols::CBArpeggioUpDrawCharButton},
        {CBArpeggioDown, &TFSymbols::CBArpeggioDownDrawCharButton},
    };
    for (const auto& [button, handler] : drawn) {
        button->SetCustomDraw(true);
        // The handler is copied into the lambda under its own name, since a structured binding
        // cannot be captured directly in C++17 and the local list is gone by the time a button is
        // painted.
        button->OnDrawCharButton = [this, handler = handler](TObject* Sender, TCanvas& Canvas, TRect R) {
            (this->*handler)(Sender, Canvas, R);
        };
    }
    // The button is captured by value, so each lambda keeps its own one. Arrow buttons are not in
    // this set and are bound on the next line, to a different event.
    for (TECCharButton* b : SymbolButtons()) b->SetOnClick([this, b](TObject*) { CBMeasureNumberClick(b); });
    for (TECCharButton* g : GroupButtons()) g->OnButtonClick = [this, g](TObject*) { GroupButtonClick(g); };
    // The drop part of these two wide buttons opens a settings popup, while the face itself still
    // selects the tool through the click handler set above.
    CBRehearsal->OnButtonClick = [this](TObject*) { CBRehearsalButtonClick(); };
    CBMeasureNumber->OnButtonClick = [this](TObject*) { CBMeasureNumberButtonClick(); };
    SPSymbols->UpdateButtons();
}

void TFSymbols::WriteInt(const char* Key, int Value) { ProgramSettings()->WriteInteger(SymbolsSection, Key, Value); }

void TFSymbols::LoadSettings()
{
    TIniFile* ini = ProgramSettings();
    LoadInputMode(1);
    // The groups stored collapsed, right to left.
    const std::vector<TGroup>& groups = Groups();
    for (auto g = groups.rbegin(); g != groups.rend(); ++g)
        if (ini->ReadBool(FormSection, g->Key, false)) GroupButtonClick(this->*g->Button);
    RehearsalMarkNumeration = ini->ReadInteger(SymbolsSection, "RehearsalMarkNumeration", 0);
    RehearsalMarkKind = ini->ReadInteger(SymbolsSection, "RehearsalMarkKind", 0);
    RehearsalMarkBorderKind = ini->ReadInteger(SymbolsSection, "RehearsalMarkBorderKind", 1);
    RehearsalMarkBorderWidth = ini->ReadInteger(SymbolsSection, "RehearsalMarkBorderWidth", 1);
    RehearsalMarkNumber = ini->ReadInteger(SymbolsSection, "RehearsalMarkNumber", 1);
    // Only the low eight bits are kept, so a stored value outside 0 to 255 wraps around.
    NumberStyle = static_cast<uint8_t>(ini->ReadInteger(SymbolsSection, "NumberStyle", 0));
    // From here on ActivateTool takes effect. Clearing it before the groups are folded would let
    // each fold change the cursor and the insert kind while the form is still being built.
    FLoading = false;
    SPSymbols->move(52, 0);
    // Assigned directly and not through SetLevel, so that loading the value does not write it
    // back.
    FLevel = ini->ReadInteger(SymbolsSection, "Level", -140);
}

// Button sets ------------------------------------------------------------------------

std::vector<TECCharButton*> TFSymbols::SymbolButtons() const
{
    std::vector<TECCharButton*> all;
    // Leaves out the arrows, which select nothing. The pointer, the eraser and the separator are
    // missing too, as they are not in the table; callers have to deal with them separately.
    for (const TSymbolsRow& row : SymbolsRows)
        if (row.Face != fcArrow) all.push_back(this->*row.Field);
    return all;
}

std::vector<TECCharButton*> TFSymbols::GroupButtons() const
{
    std::vector<TECCharButton*> all;
    for (const TGroup& g : Groups()) all.push_back(this->*g.Button);
    return all;
}

int TFSymbols::Section(const QWidget* Control)
{
    // A null control or one without the property gives -1, which is below each section of the
    // table. Such widgets on the scroll panel therefore stay put when a group folds.
    const QVariant section = Control ? Control->property("HelpContext") : QVariant();
    return section.isValid() ? section.toInt() : -1;
}

bool TFSymbols::Down(const TECCharButton* Button) const { return Button && Button->Down(); }

bool TFSymbols::Owns(const TECCharButton* Button) const { return Button && PClient->isAncestorOf(Button); }

void TFSymbols::ReleaseSymbolButtons(TECCharButton* Keep)
{
    // With a null Keep the whole set is released. Buttons that are already up are left alone.
    for (TECCharButton* b : SymbolButtons())
        if (b != Keep && b->Down()) b->SetDown(false);
}

// The tool -------------------------------------------------------------------------

std::string TFSymbols::ToolName() const
{
    // The pressed buttons are the only record of the selection; there is no separate field to keep
    // in step. With nothing down among the listed buttons, as when the pointer is active, the
    // result is empty.
    for (TField field : SelectionOrder()) {
        const TECCharButton* b = this->*field;
        if (b->Down()) return ToolOf(*this, b);
    }
    return {};
}

void TFSymbols::SelectTool()
{
    const std::string name = ToolName();
    // The pointer and the eraser go straight to the program services, which may be absent and are
    // checked for that. The symbol tools take the palette's own SetToolCursor instead.
    if (name.empty() || name == "ERASE") {
        if (ProgramServices()) ProgramServices()->SetToolCursor(name);
        return;
    }
    SetToolCursor(name);
}

int TFSymbols::InsertKind() const
{
    // Tested first, so the pointer, the eraser and quick mode give 0 whatever else is down.
    if (CBPointSymbols->Down() || CBEraseSymbols->Down() || InputMode() == imQuick) return 0;
    auto any = [](std::initializer_list<const TECCharButton*> Buttons) {
        return std::any_of(Buttons.begin(), Buttons.end(), [](const TECCharButton* b) { return b->Down(); });
    };
    // The tests run in order and the first match decides. A symbol that none of them names falls
    // through to 4, which is what dynamics, ornaments, fingerings and the like get, so a new
    // button needs a line here only if it wants another kind.
    if (any({CBEndPartion, CBEndComposition, CBEndRepeat, CBDalSegno, CBDaCapo})) return 10;
    if (any({CBMeasureNumber, CBRehearsal, CBBeginComposition, CBBeginRepeat, CBBeginCoda, CBSegno})) return 9;
    if (CBPartComposition->Down()) return 11;
    if (CBBlockSeparator->Down()) return 12;
    return 4;
}

void TFSymbols::ActivateTool()
{
    // Button changes made while the settings are loaded must not reach the cursor or the editor.
    if (FLoading) return;
    // The cursor and the insert kind are both derived from the pressed buttons, so callers have to
    // finish setting those before they come here.
    SelectTool();
    ActivateInsertKind(InsertKind());
}

void TFSymbols::ResetTool()
{
    // The mode is changed before the pointer is pressed, because InsertKind reads the mode when
    // PressPoint activates the tool.
    ShowInputMode(imMultiple);
    PressPoint();
}

void TFSymbols::PressPoint()
{
    CBPointSymbols->SetDown(true);
    // The click handler is called by hand, since it releases the symbol buttons and activates the
    // pointer as the tool.
    CBPointSymbolsClick();
}

void TFSymbols::SetLevel(int Value)
{
    // An unchanged value is not written to the settings again.
    if (Value == FLevel) return;
    FLevel = Value;
    WriteInt("Level", Value);
}

uint8_t TFSymbols::RehearsalMarkFlags() const
{
    // Packs three values into a byte: the width in bits 0 and 1, the border kind from bit 2, and
    // the kind plus 1 in bits 6 and 7. The defaults 0, 1 and 1 give 64 + 4 + 1 = 69. The parts
    // stay apart only for widths up to 3, border kinds up to 15 and kinds up to 2; a kind of 3
    // would shift to 256 and be masked to 0.
    return static_cast<uint8_t>(
        ((RehearsalMarkKind + 1) << 6 | RehearsalMarkBorderKind << 2 | RehearsalMarkBorderWidth) & 0xFF);
}

void TFSymbols::SetRehearsalMarkNumber(int Value)
{
    RehearsalMarkNumber = Value;
    WriteInt("RehearsalMarkNumber", Value);
}

// Clicks -------------------------------------------------------------------------------

void TFSymbols::CBPointSymbolsClick()
{
    // A click on the button when it is already down may let it up. It is pressed again here, so
    // the pointer cannot be switched off by clicking it, only by choosing something else.
    if (!CBPointSymbols->Down()) CBPointSymbols->SetDown(true);
    ReleaseSymbolButtons(nullptr);
    ActivateTool();
}

void TFSymbols::CBEraseSymbolsClick()
{
    if (!CBEraseSymbols->Down()) CBEraseSymbols->SetDown(true);
    ReleaseSymbolButtons(nullptr);
    ActivateTool();
}

// Serves the separator and all the symbol buttons, not just the one in its name. Outside quick
// mode the selected tool stays down until another is chosen or it is clicked again.
void TFSymbols::CBMeasureNumberClick(TECCharButton* Sender)
{
    if (InputMode() == imQuick) {
        // Without an active editor a quick click does nothing beyond returning to the pointer.
        TDocumentServices* editor = ActiveEditor();
        if (editor) {
            // Done before either kind of insertion, so that both work with the offsets set for the
            // active level.
            PaletteViews::SetActiveOffsetsToLevel(editor->DocumentScore());
            if (editor->DocumentScore().SelectionHasKind(20, 20)) {
                // A selection holding the wanted kind receives the symbol directly, and the button
                // is passed along because it identifies the symbol.
                editor->ApplyButtonToSelection(Sender);
                Sender->SetDown(false);
            } else {
                // This call is not told which button was clicked. The button is still down at this
                // moment, as PressPoint releases it only afterwards, so the order of the two must
                // stay.
                editor->InsertPaletteItem(false, false, false);
            }
        }
        PressPoint();
        return;
    }
    if (Sender->Down()) {
        // ReleaseSymbolButtons covers only the table's buttons, so the fixed column is released
        // here. The separator can be the sender itself and must then stay down.
        for (TECCharButton* b : {CBPointSymbols, CBEraseSymbols, CBBlockSeparator})
            if (b != Sender) b->SetDown(false);
        ReleaseSymbolButtons(Sender);
    } else {
        // The click has let the button up, which means the user gave up the tool; the pointer
        // takes over so that something is always selected.
        PressPoint();
    }
    ActivateTool();
}

const TFSymbols::TGroup* TFSymbols::GroupOf(const TECCharButton* Button) const
{
    // The result points into the static list and is not owned by the caller. Null means the button
    // heads no group.
    for (const TGroup& g : Groups())
        if (this->*g.Button == Button) return &g;
    return nullptr;
}

// The arrow's direction is the only place where the state is kept, so changing the arrow style
// changes what counts as folded.
bool TFSymbols::Collapsed(const TECCharButton* Group) const { return Group && Group->ArrowStyle() == asRight; }

void TFSymbols::GroupButtonClick(TECCharButton* Group)
{
    const TGroup* group = GroupOf(Group);
    if (!group) return;
    int low = 1 << 30, high = -(1 << 30);
    // Finds the outer edges of the members. Their current positions are used, which works for
    // hidden buttons too, because hiding keeps the geometry.
    for (TField m : group->Members) {
        const TECCharButton* b = this->*m;
        low = std::min(low, b->x());
        high = std::max(high, b->x() + b->width());
    }
    // The distance is one more than the width covered, to take in the gap before the next section.
    // For the dynamics the members run from 257 to 387 + 25 = 412, so the span is 156, and the
    // crescendo button moves from 413 to 257, where the first member stood.
    const int span = high - low + 1;
    int shift = 0;
    if (!Collapsed(Group)) {
        Group->SetArrowStyle(asRight);
        // Goes back to the pointer before the members are hidden; otherwise a tool could remain
        // active with its button out of sight.
        PressPoint();
        shift = -span;
    } else {
        Group->SetArrowStyle(asLeft);
        shift = span;
    }
    const int section = Section(Group);
    for (QWidget* control : SPSymbols->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (Section(control) > section) control->move(control->x() + shift, control->y());
    SPSymbols->UpdateButtons();
    const bool expanded = !Collapsed(Group);
    for (TField m : group->Members) (this->*m)->setVisible(expanded);
    // The key stores whether the group is folded, the reverse of the visibility just set, which is
    // how LoadSettings reads it.
    ProgramSettings()->WriteBool(FormSection, group->Key, !expanded);
}

void TFSymbols::CBRehearsalButtonClick()
{
    auto* popup = new TFRehearsalMark();
    BrevantInterface::PlacePopupUnder(CBRehearsal, popup);
    // Setup stays true from before the first setter until after show(), marking the time in which
    // the popup takes over the form's values and not the user's choices.
    popup->Setup = true;
    popup->SetNumeration(RehearsalMarkNumeration);
    popup->SetKind(RehearsalMarkKind);
    popup->SetBorder(RehearsalMarkBorderKind);
    popup->SetBorderWidth(RehearsalMarkBorderWidth);
    // The form keeps no pointer to the popup; choices come back through this callback with the
    // popup as sender.
    popup->OnChoose = [this](TObject* Sender) { RehearsalSettingsChanged(Sender); };
    popup->show();
    popup->Setup = false;
}

void TFSymbols::RehearsalSettingsChanged(TObject* Popup)
{
    auto* popup = dynamic_cast<TFRehearsalMark*>(Popup);
    // Anything but the expected popup is ignored, leaving the fields and the stored settings as
    // they were.
    if (!popup) return;
    // All four values are read and stored again on each choice, so it makes no difference which of
    // them was changed.
    RehearsalMarkNumeration = popup->GetNumeration();
    RehearsalMarkKind = popup->GetKind();
    RehearsalMarkBorderKind = popup->GetBorder();
    RehearsalMarkBorderWidth = popup->GetBorderWidth();
    // Asks for a repaint, so that the button can reflect the new settings.
    CBRehearsal->update();
    WriteInt("RehearsalMarkNumeration", RehearsalMarkNumeration);
    WriteInt("RehearsalMarkKind", RehearsalMarkKind);
    WriteInt("RehearsalMarkBorderKind", RehearsalMarkBorderKind);
    WriteInt("RehearsalMarkBorderWidth", RehearsalMarkBorderWidth);
    WriteInt("RehearsalMarkNumber", RehearsalMarkNumber);
}

void TFSymbols::CBMeasureNumberButtonClick()
{
    auto* popup = new TFNumber();
    BrevantInterface::PlacePopupUnder(CBMeasureNumber, popup);
    popup->Setup = true;
    // Handed over before the popup is shown, so it opens on the style in force.
    popup->SetStyle(NumberStyle);
    popup->OnChoose = [this](TObject* Sender) { NumberStyleChanged(Sender); };
    popup->show();
    popup->Setup = false;
}

void TFSymbols::NumberStyleChanged(TObject* Popup)
{
    auto* popup = dynamic_cast<TFNumber*>(Popup);
    if (!popup) return;
    // The cast matches the one in LoadSettings, so the value written is the value that will be
    // read back.
    NumberStyle = static_cast<uint8_t>(popup->GetStyle());
    WriteInt("NumberStyle", NumberStyle);
}

// Painted faces and keys ------------------------------------------------------------

void TFSymbols::CBCrechendoDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect)
{
    DrawButtonShape(Sender, Canvas, Rect, Crescendo);
}

void TFSymbols::CBDiminuendoDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect)
{
    DrawButtonShape(Sender, Canvas, Rect, Diminuendo);
}

void TFSymbols::CBTopHangDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect)
{
    DrawButtonShape(Sender, Canvas, Rect, TopHang);
}

void TFSymbols::CBBottomHangDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect)
{
    DrawButtonShape(Sender, Canvas, Rect, BottomHang);
}

void TFSymbols::CBBracketUpDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect)
{
    DrawButtonShape(Sender, Canvas, Rect, BracketUp);
}

void TFSymbols::CBBracketDownDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect)
{
    DrawButtonShape(Sender, Canvas, Rect, BracketDown);
}

void TFSymbols::CBBarreDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect)
{
    DrawButtonShape(Sender, Canvas, Rect, Barre);
}

void TFSymbols::CBContinueUntilDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect)
{
    DrawButtonShape(Sender, Canvas, Rect, ContinueUntil);
}

void TFSymbols::CBBarreBracketDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect)
{
    DrawButtonShape(Sender, Canvas, Rect, BarreBracket);
}

void TFSymbols::CBFlajoletDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect)
{
    DrawButtonShape(Sender, Canvas, Rect, Flajolet);
}

void TFSymbols::CBPalmMuteDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect)
{
    DrawButtonShape(Sender, Canvas, Rect, PalmMute);
}

void TFSymbols::CBMuteDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect)
{
    DrawButtonShape(Sender, Canvas, Rect, Mute);
}

void TFSymbols::CBArpeggioDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect)
{
    DrawButtonShape(Sender, Canvas, Rect, Arpeggio);
}

void TFSymbols::CBArpeggioUpDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect)
{
    DrawButtonShape(Sender, Canvas, Rect, ArpeggioUp);
}

void TFSymbols::CBArpeggioDownDrawCharButton(TObject* Sender, TCanvas& Canvas, TRect Rect)
{
    DrawButtonShape(Sender, Canvas, Rect, ArpeggioDown);
}

void TFSymbols::FormKeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    // These keys do not depend on a cycle and are settled first, with or without modifiers.
    switch (Key) {
    case Qt::Key_Escape:
    case Qt::Key_Q: PressPoint(); return;
    case Qt::Key_W: ModeButtonClick(); return;
    case Qt::Key_E:
        // Pressed first and then handled as a click, the same pattern as in PressPoint.
        CBEraseSymbols->SetDown(true);
        CBEraseSymbolsClick();
        return;
    default: break;
    }
    // Qt reports the digits of the keypad with the same key codes as the main row and tells them
    // apart by this modifier. Only the main row selects fingerings.
    if (Key >= Qt::Key_0 && Key <= Qt::Key_9 && (Shift & Qt::KeypadModifier)) return;
    for (const TKeyCycle& cycle : KeyCycles()) {
        if (cycle.Key != Key) continue;
        if (Shift & Qt::ShiftModifier) {
            (this->*cycle.ShiftButton)->SetDown(true);
            return;
        }
        const std::vector<TStep>& steps = cycle.Steps;
        auto button = [&](size_t I) { return this->*steps[I].Button; };
        // Uses isHidden and not isVisible: a button scrolled out of view, or one on a form that is
        // not showing, still counts, and only a folded group takes it out of the cycle.
        auto shown = [&](size_t I) { return !steps[I].IfShown || !button(I)->isHidden(); };
        auto go = [&](TECCharButton* B) {
            B->SetDown(true);
            CBMeasureNumberClick(B);
        };
        // Moves on from the pressed button to the next one. With the trills open, T goes through
        // CBTrill, CBTrillB, CBTrillD and CBTrillBk. With one step the loop does not run at all.
        for (size_t i = 0; i + 1 < steps.size(); ++i)
            if (button(i)->Down() && shown(i + 1)) return go(button(i + 1));
        const size_t last = steps.size() - 1;
        // The end of the cycle returns to the pointer, so a key with one step, such as C, switches
        // its tool on and off. The second test covers a folded group: with CBTrill down and the
        // others hidden, T has nowhere to go and also ends at the pointer.
        if (button(last)->Down() || (button(0)->Down() && !shown(last))) return PressPoint();
        // None of the cycle's buttons led onwards, so the key starts from its first step.
        return go(button(0));
    }
}

// Layout -------------------------------------------------------------------------------

void TFSymbols::PClientResize()
{
    SPSymbols->setGeometry(52, 0, std::max(0, PClient->width() - 52 - 2), PClient->height());
    // The width available to the buttons has changed, so the panel has to refresh its scrolling
    // state after the new geometry is set.
    SPSymbols->UpdateButtons();
}

bool TFSymbols::eventFilter(QObject* Watched, QEvent* Event)
{
    // The event is only observed: it goes on to the base class, whose answer decides whether it is
    // filtered, so PClient still handles its own resize.
    if (Watched == PClient && Event->type() == QEvent::Resize) PClientResize();
    return TFPalette::eventFilter(Watched, Event);
}
