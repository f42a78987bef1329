#include "LayoutDump.h"

#include "score/layout/MeasureLayout.h"
#include "score/model/Item.h"
#include "score/model/Piece.h"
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
    for (int k = 0; k < Record.CalcCount; ++k)
        if (Record.CalcItems[k].get() == Element)
            return k;
    return -1;
}

std::string Ref(const TCvMeasureLayout& Record, const TCvCalcItem* Element)
{
    if (!Element)
        return "nil";
    const int k = IndexOf(Record, Element);
    if (k >= 0)
        return "#" + std::to_string(k);
    return Element->Layout ? "m" + std::to_string(Element->Layout->Index) : "?";
}

std::string Signature(int Code) { return std::to_string(Code >> 8) + "/" + std::to_string(Code & 0xFF); }

} // namespace

std::string DumpElement(const TCvMeasureLayout& Record, const TCvCalcItem& E)
{
    std::ostringstream s;
    switch (E.Role) {
    case prBarline:
        s << "barline";
        break;
    case prStem:
        s << "stem";
        break;
    case prBeam:
        s << "beam";
        break;
    default:
        s << "kind " << (E.Item ? E.Item->Kind() : 0);
        break;
    }
    s << " row " << E.FirstRow;
    if (E.LastRow != E.FirstRow)
        s << "-" << E.LastRow;
    s << " box " << Box(E.Box);
    if (E.Box2 != TRect{})
        s << " box2 " << Box(E.Box2);
    if (E.LeftWidth || E.RightWidth)
        s << " w " << E.LeftWidth << "/" << E.RightWidth;
    if (E.Reach)
        s << " reach " << E.Reach;
    if (E.Flags)
        s << " flags " << int(E.Flags);
    if (E.RowFlags)
        s << " rowflags " << int(E.RowFlags);
    if (E.StaffScale != 100)
        s << " scale " << int(E.StaffScale);
    if (E.Next)
        s << " next " << Ref(Record, E.Next);
    if (!E.Refs.empty()) {
        s << " refs";
        for (const TCvCalcItem* r : E.Refs)
            s << ' ' << Ref(Record, r);
    }
    return s.str();
}

std::string DumpMeasure(const TCvMeasureLayout& R)
{
    std::ostringstream s;
    s << "measure " << R.Index << ": " << Signature(R.TimeSignature) << " length " << R.Length << " start "
      << R.StartTick << " next " << Signature(R.NextSignature) << " number " << R.Number;
    if (R.ExtraMeasures)
        s << "+" << R.ExtraMeasures;
    s << " flags " << int(R.Flags) << "\n";
    s << "  widths clef " << R.ClefWidth << " key " << R.KeyWidth << " time " << R.TimeWidth << " begin "
      << R.BeginWidth << " repeat " << R.RepeatStartWidth << "/" << R.RepeatEndWidth << " cancel " << R.CancelWidth
      << "\n";
    s << "  duration " << R.Duration << " ms\n";
    for (int k = 0; k < R.CalcCount; ++k)
        s << "  #" << k << " " << DumpElement(R, *R.CalcItems[k]) << "\n";
    for (const TCvCalcItem* c : R.Continuing)
        s << "  continuing " << Ref(R, c) << " kind " << (c->Item ? c->Item->Kind() : 0) << " reach " << c->Reach
          << "\n";
    for (const TCvTimeSlot& t : R.TimeSlots) {
        s << "  slot " << t.Position << " kind " << (t.Item ? t.Item->Kind() : 0) << " duration " << t.Duration;
        if (t.SlotKind)
            s << " term " << int(t.SlotKind);
        s << "\n";
    }
    return s.str();
}

std::string DumpPiece(const TCvPiece& Piece)
{
    std::string s;
    for (int m = 0; m < Piece.MeasureCount && m < static_cast<int>(Piece.MeasureLayouts.size()); ++m)
        s += DumpMeasure(*Piece.MeasureLayouts[m]);
    return s;
}
