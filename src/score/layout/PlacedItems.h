#pragma once

#include "platform/Geometry.h"

#include <functional>
#include <string>
#include <vector>

class TCvItem;
class TCvLyric;
class TCvMark;
class TCvPart;
class TCvPiece;
class TCvScore;
struct TCvCalcItem;
struct TCvMeasureLayout;

// What the page layout reads of the items behind placed elements.
namespace CvPlaced {

// The piece the part view shows: the active piece, or when that one is
// separated the nearest joined piece before it, else after it; the active
// piece when all are separated; nil without one.
TCvPiece* PartViewPiece(TCvScore& Score);
// A separated piece stands at a place of its own, outside the page breaking.
bool Separated(const TCvPiece* Piece);
// The time position of a note; a grace note takes its group's.
int NotePosition(const TCvItem& Note);
// The time position an element is spaced and placed at: a note's as above,
// an accidental's or a dot's that of the note or rest it belongs to.
int Position(const TCvItem& Item);
// The layout page an element stands on, through its row or its system; -1
// when it is not placed.
int PlacedPage(const TCvCalcItem& Element);
// The element's item is the only note or rest of its staff in the measure
// (hidden rests take no room and do not count).
bool AloneOnStaff(const TCvMeasureLayout& Record, const TCvCalcItem& Element);
// A rest that fills its measure from its start, in any metre (a pickup
// measure aside): drawn as the whole-measure rest.
bool MeasureRest(const TCvMeasureLayout& Record, const TCvItem& Rest);
// The page x a whole-measure rest alone on its staff is centred at: the
// middle of the measure's room after its clef, key and time signature.
int MeasureRestX(const TCvMeasureLayout& Record);
// The score's scale as the layout computes with it, in percent: scales
// beyond its bounds would give boxes past the integer range.
int LayoutScale(const TCvScore& Score);
// A staff's line distance in eighths: the nearest whole pixel of a distance
// in tenths of a millimetre (x Factor / 10) at the score's Scale and the
// staff's size Percent.
int LineDistance(double TenthsMM, int Scale, int Percent, int Factor);
// The same line distance unrounded, in eighths: as far apart as the painter
// draws a staff's lines (LineDistance rounds it to whole pixels).
double ExactLineDistance(double TenthsMM, int Scale, int Percent);
// The box of a whole rest on a staff whose lines stand D apart, at the
// score's Scale and the staff's size Percent: x from where it is centred, y
// from the row's top line, the width in Right. The block hangs from the
// second line.
TRect WholeRestBox(int D, int Scale, int Percent);
// The step, eighths at the score's size, from one accidental of a key
// signature to the next as the painter sets them.
constexpr int KeyStep = 40;
// The room a key signature's own signs take as the painter draws them: a
// step per sign before the last and the last glyph's width, as Width
// (symbol code, eighths at the score's size) measures it; 0 without signs.
int KeyGlyphsWidth(const TCvMark& Key, const std::function<int(int)>& Width);
// The room of Count naturals side by side, measured as above.
int NaturalsWidth(int Count, const std::function<int(int)>& Width);
// The clef offset in force at tick T of a staff in a measure record.
int ClefOffsetAt(const TCvMeasureLayout& Record, int PartIndex, int StaffIndex, int T);
// The tick a slur's end stands at in Record: the latest note of the end's
// staff at or before Tick, so that an end given past its last note (a drag
// let go near the barline) stays on that note; Tick when there is none.
int SlurEndTick(const TCvMeasureLayout& Record, const TCvItem& Slur, int Tick);
// The notes of one record by part, gathered at the first slur end asked for:
// for the slurs of a record whose elements stay as they are meanwhile.
class TSlurEndNotes {
public:
    explicit TSlurEndNotes(const TCvMeasureLayout& Record) : FRecord(Record) {}
    const TCvMeasureLayout& Record() const { return FRecord; }
    // SlurEndTick of the record.
    int EndTick(const TCvItem& Slur, int Tick);

private:
    struct TNote {
        const TCvPart* Part;
        int At, Staff;
    };
    const TCvMeasureLayout& FRecord;
    bool FGathered = false;
    std::vector<TNote> FNotes; // by part
};
// The x of a slur's ends in Record (Left and Right of its Box2) before grace
// notes move them: from its note's slot to its end's, or for a tie shaped
// across a bar line from the measure's edge. Notes, when given, are Record's.
void SlurEndsX(const TCvMeasureLayout& Record, const TCvCalcItem& Slur, int& Left, int& Right,
               TSlurEndNotes* Notes = nullptr);
// The control offsets (x1, y1, x2, y2, eighths) the layout gives a slur of
// the given length that has none of its own; Below bends it down.
void DefaultSlurControls(int Length, bool Below, int (&Controls)[4]);
// Whether a slur's control words are the layout's: all 0, or the default
// shape of some length as a layout stored it; not a shape the user gave.
bool LayoutSlurShape(const TCvItem& Slur);
// The control word at Offset (LigaBlock::Control1X to Control2Y) a slur's
// placement is drawn with: its piece's own arch, or the item's word.
int SlurControl(const TCvCalcItem& Slur, size_t Offset);
// Raises the arch of a slur from From to To (control offsets as above, at
// Scale) until its curve passes Gap clear of every box of Obstacles that
// stands between its ends, on the slur's side of them; the arch grows by no
// more than Limit. Inward takes the control points in from the ends as it
// rises. False, Controls unchanged, when nothing is in its way.
bool ClearSlurControls(const TPoint& From, const TPoint& To, bool Below, int Scale, const std::vector<TRect>& Obstacles,
                       int Gap, int Limit, bool Inward, int (&Controls)[4]);
// The ends of a tuplet's bracket (Tuplet's Box2) from its members in
// Record: a line space beyond their heads, stems and marks on the bracket's
// side and at least one outside the staff, whose lines stand at Top and
// Bottom, moved out until it clears the members between its ends. Ink gives
// a member's ink in the frame of Top and Bottom, x on the page; a rest
// reaches a stem's length (Stem) further. Tuplet's Box2 holds the
// formatter's inset and end offset (from Top). Twin, the mark of the same
// tuplet on the other staff of a voice placed in two, adds its members there,
// each stem reaching with its beam's end.
TRect TupletBracketEnds(const TCvMeasureLayout& Record, const TCvCalcItem& Tuplet, int Top, int Bottom, int LineSpace,
                        int Stem, const std::function<TRect(const TCvCalcItem&)>& Ink,
                        const TCvCalcItem* Twin = nullptr);
// The ink box of a tuplet's bracket and number from the bracket's ends.
TRect TupletBox(const TRect& Ends, bool Below);

// A lyric placement with what orders it: the part and measure of its item's
// measure, its position, lyric line and voice.
struct TLyricPlace {
    explicit TLyricPlace(const TCvCalcItem& Element);
    // Same part and line, and this one comes earlier.
    bool Before(const TLyricPlace& Later) const;

    TCvLyric* Lyric = nullptr;
    int Part = -1;
    int Measure = 0;
    int Position = 0;
    int Line = 0;
    int VoiceKey = 0;
    // The syllable's font: its name or "Arial", its size byte x 8 or 64, its style.
    std::string FontName() const;
    int FontSize = 64;
    unsigned char FontStyle = 0;
};

} // namespace CvPlaced
