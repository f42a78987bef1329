#include "score/model/Item.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/Staff.h"

TCvCalcItem* TCvMeasureLayout::TakeElement()
{
    if (CalcCount >= CalcItems.size()) CalcItems.push_back(std::make_unique<TCvCalcItem>());
    return CalcItems[CalcCount++].get();
}

TCvCalcItem* TCvMeasureLayout::AddFreeVoiceText()
{
    FFreeTexts.push_back(std::make_unique<TCvCalcItem>());
    VoiceTexts.push_back(FFreeTexts.back().get());
    return FFreeTexts.back().get();
}

void TCvMeasureLayout::ClearVoiceTexts()
{
    VoiceTexts.clear();
    FFreeTexts.clear();
}

TCvTimeSlot& TCvMeasureLayout::InsertTimeSlot(std::vector<TCvTimeSlot>& Slots, TCvItem* Item, int Position,
                                              int TieBreak)
{
    TCvTimeSlot slot;
    slot.Item = Item;
    slot.Position = static_cast<uint16_t>(std::clamp(Position, 0, 0xFFFF));
    size_t at = 0;
    for (size_t k = Slots.size(); k-- > 0;) {
        if (Slots[k].Position < slot.Position) {
            at = k + 1;
            break;
        }
        if (Slots[k].Position == slot.Position) {
            at = std::min(k + static_cast<size_t>(std::max(TieBreak, 1)), Slots.size());
            break;
        }
    }
    return *Slots.insert(Slots.begin() + static_cast<std::ptrdiff_t>(at), slot);
}

TCvDynamicEntry& TCvMeasureLayout::AddDynamic(TCvItem* Item, int PartIndex, int Position)
{
    if (DynamicCount >= Dynamics.size()) Dynamics.emplace_back();
    TCvDynamicEntry entry;
    entry.Item = Item;
    entry.PartIndex = static_cast<uint16_t>(PartIndex);
    entry.Position = static_cast<uint16_t>(Position);
    size_t at = DynamicCount++;
    if (at > 0 && Dynamics[at - 1].PartIndex == entry.PartIndex && Dynamics[at - 1].Position == entry.Position) {
        Dynamics[at] = Dynamics[at - 1];
        --at;
    }
    Dynamics[at] = entry;
    return Dynamics[at];
}

PCvCalcItem TCvScore::NewMeasureElement(TCvMeasureLayout& Record, TCvItem* Item, bool ClearRow, const TCvStaff* Staff)
{
    TCvCalcItem* e = Record.TakeElement();
    // Every field of a reused element is reset, but the row when it is kept.
    TCvLayoutRow* row = ClearRow ? nullptr : e->Row;
    e->Layout = &Record;
    e->Item = Item;
    e->Staff = nullptr;
    e->Next = nullptr;
    e->Row = row;
    e->FirstRow = Staff ? Staff->RowIndex : 0;
    e->LastRow = e->FirstRow;
    e->Role = prItem;
    e->Refs.clear();
    e->Text.clear();
    e->Flags = 0;
    e->StaffScale = static_cast<uint8_t>(Staff && Staff->Scale() ? Staff->Scale() : 100);
    e->Reach = 0;
    e->LeftWidth = 0;
    e->RightWidth = 0;
    e->Extra = 0;
    e->RowFlags = 0;
    e->RefWidth = 0;
    e->Box = TRect{};
    e->Box2 = TRect{};
    e->DragOffset = TPoint{};
    if (Item && !Viewer && (Item->State() & isSelectAfterLayout)) {
        Item->SetState(Item->State() & ~isSelectAfterLayout);
        if (TCvScoreView* view = ActiveWindow()) view->AddToSelection(view, e);
    }
    return e;
}
