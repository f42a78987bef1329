#pragma once

// What the branches of the item painter share: the placement being drawn, its
// device rectangle, its size units and font sizes, the colour rule and the
// symbol fonts. Internal to the painter.

#include "platform/Canvas.h"
#include "platform/Colors.h"
#include "score/model/CalcItem.h"
#include "score/render/PageDrawContext.h"

#include <cstdint>
#include <string>

class TCvItem;
class TCvPart;
class TCvPiece;
class TCvScore;
class TCvStaff;
struct TCvLayoutRow;

namespace CvPaint {

// Components of the active-voice test.
enum : unsigned {
    ctStaff = 1,
    ctVoice = 2,
    ctPart = 4,
    ctPiece = 8,
    ctAll = ctStaff | ctVoice | ctPart | ctPiece,
};

// One placement as its branch draws it.
struct TItemPaint {
    TItemPaint(PageDrawContext& Context, TCvCalcItem& Element);

    PageDrawContext& C;
    TCanvas& Canvas;
    TCvCalcItem& E;
    TCvItem* Item; // nil for a barline segment
    TCvScore& Score;
    int P;   // staff size percent of the placement
    TRect R; // device rectangle, set by the branch

    int Mode() const { return E.Flags & 0x0F; }
    // The drag offset: the pointer's movement in client pixels, which are
    // the device pixels of the view's own window.
    TPoint Drag() const;
    // u(k) at the placement's staff size; PageU(k) at the page's.
    int U(double K) const;
    int PageU(double K) const;
    // F(k) at the placement's staff size.
    int F(int K) const;
    // The row's staff, its part and piece; nil when there is no row.
    TCvStaff* RowStaff() const;
    TCvPart* RowPart() const;
    // The colour rule: Own, or clGray under dsActiveVoice when a tested
    // component of (voice key, row) is not the cursor's.
    TColor Colour(TColor Own, int VoiceKey, unsigned Tests) const;
    // Whether that rule turns the element grey.
    bool Greyed(int VoiceKey, unsigned Tests) const;
    // The same with the staff taken from the placement's row.
    TColor RowStaffColour(TColor Own, int VoiceKey, unsigned Tests) const;
    // Face of the score's symbol font Index (the first for an index out of range).
    const std::string& SymbolFace(int Index) const;
    // Canvas font: Face at Points, colour and style; brush clear.
    void SetFont(const std::string& Face, int Points, TColor Color, TFontStyles Style = 0);
    // One symbol character with its baseline at (X, Y).
    void Glyph(int X, int Y, int Code, uint8_t Quality);
    // The staff-position correction c(p) of the placement's row.
    int StaffCorrection(int Position) const;
    bool Selected() const;
    void CornerMarks() const;
    // Pen and brush in one colour; pen width in pixels.
    void Solid(TColor Color, int PenWidth = 1) const;
    void Fill(const TRect& Rect, TColor Color) const;
};

// The note's staff position (half line spaces below the top line).
int StaffPosition(const TCvItem& Note);
// The staff of a part by the voice key's staff index; nil when missing.
TCvStaff* StaffOfKey(const TCvPart* Part, int VoiceKey);

// A box of the placement to device pixels; a box held relative to its staff
// row scales with the line distance the renderer drew.
TRect StaffRelativeRect(const TItemPaint& I, const TRect& Box);
// A mark's own colour.
TColor MarkColor(const TCvItem& Mark);

// The kind branches.
void PaintStem(TItemPaint& I);
void PaintBeam(TItemPaint& I);
void PaintGroupBarline(TItemPaint& I);
void PaintLedgerLines(TItemPaint& I);
void PaintNote(TItemPaint& I);
void PaintRest(TItemPaint& I);
void PaintAccolade(TItemPaint& I);
void PaintClef(TItemPaint& I);
void PaintKeySignature(TItemPaint& I);
void PaintTimeSignature(TItemPaint& I);
void PaintSlur(TItemPaint& I);
void PaintDots(TItemPaint& I);
void PaintAccidental(TItemPaint& I);
void PaintNoteSideMark(TItemPaint& I);
void PaintTuplet(TItemPaint& I);
void PaintStaccato(TItemPaint& I);
void PaintTenuto(TItemPaint& I);
void PaintTremolo(TItemPaint& I);
// One-character marks; false when the kind is not one of them.
bool PaintGlyphMark(TItemPaint& I);
void PaintJump(TItemPaint& I);
void PaintBarlineMark(TItemPaint& I);
void PaintVolta(TItemPaint& I);
void PaintUserSymbol(TItemPaint& I);
void PaintSlantedBars(TItemPaint& I);
// Beat-repeat slashes and the measure-repeat sign.
void PaintRepeatSlashes(TItemPaint& I);
void PaintMultiRest(TItemPaint& I);
void PaintBend(TItemPaint& I);
// A filled arrowhead with its tip at (X1, Y1), pointing from (X0, Y0) with
// Extra added to the horizontal run.
void DrawArrowHead(TItemPaint& I, int X0, int Y0, int X1, int Y1, int Extra);
// "1/2" around (X, Y) in the current font.
void DrawHalfSign(TItemPaint& I, int X, int Y);
void PaintHairpin(TItemPaint& I);
void PaintArpeggio(TItemPaint& I);
void PaintTrill(TItemPaint& I);
void PaintVibrato(TItemPaint& I);
void PaintStrumArrow(TItemPaint& I);
void PaintHang(TItemPaint& I);
void PaintVerticalBracket(TItemPaint& I);
void PaintHorizontalBracket(TItemPaint& I);
void PaintStringNumber(TItemPaint& I);
void PaintPalmMute(TItemPaint& I);
void PaintOctaveLine(TItemPaint& I);
void PaintBarre(TItemPaint& I);
void PaintHarmonic(TItemPaint& I);
void PaintMetronome(TItemPaint& I);
void PaintSwingMark(TItemPaint& I);
void PaintMeasureNumber(TItemPaint& I);
void PaintRehearsalMark(TItemPaint& I);
void PaintChordSymbol(TItemPaint& I);
void PaintLyric(TItemPaint& I);
void PaintFrame(TItemPaint& I);

} // namespace CvPaint
