#include "score/layout/PageLayouter.h"
#include "score/layout/PlacedItems.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/RhythmItems.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Placement flag: the box is already in page coordinates (spanner pieces).
constexpr uint8_t pfPageX = 1;
// Row flags written here.
constexpr uint8_t rfHidden = 0x01;
constexpr uint8_t rfRestOutside = 0x02;

int Header(const TCvMeasureLayout& M) { return M.ClefWidth + M.KeyWidth + M.TimeWidth; }

void MoveY(TRect& B, int Dy)
{
    B.Top += Dy;
    B.Bottom += Dy;
}

// Right held the width: it becomes the right edge.
void ToRightEdge(TRect& B) { B.Right += B.Left; }

// Whether a row between First and Last (page row indices) is shown.
bool AnyShown(const TCvLayoutPage& Page, int First, int Last)
{
    for (int r = std::max(First, 0); r <= Last && r < Page.RowCount; ++r)
        if (Page.Rows[r]->Flags & lrShown) return true;
    return false;
}

// The clef type in force on the staff of a row in a measure.
int ClefType(const TCvMeasureLayout& M, const TCvLayoutRow& Row)
{
    if (!Row.Staff || !Row.Staff->Part()) return 0;
    const int p = Row.Staff->Part()->Index, s = Row.Staff->Index;
    if (p < 0 || p >= static_cast<int>(M.Parts.size()) || s < 0 || s >= static_cast<int>(M.Parts[p].Staves.size()))
        return 0;
    const TCvCalcItem* clef = M.Parts[p].Staves[s].ClefPlacement;
    return clef && clef->Item ? clef->Item->GetU8(MarkBlock::Value) : 0;
}

// How far a key signature stands below its row's top line for the clef in
// force, with Space the line space; 1/8 units.
int KeyDrop(const TCvMeasureLayout& M, const TCvLayoutRow& Row, int Space)
{
    switch (ClefType(M, Row)) {
    case 2:
    case 6: return Space;
    case 3: return Space / 2;
    case 8:
    case 10: return -Space / 2;
    case 9: return -Space;
    default: return 0;
    }
}

} // namespace

void TCvPageLayouter::PageCoordinates()
{
    auto& rows = FPage->Rows;
    for (int k = 0; k < FPage->SystemCount; ++k) {
        TCvLayoutSystem& system = *FPage->Systems[k];
        if (system.FirstRow < FPage->RowCount && system.FirstRow <= system.LastRow) {
            system.TopLineY = rows[system.FirstRow]->TopLine;
            system.BottomLineY = rows[std::min<int>(system.LastRow, FPage->RowCount - 1)]->BottomLine;
        }
        for (auto& part : system.Parts) {
            if (!part->Part || part->FirstRow > part->LastRow || part->LastRow >= FPage->RowCount) continue;
            part->TopLineY = rows[part->FirstRow]->TopLine;
            part->BottomLineY = rows[part->LastRow]->BottomLine;
        }
        for (int m = 0; m < system.MeasureCount; ++m) {
            TCvMeasureLayout& record = *system.Measures[m];
            record.TopY = system.TopLineY;
            record.BottomY = system.BottomLineY;
        }
    }
    std::vector<TCvCalcItem*> beams;
    for (int k = 0; k < FPage->SystemCount; ++k) {
        TCvLayoutSystem& system = *FPage->Systems[k];
        for (int m = 0; m < system.MeasureCount; ++m) {
            TCvMeasureLayout& record = *system.Measures[m];
            // A piece shown on every page is formatted again for each, so its
            // records are placed afresh.
            FPlacedRecords.insert(&record);
            // Placing a note may move its pitch by an octave line.
            record.TiesCarried = false;
            CvPlaced::TSlurEndNotes notes(record);
            FSlurNotes = &notes;
            for (int e = 0; e < record.CalcCount; ++e) {
                TCvCalcItem& element = record.CalcItems[e];
                if (PlaceElement(system, record, element) && element.Role == prBeam) beams.push_back(&element);
            }
            // Texts free on the page live outside the pool.
            for (const auto& text : record.FreeVoiceTexts()) PlaceElement(system, record, *text);
            SignsClearOfNumbers(record);
            FSlurNotes = nullptr;
        }
    }
    // Stems first, then the beams that join them, then the tuplets over both.
    for (TCvCalcItem* beam : beams) JoinBeam(*beam);
    TupletBrackets();
    FPendingTuplets.clear();
    for (int k = 0; k < FPage->SystemCount; ++k) HairpinsClearOfDynamics(*FPage->Systems[k]);
}

void TCvPageLayouter::HairpinsClearOfDynamics(TCvLayoutSystem& System) const
{
    std::vector<TCvCalcItem*> hairpins, dynamics;
    for (int m = 0; m < System.MeasureCount; ++m) {
        TCvMeasureLayout& record = *System.Measures[m];
        for (int e = 0; e < record.CalcCount && e < static_cast<int>(record.CalcItems.size()); ++e) {
            TCvCalcItem& el = record.CalcItems[e];
            if (el.Role != prItem || !el.Item || el.Item->Kind() != ikDynamic || el.Box.Bottom <= el.Box.Top) continue;
            const int sub = el.Item->GetU8(MarkBlock::Value);
            (sub == 50 || sub == 51 ? hairpins : dynamics).push_back(&el);
        }
    }
    // A dynamic before the hairpin's middle cuts its start, one after it its end.
    const int gap = LineSpace8 / 2;
    for (TCvCalcItem* h : hairpins) {
        TRect& b = h->Box;
        for (const TCvCalcItem* d : dynamics) {
            const TRect& c = d->Box;
            if (d->Row != h->Row || c.Right + gap <= b.Left || b.Right + gap <= c.Left || c.Bottom <= b.Top ||
                b.Bottom <= c.Top)
                continue;
            if (c.Left + c.Right < b.Left + b.Right)
                b.Left = std::max(b.Left, c.Right + gap);
            else
                b.Right = std::min(b.Right, c.Left - gap);
        }
        b.Right = std::max(b.Right, b.Left + 32);
    }
}

// A measure number placed over the key signature of its row (at a system
// start, after the clef) moves up clear of it, and over the notes at its
// place: their heads with the ledger lines down to the staff, stems and
// accidentals. The boxes are the formatter's, so that the passes placing
// the system's marks see the number where it is drawn.
void TCvPageLayouter::NumbersClearOfKeysAndNotes()
{
    const int clearance = LineSpace8 / 4;
    for (int m = 0; m < FSystem->MeasureCount && m < static_cast<int>(FSystem->Measures.size()); ++m) {
        TCvMeasureLayout* record = FSystem->Measures[m];
        if (!record) continue;
        TCvMeasureLayout& M = *record;
        std::vector<const TCvCalcItem*> keys;
        std::vector<TCvCalcItem*> numbers;
        // The notes' ink by row, x on the page, y from the staff's top line.
        std::vector<std::pair<int, TRect>> notes;
        for (int e = 0; e < M.CalcCount && e < static_cast<int>(M.CalcItems.size()); ++e) {
            TCvCalcItem& el = M.CalcItems[e];
            if (!el.Item || el.Flags == pfPageX) continue;
            const int kind = el.Item->Kind();
            if (el.Role == prStem && kind == ikNote) {
                const int left = M.SlotX(CvPlaced::NotePosition(*el.Item)) + el.Box.Left;
                notes.push_back({el.FirstRow, {left, el.Box.Top, left + el.Box.Right, el.Box.Bottom}});
                continue;
            }
            if (el.Role != prItem) continue;
            if (kind == ikKeySignature) keys.push_back(&el);
            if (kind == ikMeasureNumber) numbers.push_back(&el);
            if (kind != ikNote && kind != ikAccidental) continue;
            const int left = M.SlotX(CvPlaced::Position(*el.Item)) + el.Box.Left;
            TRect box{left, el.Box.Top, left + el.Box.Right, el.Box.Bottom};
            // A head over the staff stands on its ledger lines, which reach
            // past it on both sides.
            if (kind == ikNote && box.Bottom < -LineSpace8 / 4) {
                const int p = el.StaffScale ? el.StaffScale : 100;
                const int reach = static_cast<int>(static_cast<int64_t>(16) * S * p / 10000);
                box = {box.Left - reach, box.Top, box.Right + reach, 0};
            }
            notes.push_back({el.FirstRow, box});
        }
        for (TCvCalcItem* n : numbers) {
            const TCvLayoutRow* row = ElementRow(*FSystem, n->FirstRow);
            if (!row) continue;
            const int left = Header(M) + n->Box.Left, right = left + n->Box.Right;
            for (const TCvCalcItem* key : keys) {
                if (key->FirstRow != n->FirstRow) continue;
                const int keyLeft = key->Box.Left +
                    ((key->Flags & pfCancelAtEnd) ? M.Right - M.Left - M.RepeatEndWidth - M.CancelWidth
                                                  : M.BeginWidth + M.ClefWidth);
                if (left >= keyLeft + key->Box.Right || keyLeft >= right) continue;
                const int limit = key->Box.Top + KeyDrop(M, *row, LineSpace8) - LineSpace8 / 4;
                if (n->Box.Bottom > limit) MoveY(n->Box, limit - n->Box.Bottom);
            }
            // Up past each note's ink it meets, until it meets none. The
            // number is drawn a size larger than it is measured (7 points
            // to 6): its ink reaches a sixth of its width further right.
            const int inkLeft = M.Left + left - clearance, inkRight = M.Left + right + (right - left) / 6 + clearance;
            for (bool again = true; again;) {
                again = false;
                for (const auto& [at, b] : notes)
                    if (at == n->FirstRow && b.Left < inkRight && inkLeft < b.Right &&
                        b.Top < n->Box.Bottom + clearance && n->Box.Top < b.Bottom + clearance) {
                        MoveY(n->Box, b.Top - clearance - n->Box.Bottom);
                        again = true;
                    }
            }
        }
    }
}

// A segno or coda on a measure number (at a system's start) moves before
// it, over the clef.
void TCvPageLayouter::SignsClearOfNumbers(TCvMeasureLayout& M) const
{
    std::vector<const TCvCalcItem*> numbers;
    std::vector<TCvCalcItem*> signs;
    for (int e = 0; e < M.CalcCount && e < static_cast<int>(M.CalcItems.size()); ++e) {
        TCvCalcItem& el = M.CalcItems[e];
        if (el.Role != prItem || !el.Item) continue;
        if (el.Item->Kind() == ikMeasureNumber) numbers.push_back(&el);
        const int kind = el.Item->Kind();
        if (kind == ikSegno || kind == ikCoda || kind == ikDaCapo || kind == ikDalSegno) signs.push_back(&el);
    }
    // The number stands right after the signs of a system's start, so the
    // sign goes on past it, over the measure's first notes, at the height
    // the rows were placed for.
    for (TCvCalcItem* s : signs)
        for (const TCvCalcItem* n : numbers) {
            if (n->Row != s->Row || s->Box.Left >= n->Box.Right || n->Box.Left >= s->Box.Right ||
                s->Box.Top >= n->Box.Bottom || n->Box.Top >= s->Box.Bottom)
                continue;
            const int dx = n->Box.Right + LineSpace8 / 4 - s->Box.Left;
            s->Box.Left += dx;
            s->Box.Right += dx;
        }
}

TCvLayoutRow* TCvPageLayouter::ElementRow(const TCvLayoutSystem& System, int FirstRow) const
{
    const int r = System.FirstRow + FirstRow;
    if (FirstRow < 0 || r > System.LastRow || r >= FPage->RowCount) return nullptr;
    return FPage->Rows[r].get();
}

bool TCvPageLayouter::PlaceElement(TCvLayoutSystem& System, TCvMeasureLayout& M, TCvCalcItem& E)
{
    TCvLayoutRow* row = ElementRow(System, E.FirstRow);
    if (!row) return false;
    const int staffY = row->Staff && row->Staff->Tablature() ? row->FirstLine : row->TopLine;
    switch (E.Role) {
    case prBarline: {
        E.Row = row;
        const TCvLayoutRow* last = ElementRow(System, E.LastRow);
        E.Box = {M.Right + E.Box.Left, row->FirstLine, M.Right + E.Box.Right, last ? last->LastLine : row->LastLine};
        E.RowFlags = 0;
        if (!AnyShown(*FPage, row->RowIndex, last ? last->RowIndex : row->RowIndex)) E.RowFlags |= rfHidden;
        break;
    }
    case prStem:
        E.Row = row;
        MoveY(E.Box, staffY);
        if (E.Item) E.Box.Left += M.SlotX(CvPlaced::NotePosition(*E.Item));
        ToRightEdge(E.Box);
        break;
    case prBeam:
        E.Row = row;
        MoveY(E.Box, staffY);
        break;
    case prItem:
        if (E.Item) PlaceItem(System, M, E, *row);
        break;
    default: break;
    }
    KeepOnPage(E);
    return true;
}

void TCvPageLayouter::KeepOnPage(TCvCalcItem& E) const
{
    TRect& b = E.Box;
    if (b.Left < 0) {
        E.Box2.Left -= b.Left;
        E.Box2.Right -= b.Left;
        b.Right -= b.Left;
        b.Left = 0;
    }
    const bool rowRelative = (E.RowFlags & rfRowScaled) != 0;
    if (!rowRelative && b.Top < 0) {
        b.Bottom -= b.Top;
        b.Top = 0;
    }
    // A small overhang stays: only one past a tenth of the box is pulled back.
    const long long width = static_cast<long long>(b.Right) - b.Left;
    if (b.Right - static_cast<long long>(PageWidth8) > width / 10) {
        b.Left -= b.Right - PageWidth8;
        b.Right = PageWidth8;
    }
    const long long height = static_cast<long long>(b.Bottom) - b.Top;
    if (!rowRelative && b.Bottom - static_cast<long long>(PageHeight8) > height / 10) {
        b.Top -= b.Bottom - PageHeight8;
        b.Bottom = PageHeight8;
    }
    E.Flags = 0;
}

void TCvPageLayouter::PlaceItem(TCvLayoutSystem& System, TCvMeasureLayout& M, TCvCalcItem& E, TCvLayoutRow& Row)
{
    TCvItem& item = *E.Item;
    const int kind = item.Kind();
    // A lyric's flag 1 is the formatter's lyric mark, not a page x.
    const bool fixedX = E.Flags == pfPageX && kind != ikLyric;
    const int top = Row.TopLine;
    const int position = CvPlaced::Position(item);
    const int header = Header(M);
    E.Row = &Row;
    auto shiftX = [&](int Dx) {
        if (!fixedX) E.Box.Left += Dx;
    };
    // What most kinds do: down by the top line, right by the slot of the position.
    auto standard = [&] {
        MoveY(E.Box, top);
        shiftX(M.SlotX(position));
        if (!fixedX) ToRightEdge(E.Box);
    };
    switch (kind) {
    case ikAccolade: {
        const TCvLayoutSystemPart* own = Row.SystemPart;
        const int p = own && own->Part ? own->Part->Index : 0;
        int last = p;
        if (!FPartView)
            last = std::clamp<int>(p + item.GetU16(MarkBlock::Length), p, static_cast<int>(System.Parts.size()) - 1);
        const TCvLayoutSystemPart* end =
            last >= 0 && last < static_cast<int>(System.Parts.size()) ? System.Parts[last].get() : own;
        if (!end || !end->Part) end = own;
        shiftX(M.Left);
        ToRightEdge(E.Box);
        E.Box.Top += own ? own->TopLineY : top;
        E.Box.Bottom += end ? end->BottomLineY : Row.BottomLine;
        if (own && end && !AnyShown(*FPage, own->FirstRow, end->LastRow)) E.RowFlags |= rfHidden;
        break;
    }
    case ikClef: {
        // A clef changed inside an earlier measure and repeated at a system
        // start stands with the clefs at the measure's start.
        const TCvMeasure* own = item.GetMeasure();
        const bool inside = position > 0 && own && own->Index == M.Index;
        E.Box.Top += top;
        E.Box.Bottom += Row.BottomLine;
        E.Box2.Top = top;
        E.Box2.Bottom = Row.BottomLine;
        shiftX(inside ? M.SlotX(position) : M.Left + M.BeginWidth);
        ToRightEdge(E.Box);
        break;
    }
    case ikKeySignature: {
        if (E.Flags & pfCancelAtEnd)
            E.Box.Left += M.Right - M.RepeatEndWidth - M.CancelWidth;
        else
            E.Box.Left += M.Left + M.BeginWidth + M.ClefWidth;
        ToRightEdge(E.Box);
        MoveY(E.Box, top + KeyDrop(M, Row, LineSpace8));
        break;
    }
    case ikTimeSignature:
        E.Box.Left += M.Left + M.BeginWidth + M.ClefWidth + M.KeyWidth;
        ToRightEdge(E.Box);
        E.Box.Top += top;
        E.Box.Bottom += Row.BottomLine;
        break;
    case ikNote: {
        const int staffY = Row.Staff && Row.Staff->Tablature() ? Row.FirstLine : top;
        MoveY(E.Box, staffY);
        shiftX(M.SlotX(position));
        ToRightEdge(E.Box);
        break;
    }
    case ikPause: {
        const int length = item.GetI16(PauseBlock::Length);
        const int staffBottom = Row.BottomLine - top;
        // A rest that fills its measure hangs from its line as a whole rest does.
        const bool measureRest = CvPlaced::MeasureRest(M, item);
        const bool hangs = length == 512 || measureRest;
        if ((hangs && (E.Box.Top <= -LineSpace8 || E.Box.Top >= staffBottom + LineSpace8)) ||
            (!hangs && length == 256 && (E.Box.Bottom <= -LineSpace8 || E.Box.Bottom >= staffBottom + LineSpace8)))
            E.RowFlags = rfRestOutside;
        MoveY(E.Box, top);
        if (measureRest && CvPlaced::AloneOnStaff(M, E))
            shiftX(CvPlaced::MeasureRestX(M));
        else
            shiftX(M.SlotX(position));
        ToRightEdge(E.Box);
        break;
    }
    case ikMeasureNumber:
    case ikRehearsal:
        MoveY(E.Box, top);
        shiftX(M.Left + header);
        ToRightEdge(E.Box);
        break;
    case ikSlur: PlaceSlur(M, E, top); break;
    case ikGraceGroup: break;
    case ikGlissando:
    case ikFall: {
        standard();
        // Beside a note kept out of beams: half a line space further up or
        // down, as the mark points.
        const TCvItem* owner = item.Owner() ? item.Owner()->AsItem() : nullptr;
        if (owner && owner->Kind() == ikNote && (static_cast<const TCvNote*>(owner)->LayoutByte & 0x03))
            MoveY(E.Box, item.GetU8(MarkBlock::Value) == 0 ? -LineSpace8 / 2 : LineSpace8 / 2);
        break;
    }
    case ikLyric:
    case ikInscription:
        standard();
        E.Box2 = E.Box;
        if (kind == ikLyric && (item.GetU8(LyricBlock::Byte3) & 1)) {
            const CvPlaced::TLyricPlace place(E);
            const int dash = TextWidth(place.FontName(), place.FontSize, place.FontStyle, "-");
            if (const TCvCalcItem* previous = PreviousSyllable(System, M, E))
                E.Box.Left = (previous->Box.Right + E.Box.Left - dash) / 2;
            else
                E.Box.Left -= dash;
        }
        break;
    case ikInstrumentName: {
        const TCvLayoutSystemPart* part = Row.SystemPart;
        const int height = E.Box.Bottom - E.Box.Top;
        MoveY(E.Box, part ? (part->TopLineY + part->BottomLineY - height) / 2 : top);
        const int s = E.StaffScale ? E.StaffScale : 100;
        const int scale = SDiv();
        if (FScore.Version < 1026 && !FScore.LayoutDone) {
            const auto& offsets = System.Piece ? System.Piece->SystemLeftOffsets : std::vector<int16_t>{};
            if (!offsets.empty())
                item.PutI16(LyricBlock::OffsetX, static_cast<int16_t>(item.GetI16(LyricBlock::OffsetX) - offsets[0]));
        }
        if (item.GetI16(LyricBlock::OffsetX) >= 0) {
            const long long width = static_cast<long long>(E.Box.Right) * 10000 / scale;
            item.PutI16(LyricBlock::OffsetX,
                        static_cast<int16_t>(std::clamp<long long>(-width / s - 64, -0x8000, 0x7FFF)));
        }
        if (!fixedX)
            E.Box.Left = static_cast<int>(M.Left + E.Box.Left +
                                          static_cast<long long>(item.GetI16(LyricBlock::OffsetX)) * S * s / 10000);
        ToRightEdge(E.Box);
        E.Box2 = E.Box;
        break;
    }
    case ikSlantedBars: {
        const int last = System.LastRow;
        if (last < FPage->RowCount) {
            TCvLayoutRow& lastRow = *FPage->Rows[last];
            E.Row = &lastRow;
            if (last + 1 < FPage->RowCount) MoveY(E.Box, (lastRow.BottomLine + FPage->Rows[last + 1]->TopLine) / 2);
        }
        // Its x is the system's left already.
        break;
    }
    case ikMeasureRepeat:
        MoveY(E.Box, top);
        if (item.GetU8(MarkBlock::Flags) & 1)
            shiftX(M.Left + M.PlacedWidth);
        else
            shiftX(M.Left + (header + M.PlacedWidth) / 2);
        ToRightEdge(E.Box);
        break;
    case ikMultiRest: {
        int bar;
        switch (item.GetU16(MarkBlock::Length)) {
        case 2:
        case 4: bar = LineSpace8 / 2; break;
        case 3:
        case 5: bar = 2 * LineSpace8; break;
        case 6:
        case 8: bar = LineSpace8 * 3 / 2; break;
        case 7:
        case 9: bar = 3 * LineSpace8; break;
        default: bar = M.PlacedWidth - 2 * LineSpace8 - header; break;
        }
        const int centre = M.Left + (header + M.PlacedWidth) / 2;
        MoveY(E.Box2, top);
        E.Box2.Left += centre - bar / 2;
        E.Box2.Right = E.Box2.Left + bar;
        MoveY(E.Box, top);
        shiftX(centre);
        ToRightEdge(E.Box);
        break;
    }
    case ikTuplet:
        MoveY(E.Box2, top);
        FPendingTuplets.push_back({&M, &E, &Row});
        break;
    case ikDynamic: {
        const int sub = item.GetU8(MarkBlock::Value);
        if (sub == 50 || sub == 51) {
            MoveY(E.Box, top);
            E.Box2.Top += top;
            if (!fixedX) {
                E.Box.Left += M.SlotX(position);
                E.Box.Right = std::max(M.SlotX(E.Reach), E.Box.Left + 32);
            }
        } else {
            standard();
        }
        break;
    }
    case ikBend:
        MoveY(E.Box, top);
        MoveY(E.Box2, top);
        shiftX(M.SlotX(position));
        if (!fixedX) {
            E.Box2.Left += M.SlotX(position);
            ToRightEdge(E.Box);
            ToRightEdge(E.Box2);
        }
        break;
    case ikDots: // augmentation dots stay relative to their row, as staccato and tenuto
    case ikStaccato:
    case ikTenuto:
    case ikStrum:
        shiftX(M.SlotX(position));
        if (!fixedX) ToRightEdge(E.Box);
        break;
    case ikSegno:
    case ikCoda:
    case ikDaCapo:
    case ikDalSegno: {
        MoveY(E.Box, top);
        if (position <= 0)
            shiftX(M.Left + header);
        else if (position >= M.Length)
            shiftX(M.Right);
        else
            shiftX(M.SlotX(position - 1));
        ToRightEdge(E.Box);
        break;
    }
    case ikBeginRepeat:
    case ikEndRepeat:
    case ikDoubleBar:
    case ikFinalBar:
    case ikHeavyLight: {
        const TCvLayoutRow* last = ElementRow(System, E.LastRow);
        E.Box.Top = Row.FirstLine;
        E.Box.Bottom = last ? last->LastLine : Row.LastLine;
        const int width = E.Box.Right;
        // At the start after signatures, they stand after the begin width
        // the signatures are placed from.
        if (position <= 0)
            shiftX(kind == ikHeavyLight ? M.Left : M.Left + (header > 0 ? M.BeginWidth + header : 0));
        else if (position >= M.Length)
            shiftX(M.Left + M.PlacedWidth - width + (kind >= ikEndRepeat && kind <= ikFinalBar ? 4 : 0));
        else
            shiftX(M.SlotX(position));
        ToRightEdge(E.Box);
        break;
    }
    case ikVolta:
        MoveY(E.Box, Row.FirstLine);
        if (!fixedX) {
            E.Box.Left += M.Left;
            E.Box.Right = M.Right;
        }
        E.Box.Left = std::min(E.Box.Left, E.Box.Right - 64);
        break;
    default:
        if (HasFamily(kind, kfLineMark)) {
            PlaceLine(M, E, top);
            break;
        }
        // Marks measured against the part's first staff in older files keep
        // their place, now measured against their own staff.
        if (FScore.Version < 1027 && !FScore.LayoutDone && Row.SystemPart &&
            Row.SystemPart->FirstRow < FPage->RowCount && Row.RowIndex != Row.SystemPart->FirstRow &&
            (kind == ikTempo || kind == ikSwing || kind == ikArpeggio || kind == ikCornerHook ||
             (kind >= ikTurn && kind <= ikAccent) || kind == ikPedal || kind == ikFingering || kind == ikTechnique ||
             kind == ikBreath || (kind >= ikOpenHat && kind <= ikBow) || kind == ikTremolo || kind == ikChordBracket)) {
            const int first = FPage->Rows[Row.SystemPart->FirstRow]->TopLine;
            const long long rebased =
                item.GetI16(MarkBlock::OffsetY) - static_cast<long long>(top - first) * 100 / SDiv();
            item.PutI16(MarkBlock::OffsetY, static_cast<int16_t>(std::clamp<long long>(rebased, -0x8000, 0x7FFF)));
            MoveY(E.Box, first - top);
        }
        // A mark the formatter set at its note stays relative to its row.
        if (E.RowFlags & rfRowScaled) {
            shiftX(M.SlotX(position));
            if (!fixedX) ToRightEdge(E.Box);
            break;
        }
        // A fermata over a measure rest drawn centred stands over that rest.
        if (kind == ikFermata && position == 0)
            for (int k = 0; k < M.CalcCount; ++k) {
                const TCvCalcItem& rest = M.CalcItems[k];
                if (rest.Role == prItem && rest.Item && rest.Item->Kind() == ikPause && rest.FirstRow == E.FirstRow &&
                    rest.Item->GetU8(PauseBlock::VoiceKey) == item.GetU8(MarkBlock::VoiceKey) &&
                    CvPlaced::MeasureRest(M, *rest.Item) && CvPlaced::AloneOnStaff(M, rest)) {
                    shiftX(CvPlaced::MeasureRestX(M) - M.SlotX(position));
                    break;
                }
            }
        standard();
        break;
    }
}

CvPlaced::TSlurEndNotes* TCvPageLayouter::RecordNotes(const TCvMeasureLayout& M) const
{
    return FSlurNotes && &FSlurNotes->Record() == &M ? FSlurNotes : nullptr;
}

void TCvPageLayouter::PlaceSlur(TCvMeasureLayout& M, TCvCalcItem& E, int Top)
{
    TCvItem& item = *E.Item;
    MoveY(E.Box2, Top);
    CvPlaced::SlurEndsX(M, E, E.Box2.Left, E.Box2.Right, RecordNotes(M));
    if (E.Flags != pfPageX && E.Flags != pfShapedTie && E.Flags != pfShapedTieEnd) {
        GraceSlurEnds(M, E);
        OtherStaffEnd(M, E);
    }
    E.Box2.Right = std::max(E.Box2.Right, E.Box2.Left + 32);
    const int length = E.Box2.Right - E.Box2.Left;
    constexpr size_t Controls[4] = {12, 14, 16, 18};
    // The control words hold eighths at scale 100, as the painter and the
    // handle drags read them: the default shape is taken from the length at 100.
    const int scale = SDiv();
    if (const auto arch = FSlurArches.find(&item); arch != FSlurArches.end()) {
        for (int k = 0; k < 4; ++k) item.PutI16(Controls[k], static_cast<int16_t>(arch->second[k]));
        E.Extra = static_cast<uint16_t>(std::clamp(length, 0, 0xFFFF));
    } else if (item.GetI16(Controls[0]) == 0 && item.GetI16(Controls[1]) == 0 && item.GetI16(Controls[2]) == 0 &&
               item.GetI16(Controls[3]) == 0) {
        int controls[4];
        CvPlaced::DefaultSlurControls(static_cast<int>(int64_t{length} * 100 / scale), item.GetU8(LigaBlock::Flags) & 1,
                                      controls);
        for (int k = 0; k < 4; ++k) item.PutI16(Controls[k], static_cast<int16_t>(controls[k]));
        E.Extra = static_cast<uint16_t>(std::clamp(length, 0, 0xFFFF));
    }
    // A piece over a system break has an arch of its own.
    auto control = [&](int K) {
        return static_cast<int>(std::lround(CvPlaced::SlurControl(E, Controls[K]) * scale / 100.0));
    };
    const TPoint points[4] = {
        {E.Box2.Left, E.Box2.Top},
        {E.Box2.Right, E.Box2.Bottom},
        {E.Box2.Left + control(0), E.Box2.Top + control(1)},
        {E.Box2.Right + control(2), E.Box2.Bottom + control(3)},
    };
    E.Box = {points[0].X, points[0].Y, points[0].X, points[0].Y};
    for (const TPoint& p : points) {
        E.Box.Left = std::min(E.Box.Left, p.X);
        E.Box.Top = std::min(E.Box.Top, p.Y);
        E.Box.Right = std::max(E.Box.Right, p.X);
        E.Box.Bottom = std::max(E.Box.Bottom, p.Y);
    }
}

void TCvPageLayouter::SlursClearOfNotes()
{
    const TCvLayoutSystem& system = *FSystem;
    const int count = std::min<int>(system.MeasureCount, static_cast<int>(system.Measures.size()));
    auto graceNote = [](const TCvItem& Note) {
        const TCvItem* group = Note.Owner() ? Note.Owner()->AsItem() : nullptr;
        return group && group->Kind() == ikGraceGroup;
    };
    // What a slur arches over: the heads, stems and accidentals of the
    // system's notes, in the formatter's frame (x on the page, y from the
    // staff's top line), with the x of their note's slot.
    struct TUnder {
        int Row, Slot;
        TRect Box;
        bool Head, Accidental;
    };
    std::vector<TUnder> under;
    struct TSlur {
        const TCvMeasureLayout* M;
        TCvCalcItem* E;
    };
    std::vector<TSlur> slurs;
    for (int m = 0; m < count; ++m) {
        const TCvMeasureLayout* record = system.Measures[m];
        if (!record) continue;
        for (int e = 0; e < record->CalcCount && e < static_cast<int>(record->CalcItems.size()); ++e) {
            TCvCalcItem& el = record->CalcItems[e];
            if (!el.Item) continue;
            const int kind = el.Item->Kind();
            if (kind == ikSlur) {
                if (el.Role == prItem) slurs.push_back({record, &el});
                continue;
            }
            const TCvItem* note = kind == ikNote           ? el.Item
                : kind == ikAccidental && el.Item->Owner() ? el.Item->Owner()->AsItem()
                                                           : nullptr;
            if (el.Flags == pfPageX || !note || note->Kind() != ikNote || graceNote(*note)) continue;
            if (el.Role != prItem && !(kind == ikNote && el.Role == prStem)) continue;
            const int slot = record->SlotX(CvPlaced::NotePosition(*note));
            const int left =
                el.Role == prStem ? slot + el.Box.Left : record->SlotX(CvPlaced::Position(*el.Item)) + el.Box.Left;
            if (el.Box.Right <= 0 || el.Box.Bottom <= el.Box.Top) continue;
            // A stem's flag reaches a head's width to its right.
            const bool flag = el.Role == prStem && static_cast<const TCvNote*>(note)->BeamGroup == 0 &&
                note->GetU16(NoteBlock::Length) < 256;
            const int width = el.Box.Right + (flag ? LineSpace8 * (el.StaffScale ? el.StaffScale : 100) / 100 : 0);
            under.push_back({el.FirstRow,
                             slot,
                             {left, el.Box.Top, left + width, el.Box.Bottom},
                             kind == ikNote && el.Role == prItem,
                             kind == ikAccidental});
        }
    }
    // The boxes by row, each row's by left edge, so that a slur visits only
    // those of its row that reach between its ends; they are then taken in
    // the order gathered, as the arch's passes expect them.
    std::vector<size_t> byRow(under.size());
    for (size_t k = 0; k < byRow.size(); ++k) byRow[k] = k;
    std::sort(byRow.begin(), byRow.end(), [&](size_t A, size_t B) {
        return under[A].Row != under[B].Row          ? under[A].Row < under[B].Row
            : under[A].Box.Left != under[B].Box.Left ? under[A].Box.Left < under[B].Box.Left
                                                     : A < B;
    });
    std::map<int, std::pair<size_t, int>> rows; // row -> first of byRow, widest box
    for (size_t k = 0; k < byRow.size(); ++k) {
        const TUnder& u = under[byRow[k]];
        auto [at, added] = rows.try_emplace(u.Row, k, 0);
        at->second.second = std::max(at->second.second, u.Box.Right - u.Box.Left);
    }
    std::vector<size_t> near;
    // The boxes of Row that reach into (Left, Right), in the order gathered.
    auto reaching = [&](int Row, int Left, int Right) {
        near.clear();
        const auto found = rows.find(Row);
        if (found == rows.end()) return;
        const size_t first = found->second.first;
        const int widest = found->second.second;
        size_t k = first;
        {
            // The first box whose left edge could still reach past Left.
            size_t count = byRow.size() - first;
            while (count > 0) {
                const size_t half = count / 2;
                const TUnder& u = under[byRow[k + half]];
                if (u.Row == Row && u.Box.Left <= Left - widest) {
                    k += half + 1;
                    count -= half + 1;
                } else {
                    count = half;
                }
            }
        }
        for (; k < byRow.size() && under[byRow[k]].Row == Row && under[byRow[k]].Box.Left < Right; ++k)
            if (under[byRow[k]].Box.Right > Left) near.push_back(byRow[k]);
        std::sort(near.begin(), near.end());
    };
    // The notes of the record a slur ends in, gathered once per record.
    std::optional<CvPlaced::TSlurEndNotes> endNotes;
    for (const TSlur& s : slurs) {
        TCvCalcItem& E = *s.E;
        const TCvItem& item = *E.Item;
        // The slur's own placement, or a piece of it on a later system.
        const bool own = item.Placement() == &E;
        // A slur past its measure has its ends once the system's spanners are placed.
        if (E.Flags != pfPageX && (!own || E.Reach >= s.M->Length)) continue;
        const TCvItem* start = item.Owner() ? item.Owner()->AsItem() : nullptr;
        if ((item.GetU8(LigaBlock::Flags) & (lfTie | 0x0C)) || !start || start->Kind() != ikNote || graceNote(*start) ||
            E.Flags == pfShapedTie || E.Flags == pfShapedTieEnd)
            continue;
        const TCvLayoutRow* row = ElementRow(system, E.FirstRow);
        if (!row || (row->Staff && row->Staff->Tablature())) continue;
        int left = E.Box2.Left, right = E.Box2.Right;
        if (!endNotes || &endNotes->Record() != s.M) endNotes.emplace(*s.M);
        CvPlaced::SlurEndsX(*s.M, E, left, right, &*endNotes);
        right = std::max(right, left + 32);
        reaching(E.FirstRow, left, right);
        const bool below = (item.GetU8(LigaBlock::Flags) & lfStemUp) != 0;
        // The end stands over (under) the accidentals of its note, which lie
        // left of the head where the curve comes in, by at most a space from
        // the heads (the arch clears the rest); a piece of a later system
        // that begins just before them starts clear of them.
        const int size = E.StaffScale ? E.StaffScale : 100;
        const int space = LineSpace8 * size / 100;
        // Only an end at its note's heads, on their staff.
        const bool ownStaff = (item.GetU8(LigaBlock::EndVoiceKey) >> 4) == (start->GetU8(NoteBlock::VoiceKey) >> 4);
        auto atEnd = [&](const TUnder& U) {
            return ownStaff && U.Row == E.FirstRow && std::abs(U.Slot - right) <= space / 2 && U.Box.Left < right &&
                U.Box.Right > left;
        };
        int heads = below ? INT_MIN : INT_MAX;
        for (const size_t k : near)
            if (const TUnder& u = under[k]; u.Head && atEnd(u))
                heads = below ? std::max(heads, u.Box.Bottom) : std::min(heads, u.Box.Top);
        std::vector<TRect> accidentals;
        for (const size_t k : near) {
            const TUnder& u = under[k];
            if (!u.Accidental || !atEnd(u) || heads == INT_MIN || heads == INT_MAX ||
                std::abs(E.Box2.Bottom - heads) > space * 3 / 2)
                continue;
            accidentals.push_back(u.Box);
            E.Box2.Bottom = below ? std::max(E.Box2.Bottom, std::min(u.Box.Bottom - space / 4, heads + space))
                                  : std::min(E.Box2.Bottom, std::max(u.Box.Top + space / 4, heads - space));
            if (!own && left > u.Box.Left - 2 * space)
                E.Box2.Top = below ? std::max(E.Box2.Top, u.Box.Bottom + space / 4)
                                   : std::min(E.Box2.Top, u.Box.Top - space / 4);
        }
        int controls[4];
        const int16_t* piece = E.PieceShape();
        if (piece) {
            // A piece over a system break arches on its own.
            std::copy(piece, piece + 4, controls);
            if (own) FSlurArches.erase(&item);
        } else if (own) {
            // Only the layout's own shape is raised: control words of 0, or
            // the default shape of this length as an earlier layout stored it.
            FSlurArches.erase(&item);
            int stored[4];
            CvPlaced::DefaultSlurControls(static_cast<int>(int64_t{right - left} * 100 / SDiv()), below, controls);
            for (int k = 0; k < 4; ++k) stored[k] = item.GetI16(LigaBlock::Control1X + 2 * k);
            if (std::any_of(stored, stored + 4, [](int C) { return C != 0; }) &&
                !std::equal(stored, stored + 4, controls))
                continue;
        } else {
            // The pieces share the slur's control words: a piece raises them further.
            const auto found = FSlurArches.find(&item);
            if (found == FSlurArches.end()) continue;
            std::copy(found->second.begin(), found->second.end(), controls);
        }
        // The notes at either end carry the slur; those between are in its way.
        std::vector<TRect> obstacles;
        for (const size_t k : near)
            if (const TUnder& u = under[k]; std::abs(u.Slot - left) > space / 2 && std::abs(u.Slot - right) > space / 2)
                obstacles.push_back(u.Box);
        obstacles.insert(obstacles.end(), accidentals.begin(), accidentals.end());
        int raised[4] = {controls[0], controls[1], controls[2], controls[3]};
        const bool moved =
            CvPlaced::ClearSlurControls({left, E.Box2.Top}, {right, E.Box2.Bottom}, below, SDiv(), obstacles,
                                        std::max(space * 3 / 8, 8), 8 * space, own || piece, raised);
        if (piece) {
            if (moved) E.SetPieceShape(raised);
            continue;
        }
        if (!own && !moved) continue;
        FSlurArches[&item] = {raised[0], raised[1], raised[2], raised[3]};
    }
}

void TCvPageLayouter::OtherStaffEnd(const TCvMeasureLayout& M, TCvCalcItem& E) const
{
    // A slur to a note of another staff of its part, in its measure: the end
    // the formatter gave on the start's staff by that staff's clef goes to
    // the end's staff, read by its own clef.
    const TCvItem& slur = *E.Item;
    const TCvItem* start = slur.Owner() ? slur.Owner()->AsItem() : nullptr;
    const TCvMeasure* measure = start ? start->GetMeasure() : nullptr;
    const TCvPart* part = measure ? measure->Part() : nullptr;
    if (!part || start->Kind() != ikNote || (slur.GetU8(LigaBlock::Flags) & lfTie) || E.Reach >= M.Length || !M.System)
        return;
    const int from = start->GetU8(NoteBlock::VoiceKey) >> 4, to = slur.GetU8(LigaBlock::EndVoiceKey) >> 4;
    if (from == to || to >= part->StaffCount()) return;
    const TCvLayoutRow* own = ElementRow(*M.System, E.FirstRow);
    const TCvStaff* staff = part->GetStaff(to);
    const TCvLayoutRow* other = nullptr;
    for (int r = M.System->FirstRow; r <= M.System->LastRow && r < FPage->RowCount; ++r)
        if (FPage->Rows[r]->Staff == staff) other = FPage->Rows[r].get();
    if (!own || !other || other == own || other->LineSpace == 0 || (staff && staff->Tablature())) return;
    const int tick = std::max<int>(E.Reach, 0);
    // Only where a note of the end's staff begins at the end and none of the start's.
    bool there = false;
    for (int k = 0; k < M.CalcCount && k < static_cast<int>(M.CalcItems.size()); ++k) {
        const TCvCalcItem& e = M.CalcItems[k];
        if (e.Role != prItem || !e.Item || e.Item->Kind() != ikNote || e.Item->GetMeasure() != measure ||
            CvPlaced::NotePosition(*e.Item) != tick)
            continue;
        const int at = e.Item->GetU8(NoteBlock::VoiceKey) >> 4;
        if (at == from) return;
        there = there || at == to;
    }
    if (!there) return;
    const int steps =
        CvPlaced::ClefOffsetAt(M, part->Index, to, tick) - CvPlaced::ClefOffsetAt(M, part->Index, from, tick);
    E.Box2.Bottom += other->TopLine - own->TopLine + steps * other->LineSpace / 2;
}

void TCvPageLayouter::GraceSlurEnds(const TCvMeasureLayout& M, TCvCalcItem& E) const
{
    const TCvItem& slur = *E.Item;
    const TCvItem* grace = slur.Owner() ? slur.Owner()->AsItem() : nullptr;
    const TCvItem* group = grace && grace->Owner() ? grace->Owner()->AsItem() : nullptr;
    if (!group || group->Kind() != ikGraceGroup || grace->Kind() != ikNote) return;
    const int at = CvPlaced::NotePosition(*grace);
    // A grace note's slur of no extent ends on the main note.
    if (slur.GetU16(LigaBlock::Extent) != 0) {
        CvPlaced::TSlurEndNotes* notes = RecordNotes(M);
        if ((notes ? notes->EndTick(slur, E.Reach) : CvPlaced::SlurEndTick(M, slur, E.Reach)) != at) return;
    }
    // Both heads are placed before their slur; a box left of the measure is not placed yet.
    auto placed = [&](const TCvCalcItem* H) {
        return H && H->Role == prItem && H->Box.Left >= M.Left && H->Box.Right > H->Box.Left;
    };
    const TCvCalcItem* from = grace->Placement();
    if (!placed(from)) return;
    const TCvCalcItem* to = nullptr;
    for (int k = 0; k < M.CalcCount && k < static_cast<int>(M.CalcItems.size()); ++k) {
        const TCvCalcItem& e = M.CalcItems[k];
        if (!e.Item || e.Item->Kind() != ikNote || e.FirstRow != E.FirstRow || !placed(&e)) continue;
        const TCvItem* owner = e.Item->Owner() ? e.Item->Owner()->AsItem() : nullptr;
        if ((owner && owner->Kind() == ikGraceGroup) || CvPlaced::NotePosition(*e.Item) != at ||
            e.Box.Left < from->Box.Right)
            continue;
        const int middle = (from->Box.Top + from->Box.Bottom) / 2;
        if (!to ||
            std::abs((e.Box.Top + e.Box.Bottom) / 2 - middle) < std::abs((to->Box.Top + to->Box.Bottom) / 2 - middle))
            to = &e;
    }
    if (!to) return;
    // From the grace head's middle to the main head's, a little outside both
    // on the slur's side.
    const bool below = (slur.GetU8(LigaBlock::Flags) & 1) != 0;
    const int gap = LineSpace8 / 4;
    E.Box2 = {(from->Box.Left + from->Box.Right) / 2, below ? from->Box.Bottom + gap : from->Box.Top - gap,
              (to->Box.Left * 3 + to->Box.Right) / 4, below ? to->Box.Bottom + gap : to->Box.Top - gap};
}

void TCvPageLayouter::PlaceLine(TCvMeasureLayout& M, TCvCalcItem& E, int Top)
{
    TCvItem& item = *E.Item;
    const int kind = item.Kind();
    MoveY(E.Box, Top);
    E.Box2.Top += Top;
    if (E.Flags != pfPageX) {
        E.Box.Left += M.SlotX(CvPlaced::Position(item));
        E.Box.Right = M.SlotX(E.Reach);
    }
    if (kind != ikStringNumber && kind != ikBarre && kind != ikHarmonic) return;
    // The line of the previous element of the same kind and voice ends before this one.
    const TCvLayoutSystemPart* part = E.Row ? E.Row->SystemPart : nullptr;
    const int partIndex = part && part->Part ? part->Part->Index : 0;
    const long long key = (static_cast<long long>(partIndex) << 16) | kind << 8 | item.GetU8(MarkBlock::VoiceKey);
    TCvCalcItem*& previous = FLastLines[key];
    if (previous && previous->Item && previous->Item->Kind() == kind) {
        const int cut = kind == ikHarmonic ? E.Box.Left : E.Box.Left - 8;
        if (previous->Box.Right > cut) previous->Box.Right = std::max(cut, previous->Box.Left);
    }
    previous = &E;
}

const TCvCalcItem* TCvPageLayouter::PreviousSyllable(const TCvLayoutSystem& System, const TCvMeasureLayout& M,
                                                     const TCvCalcItem& E) const
{
    const CvPlaced::TLyricPlace self(E);
    int at = -1;
    for (int m = 0; m < System.MeasureCount; ++m)
        if (System.Measures[m] == &M) at = m;
    for (int m = at; m >= 0; --m) {
        const TCvMeasureLayout& record = *System.Measures[m];
        for (auto k = record.Lyrics.rbegin(); k != record.Lyrics.rend(); ++k) {
            const TCvCalcItem* candidate = *k;
            if (candidate == &E) continue;
            const CvPlaced::TLyricPlace place(*candidate);
            if (place.Before(self) && place.VoiceKey == self.VoiceKey) return candidate;
        }
    }
    return nullptr;
}

int TCvPageLayouter::ScaledStem() const
{
    return static_cast<int>(std::clamp<long long>(
        (static_cast<long long>(FScore.StemLength()) * 8 + FScore.OffsetStem()) * S / 100, -0x100000, 0x100000));
}

namespace {

// Whether Lower is the mark of Upper's tuplet on the next staff: a voice
// placed in two staves holds a mark over the group's time on each.
bool TwinTuplets(const TCvItem& Upper, const TCvItem& Lower)
{
    const TCvMeasure* m = Upper.GetMeasure();
    const int a = Upper.GetU8(MarkBlock::VoiceKey), b = Lower.GetU8(MarkBlock::VoiceKey);
    if (!m || Lower.GetMeasure() != m || b / 16 != a / 16 + 1 || !m->Part() ||
        Upper.GetU16(MarkBlock::Position) != Lower.GetU16(MarkBlock::Position) ||
        Upper.GetU8(MarkBlock::Value) != Lower.GetU8(MarkBlock::Value) ||
        Upper.GetU16(MarkBlock::Length) != Lower.GetU16(MarkBlock::Length))
        return false;
    const TCvStaff* upper = m->Part()->GetStaff(a / 16);
    const TCvStaff* lower = m->Part()->GetStaff(b / 16);
    const TCvVoice* voice = upper && lower ? upper->GetVoice(a & 15) : nullptr;
    return voice && voice->SecondStaff() == lower && lower->GetVoice(b & 15) == voice;
}

} // namespace

// A tuplet of a voice placed in two staves is drawn once, from its members
// on both: by the beam of stems that meet between the staves, from the staff
// on the far side of it; over or under the beam of stems all one way, from
// the staff on that side. The other mark draws nothing.
void TCvPageLayouter::TupletBrackets()
{
    std::unordered_set<const TCvCalcItem*> placed;
    for (size_t i = 0; i < FPendingTuplets.size(); ++i) {
        const TPendingTuplet& t = FPendingTuplets[i];
        if (placed.count(t.E)) continue;
        const TPendingTuplet* upper = &t;
        const TPendingTuplet* lower = nullptr;
        // The marks of a record are pending side by side.
        for (size_t j = i + 1; j < FPendingTuplets.size() && FPendingTuplets[j].M == t.M && !lower; ++j) {
            const TPendingTuplet& u = FPendingTuplets[j];
            if (placed.count(u.E)) continue;
            if (TwinTuplets(*t.E->Item, *u.E->Item))
                lower = &u;
            else if (TwinTuplets(*u.E->Item, *t.E->Item))
                upper = &u, lower = &t;
        }
        // Which way the members' stems go.
        bool down = false, up = false;
        if (lower) {
            const TCvItem& mark = *t.E->Item;
            const int from = mark.GetU16(MarkBlock::Position);
            const int to = from + CvRoutins::TupletSpan(mark.GetU8(MarkBlock::Value), mark.GetU16(MarkBlock::Length));
            const int keys[2] = {upper->E->Item->GetU8(MarkBlock::VoiceKey),
                                 lower->E->Item->GetU8(MarkBlock::VoiceKey)};
            for (const TCvItem* item : mark.GetMeasure()->Items()) {
                if (item->Kind() != ikNote) continue;
                const int key = item->GetU8(NoteBlock::VoiceKey), at = item->GetU16(NoteBlock::Position);
                if ((key != keys[0] && key != keys[1]) || at < from || at >= to) continue;
                const bool stemDown = (item->GetU8(NoteBlock::Flags) & nfStemDown) != 0;
                down = down || stemDown, up = up || !stemDown;
            }
        }
        // The mark whose side faces the beam: stems meeting between the
        // staves take the upper mark's bracket under the beam or the lower
        // one's over it; stems all up the upper one's over it, all down the
        // lower one's under it. Marks facing away keep a bracket each.
        auto under = [](const TPendingTuplet* T) { return (T->E->Item->GetU8(MarkBlock::Flags) & 0x10) != 0; };
        const TPendingTuplet* shown = nullptr;
        if (lower && down && up)
            shown = under(upper) ? upper : !under(lower) ? lower : nullptr;
        else if (lower && up)
            shown = !under(upper) ? upper : nullptr;
        else if (lower && down)
            shown = under(lower) ? lower : nullptr;
        if (!shown) {
            TupletBracket(*t.M, *t.E, *t.Row);
            continue;
        }
        const TPendingTuplet* hidden = shown == upper ? lower : upper;
        placed.insert(hidden->E);
        placed.insert(shown->E);
        TupletBracket(*shown->M, *shown->E, *shown->Row, hidden->E);
        const TRect& at = shown->E->Box2;
        hidden->E->Box2 = hidden->E->Box = TRect{at.Left, at.Top, at.Left, at.Top};
    }
}

void TCvPageLayouter::TupletBracket(TCvMeasureLayout& M, TCvCalcItem& E, const TCvLayoutRow& Row,
                                    const TCvCalcItem* Twin)
{
    const int stem = ScaledStem();
    // The members stand placed, stems at their beams; staccato and the like
    // stand relative to their row's top line (the twin's members to theirs).
    E.Box2 = CvPlaced::TupletBracketEnds(
        M, E, Row.TopLine, Row.BottomLine, LineSpace8, stem,
        [&](const TCvCalcItem& e) {
            TRect b = e.Box;
            const TCvLayoutRow& row = e.FirstRow != E.FirstRow && e.Row ? *e.Row : Row;
            if (e.RowFlags & rfRowScaled) MoveY(b, row.TopLine);
            return b;
        },
        Twin);
    E.Box = CvPlaced::TupletBox(E.Box2, (E.Item->GetU8(MarkBlock::Flags) & 0x10) != 0);
}

void TCvPageLayouter::JoinBeam(TCvCalcItem& Beam)
{
    auto& stems = Beam.Refs();
    if (stems.size() < 2) return;
    for (const TCvCalcItem* stem : stems)
        if (!stem->Item || !FPlacedRecords.count(stem->Layout)) return;
    auto down = [](const TCvCalcItem* Stem) { return (Stem->Item->GetU8(NoteBlock::Flags) & nfStemDown) != 0; };
    auto endOf = [&](const TCvCalcItem* Stem) { return down(Stem) ? Stem->Box.Bottom : Stem->Box.Top; };
    if (std::any_of(stems.begin(), stems.end(), [&](const TCvCalcItem* Stem) { return Stem->Row != stems[0]->Row; })) {
        // The formatter gathers the stems staff by staff; the beam joins them
        // in the order they stand, measure by measure.
        std::stable_sort(Beam.EditRefs().begin(), Beam.EditRefs().end(),
                         [](const TCvCalcItem* A, const TCvCalcItem* B) {
                             return std::pair(A->Layout->Index, A->Box.Left) < std::pair(B->Layout->Index, B->Box.Left);
                         });
        BeamAcrossRows(Beam);
        return;
    }
    if (stems.size() < 3) return;
    const TCvCalcItem& first = *stems.front();
    const TCvCalcItem& last = *stems.back();
    const int x1 = first.Box.Left, x2 = last.Box.Right;
    const int y1 = endOf(&first), y2 = endOf(&last);
    const double slope = x1 == x2 ? 1.0 : double(y1 - y2) / (x2 - x1);
    for (size_t k = 1; k + 1 < stems.size(); ++k) {
        TCvCalcItem& stem = *stems[k];
        const int y = y1 - Rnd((stem.Box.Left - x1) * slope);
        if (down(&stem))
            stem.Box.Bottom = y;
        else
            stem.Box.Top = y;
    }
}

// A beam whose stems stand on two staff rows (a voice placed in two staves)
// runs level where the rows stand now: between them when the upper row's
// stems point down and the lower row's up, the band's middle halfway between
// the nearest heads; else a least stem beyond the farthest head on the
// stems' side. Every stem ends at the band's edge on its own side.
void TCvPageLayouter::BeamAcrossRows(TCvCalcItem& Beam)
{
    auto& stems = Beam.Refs();
    auto down = [](const TCvCalcItem* Stem) { return (Stem->Item->GetU8(NoteBlock::Flags) & nfStemDown) != 0; };
    // The head end of a stem: its top when it points down, its bottom when up.
    auto head = [&](const TCvCalcItem* Stem) { return down(Stem) ? Stem->Box.Top : Stem->Box.Bottom; };
    const int thickness = std::max(1, 24 * S / 100);
    // A beam pitch longer for each beam past the second of the group's most beamed note.
    int beams = 0;
    for (const TCvCalcItem* s : stems) beams = std::max(beams, CvRhythm::BeamCount(CvRhythm::Notated(*s->Item)));
    const int stem = static_cast<int>(std::clamp<long long>(
        (static_cast<long long>(FScore.StemLength() + CvRhythm::StemExtension(beams, CvRhythm::BeamPitch)) * 8 +
         FScore.OffsetStem()) *
            S / 100,
        0, 0x100000));
    int downHeads = INT_MIN, upHeads = INT_MAX; // the lowest head of down stems, the highest of up stems
    for (const TCvCalcItem* s : stems) {
        if (down(s))
            downHeads = std::max(downHeads, head(s));
        else
            upHeads = std::min(upHeads, head(s));
    }
    int middle;
    if (downHeads != INT_MIN && upHeads != INT_MAX && downHeads < upHeads)
        middle = downHeads + (upHeads - downHeads) / 2;
    else if (upHeads == INT_MAX || (downHeads != INT_MIN && upHeads <= downHeads && down(stems.front())))
        middle = downHeads + stem - thickness / 2;
    else
        middle = upHeads - stem + thickness / 2;
    for (TCvCalcItem* s : stems) {
        if (down(s))
            s->Box.Bottom = std::max(s->Box.Top, middle + thickness / 2);
        else
            s->Box.Top = std::min(s->Box.Bottom, middle - (thickness - thickness / 2));
    }
}
