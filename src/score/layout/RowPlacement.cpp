#include "score/layout/PageLayouter.h"
#include "score/layout/PlacedItems.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"

#include <algorithm>

namespace {

template <class T> int At(const std::vector<T>& V, int Index)
{
    return Index >= 0 && Index < static_cast<int>(V.size()) ? static_cast<int>(V[Index]) : 0;
}

bool Shown(const TCvLayoutRow& Row) { return (Row.Flags & lrShown) != 0; }

void MoveRow(TCvLayoutRow& Row, int D)
{
    Row.TopLine += D;
    Row.BottomLine += D;
    Row.UpperBound += D;
    Row.LowerBound += D;
    Row.FirstLine += D;
    Row.LastLine += D;
}

} // namespace

void TCvPageLayouter::RowPlacement()
{
    auto& rows = FPage->Rows;
    const int first = FSystem->FirstRow;
    const int last = std::min<int>(FSystem->LastRow, FPage->RowCount - 1);
    const bool separated = CvPlaced::Separated(FPiece);
    const auto& offsets = Arrays().StaffOffsets;
    const int interval8 = ToEighths(Interval);
    for (int r = first; r <= last; ++r) {
        TCvLayoutRow& row = *rows[r];
        const TCvStaff& staff = *row.Staff;
        if (Shown(row)) {
            Y += ToTenths(At(offsets, row.RowNumber));
            row.TopLine = ToEighths(Y);
            row.Height = Y;
            // Rows share the space between them; the previous row is the
            // nearest shown one, as a hidden row has no lines yet.
            TCvLayoutRow* previous = nullptr;
            for (int k = r - 1; k >= (separated ? first : 0) && !previous; --k)
                if (Shown(*rows[k])) previous = rows[k].get();
            if (previous) {
                const int m = (previous->BottomLine + row.TopLine) / 2;
                previous->LowerBound = m;
                row.UpperBound = m;
            } else {
                row.UpperBound = row.TopLine - interval8;
            }
            const int size = staff.Scale() ? staff.Scale() : 100;
            if (S == 100 && size == 100)
                Y += 4 * LineSpaceMM;
            else
                Y += S * LineSpaceMM * size * 4 / 10000;
            row.BottomLine = ToEighths(Y);
            const int lines = staff.LineCount();
            int margin;
            if (staff.Tablature()) {
                const int t = TabLineSpace8 * size / 100;
                const int v = (lines - 1) * t;
                margin = lines == 1 ? 2 * t : lines == 2 ? t : lines == 4 ? t / 2 : 0;
                const int height = row.BottomLine - row.TopLine;
                if (v + 2 * margin > height) {
                    const int e = v + 2 * margin - height;
                    row.TopLine -= e / 2;
                    row.BottomLine += e - e / 2;
                }
            } else {
                margin = lines == 1 ? 2 * LineSpace8 : lines == 2 ? LineSpace8 : lines == 4 ? LineSpace8 / 2 : 0;
            }
            row.FirstLine = row.TopLine + margin;
            row.LastLine = row.BottomLine - margin;
            row.LowerBound = interval8 + row.BottomLine;
            const TCvPart* part = staff.Part();
            const double gap =
                part->StaffInterval() != 0 && staff.Index < part->StaffCount() - 1 ? part->StaffInterval() : Interval;
            Y += S != 100 ? gap * S / 100 : gap;
            row.Height = Y - row.Height;
            continue;
        }
        // A hidden row takes the place of a shown neighbour: in its part
        // first, above before below.
        const TCvLayoutSystemPart* part = row.SystemPart;
        TCvLayoutRow* found = nullptr;
        for (int k = r - 1; !found && k >= first && rows[k]->SystemPart == part; --k)
            if (Shown(*rows[k])) found = rows[k].get();
        for (int k = r + 1; !found && k <= last && rows[k]->SystemPart == part; ++k)
            if (Shown(*rows[k])) found = rows[k].get();
        for (int k = r - 1; !found && k >= first; --k)
            if (Shown(*rows[k])) found = rows[k].get();
        for (int k = r + 1; !found && k <= last; ++k)
            if (Shown(*rows[k])) found = rows[k].get();
        row.Substitute = found;
    }
    for (const TCvPart* part : LaidParts()) {
        TCvLayoutSystemPart& sp = *FSystem->Parts[part->Index];
        sp.Flags = 1;
        for (int r = sp.FirstRow; r <= sp.LastRow && r < FPage->RowCount; ++r)
            if (Shown(*rows[r])) sp.Flags = 0;
    }
}

void TCvPageLayouter::VerticalJustify()
{
    const int page = FPage->PageIndex;
    const std::vector<uint8_t>& align = FPartView && FCursorPart ? FCursorPart->StaffAlign : FScore.ExtraData;
    if (!((At(align, page) & 1) || (FScore.AutoFillPage && FScore.VertAlign()))) return;
    auto& rows = FPage->Rows;
    int shown = 0;
    const TCvLayoutRow* lastShown = nullptr;
    for (int r = 0; r < FPage->RowCount; ++r)
        if (Shown(*rows[r])) {
            ++shown;
            lastShown = rows[r].get();
        }
    if (!lastShown) return;
    // The target is met by the last shown row: a hidden one has no lines yet.
    const double share = ((BottomMM - Interval) * 8 * 96 / 254 - lastShown->BottomLine) / std::max(shown, 1);
    double acc = 0;
    for (int r = 1; r < FPage->RowCount; ++r) {
        TCvLayoutRow& row = *rows[r];
        if (!row.Substitute) MoveRow(row, Rnd(acc));
        if (Shown(row)) acc += share;
    }
}

void TCvPageLayouter::HiddenRowGeometry()
{
    auto& rows = FPage->Rows;
    for (int r = 0; r < FPage->RowCount; ++r) {
        TCvLayoutRow& row = *rows[r];
        const TCvLayoutRow* sub = row.Substitute;
        if (!sub) continue;
        if (row.TopLine == 0 && row.BottomLine == 0) {
            row.TopLine = sub->TopLine;
            row.BottomLine = sub->BottomLine;
            row.UpperBound = sub->UpperBound;
            row.LowerBound = sub->LowerBound;
            row.FirstLine = sub->FirstLine;
            row.LastLine = sub->LastLine;
        } else {
            MoveRow(row, sub->TopLine - row.TopLine);
        }
    }
}
