// Selecting by click and by rectangle, and entering text by double click: the
// placed elements are found by walking every page's layout in view pixels.

#include "platform/Exception.h"
#include "score/model/CalcItem.h"
#include "score/model/Column.h"
#include "score/model/Item.h"
#include "score/model/items/Mark.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/render/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

// Each placed element of a page's music, per system and measure record; the
// elements of a record in list order, or from the last to the first. Visit
// returns true to stop the walk, which then returns true.
bool WalkMusic(const TCvLayoutPage& Page, bool Backward,
               const std::function<bool(TCvMeasureLayout&, PCvCalcItem)>& Visit)
{
    // Both the stored count and the vector's size limit the walk, so neither may run ahead of the
    // other.
    const int systems = std::min<int>(Page.SystemCount, static_cast<int>(Page.Systems.size()));
    for (int s = 0; s < systems; ++s)
        for (TCvMeasureLayout* record : Page.Systems[s]->Measures) {
            if (!record) continue;
            const int n = std::min<int>(record->CalcCount, static_cast<int>(record->CalcItems.size()));
            // Backward maps i to n - 1 - i: with three elements the order is 2, 1, 0. Systems and
            // records still run forward.
            for (int i = 0; i < n; ++i)
                if (Visit(*record, &record->CalcItems[Backward ? n - 1 - i : i])) return true;
        }
    return false;
}

int PageObjectCount(const TCvLayoutPage& Page)
{
    return std::min<int>(Page.PageItemCount, static_cast<int>(Page.PageItems.size()));
}

// Neither rectangle lies wholly beside, above or below the other; touching edges meet.
bool Meet(const TRect& A, const TRect& B)
{
    return !(A.Right < B.Left || A.Left > B.Right || A.Bottom < B.Top || A.Top > B.Bottom);
}

// Right and bottom edges are excluded, so two pages that share an edge cannot both claim a point
// on it.
bool InPage(const TCvPageRect& R, TPoint P) { return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom; }

// The layer bit of a page object's graphic flags: drawn behind the music.
bool Behind(const TCvItem& Item) { return CvRoutins::GetGraphicFlags(Item) & 1; }

// Marks a click hits by their mark record: all but time signatures and slanted bars.
bool ClickMarkKind(int K)
{
    return HasFamily(static_cast<uint8_t>(K), kfMark) && K != ikTimeSignature && K != ikSlantedBars;
}

int PartIndexOf(const TCvItem& Item)
{
    // Gives -1 when the item has no measure or the measure no part.
    const TCvMeasure* m = Item.GetMeasure();
    return m && m->Part() ? m->Part()->Index : -1;
}

// What a music hit tells the pointer fields: the staff, the time, and how the
// like elements are told apart (the byte holding the voice key, and for
// lyrics of kind 33 the line number too). Key < 0: no like elements.
struct TClickFacts {
    // While false, the caller leaves its pointer part, staff and time untouched.
    bool Known = false;
    int Part = 0, Staff = 0, Time = 0;
    // This is the offset of the byte to compare, not the voice key itself.
    int Key = -1;
    bool Line = false;
};

// Reads the facts from the item's own block, from its owner or from the layout row, depending on
// where the kind keeps its position. An item that fits no case comes back with Known false.
TClickFacts ClickFacts(const TCvItem& Item, const TCvLayoutRow* Row)
{
    TClickFacts f;
    const int k = Item.Kind();
    // The high four bits of a voice key are the staff: 0x21 gives staff 2. Key is set only on
    // request, since it is what lets an Alt click gather like elements.
    auto keyed = [&](size_t KeyByte, size_t TimeWord, bool Like) {
        f.Known = true;
        f.Part = PartIndexOf(Item);
        f.Staff = Item.GetU8(KeyByte) >> 4;
        f.Time = Item.GetU16(TimeWord);
        if (Like) f.Key = static_cast<int>(KeyByte);
    };
    const TCvItemOwner* owner = Item.Owner();
    const TCvItem* ownerItem = owner ? owner->AsItem() : nullptr;
    switch (k) {
    case ikNote:
        // A grace note takes staff and time from its group's block. Key stays -1, so an Alt click
        // on it gathers nothing more.
        if (ownerItem && ownerItem->Kind() == ikGraceGroup) {
            f.Known = true;
            f.Part = PartIndexOf(Item);
            f.Staff = ownerItem->GetU8(2) >> 4;
            f.Time = ownerItem->GetU16(0);
        } else
            keyed(13, 2, true);
        return f;
    case ikPause: keyed(6, 0, true); return f;
    case ikChordSymbol: keyed(8, 0, true); return f;
    case ikLyric:
        keyed(2, 0, true);
        // Lyrics must also agree in their line number, or an Alt click would mix the verses of a
        // voice.
        f.Line = true;
        return f;
    case ikInscription:
    case ikInstrumentName: keyed(2, 0, true); return f;
    case ikChordFrame: keyed(6, 0, true); return f;
    case ikBend: keyed(18, 2, true); return f;
    default: break;
    }
    if (!ClickMarkKind(k)) return f;
    // A mark in a column takes its staff from the row it is drawn in, so without a row or staff
    // nothing is known.
    if (dynamic_cast<const TCvColumn*>(owner)) {
        const TCvStaff* staff = Row ? Row->Staff : nullptr;
        if (!staff) return f;
        f.Known = true;
        f.Part = staff->Part() ? staff->Part()->Index : -1;
        f.Staff = staff->Index;
        f.Time = Item.GetU16(MarkBlock::Position);
        return f;
    }
    if (ownerItem) {
        // A mark attached to a note stands at that note's staff and time; with any other item as
        // owner nothing is known.
        if (ownerItem->Kind() != ikNote) return f;
        f.Known = true;
        f.Part = PartIndexOf(Item);
        f.Staff = ownerItem->GetU8(13) >> 4;
        f.Time = ownerItem->GetU16(2);
        return f;
    }
    keyed(MarkBlock::VoiceKey, MarkBlock::Position, true);
    return f;
}

} // namespace

// Measures the distance to the endless line through both end points, so it does not notice a point
// beyond the ends. SelectAtPoint tests the element's box first, which bounds the length. An index
// without a page rectangle counts as a page at the origin.
bool TCvWindow::PointNearLine(const TCvItem& Line, TPoint P, int PageIndex) const
{
    const TCvPageRect page =
        PageIndex >= 0 && PageIndex < static_cast<int>(FPageRects.size()) ? FPageRects[PageIndex] : TCvPageRect{};
    const double x1 = Model8ToScreen(Line.GetI16(0)) + page.Left, y1 = Model8ToScreen(Line.GetI16(2)) + page.Top;
    const double x2 = Model8ToScreen(Line.GetI16(4)) + page.Left, y2 = Model8ToScreen(Line.GetI16(6)) + page.Top;
    // Equal end points would make the divisor below zero. The line is then a dot, and the box test
    // of the caller has to decide.
    if (x1 == x2 && y1 == y2) return true;
    const double distance = std::fabs(P.X * (y2 - y1) - P.Y * (x2 - x1) - x1 * y2 + x2 * y1) /
        std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // The reach grows with zoom and resolution: zoom 100 at 96 pixels per inch gives 100 * 6 * 96
    // / 9600 = 6 pixels, zoom 200 gives 12.
    return static_cast<double>(FZoom) * 6 * FPixelsPerInch / 9600 > distance;
}

// The smallest of four counts, so that one index is valid in the page records and in the page
// rectangles alike.
int TCvWindow::WalkedPageCount() const
{
    return std::min<int>({FScore->PageCount, static_cast<int>(FScore->PageRecords().size()), FPageCount,
                          static_cast<int>(FPageRects.size())});
}

// Compares element boxes with the rectangle in view pixels, page by page. Returns whether anything
// was added, and the listener is called at most once, after the walk.
bool TCvWindow::SelectInRect(const TRect& R, bool Exclusive)
{
    if (!FScore) return false;
    const TRect band = ClientRectToView(R);
    bool result = false;
    // Set for the whole walk and reset in the cleanup step, so an exception cannot leave the view
    // in batch mode.
    FSelectBatch = true;
    TryFinally(
        [&] {
            const auto& pages = FScore->PageRecords();
            const int count = WalkedPageCount();
            auto take = [&](PCvCalcItem E, const TCvPageRect& Origin) {
                if (!Meet(OffsetRect(ElementToScreenRect(E, E->Box), Origin.Left, Origin.Top), band)) return;
                // The old selection goes only when the first element is met; a rectangle that
                // meets nothing leaves it alone.
                if (Exclusive && !result) ClearSelection();
                // AddToSelection stands first so that it runs for each element, not only until one
                // succeeds.
                result = AddToSelection(E) || result;
            };
            for (int p = 0; p < count; ++p) {
                const TCvLayoutPage& page = *pages[p];
                const TCvPageRect& origin = FPageRects[p];
                WalkMusic(page, false, [&](TCvMeasureLayout&, PCvCalcItem E) {
                    // Barlines and the signs that belong to the system rather than to single notes
                    // are passed over, with the clef of the first measure. Clefs in later measures
                    // can be selected.
                    if (E->Role == prBarline) return false;
                    if (const TCvItem* item = E->Item) {
                        const int k = item->Kind();
                        const TCvMeasure* m = item->GetMeasure();
                        if (k == ikAccolade || k == ikKeySignature || k == ikTimeSignature || k == ikMeasureNumber ||
                            (k == ikClef && m && m->Index == 0))
                            return false;
                    }
                    take(E, origin);
                    return false;
                });
                for (int i = PageObjectCount(page) - 1; i >= 0; --i) take(page.PageItems[i].get(), origin);
            }
        },
        [&] {
            FSelectBatch = false;
            if (result && OnSelectedChanged) OnSelectedChanged(this);
        });
    return result;
}

// Looks for one hit in drawing order from the front: page objects before the music, the music,
// then objects behind it. The hit then changes the selection, and a music hit also fills the
// pointer fields used to place the cursor.
bool TCvWindow::SelectAtPoint(TPoint P, bool Select, bool Exclusive, bool Alt)
{
    if (!FScore) return false;
    const TPoint v = ClientToView(P);
    bool result = false;
    // A miss clears the selection inside the batch; its listeners are told too.
    const bool had = FHasSelection;
    FSelectBatch = true;
    TryFinally(
        [&] {
            const auto& pages = FScore->PageRecords();
            const int count = WalkedPageCount();
            PCvCalcItem hit = nullptr;
            TCvMeasureLayout* hitRecord = nullptr;
            for (int p = 0; p < count && !hit; ++p) {
                const TCvPageRect& origin = FPageRects[p];
                if (!InPage(origin, v)) continue;
                const TCvLayoutPage& page = *pages[p];
                auto hits = [&](PCvCalcItem E) {
                    const TRect r = OffsetRect(ElementToScreenRect(E, E->Box), origin.Left, origin.Top);
                    if (!r.Contains(v)) return false;
                    const int k = E->Item ? E->Item->Kind() : 0;
                    // A slanted line has a large box, so the point must also lie close to the
                    // stroke.
                    if (k == ikLine) return PointNearLine(*E->Item, v, p);
                    // Only the top 8 units and the right-hand 2 units of the box count; elsewhere
                    // the click falls through to what lies under the bracket.
                    if (k == ikVolta) return v.Y <= r.Top + ModelToScreen(8) || v.X >= r.Right - ModelToScreen(2);
                    return true;
                };
                auto objects = [&](bool Back) {
                    // Runs from the last object to the first, so the later one wins where two
                    // overlap.
                    for (int i = PageObjectCount(page) - 1; i >= 0 && !hit; --i) {
                        PCvCalcItem e = page.PageItems[i].get();
                        if (e->Item && Behind(*e->Item) == Back && hits(e)) hit = e;
                    }
                };
                objects(false);
                if (!hit)
                    WalkMusic(page, true, [&](TCvMeasureLayout& Record, PCvCalcItem E) {
                        // Elements with an item need a row flagged as shown; elements without an
                        // item are tested regardless.
                        if (E->Item && !(E->Row && (E->Row->Flags & lrShown))) return false;
                        if (!hits(E)) return false;
                        hit = E;
                        hitRecord = &Record;
                        return true;
                    });
                if (!hit) objects(true);
            }
            if (!hit) {
                if (Exclusive) ClearSelection();
                return;
            }
            // A click on the text being edited changes no selection, so the edit goes on.
            if (hit == FTextElement) return;
            const bool music = hitRecord != nullptr;
            const bool sel = IsSelected(hit);
            // An exclusive click on an unselected element replaces the selection, but on a
            // selected one keeps the whole group. A non-exclusive click toggles. Alt on music does
            // neither, since it adds like elements further down.
            if (Exclusive && !sel && !(music && Alt)) ClearSelection();
            if (!Exclusive && sel && !(music && Alt)) RemoveFromSelection(hit);
            // With Select false, or for an element that was already selected, the result only says
            // that something was hit.
            result = Select && !sel ? AddToSelection(hit) : true;
            // Page objects have no measure or time, so the pointer fields are left as they were.
            if (!music) return;
            TCvLayoutSystem* system = hitRecord->System;
            TCvPiece* piece = system ? system->Piece : nullptr;
            FPointerRow = hit->Row;
            FPointerMeasureRec = hitRecord;
            if (piece) FPointerPiece = static_cast<uint16_t>(piece->Index);
            if (const TCvItem* item = hit->Item) {
                const TClickFacts f = ClickFacts(*item, hit->Row);
                if (f.Known) {
                    FPointerPart = static_cast<uint16_t>(f.Part);
                    FPointerStaff = static_cast<uint16_t>(f.Staff);
                    FPointerTime = static_cast<uint16_t>(f.Time);
                }
                // Alt adds the elements of the same kind, part and voice key, for lyrics of the
                // same line too. An exclusive click searches the hit's system, a non-exclusive one
                // the whole piece.
                if (Alt && f.Key >= 0) {
                    auto like = [&](TCvMeasureLayout& Record) {
                        const int n = std::min<int>(Record.CalcCount, static_cast<int>(Record.CalcItems.size()));
                        for (int i = n - 1; i >= 0; --i) {
                            PCvCalcItem e = &Record.CalcItems[i];
                            const TCvItem* other = e->Item;
                            if (other && other->Kind() == item->Kind() && PartIndexOf(*other) == f.Part &&
                                other->GetU8(f.Key) == item->GetU8(f.Key) &&
                                (!f.Line || other->GetU8(22) == item->GetU8(22)))
                                AddToSelection(e);
                        }
                    };
                    if (Exclusive) {
                        if (system)
                            for (TCvMeasureLayout* record : system->Measures)
                                if (record) like(*record);
                    } else if (piece) {
                        const int measures =
                            std::min<int>(piece->MeasureCount, static_cast<int>(piece->MeasureLayouts.size()));
                        for (int m = 0; m < measures; ++m)
                            if (TCvMeasureLayout* record = piece->MeasureLayouts[m].get()) like(*record);
                    }
                }
            }
            FPointerMeasure = hitRecord->Index;
            // What the click puts in goes to the staff the cursor goes to:
            // its offsets and pitch are measured from that staff's row, not
            // from the row nearest the click.
            const TCvLayoutPage* page = system ? system->Page : nullptr;
            // Without a system there is no page either, so this return also covers the uses of
            // system below.
            if (!page || page->PageIndex >= FPageRects.size()) return;
            const int rows = std::min<int>(page->RowCount, static_cast<int>(page->Rows.size()));
            const TCvLayoutRow* row = hit->Row;
            if (FPointerPart < system->Parts.size() && system->Parts[FPointerPart]) {
                // Rows are numbered through the page: a part whose first row is 3 has its staff 1
                // in row 4. The row must belong to the hit's system; otherwise the hit's own row
                // stays.
                const int r = system->Parts[FPointerPart]->FirstRow + FPointerStaff;
                if (r < rows && page->Rows[r]->System == system) row = page->Rows[r].get();
            }
            if (row) PointerHeightsFromRow(*page, *row, v.Y - FPageRects[page->PageIndex].Top, FPointerTime);
        },
        [&] {
            FSelectBatch = false;
            // A change from some selection to none also counts, because result stays false on a
            // miss.
            if ((result || FHasSelection != had) && OnSelectedChanged) OnSelectedChanged(this);
        });
    return result;
}

// The first element found under the point decides alone: if it is not a lyric or a text object,
// the search ends without text entry. Music is searched before page objects.
bool TCvWindow::EditTextAtPoint(TPoint P)
{
    if (!FScore) return false;
    const TPoint v = ClientToView(P);
    bool result = false;
    FSelectBatch = true;
    TryFinally(
        [&] {
            const auto& pages = FScore->PageRecords();
            const int count = WalkedPageCount();
            for (int p = 0; p < count; ++p) {
                const TCvPageRect& origin = FPageRects[p];
                if (!InPage(origin, v)) continue;
                const TCvLayoutPage& page = *pages[p];
                auto hits = [&](PCvCalcItem E) {
                    return OffsetRect(ElementToScreenRect(E, E->Box), origin.Left, origin.Top).Contains(v);
                };
                auto enter = [&](PCvCalcItem E) {
                    SetTextElement(E);
                    // SetTextElement must come first: with a text element set, SetCursorAtPointer
                    // places the caret in it instead of moving the score cursor.
                    SetCursorAtPointer(P);
                    result = true;
                };
                PCvCalcItem hit = nullptr;
                WalkMusic(page, true, [&](TCvMeasureLayout&, PCvCalcItem E) {
                    if (hits(E)) hit = E;
                    return hit != nullptr;
                });
                if (hit) {
                    const int k = hit->Item ? hit->Item->Kind() : 0;
                    if (HasFamily(k, kfLyric)) enter(hit);
                    return;
                }
                for (int i = 0; i < PageObjectCount(page); ++i) {
                    PCvCalcItem e = page.PageItems[i].get();
                    if (!hits(e)) continue;
                    if (e->Item && e->Item->Kind() == ikText) enter(e);
                    return;
                }
            }
        },
        [&] { FSelectBatch = false; });
    return result;
}
