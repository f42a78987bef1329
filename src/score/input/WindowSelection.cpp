/*
 * Keeps the window's selection and the counts and time range that playback reads from it. Music
 * elements are held per piece and per measure in FSelection, and page objects in FSelectedObjects.
 * Adding updates the range step by step, while removing edits the lists and then has
 * RecountSelection rebuild the totals from what is left. Around a new layout the selected items
 * are flagged and barlines are noted by place, because the elements themselves are replaced or
 * refilled. The scope and Shift+cursor functions filter by piece, part, staff and voice and then
 * go through the same add and recount paths.
 */
#include "platform/Exception.h"
#include "score/layout/PlacedItems.h"
#include "score/model/CalcItem.h"
#include "score/model/Column.h"
#include "score/model/Item.h"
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
#include <limits>
#include <unordered_set>

namespace {

// Longest chain of placed elements one add walks.
constexpr int MaxChain = 10001;

bool Contains(const std::vector<PCvCalcItem>& List, PCvCalcItem E)
{
    return std::find(List.begin(), List.end(), E) != List.end();
}

// Null when the owner is something else, which callers use to tell column items from measure
// items.
TCvColumn* ColumnOf(const TCvItem& Item) { return dynamic_cast<TCvColumn*>(Item.Owner()); }

// The piece whose selection record holds an element; nil for page-level objects.
TCvPiece* PieceOf(PCvCalcItem E)
{
    // A barline finds its piece through the staff it is drawn on, since it can do without an item.
    if (E->Role == prBarline) return E->Staff && E->Staff->Part() ? E->Staff->Part()->Piece() : nullptr;
    if (!E->Item) return nullptr;
    // An item in a measure is settled here: if that measure has no part the answer is null and the
    // column is not tried.
    if (TCvMeasure* m = E->Item->GetMeasure()) return m->Part() ? m->Part()->Piece() : nullptr;
    if (TCvColumn* c = ColumnOf(*E->Item)) return c->Piece();
    return nullptr;
}

// The measure index of an element's measure list.
int MeasureIndexOf(PCvCalcItem E)
{
    // The layout record wins over the item's own measure, so each part of an item drawn across
    // several measures is filed under the measure it is drawn in.
    if (E->Layout) return E->Layout->Index;
    if (E->Item) {
        if (TCvMeasure* m = E->Item->GetMeasure()) return m->Index;
        if (TCvColumn* c = ColumnOf(*E->Item)) return c->Index;
    }
    return 0;
}

// Notes, rests and slashes make the selected time range: position and shown length.
bool TimedSpan(const TCvItem& Item, int& Position, int& Length)
{
    // The offsets depend on the kind: notes and slashes keep position and length at 2 and 4, rests
    // at 0 and 2. The outputs are untouched on false.
    switch (Item.Kind()) {
    case ikNote:
    case ikSlash:
    case ikMeasureRepeat:
        Position = Item.GetU16(2);
        Length = Item.GetU16(4);
        return true;
    case ikPause:
        Position = Item.GetU16(0);
        Length = Item.GetU16(2);
        return true;
    default: return false;
    }
}

// What the range operations of Shift+cursor moves know of an item.
enum TRangeOp { roWiden, roAdd, roRemove };
// Part, Staff and Voice mean something only when their Has flag is set; a scope that needs a
// missing one rejects the item.
struct TRangeFacts {
    bool HasPart = false, HasStaff = false, HasVoice = false;
    int Part = 0, Staff = 0, Voice = 0, Time = 0, Measure = 0;
};

bool InList(int Kind, std::initializer_list<int> Kinds)
{
    return std::find(Kinds.begin(), Kinds.end(), Kind) != Kinds.end();
}

// Marks of the measure that a range operation takes with their notes.
bool RangeMarkKind(int k)
{
    return HasFamily(static_cast<uint8_t>(k), kfStaffSymbol) ||
        InList(k, {ikKeySignature, ikSlash, ikMeasureRepeat, ikTuplet, ikTremolo, ikUserSymbol});
}

// False when the item takes no part in the operation.
bool RangeFacts(const TCvItem& Item, TRangeOp Op, TRangeFacts& F)
{
    const int k = Item.Kind();
    TCvMeasure* measure = Item.GetMeasure();
    TCvColumn* column = ColumnOf(Item);
    // Callers reuse one record for many items, so nothing from the previous item may remain.
    F = {};
    // Items in a measure take its index, column items that of the column, and others count as
    // measure 0.
    F.Measure = measure ? measure->Index : column ? column->Index : 0;
    auto part = [&] {
        if (measure && measure->Part()) {
            F.HasPart = true;
            F.Part = measure->Part()->Index;
        }
    };
    // One byte carries the staff in its high half and the voice in its low half. The voice is read
    // only for kinds where the caller asks for it.
    auto key = [&](size_t Offset, bool Voice) {
        const uint8_t b = Item.GetU8(Offset);
        F.HasStaff = true;
        F.Staff = b >> 4;
        if (Voice) {
            F.HasVoice = true;
            F.Voice = b & 0x0F;
        }
    };
    // Each kind keeps its staff byte and time at its own offsets. Only notes and rests report a
    // voice, so only they can pass a scope limited to one voice.
    switch (k) {
    case ikNote:
        part();
        key(13, true);
        F.Time = Item.GetU16(2);
        return true;
    case ikPause:
        part();
        key(6, true);
        F.Time = Item.GetU16(0);
        return true;
    case ikClef:
        part();
        key(14, false);
        F.Time = Item.GetU16(2);
        return true;
    case ikChordSymbol:
        part();
        key(8, false);
        F.Time = Item.GetU16(0);
        return true;
    case ikLyric:
    case ikInscription:
    case ikInstrumentName:
        part();
        key(2, false);
        F.Time = Item.GetU16(0);
        return true;
    case ikChordFrame:
        part();
        key(6, false);
        F.Time = Item.GetU16(0);
        return true;
    case ikBend:
        part();
        // Only when adding does a bend report its staff. For widening and removing it has none, so
        // scopes limited to a staff pass it over.
        if (Op == roAdd) key(18, false);
        F.Time = Item.GetU16(2);
        return true;
    default: break;
    }
    F.Time = Item.GetU16(2);
    if (RangeMarkKind(k)) {
        // When adding, these marks report no part, so only the scopes that are not limited to a
        // part take them in.
        if (Op != roAdd) part();
        return true;
    }
    // These kinds report neither part nor staff and so belong only to the scopes below 2.
    if (InList(k, {ikTimeSignature, ikRehearsal, ikMultiRest, ikSegno, ikCoda, ikDaCapo, ikDalSegno, ikVolta}))
        return true;
    // Repeat signs and barline kinds in this range can be added and removed, but they do not
    // stretch the range already selected.
    if (k >= ikBeginRepeat && k <= ikHeavyLight) return Op != roWiden;
    return false;
}

// Whether (M, T) lies between (M1, T1) and (M2, T2), both ends included.
bool Between(int M, int T, int M1, int T1, int M2, int T2)
{
    // Strictly between the two measures the time plays no role. For a range from (1, 48) to (3,
    // 10), (2, 500) is inside, (1, 24) is too early and (3, 20) too late.
    if (M1 < M && M < M2) return true;
    // When both ends lie in one measure both times must be tested together; the one-sided tests
    // below would accept too much.
    if (M == M1 && M == M2) return T1 <= T && T <= T2;
    if (M == M1) return T >= T1;
    if (M == M2) return T <= T2;
    return false;
}

} // namespace

// Adding and removing -----------------------------------------------------------

TPoint TCvWindow::PageClientOrigin(int PageIndex) const
{
    const int r = FRule.Visible() ? FRule.Width() : 0;
    // Scrolling moves the content against the bar, hence the minus. An index outside the pages
    // gives the view's origin without a page offset.
    TPoint o{r - FHorzScrollBar.Position(), r - FVertScrollBar.Position()};
    if (PageIndex >= 0 && PageIndex < FPageCount && PageIndex < static_cast<int>(FPageRects.size())) {
        o.X += FPageRects[PageIndex].Left;
        o.Y += FPageRects[PageIndex].Top;
    }
    return o;
}

int TCvWindow::ElementPage(PCvCalcItem E) const
{
    // Elements that know their page answer directly; a negative result leads to the search through
    // the page items.
    if (const int placed = CvPlaced::PlacedPage(*E); placed >= 0) return placed;
    if (!FScore) return -1;
    // A page object: the page whose items hold it.
    const auto& pages = FScore->PageRecords();
    const int count = std::min<int>(FScore->PageCount, static_cast<int>(pages.size()));
    for (int p = 0; p < count; ++p) {
        const TCvLayoutPage& page = *pages[p];
        const int n = std::min<int>(page.PageItemCount, static_cast<int>(page.PageItems.size()));
        for (int i = 0; i < n; ++i)
            if (page.PageItems[i].get() == E) return p;
    }
    return -1;
}

void TCvWindow::InvalidateElement(PCvCalcItem E, int PageIndex, int Grow)
{
    // An element found on no page has nothing to redraw.
    if (PageIndex < 0) return;
    // The box is grown in the element's own units before ElementUpdateRect converts it, so the
    // margin scales with the view.
    TRect r = ElementUpdateRect(E, InflateRect(E->Box, Grow, Grow));
    const TPoint o = PageClientOrigin(PageIndex);
    r = Rect(r.Left + o.X, r.Top + o.Y, r.Right + o.X, r.Bottom + o.Y);
    Invalidate(r, false);
}

bool TCvWindow::AddElementTo(std::vector<PCvCalcItem>& List, PCvCalcItem E, int PageIndex, int Grow)
{
    // Keeps each list free of duplicates; false means the element was already there and nothing is
    // redrawn.
    if (Contains(List, E)) return false;
    List.push_back(E);
    InvalidateElement(E, PageIndex, Grow);
    return true;
}

void TCvWindow::WidenSelRange(int Piece, int Measure, int Position, int End)
{
    // Counts each call, so this must run once per item that is meant to count.
    ++FSelCount;
    // A start measure of 10000 stands for no range yet, and an end measure of -1 does the same for
    // the end. Start and end are widened separately: a range inside measure 3 given a note in
    // measure 2 from 48 to 72 now starts at (2, 48) and keeps its end.
    if (FSelStartMeasure >= 10000 || Measure < FSelStartMeasure) {
        FSelStartPiece = Piece;
        FSelStartMeasure = Measure;
        FSelStartTime = Position;
    } else if (Measure == FSelStartMeasure && Position < FSelStartTime) {
        FSelStartTime = Position;
    }
    if (FSelEndMeasure < 0 || FSelEndMeasure < Measure) {
        FSelEndMeasure = Measure;
        FSelEndTime = End;
    } else if (Measure == FSelEndMeasure && End > FSelEndTime) {
        FSelEndTime = End;
    }
}

namespace {

// Set while the layout reselects: the item's chain still names elements of the
// layout before, so the new element joins alone.
bool LayoutReselecting = false;

} // namespace

void TCvWindow::AddToSelection(TCvScoreView* View, PCvCalcItem Element)
{
    // Views of another kind are ignored.
    auto* window = dynamic_cast<TCvWindow*>(View);
    if (!window) return;
    // The flag must be up during the add and down again after it, because ordinary adds rely on
    // the item's chain.
    LayoutReselecting = true;
    TryFinally([&] { window->AddToSelection(Element); }, [] { LayoutReselecting = false; });
}

bool TCvWindow::AddToSelection(PCvCalcItem Element)
{
    if (!Element) return false;
    PCvCalcItem E = Element;
    // The piece decides where the element is filed: with one it goes to the measure lists, without
    // one to the page objects.
    TCvPiece* piece = PieceOf(E);
    // The piece's record is created on first use, so call this only once something will be stored.
    auto record = [&]() -> TCvSelPiece& {
        if (TCvSelPiece* sel = FindSelPiece(piece)) return *sel;
        TCvSelPiece& sel = *FSelection.emplace_back(std::make_unique<TCvSelPiece>());
        sel.Owner = piece;
        return sel;
    };
    // Barlines neither count nor widen the time range, and one without a piece is refused.
    if (E->Role == prBarline) {
        if (!piece) return false;
        AddElementTo(record().MeasureList(MeasureIndexOf(E)), E, ElementPage(E), 4);
        SetHasSelection(true);
        return true;
    }
    if (!E->Item) return false;
    TCvItem* item = E->Item;
    // Every add of a note, rest or slash counts and widens the time range;
    // other music items neither count nor make a range.
    int position = 0, length = 0;
    // Uses the end of the note, not its start, for the far side: position 48 and length 24 widen
    // to 72.
    if (TimedSpan(*item, position, length))
        if (const TCvMeasure* measure = item->GetMeasure(); measure && measure->Part() && measure->Part()->Piece())
            WidenSelRange(measure->Part()->Piece()->Index, measure->Index, position, position + length);
    FLastSelected = E;
    // The item's placed elements; a chain that is not the present layout's
    // (the layout reselecting while it places the item anew) gives E alone.
    std::vector<PCvCalcItem> chain;
    bool cut = false;
    // The chain can also hold elements of other items, and these are skipped. During a relayout
    // the loop does not run at all.
    for (PCvCalcItem x = LayoutReselecting ? nullptr : item->Placement(); x; x = x->Next) {
        if (x->Item != item) continue;
        // The limit ends the walk even if the chain runs in a circle.
        if (static_cast<int>(chain.size()) == MaxChain) {
            cut = true;
            break;
        }
        chain.push_back(x);
    }
    // E is put in front when the chain is empty, or when a page object's chain lacks it. For music
    // with a chain of its own, the chain alone is used.
    if (!Contains(chain, E) && (chain.empty() || !piece)) chain.insert(chain.begin(), E);
    if (piece) {
        TCvSelPiece& sel = record();
        // Each element is filed under its own measure, so one item can have entries in several
        // lists.
        for (PCvCalcItem x : chain) AddElementTo(sel.MeasureList(MeasureIndexOf(x)), x, ElementPage(x), 4);
        SetHasSelection(true);
        return true;
    }
    for (PCvCalcItem x : chain) AddElementTo(FSelectedObjects, x, ElementPage(x), 4);
    SetHasSelection(true);
    // Reached only by page objects, with the collected elements already in the list but not
    // counted. A music chain of that length is cut without an exception.
    if (cut) throw Exception("Out of repeat add selected");
    // Every add of a page object counts.
    ++FSelCount;
    return true;
}

void TCvWindow::RecountSelection()
{
    FSelCount = 0;
    // These are the values that mean no range; the first timed item found replaces them.
    FSelStartMeasure = FSelStartTime = 10000;
    FSelEndMeasure = -1;
    FSelEndTime = 0;
    // An item can have several selected elements, and this set makes it count once.
    std::unordered_set<const TCvItem*> seen;
    for (const auto& sel : FSelection)
        for (const auto& list : sel->Measures)
            if (list)
                for (PCvCalcItem e : *list) {
                    // The barline test comes before the insert, so an item reached through a
                    // barline is not marked as seen.
                    if (!e->Item || e->Role == prBarline || !seen.insert(e->Item).second) continue;
                    int position = 0, length = 0;
                    const TCvMeasure* measure = e->Item->GetMeasure();
                    // Items without a time span are left out of the count, as they are when added.
                    if (measure && measure->Part() && measure->Part()->Piece() && TimedSpan(*e->Item, position, length))
                        WidenSelRange(measure->Part()->Piece()->Index, measure->Index, position, position + length);
                }
    // A page object counts as one however many of its elements are in the list.
    for (PCvCalcItem e : FSelectedObjects)
        if (e->Item && seen.insert(e->Item).second) ++FSelCount;
}

void TCvWindow::RemoveFromSelection(PCvCalcItem Element)
{
    if (!Element) return;
    bool removed = false;
    for (const auto& sel : FSelection)
        for (const auto& list : sel->Measures) {
            if (!list) continue;
            // Going backward keeps the remaining indexes valid after an erase.
            for (int i = static_cast<int>(list->size()) - 1; i >= 0; --i) {
                PCvCalcItem e = (*list)[i];
                // A barline stands for its staff, as an element of the staff's item would.
                if (e->Item == Element->Item && e->Role == Element->Role &&
                    (e->Role != prBarline || e->Staff == Element->Staff)) {
                    // The match is by item and role, not by element, so one call takes out every
                    // element that shows the item in that role.
                    list->erase(list->begin() + i);
                    InvalidateElement(e, ElementPage(e), 0);
                    removed = true;
                }
            }
        }
    for (int i = static_cast<int>(FSelectedObjects.size()) - 1; i >= 0; --i) {
        PCvCalcItem e = FSelectedObjects[i];
        // For page objects the item alone decides, whatever the role.
        if (e->Item == Element->Item) {
            FSelectedObjects.erase(FSelectedObjects.begin() + i);
            InvalidateElement(e, ElementPage(e), 0);
            removed = true;
        }
    }
    // What stays selected is counted anew: playback keeps to it.
    if (removed) RecountSelection();
}

void TCvWindow::ClearSelection()
{
    FLastSelected = nullptr;
    // Count and range go back to the same empty values RecountSelection starts from.
    FSelCount = 0;
    FSelStartMeasure = FSelStartTime = 10000;
    FSelEndTime = 0;
    FSelEndMeasure = -1;
    // A rectangle without width or height is not on screen and needs no redraw.
    if (FSelLeft != FSelRight && FSelTop != FSelBottom) {
        const TPoint o = PageClientOrigin(FCursorPage);
        Invalidate(Rect(ModelToScreen(FSelLeft) + o.X, ModelToScreen(FSelTop) + o.Y, ModelToScreen(FSelRight) + o.X,
                        ModelToScreen(FSelBottom) + o.Y),
                   false);
        // Collapsed only after the area was invalidated, since the old corners tell what to
        // repaint.
        FSelRight = FSelLeft;
        FSelBottom = FSelTop;
    }
    // Leaves text entry: the caret gives way to the cursor.
    if (FTextElement) SetTextElement(nullptr);
    for (const auto& sel : FSelection)
        for (auto& list : sel->Measures) {
            if (!list) continue;
            // A failure while redrawing must not keep the list alive, so it is swallowed and the
            // list is dropped all the same.
            try {
                for (PCvCalcItem e : *list) InvalidateElement(e, ElementPage(e), 4);
            } catch (const std::exception&) {
            }
            list.reset();
        }
    try {
        for (PCvCalcItem e : FSelectedObjects) InvalidateElement(e, ElementPage(e), 0);
    } catch (const std::exception&) {
    }
    FSelectedObjects.clear();
    FBarlinesToReselect.clear();
    // Comes last, so a handler of OnSelectedChanged finds the selection already empty.
    SetHasSelection(false);
}

bool TCvWindow::IsSelected(PCvCalcItem Element) const
{
    // Compares elements, not items: a second element of a selected item is reported only if it is
    // in a list itself.
    for (const auto& sel : FSelection)
        for (const auto& list : sel->Measures)
            if (list && Contains(*list, Element)) return true;
    return Contains(FSelectedObjects, Element);
}

void TCvWindow::MarkSelectionForRelayout()
{
    for (const auto& sel : FSelection)
        for (auto& list : sel->Measures) {
            // The wish to be selected moves from the element to its item's state, which outlasts
            // the layout. The list is then dropped, because its pointers would refer to elements
            // of the old layout. A barline without an item is not carried over.
            if (!list) continue;
            for (PCvCalcItem e : *list)
                if (e->Item) e->Item->SetState(e->Item->State() | isSelectAfterLayout);
            list.reset();
        }
    FBarlinesToReselect.clear();
    // The layout adds the items again and counts them anew; the objects stay
    // and keep their count.
    FLastSelected = nullptr;
    // The measure lists are empty by now, so only the page objects enter the count.
    RecountSelection();
}

void TCvWindow::ReselectFromPage(int FromPage)
{
    // Besides choosing what to remove, this records how to select it again. std::remove_if calls
    // it exactly once per element, so no barline is noted twice.
    auto replaced = [&](PCvCalcItem e) {
        if (!e || !(e->Item || e->Role == prBarline)) return false;
        const int page = ElementPage(e);
        // An element whose page is unknown is treated as replaced. With FromPage 3, elements on
        // page 2 stay, while those on pages 3 and 5 and those on page -1 are taken out.
        if (page >= 0 && page < FromPage) return false;
        if (e->Role == prBarline) {
            // Pooled elements are refilled: the place is kept, not the element.
            const TCvPiece* piece = PieceOf(e);
            // Without a piece or layout there is no place to note, and the barline simply leaves
            // the selection.
            if (piece && e->Layout) FBarlinesToReselect.push_back({piece->Index, e->Layout->Index, e->Staff});
            return true;
        }
        e->Item->SetState(e->Item->State() | isSelectAfterLayout);
        return true;
    };
    bool removed = false;
    auto sweep = [&](std::vector<PCvCalcItem>& list) {
        const auto end = std::remove_if(list.begin(), list.end(), replaced);
        // Collects over all lists, so the recount below is skipped when nothing changed.
        removed = removed || end != list.end();
        list.erase(end, list.end());
    };
    for (const auto& sel : FSelection)
        for (auto& list : sel->Measures)
            if (list) sweep(*list);
    sweep(FSelectedObjects);
    if (!removed) return;
    // The element belongs to an item that is about to be placed again, so the pointer must not
    // survive it.
    if (FLastSelected && FLastSelected->Item && (FLastSelected->Item->State() & isSelectAfterLayout))
        FLastSelected = nullptr;
    RecountSelection();
}

void TCvWindow::ReselectBarlines()
{
    if (FBarlinesToReselect.empty() || !FScore) return;
    // The places move into a local list and the member is emptied before any add, so nothing done
    // while adding can change the list being walked.
    const std::vector<TBarlinePlace> places = std::move(FBarlinesToReselect);
    FBarlinesToReselect.clear();
    for (const TBarlinePlace& place : places) {
        const TCvPiece* piece = FScore->GetPiece(place.Piece);
        // The new layout may have fewer measures than the place remembers; such a barline is
        // dropped.
        if (!piece || place.Measure >= piece->MeasureCount ||
            place.Measure >= static_cast<int>(piece->MeasureLayouts.size()))
            continue;
        TCvMeasureLayout* record = piece->MeasureLayouts[place.Measure].get();
        if (!record) continue;
        const int count = std::min<int>(record->CalcCount, static_cast<int>(record->CalcItems.size()));
        for (int k = 0; k < count; ++k) {
            PCvCalcItem e = &record->CalcItems[k];
            // Staff identity finds the barline again, and only the first one of that staff in the
            // measure is taken.
            if (e->Role == prBarline && e->Staff == place.Staff) {
                AddToSelection(e);
                break;
            }
        }
    }
}

void TCvWindow::SetHasSelection(bool Value)
{
    // Only a real change reaches the handler. During a batch the flag still changes but the event
    // is held back.
    if (Value == FHasSelection) return;
    FHasSelection = Value;
    if (!FSelectBatch && OnSelectedChanged) OnSelectedChanged(this);
}

// Queries ----------------------------------------------------------------------

bool TCvWindow::SelectionHasKind(int Low, int High) const
{
    // High may be left at 0 to ask for the single kind Low.
    if (High == 0) High = Low;
    auto inRange = [&](const TCvItem* item) { return item && item->Kind() >= Low && item->Kind() <= High; };
    for (const auto& sel : FSelection)
        for (const auto& list : sel->Measures)
            if (list)
                for (PCvCalcItem e : *list) {
                    if (inRange(e->Item)) return true;
                    // A grace note is itself of kind ikNote, so a query that starts at grace
                    // groups also looks at the kind of its owner.
                    if (Low == ikGraceGroup && e->Item && e->Item->Kind() == ikNote && e->Item->Owner() &&
                        e->Item->Owner()->AsItem() && e->Item->Owner()->AsItem()->Kind() == ikGraceGroup)
                        return true;
                }
    for (PCvCalcItem e : FSelectedObjects)
        if (inRange(e->Item)) return true;
    return false;
}

// A single timed item is not played as a selection. The range checks exclude a count that comes
// from page objects alone, where start and end still hold their empty values.
bool TCvWindow::PlaysSelection() const { return FSelCount > 1 && FSelStartMeasure < 10000 && FSelEndMeasure >= 0; }

int TCvWindow::SelectedMusicItems() const
{
    // Counts items, not elements, so a mark drawn in two pieces is one.
    std::unordered_set<const TCvItem*> items;
    for (const auto& sel : FSelection)
        for (const auto& list : sel->Measures)
            if (list)
                for (PCvCalcItem e : *list)
                    if (e->Item && e->Role != prBarline) items.insert(e->Item);
    return static_cast<int>(items.size());
}

bool TCvWindow::SelectionHasDesignObject() const
{
    // Design objects have no measure, so the page object list is the only place to look.
    for (PCvCalcItem e : FSelectedObjects)
        if (e->Role == prItem && e->Item && e->Item->Kind() >= ikText && e->Item->Kind() <= ikSegment) return true;
    return false;
}

bool TCvWindow::SelectionHasChord() const
{
    // Each note is compared with the one before it in selection order, across list borders. The
    // measure comparison keeps equal positions in different measures from matching.
    const TCvItem* previous = nullptr;
    for (const auto& sel : FSelection)
        for (const auto& list : sel->Measures)
            if (list)
                for (PCvCalcItem e : *list) {
                    const TCvItem* note = e->Item;
                    // Grace notes are skipped and do not become the previous note, so they cannot
                    // come between two notes of a chord.
                    if (e->Role != prItem || !note || note->Kind() != ikNote ||
                        (note->Owner() && note->Owner()->AsItem() && note->Owner()->AsItem()->Kind() == ikGraceGroup))
                        continue;
                    // Offset 13 holds staff and voice and offset 2 the position, so notes of
                    // different voices at one time do not make a chord.
                    if (previous && previous->GetU8(13) == note->GetU8(13) && previous->GetU16(2) == note->GetU16(2) &&
                        previous->GetU16(6) == note->GetU16(6) && previous->GetMeasure() == note->GetMeasure())
                        return true;
                    previous = note;
                }
    return false;
}

// Scopes and Shift+cursor moves ------------------------------------------------------

void TCvWindow::SelectAll(uint8_t Scope) { SelectItems(Scope, 0, std::numeric_limits<int>::max()); }

void TCvWindow::SelectItems(uint8_t Scope, int FirstMeasure, int LastMeasure)
{
    if (!FScore) return;
    ClearSelection();
    // The limits 0 and the largest int, as SelectAll passes them, mean no range.
    const bool range = FirstMeasure > 0 || LastMeasure < std::numeric_limits<int>::max();
    const auto& pages = FScore->PageRecords();
    const int count = std::min<int>(FScore->PageCount, static_cast<int>(pages.size()));
    for (int p = 0; p < count; ++p) {
        const TCvLayoutPage& page = *pages[p];
        const int systems = std::min<int>(page.SystemCount, static_cast<int>(page.Systems.size()));
        for (int s = 0; s < systems; ++s) {
            const TCvLayoutSystem& system = *page.Systems[s];
            // The cursor piece is required for scope 1 and for each call with a measure range.
            // From scope 2 on the part is compared by its index, from 3 also the staff, and at 4
            // the voice.
            if ((Scope == 1 || range) && (!system.Piece || system.Piece->Index != FCursorPiece)) continue;
            for (TCvMeasureLayout* record : system.Measures) {
                if (!record || (range && (record->Index < FirstMeasure || record->Index > LastMeasure))) continue;
                const int n = std::min<int>(record->CalcCount, static_cast<int>(record->CalcItems.size()));
                for (int i = 0; i < n; ++i) {
                    PCvCalcItem e = &record->CalcItems[i];
                    const TCvItem* item = e->Item;
                    if (e->Role == prBarline) continue;
                    if (item) {
                        const int k = item->Kind();
                        // Accolades, time signatures, measure numbers and the clef at the very
                        // start of the piece are left out of scope selections.
                        if (k == ikAccolade || k == ikTimeSignature || k == ikMeasureNumber ||
                            (k == ikClef && item->GetU16(2) == 0 && record->Index == 0))
                            continue;
                    }
                    if (Scope >= 2) {
                        TCvMeasure* measure = item ? item->GetMeasure() : nullptr;
                        // A measure exists only if there is an item, so item can be read without
                        // another test after this line.
                        if (!measure || !measure->Part() || measure->Part()->Index != FCursorPart) continue;
                        const int k = item->Kind();
                        if (Scope >= 3) {
                            // Holds the offset of the byte with staff and voice, which differs by
                            // kind. Kinds not listed have no known place for it and are skipped
                            // once a staff is asked for.
                            size_t key;
                            if (k == ikNote)
                                key = 13;
                            else if (k == ikPause)
                                key = 6;
                            else if (HasFamily(k, kfLyric))
                                key = 2;
                            else if (k == ikClef ||
                                     InList(k,
                                            {ikSlash, ikMeasureRepeat, ikTuplet, ikVibrato, ikFingering, ikStringNumber,
                                             ikTechnique, ikStaccato, ikTenuto, ikTremolo, ikOctaveLine,
                                             ikChordBracket}) ||
                                     (k >= ikDynamic && k <= ikTurn))
                                key = 14;
                            else
                                continue;
                            const uint8_t b = item->GetU8(key);
                            if ((b >> 4) != FCursorStaff) continue;
                            // In a single voice only notes, rests, slashes and measure repeats
                            // remain; the low half of the byte names the voice.
                            if (Scope == 4 &&
                                (!(k == ikNote || k == ikPause || k == ikSlash || k == ikMeasureRepeat) ||
                                 (b & 0x0F) != FCursorVoice))
                                continue;
                        }
                    }
                    // One element that cannot be added does not stop the rest.
                    try {
                        AddToSelection(e);
                    } catch (const std::exception&) {
                    }
                }
            }
        }
    }
}

void TCvWindow::SelectPageObjects(bool AllPages)
{
    if (!FScore) return;
    ClearSelection();
    const auto& pages = FScore->PageRecords();
    const int count = std::min<int>(FScore->PageCount, static_cast<int>(pages.size()));
    // For the cursor page alone the loop starts there and its condition ends it after one round.
    for (int p = AllPages ? 0 : FCursorPage; p < count && (AllPages || p == FCursorPage); ++p) {
        // A negative cursor page selects nothing.
        if (p < 0) break;
        const TCvLayoutPage& page = *pages[p];
        const int n = std::min<int>(page.PageItemCount, static_cast<int>(page.PageItems.size()));
        for (int i = 0; i < n; ++i) AddToSelection(page.PageItems[i].get());
    }
}

void TCvWindow::ExtendSelectionToCursor(uint8_t Direction, uint16_t OldMeasure, uint16_t OldTime)
{
    TCvPiece* piece = CursorPiece();
    if (!piece) return;
    const uint8_t scope = FScore->FSelectScope;
    // Each higher scope adds a condition: none below 2, then the part, the staff and the voice. A
    // missing fact counts as a mismatch.
    auto passes = [&](const TRangeFacts& f) {
        if (scope < 2) return true;
        if (!f.HasPart || f.Part != FCursorPart) return false;
        if (scope >= 3 && (!f.HasStaff || f.Staff != FCursorStaff)) return false;
        return scope < 4 || (f.HasVoice && f.Voice == FCursorVoice);
    };
    using TAt = std::pair<int, int>;
    // The range begins as the old cursor place and is widened by the selected items that pass the
    // scope. Pairs compare by measure first and by time only within one measure.
    TAt start{OldMeasure, OldTime}, end = start;
    TRangeFacts f;
    for (const auto& sel : FSelection)
        for (const auto& list : sel->Measures)
            if (list)
                for (PCvCalcItem e : *list)
                    if (e->Item && RangeFacts(*e->Item, roWiden, f) && passes(f)) {
                        start = std::min(start, TAt{f.Measure, f.Time});
                        end = std::max(end, TAt{f.Measure, f.Time});
                    }
    const TAt cursor{FCursorMeasure, FCursorTime};
    bool changed = false;
    auto addRange = [&](TAt From, TAt To) {
        const int count = std::min<int>(piece->MeasureCount, static_cast<int>(piece->MeasureLayouts.size()));
        for (int m = std::max(From.first, 0); m <= To.first && m < count; ++m) {
            TCvMeasureLayout* record = piece->MeasureLayouts[m].get();
            if (!record) continue;
            const int n = std::min<int>(record->CalcCount, static_cast<int>(record->CalcItems.size()));
            for (int i = 0; i < n; ++i) {
                PCvCalcItem e = &record->CalcItems[i];
                // Elements with a successor are skipped, so an item is added once, through the
                // last element of its chain. AddToSelection then brings in the rest.
                if (e->Role != prItem || !e->Item || e->Next || !RangeFacts(*e->Item, roAdd, f) || !passes(f)) continue;
                if (Between(m, f.Time, From.first, From.second, To.first, To.second) && AddToSelection(e))
                    changed = true;
            }
        }
    };
    auto removeRange = [&](TAt From, TAt To) {
        for (const auto& sel : FSelection)
            for (const auto& list : sel->Measures) {
                if (!list) continue;
                // Walks backward because entries are erased on the way. The elements are not
                // redrawn singly; the pages are invalidated at the end.
                for (int i = static_cast<int>(list->size()) - 1; i >= 0; --i) {
                    PCvCalcItem e = (*list)[i];
                    if (e->Item && RangeFacts(*e->Item, roRemove, f) && passes(f) &&
                        Between(f.Measure, f.Time, From.first, From.second, To.first, To.second)) {
                        list->erase(list->begin() + i);
                        changed = true;
                    }
                }
            }
        // Erasing goes past RemoveFromSelection, so count and time range have to be rebuilt here.
        if (changed) RecountSelection();
    };
    if (start.first <= end.first) {
        // Direction 0 is a move back. A cursor before the selection extends it to there, and one
        // inside cuts off its tail: with (2, 0) to (4, 0) selected and the cursor at (3, 48),
        // items from (3, 48) through (4, 0) go.
        if (Direction == 0) {
            if (cursor < start)
                addRange(cursor, start);
            else if (cursor < end)
                removeRange(cursor, end);
        } else {
            // The mirror case for a move forward: past the end the selection grows, and inside it
            // the front is removed up to and including the cursor.
            if (cursor > end)
                addRange(end, cursor);
            else if (cursor > start)
                removeRange(start, cursor);
        }
    }
    if (changed) InvalidatePages();
}

void TCvWindow::SendProgramChange(uint8_t Channel)
{
    if (!FScore || !OnPlayShort) return;
    TCvVoice* voice = FScore->ActiveVoice();
    // Without an active voice there is no instrument to choose, and nothing is sent.
    if (!voice) return;
    uint8_t program = voice->Instrument();
    // A voice value of 255 defers to the instrument of its part, and stays 255 when the voice has
    // no staff or part.
    if (program == 255 && voice->Staff() && voice->Staff()->Part()) program = voice->Staff()->Part()->Instrument();
    // 0xC0 is the MIDI status for a program change with the channel in its low four bits. The
    // remainder keeps the channel from spilling into the command, so 17 becomes 0xC1.
    OnPlayShort(this, static_cast<uint8_t>(0xC0 + Channel % 16), program, 0, 0, true);
}
