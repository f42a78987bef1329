/*
 * Keeps the view's cursor as a set of indices (page, piece, part, staff, voice, measure, time,
 * step) and turns them into a stroke on screen. Setters hide the cursor, change the indices, bring
 * them into range where needed, show it again and scroll to it. Drawing inverts pixels, so the
 * stroke must be erased while the indices still describe the old place. Hides and shows are
 * counted and have to be paired. Position and visibility come from the layout records, so a
 * measure without one shows no cursor.
 */
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "score/input/MeasureRecord.h"
#include "score/model/Item.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"
#include "score/render/Nearest.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

#include <algorithm>
#include <cstdlib>

using CvInput::EventOf;
using CvInput::MeasureRecord;

// Objects at the cursor --------------------------------------------------------------

TCvPiece* TCvWindow::CursorPiece() const { return FScore ? FScore->GetPiece(FCursorPiece) : nullptr; }

// The lookups build on each other: with no piece there is no part, and so no staff, voice or
// measure.
TCvPart* TCvWindow::CursorPart() const
{
    TCvPiece* piece = CursorPiece();
    return piece ? piece->GetPart(FCursorPart) : nullptr;
}

TCvStaff* TCvWindow::CursorStaff() const
{
    TCvPart* part = CursorPart();
    return part ? part->GetStaff(FCursorStaff) : nullptr;
}

TCvVoice* TCvWindow::CursorVoice() const
{
    TCvStaff* staff = CursorStaff();
    return staff ? staff->GetVoice(FCursorVoice) : nullptr;
}

TCvMeasure* TCvWindow::CursorMeasure() const
{
    TCvPart* part = CursorPart();
    return part ? part->GetMeasure(FCursorMeasure) : nullptr;
}

// Goes through the measure's layout record, so the result is null while the measure has no valid
// one.
TCvLayoutSystem* TCvWindow::CursorSystem() const
{
    TCvPiece* piece = CursorPiece();
    TCvMeasureLayout* record = piece ? MeasureRecord(*piece, FCursorMeasure) : nullptr;
    return record ? record->System : nullptr;
}

// Only a strictly smaller distance replaces the best, so on a tie the earlier item wins: with
// events at 0 and then 480, time 240 gives 0. Without a matching event the result is 0.
int TCvWindow::NearestNoteTime(int Time) const
{
    TCvMeasure* measure = CursorMeasure();
    TCvPiece* piece = CursorPiece();
    const TCvMeasureLayout* record = piece ? MeasureRecord(*piece, FCursorMeasure) : nullptr;
    if (!measure || !record) return 0;
    // With this flag set the events of all staves and voices count, and the measure's length is
    // not checked.
    const bool all = measure->Block()[TCvMeasure::TSettings::Flags] & TCvMeasure::mfAllVoices;
    int best = 0, distance = 100000;
    for (const TCvItem* item : measure->Items()) {
        int position = 0, key = 0;
        if (!EventOf(*item, position, key)) continue;
        // The key holds the staff in the high four bits and the voice in the low four: 0x12 is
        // staff 1, voice 2.
        if (!all && (position >= record->Length || (key >> 4) != FCursorStaff || (key & 0x0F) != FCursorVoice))
            continue;
        if (std::abs(position - Time) < distance) {
            distance = std::abs(position - Time);
            best = position;
        }
    }
    return best;
}

// Showing and drawing --------------------------------------------------------------

void TCvWindow::ShowCursor(bool Visible)
{
    DrawTimelineCursor(Visible);
    PaintCursor(nullptr, Visible);
}

// True only when the call really switches the cursor. From 0, two hides give -1 (true) and -2
// (false), then two shows give -1 (false) and 0 (true). Nested hide and show pairs thus draw once
// each.
bool TCvWindow::CountCursor(bool Visible)
{
    // The first hide after creation only starts the count.
    if (!Visible && FCursorShowCount == 9999) {
        // Nothing has been drawn yet at this point, and inverting would make a cursor appear
        // instead of removing it.
        FCursorShowCount = -1;
        return false;
    }
    FCursorShowCount += Visible ? 1 : -1;
    return Visible ? FCursorShowCount == 0 : FCursorShowCount == -1;
}

void TCvWindow::PaintCursor(TCanvas* Canvas, bool Visible)
{
    // These styles leave before the count is touched, so hides and shows do not add up in them.
    if (FStyle == wsPreview || FStyle == wsPrint || FStyle == wsExport) return;
    if (!CountCursor(Visible)) return;
    if (OnCursorChanged) OnCursorChanged(this, Visible);
    if (!FScore || FPageCount == 0) return;
    // With a canvas the cursor goes into a paint already running; without one it is drawn straight
    // onto the window.
    if (Canvas) {
        DrawCursor(*Canvas, Visible);
    } else if (FHost) {
        TCursorShape s;
        if (!CursorShape(s)) return;
        const TPoint o = PageClientOrigin(-1);
        // Covers half the length of the tick, the scaled pen width and two spare pixels. A smaller
        // area would leave remains when the cursor is erased.
        const int reach = ModelToScreen(4) + ModelToScreen(2) * std::max(FScore->Scale(), 0) / 100 + 2;
        const TRect changed =
            IntersectRect(Rect(s.X + o.X - reach, std::min(s.Y1 + s.B, s.TickY) + o.Y - reach, s.X + o.X + reach + 1,
                               std::max(s.Y2 + s.B, s.TickY) + o.Y + reach + 1),
                          GetPageArea());
        FHost->DrawOnWindow(changed, [&](TCanvas& C) { DrawCursor(C, Visible); });
    }
}

// Works out the stroke in view pixels from the cursor's indices; false when they lead to no
// laid-out place. Drawing and erasing both call it, so it must give the same result for both.
bool TCvWindow::CursorShape(TCursorShape& S)
{
    if (FTextElement) return CaretShape(S);
    S = {};
    TCvPiece* piece = CursorPiece();
    if (!piece || FCursorPage < 0 || FCursorPage >= FPageCount ||
        FCursorPage >= std::min<int>(FScore->PageCount, static_cast<int>(FScore->PageRecords().size())))
        return false;
    const TCvPageRect& pr = FPageRects[FCursorPage];
    const TCvLayoutPage& page = *FScore->PageRecords()[FCursorPage];
    TCvMeasureLayout* m = MeasureRecord(*piece, FCursorMeasure);
    if (!m || m->Length == 0 || !m->System) return false;
    // The time indexes the slots below, so it is held under both the measure's length and the
    // slots there are.
    const int ticks = std::min<int>(m->Length, m->SlotCapacity());
    if (FCursorTime < 0 || FCursorTime >= ticks) return false;
    // The slot is the tick's offset from the measure's left edge; the stroke stands 3 units left
    // of it.
    S.X = Model8ToScreen(m->Left + m->Slots[FCursorTime]) + pr.Left - ModelToScreen(3);
    const TCvLayoutSystem& system = *m->System;
    // A piece cursor spans the whole system and has neither voice shift nor tick.
    if (FCursorType == ctPiece) {
        S.Y1 = Model8ToScreen(system.TopLineY) + pr.Top;
        S.Y2 = Model8ToScreen(system.BottomLineY) + pr.Top;
        return true;
    }
    if (FCursorPart < 0 || FCursorPart >= static_cast<int>(system.Parts.size()) || !system.Parts[FCursorPart])
        return false;
    const int r = system.Parts[FCursorPart]->FirstRow + FCursorStaff;
    if (r < 0 || r >= std::min<int>(page.RowCount, static_cast<int>(page.Rows.size()))) return false;
    const TCvLayoutRow& row = *page.Rows[r];
    S.Y1 = Model8ToScreen(row.TopLine) + pr.Top;
    S.Y2 = Model8ToScreen(row.BottomLine) + pr.Top;
    const TCvStaff* staff = row.Staff;
    if (!staff) return true;
    // A staff scale of 0 counts as 100 percent.
    const double scale = staff->Scale() ? staff->Scale() : 100;
    // The line space in screen pixels, after score scale, staff scale and zoom. Tablature lines
    // stand 1.3 times as far apart.
    double f =
        FPixelsPerInch * FScore->Page()->Tenths(TCvPage::diLineSpace) * FScore->Scale() * scale * FZoom / 254000000.0;
    if (staff->Tablature()) f = f * 13 / 10;
    const int e = CvRender::Nearest(f);
    // On a staff with several voices the stroke shifts by one line space, up for voice 0 and down
    // for the others, which shows the active voice.
    if (staff->VoiceCount() > 1) S.B = FCursorVoice != 0 ? e : -e;
    S.Tick = !FTextElement && FStyle != wsView;
    // Two steps make one line space: with e = 8, step 60 lies 40 pixels below the top line and
    // step 62 lies 32. On a six-line tablature string 5 is the top line and string 0 the bottom
    // one, 5 * e lower.
    S.TickY = staff->Tablature() ? S.Y1 - e * (FCursorString - staff->LineCount() + 1)
                                 : S.Y1 + 5 * e - e * (FCursorStep - 60) / 2;
    return true;
}

void TCvWindow::DrawCursor(TCanvas& Canvas, bool /*Visible*/)
{
    TCursorShape s;
    if (!CursorShape(s)) return;
    const int rw = FRule.Visible() ? FRule.Width() : 0;
    const TPoint o = PageClientOrigin(-1);
    const int saved = Canvas.SaveDC();
    TryFinally(
        [&] {
            // Keeps the stroke off the ruler and the scroll bars, which it would otherwise invert.
            Canvas.IntersectClipRect(
                Rect(rw, rw, ClientWidth() - FVertScrollBar.Width(), ClientHeight() - FHorzScrollBar.Height() - 1));
            Canvas.SetAntialias(false);
            TPen pen;
            pen.Color = FFocused ? FCursorColor : clTeal;
            // Inverting lets the same call draw and erase: a second pass at the same place
            // restores the pixels. Colour and width must therefore not change in between.
            pen.Mode = pmXor;
            pen.Width = std::max(ModelToScreen(2) * FScore->Scale() / 100, 1);
            Canvas.SetPen(pen);
            Canvas.MoveTo(s.X + o.X, s.Y1 + s.B + o.Y);
            Canvas.LineTo(s.X + o.X, s.Y2 + s.B + o.Y);
            if (s.Tick && FCursorType == ctStaff) {
                pen.Width = std::max(ModelToScreen(1), 1);
                Canvas.SetPen(pen);
                Canvas.MoveTo(s.X - ModelToScreen(4) + o.X, s.TickY + o.Y);
                Canvas.LineTo(s.X + ModelToScreen(4) + o.X, s.TickY + o.Y);
            }
        },
        [&] { Canvas.RestoreDC(saved); });
}

// Shows the cursor if it is hidden and starts the blink interval afresh, so it does not vanish
// right after a click.
void TCvWindow::RestartCursorBlink()
{
    if (FCursorShowCount < 0) ShowCursor(true);
    FCursorBlinkTick = GetTickCount();
}

void TCvWindow::DoActiveChanged(TObject* Obj)
{
    // Unless all data is shown, what the pages display depends on the active object, so they are
    // redrawn.
    if (FDataStyle != dsAll) InvalidatePages();
    if (OnActiveChanged) OnActiveChanged(Obj);
}

// Setters ----------------------------------------------------------------------------

void TCvWindow::SetActivePart(int Part)
{
    if (Part == FCursorPart) return;
    // Must come before the index changes, as the erasing stroke is computed from the old one.
    ShowCursor(false);
    FCursorPart = Part;
    // In part view the layout depends on the active part, so it is rebuilt before the cursor is
    // shown and measured against it.
    if (FScore && FScore->ViewStyle() == vsPart) {
        FScore->Recalculate(0);
        FScore->InvalidateWindows();
    }
    ShowCursor(true);
    ScrollToCursor(-1, false);
    UpdateRuleMarkers();
}

void TCvWindow::SetActiveMeasure(int Measure)
{
    if (Measure == FCursorMeasure) return;
    ShowCursor(false);
    FCursorMeasure = Measure;
    ShowCursor(true);
    ScrollToCursor(-1, false);
    UpdateRuleMarkers();
}

// The time is not checked here; for one outside the measure CursorShape finds no place and nothing
// is drawn.
void TCvWindow::SetCursorTime(int Time)
{
    if (Time == FCursorTime) return;
    ShowCursor(false);
    FCursorTime = Time;
    ScrollToCursor(-1, false);
    ShowCursor(true);
}

void TCvWindow::SetCursorStep(int Step)
{
    // The limits 37 to 89 hold for the step plus the clef offset. With an offset of 12, step 80
    // would give 92 and becomes 77.
    const int g = ClefOffset(-1, -1, -1, -1);
    if (Step + g < 37)
        Step = 37 - g;
    else if (Step + g > 89)
        Step = 89 - g;
    if (Step == FCursorStep) return;
    ShowCursor(false);
    FCursorStep = Step;
    ShowCursor(true);
}

// Wraps at both ends, with 255 standing for one below zero: for a limit of 24, fret 255 becomes 23
// and fret 24 becomes 0.
void TCvWindow::SetFret(uint8_t Fret)
{
    if (FScore) {
        const uint8_t most = FScore->GetMaxFretCount();
        if (Fret == 255)
            Fret = static_cast<uint8_t>(most - 1);
        else if (Fret >= most)
            Fret = 0;
    }
    if (Fret == FCursorFret) return;
    FCursorFret = Fret;
    FHint = std::to_string(Fret);
}

// Sets the whole position under a single hide and show, so listeners and markers see only the
// finished place.
void TCvWindow::SetCursor(int Page, int Piece, int Part, int Measure, int Staff, int Voice, int Time, int Step)
{
    if (Page == FCursorPage && Piece == FCursorPiece && Part == FCursorPart && Measure == FCursorMeasure &&
        Staff == FCursorStaff && Voice == FCursorVoice && Time == FCursorTime && Step == FCursorStep)
        return;
    ShowCursor(false);
    FCursorPage = Page;
    const bool moved = Piece != FCursorPiece || Part != FCursorPart;
    FCursorPiece = Piece;
    FCursorPart = Part;
    if (moved && FScore && FScore->ViewStyle() == vsPart) {
        // Recalculate lays out the active part, so piece and part must be in range before it runs.
        // The other indices are assigned afterwards and checked by the second call.
        ValidateCursor(false, 0);
        FScore->Recalculate(0);
        FScore->InvalidateWindows();
    }
    FCursorMeasure = Measure;
    FCursorStaff = Staff;
    FCursorVoice = Voice;
    FCursorTime = Time;
    FCursorStep = Step;
    ValidateCursor(false, 0);
    ShowCursor(true);
    ScrollToCursor(-1, false);
    UpdateRuleMarkers();
    UpdatePageButtons();
    DoActiveChanged(CursorVoice());
}

void TCvWindow::SetCursorPieceMeasure(int Piece, int Measure, int Time, bool Snap)
{
    if (Piece == FCursorPiece && Measure == FCursorMeasure && Time == FCursorTime) return;
    ShowCursor(false);
    FCursorPiece = Piece;
    FCursorMeasure = Measure;
    // NearestNoteTime reads the cursor's piece and measure, so both have to be set before it is
    // called.
    FCursorTime = Snap ? NearestNoteTime(Time) : Time;
    ValidateCursor(false, 0);
    ShowCursor(true);
    ScrollToCursor(-1, false);
    UpdateRuleMarkers();
    UpdatePageButtons();
    DoActiveChanged(CursorVoice());
}

void TCvWindow::SetCursorMeasure(int Measure, int Time, bool Snap)
{
    if (Measure == FCursorMeasure && Time == FCursorTime) return;
    SetCursorPieceMeasure(FCursorPiece, Measure, Time, Snap);
}

// Takes over the pointer fields, which the caller must have filled for this point beforehand.
// While text is edited only the caret moves.
void TCvWindow::SetCursorAtPointer(TPoint Point)
{
    RestartCursorBlink();
    if (FTextElement) {
        PlaceCaretAtPointer(Point);
        return;
    }
    if (FPointerPage == FCursorPage && FPointerPiece == FCursorPiece && FPointerPart == FCursorPart &&
        FPointerStaff == FCursorStaff && FPointerMeasure == FCursorMeasure && FPointerTime == FCursorTime &&
        FPointerStep == FCursorStep && FPointerString == FCursorString)
        return;
    ShowCursor(false);
    FCursorRow = FPointerRow;
    FCursorPage = FPointerPage;
    FCursorPiece = FPointerPiece;
    FCursorPart = FPointerPart;
    FCursorStaff = FPointerStaff;
    FCursorMeasure = FPointerMeasure;
    FCursorTime = FPointerTime;
    FCursorStep = FPointerStep;
    FCursorString = FPointerString;
    // Passing true keeps the cursor on a blank page that was clicked, instead of sending it to the
    // page that holds its measure.
    ValidateCursor(true, 0);
    ShowCursor(true);
    UpdateRuleMarkers();
    UpdatePageButtons();
    DoActiveChanged(CursorVoice());
}

// Turns to a page while keeping the cursor at about the same place: the same row, and the same
// measure counted from the start of its system.
void TCvWindow::SetActivePage(int Page)
{
    if (!FScore) return;
    Page = std::max(Page, 0);
    if (Page >= FScore->PageCount) Page = FScore->PageCount - 1;
    const auto& pages = FScore->PageRecords();
    if (Page == FCursorPage || Page < 0 || Page >= static_cast<int>(pages.size())) return;
    ShowCursor(false);
    // Read before FCursorPage changes, since it is used as a row of the old page.
    const int r = CursorRowIndex();
    const bool oldValid =
        FCursorPage >= 0 && FCursorPage < std::min<int>(FScore->PageCount, static_cast<int>(pages.size()));
    const TCvLayoutPage& to = *pages[Page];
    if (oldValid && !pages[FCursorPage]->Empty && !to.Empty) {
        const TCvLayoutPage& from = *pages[FCursorPage];
        const int fromRows = std::min<int>(from.RowCount, static_cast<int>(from.Rows.size()));
        const int toRows = std::min<int>(to.RowCount, static_cast<int>(to.Rows.size()));
        if (r < fromRows && toRows > 0) {
            const TCvLayoutRow& oldRow = *from.Rows[r];
            // A page with fewer rows offers its last one.
            const TCvLayoutRow& newRow = *to.Rows[std::min(r, toRows - 1)];
            if (oldRow.System && newRow.System) {
                const TCvLayoutSystem& ns = *newRow.System;
                // With the old system starting at measure 8 and the cursor in 10, the offset is 2.
                // A new system starting at 20 gives measure 22, or 21 if it has only two measures.
                const int offset = FCursorMeasure - oldRow.System->FirstMeasure;
                FCursorMeasure =
                    offset < ns.MeasureCount ? ns.FirstMeasure + offset : ns.FirstMeasure + ns.MeasureCount - 1;
                if (ns.Piece) {
                    FCursorPiece = ns.Piece->Index;
                    auto limit = [](int32_t& index, int count) {
                        if (index >= count) index = count - 1;
                    };
                    limit(FCursorPart, ns.Piece->PartCount());
                    if (TCvPart* part = ns.Piece->GetPart(FCursorPart)) {
                        limit(FCursorStaff, part->StaffCount());
                        if (TCvStaff* staff = part->GetStaff(FCursorStaff)) limit(FCursorVoice, staff->VoiceCount());
                    }
                }
            }
        }
    }
    FCursorPage = Page;
    TCvPiece* piece = CursorPiece();
    const TCvMeasureLayout* m = piece ? MeasureRecord(*piece, FCursorMeasure) : nullptr;
    // The new measure may be shorter; a time beyond its end goes back to its start.
    if (m && FCursorTime >= m->Length) FCursorTime = 0;
    ShowCursor(true);
    // The top of the page is the preferred position, so the view shows its beginning if the cursor
    // fits in.
    ScrollToCursor(FPageCount > Page ? FPageRects[Page].Top : -1, false);
    UpdateRuleMarkers();
    ArrangePageButtons();
    UpdatePageButtons();
    if (FStyle == wsPreview) InvalidatePages();
}

// Validation and scrolling --------------------------------------------------------------

void TCvWindow::ValidateCursor(bool OnlyIfNotShown, int /*Reserved*/)
{
    // Limits the indices from the piece downwards, because each range depends on the object chosen
    // before it, then finds the page that holds the measure. Without a piece or a part nothing can
    // be checked and the indices stay.
    if (!FScore || FScore->PieceCount() == 0) return;
    if (FCursorPiece >= FScore->PieceCount()) FCursorPiece = FScore->PieceCount() - 1;
    if (FCursorPiece < 0) FCursorPiece = 0;
    TCvPiece* piece = FScore->GetPiece(FCursorPiece);
    if (piece->PartCount() == 0) return;
    auto limit = [](int32_t& index, int count) {
        // A count of 0 gives no upper limit, which keeps the index from becoming -1.
        if (count > 0 && index >= count) index = count - 1;
        if (index < 0) index = 0;
    };
    limit(FCursorPart, piece->PartCount());
    if (TCvPart* part = piece->GetPart(FCursorPart)) {
        limit(FCursorStaff, part->StaffCount());
        if (TCvStaff* staff = part->GetStaff(FCursorStaff)) limit(FCursorVoice, staff->VoiceCount());
    }
    if (piece->MeasureCount > 0 && FCursorMeasure >= piece->MeasureCount) FCursorMeasure = piece->MeasureCount - 1;
    if (FCursorMeasure < 0) FCursorMeasure = 0;
    const TCvMeasureLayout* m = FCursorMeasure < static_cast<int>(piece->MeasureLayouts.size())
        ? piece->MeasureLayouts[FCursorMeasure].get()
        : nullptr;
    if (!m || FCursorTime >= m->Length || FCursorTime < 0) FCursorTime = 0;

    const auto& pages = FScore->PageRecords();
    const int count = std::min<int>(FScore->PageCount, static_cast<int>(pages.size()));
    const bool cursorBlank = FCursorPage >= 0 && FCursorPage < count && pages[FCursorPage]->Empty;
    int page = -1;
    if (piece->SeparatedStaves() != 0) {
        const int number = piece->SeparatedPage();
        // The page number counts from 1 and 0 means none: number 3 is page index 2. The cursor
        // stays if it is already there.
        if (number == 0 || number == FCursorPage + 1 || (OnlyIfNotShown && cursorBlank)) return;
        page = number - 1;
    } else {
        // Searching from the back finds the last page that does not start after the cursor. With
        // pages starting at measures 0, 12 and 24 of the same piece, measure 15 is on the second.
        // Blank pages are passed over.
        for (int p = count - 1; p >= 0; --p) {
            const TCvLayoutPage& lp = *pages[p];
            if (lp.Empty) continue;
            if (lp.RestartPiece < FCursorPiece ||
                (lp.RestartPiece == FCursorPiece && lp.FirstMeasure <= FCursorMeasure)) {
                page = p;
                break;
            }
        }
        if (page < 0 || page == FCursorPage || (OnlyIfNotShown && cursorBlank)) return;
    }
    FCursorPage = page;
    ScrollToCursor(-1, false);
    UpdateRuleMarkers();
    ArrangePageButtons();
    UpdatePageButtons();
}

// Moves the scroll bars only as far as needed to bring the cursor's measure and row into view.
// During a batch of updates it does nothing.
void TCvWindow::ScrollToCursor(int PreferredTop, bool AllowNextPage)
{
    if (!FScore || FScore->UpdateCount > 0 || !FHost) return;
    if (FTextElement) {
        ScrollToCaret();
        return;
    }
    TCvPiece* piece = CursorPiece();
    if (!piece || FCursorPage < 0 || FCursorPage >= FPageCount ||
        FCursorPage >= std::min<int>(FScore->PageCount, static_cast<int>(FScore->PageRecords().size())))
        return;
    const TCvMeasureLayout* m = MeasureRecord(*piece, FCursorMeasure);
    if (!m || !m->System) return;
    const TCvLayoutSystem& system = *m->System;
    const TCvLayoutPage& page = *FScore->PageRecords()[FCursorPage];
    const TCvPageRect& pr = FPageRects[FCursorPage];
    const int rows = std::min<int>(page.RowCount, static_cast<int>(page.Rows.size()));
    if (FCursorPart < 0 || FCursorPart >= static_cast<int>(system.Parts.size()) || !system.Parts[FCursorPart]) return;
    const int r = system.Parts[FCursorPart]->FirstRow + FCursorStaff;
    if (r < 0 || r >= rows) return;
    const int rw = FRule.Visible() ? FRule.Width() : 0;
    const int h = FHorzScrollBar.Position(), v = FVertScrollBar.Position();
    const int vbar = FVertScrollBar.Width(), hbar = FHorzScrollBar.Height();
    const int cw = ClientWidth(), ch = ClientHeight();
    // The visible size is the client area less the scroll bars and the ruler.
    const int wv = cw - vbar - rw, hv = ch - hbar - rw;
    const int margin = ModelToScreen(20);
    const int x1 = Model8ToScreen(m->Left) + pr.Left, x2 = Model8ToScreen(m->Right) + pr.Left;
    const bool following = FPlay.FPlaying || FRecording;
    int y1, y2;
    // During playback or recording the whole system should be visible, otherwise just the cursor's
    // row.
    if (following && system.FirstRow < rows && system.LastRow < rows) {
        y1 = Model8ToScreen(page.Rows[system.FirstRow]->UpperBound) + pr.Top;
        y2 = Model8ToScreen(page.Rows[system.LastRow]->LowerBound) + pr.Top;
    } else {
        y1 = Model8ToScreen(page.Rows[r]->TopLine) + pr.Top;
        y2 = Model8ToScreen(page.Rows[r]->BottomLine) + pr.Top;
    }
    int nh = h;
    if (FStyle != wsPreview) {
        // A measure left of the view is brought to the left edge, and the first of a system
        // scrolls to 0. One that sticks out at the right is aligned there only if its left edge
        // stays visible: with cw 800, vbar 16, no ruler, x1 700 and x2 900, nh becomes 116.
        if (x1 < h)
            nh = FCursorMeasure == system.FirstMeasure ? 0 : x1;
        else if (wv < x2 - h && x2 + vbar + rw - cw < x1)
            nh = x2 + vbar + rw - cw;
    }
    // Only a positive preferred top replaces the current position; the callers' -1 keeps it.
    int nv = PreferredTop > 0 ? PreferredTop : v;
    auto above = [&](int Y1) {
        // The first row shows the page from its top, other rows get a margin above where there is
        // room.
        if (Y1 < nv) nv = r == 0 ? pr.Top : margin < Y1 ? Y1 - margin : Y1;
    };
    auto vertical = [&](int Y1, int Y2, bool NextPage) {
        if (Y1 < nv)
            above(Y1);
        else if (hv < Y2 - nv)
            nv = NextPage && FCursorPage < FPageCount - 1 ? Y1 : Y2 + hbar + rw + margin - ch;
        // Aligning the lower edge can push the upper one of a tall range out of view, so the upper
        // edge is checked last and wins.
        above(Y1);
    };
    vertical(y1, y2, AllowNextPage);
    // A system may be taller than the view, so a second pass makes sure that the cursor's own row
    // is visible.
    if (following)
        vertical(Model8ToScreen(page.Rows[r]->TopLine) + pr.Top, Model8ToScreen(page.Rows[r]->BottomLine) + pr.Top,
                 false);
    ScrollTo(nh, nv);
}

void TCvWindow::ScrollTo(int H, int V)
{
    const int h = FHorzScrollBar.Position(), v = FVertScrollBar.Position();
    const bool both = H != h && V != v;
    if (H != h) {
        const bool batch = FBatchScroll;
        // When both bars move, the batch flag covers the first scroll only, so the second
        // completes the pair. The previous value comes back even after an exception.
        if (both) FBatchScroll = true;
        TryFinally([&] { ScrollBarScroll(FHorzScrollBar, scPosition, H); }, [&] { FBatchScroll = batch; });
    }
    if (V != v) ScrollBarScroll(FVertScrollBar, scPosition, V);
}

void TCvWindow::ScrollBarMouseDown(TObject* /*Sender*/)
{
    // Brings the keyboard focus to the view when a scroll bar is pressed.
    if (FHost) FHost->SetFocus();
}
