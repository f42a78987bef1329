#pragma once

#include "platform/Colors.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

class TCanvas;
class TCanvasPath;
class TCvItem;
class TCvWindow;
struct PageDrawContext;
struct TCvCalcItem;

// The page renderer's drawing routines that the item painter and the graphic
// object painter share: box conversion, selection tests and marks, glyph
// text, brackets and the staff-group sign.
namespace PageDraw {

// A box in eighths of a layout pixel to device pixels: x times ScaleX and y
// times ScaleY div 100, then div 8, both truncating toward zero.
TRect ElementRect(const PageDrawContext& C, const TRect& Box);
// The same with the extra factor ObjectScale (graphic objects).
TRect ObjectRect(const PageDrawContext& C, const TRect& Box);
// One coordinate in eighths to device pixels at a scale in percent.
int ToDevice(int Eighths, int Scale);

// Whether the measure's selection holds a placement of the same item and role.
bool IsElementSelected(const PageDrawContext& C, const TCvCalcItem* Element);
// The same test on the view's selected page-level objects.
bool IsObjectSelected(const PageDrawContext& C, const TCvCalcItem* Element);

// Text drawn in a font made from the canvas font (its height, face and
// boldness, upright, at Quality), with Y as the baseline; the canvas font is
// put back afterwards.
void DrawGlyphText(PageDrawContext& C, int X, int Y, const std::string& Text, uint8_t Quality);
// Round (1), square (2) or curly (3) brackets in the score's text font at
// page F(8): the opening one at (X1, Y1), the closing one at (X2, Y2).
void DrawParentheses(PageDrawContext& C, int Type, int X1, int Y1, int X2, int Y2);
// The staff-group sign of an accolade item over R; Percent is the staff size.
void DrawAccolade(PageDrawContext& C, const TCvItem& Item, const TRect& R, int Percent);

// Selection marks in red; none for an exported picture.
void DrawCornerMarks(PageDrawContext& C, const TRect& R);
void DrawGripMark(PageDrawContext& C, TPoint P);
void DrawSizeHandles(PageDrawContext& C, const TRect& R);
void DrawEndHandles(PageDrawContext& C, const TRect& R);
void DrawLineHandle(PageDrawContext& C, const TRect& R);

// The arc of the ellipse in R from Start degrees clockwise through Sweep
// degrees (angles of rays from the centre), as Bezier pieces of at most 90
// degrees; a pie closes through the centre.
TCanvasPath ArcPath(const TRect& R, int Start, int Sweep, bool Pie);
// (x, y) turned by the drawing angle whose cosine and sine are given.
TPoint RotatePoint(TPoint P, double Cos, double Sin);
// A drag mode (1 to 9) applied to a rectangle: the whole of it, a corner or an edge.
void ApplyDrag(TRect& R, int Mode, TPoint Offset);
// The three corners of an arrowhead with its tip at Tip on a line running
// along (DX, DY): A pixels back along the line, B to either side.
std::vector<TPoint> ArrowHead(TPoint Tip, int DX, int DY, int A, int B);

// Background of the selected run of a text being edited.
constexpr TColor TextSelectionColor = 0xB59284;

// Lines of text turned by Angle degrees from the top-left of R, in the
// canvas font that carries the turn: the block is shifted so that it stays
// inside, and each line's offset point (OffsetsX[k], k x LineHeight) is
// turned with it.
void WriteTurnedLines(TCanvas& Canvas, const TRect& R, int Angle, const std::vector<std::string>& Lines,
                      const std::vector<int>& OffsetsX, int LineHeight, int Widest);
// Line Index of a text being edited, at (X, Y): where the view's text
// selection crosses it, the text before and after in Color and the selected
// run in white on the selection colour; elsewhere the whole line.
void WriteEditedLine(TCanvas& Canvas, const TCvWindow& W, int X, int Y, const std::string& Line, int Index,
                     TColor Color);

} // namespace PageDraw
