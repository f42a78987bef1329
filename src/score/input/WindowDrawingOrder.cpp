// The drawing order of the selected page objects: their place within their
// page's group of the design-object list, and their drawn-behind bit.

#include "score/edit/EditFrame.h"
#include "score/model/CalcItem.h"
#include "score/model/Item.h"
#include "score/model/Part.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/UndoStep.h"
#include "score/render/Window.h"

namespace {

constexpr uint16_t BehindBit = 0x01;

bool IsPageObjectKind(uint8_t Kind) { return HasFamily(Kind, kfPageObject); }

uint16_t PageOf(const std::vector<TCvItem*>& Items, int Index)
{
    return CvRoutins::GetGraphicPage(*Items[static_cast<size_t>(Index)]);
}

// To the back: the first place of the object's page group; to the front: the
// last place of it once the object is taken out.
int TargetIndex(const std::vector<TCvItem*>& Items, int Index, bool ToBack)
{
    const uint16_t page = PageOf(Items, Index);
    if (ToBack) {
        int j = Index - 1;
        while (j >= 0 && PageOf(Items, j) >= page) --j;
        return j + 1;
    }
    const int last = static_cast<int>(Items.size()) - 1;
    for (int j = Index + 1; j <= last; ++j)
        if (PageOf(Items, j) > page) return j - 1;
    return last;
}

void Restack(TCvWindow& View, bool ToBack)
{
    TCvScore* score = View.Score();
    if (!score) return;
    TCvItemListOwner* list = score;
    if (score->ViewStyle() == vsPart) list = View.CursorPart();
    if (!list) return;
    // The frame only records here: the end below is the view's own.
    TCvEditFrame frame(*score, ukObjectOrder, false);
    bool changed = false;
    auto& selected = View.FSelectedObjects;
    for (int i = static_cast<int>(selected.size()) - 1; i >= 0; --i) {
        TCvItem* item = selected[static_cast<size_t>(i)] ? selected[static_cast<size_t>(i)]->Item : nullptr;
        if (!item || !IsPageObjectKind(item->Kind())) continue;
        const int index = list->IndexOfItem(item);
        if (index < 0) continue;
        const int target = TargetIndex(list->Items(), index, ToBack);
        if (target != index) {
            frame.RecordList(list);
            list->MoveItem(index, target);
            selected.erase(selected.begin() + i);
            changed = true;
        }
        const uint16_t flags = CvRoutins::GetGraphicFlags(*item);
        const uint16_t wanted = ToBack ? flags | BehindBit : flags & ~BehindBit;
        if (wanted != flags) {
            frame.RecordList(list);
            CvRoutins::SetGraphicFlags(*item, wanted);
            changed = true;
        }
    }
    if (!changed) return;
    // The recalculation hands the placed elements to other objects: those
    // still selected are selected again as they are placed.
    for (PCvCalcItem e : selected)
        if (e && e->Item && IsPageObjectKind(e->Item->Kind()))
            e->Item->SetState(e->Item->State() | isSelectAfterLayout);
    selected.clear();
    score->Recalculate(0);
    View.InvalidatePages();
    score->DoChanged(&View);
}

} // namespace

void TCvWindow::SendSelectionToBack() { Restack(*this, true); }

void TCvWindow::BringSelectionToFront() { Restack(*this, false); }
