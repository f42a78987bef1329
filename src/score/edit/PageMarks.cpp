/*
 * Builds a page mark completely, then inserts and records it in a single run of the edit frame.
 * Outside composition view the mark belongs to the active part, otherwise to the score itself, and
 * in both cases its page decides its place in the owner's list. Without a view, or without an
 * active part where one is needed, nothing is created.
 */
#include "score/edit/EditFrame.h"
#include "score/edit/UndoStep.h"
#include "score/model/items/PageMark.h"
#include "score/model/Part.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"

namespace {

constexpr uint8_t PageNumberType = 0;

// Where an object of a page belongs in a page-ordered design-object list.
int PageIndex(const std::vector<TCvItem*>& Items, uint16_t Page)
{
    // Stops at the first item whose page is not lower, so a new object goes before those of its
    // own page: with pages 0, 1, 1, 3, page 2 gives index 3 and page 1 gives index 1.
    int i = 0;
    while (i < static_cast<int>(Items.size()) && CvRoutins::GetGraphicPage(*Items[i]) < Page)
        ++i;
    return i;
}

} // namespace

void TCvScore::AddPageMark(uint8_t Type, uint8_t Format, uint8_t Placement, int16_t X, int16_t Y,
                           const std::string& FontName, uint8_t FontSize, uint8_t FontStyle, int32_t Color,
                           uint16_t NumberOffset)
{
    TCvEditFrame frame(*this, ukDrawing, false);
    TCvScoreView* view = frame.View();
    if (!view)
        return;
    TCvPart* part = nullptr;
    if (ViewStyle() != vsComposition) {
        part = ActivePart();
        if (!part)
            return;
    }
    // Made with registration off, then put at its page's place.
    bool& lock = part ? part->LockLists : LockLists;
    const bool wasLocked = lock;
    lock = true;
    auto* mark = part ? new TCvPageMark(part) : new TCvPageMark(this);
    // Puts back the earlier value rather than false, since the list may already have been locked
    // on entry.
    lock = wasLocked;
    // The cursor page counts from zero and the stored page from one, so cursor page 0 becomes 1
    // and the value 0 stays free for this type.
    const uint16_t page = Type == PageNumberType ? 0 : static_cast<uint16_t>(view->FCursorPage + 1);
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
    frame.Run([&] {
        if (part)
            part->InsertItem(PageIndex(part->Items(), page), mark);
        else
            InsertScoreItem(PageIndex(ScoreItems(), page), mark);
        // Recorded in its place: undo takes it away again.
        frame.RecordObject(mark);
        frame.Touch(view->FCursorPage);
    });
}
