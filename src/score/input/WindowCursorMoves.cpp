/*
 * Moves a score window's cursor by event, measure, voice, staff, layout row, line end, score end
 * or duration, and finds the note at it. The cursor is a set of shared fields: page, piece, part,
 * staff, voice, measure and time. A typical move works out its target, hides the cursor, rewrites
 * the fields, snaps the time with NearestNoteTime and ends in FinishCursorMove. Left and right go
 * through CursorByEvent and fall back to the measure steps. Up and down try voice, staff and part
 * before asking the page layout for the neighbouring row.
 */
#include "score/input/MeasureRecord.h"
#include "score/model/items/Note.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"
#include "score/render/Window.h"

#include <algorithm>
#include <cstdlib>

using CvInput::EventOf;
using CvInput::MeasureRecord;

namespace {

bool AllVoices(const TCvMeasure& Measure)
{
    return Measure.Block()[TCvMeasure::TSettings::Flags] & TCvMeasure::mfAllVoices;
}

// A measure without a layout record counts as length 0. CursorByEvent skips positions at or past
// the length, so it finds no event there and steps on to the neighbouring measure.
int RecordLength(const TCvPiece& Piece, int Measure)
{
    const TCvMeasureLayout* record = MeasureRecord(Piece, Measure);
    return record ? record->Length : 0;
}

// The page's row at an index; nil outside its rows.
TCvLayoutRow* PageRow(const TCvLayoutPage& Page, int Row)
{
    // The stored count and the vector can differ, so the smaller one bounds the index. An index of
    // -1, which CursorUp produces for a page without rows, also comes back as null.
    const int rows = std::min<int>(Page.RowCount, static_cast<int>(Page.Rows.size()));
    return Row >= 0 && Row < rows ? Page.Rows[Row].get() : nullptr;
}

// The last measure of a system whose left edge is not right of X; the
// system's first measure when none is.
int MeasureBelow(const TCvLayoutSystem& System, int X)
{
    // Scanning from the right makes the first hit the nearest measure. With left edges 100, 300
    // and 500 and X = 350, 500 fails and 300 matches, so the second measure is returned. Measures
    // without a record are passed over.
    if (const TCvPiece* piece = System.Piece)
        for (int m = System.FirstMeasure + System.MeasureCount - 1; m >= System.FirstMeasure; --m)
            if (const TCvMeasureLayout* record = MeasureRecord(*piece, m); record && record->Left <= X) return m;
    return System.FirstMeasure;
}

} // namespace

// After the cursor fields changed (the cursor hidden): show it, scroll to it
// and tell the world.
void TCvWindow::FinishCursorMove(bool PageMayChange)
{
    // Callers must have hidden the cursor and written their final field values before this point,
    // because showing, scrolling and the notification below all work from the new place.
    ShowCursor(true);
    ScrollToCursor(-1, false);
    UpdateRuleMarkers();
    if (PageMayChange) UpdatePageButtons();
    DoActiveChanged(CursorVoice());
}

// Left ---------------------------------------------------------------------------------

bool TCvWindow::StepToPreviousMeasure()
{
    TCvPiece* piece = CursorPiece();
    if (FCursorMeasure <= 0) {
        if (FCursorPiece <= 0) return false;
        // Hidden while the fields still describe the old place; both branches do this only once
        // the move is certain, so a false return leaves the cursor shown and unmoved.
        ShowCursor(false);
        --FCursorPiece;
        // The piece index has just changed while the other fields still belong to the old piece,
        // so they are validated before CursorPiece is used to find the last measure.
        ValidateCursor(false, 0);
        FCursorMeasure = CursorPiece()->MeasureCount - 1;
    } else {
        if (!piece) return false;
        ShowCursor(false);
        --FCursorMeasure;
    }
    // Snapping from 10000, meant to lie past the measure's end, picks its last event, so a
    // leftward step enters the measure from the right.
    FCursorTime = NearestNoteTime(10000);
    ValidateCursor(false, 0);
    FinishCursorMove(true);
    return true;
}

void TCvWindow::CursorLeft(bool Extend) { CursorByEvent(Extend, false); }

// Right --------------------------------------------------------------------------------

bool TCvWindow::StepToNextMeasure()
{
    TCvPiece* piece = CursorPiece();
    if (!piece) return false;
    if (FCursorMeasure < piece->MeasureCount - 1) {
        ShowCursor(false);
        ++FCursorMeasure;
    } else {
        // In the last measure of the last piece there is nowhere to go, and the cursor stays
        // untouched. Otherwise the step enters measure 0 of the next piece.
        if (FCursorPiece >= FScore->PieceCount() - 1) return false;
        ShowCursor(false);
        ++FCursorPiece;
        ValidateCursor(false, 0);
        FCursorMeasure = 0;
    }
    FCursorTime = NearestNoteTime(0);
    ValidateCursor(false, 0);
    FinishCursorMove(true);
    return true;
}

// To the previous or next event of the cursor measure, else into the
// neighbouring measure. Leftward the cursor staff's events count (any voice
// when the measure shows all voices); rightward the cursor voice's, or every
// event when the measure shows all voices.
void TCvWindow::CursorByEvent(bool Extend, bool Forward)
{
    TCvPart* part = CursorPart();
    if (!FScore || !part) return;
    if (!Extend) ClearSelection();
    // The starting point is saved because ExtendSelectionToCursor runs after the move, when the
    // fields already hold the new place.
    const int oldMeasure = FCursorMeasure, oldTime = FCursorTime;
    int found = -1;
    if (const TCvMeasure* measure = part->GetMeasure(FCursorMeasure)) {
        const bool all = AllVoices(*measure);
        const int length = RecordLength(*CursorPiece(), FCursorMeasure);
        // Staff and voice share one key, the voice in the low four bits: staff 1, voice 2 gives
        // 18, and 18 >> 4 is 1 while 18 & 0x0F is 2. The packing holds only for voices below 16.
        const int cursorKey = FCursorStaff * 16 + FCursorVoice;
        for (const TCvItem* item : measure->Items()) {
            int position = 0, key = 0;
            if (!EventOf(*item, position, key) || position >= length) continue;
            // The first later match ends the search, while the leftward case below keeps
            // overwriting its result until the loop ends. Both give the nearest event only if the
            // measure's items are in order of position.
            if (Forward && position > FCursorTime && (all || key == cursorKey)) {
                found = position;
                break;
            }
            if (!Forward && position < FCursorTime && (key >> 4) == FCursorStaff &&
                (all || (key & 0x0F) == FCursorVoice))
                found = position; // the last one before the cursor
        }
    }
    // -1 means no event was found, which includes a measure the part does not have. Zero is a
    // valid position, hence the test for >= 0.
    if (found >= 0) {
        SetCursorTime(found);
        DoActiveChanged(CursorVoice());
    } else if (Forward) {
        StepToNextMeasure();
    } else {
        StepToPreviousMeasure();
    }
    if (Extend)
        ExtendSelectionToCursor(Forward ? 1 : 0, static_cast<uint16_t>(oldMeasure), static_cast<uint16_t>(oldTime));
}

void TCvWindow::CursorRight(bool Extend) { CursorByEvent(Extend, true); }

// Up and down --------------------------------------------------------------------------

// Moves the cursor to a staff row (the cursor hidden by the caller): the
// row's piece, the part, staff and voice Up or Down choose, the measure
// under the old one and the nearest event.
void TCvWindow::MoveToRow(const TCvLayoutRow& Row, bool Upward, int OldLeft, int OldTime)
{
    // Row.System is dereferenced unchecked, so callers must test it first, as CursorUp and
    // CursorDown do.
    const TCvLayoutSystem& system = *Row.System;
    if (system.Piece) FCursorPiece = system.Piece->Index;
    const bool partView = FScore->ViewStyle() == vsPart;
    // Moving up lands on the bottom of the new system, with its last part, staff and voice; moving
    // down lands on the top, with zeros. In part view the part stays as it was.
    if (Upward) {
        if (!partView && system.Piece) FCursorPart = system.Piece->PartCount() - 1;
        FCursorStaff = Row.Staff && Row.Staff->Part() ? Row.Staff->Part()->StaffCount() - 1 : 0;
        FCursorVoice = Row.Staff ? Row.Staff->VoiceCount() - 1 : 0;
    } else {
        if (!partView) FCursorPart = 0;
        FCursorStaff = 0;
        FCursorVoice = 0;
    }
    FCursorMeasure = MeasureBelow(system, OldLeft);
    // Must come last: NearestNoteTime is given only a time and takes the rest of the place from
    // the cursor fields set above.
    FCursorTime = NearestNoteTime(OldTime);
}

// The cursor's row on its page, the page and the left edge of its measure;
// false when any is missing.
bool TCvWindow::CursorRowPlace(int& Row, int& Left) const
{
    const TCvPiece* piece = CursorPiece();
    const auto& pages = FScore->PageRecords();
    // The page is checked against both the stored count and the vector's size, so callers may
    // index the page list with FCursorPage after a true result.
    if (!piece || FCursorPage < 0 || FCursorPage >= std::min<int>(FScore->PageCount, static_cast<int>(pages.size())))
        return false;
    const TCvMeasureLayout* record = MeasureRecord(*piece, FCursorMeasure);
    if (!record || !record->System) return false;
    const TCvLayoutSystem& system = *record->System;
    if (FCursorPart < 0 || FCursorPart >= static_cast<int>(system.Parts.size()) || !system.Parts[FCursorPart])
        return false;
    // Rows are counted from the top of the page, one per staff: a part whose first row is 2 puts
    // its staff 1 on row 3. Row and Left are written only on success.
    Row = system.Parts[FCursorPart]->FirstRow + FCursorStaff;
    Left = record->Left;
    return true;
}

void TCvWindow::CursorUp()
{
    if (!FScore) return;
    ClearSelection();
    // Each case handles one level and returns: the voice above, then the staff above, then the
    // part above, and last the layout row above. The time is snapped again after each change,
    // since the new voice may have no event at the old time.
    if (FCursorVoice > 0) {
        ShowCursor(false);
        --FCursorVoice;
        FCursorTime = NearestNoteTime(FCursorTime);
        FinishCursorMove(false);
        return;
    }
    TCvPiece* piece = CursorPiece();
    TCvPart* part = CursorPart();
    if (!piece || !part || !CursorStaff()) return;
    if (FCursorStaff > 0) {
        ShowCursor(false);
        --FCursorStaff;
        // The staff above is entered at its last voice, so repeated presses walk the voices from
        // bottom to top. The floor of 0 covers a staff without voices.
        FCursorVoice = std::max(part->GetStaff(FCursorStaff)->VoiceCount() - 1, 0);
        FCursorTime = NearestNoteTime(FCursorTime);
        FinishCursorMove(false);
        return;
    }
    if (FCursorPart > 0 && FScore->ViewStyle() != vsPart) {
        ShowCursor(false);
        --FCursorPart;
        TCvPart* above = CursorPart();
        FCursorStaff = std::max(above->StaffCount() - 1, 0);
        const TCvStaff* staff = above->GetStaff(FCursorStaff);
        FCursorVoice = staff ? std::max(staff->VoiceCount() - 1, 0) : 0;
        FCursorTime = NearestNoteTime(FCursorTime);
        FinishCursorMove(false);
        return;
    }
    // From here the cursor is in the first voice and staff of its part, and the part is the first
    // one or the view shows a single part, so only the layout can tell what lies above.
    int r = 0, left = 0;
    if (!CursorRowPlace(r, left)) return;
    const auto& pages = FScore->PageRecords();
    const TCvLayoutRow* target = nullptr;
    bool pageChanged = false;
    if (r == 0) {
        if (FCursorPage == 0) return;
        const TCvLayoutPage& page = *pages[FCursorPage - 1];
        // The last row of the previous page; when that page has no rows the index is -1, PageRow
        // gives null and the move is dropped below.
        target = PageRow(page, std::min<int>(page.RowCount, static_cast<int>(page.Rows.size())) - 1);
        pageChanged = true;
    } else {
        target = PageRow(*pages[FCursorPage], r - 1);
    }
    if (!target || !target->System) return;
    ShowCursor(false);
    // The page changes only after the target has been verified, so a failed move leaves the cursor
    // fields consistent.
    if (pageChanged) --FCursorPage;
    MoveToRow(*target, true, left, FCursorTime);
    FinishCursorMove(pageChanged);
    if (FDataStyle == dsActiveVoice) InvalidatePages();
}

void TCvWindow::CursorDown()
{
    TCvPiece* piece = CursorPiece();
    TCvPart* part = CursorPart();
    TCvStaff* staff = CursorStaff();
    if (!FScore || !piece || !part || !staff) return;
    ClearSelection();
    // Mirrors CursorUp: next voice, next staff, next part, then next row. The first three cases
    // share the snap and finish at the end, while the row case finishes by itself because it may
    // change the page.
    if (FCursorVoice < staff->VoiceCount() - 1) {
        ShowCursor(false);
        ++FCursorVoice;
    } else if (FCursorStaff < part->StaffCount() - 1) {
        ShowCursor(false);
        ++FCursorStaff;
        FCursorVoice = 0;
    } else if (FCursorPart < piece->PartCount() - 1 && FScore->ViewStyle() != vsPart) {
        ShowCursor(false);
        ++FCursorPart;
        FCursorStaff = 0;
        FCursorVoice = 0;
    } else {
        int r = 0, left = 0;
        if (!CursorRowPlace(r, left)) return;
        const auto& pages = FScore->PageRecords();
        const TCvLayoutPage& page = *pages[FCursorPage];
        const TCvLayoutRow* target = nullptr;
        bool pageChanged = false;
        if (r < std::min<int>(page.RowCount, static_cast<int>(page.Rows.size())) - 1) {
            target = PageRow(page, r + 1);
        } else if (FCursorPage + 1 < std::min<int>(FScore->PageCount, static_cast<int>(pages.size()))) {
            target = PageRow(*pages[FCursorPage + 1], 0);
            pageChanged = true;
        }
        if (!target || !target->System) return;
        ShowCursor(false);
        if (pageChanged) ++FCursorPage;
        MoveToRow(*target, false, left, FCursorTime);
        FinishCursorMove(pageChanged);
        return;
    }
    FCursorTime = NearestNoteTime(FCursorTime);
    FinishCursorMove(false);
}

// Line, score and piece ends -----------------------------------------------------------

void TCvWindow::CursorLineStart(bool Extend)
{
    const TCvLayoutSystem* system = CursorSystem();
    if (!system) return;
    if (!Extend) ClearSelection();
    const int oldMeasure = FCursorMeasure, oldTime = FCursorTime;
    ShowCursor(false);
    FCursorMeasure = system->FirstMeasure;
    FCursorTime = NearestNoteTime(0);
    FinishCursorMove(false);
    // The first argument is 0 for moves toward the start and 1 for moves toward the end, as in
    // CursorByEvent.
    if (Extend) ExtendSelectionToCursor(0, static_cast<uint16_t>(oldMeasure), static_cast<uint16_t>(oldTime));
}

void TCvWindow::CursorLineEnd(bool Extend)
{
    const TCvLayoutSystem* system = CursorSystem();
    if (!system) return;
    if (!Extend) ClearSelection();
    const int oldMeasure = FCursorMeasure, oldTime = FCursorTime;
    ShowCursor(false);
    FCursorMeasure = system->FirstMeasure + system->MeasureCount - 1;
    FCursorTime = NearestNoteTime(10000);
    FinishCursorMove(false);
    if (Extend) ExtendSelectionToCursor(1, static_cast<uint16_t>(oldMeasure), static_cast<uint16_t>(oldTime));
}

// Ctrl+Home goes to the start of the score: the first event of piece 0 on
// the page that shows it.
void TCvWindow::CursorScoreStart(bool Extend)
{
    if (!FScore || FCursorPage >= FScore->PageCount || FScore->PieceCount() == 0) return;
    if (!Extend) ClearSelection();
    const int oldPiece = FCursorPiece, oldMeasure = FCursorMeasure, oldTime = FCursorTime;
    // The fields are moved to the target just long enough for NearestNoteTime to answer for it,
    // then put back. That allows the comparison with the old place, and lets ShowCursor(false) run
    // while the fields still describe it.
    FCursorPiece = 0;
    FCursorMeasure = 0;
    const int time = NearestNoteTime(0);
    FCursorPiece = oldPiece;
    FCursorMeasure = oldMeasure;
    if (oldPiece == 0 && oldMeasure == 0 && oldTime == time) return;
    ShowCursor(false);
    FCursorPage = 0;
    FCursorPiece = 0;
    FCursorMeasure = 0;
    FCursorTime = time;
    ValidateCursor(false, 0);
    FinishCursorMove(false);
    if (Extend) ExtendSelectionToCursor(0, static_cast<uint16_t>(oldMeasure), static_cast<uint16_t>(oldTime));
}

void TCvWindow::CursorScoreEnd(bool Extend)
{
    if (!FScore || FCursorPage >= FScore->PageCount) return;
    if (!Extend) ClearSelection();
    const auto& pages = FScore->PageRecords();
    if (FCursorPage < 0 || FCursorPage >= static_cast<int>(pages.size())) return;
    const TCvLayoutPage& page = *pages[FCursorPage];
    const int systems = std::min<int>(page.SystemCount, static_cast<int>(page.Systems.size()));
    // The target comes from the last system on the cursor's current page: the last measure of that
    // system's piece, which need not be the last piece of the score.
    const TCvPiece* last = systems > 0 ? page.Systems[systems - 1]->Piece : nullptr;
    if (!last) return;
    const int p = last->Index, m = last->MeasureCount - 1;
    const int oldPiece = FCursorPiece, oldMeasure = FCursorMeasure, oldTime = FCursorTime;
    // The same borrow and restore of the fields as in CursorScoreStart, here to get the time of
    // the last event.
    FCursorPiece = p;
    FCursorMeasure = m;
    const int t = NearestNoteTime(10000);
    FCursorPiece = oldPiece;
    FCursorMeasure = oldMeasure;
    if (p == oldPiece && m == oldMeasure && t == oldTime) return;
    ShowCursor(false);
    FCursorPiece = p;
    FCursorMeasure = m;
    ValidateCursor(false, 0);
    FCursorTime = t;
    ScrollToCursor(-1, false);
    UpdateRuleMarkers();
    ShowCursor(true);
    if (OnActiveChanged) OnActiveChanged(CursorVoice());
    if (Extend) ExtendSelectionToCursor(1, static_cast<uint16_t>(oldMeasure), static_cast<uint16_t>(oldTime));
}

void TCvWindow::GotoBegin()
{
    if (!FScore) return;
    if (FStyle == wsRealTime) {
        SetPlayTime(0);
        return;
    }
    // A piece with separated staves is treated as a world of its own, and the cursor stays inside
    // it. Otherwise the first piece without them is chosen; if there is none, nothing happens.
    if (const TCvPiece* piece = CursorPiece(); piece && piece->SeparatedStaves() != 0) {
        SetCursorMeasure(0, 0, true);
        return;
    }
    for (int p = 0; p < FScore->PieceCount(); ++p)
        if (FScore->GetPiece(p)->SeparatedStaves() == 0) {
            SetCursorPieceMeasure(p, 0, 0, true);
            return;
        }
}

void TCvWindow::GotoEnd()
{
    if (!FScore) return;
    if (FStyle == wsRealTime) {
        // The cast yields null when there is no active window or it is of another type, and the
        // play time then becomes 0.
        TCvWindow* active = dynamic_cast<TCvWindow*>(FScore->ActiveWindow());
        SetPlayTime(active ? active->GetPlayDuration() : 0);
        return;
    }
    // The last event of the last measure record: snapping from past its end.
    auto lastMeasure = [](const TCvPiece& Piece) {
        return std::min<int>(Piece.MeasureCount, static_cast<int>(Piece.MeasureLayouts.size())) - 1;
    };
    if (const TCvPiece* piece = CursorPiece(); piece && piece->SeparatedStaves() != 0) {
        SetCursorMeasure(lastMeasure(*piece), 10000, true);
        return;
    }
    // The search runs from the back, so with SeparatedStaves values 2, 0, 0 this picks piece 2
    // where GotoBegin picks piece 1.
    for (int p = FScore->PieceCount() - 1; p >= 0; --p)
        if (const TCvPiece* piece = FScore->GetPiece(p); piece->SeparatedStaves() == 0) {
            SetCursorPieceMeasure(p, lastMeasure(*piece), 10000, true);
            return;
        }
}

// Advancing by a duration ---------------------------------------------------------------

void TCvWindow::AdvanceCursor(int Duration, int Measure, int Time, bool AppendMeasures)
{
    TCvPiece* piece = CursorPiece();
    if (!FScore || !piece) return;
    // -1 stands for the cursor's own measure or time; other values let the caller advance from a
    // different place.
    if (Measure == -1) Measure = FCursorMeasure;
    if (Time == -1) Time = FCursorTime;
    auto land = [&](int M, int T) {
        ShowCursor(false);
        // Landing in a later measure may go beyond what the part holds. The part is then extended
        // and the score recalculated before the cursor fields point there.
        if (AppendMeasures && M != Measure) {
            if (TCvPart* part = CursorPart(); part && part->MeasureCount() <= M) {
                part->NeedMeasure(M);
                FScore->Recalculate(FCursorPage);
                FScore->InvalidateWindows();
            }
        }
        FCursorMeasure = M;
        FCursorTime = T;
        ValidateCursor(false, 0);
        ScrollToCursor(-1, false);
        UpdateRuleMarkers();
        ShowCursor(true);
    };
    const TCvMeasureLayout* record = MeasureRecord(*piece, Measure);
    if (!record || Duration < 0) return;
    // Strictly less, so a duration that exactly fills the measure lands at time 0 of the next one
    // instead of at this one's end.
    if (Duration < record->Length - Time) {
        land(Measure, Time + Duration);
        return;
    }
    // What is left after this measure is carried onward. With length 96, time 72 and duration 48,
    // 24 is used here, and the remaining 24 lands at time 24 of the next measure.
    Duration -= record->Length - Time;
    // Past the piece's last measure record the cursor stays where it is.
    for (int m = Measure + 1; Duration >= 0; ++m) {
        record = MeasureRecord(*piece, m);
        if (!record) return;
        if (Duration < record->Length) {
            land(m, Duration);
            return;
        }
        Duration -= record->Length;
    }
}

// Snapping and the note at the cursor ------------------------------------------------------

void TCvWindow::SnapCursorToNote()
{
    const TCvMeasure* measure = CursorMeasure();
    if (!measure) return;
    // Events 1000 or more away are ignored. The comparison is strict, so of two equally distant
    // events the first in the list wins. With no event in reach, best stays at the cursor time and
    // nothing is redrawn.
    int best = FCursorTime, distance = 1000;
    for (const TCvItem* item : measure->Items()) {
        int position = 0, key = 0;
        if (EventOf(*item, position, key) && std::abs(position - FCursorTime) < distance) {
            distance = std::abs(position - FCursorTime);
            best = position;
        }
    }
    if (best == FCursorTime) return;
    ShowCursor(false);
    FCursorTime = best;
    ShowCursor(true);
}

TCvNote* TCvWindow::FindCursorNote(bool Before, bool Highest) const
{
    const TCvPiece* piece = CursorPiece();
    const TCvPart* part = CursorPart();
    if (!piece || !part) return nullptr;
    int measure = FCursorMeasure, time = FCursorTime;
    // At the start of a measure, the note before the cursor is one that ends with the previous
    // measure, so the search moves to that measure's end.
    if (Before && time == 0 && measure > 0) {
        --measure;
        time = RecordLength(*piece, measure);
    }
    TCvNote* best = nullptr;
    auto consider = [&](TCvItem* Item) {
        if (Item->Kind() != ikNote) return;
        auto* note = static_cast<TCvNote*>(Item);
        const int position = note->GetU16(NoteBlock::Position);
        // A note matches when it starts at the time or, with Before, also when it ends there:
        // position 72 and duration 24 match time 96.
        if (position != time && !(Before && position + note->GetU16(NoteBlock::Duration) == time)) return;
        // On equal pitch the note found first is kept.
        if (!best || (Highest ? note->MidiPitch > best->MidiPitch : note->MidiPitch < best->MidiPitch)) best = note;
    };
    // Selected notes take precedence. The whole measure, across its staves and voices, is searched
    // only when no selected note matches.
    if (const TCvSelPiece* sel = FindSelPiece(piece))
        if (const auto* list = sel->MeasureSelection(measure))
            for (const TCvCalcItem* e : *list)
                if (e && e->Item) consider(e->Item);
    if (best) return best;
    if (const TCvMeasure* m = part->GetMeasure(measure))
        for (TCvItem* item : m->Items()) consider(item);
    return best;
}
