// Stems, beams, barlines through staff groups and ledger lines: the first
// pass of the item painter.

#include "score/model/Column.h"
#include "score/model/items/Note.h"
#include "score/model/LayoutPage.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/RhythmItems.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/render/ItemPaint.h"
#include "score/render/Nearest.h"
#include "score/render/PageDrawing.h"
#include "score/render/Window.h"

#include <vector>

using CvRender::Nearest;

namespace CvPaint {

namespace {

// Draws note stems with their flags, beams, barlines through staff groups and ledger lines, each
// from a laid-out box turned into device pixels. A beamed note shorter than a quarter passes
// through two painters: PaintStem prepares its rectangle and colours and then stops, and PaintBeam
// draws its stem together with the beam. Stem direction decides which end is free: the bottom when
// down, the top when up. Drags move that end, while staff corrections keep the other at the head.
// Pen, brush and font live on the shared canvas, so a painter sets what it needs before it draws.
constexpr size_t ColumnThickness = 16; // column block: barline thickness factor
constexpr size_t ColumnLineStyle = 17; // and its line style (5: none)

// Gives nil both for a missing element and for an item that is not a TCvNote, so one test covers
// both cases.
const TCvNote* NoteOf(const TCvCalcItem* E) { return E ? dynamic_cast<const TCvNote*>(E->Item) : nullptr; }

bool StemDown(const TCvItem& Note) { return (Note.GetU8(NoteBlock::Flags) & nfStemDown) != 0; }
int NoteLength(const TCvItem& Note) { return Note.GetU16(NoteBlock::Length); }
TColor NoteColor(const TCvItem& Note) { return static_cast<TColor>(Note.GetU32(NoteBlock::Color)); }
int VoiceKey(const TCvItem& Note) { return Note.GetU8(NoteBlock::VoiceKey); }
// Bits 4 to 6, so 0 to 7; PaintBeam has levels for the first three.
int ExtraBeams(const TCvItem& Note) { return (Note.GetU8(NoteBlock::Beam) >> 4) & 0x07; }

// The grace-note group that holds the note; nil for other notes.
const TCvItem* GraceGroup(const TCvItem& Note)
{
    const TCvItem* owner = Note.Owner() ? Note.Owner()->AsItem() : nullptr;
    return owner && owner->Kind() == ikGraceGroup ? owner : nullptr;
}

// Stems keep their full length at cross heads and with note names.
bool FullStem(const TItemPaint& I, const TCvItem& Note)
{
    // When this is false, PaintStem and PaintBeam cut one unit off the stem at the head end.
    return Note.GetU8(NoteBlock::HeadStyle) == 3 || I.C.Window->FShowNoteNames;
}

// Whether the staff of the note (by its voice key, in the part of the row)
// shows stems, flags and beams.
bool StemsShown(const TItemPaint& I, const TCvItem& Note)
{
    const TCvStaff* staff = StaffOfKey(I.RowPart(), VoiceKey(Note));
    // A voice key that leads to no staff counts as shown.
    return !staff || staff->ShowDuration();
}

// When true, PaintStem keeps the width of the stem's box and draws short bars instead of flag
// glyphs.
bool SpecialTablature(const TItemPaint& I)
{
    const TCvStaff* staff = I.RowStaff();
    return staff && staff->Tablature() && I.Score.TabulatureStyle == tsSpecial;
}

// Character of the flag glyph in the symbol font. Lengths are in ticks, 64 being an eighth; 8 and
// any length not listed take the default pair.
int FlagCode(int Length, bool Down)
{
    switch (Length) {
    case 64: return Down ? '7' : '6';
    case 32: return Down ? '9' : '8';
    case 16: return Down ? ';' : ':';
    case 4: return Down ? '?' : '>';
    default: return Down ? '=' : '<';
    }
}

// The canvas also outlines the polygon with its current pen, so callers choose a clear pen when
// only the fill should show.
void FillQuad(TCanvas& Canvas, const std::vector<TPoint>& Points) { Canvas.Polygon(Points); }

} // namespace

void PaintStem(TItemPaint& I)
{
    const TCvItem& n = *I.Item;
    if (n.Kind() != ikNote) return;
    const TColor color = I.Colour(NoteColor(n), VoiceKey(n), ctAll);
    I.Canvas.SetPen(TPen{color, 1, psSolid, pmCopy});
    I.Canvas.SetBrush(TBrush{color, bsSolid});
    I.Canvas.SetFontColor(color);
    // The colours are already on the canvas at this point, but I.R is still untouched when stems
    // are hidden.
    if (!StemsShown(I, n)) return;
    const bool down = StemDown(n);
    TRect& r = I.R;
    r = PageDraw::ElementRect(I.C, I.E.Box);
    // The whole stem shifts with its head, so its length stays the same whatever line distance the
    // staff was painted with.
    const int c = I.StaffCorrection(StaffPosition(n));
    r.Top += c, r.Bottom += c;
    // A drag changes the length only: the free end follows the pointer and stops at the head end,
    // so the rectangle never turns inside out.
    if (I.Mode() == 1) {
        const int dy = I.Drag().Y;
        if (down) {
            r.Bottom += dy;
            if (r.Bottom < r.Top) r.Bottom = r.Top;
        } else {
            r.Top += dy;
            if (r.Top > r.Bottom) r.Top = r.Bottom;
        }
    }
    const int s = I.PageU(0.5);
    const bool special = SpecialTablature(I);
    if (special) {
        // A box without width would fill nothing, so it gets one pixel.
        if (r.Left == r.Right) r.Right += 1;
    } else if (down) {
        // A stem pointing down stands on the left edge of its box and one pointing up on the right
        // edge. Half a unit may round to 0 at small scales; one pixel then keeps the stem visible.
        r.Right = s == 0 ? r.Left + 1 : r.Left + s;
        if (!FullStem(I, n)) r.Top += I.PageU(1);
    } else {
        r.Left = s == 0 ? r.Right - 1 : r.Right - s;
        if (!FullStem(I, n)) r.Bottom -= I.PageU(1);
    }
    const int length = NoteLength(n);
    const auto* note = static_cast<const TCvNote*>(&n);
    // I.R already holds the final stem rectangle here, although nothing has been filled.
    if (length < 128 && note->BeamGroup != 0) return; // the beam draws the stems of its group
    I.Canvas.FillRect(r);
    const TCvItem* grace = GraceGroup(n);
    if (length < 128) {
        if (special) {
            // One bar for 64 ticks, two for 32, three for 16 and four for anything else below 128.
            // They start at the free end and step 3 units towards the head, each 2 units thick, so
            // about one unit stays open between them.
            const int strokes = length == 64 ? 1 : length == 32 ? 2 : length == 16 ? 3 : 4;
            const int a = grace ? I.PageU(4) : I.PageU(5);
            const int u2 = I.PageU(2), u3 = I.PageU(3);
            int y = down ? r.Bottom : r.Top;
            for (int k = 0; k < strokes; ++k) {
                if (down) {
                    I.Canvas.FillRect(Rect(r.Right, y - u2, r.Right + a, y));
                    y -= u3;
                } else {
                    I.Canvas.FillRect(Rect(r.Right, y, r.Right + a, y + u2));
                    y += u3;
                }
            }
        } else {
            // Grace notes take the small flag even without the small flag bit of their own.
            const bool small = (n.GetU8(NoteBlock::Flags) & nfSmall) || grace;
            I.SetFont(I.SymbolFace(n.GetU8(NoteBlock::ScoreByte)), I.F(small ? 14 : 18), color);
            I.Glyph(r.Left, down ? r.Bottom : r.Top, FlagCode(length, down), I.C.TextQuality);
            I.Canvas.SetBrushStyle(bsSolid);
        }
        // The group's bit 0x10 asks for the slash: a line through the middle of the stem, 4 units
        // out on both sides and rising to the right.
        if (grace && (grace->GetU8(3) & 0x10)) {
            const int mid = (r.Top + r.Bottom) / 2;
            I.Canvas.SetPenWidth(I.PageU(1));
            I.Canvas.MoveTo(r.Left - I.PageU(4), mid + I.PageU(2));
            I.Canvas.LineTo(r.Right + I.PageU(4), mid - I.PageU(2));
        }
    }
    // The grip sits on the free end, the one a drag moves. Stems in a beam get theirs in
    // PaintBeam.
    if (I.Selected()) PageDraw::DrawGripMark(I.C, {r.Left, down ? r.Bottom : r.Top});
}

// Works in three steps: the stems of the group, then the main beam between the free ends of the
// outer stems, then up to three further levels. The stem loop must come first because it works out
// P and Y, which trim the beam's ends.
void PaintBeam(TItemPaint& I)
{
    const std::vector<TCvCalcItem*>& stems = I.E.Refs();
    // The outer stems must both be notes because the beam line hangs on them; inner entries that
    // are not notes are skipped later.
    if (stems.size() < 2 || !NoteOf(stems.front()) || !NoteOf(stems.back())) return;
    const TCvNote& first = *NoteOf(stems.front());
    const TCvNote& last = *NoteOf(stems.back());
    if (!StemsShown(I, first)) return;
    PageDrawContext& C = I.C;
    TCanvas& canvas = I.Canvas;
    const bool gdi = C.Graphics != nullptr;
    // The first note decides for the whole group, both here and for whether stems are shown at
    // all.
    const bool grey = I.Greyed(VoiceKey(first), ctAll);
    const TColor beamColor = grey ? clGray : NoteColor(first);
    const int s = I.U(0.5), w = I.U(1);
    const bool antialias = canvas.Antialias();
    if (gdi) canvas.SetAntialias(false);
    canvas.SetPen(TPen{beamColor, 1, psClear, pmCopy});
    canvas.SetBrush(TBrush{beamColor, bsSolid});
    const bool beamNoteDown = I.Item && I.Item->Kind() == ikNote ? StemDown(*I.Item) : StemDown(first);
    // Pixels by which the beam is shortened on the left (P) and right (Y), so that it ends flush
    // with the narrowed stems rather than with their wider boxes.
    int P = 0, Y = 0;
    for (size_t i = 0; i < stems.size(); ++i) {
        const TCvCalcItem& stem = *stems[i];
        const TCvNote* ni = NoteOf(&stem);
        if (!ni) continue;
        const TColor color = grey ? clGray : NoteColor(*ni);
        TRect r = PageDraw::ElementRect(C, stem.Box);
        // Each stem carries its own drag state in the low four bits of its flags, so stems of one
        // group can be dragged separately.
        if (gdi && (stem.Flags & 0x0F) == 1) {
            const int dy = stem.DragOffset().Y;
            if (beamNoteDown) {
                r.Bottom += dy;
                if (r.Bottom < r.Top) r.Bottom = r.Top;
            } else {
                r.Top += dy;
                if (r.Top > r.Bottom) r.Top = r.Bottom;
            }
        }
        std::vector<TPoint> quad;
        if (StemDown(*ni)) {
            Y = r.Right;
            r.Right = s == 0 ? r.Left + 1 : r.Left + s;
            // For a box from 100 to 103 and a stem one pixel wide, the right edge goes to 101 and
            // Y becomes 2. The last stem pointing down sets the final value.
            Y -= r.Right;
            if (!FullStem(I, *ni)) r.Top += w;
            // The end at the beam is cut aslant when the outer stems end at different heights: one
            // corner moves by the stem's width. Both corners then draw back one unit, so the stem
            // ends inside the beam and does not poke through its edge.
            int cl = r.Bottom, cr = r.Bottom;
            if (stems.front()->Box.Bottom > stems.back()->Box.Bottom)
                cr = r.Bottom - (r.Right - r.Left);
            else if (stems.front()->Box.Bottom < stems.back()->Box.Bottom)
                cl = r.Bottom + (r.Right - r.Left);
            // Only the head end takes the correction; the other end must stay on the beam, which
            // is not corrected.
            if (gdi) r.Top += I.StaffCorrection(StaffPosition(*ni));
            quad = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, cr - w}, {r.Left, cl - w}};
        } else {
            const int old = r.Left;
            r.Left = s == 0 ? r.Right - 1 : r.Right - s;
            // With the same box from 100 to 103, the left edge goes to 102 and P becomes 2. With
            // Graphics set only the first stem counts, otherwise the last one pointing up.
            if (!gdi || i == 0) P = r.Left - old;
            if (!FullStem(I, *ni)) r.Bottom -= w;
            int cl = r.Top, cr = r.Top;
            if (stems.front()->Box.Top > stems.back()->Box.Top)
                cl = r.Top + (r.Right - r.Left);
            else if (stems.front()->Box.Top < stems.back()->Box.Top)
                cr = r.Top - (r.Right - r.Left);
            if (gdi) r.Bottom += I.StaffCorrection(StaffPosition(*ni));
            quad = {{r.Left, cl + w}, {r.Right, cr + w}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
        }
        // Stems keep the colour of their own note, while the beam takes the first note's.
        canvas.SetPen(TPen{color, 1, psClear, pmCopy});
        canvas.SetBrush(TBrush{color, bsSolid});
        FillQuad(canvas, quad);
        if (PageDraw::IsElementSelected(C, &stem))
            PageDraw::DrawGripMark(C, {r.Left, StemDown(*ni) ? r.Bottom : r.Top});
    }

    // The beam line from the outer stems' free ends.
    const TCvCalcItem& a = *stems.front();
    const TCvCalcItem& b = *stems.back();
    const bool firstDown = StemDown(first), lastDown = StemDown(last);
    // Not a true rectangle: left and top are the first stem's free end, right and bottom the last
    // one's, so top may lie below bottom.
    const TRect line = PageDraw::ElementRect(
        C, {a.Box.Left, firstDown ? a.Box.Bottom : a.Box.Top, b.Box.Right, lastDown ? b.Box.Bottom : b.Box.Top});
    const int x0 = line.Left, x1 = line.Right;
    int y0 = line.Top, y1 = line.Bottom;
    // The same drag as in the stem loop, so the beam stays attached to an outer stem being
    // dragged. Dragging an inner stem leaves the beam line alone.
    if (gdi && (a.Flags & 0x0F) == 1) y0 += a.DragOffset().Y;
    if (gdi && (b.Flags & 0x0F) == 1) y1 += b.DragOffset().Y;
    const bool grace = GraceGroup(first) != nullptr;
    const int t = grace ? I.U(2) : I.U(CvRhythm::BeamThickness);
    int g = grace ? I.U(3) : I.U(CvRhythm::BeamPitch);
    // Further levels lie on the head side of the main beam: below it for stems up, above it for
    // stems down.
    if (firstDown) g = -g;
    // Rise per pixel, positive when the beam climbs to the right: from y 100 to y 90 over 50
    // pixels gives 0.2. Equal x values would divide by zero, hence the fixed 1.
    const double k = x0 == x1 ? 1.0 : static_cast<double>(y0 - y1) / (x1 - x0);
    // A quadrilateral between the left band at (xl, yl) and the right one at (xr, yr).
    auto band = [&](int xl, int yl, int xr, int yr) {
        // The given y is the outer edge and the thickness grows towards the heads. Each end
        // follows its own stem, so a beam between an up stem and a down stem joins both correctly.
        const int lt = firstDown ? yl - t : yl, lb = firstDown ? yl : yl + t;
        const int rt = lastDown ? yr - t : yr, rb = lastDown ? yr : yr + t;
        FillQuad(canvas, {{xl, lt}, {xr, rt}, {xr, rb}, {xl, lb}});
    };
    canvas.SetBrush(TBrush{beamColor, bsSolid});
    if (!gdi && C.ScaleX < 50)
        canvas.SetPen(TPen{clBlack, 1, psSolid, pmCopy});
    else
        canvas.SetPen(TPen{beamColor, 1, psClear, pmCopy});
    // Only a sloping beam is smoothed; a level one keeps its hard edges. The smoothed one ends one
    // pixel earlier on the right.
    if (gdi && y0 != y1) {
        canvas.SetAntialias(true);
        Y += 1;
    }
    band(x0 + P, y0, x1 - Y, y1);

    const int xf = PageDraw::ElementRect(C, a.Box).Left;
    const int u6 = I.PageU(6);
    // Each level is scanned for runs of neighbouring stems that have it. With extra beams 1, 1, 0,
    // 1, level 1 gives a full band over the first two stems and a stub at the last.
    for (int m = 1; m <= 3; ++m) {
        const int base = y0 + m * g;
        // An xs of -1 means that no run is open; opened is true only while the run consists of the
        // stem just read.
        int xs = -1, xe = 0, count = 0;
        bool opened = false;
        for (size_t i = 0; i < stems.size(); ++i) {
            const TCvNote* ni = NoteOf(stems[i]);
            if (!ni) continue;
            const int e = ExtraBeams(*ni);
            const TRect box = PageDraw::ElementRect(C, stems[i]->Box);
            const bool lastStem = i + 1 == stems.size();
            if (e >= m) {
                if (xs < 0) {
                    xs = box.Left;
                    opened = true;
                } else {
                    opened = false;
                }
                xe = box.Right;
                ++count;
            } else if (xs > 0) {
                if (count == 1) {
                    // A run of one stem becomes a stub to the right, at most 6 units long and at
                    // most halfway to the next stem. With the stem from 100 to 103, the next one
                    // ending at 123 and u6 at 12, the halfway point is 113 and the limit 112, so
                    // it ends at 112.
                    xe = std::min((xe + box.Right) / 2, xs + u6);
                    const TCvNote* back2 = i > 1 ? NoteOf(stems[i - 2]) : nullptr;
                    const TCvNote* back1 = i > 1 ? NoteOf(stems[i - 1]) : nullptr;
                    // The stub turns left instead when the stem before it has fewer extra beams
                    // and the stem after it has none.
                    if (i > 1 && e == 0 && back2 && back1 && ExtraBeams(*back2) < ExtraBeams(*back1)) {
                        xe = xs + P + Y + 1;
                        xs = xe - u6;
                    }
                }
                count = 0;
                opened = false;
            }
            if ((e < m || lastStem) && xs >= 0) {
                // A run opened by the last stem has nothing to its right, so its stub points back,
                // again no further than halfway or 6 units.
                if (lastStem && opened && i > 0)
                    xs = std::max((PageDraw::ElementRect(C, stems[i - 1]->Box).Right + xe) / 2, xe - u6);
                // Both ends are read off the main beam's slope, measured from the first stem,
                // which keeps every level parallel to it.
                const int ys = base - Nearest((xs - xf) * k);
                const int ye = base - Nearest((xe - xf) * k);
                band(xs + P, ys, gdi ? xe - Y - 1 : xe - Y, ye);
                xs = -1;
            }
        }
    }
    canvas.SetAntialias(antialias);
    // A clear pen left behind would make lines of later items invisible.
    canvas.SetPenStyle(psSolid);
}

void PaintGroupBarline(TItemPaint& I)
{
    if (I.E.RowFlags & 0x01) return;
    PageDrawContext& C = I.C;
    TCanvas& canvas = I.Canvas;
    TRect& r = I.R;
    r = PageDraw::ElementRect(C, I.E.Box);
    // The line can only be dragged sideways; its height belongs to the staves.
    if (I.Mode() == 1) {
        const int dx = I.Drag().X;
        r.Left += dx, r.Right += dx;
    }
    // A box without height would give no line, so it reaches one line distance up and down.
    if (r.Top == r.Bottom) {
        r.Top -= C.PixelLineSpace;
        r.Bottom += C.PixelLineSpace;
    }
    const int w = I.U(1);
    const int x = r.Left + I.PageU(2);
    const int offset = I.E.Row ? I.E.Row->PaintedOffset : 0;
    const TCvPiece* piece = C.System ? C.System->Piece : nullptr;
    // Stays nil without a system, piece or measure, or when the measure has no column; the line is
    // then plain and solid.
    const TCvColumn* column =
        piece && C.Measure && C.Measure->Index < piece->ColumnCount() ? piece->GetColumn(C.Measure->Index) : nullptr;
    const bool black = C.Window->FStyle == wsPrint || C.Window->FStyle == wsExport;
    if (C.Graphics) {
        int width = w, style = psSolid;
        if (column) {
            // Factor 0 counts as 1: with w at 2, factors 0 and 1 give 2 pixels and factor 3 gives
            // 6.
            const int f = column->Block()[ColumnThickness];
            width = (f == 0 ? 1 : f) * w;
            style = column->Block()[ColumnLineStyle];
        }
        const TColor color = black ? clBlack : (C.Measure && (C.Measure->Flags & mlSpaced)) ? 0x808080 : 0xD9D9D9;
        if (style != psClear) {
            const bool antialias = canvas.Antialias();
            canvas.SetAntialias(false);
            // A stored style beyond psClear falls back to a solid line.
            canvas.SetPen(TPen{color, width, static_cast<TPenStyle>(style <= psClear ? style : psSolid), pmCopy});
            canvas.MoveTo(x, r.Bottom + offset);
            canvas.LineTo(x, r.Top);
            canvas.SetAntialias(antialias);
        }
    } else {
        TPen pen{black ? clBlack : clGray, w, psSolid, pmCopy};
        if (column) {
            const int style = column->Block()[ColumnLineStyle];
            pen.Style = static_cast<TPenStyle>(style <= psClear ? style : psSolid);
            canvas.SetBrushStyle(bsClear);
        }
        canvas.SetPen(pen);
        canvas.MoveTo(x, r.Top);
        canvas.LineTo(x, r.Bottom + offset);
    }
    if (I.Selected()) {
        PageDraw::DrawCornerMarks(C, r);
        PageDraw::DrawGripMark(C, {(r.Left + r.Right) / 2, r.Bottom});
    }
}

void PaintLedgerLines(TItemPaint& I)
{
    const TCvLayoutRow* row = I.E.Row;
    if (!row || !row->Staff || row->Staff->Tablature()) return;
    const int p = StaffPosition(*I.Item);
    // Positions count half line distances down from the top line, which is 0. From -1 to 9 the
    // head lies on the staff or directly against it and needs no line.
    if (p >= -1 && p <= 9) return;
    PageDrawContext& C = I.C;
    const TRect r = PageDraw::ElementRect(C, I.E.Box);
    const bool black = C.Window->FStyle == wsPrint || C.Window->FStyle == wsExport;
    I.Canvas.SetPen(TPen{black ? clBlack : clGray, I.U(1), psSolid, pmCopy});
    const int o = I.U(2);
    // Steps by the line distance actually painted, in whole pixels, so ledger lines continue the
    // staff's own spacing without rounding drift.
    const int d = row->PaintedLineSpace;
    const int top = PageDraw::ToDevice(row->TopLine, C.ScaleY);
    int y = top;
    // One line for every two positions: -2 and -3 give one, -4 gives two. A head in a space gets
    // its last line on the side towards the staff.
    for (int n = p; n < -1; n += 2) {
        y -= d;
        I.Canvas.MoveTo(r.Left - o, y);
        I.Canvas.LineTo(r.Right + o, y);
    }
    // Below the staff the count starts from its lowest line: 10 and 11 give one line, 12 gives
    // two.
    y = top + d * (row->Staff->LineCount() - 1);
    for (int n = p; n > 9; n -= 2) {
        y += d;
        I.Canvas.MoveTo(r.Left - o, y);
        I.Canvas.LineTo(r.Right + o, y);
    }
}

} // namespace CvPaint
