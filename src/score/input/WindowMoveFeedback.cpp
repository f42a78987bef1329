/*
 * Ties each dragged element to its anchor in the score with dotted arrows, and works out that
 * anchor along the way. DrawMoveFeedback collects the selection, updates the drag offsets when
 * asked, and runs one TAnchorLinker per item element. The linker holds the element's dragged
 * client rectangle M, finds an anchor rectangle in the measure layout, and lets Link join the two
 * through LinkPoints. For kinds that can change their anchor, Reanchor first writes
 * FAnchorMeasureRec and FAnchorTime in the window, and the later steps read them back, so that
 * order matters. The same path runs without a canvas, which then only sets the anchor.
 */
#include "platform/Canvas.h"
#include "platform/Exception.h"
#include "score/input/MeasureRecord.h"
#include "score/input/MoveLinks.h"
#include "score/model/Item.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/Staff.h"
#include "score/render/Nearest.h"
#include "score/render/PageDrawing.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using CvRender::Nearest;

// Link geometry ----------------------------------------------------------------------------

void CvMoveLinks::LinkPoints(const TRect& M, const TRect& A, bool FromLeft, TPoint& P, TPoint& Q)
{
    // The vertical gap is tested before the horizontal one. Q lies on A's left edge in each case,
    // so callers move A.Left to the wanted x before linking. With M = (10,10,30,20), A =
    // (50,40,90,60) and FromLeft false, P is (20,20) and Q is (50,40).
    const int x = FromLeft ? M.Left : (M.Left + M.Right) / 2;
    const int my = (M.Top + M.Bottom) / 2, ay = (A.Top + A.Bottom) / 2;
    if (A.Bottom < M.Top) {
        P = {x, M.Top};
        Q = {A.Left, A.Bottom};
    } else if (A.Top > M.Bottom) {
        P = {x, M.Bottom};
        Q = {A.Left, A.Top};
    } else if (A.Left < M.Left) {
        P = {M.Left, my};
        Q = {A.Left, ay};
    } else if (A.Left > M.Right) {
        P = {M.Right, my};
        Q = {A.Left, ay};
    } else {
        // Reached when the rectangles overlap or touch vertically and A's left edge lies within
        // M's width.
        P = {x, M.Bottom};
        Q = {A.Left, ay};
    }
}

// Searches in the layout ---------------------------------------------------------------------

namespace {

// Takes the smaller of the stored count and the array size, so that loops over it cannot index
// past CalcItems.
int ElementCount(const TCvMeasureLayout& R) { return std::min<int>(R.CalcCount, static_cast<int>(R.CalcItems.size())); }

bool IsNoteElement(const TCvCalcItem* E) { return E && E->Role == prItem && E->Item && E->Item->Kind() == ikNote; }

} // namespace

// Matches by item identity, not by content, and returns the first hit. The result points at the
// record's own entry, so it is only good while that layout stands.
PCvCalcItem CvMoveLinks::FindPlacedElement(const TCvMeasureLayout& Record, const TCvItem* Item)
{
    if (!Item) return nullptr;
    for (int i = 0, n = ElementCount(Record); i < n; ++i) {
        TCvCalcItem* e = &Record.CalcItems[i];
        if (e->Role == prItem && e->Item == Item) return e;
    }
    return nullptr;
}

// Works in two passes. The first takes the earliest note of the part at Time whose voice key
// agrees in the upper four bits; the second may move on to a later note, but only one with the
// whole key equal. With VoiceKey 0x21, a note keyed 0x23 can be found first, yet only notes keyed
// 0x21 can replace it.
PCvCalcItem CvMoveLinks::FindChordNoteElement(const TCvMeasureLayout& Record, const TCvPart* Part, int VoiceKey,
                                              int Time)
{
    const int n = ElementCount(Record);
    int i = 0;
    PCvCalcItem result = nullptr;
    for (; i < n && !result; ++i) {
        TCvCalcItem* e = &Record.CalcItems[i];
        if (!IsNoteElement(e)) continue;
        const TCvItem& note = *e->Item;
        const TCvMeasure* measure = note.GetMeasure();
        if (measure && measure->Part() == Part && (note.GetU8(NoteBlock::VoiceKey) >> 4) == (VoiceKey >> 4) &&
            note.GetU16(NoteBlock::Position) == Time)
            result = e;
    }
    // Further stem-down notes of the voice at that time stand for the chord.
    for (; result && i < n; ++i) {
        // The index goes on from the first pass, which stopped one past its match. Notes with
        // other keys are skipped, while the first note of this key that is not stem-down or stands
        // at another time ends the search.
        TCvCalcItem* e = &Record.CalcItems[i];
        if (!IsNoteElement(e) || e->Item->GetU8(NoteBlock::VoiceKey) != VoiceKey) continue;
        const TCvItem& note = *e->Item;
        if (!(note.GetU8(NoteBlock::Flags) & nfStemDown) || note.GetU16(NoteBlock::Position) != Time) break;
        result = e;
    }
    return result;
}

// Finds the measure that holds tick T, counted from the start of the piece, searching from R
// onwards, and gives the tick inside it. For a measure starting at 1920 with length 960, T = 2000
// gives Tick 80, while T = 2880 already belongs to the next one.
TCvMeasureLayout* CvMoveLinks::LocateTickInPiece(const TCvPiece& Piece, int64_t T, const TCvMeasureLayout& R, int& Tick)
{
    const int count = std::min<int>(Piece.MeasureCount, static_cast<int>(Piece.MeasureLayouts.size()));
    TCvMeasureLayout* last = nullptr;
    for (int k = R.Index; k < count; ++k) {
        TCvMeasureLayout* m = Piece.MeasureLayouts[k].get();
        if (!m) continue;
        last = m;
        // The sum is widened to 64 bits before adding. A T before the measure's start is clamped
        // to tick 0.
        if (static_cast<int64_t>(m->StartTick) + m->Length > T) {
            Tick = static_cast<int>(std::max<int64_t>(T - m->StartTick, 0));
            return m;
        }
    }
    // The backward search only matters when no record exists from R.Index on. A T past the end
    // then lands on the last tick, Length - 1, or 0 for an empty measure. With no record at all,
    // Tick stays untouched and null is returned, so callers test the result first.
    for (int k = count - 1; !last && k >= 0; --k) last = Piece.MeasureLayouts[k].get();
    if (last) Tick = std::max(last->Length - 1, 0);
    return last;
}

// The links of one element --------------------------------------------------------------------

namespace {

using namespace CvMoveLinks;

// The header widths before tick 0 of a measure: where marks at time 0 stand.
int LeadIn(const TCvMeasureLayout& R) { return R.ClefWidth + R.KeyWidth + R.TimeWidth; }

// x of tick T of a measure record, 1/8 layout units of its page.
int TickX(const TCvMeasureLayout& R, int T)
{
    // Slots hold x offsets from the measure's left edge, one per tick. T is clamped to the filled
    // range: with 960 slots, tick 960 reads slot 959 and so stays short of the right edge. Code
    // that wants the measure's end uses the right edge instead.
    const int n = std::min<int>(R.Length, R.SlotCapacity());
    return n > 0 ? R.Left + R.Slots[std::clamp(T, 0, n - 1)] : R.Left;
}

// A missing system or page gives -1, and the overload for measure records does the same.
int PageOf(const TCvLayoutSystem* S) { return S && S->Page ? S->Page->PageIndex : -1; }

int PageOf(const TCvMeasureLayout* R) { return R ? PageOf(R->System) : -1; }

bool InKinds(int Kind, std::initializer_list<int> Kinds)
{
    return std::find(Kinds.begin(), Kinds.end(), Kind) != Kinds.end();
}

// Marks whose anchor is a start and an end: hairpins and the other extender lines.
bool IsExtender(const TCvItem& Item)
{
    // A dynamic counts as an extender only for two values of its value byte; the others get a
    // single link.
    const int kind = Item.Kind();
    if (kind == ikDynamic) return Item.GetU8(MarkBlock::Value) == 50 || Item.GetU8(MarkBlock::Value) == 51;
    return InKinds(kind, {ikTrill, ikBracket, ikVibrato, ikStringNumber, ikMuting, ikOctaveLine, ikBarre, ikHarmonic});
}

// One element's links, drawn on C (nil: the anchor is worked out, nothing drawn).
class TAnchorLinker {
public:
    // E and its Item must not be null, since both are dereferenced in the initializer list. Inside
    // the body, E means the pointer parameter and not the reference member.
    TAnchorLinker(TCvWindow& W, TCanvas* C, PCvCalcItem E, TPoint O, const TCvPiece* Piece)
        : W(W),
          C(C),
          E(*E),
          Item(*E->Item),
          Piece(Piece),
          O(O)
    {
        const TRect r = W.ElementToClientRect(E, E->Box, -1);
        // The box is converted relative to its page, then moved by the page origin and the
        // pointer's travel. A left edge of 100 with O.X = 40 and a drag from 200 to 230 ends at
        // 170.
        M = OffsetRect(r, O.X + W.FDragPoint.X - W.FDragStart.X, O.Y + W.FDragPoint.Y - W.FDragStart.Y);
        const TCvMeasure* measure = Item.GetMeasure();
        // The item's own measure decides the part, and the row's staff is the fallback. If neither
        // has one, PartIndex stays -1 and SystemPart returns null, so no part or staff row is
        // found.
        if (measure && measure->Part())
            PartIndex = measure->Part()->Index;
        else if (E->Row && E->Row->Staff && E->Row->Staff->Part())
            PartIndex = E->Row->Staff->Part()->Index;
    }

    void Run();

private:
    TCvWindow& W;
    TCanvas* C;
    TCvCalcItem& E;
    TCvItem& Item;
    const TCvPiece* Piece;
    TPoint O;
    // Not constant after construction: Run and ExtenderEnd collapse it onto one of its side edges
    // to choose where a link starts.
    TRect M;
    int PartIndex = -1;

    int MarkTime() const { return Item.GetU16(MarkBlock::Position); }
    int MarkStaff() const { return Item.GetU8(MarkBlock::VoiceKey) >> 4; }
    // The measure the element is laid out in now, as opposed to FAnchorMeasureRec, which a drag
    // may have changed. It can be null.
    TCvMeasureLayout* Own() const { return E.Layout; }

    // Layout rectangles (1/8 units) as client rectangles of the page of S or R.
    TRect Client(const TRect& R8, int Page) const { return W.ElementToClientRect(nullptr, R8, Page); }
    int ClientX(int X8, int Page) const { return W.ModelXToClient(X8, Page); }

    // The whole rectangle of a measure record.
    bool MeasureRect(const TCvMeasureLayout* R, TRect& A) const
    {
        if (!R) return false;
        A = Client(Rect(R->Left, R->TopY, R->Right, R->BottomY), PageOf(R));
        return true;
    }
    // The item's part from its first row to its last in a system.
    bool PartRows(const TCvLayoutSystem* S, TRect& A) const
    {
        // Spans from the top line of the part's first row to the bottom line of its last, over the
        // system's full width. A part with no rows, FirstRow beyond LastRow, gives false and
        // leaves A untouched.
        const TCvLayoutSystemPart* part = SystemPart(S);
        const TCvLayoutPage* page = S ? S->Page : nullptr;
        const int rows = page ? std::min<int>(page->RowCount, static_cast<int>(page->Rows.size())) : 0;
        if (!part || part->FirstRow > part->LastRow || part->LastRow >= rows) return false;
        const TCvLayoutRow& first = *page->Rows[part->FirstRow];
        const TCvLayoutRow& last = *page->Rows[part->LastRow];
        A = Client(Rect(S->Left, first.TopLine, S->Right, last.BottomLine), page->PageIndex);
        return true;
    }
    // The row of staff Staff of the item's part in a system.
    bool StaffRow(const TCvLayoutSystem* S, int Staff, TRect& A) const
    {
        const TCvLayoutSystemPart* part = SystemPart(S);
        const TCvLayoutPage* page = S ? S->Page : nullptr;
        const int rows = page ? std::min<int>(page->RowCount, static_cast<int>(page->Rows.size())) : 0;
        // Staff counts from 0 at the part's first row, so FirstRow 3 and Staff 1 give page row 4.
        const int r = part ? part->FirstRow + Staff : -1;
        if (r < 0 || r >= rows) return false;
        const TCvLayoutRow& row = *page->Rows[r];
        A = Client(Rect(row.Left, row.TopLine, row.Right, row.BottomLine), page->PageIndex);
        return true;
    }
    const TCvLayoutSystemPart* SystemPart(const TCvLayoutSystem* S) const
    {
        if (!S || PartIndex < 0 || PartIndex >= static_cast<int>(S->Parts.size())) return nullptr;
        return S->Parts[PartIndex].get();
    }
    static const TCvLayoutSystem* SystemOf(const TCvMeasureLayout* R) { return R ? R->System : nullptr; }

    // A's left edge at tick T of R.
    void AtTick(TRect& A, const TCvMeasureLayout& R, int T) const { A.Left = ClientX(TickX(R, T), PageOf(&R)); }
    // The element of a note, as a client rectangle.
    TRect NoteRect(PCvCalcItem Note) const { return W.ElementToClientRect(Note, Note->Box, W.ElementPage(Note)); }

    void Reanchor(bool Centre, bool VoiceOnly, bool MeasureOnly, int Time);
    void Link(const TRect& A, bool FromLeft);
    void DottedPen()
    {
        if (C) C->SetPenStyle(psDot);
    }
    void ExtenderEnd();
};

// Chooses the anchor measure and time and stores them in the window. When re-anchoring is on, the
// position under the dragged element is used, but only if it falls in the element's own piece;
// otherwise the element keeps its own measure and Time. With MeasureOnly, FAnchorTime keeps its
// previous value.
void TAnchorLinker::Reanchor(bool Centre, bool VoiceOnly, bool MeasureOnly, int Time)
{
    TCvMeasureLayout* record = nullptr;
    int time = Time;
    if (W.FReanchorMove) {
        const int y = (M.Top + M.Bottom) / 2;
        // The element is probed at half its height, at its centre or its left edge, and the
        // FPointer fields are read only after this call.
        W.PositionAtPoint({Centre ? (M.Left + M.Right) / 2 : M.Left, y}, VoiceOnly);
        if (Piece && W.FPointerPiece == Piece->Index) {
            record = CvInput::MeasureRecord(*Piece, W.FPointerMeasure);
            time = W.FPointerTime;
        }
    }
    // Time is reset together with the record, because the lookup may have yielded no record after
    // time had already been replaced.
    if (!record) record = Own(), time = Time;
    W.FAnchorMeasureRec = record;
    if (!MeasureOnly) W.FAnchorTime = time;
}

void TAnchorLinker::Link(const TRect& A, bool FromLeft)
{
    if (!C) return;
    TPoint p, q;
    LinkPoints(M, A, FromLeft, p, q);
    C->MoveTo(p.X, p.Y);
    C->LineTo(q.X, q.Y);
    // The arrow head needs a solid outline, and the pen is left solid afterwards. Whoever draws a
    // second link has to call DottedPen again first.
    C->SetPenStyle(psSolid);
    C->Polygon(PageDraw::ArrowHead(q, q.X - p.X, q.Y - p.Y, 6, 1));
}

// Draws the second link of an extender, from M's right edge to the line's end. It changes M.Left,
// so it has to come after the link for the start.
void TAnchorLinker::ExtenderEnd()
{
    const TCvLayoutSystem* system = nullptr;
    int x = 0, page = -1;
    const TCvMeasureLayout* own = Own();
    PCvCalcItem head = Item.Placement();
    if (head && head != &E) {
        // A piece before the last system runs to the end of its own.
        system = SystemOf(own);
        const int n = system ? std::min<int>(system->MeasureCount, static_cast<int>(system->Measures.size())) : 0;
        const TCvMeasureLayout* last = n > 0 ? system->Measures[n - 1] : nullptr;
        if (!last) return;
        x = last->Right;
        page = PageOf(system);
    } else {
        PCvCalcItem first = &E;
        // Next leads from a continued piece back towards the line's beginning, whose measure the
        // mark's time counts from. The guard ends the walk even if the chain were circular.
        for (int guard = 0; first->Next && guard < 100000; ++guard) first = first->Next;
        const TCvMeasureLayout* r = first->Layout;
        if (!r || !Piece) return;
        int tick = 0;
        // The end is start tick plus mark time plus length. A measure at 1920, time 480 and length
        // 960 give 3360, which in measures of 960 is tick 480 of the one starting at 2880.
        const int64_t t = static_cast<int64_t>(r->StartTick) + MarkTime() + Item.GetU16(MarkBlock::Length);
        const TCvMeasureLayout* r2 = LocateTickInPiece(*Piece, t, *r, tick);
        if (!r2) return;
        x = TickX(*r2, tick);
        system = r2->System;
        page = PageOf(system);
    }
    TRect a;
    if (!PartRows(system, a)) return;
    a.Left = ClientX(x, page);
    // Collapsing M onto its right edge makes the link leave from there whichever case LinkPoints
    // picks.
    M.Left = M.Right;
    DottedPen();
    Link(a, true);
}

void TAnchorLinker::Run()
{
    const int kind = Item.Kind();
    const TCvMeasureLayout* own = Own();
    TRect a;
    DottedPen();
    // The note that owns a slur, dot or accidental.
    auto ownerNote = [&]() -> PCvCalcItem {
        // Gives null when the owner is not an item or its note is not laid out in this element's
        // measure; no link is drawn then.
        const TCvItemOwner* owner = Item.Owner();
        const TCvItem* note = owner ? owner->AsItem() : nullptr;
        return own && note ? FindPlacedElement(*own, note) : nullptr;
    };
    // A re-anchored element at the staff's row of the anchor measure, or at a
    // note there when Attached finds one.
    auto staffRowAtAnchor = [&](int Staff) {
        const TCvMeasureLayout* r = W.FAnchorMeasureRec;
        if (r && StaffRow(r->System, Staff, a)) {
            AtTick(a, *r, W.FAnchorTime);
            Link(a, false);
        }
    };
    // Time serves only the search for a note. If none is found, the upper four bits of VoiceKey
    // pick the staff row, and the x comes from FAnchorTime.
    auto noteOrStaffRow = [&](bool Attached, int VoiceKey, int Time) {
        const TCvMeasureLayout* r = W.FAnchorMeasureRec;
        const TCvMeasure* measure = Item.GetMeasure();
        PCvCalcItem note =
            Attached && r ? FindChordNoteElement(*r, measure ? measure->Part() : nullptr, VoiceKey, Time) : nullptr;
        if (note)
            Link(NoteRect(note), false);
        else
            staffRowAtAnchor(VoiceKey >> 4);
    };
    // The left edge for a measure-only mark at time 0, at its measure's end or within it.
    auto columnMarkLeft = [&](const TCvMeasureLayout& R, int Time, bool AtEnd, int Tick) {
        // Expects a to hold the measure's rectangle already. Time 0 stands just after the clef,
        // key and time signature widths, not at the measure's edge.
        if (Time == 0)
            a.Left = ClientX(R.Left + LeadIn(R), PageOf(&R));
        else if (AtEnd)
            a.Left = a.Right;
        else
            AtTick(a, R, Tick);
    };

    switch (kind) {
    case ikAccolade: // accolade
    case ikClef:     // clef
        if (own && (kind == ikAccolade ? PartRows(own->System, a) : StaffRow(own->System, MarkStaff(), a))) {
            // At time 0 the arrow points to the measure's left edge rather than to its first slot.
            a.Left = MarkTime() > 0 ? ClientX(TickX(*own, MarkTime()), PageOf(own)) : ClientX(own->Left, PageOf(own));
            Link(a, false);
        }
        return;
    case ikKeySignature: // key and time signatures
    case ikTimeSignature:
        if (own && E.Row) {
            const TCvLayoutRow& row = *E.Row;
            const int page = row.Page ? row.Page->PageIndex : PageOf(own);
            a = Client(Rect(row.Left, row.TopLine, row.Right, row.BottomLine), page);
            a.Left = ClientX(own->Left, page);
            Link(a, false);
        }
        return;
    case ikTempo:
    case ikSwing:
        Reanchor(false, W.FNoteEntryArmed, false, MarkTime());
        if (MeasureRect(W.FAnchorMeasureRec, a)) {
            AtTick(a, *W.FAnchorMeasureRec, W.FAnchorTime);
            Link(a, false);
        }
        return;
    case ikPause:
        // A pause is read by plain offsets: the word at 0 is its time, and the upper four bits of
        // byte 6 its staff.
        if (own && StaffRow(own->System, Item.GetU8(6) >> 4, a)) {
            AtTick(a, *own, Item.GetU16(0));
            Link(a, false);
        }
        return;
    case ikMeasureNumber:
        if (MeasureRect(own, a)) {
            columnMarkLeft(*own, MarkTime(), false, MarkTime() - 1);
            Link(a, false);
        }
        return;
    case ikRehearsal:
    case ikSegno:
    case ikCoda:
    case ikDaCapo:
    case ikDalSegno:
    case ikBeginRepeat:
    case ikEndRepeat:
    case ikDoubleBar:
    case ikFinalBar:
    case ikHeavyLight: {
        // Only the measure is re-anchored here, so the positions below come from the mark's own
        // time and not from FAnchorTime.
        Reanchor(false, W.FNoteEntryArmed, true, MarkTime());
        const TCvMeasureLayout* r = W.FAnchorMeasureRec;
        if (!MeasureRect(r, a)) return;
        const int t = MarkTime();
        // Relies on the kinds from ikBeginRepeat on following the others in the enumeration. In a
        // measure of length 960, a mark at 480 points to tick 480 for these and to tick 479 for
        // the rest; at 960 both use the right edge.
        if (kind >= ikBeginRepeat)
            columnMarkLeft(*r, t, t >= r->Length, t);
        else
            columnMarkLeft(*r, t, own && t == own->Length, t - 1);
        Link(a, false);
        return;
    }
    case ikSlur: // slur
    case ikDots: // dot
    case ikGlissando:
    case ikFall:
    case ikAccidental:
    case ikLift: {
        const PCvCalcItem note = ownerNote();
        if (!note) return;
        a = NoteRect(note);
        // Giving M zero width makes a slur's link leave from its left edge. Dots, glissandi and
        // falls point to the note's right side, accidentals and lifts to its left.
        if (kind == ikSlur)
            M.Right = M.Left;
        else if (kind == ikDots || kind == ikGlissando || kind == ikFall)
            a.Left = a.Right;
        Link(a, false);
        return;
    }
    case ikChordSymbol: // chord symbol
    case ikChordFrame:  // chord frame
        Reanchor(true, true, false, Item.GetU16(0));
        staffRowAtAnchor(Item.GetU8(kind == ikChordSymbol ? 8 : 6) >> 4);
        return;
    case ikLyric: // lyrics
    case ikInscription:
        Reanchor(true, true, false, Item.GetU16(0));
        // Bit 0x10 of byte 3 asks for a link to a note, and byte 2 is the voice key used to find
        // it.
        noteOrStaffRow((Item.GetU8(3) & 0x10) != 0, Item.GetU8(2), W.FAnchorTime);
        return;
    case ikInstrumentName: {
        const TCvLayoutSystem* system = SystemOf(own);
        if (PartRows(system, a)) {
            a.Left = ClientX(system->Left, PageOf(system));
            Link(a, false);
        }
        return;
    }
    case ikTuplet: {
        if (!own || !StaffRow(own->System, MarkStaff(), a)) return;
        const int t = MarkTime();
        AtTick(a, *own, t);
        Link(a, true);
        const int count = Item.GetU8(MarkBlock::Value);
        const auto* mark = dynamic_cast<const TCvMark*>(&Item);
        const auto& slots = mark ? mark->Table() : std::vector<uint16_t>{};
        // The table is only indexed when the count fits it; otherwise, as for an item that is not
        // a TCvMark, the offset is 0.
        const int lastSlot = count > 0 && count <= static_cast<int>(slots.size()) ? slots[count - 1] : 0;
        DottedPen();
        M.Left = M.Right;
        // The second link points to start plus span minus the last slot's value. With t = 960, a
        // span of 480 and a last slot of 160, that is tick 1280.
        AtTick(a, *own,
               t + CvRoutins::TupletSpan(static_cast<uint8_t>(count), Item.GetU16(MarkBlock::Length)) - lastSlot);
        Link(a, true);
        return;
    }
    case ikBend: // bend
        Reanchor(false, true, false, MarkTime());
        if (W.FAnchorMeasureRec && PartRows(W.FAnchorMeasureRec->System, a)) {
            AtTick(a, *W.FAnchorMeasureRec, W.FAnchorTime);
            Link(a, false);
        }
        return;
    default: break;
    }
    if (InKinds(kind,
                {ikDynamic, ikTrill, ikTurn, ikMordent, ikFermata, ikAccent, ikBracket, ikVibrato, ikPedal, ikFingering,
                 ikStringNumber, ikTechnique, ikBreath, ikMuting, ikBow, ikUserSymbol, ikOctaveLine, ikBarre,
                 ikHarmonic})) {
        Reanchor(false, W.FNoteEntryArmed, false, MarkTime());
        const TCvMeasureLayout* r = W.FAnchorMeasureRec;
        if (!r || !PartRows(r->System, a)) return;
        AtTick(a, *r, W.FAnchorTime);
        if (!IsExtender(Item)) {
            Link(a, false);
            return;
        }
        // A continued line starts at the beginning of its system.
        const TCvLayoutSystem* system = SystemOf(own);
        // Keeps the distance of tick 0 from its measure's left edge, but applies it to the
        // system's first measure. With that measure at 100, the own one at 900 and tick 0 at 960,
        // the line starts at 160.
        if (E.Next && own && system && !system->Measures.empty() && system->Measures[0])
            a.Left = ClientX(system->Measures[0]->Left + TickX(*own, 0) - own->Left, PageOf(system));
        Link(a, true);
        ExtenderEnd();
    } else if (InKinds(kind,
                       {ikArpeggio, ikCornerHook, ikOpenHat, ikHalfOpenHat, ikStaccato, ikTenuto, ikTremolo, ikStrum,
                        ikChordBracket})) {
        Reanchor(false, W.FNoteEntryArmed, false, MarkTime());
        noteOrStaffRow((Item.GetU8(MarkBlock::Flags) & 0x10) != 0, Item.GetU8(MarkBlock::VoiceKey), MarkTime());
    }
}

} // namespace

// The move feedback ----------------------------------------------------------------------------

namespace {

// Where the painter draws an element with drag offsets D, as far as its kind
// is moved in one direction only, joined with the element shifted by both.
TRect DraggedArea(const TCvCalcItem& E, const TRect& R, TPoint D)
{
    const int kind = E.Role == prItem && E.Item ? E.Item->Kind() : -1;
    if (kind == ikVolta) {
        // Left edge and top follow the offsets, the right edge stays.
        const TRect shifted = CvRoutins::NormalizeRect(Rect(R.Left + D.X, R.Top + D.Y, R.Right, R.Bottom + D.Y));
        // The left edge stops at the fixed right edge: with R from 10 to 50 and D.X = 60, min
        // gives 50.
        const TRect drawn =
            CvRoutins::NormalizeRect(Rect(std::min(R.Left + D.X, R.Right), R.Top + D.Y, R.Right, R.Bottom));
        return UnionRect(shifted, drawn);
    }
    // Clefs and key signatures are shown moving sideways only, so the vertical offset is dropped.
    if (kind == ikClef || kind == ikKeySignature) return OffsetRect(R, D.X, 0);
    const TRect both = OffsetRect(R, D.X, D.Y);
    if (kind == ikPause || E.Role == prStem) return UnionRect(both, OffsetRect(R, 0, D.Y));
    // The range test needs the repeat and bar kinds to stay contiguous in the enumeration.
    if ((kind >= ikBeginRepeat && kind <= ikHeavyLight) || E.Role == prBarline)
        return UnionRect(both, OffsetRect(R, D.X, 0));
    return both;
}

} // namespace

void TCvWindow::DrawMoveFeedback(bool Update)
{
    if (!FItemPressed) return;
    // When the last selected element is a note, nothing is drawn and no anchor is chosen here.
    if (FLastSelected && FLastSelected->Item && FLastSelected->Item->Kind() == ikNote) return;
    if (FMoveWaiting || !FMoveArmed) return;
    // The selected elements in drawing order, each with its piece (nil for page objects).
    std::vector<std::pair<PCvCalcItem, const TCvPiece*>> elements;
    for (const auto& sel : FSelection) {
        if (!sel) continue;
        // An owner that is not a piece gives null. Reanchor then keeps the element's own measure,
        // and ExtenderEnd cannot follow a line's length.
        const auto* piece = dynamic_cast<const TCvPiece*>(sel->Owner);
        for (const auto& list : sel->Measures)
            if (list)
                for (PCvCalcItem e : *list)
                    if (e) elements.emplace_back(e, piece);
    }
    for (PCvCalcItem e : FSelectedObjects)
        if (e) elements.emplace_back(e, nullptr);
    // The top left corner of the element's page, or (0,0) if its page index is out of range.
    auto origin = [&](PCvCalcItem E) {
        const int page = ElementPage(E);
        if (page < 0 || page >= FPageCount || page >= static_cast<int>(FPageRects.size())) return TPoint{0, 0};
        return TPoint{FPageRects[page].Left, FPageRects[page].Top};
    };
    if (Update) {
        const TPoint d{FDragPoint.X - FDragStart.X, FDragPoint.Y - FDragStart.Y};
        for (const auto& [e, piece] : elements) {
            const TPoint o = origin(e);
            const TRect r = OffsetRect(InflateRect(ElementToClientRect(e, e->Box, -1), 8, 8), o.X, o.Y);
            // The old area has to be invalidated before SetDragOffset replaces the offset it is
            // computed from; the second call then covers the new place. The rectangle is widened
            // by 8 on each side.
            Invalidate(DraggedArea(*e, r, e->DragOffset()), true);
            e->Flags |= 1;
            e->SetDragOffset(d);
            Invalidate(DraggedArea(*e, r, e->DragOffset()), true);
        }
    }
    const TRect area = GetPageArea();
    auto links = [&](TCanvas* Canvas) {
        // Stems, barlines and other elements without an item are skipped, which also meets the
        // linker's precondition. All linkers write the same anchor fields, so with several
        // elements the last one re-anchored decides their final values.
        for (const auto& [e, piece] : elements)
            if (e->Role == prItem && e->Item) TAnchorLinker(*this, Canvas, e, origin(e), piece).Run();
    };
    // Set only inside the callback, so it tells whether DrawOnWindow called back at all.
    bool drawn = false;
    DrawOnWindow(area, [&](TCanvas& C) {
        drawn = true;
        // The clip, pen and brush changes are undone by RestoreDC even if drawing a link throws.
        const int saved = C.SaveDC();
        TryFinally(
            [&] {
                C.IntersectClipRect(area);
                C.SetAntialias(false);
                // With an XOR pen, drawing identical links a second time restores the pixels
                // beneath. Antialiasing is off because blended edges would not cancel out cleanly.
                C.SetPen(TPen{clWhite, 1, psSolid, pmXor});
                C.SetBrush(TBrush{clWhite, bsClear});
                links(&C);
            },
            [&] { C.RestoreDC(saved); });
    });
    // Without a window to draw on, the anchors are still chosen.
    if (!drawn) links(nullptr);
}
