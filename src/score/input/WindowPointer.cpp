/*
 * Turns a point on screen into a place in the score, and places in the score back into points.
 * PositionAtPoint finds the page and layout row under the point, PointerFromRow derives piece,
 * part, measure and time from that row, and PointerHeightsFromRow adds the step, string and
 * vertical distances. Results stay in the FPointer fields, and a point that hits nothing leaves
 * part of the earlier values standing, so the order of these calls matters.
 * MovePointerToNeighbourStaff swaps the row and runs the later two stages again. The remaining
 * functions convert between client, view, page and model coordinates, or give points for notes,
 * pages, scroll buttons and rule markers.
 */
#include "score/input/MeasureRecord.h"
#include "score/layout/ClefTables.h"
#include "score/model/Item.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/render/Nearest.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

#include <algorithm>
#include <cstdlib>
#include <string>

using CvRender::Nearest;

using CvInput::MeasureRecord;

int CvInput::ClefOffsetAt(const TCvPiece& Piece, int Part, int Staff, int Measure, int Time)
{
    // Every index is checked against the layout record, and whatever has no record, part, staff or
    // clef gets offset 0.
    const TCvMeasureLayout* record = MeasureRecord(Piece, Measure);
    if (!record || Part < 0 || Part >= static_cast<int>(record->Parts.size())) return 0;
    const auto& staves = record->Parts[Part].Staves;
    if (Staff < 0 || Staff >= static_cast<int>(staves.size())) return 0;
    const auto& clefs = staves[Staff].Clefs;
    // The search runs from the last clef back, so the first one that qualifies is the latest in
    // force. With clefs of this measure at 0, 24 and 48 and Time 30, the one at 48 is passed over
    // and the one at 24 answers.
    for (int i = static_cast<int>(clefs.size()) - 1; i >= 0; --i) {
        const TCvCalcItem* e = clefs[i];
        if (!e || !e->Item) continue;
        // The first entry counts as standing at 0 whatever its item says, so once it has an item
        // it covers any time from the start of the measure.
        const int position = i == 0 ? 0 : e->Item->GetU16(2);
        const TCvMeasure* holder = e->Item->GetMeasure();
        // A later clef that belongs to an earlier measure is already in force here, so its
        // position is not compared with Time.
        if (i > 0 && position > Time && !(holder && holder->Index < record->Index)) continue;
        return CvClef::Offset(e->Item->GetU8(0));
    }
    return 0;
}

// Clef offsets ------------------------------------------------------------------------

int TCvWindow::ClefOffset(int Part, int Staff, int Measure, int Time) const
{
    const TCvPiece* piece = FScore ? FScore->GetPiece(FCursorPiece) : nullptr;
    if (!piece) return 0;
    // For each argument -1 stands for the cursor's own value. The substitution comes before the
    // measure check, so a cursor measure beyond the piece also gives 0.
    if (Measure == -1) Measure = FCursorMeasure;
    if (Measure >= piece->MeasureCount) return 0;
    if (Part == -1)
        Part = FCursorPart;
    else if (Part >= piece->PartCount())
        return 0;
    if (Staff == -1) Staff = FCursorStaff;
    if (Time == -1) Time = FCursorTime;
    return CvInput::ClefOffsetAt(*piece, Part, Staff, Measure, Time);
}

// The position under a point ---------------------------------------------------------------

void TCvWindow::PositionAtPoint(TPoint P, bool VoiceOnly)
{
    // From here on x and y are view coordinates: the page area's corner is taken off and the
    // scroll positions are added, which is the system FPageRects is compared in.
    const TRect area = GetPageArea();
    const int x = P.X - area.Left + FHorzScrollBar.Position();
    const int y = P.Y - area.Top + FVertScrollBar.Position();
    // Reset ahead of the early returns, so a point that meets no measure leaves no record or
    // barline from the previous call.
    FPointerMeasureRec = nullptr;
    FPointerBarline = -1;
    if (!FScore) return;
    const auto& records = FScore->PageRecords();
    // The three counts can differ, so the smallest one bounds each index into the page records.
    const int pages = std::min({FPageCount, FScore->PageCount, static_cast<int>(records.size())});
    const double ppi = FPixelsPerInch, lineSpace = FScore->Page()->Tenths(TCvPage::diLineSpace);
    const double scale = FScore->Scale();
    // The tolerance above and below the staff lines is one line distance of a staff at scale 100.
    // It is the formula of PointerHeightsFromRow with that 100 already divided out of the
    // constant.
    const int c = Nearest(ppi * lineSpace * scale * FZoom * ppi / 96 / 2540000);
    auto px = [this](int V) { return Model8ToScreen(V); };
    auto shownRows = [&](const TCvLayoutPage& Page) {
        return std::min<int>(Page.RowCount, static_cast<int>(Page.Rows.size()));
    };
    auto onLines = [&](const TCvLayoutRow& Row, int Y) {
        return px(Row.TopLine) - c <= Y && Y <= px(Row.BottomLine) + c;
    };
    bool found = false;
    int pointPage = -1;
    for (int i = 0; i < pages; ++i) {
        const TCvPageRect& pr = FPageRects[i];
        // A page owns its left and top edges but not its right and bottom ones, so a point on an
        // edge shared by two pages falls on one of them.
        if (x < pr.Left || x >= pr.Right || y < pr.Top || y >= pr.Bottom) continue;
        pointPage = i;
        const int xp = x - pr.Left, yp = y - pr.Top;
        const TCvLayoutPage& page = *records[i];
        TCvLayoutRow* hit = nullptr;
        // First pass: the point must lie on the lines, with the tolerance, and between the row's
        // left and right ends. Rows are tried from the last to the first and the first match wins.
        for (int r = shownRows(page) - 1; r >= 0 && !hit; --r) {
            TCvLayoutRow* row = page.Rows[r].get();
            if ((row->Flags & lrShown) && onLines(*row, yp) && px(row->Left) <= xp && xp <= px(row->Right)) hit = row;
        }
        // Beside the staves: the bands between them, or the lines alone while a tool is armed.
        for (int r = shownRows(page) - 1; r >= 0 && !hit; --r) {
            TCvLayoutRow* row = page.Rows[r].get();
            const bool match = (row->Flags & lrShown) &&
                (FInsertKind != 0 ? onLines(*row, yp) : px(row->UpperBound) <= yp && yp <= px(row->LowerBound));
            // The remembered row belongs to FPointerPage. When the point is on another page that
            // row is dropped, or the later steps would pair a row of one page with the rectangle
            // of another.
            if (match)
                hit = row;
            else if (i != FPointerPage)
                FPointerRow = nullptr;
        }
        if (hit) {
            FPointerRow = hit;
            FPointerStaff = static_cast<uint16_t>(hit->Staff ? hit->Staff->Index : 0);
            found = true;
        }
        // Set even when no row was hit, and only after the row search, which still needs the
        // previous page for its comparison.
        FPointerPage = static_cast<uint16_t>(i);
    }
    FPointerOffStaves = FPointerBesideStaff = false;
    // Reached only when both passes failed, so the point is on a page but on no staff's lines.
    if (!found && FInsertKind != 0 && pointPage >= 0) {
        // A tool is armed: what it places goes to the staff nearest the
        // point, among those the point stands beside; none when it stands
        // beside no staff of the page.
        const TCvLayoutPage& page = *records[pointPage];
        const int xp = x - FPageRects[pointPage].Left, yp = y - FPageRects[pointPage].Top;
        TCvLayoutRow* nearest = nullptr;
        int best = 0;
        for (int r = 0; r < shownRows(page); ++r) {
            TCvLayoutRow* row = page.Rows[r].get();
            if (!(row->Flags & lrShown) || xp < px(row->Left) || xp > px(row->Right)) continue;
            // The distance is 0 between the outer lines and grows outside them: with lines from
            // 100 to 140, a point at 150 gives max(-50, 10, 0) = 10.
            const int distance = std::max({px(row->TopLine) - yp, yp - px(row->BottomLine), 0});
            // The strict comparison keeps the earlier row when two are equally near.
            if (!nearest || distance < best) {
                nearest = row;
                best = distance;
            }
        }
        // This can clear the row. The return further down then skips the measure and time, which
        // keep their earlier values.
        FPointerRow = nearest;
        FPointerOffStaves = !nearest;
        FPointerBesideStaff = nearest != nullptr;
        if (nearest) {
            FPointerStaff = static_cast<uint16_t>(nearest->Staff ? nearest->Staff->Index : 0);
            FPointerPage = static_cast<uint16_t>(pointPage);
        }
    } else if (!found && FInsertKind != 0) {
        // The point is on no page at all, so the armed tool has no staff to place on.
        FPointerOffStaves = true;
    }
    // Off the rows on the same page: the remembered row moves toward the
    // point, as far as the nearest row on its side.
    if (!found && FInsertKind == 0 && FPointerRow && pointPage >= 0) {
        const TCvLayoutPage& page = *records[pointPage];
        const int yp = y - FPageRects[pointPage].Top;
        // With rows stored from top to bottom, a point below makes the first match the lowest row
        // it has passed, and later rows fail the test. For a point above, match follows match up
        // to the highest row whose upper bound is not above the point.
        for (int r = shownRows(page) - 1; r >= 0; --r) {
            TCvLayoutRow* row = page.Rows[r].get();
            if (!(row->Flags & lrShown)) continue;
            if ((px(row->LowerBound) <= yp && FPointerRow->UpperBound < row->UpperBound) ||
                (px(row->UpperBound) >= yp && row->UpperBound < FPointerRow->UpperBound))
                FPointerRow = row;
        }
    }
    // The remembered page can lie beyond the present pages when the score has become shorter, and
    // PointerFromRow indexes with it unchecked.
    if (!FPointerRow || FPointerPage >= pages) return;
    PointerFromRow(x, y, VoiceOnly);
}

// Needs FScore and FPointerRow set and FPointerPage within the page records and rectangles; both
// callers check this first. X and Y are view coordinates.
void TCvWindow::PointerFromRow(int X, int Y, bool VoiceOnly)
{
    const auto& records = FScore->PageRecords();
    auto px = [this](int V) { return Model8ToScreen(V); };
    const TCvLayoutRow& row = *FPointerRow;
    const TCvPageRect& pr = FPageRects[FPointerPage];
    const TCvLayoutPage& page = *records[FPointerPage];
    const int xp = X - pr.Left, yp = Y - pr.Top;
    // Kept at eight times the pixel scale, hence the factor on yp; the value is negative above the
    // top line.
    FPointerRowOffset = static_cast<int16_t>(8 * yp - ModelToScreen(row.TopLine));
    const TCvLayoutSystem* system = row.System;
    // A row without system or staff leaves the piece or part from the previous call in place.
    if (system && system->Piece) FPointerPiece = static_cast<uint16_t>(system->Piece->Index);
    const TCvStaff* staff = row.Staff;
    if (staff && staff->Part()) FPointerPart = static_cast<uint16_t>(staff->Part()->Index);

    int tick = 0;
    const int measures = system ? std::min<int>(system->MeasureCount, static_cast<int>(system->Measures.size())) : 0;
    if (measures > 0) {
        // Finds the last measure that starts at or left of the point. The search stops at 0, so a
        // point left of the system still gets its first measure, and only that entry can still be
        // null afterwards.
        int k = measures - 1;
        while (k > 0 && !(system->Measures[k] && px(system->Measures[k]->Left) <= xp)) --k;
        TCvMeasureLayout* m = system->Measures[k];
        if (m) {
            const int l = px(m->Left), r = px(m->Right), t = ModelToScreen(10);
            // A barline is caught within t pixels on either side. With l = 100, r = 300 and t = 4,
            // x from 297 to 300 gives this measure's index and x from 101 to 104 gives the one
            // before. The first measure of a system has no barline at its left.
            if (r - t < xp && xp <= r)
                FPointerBarline = m->Index;
            else if (k > 0 && l < xp && xp <= l + t)
                FPointerBarline = m->Index - 1;
            FPointerMeasure = m->Index;
            FPointerMeasureRec = m;
            // The last slot that begins at or left of the point gives the tick; it stays 0 when
            // the point is left of them all.
            for (int j = std::min<int>(m->Length, m->SlotCapacity()) - 1; j >= 0; --j)
                if (px(m->Left + m->Slots[j]) <= xp) {
                    tick = j;
                    break;
                }
            int best = 0;
            const TCvMeasure* measure = staff && staff->Part() ? staff->Part()->GetMeasure(m->Index) : nullptr;
            if (measure) {
                // With this flag the items of every staff and voice in the measure are candidates,
                // and the staff and voice test is skipped.
                const bool all = measure->Block()[TCvMeasure::TSettings::Flags] & TCvMeasure::mfAllVoices;
                for (const TCvItem* item : measure->Items()) {
                    int position = 0, key = 0;
                    if (!CvInput::EventOf(*item, position, key)) continue;
                    // The key holds the staff in its high four bits and the voice in the low four.
                    if (!all && ((key >> 4) != FPointerStaff || (VoiceOnly && (key & 0x0F) != FCursorVoice))) continue;
                    // Time snaps to the nearest event, measured from a starting value of 0. For
                    // tick 50 and events at 24 and 96, 24 wins with distance 26 against 46. An
                    // equal distance keeps the earlier find.
                    if (std::abs(position - tick) < std::abs(tick - best)) best = position;
                }
            }
            // Only the stored time is snapped. The raw tick goes on to PointerHeightsFromRow,
            // where it decides which clef applies.
            FPointerTime = static_cast<uint16_t>(best);
        }
    }
    PointerHeightsFromRow(page, row, yp, tick);
}

// Runs last, because the clef lookup at the end reads the part, staff and measure already stored
// for the pointer.
void TCvWindow::PointerHeightsFromRow(const TCvLayoutPage& Page, const TCvLayoutRow& Row, int Yp, int Tick)
{
    const double ppi = FPixelsPerInch, lineSpace = FScore->Page()->Tenths(TCvPage::diLineSpace);
    const double scale = FScore->Scale();
    auto px = [this](int V) { return Model8ToScreen(V); };
    const int rows = std::min<int>(Page.RowCount, static_cast<int>(Page.Rows.size()));
    const TCvLayoutSystem* system = Row.System;
    const TCvStaff* staff = Row.Staff;
    // The staff scale is a percentage, and a missing or zero scale counts as 100.
    const double staffScale = staff && staff->Scale() ? staff->Scale() : 100;
    double ef = ppi * lineSpace * scale * staffScale * FZoom * ppi / 96 / 254000000;
    // Lines of a tablature staff stand 1.3 times as far apart.
    if (staff && staff->Tablature()) ef = ef * 13 / 10;
    const int e = Nearest(ef);
    int step = FPointerStep;
    // At a very small zoom the line distance rounds to 0. Step and string then keep their earlier
    // values, which avoids dividing by it.
    if (e != 0) {
        // Each half line distance is one step, counted upward. With e = 8 and the top line at 100,
        // a point at 100 gives 2 * 40 / 8 + 60 = 70, and one at 132, four distances lower, gives
        // 62.
        step = Nearest(2.0 * (px(Row.TopLine) + 5 * e - Yp) / e) + 60;
        const int lines = staff ? staff->LineCount() : 0;
        // Strings count upward from 0 at the lowest line. With six lines, e = 10 and the first
        // line at 100, a point at 150 is string 0 and one at 100 is string 5.
        const int string = Nearest(static_cast<double>(px(Row.FirstLine) + e * (lines - 1) - Yp) / e);
        // Below the lowest string is the lowest string, above the highest the highest.
        FPointerString = static_cast<uint16_t>(std::clamp(string, 0, std::max(lines - 1, 0)));
    }

    if (system && system->FirstRow < rows) {
        // Distances are given as if the score scale were 100: at scale 50 a raw 200 becomes 400.
        // The product is formed in 64 bits so it cannot overflow, and a scale of 0 counts as 1.
        auto below = [&](const TCvLayoutRow& R) {
            return static_cast<int>(static_cast<int64_t>(ScreenToModel8(Yp - px(R.TopLine))) * 100 /
                                    std::max<int64_t>(FScore->Scale(), 1));
        };
        FPointerSystemY = below(*Page.Rows[system->FirstRow]);
        if (FPointerPart < system->Parts.size() && system->Parts[FPointerPart] &&
            system->Parts[FPointerPart]->FirstRow < rows)
            FPointerPartY = below(*Page.Rows[system->Parts[FPointerPart]->FirstRow]);
        FPointerStaffY = below(Row);
    }
    // The pitch range holds with the clef in force at the pointer.
    const TCvPiece* piece = system ? system->Piece : nullptr;
    const int g = piece ? CvInput::ClefOffsetAt(*piece, FPointerPart, FPointerStaff, FPointerMeasure, Tick) : 0;
    // The limits move against the clef offset, so an offset of 12 allows steps 25 to 77 in place
    // of 37 to 89.
    FPointerStep = static_cast<uint16_t>(std::clamp(step, 37 - g, 89 - g));
}

void TCvWindow::ShowPointerHint(const std::string& Text)
{
    // The text is stored before the host is asked for, so a window without a host still remembers
    // it.
    FHint = Text;
    if (!FHost) return;
    FHost->ShowHintAt(FPointerPoint, "");
    FHost->SetShowHint(true);
    FHost->ShowHintAt(FPointerPoint, Text);
}

bool TCvWindow::MovePointerToStaffAbove() { return MovePointerToNeighbourStaff(true); }

bool TCvWindow::MovePointerToStaffBelow() { return MovePointerToNeighbourStaff(false); }

bool TCvWindow::MovePointerToNeighbourStaff(bool Above)
{
    // Works only after PositionAtPoint has chosen a staff for an armed tool, which is what
    // FPointerBesideStaff records.
    if (!FScore || !FPointerRow || !FPointerBesideStaff || !FPointerRow->System) return false;
    const auto& records = FScore->PageRecords();
    const int pages = std::min(
        {FPageCount, FScore->PageCount, static_cast<int>(records.size()), static_cast<int>(FPageRects.size())});
    if (FPointerPage >= pages) return false;
    const TRect area = GetPageArea();
    const int x = FPointerPoint.X - area.Left + FHorzScrollBar.Position();
    const int y = FPointerPoint.Y - area.Top + FVertScrollBar.Position();
    // Only a point on that side of the pointer's staff moves.
    const int yp = y - FPageRects[FPointerPage].Top;
    // A point level with the outer line, or between the lines, does not move.
    if (Above ? yp >= Model8ToScreen(FPointerRow->TopLine) : yp <= Model8ToScreen(FPointerRow->BottomLine))
        return false;
    const TCvLayoutPage& page = *records[FPointerPage];
    const int rows = std::min<int>(page.RowCount, static_cast<int>(page.Rows.size()));
    // The nearest shown row on that side in the pointer's system.
    TCvLayoutRow* neighbour = nullptr;
    // Upward, the last match before the pointer's row is the nearest; downward, it is the first
    // match after it. From row 2 of rows 0 to 3 these are rows 1 and 3.
    bool passed = false;
    for (int r = 0; r < rows; ++r) {
        TCvLayoutRow* row = page.Rows[r].get();
        if (row == FPointerRow) {
            if (Above) break;
            passed = true;
            continue;
        }
        if (!(row->Flags & lrShown) || row->System != FPointerRow->System) continue;
        if (Above) {
            neighbour = row;
        } else if (passed) {
            neighbour = row;
            break;
        }
    }
    if (!neighbour) return false;
    FPointerRow = neighbour;
    // The staff has to be set before PointerFromRow, which filters the events by it when it snaps
    // the time.
    FPointerStaff = static_cast<uint16_t>(neighbour->Staff ? neighbour->Staff->Index : 0);
    PointerFromRow(x, y, FNoteEntryArmed);
    return true;
}

// View and client coordinates --------------------------------------------------------------

TPoint TCvWindow::ClientToView(TPoint P) const
{
    // A visible rule covers the same width at the left and at the top, so one value shifts both
    // axes.
    const int rw = FRule.Visible() ? FRule.Width() : 0;
    return {P.X + FHorzScrollBar.Position() - rw, P.Y + FVertScrollBar.Position() - rw};
}

TRect TCvWindow::ClientRectToView(const TRect& R) const
{
    // Both corners get the same shift, so the rectangle keeps its size.
    const TPoint a = ClientToView({R.Left, R.Top}), b = ClientToView({R.Right, R.Bottom});
    return Rect(a.X, a.Y, b.X, b.Y);
}

TPoint TCvWindow::ClientToModel(TPoint P, int PageIndex) const
{
    // For a page index out of range PageClientOrigin leaves out the page offset, and the result is
    // then relative to the view's corner.
    const TPoint o = PageClientOrigin(PageIndex);
    return {ScreenToModel8(P.X - o.X), ScreenToModel8(P.Y - o.Y)};
}

TRect TCvWindow::ClientRectToModel(const TRect& R, int PageIndex) const
{
    const TPoint a = ClientToModel({R.Left, R.Top}, PageIndex), b = ClientToModel({R.Right, R.Bottom}, PageIndex);
    return Rect(a.X, a.Y, b.X, b.Y);
}

TPoint TCvWindow::ElementPointToClient(PCvCalcItem Element, TPoint P, int PageIndex) const
{
    // A row-scaled point follows its row's painted size, as the painter places it.
    const TRect r = ElementToScreenRect(Element, Rect(P.X, P.Y, P.X, P.Y));
    const TPoint o = PageClientOrigin(PageIndex);
    return {r.Left + o.X, r.Top + o.Y};
}

TRect TCvWindow::ElementToClientRect(PCvCalcItem Element, const TRect& R, int PageIndex) const
{
    const TRect r = ElementToScreenRect(Element, R);
    const TPoint o = PageClientOrigin(PageIndex);
    return Rect(r.Left + o.X, r.Top + o.Y, r.Right + o.X, r.Bottom + o.Y);
}

int TCvWindow::ModelXToClient(int X, int PageIndex) const { return Model8ToScreen(X) + PageClientOrigin(PageIndex).X; }

TPoint TCvWindow::CursorPageOffset(TPoint P) const
{
    // Without a rectangle for the cursor page the point comes back unchanged.
    if (FCursorPage < 0 || FCursorPage >= static_cast<int>(FPageRects.size())) return P;
    return {P.X - FPageRects[FCursorPage].Left, P.Y - FPageRects[FCursorPage].Top};
}

// Points for the lesson player ------------------------------------------------------------

TPoint TCvWindow::PositionPoint(int Piece, int Part, int Staff, int Measure, int Time, int Line, int Element) const
{
    // A negative Element asks for the place of a time and line on a staff; otherwise the
    // Element-th note or rest at that time is meant. The point {0, 0} tells that nothing was
    // found.
    const TCvPiece* piece = FScore ? FScore->GetPiece(Piece) : nullptr;
    const TCvMeasureLayout* m = piece ? MeasureRecord(*piece, Measure) : nullptr;
    if (!m || FCursorPage < 0 || FCursorPage >= FPageCount ||
        FCursorPage >= std::min<int>(FScore->PageCount, static_cast<int>(FScore->PageRecords().size())))
        return {0, 0};
    const TRect area = GetPageArea();
    const TCvPageRect& pr = FPageRects[FCursorPage];
    const int h = FHorzScrollBar.Position(), v = FVertScrollBar.Position();
    if (Element < 0) {
        TPoint p{0, 0};
        const int ticks = std::min<int>(m->Length, m->SlotCapacity());
        // Time is held within the measure's slots, so a time past the end gives the last slot, and
        // a measure without slots gives its left edge.
        const int slot = ticks > 0 ? m->Slots[std::clamp(Time, 0, ticks - 1)] : 0;
        p.X = Model8ToScreen(m->Left + slot) + pr.Left + area.Left - h;
        const TCvLayoutPage& page = *FScore->PageRecords()[FCursorPage];
        const TCvLayoutSystem* system = m->System;
        // If the part or its row cannot be found, the point keeps its horizontal place and a
        // vertical value of 0.
        if (system && Part >= 0 && Part < static_cast<int>(system->Parts.size()) && system->Parts[Part]) {
            const int r = system->Parts[Part]->FirstRow + Staff;
            if (r >= 0 && r < std::min<int>(page.RowCount, static_cast<int>(page.Rows.size()))) {
                const TCvLayoutRow& row = *page.Rows[r];
                const TCvStaff* staff = row.Staff;
                const double ppi = FPixelsPerInch;
                const double staffScale = staff && staff->Scale() ? staff->Scale() : 100;
                double ef = ppi * FScore->Page()->Tenths(TCvPage::diLineSpace) * FScore->Scale() * staffScale * FZoom *
                    ppi / 96 / 254000000;
                if (staff && staff->Tablature()) ef = ef * 13 / 10;
                p.Y = Model8ToScreen(row.TopLine) + pr.Top + area.Top + (Line * Nearest(ef)) / 2 - v;
            }
        }
        return p;
    }
    // The count covers the whole measure record in its stored order; Part and Staff do not
    // restrict it.
    int number = 0;
    const int n = std::min<int>(m->CalcCount, static_cast<int>(m->CalcItems.size()));
    for (int i = 0; i < n; ++i) {
        const TCvCalcItem* e = &m->CalcItems[i];
        const TCvItem* item = e->Item;
        // Notes keep their position at offset 2 and rests at offset 0, so the kind has to be
        // tested before the read.
        if (!item || e->Role != prItem ||
            !((item->Kind() == ikNote && item->GetU16(2) == Time) ||
              (item->Kind() == ikPause && item->GetU16(0) == Time)))
            continue;
        // Element counts from 0, and the counter rises on each match, so 1 gives the second note
        // or rest at that time.
        if (number++ == Element)
            return {Model8ToScreen(e->Box.Left + e->Box.Right) / 2 + pr.Left + area.Left - h,
                    Model8ToScreen(e->Box.Top + e->Box.Bottom) / 2 + pr.Top + area.Top - v};
    }
    return {0, 0};
}

TPoint TCvWindow::PagePoint(int Page) const
{
    if (!FScore || Page < 0 || Page >= FPageCount) return {0, 0};
    const TRect area = GetPageArea();
    // This is where the corner lies with both scroll bars at 0; their positions are not taken off.
    return {FPageRects[Page].Left + area.Left, FPageRects[Page].Top + area.Top};
}

int TCvWindow::PageCaptionButtonRight() const { return FPageButtonRects[3].Right; }

void CvEditor::ScrollButtonPoint(const TCvWindow& View, bool Horizontal, int Which, TPoint& Point)
{
    const TScrollBar& bar = Horizontal ? View.HorzScrollBar() : View.VertScrollBar();
    const int left = bar.Left(), top = bar.Top(), width = bar.Width(), height = bar.Height();
    // Any other value of Which leaves Point as the caller set it.
    if (Which != 0 && Which != 1) return;
    // Each button is taken as a square with the bar's thickness as its side, so its centre is half
    // a thickness from the end. A horizontal bar at (0, 500), 300 wide and 16 high, gives (8, 508)
    // and (292, 508).
    if (Horizontal)
        Point = {Which == 0 ? left + height / 2 : left + width - height / 2, top + height / 2};
    else
        Point = {left + width / 2, Which == 0 ? top + width / 2 : top + height - width / 2};
}

void CvEditor::RuleMarkerPoint(const TCvWindow& View, int Marker, TPoint& Point)
{
    const int w = View.Rule().Width();
    const int h = View.HorzScrollBar().Position(), v = View.VertScrollBar().Position();
    // Markers on the horizontal rule follow the horizontal scroll and those on the vertical rule
    // the vertical one. Across the rule they sit at a third, half or two thirds of its width. The
    // third is rounded down before doubling, so width 20 gives 6 and 12.
    switch (Marker) {
    case 1: Point = {View.FRuleSystemLeft - h, w / 3}; break;
    case 2: Point = {View.FRuleSystemRight - h, w / 3}; break;
    case 3: Point = {w / 2, View.FRuleStaffTop - v}; break;
    case 4: Point = {View.FRuleMeasureOffset - h, w / 3 * 2}; break;
    case 5: Point = {View.FRuleNoteOffset - h, w / 3}; break;
    case 6: Point = {w / 3 * 2, View.FRuleStaffTop - v}; break;
    default: Point = {0, 0}; break;
    }
}
