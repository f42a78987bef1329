// Design objects placed on the page at the active view's cursor page, the
// musical insertion, and objects put on every page or on one.

#include "platform/OleContainer.h"
#include "score/edit/EditFrame.h"
#include "score/model/Column.h"
#include "score/model/items/Arc.h"
#include "score/model/items/Image.h"
#include "score/model/items/Line.h"
#include "score/model/items/Mark.h"
#include "score/model/items/OleObject.h"
#include "score/model/items/PageMark.h"
#include "score/model/items/Rectangle.h"
#include "score/model/items/Text.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/Staff.h"
#include "score/model/UndoStep.h"

#include <algorithm>
#include <memory>

namespace {

// Values of the page mark's IsDate byte, which AddPageMark receives as Type.
constexpr uint8_t PageNumberMark = 0, DateMark = 1;
// Upper number in the high byte, lower number in the low byte: 4 * 256 + 4 = 1028.
constexpr uint16_t FourFour = 4 << 8 | 4;

bool IsDesignObject(const TCvItem& Item)
{
    const uint8_t kind = Item.Kind();
    // Page marks share one kind, so the byte decides: a date counts as a design object, a page
    // number does not and is therefore passed over by SetObjectsPage.
    if (kind == ikPageMark) return Item.GetU8(PageMarkBlock::IsDate) == DateMark;
    return HasFamily(kind, kfPageObject);
}

// Index of the first object of a page-ordered list whose page number passes Beyond.
template <class F> int FirstIndex(const std::vector<TCvItem*>& Items, F&& Beyond)
{
    // Counts on the list being in page order. For pages 0, 0, 2, 2, 5 the test p > 2 gives index
    // 4, behind the objects of page 2, and p >= 2 gives index 2, in front of them. If no page
    // passes, the result is the size of the list, which means the end.
    const auto at = std::find_if(Items.begin(), Items.end(),
                                 [&](const TCvItem* item) { return Beyond(CvRoutins::GetGraphicPage(*item)); });
    return static_cast<int>(at - Items.begin());
}

// A design object on its way to the design-object list that the view style
// addresses: made with the owner's registration off, put at its page's place,
// recorded as added, laid out and shown.
class TPlacement {
public:
    explicit TPlacement(TCvScore& Score) : FScore(Score), FView(Score.ActiveWindow())
    {
        // Part view puts objects into the active part's list, other styles into the score's.
        // Without an active part there is no list to use, so the view is dropped and Ready reports
        // false; the other methods need Ready to be true.
        if (FView && Score.ViewStyle() == vsPart) {
            FPart = Score.ActivePart();
            if (!FPart) FView = nullptr;
        }
    }

    bool Ready() const { return FView != nullptr; }
    int CursorPage() const { return FView->FCursorPage; }
    // Cursor pages count from 0, stored page numbers from 1, because a stored 0 stands for every
    // page.
    uint16_t CursorPageNumber() const { return static_cast<uint16_t>(FView->FCursorPage + 1); }
    TCvScoreView* View() const { return FView; }

    template <class T> std::unique_ptr<T> Make()
    {
        // A reference, as the flag of the real owner has to change while the object is
        // constructed. The earlier value is put back rather than false, so a lock set by a caller
        // survives. Until Finish takes it, the object belongs to the unique_ptr and is freed when
        // the caller returns early.
        bool& lock = FPart ? FPart->LockLists : FScore.LockLists;
        const bool was = lock;
        lock = true;
        std::unique_ptr<T> made;
        TryFinally([&] { made = std::make_unique<T>(FPart ? static_cast<TCvItemOwner*>(FPart) : &FScore); },
                   [&] { lock = was; });
        return made;
    }

    const std::vector<TCvItem*>& Items() const { return FPart ? FPart->Items() : FScore.ScoreItems(); }

    // Inserts Item at Index, records it into a step of Kind, recalculates from
    // the cursor page, runs AfterLayout, repaints and notifies.
    template <class T, class F> void Finish(std::unique_ptr<T> Item, int Index, uint8_t Kind, F&& AfterLayout)
    {
        // From here the list owns the object. Its fields, above all its page, must be set by now,
        // since Index was chosen for that page and the layout reads them next.
        T* item = Item.release();
        if (FPart)
            FPart->InsertItem(Index, item);
        else
            FScore.InsertScoreItem(Index, item);
        // The object is already in the list, so a failure to record the step is swallowed and the
        // insertion goes on to be laid out and shown without an undo step.
        try {
            FScore.SnapshotItem(FScore.BeginUndoStep(Kind, ""), item);
        } catch (...) {
        }
        FScore.Recalculate(FView->FCursorPage);
        // Called after the recalculation because the object has no placement on the page before
        // it.
        AfterLayout(*item);
        FScore.InvalidateWindows();
        FScore.Changed();
    }
    template <class T> void Finish(std::unique_ptr<T> Item, int Index, uint8_t Kind)
    {
        Finish(std::move(Item), Index, Kind, [](T&) {});
    }
    // After every object of the cursor page and before.
    int CursorPageIndex() const
    {
        const uint16_t page = CursorPageNumber();
        return FirstIndex(Items(), [&](uint16_t p) { return p > page; });
    }

private:
    TCvScore& FScore;
    TCvScoreView* FView;
    // Null means that the score's own list is used.
    TCvPart* FPart = nullptr;
};

// The settings shared by rectangles, ellipses, arcs, pies and segments, at
// the offsets of the object's block.
struct TBoxOffsets {
    // These fields lie at different offsets in the rectangle and arc blocks, so the caller passes
    // them in.
    size_t LineWidth, LineColor, LineStyle, BrushColor, BrushStyle;
};

void PutBox(TCvItem& Item, const TBoxOffsets& At, int16_t X, int16_t Y, int16_t Width, int16_t Height,
            uint8_t LineWidth, int32_t LineColor, uint8_t LineStyle, int32_t BrushColor, uint8_t BrushStyle)
{
    // Position and size are written at the rectangle's offsets for arcs too. This holds as long as
    // both blocks keep these four fields in the same place.
    Item.PutI16(RectangleBlock::X, X);
    Item.PutI16(RectangleBlock::Y, Y);
    Item.PutI16(RectangleBlock::Width, Width);
    Item.PutI16(RectangleBlock::Height, Height);
    Item.PutU8(At.LineWidth, LineWidth);
    Item.PutI32(At.LineColor, LineColor);
    Item.PutU8(At.LineStyle, LineStyle);
    Item.PutI32(At.BrushColor, BrushColor);
    Item.PutU8(At.BrushStyle, BrushStyle);
}

// The clef in force at a view's cursor: the last clef of the cursor staff up
// to the cursor time of the cursor measure; nil when the staff has none.
const TCvItem* ClefAtCursor(const TCvScore& Score, const TCvScoreView& View)
{
    const TCvPiece* piece = Score.GetPiece(View.FCursorPiece);
    const TCvPart* part = piece && View.FCursorPart < piece->PartCount() ? piece->GetPart(View.FCursorPart) : nullptr;
    if (!part) return nullptr;
    // The cursor may stand beyond the part's last measure; the search then starts at the last one
    // that exists, and the time limit below does not apply to it.
    const int last = std::min(View.FCursorMeasure, part->MeasureCount() - 1);
    // Walks back from the cursor and stops at the nearest measure that has a clef for the staff,
    // as a clef stays in force until the next one.
    for (int m = last; m >= 0; --m) {
        const TCvMeasure* measure = part->GetMeasure(m);
        if (!measure) continue;
        const TCvItem* found = nullptr;
        for (const TCvItem* item : measure->Items()) {
            // The high four bits of the voice key are the staff: a key of 0x21 belongs to staff 2.
            if (item->Kind() != ikClef || item->GetU8(MarkBlock::VoiceKey) >> 4 != View.FCursorStaff) continue;
            const int at = item->GetU16(MarkBlock::Position);
            if (m == View.FCursorMeasure && at > View.FCursorTime) continue;
            // Items need not be in time order, so the latest position wins; of two clefs at the
            // same time the one later in the list is taken.
            if (!found || at >= found->GetU16(MarkBlock::Position)) found = item;
        }
        if (found) return found;
    }
    return nullptr;
}

} // namespace

// Follows the pattern of the other Add methods: make the object unlisted, find its index, fill its
// block, then let Finish insert, record and lay it out. Without a usable view or part it returns
// with nothing changed.
void TCvScore::AddText(int16_t X, int16_t Y, const std::vector<std::string>& Lines, const std::string& FontName,
                       uint8_t FontSize, uint8_t FontStyle, int32_t Color, uint8_t Flags)
{
    TPlacement place(*this);
    if (!place.Ready()) return;
    auto text = place.Make<TCvText>();
    const int index = place.CursorPageIndex();
    text->PutI16(TextBlock::X, X);
    text->PutI16(TextBlock::Y, Y);
    text->PutU16(TextBlock::Page, place.CursorPageNumber());
    text->Lines() = Lines;
    text->SetFontName(FontName);
    text->PutU8(TextBlock::FontSize, FontSize);
    text->PutU8(TextBlock::FontStyle, FontStyle);
    text->PutI32(TextBlock::Color, Color);
    text->PutU8(TextBlock::Flags, Flags);
    // The layout has just created the placement of the new text, so it can be looked up on the
    // cursor page and made the view's text element.
    place.Finish(std::move(text), index, ukTextObject,
                 [&](TCvText& made) { place.View()->SetTextElement(FindItemPlacement(&made, place.CursorPage())); });
}

void TCvScore::AddLine(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2, uint8_t LineWidth, int32_t LineColor,
                       uint8_t LineStyle, uint8_t PointStyles)
{
    TPlacement place(*this);
    if (!place.Ready()) return;
    auto line = place.Make<TCvLine>();
    const int index = place.CursorPageIndex();
    line->PutI16(LineBlock::X1, X1);
    line->PutI16(LineBlock::Y1, Y1);
    line->PutI16(LineBlock::X2, X2);
    line->PutI16(LineBlock::Y2, Y2);
    line->PutU16(LineBlock::Page, place.CursorPageNumber());
    line->PutU8(LineBlock::Arrows, PointStyles);
    line->PutU8(LineBlock::Width, LineWidth);
    line->PutI32(LineBlock::Color, LineColor);
    line->PutU8(LineBlock::PenStyle, LineStyle);
    place.Finish(std::move(line), index, ukDrawing);
}

void TCvScore::AddRectangle(uint8_t Kind, int16_t X, int16_t Y, int16_t Width, int16_t Height, uint8_t LineWidth,
                            int32_t LineColor, uint8_t LineStyle, int32_t BrushColor, uint8_t BrushStyle)
{
    TPlacement place(*this);
    if (!place.Ready()) return;
    auto box = place.Make<TCvRectangle>();
    const int index = place.CursorPageIndex();
    // Rectangles and ellipses share this class; the kind tells them apart, so it is set before the
    // shared settings are written.
    box->SetKind(Kind);
    PutBox(*box,
           {RectangleBlock::LineWidth, RectangleBlock::LineColor, RectangleBlock::PenStyle, RectangleBlock::FillColor,
            RectangleBlock::FillStyle},
           X, Y, Width, Height, LineWidth, LineColor, LineStyle, BrushColor, BrushStyle);
    box->PutU16(RectangleBlock::Page, place.CursorPageNumber());
    place.Finish(std::move(box), index, ukDrawing);
}

void TCvScore::AddArc(uint8_t Kind, int16_t X, int16_t Y, int16_t Width, int16_t Height, uint8_t LineWidth,
                      int32_t LineColor, uint8_t LineStyle, int32_t BrushColor, uint8_t BrushStyle)
{
    TPlacement place(*this);
    if (!place.Ready()) return;
    auto arc = place.Make<TCvArc>();
    const int index = place.CursorPageIndex();
    arc->SetKind(Kind);
    PutBox(*arc,
           {ArcBlock::LineWidth, ArcBlock::LineColor, ArcBlock::PenStyle, ArcBlock::FillColor, ArcBlock::FillStyle}, X,
           Y, Width, Height, LineWidth, LineColor, LineStyle, BrushColor, BrushStyle);
    // The radials run through the box's corners; the sums wrap as words.
    arc->PutI16(ArcBlock::StartX, X);
    arc->PutI16(ArcBlock::StartY, Y);
    // The sum is formed unsigned and cut to 16 bits: X 32000 with Width 1000 gives 33000, stored
    // as -32536.
    arc->PutI16(ArcBlock::EndX, static_cast<int16_t>(static_cast<uint16_t>(X) + static_cast<uint16_t>(Width)));
    arc->PutI16(ArcBlock::EndY, static_cast<int16_t>(static_cast<uint16_t>(Y) + static_cast<uint16_t>(Height)));
    arc->PutU16(ArcBlock::Page, place.CursorPageNumber());
    place.Finish(std::move(arc), index, ukDrawing);
}

void TCvScore::AddImage(int16_t X, int16_t Y, int16_t Width, int16_t Height, const TCvGraphic& Picture, bool Centred,
                        bool Stretched, bool Transparent)
{
    TPlacement place(*this);
    if (!place.Ready()) return;
    auto image = place.Make<TCvImage>();
    const int index = place.CursorPageIndex();
    image->SetGraphic(Picture.GraphicClass, Picture.Data);
    image->PutI16(ImageBlock::X, X);
    image->PutI16(ImageBlock::Y, Y);
    image->PutI16(ImageBlock::Width, Width);
    image->PutI16(ImageBlock::Height, Height);
    image->PutU16(ImageBlock::Page, place.CursorPageNumber());
    // Each option has its own bit, so they combine freely: centred and transparent without
    // stretching gives 0xA0.
    image->PutU8(ImageBlock::Flags,
                 static_cast<uint8_t>((Centred ? 0x80 : 0) | (Stretched ? 0x40 : 0) | (Transparent ? 0x20 : 0)));
    place.Finish(std::move(image), index, ukPicture);
}

void TCvScore::AddOleObject(int16_t X, int16_t Y, int16_t Width, int16_t Height)
{
    TPlacement place(*this);
    if (!place.Ready()) return;
    auto object = place.Make<TCvOleObject>();
    const std::unique_ptr<TOleContainer> container = CreateOleContainer();
    // When the dialog is cancelled, the object is freed by its unique_ptr and neither the list nor
    // the undo steps change.
    if (!container->InsertObjectDialog()) return;
    const int index = place.CursorPageIndex();
    object->SetObjectData(container->ObjectData());
    object->PutI16(OleObjectBlock::X, X);
    object->PutI16(OleObjectBlock::Y, Y);
    // One missing dimension is enough to take both from the control, which keeps its proportions.
    // A control 100 pixels wide is stored as 800.
    if (Width == 0 || Height == 0) {
        // The control's pixels taken as layout units, stored in eighths.
        object->PutI16(OleObjectBlock::Width, static_cast<int16_t>(container->Width() * 8));
        object->PutI16(OleObjectBlock::Height, static_cast<int16_t>(container->Height() * 8));
    } else {
        object->PutI16(OleObjectBlock::Width, Width);
        object->PutI16(OleObjectBlock::Height, Height);
    }
    object->PutU16(OleObjectBlock::Page, place.CursorPageNumber());
    place.Finish(std::move(object), index, ukDrawing);
}

void TCvScore::AddPageMark(uint8_t Type, uint8_t Format, uint8_t Placement, int16_t X, int16_t Y,
                           const std::string& FontName, uint8_t FontSize, uint8_t FontStyle, int32_t Color,
                           uint16_t NumberOffset)
{
    TPlacement place(*this);
    if (!place.Ready()) return;
    auto mark = place.Make<TCvPageMark>();
    // A page number belongs to every page and gets page 0; a date gets the cursor page.
    const uint16_t page = Type == PageNumberMark ? 0 : place.CursorPageNumber();
    // Uses >= where the other objects use >, so the mark goes in front of its page's objects. For
    // a page number this is index 0, the head of the list.
    const int index = FirstIndex(place.Items(), [&](uint16_t p) { return p >= page; });
    mark->PutI16(PageMarkBlock::X, X);
    mark->PutI16(PageMarkBlock::Y, Y);
    mark->PutU8(PageMarkBlock::IsDate, Type);
    mark->PutU16(PageMarkBlock::Page, page);
    mark->PutU8(PageMarkBlock::Field, Format);
    mark->PutU8(PageMarkBlock::FontSize, FontSize);
    mark->PutU8(PageMarkBlock::FontStyle, FontStyle);
    mark->PutI32(PageMarkBlock::Color, Color);
    mark->PutU16(PageMarkBlock::NumberOffset, NumberOffset);
    mark->PutU8(PageMarkBlock::Alignment, Placement);
    mark->SetText(FontName);
    place.Finish(std::move(mark), index, ukDrawing);
}

// Creates a small separate piece at the given point of the cursor page, with one column, part,
// staff, measure and voice, and makes it the active piece. The undo step is written at the end,
// when the piece is complete.
void TCvScore::AddMusicalInsertion(int16_t X, int16_t Y)
{
    TCvScoreView* view = ActiveWindow();
    if (!view) return;
    // Looked up before anything is made, since the cursor moves to the new piece further down and
    // would then no longer point at the original staff.
    const TCvItem* clef = ClefAtCursor(*this, *view);
    TCvPiece* piece = nullptr;
    bool made = false;
    TryFinally(
        [&] {
            Bracketed([&] {
                piece = AddPiece();
                if (!piece) return;
                Bytes::PutI16(&piece->Block()[TCvPiece::TSettings::SeparatedX], X);
                Bytes::PutI16(&piece->Block()[TCvPiece::TSettings::SeparatedY], Y);
                Bytes::PutU16(&piece->Block()[TCvPiece::TSettings::SeparatedPage],
                              static_cast<uint16_t>(view->FCursorPage + 1));
                // Built without the piece's lock, unlike the columns of a re-barring, so the
                // constructor enters the column into the piece, which owns it from then on.
                auto* column = new TCvColumn(piece);
                Bytes::PutU16(&column->Block()[TCvColumn::TSettings::TimeSignature], FourFour);
                TCvPart* part = piece->AddPart();
                if (!part) return;
                // The staff first: the measure takes one staff-voice byte per
                // staff when it is made, as a replay of the piece makes it.
                TCvStaff* staff = part->AddStaff();
                if (!staff) return;
                auto* measure = new TCvMeasure(part);
                // The staff takes the clef of the staff it was placed from.
                if (clef) {
                    TCvItem* copy = measure->NewUnlistedItem(ikClef);
                    // Assign copies the position and voice key of the source as well, so both are
                    // reset after it: the clef has to stand at time 0 on the only staff of the new
                    // part, whatever staff it came from.
                    copy->Assign(*clef);
                    copy->PutU16(MarkBlock::Position, 0);
                    copy->PutU8(MarkBlock::VoiceKey, 0);
                    measure->InsertItem(0, copy);
                }
                staff->AddVoice();
                piece->SetSeparatedStaves(1);
                view->FCursorPiece = piece->IndexInScore();
                view->DoActiveChanged(piece);
                // Reached when all parts of the piece exist. An early return above or an exception
                // leaves it false.
                made = true;
            });
        },
        [&] {
            // Runs on failure as well, because the score may have changed and the cursor may
            // already point at the new piece, where its old measure and time need not exist.
            Changed();
            view->ValidateCursor(false, 0);
        });
    // A half-made piece is in the score without a step of its own, so redo steps recorded before
    // it no longer match the score.
    if (!made) {
        // What was made of the piece stays, unrecorded.
        if (piece) DropRedoSteps();
        return;
    }
    // The piece is already in place; if recording fails, it stays without an undo step.
    try {
        SnapshotPiece(BeginUndoStep(ukInsertPiece, ""), piece);
    } catch (...) {
    }
}

// Switches the selected design objects between appearing on every page and on the cursor page
// alone, moving them in their lists so that the page order holds.
void TCvScore::SetObjectsPage(bool OnEveryPage)
{
    TCvEditFrame frame(*this, ukObjectOrder, false);
    TCvScoreView* view = frame.View();
    if (!view) return;
    // The relayout hands the placed elements to other objects: the moved
    // objects are selected again where they are placed now.
    frame.KeepSelection();
    frame.Run([&] {
        for (PCvCalcItem e : view->SelectedObjects()) {
            TCvItem* item = e ? e->Item : nullptr;
            if (!item || !IsDesignObject(*item)) continue;
            auto* list = dynamic_cast<TCvItemListOwner*>(item->Owner());
            // Just the lists of the score and of the parts are ordered by page; an object with
            // another owner is passed over.
            if (!list || (list != this && !dynamic_cast<TCvPart*>(list))) continue;
            const uint16_t page = CvRoutins::GetGraphicPage(*item);
            // Skips objects already in the wanted state, so one with a page of its own is not
            // pulled to the cursor page. It also covers an object selected through several
            // placements: the second visit finds it changed and leaves it alone.
            if (OnEveryPage == (page == 0)) continue;
            // The list changes order: it is recorded whole.
            frame.RecordList(list);
            const int from = list->IndexOfItem(item);
            if (OnEveryPage) {
                CvRoutins::SetGraphicPage(*item, 0);
                // Objects with page 0 stand before those of page 1 and up, so the head of the list
                // is a valid place.
                list->MoveItem(from, 0);
                frame.Touch(0);
            } else {
                const uint16_t own = static_cast<uint16_t>(view->FCursorPage + 1);
                CvRoutins::SetGraphicPage(*item, own);
                // The target index is counted in the list without the object itself. With pages 0,
                // 0, 1, 3, moving the second object to page 1 leaves 0, 1, 3; the first page above
                // 1 is at index 2, and the result is 0, 1, 1, 3.
                std::vector<TCvItem*> others = list->Items();
                others.erase(others.begin() + from);
                list->MoveItem(from, FirstIndex(others, [&](uint16_t p) { return p > own; }));
                // It leaves every other page, those before the cursor's too.
                frame.Touch(0);
            }
        }
    });
}
