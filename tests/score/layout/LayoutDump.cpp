/*
 * Turns formatted layout records into plain text, so that a test can compare a whole layout with
 * one expected string. DumpPiece joins the DumpMeasure text of its measures, and DumpMeasure
 * writes the elements through DumpElement, while DumpPages walks pages with their systems, rows
 * and page items. Links between elements are printed as pool indices or measure numbers, not
 * addresses, which keeps the text the same from run to run. Many fields appear only when they
 * differ from zero, null or their default.
 */
#include "LayoutDump.h"

#include "score/model/Item.h"
#include "score/model/LayoutPage.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"

#include <sstream>

namespace {

std::string Box(const TRect& r)
{
    std::ostringstream s;
    s << '(' << r.Left << ',' << r.Top << ',' << r.Right << ',' << r.Bottom << ')';
    return s.str();
}

// Index of an element in the record's valid pool; -1 outside it.
int IndexOf(const TCvMeasureLayout& Record, const TCvCalcItem* Element)
{
    // Compares addresses, not contents, so two elements with equal fields stay distinct. The
    // search ends at CalcCount, so an element behind the valid ones gives -1 even if it lies in
    // the same pool.
    for (int k = 0; k < Record.CalcCount; ++k)
        if (&Record.CalcItems[k] == Element) return k;
    return -1;
}

// Names the target of a link: "#3" for element 3 of this record, "m1" for one outside the valid
// pool whose Layout has index 1, "?" when it has no Layout, "nil" for null.
std::string Ref(const TCvMeasureLayout& Record, const TCvCalcItem* Element)
{
    if (!Element) return "nil";
    const int k = IndexOf(Record, Element);
    if (k >= 0) return "#" + std::to_string(k);
    return Element->Layout ? "m" + std::to_string(Element->Layout->Index) : "?";
}

// The low byte goes after the slash and the rest before it: 0x0304 gives 3 and 4, written "3/4".
std::string Signature(int Code) { return std::to_string(Code >> 8) + "/" + std::to_string(Code & 0xFF); }

} // namespace

std::string DumpElement(const TCvMeasureLayout& Record, const TCvCalcItem& E)
{
    std::ostringstream s;
    switch (E.Role) {
    case prBarline: s << "barline"; break;
    case prStem: s << "stem"; break;
    case prBeam: s << "beam"; break;
    default: s << "kind " << (E.Item ? E.Item->Kind() : 0); break;
    }
    s << " row " << E.FirstRow;
    if (E.LastRow != E.FirstRow) s << "-" << E.LastRow;
    s << " box " << Box(E.Box);
    // Compared as a whole with an empty rectangle: (0,665,0,857) has no width but is still
    // printed.
    if (E.Box2 != TRect{}) s << " box2 " << Box(E.Box2);
    if (E.LeftWidth || E.RightWidth) s << " w " << E.LeftWidth << "/" << E.RightWidth;
    if (E.Reach) s << " reach " << E.Reach;
    // The cast makes a byte-sized field print as a number; a stream would write it as a character.
    if (E.Flags) s << " flags " << int(E.Flags);
    if (E.RowFlags) s << " rowflags " << int(E.RowFlags);
    if (E.StaffScale != 100) s << " scale " << int(E.StaffScale);
    if (E.Next) s << " next " << Ref(Record, E.Next);
    if (!E.Refs().empty()) {
        s << " refs";
        for (const TCvCalcItem* r : E.Refs()) s << ' ' << Ref(Record, r);
    }
    return s.str();
}

std::string DumpMeasure(const TCvMeasureLayout& R)
{
    std::ostringstream s;
    s << "measure " << R.Index << ": " << Signature(R.TimeSignature) << " length " << R.Length << " start "
      << R.StartTick << " next " << Signature(R.NextSignature) << " number " << R.Number;
    if (R.ExtraMeasures) s << "+" << R.ExtraMeasures;
    s << " flags " << int(R.Flags) << "\n";
    s << "  widths clef " << R.ClefWidth << " key " << R.KeyWidth << " time " << R.TimeWidth << " begin "
      << R.BeginWidth << " repeat " << R.RepeatStartWidth << "/" << R.RepeatEndWidth << " cancel " << R.CancelWidth
      << "\n";
    s << "  duration " << R.Duration << " ms\n";
    // Positions are written only when the record has a system. In the test, 1305 - 302 gives the
    // placed width 1003, beside a Width of 600.
    if (R.System)
        s << "  placed " << R.Left << ".." << R.Right << " width " << R.Width << " placed " << R.PlacedWidth << " y "
          << R.TopY << ".." << R.BottomY << "\n";
    for (int k = 0; k < R.CalcCount; ++k) s << "  #" << k << " " << DumpElement(R, R.CalcItems[k]) << "\n";
    // Ref accepts null, but the item and the reach are read directly, so the entries here must not
    // be null.
    for (const TCvCalcItem* c : R.Continuing)
        s << "  continuing " << Ref(R, c) << " kind " << (c->Item ? c->Item->Kind() : 0) << " reach " << c->Reach
          << "\n";
    for (const TCvTimeSlot& t : R.TimeSlots) {
        s << "  slot " << t.Position << " kind " << (t.Item ? t.Item->Kind() : 0) << " duration " << t.Duration;
        if (t.SlotKind) s << " term " << int(t.SlotKind);
        s << "\n";
    }
    return s.str();
}

std::string DumpPiece(const TCvPiece& Piece)
{
    std::string s;
    // Stops at the smaller of the count and the vector's size, so a count ahead of the records
    // reads nothing past the end.
    for (int m = 0; m < Piece.MeasureCount && m < static_cast<int>(Piece.MeasureLayouts.size()); ++m)
        s += DumpMeasure(*Piece.MeasureLayouts[m]);
    return s;
}

std::string DumpPages(const TCvScore& Score)
{
    std::ostringstream s;
    auto& records = const_cast<TCvScore&>(Score).PageRecords();
    for (int p = 0; p < Score.PageCount && p < static_cast<int>(records.size()); ++p) {
        const TCvLayoutPage& page = *records[p];
        s << "page " << page.PageIndex << ": piece " << page.PieceIndex << " restart " << page.RestartPiece
          << " measures " << page.FirstMeasure << ".." << page.LastMeasure << " (" << page.MeasureCount << ")"
          << " systems " << page.FirstSystemNumber << ".." << page.SystemNumber << " rows " << page.FirstRowNumber
          << ".." << page.RowNumber << " all " << page.AllMeasures << " real " << page.RealMeasures;
        if (page.PendingEmpty) s << " pending " << page.PendingEmpty;
        if (page.Empty) s << " empty";
        s << "\n";
        for (int k = 0; k < page.SystemCount; ++k) {
            const TCvLayoutSystem& system = *page.Systems[k];
            s << "  system " << system.SystemNumber << ": piece " << (system.Piece ? system.Piece->Index : -1) << " x "
              << system.Left << ".." << system.Right << " y " << system.TopLineY << ".." << system.BottomLineY;
            if (system.Top || system.Bottom) s << " bounds " << system.Top << ".." << system.Bottom;
            s << " rows " << system.FirstRow << "-" << system.LastRow << " flags " << int(system.Flags) << "\n";
            // Three spaces here and the one before each "m" indent the measures by four; a system
            // without measures still gets its own line.
            s << "   ";
            for (int m = 0; m < system.MeasureCount; ++m) {
                const TCvMeasureLayout& r = *system.Measures[m];
                s << " m" << r.Index << " " << r.Left << ".." << r.Right;
            }
            s << "\n";
        }
        for (int r = 0; r < page.RowCount; ++r) {
            const TCvLayoutRow& row = *page.Rows[r];
            s << "  row " << row.RowIndex << " #" << row.RowNumber << ": x " << row.Left << ".." << row.Right
              << " lines " << row.TopLine << ".." << row.BottomLine << " first " << row.FirstLine << ".."
              << row.LastLine << " bounds " << row.UpperBound << ".." << row.LowerBound << " space " << row.LineSpace
              << " height " << row.Height;
            if (row.Substitute) s << " as row " << row.Substitute->RowIndex;
            s << ((row.Flags & lrShown) ? " shown" : " hidden") << "\n";
        }
        for (int k = 0; k < page.PageItemCount; ++k) {
            const TCvCalcItem& e = *page.PageItems[k];
            s << "  object kind " << (e.Item ? e.Item->Kind() : 0) << " box " << Box(e.Box);
            if (e.Box2 != TRect{}) s << " box2 " << Box(e.Box2);
            if (!e.Text().empty()) s << " text \"" << e.Text() << "\"";
            // No measure record is at hand to number the target, so only the presence of a link is
            // noted.
            if (e.Next) s << " chained";
            s << "\n";
        }
    }
    return s.str();
}
