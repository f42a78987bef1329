// Writing a handle drag into the score: boxes, slur ends and control points,
// stems, accolades, staff-group barlines, voltas, extender lines, tuplet,
// bend and mark heights.

#include "platform/Bytes.h"
#include "score/edit/EditFrame.h"
#include "score/layout/PageLayouter.h"
#include "score/model/CalcItem.h"
#include "score/model/Column.h"
#include "score/model/items/Arc.h"
#include "score/model/items/Bend.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Line.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Rectangle.h"
#include "score/model/items/Text.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/render/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr uint8_t ukHandleEdit = 21;

// Slur control offsets (eighths at scale 100) and the text box of a lyric-class item.
constexpr size_t SlurControl1X = 12, SlurControl1Y = 14, SlurControl2X = 16, SlurControl2Y = 18;
constexpr size_t LyricBoxWidth = 18, LyricBoxHeight = 20;
// The extender lines' vertical offset word.
constexpr size_t ExtenderOffset = MarkBlock::LineEnd;

// The four words of a box that the box rules reshape.
struct TBoxWords {
    // Byte offsets into an item's block, not values, so ApplyBoxHandle can serve lyrics and page
    // objects with the same rules.
    size_t X, Y, Width, Height;
};
constexpr TBoxWords LyricBox{LyricBlock::OffsetX, LyricBlock::OffsetY, LyricBoxWidth, LyricBoxHeight};
constexpr TBoxWords PageObjectBox{RectangleBlock::X, RectangleBlock::Y, RectangleBlock::Width, RectangleBlock::Height};

// Writes a value into a 16-bit field, held to the field's range instead of wrapping.
void PutI16(TCvItem& Item, size_t Offset, int64_t Value)
{
    // For example, 32760 + 20 is stored as 32767 instead of turning negative.
    Item.PutI16(Offset, static_cast<int16_t>(std::clamp<int64_t>(Value, INT16_MIN, INT16_MAX)));
}
void PutU16(TCvItem& Item, size_t Offset, int64_t Value)
{
    // A negative result is stored as 0: a length of 10 reduced by 30 gives 0, not a huge number.
    Item.PutU16(Offset, static_cast<uint16_t>(std::clamp<int64_t>(Value, 0, UINT16_MAX)));
}
// The sum is made in 64 bits, so it cannot overflow before it is clamped.
void AddI16(TCvItem& Item, size_t Offset, int64_t Delta) { PutI16(Item, Offset, Item.GetI16(Offset) + Delta); }
void AddU16(TCvItem& Item, size_t Offset, int64_t Delta) { PutU16(Item, Offset, Item.GetU16(Offset) + Delta); }

bool IsExtenderLine(int Kind) { return HasFamily(static_cast<uint8_t>(Kind), kfExtenderLine); }

// A width or height dragged from one of its edges; below the least size it
// falls back to 64.
int64_t Resized(int64_t Size, int64_t Delta, int64_t Least) { return Size + Delta > Least ? Size + Delta : 64; }

// The box rules: the dragged corner or edge moves, the opposite one stays.
void ApplyBoxHandle(TCvItem& Item, const TBoxWords& W, int Handle, int dX, int dY)
{
    // Handles run clockwise from the top left corner: 1, 3, 5 and 7 are the corners, 2, 4, 6 and 8
    // the edges between. A corner counts for two sides, so handle 1 moves both left and top.
    const bool left = Handle == 1 || Handle == 7 || Handle == 8;
    const bool right = Handle >= 3 && Handle <= 5;
    const bool top = Handle >= 1 && Handle <= 3;
    const bool bottom = Handle >= 5 && Handle <= 7;
    if (left) {
        // Moving the left edge by 30 adds 30 to X and takes 30 from the width, which keeps the
        // right edge in place.
        AddI16(Item, W.X, dX);
        PutI16(Item, W.Width, Resized(Item.GetI16(W.Width), -static_cast<int64_t>(dX), 0));
    } else if (right) {
        PutI16(Item, W.Width, Resized(Item.GetI16(W.Width), dX, 0));
    }
    if (top) {
        AddI16(Item, W.Y, dY);
        // A height must stay above 99: 150 with the top edge moved down by 40 gives 110, but moved
        // by 60 it would be 90 and becomes 64.
        PutI16(Item, W.Height, Resized(Item.GetI16(W.Height), -static_cast<int64_t>(dY), 99));
    } else if (bottom) {
        PutI16(Item, W.Height, Resized(Item.GetI16(W.Height), dY, 99));
    }
}

// Arcs follow their handles without lower limits; 9 and 10 move the radial points.
void ApplyArcHandle(TCvItem& Item, int Handle, int dX, int dY)
{
    // The radial points move by themselves and leave the box alone.
    if (Handle == 9 || Handle == 10) {
        AddI16(Item, Handle == 9 ? ArcBlock::StartX : ArcBlock::EndX, dX);
        AddI16(Item, Handle == 9 ? ArcBlock::StartY : ArcBlock::EndY, dY);
        return;
    }
    if (Handle == 1 || Handle == 7 || Handle == 8) {
        // Position and width change by opposite amounts. A width of 50 dragged by 80 becomes -30,
        // since no least size applies here.
        AddI16(Item, ArcBlock::X, dX);
        AddI16(Item, ArcBlock::Width, -static_cast<int64_t>(dX));
    } else if (Handle >= 3 && Handle <= 5) {
        AddI16(Item, ArcBlock::Width, dX);
    }
    if (Handle >= 1 && Handle <= 3) {
        AddI16(Item, ArcBlock::Y, dY);
        AddI16(Item, ArcBlock::Height, -static_cast<int64_t>(dY));
    } else if (Handle >= 5 && Handle <= 7) {
        AddI16(Item, ArcBlock::Height, dY);
    }
}

// A percentage as a divisor: 0 (unset or damaged) stands for 1.
int Divisor(int Value) { return Value != 0 ? Value : 1; }

// Staves of a piece in score order: by part, then by staff within the part.
std::vector<TCvStaff*> PieceStaves(const TCvPiece& Piece)
{
    // The place in this list serves as the staff's number when a barline drag is turned into a
    // range of staves.
    std::vector<TCvStaff*> staves;
    for (int p = 0; p < Piece.PartCount(); ++p)
        for (int s = 0; s < Piece.GetPart(p)->StaffCount(); ++s) staves.push_back(Piece.GetPart(p)->GetStaff(s));
    return staves;
}

} // namespace

// Writes one finished handle drag, given in screen pixels, into the dragged element's item. Each
// branch records the item's owner, the object or the staff before changing it, then recalculates
// and notifies. The role is looked at first, since stems and barlines are parts of an element and
// not items of their own kind.
void TCvWindow::ApplyHandleEdit(int32_t DX, int32_t DY)
{
    // Kept in a local because recalculate clears FDragElement.
    PCvCalcItem e = FDragElement;
    if (!e || !FScore) return;
    TCvScore& score = *FScore;
    TCvItem* item = e->Item;
    // An element whose page is not found gives a negative number; the recalculation then starts at
    // page 0.
    const int page = std::max(ElementPage(e), 0);
    // Eighths of model units, as most fields store them. Branches with another unit convert DX and
    // DY themselves.
    const int dX = ScreenToModel8(DX), dY = ScreenToModel8(DY);
    const int scale = Divisor(score.Scale());

    // One undo step per call, opened at the first record; what fails to be
    // recorded is changed all the same.
    TCvEditFrame frame(score, ukHandleEdit, false);
    // Records only where a measure or a column holds the item; with any other owner the change is
    // made without a record.
    auto ownerRecorded = [&](TCvItem* Owned) {
        if (Owned->GetMeasure() || dynamic_cast<TCvColumn*>(Owned->Owner())) frame.RecordOwner(Owned);
    };
    auto objectRecorded = [&](TCvItem* Object) { frame.RecordObject(Object); };

    // The recalculation replaces the placed elements of the pages it lays
    // out: the selected ones are found again through their items.
    auto recalculate = [&] {
        // The reselection must be prepared while the placed elements still exist. After
        // Recalculate neither e nor its row may be read, while the item itself remains valid.
        ReselectFromPage(page);
        FDragElement = nullptr;
        score.Recalculate(page);
    };
    auto finish = [&] {
        recalculate();
        score.InvalidateWindows();
        score.DoChanged(this);
    };
    auto recalculated = [&] {
        if (score.OnRecalculate) score.OnRecalculate(this);
    };

    if (e->Role == prStem) {
        if (!item || item->Kind() != ikNote) return;
        ownerRecorded(item);
        const int rowPercent = e->Row && e->Row->Staff ? e->Row->Staff->Scale() : 0;
        // Undoes both scalings, the score's and the staff's: 30 units at a score scale of 50 and a
        // staff scale of 100 give 30 * 10000 / 50 / 100 = 60. Multiplying first, in 64 bits, keeps
        // the precision. A staff scale of 0 counts as 100.
        const int64_t s = static_cast<int64_t>(ScreenToModel(DY)) * 10000 / scale / (rowPercent ? rowPercent : 100);
        const uint8_t flags = item->GetU8(NoteBlock::Flags);
        // A stem that points down grows when dragged down, any other when dragged up.
        const int64_t change = (flags & nfStemDown) ? s : -s;
        auto lengthen = [&](TCvItem& Note) {
            Note.PutU8(NoteBlock::StemLength,
                       static_cast<uint8_t>(std::clamp<int64_t>(Note.GetU8(NoteBlock::StemLength) + change, 0, 255)));
        };
        lengthen(*item);
        // The notes of a chord share one stem, so those in the same voice at the same position get
        // the same change. The owner recorded above covers them too.
        if (TCvMeasure* measure = item->GetMeasure(); measure && (flags & nfChord)) {
            const uint8_t voiceKey = item->GetU8(NoteBlock::VoiceKey);
            const uint16_t position = item->GetU16(NoteBlock::Position);
            for (TCvItem* other : measure->Items())
                if (other != item && other->Kind() == ikNote && other->GetU8(NoteBlock::VoiceKey) == voiceKey &&
                    other->GetU16(NoteBlock::Position) == position)
                    lengthen(*other);
        }
        finish();
        return;
    }

    // A barline drag changes which staves are joined. Neighbouring staves with the same Interval
    // form a group, and the group of the barline's staff is extended down to the target staff or
    // cut off below it.
    if (e->Role == prBarline) {
        TCvStaff* S = e->Staff;
        TCvStaff* T = FDragTargetStaff;
        if (!S || !T || !S->Part() || !T->Part() || S->Part()->Piece() != T->Part()->Piece() || !S->Part()->Piece())
            return;
        const std::vector<TCvStaff*> staves = PieceStaves(*S->Part()->Piece());
        // A staff that is not in the list gives the list's size, which the check below turns away.
        const auto at = [&](const TCvStaff* Staff) {
            return static_cast<int>(std::find(staves.begin(), staves.end(), Staff) - staves.begin());
        };
        const int from = at(S), target = at(T), count = static_cast<int>(staves.size());
        if (from >= count || target >= count) return;
        const int16_t g = S->Interval();
        // Becomes the first staff after the group. With Intervals 1, 1, 2, 2 and the drag starting
        // at staff 0, q is 2.
        int q = from;
        while (q < count && staves[q]->Interval() == g) ++q;
        auto setGroup = [&](TCvStaff* Staff, int16_t Value) {
            // Unchanged staves are neither recorded nor written.
            if (Staff->Interval() == Value) return;
            frame.RecordSettings(Staff);
            Bytes::PutI16(&Staff->Block()[TCvStaff::TSettings::Interval], Value);
        };
        if (q < count && q <= target) {
            // Dragged beyond the group: with 1, 1, 2, 2 and target 3, staves 2 and 3 take the
            // value 1 and all four are joined.
            for (int k = q; k <= target; ++k) setGroup(staves[k], g);
        } else {
            // Dragged back into the group: the staves below the target join the next group, so 1,
            // 1, 2, 2 with target 0 becomes 1, 2, 2, 2. If the group reaches the last staff there
            // is no next one, and g + 1 sets the staves apart.
            const int16_t v = q < count ? staves[q]->Interval() : static_cast<int16_t>(g + 1);
            for (int k = std::min(q, count - 1); k > target; --k) setGroup(staves[k], v);
        }
        finish();
        return;
    }

    if (e->Role != prItem || !item) return;
    const int kind = item->Kind();
    if (HasFamily(kind, kfLyric)) {
        ownerRecorded(item);
        ApplyBoxHandle(*item, LyricBox, FDragHandle, dX, dY);
        finish();
    } else if (kind == ikOleObject || kind == ikText || kind == ikImage || kind == ikRectangle || kind == ikEllipse) {
        objectRecorded(item);
        if (kind == ikText) {
            // A text the layout measures takes the measured size as its box.
            const TSize size = TCvPageLayouter::PlacedTextSize(*e);
            // Written before the handle rules apply, so the drag continues from the size seen on
            // screen and not from an older stored one.
            PutU16(*item, TextBlock::Width, size.cx);
            PutU16(*item, TextBlock::Height, size.cy);
        }
        ApplyBoxHandle(*item, PageObjectBox, FDragHandle, dX, dY);
        finish();
    } else if (kind >= ikArc && kind <= ikSegment) {
        objectRecorded(item);
        ApplyArcHandle(*item, FDragHandle, dX, dY);
        finish();
    } else if (kind == ikLine) {
        objectRecorded(item);
        // Handle 1 is the first end of the line; any other handle moves the second.
        const bool first = FDragHandle == 1;
        AddI16(*item, first ? LineBlock::X1 : LineBlock::X2, dX);
        AddI16(*item, first ? LineBlock::Y1 : LineBlock::Y2, dY);
        finish();
    } else if (kind == ikAccolade) {
        TCvMeasure* measure = item->GetMeasure();
        if (!FDragTargetPart || !measure || !measure->Part()) return;
        // The length counts parts: from part 2 to part 4 it is 2. A target above the accolade's
        // own part gives a negative number, which is held at 0.
        ownerRecorded(item);
        // An accolade covers parts below its own only.
        PutU16(*item, MarkBlock::Length, static_cast<int64_t>(FDragTargetPart->Index) - measure->Part()->Index);
        finish();
    } else if (kind == ikSlur) {
        ownerRecorded(item);
        const uint8_t flags = item->GetU8(LigaBlock::Flags);
        switch (FDragHandle) {
        case 1:
            // Offsets are stored as for scale 100, so a drag of 20 at scale 50 is entered as 40.
            AddI16(*item, LigaBlock::StartX, static_cast<int64_t>(dX) * 100 / scale);
            AddI16(*item, LigaBlock::StartOffset, static_cast<int64_t>(dY) * 100 / scale);
            // Both ends of a tie stay at the same height: whichever end is dragged, the other
            // takes over its offset.
            if (flags & lfTie) item->PutI16(LigaBlock::EndOffset, item->GetI16(LigaBlock::StartOffset));
            break;
        case 3:
            AddI16(*item, LigaBlock::EndX, static_cast<int64_t>(dX) * 100 / scale);
            AddI16(*item, LigaBlock::EndOffset, static_cast<int64_t>(dY) * 100 / scale);
            if (flags & lfTie) item->PutI16(LigaBlock::StartOffset, item->GetI16(LigaBlock::EndOffset));
            break;
        case 9:
        case 10: {
            // Control offsets were set at the slur's RefWidth; a wider slur
            // spreads them by the square root of the ratio.
            double w = 1;
            // With a reference width of 100 and a placed width of 400 the ratio is 4 and w is 2,
            // so the stored offset changes by half the dragged distance. Without a usable width w
            // stays 1.
            if (e->RefWidth() != 0) {
                const double ratio = static_cast<double>(e->Box2.Right - e->Box2.Left) / e->RefWidth();
                if (ratio > 0) w = std::sqrt(ratio);
            }
            auto eighths = [&](int D) {
                // Worked in floating point from the raw pixels so that rounding happens once, at
                // the end. The clamp comes before the conversion, as a double too large for the
                // integer type has no defined result.
                const double v = D / w * 960000.0 * 8 / FZoom / Divisor(FPixelsPerInch) / scale;
                return static_cast<int64_t>(std::nearbyint(std::clamp(v, -1e9, 1e9)));
            };
            AddI16(*item, FDragHandle == 9 ? SlurControl1X : SlurControl2X, eighths(DX));
            AddI16(*item, FDragHandle == 9 ? SlurControl1Y : SlurControl2Y, eighths(DY));
            break;
        }
        default: break;
        }
        finish();
    } else if (kind == ikTuplet) {
        ownerRecorded(item);
        AddI16(*item, MarkBlock::TupletBracket, dY);
        recalculate();
        score.InvalidateWindows();
        score.Changed();
    } else if (kind == ikArpeggio) {
        ownerRecorded(item);
        // The division drops the remainder, so a drag of fewer than 8 model units leaves the
        // length as it is.
        AddU16(*item, MarkBlock::Length, ScreenToModel(DY) / 8);
        finish();
    } else if (kind == ikCornerHook || kind == ikChordBracket) {
        ownerRecorded(item);
        AddI16(*item, MarkBlock::Length, dY);
        finish();
    } else if (kind == ikBend) {
        ownerRecorded(item);
        // Screen y grows downwards, so the sign is turned: dragging up raises the bend.
        AddI16(*item, BendBlock::Height, ScreenToModel(-DY));
        const uint8_t form = item->GetU8(BendBlock::Form);
        const int q = dX;
        // The horizontal drag is shared among the parts the form has, and the bend takes the
        // remainder so that the sum is exact: 10 is split into 4, 3 and 3, or with two parts 7
        // into 4 and 3.
        if (form >= 4) {
            AddU16(*item, BendBlock::BendWidth, q - 2 * (q / 3));
            AddU16(*item, BendBlock::HoldWidth, q / 3);
            AddU16(*item, BendBlock::ReleaseWidth, q / 3);
        } else if (form >= 2) {
            AddU16(*item, BendBlock::BendWidth, q - q / 2);
            AddU16(*item, BendBlock::HoldWidth, q / 2);
        } else {
            AddU16(*item, BendBlock::BendWidth, q);
        }
        finish();
    } else if (kind == ikStrum) {
        const int old = item->GetU16(MarkBlock::Length);
        // With Value 0 the strum grows when dragged down, otherwise when dragged up. The result is
        // clamped before the comparison, so a drag against a limit counts as no change.
        const int64_t v = std::clamp<int64_t>(
            static_cast<int64_t>(old) + (item->GetU8(MarkBlock::Value) == 0 ? ScreenToModel(DY) : ScreenToModel(-DY)),
            0, UINT16_MAX);
        // No change, no step.
        if (v == old) return;
        ownerRecorded(item);
        item->PutU16(MarkBlock::Length, static_cast<uint16_t>(v));
        finish();
    } else if (kind == ikVolta) {
        ownerRecorded(item);
        // The new length is the drag's target value itself, not a difference; a negative one
        // becomes 0.
        PutU16(*item, MarkBlock::Length, FDragTargetValue);
        finish();
        recalculated();
    } else if (IsExtenderLine(kind)) {
        ownerRecorded(item);
        // Handle 4 sets the length of the line; any other handle only shifts it vertically.
        if (FDragHandle != 4) {
            AddI16(*item, ExtenderOffset, dY);
            finish();
            return;
        }
        const int oldLength = item->GetU16(MarkBlock::Length);
        int d = 0;
        if (FDragTargetValue < 0) {
            item->PutU16(MarkBlock::Length, 0);
        } else {
            // The performance is updated over the longer of the old and new lengths, so that a
            // shortened line also clears what it no longer covers: from 192 down to 96, d is 192.
            d = std::max(FDragTargetValue, oldLength);
            PutU16(*item, MarkBlock::Length, FDragTargetValue);
        }
        const int position = item->GetU16(MarkBlock::Position);
        TCvMeasure* measure = item->GetMeasure();
        // A vibrato is always updated, a trill only with automatic effects on.
        if (measure && ((kind == ikTrill && score.AutoEffect) || kind == ikVibrato))
            measure->UpdatePerformance(position, d);
        recalculate();
        // A changed dynamic line affects the velocities from its position onwards. The measures
        // altered by this are recorded in the same frame, which is still open here.
        if (measure && measure->Part() && kind == ikDynamic && score.AutoVelocity)
            measure->Part()->UpdateVelocities(measure->Index, position, true,
                                              [&](TCvMeasure* Changed) { frame.Record(Changed); });
        score.InvalidateWindows();
        score.DoChanged(this);
        recalculated();
    }
}
