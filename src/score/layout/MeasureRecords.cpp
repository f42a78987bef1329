/*
 * Keeps the storage of one measure's layout record: it hands out elements, inserts time slots and
 * dynamics in order, and can set the whole record aside and bring it back. The element pool and
 * the dynamics list outlive a single formatting, and separate counters say how much of each is in
 * use, so entries past the counter are leftovers to be overwritten. Elements for the score come
 * through NewMeasureElement, which takes one from the record and resets it. Save and Restore form
 * a pair, and a saved state serves for one Restore because its texts are moved out.
 */
#include "score/model/Item.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/Staff.h"

#include <algorithm>

namespace {

// Every field of a record but its element pool and its own voice texts.
void CopyValues(const TCvMeasureLayout& From, TCvMeasureLayout& To)
{
    To.System = From.System;
    To.Index = From.Index;
    To.PlayEntry = From.PlayEntry;
    To.Left = From.Left;
    To.TopY = From.TopY;
    To.Right = From.Right;
    To.BottomY = From.BottomY;
    To.StartTick = From.StartTick;
    To.TimeSignature = From.TimeSignature;
    To.Length = From.Length;
    To.NextSignature = From.NextSignature;
    To.NextLength = From.NextLength;
    To.SlotsPlaced = From.SlotsPlaced;
    To.Slots = From.Slots;
    To.NumberShown = From.NumberShown;
    To.NumberPlacement = From.NumberPlacement;
    To.Number = From.Number;
    To.ExtraMeasures = From.ExtraMeasures;
    To.RehearsalItem = From.RehearsalItem;
    To.Rehearsal = From.Rehearsal;
    To.TempoMarks = From.TempoMarks;
    To.Kind37Item = From.Kind37Item;
    To.Parts = From.Parts;
    To.Continuing = From.Continuing;
    To.ClefWidth = From.ClefWidth;
    To.KeyWidth = From.KeyWidth;
    To.TimeWidth = From.TimeWidth;
    To.Width = From.Width;
    To.BeginWidth = From.BeginWidth;
    To.RepeatStartWidth = From.RepeatStartWidth;
    To.RepeatEndWidth = From.RepeatEndWidth;
    To.CancelWidth = From.CancelWidth;
    To.PlacedWidth = From.PlacedWidth;
    To.Flags = From.Flags;
    To.CalcCount = From.CalcCount;
    To.Duration = From.Duration;
    To.MsPerTick = From.MsPerTick;
    To.StartTime = From.StartTime;
    To.TimeSlots = From.TimeSlots;
    To.Ties = From.Ties;
    // The flag starts over in the copy whatever the source held, so it is false after a restore as
    // well.
    To.TiesCarried = false;
    To.DynamicCount = From.DynamicCount;
    To.Dynamics = From.Dynamics;
    To.ColumnMarks = From.ColumnMarks;
    To.OctaveLines = From.OctaveLines;
    To.Lyrics = From.Lyrics;
    // These are bare pointers: the texts made by AddFreeVoiceText belong to FFreeTexts, which Save
    // and Restore move separately.
    To.VoiceTexts = From.VoiceTexts;
    To.VoiceTextBoxes = From.VoiceTextBoxes;
    To.VoltaItem = From.VoltaItem;
    To.CodaItem = From.CodaItem;
}

} // namespace

std::unique_ptr<TCvMeasureLayout::TSaved> TCvMeasureLayout::Save()
{
    auto saved = std::make_unique<TSaved>();
    CopyValues(*this, saved->Values);
    saved->Elements.reserve(CalcItems.size());
    // Elements are saved by value and in pool order, so that Restore can write each back at its
    // old index.
    for (size_t k = 0; k < CalcItems.size(); ++k) saved->Elements.push_back(CalcItems[k]);
    // The texts stay alive aside, so that VoiceTexts can point at them again.
    saved->FreeTexts = std::move(FFreeTexts);
    // From here the record's VoiceTexts still point at texts that the saved state owns, so they
    // must not be used once that state is gone.
    FFreeTexts.clear();
    return saved;
}

void TCvMeasureLayout::Restore(TSaved& Saved)
{
    CopyValues(Saved.Values, *this);
    CalcItems.Truncate(Saved.Elements.size());
    for (size_t k = 0; k < CalcItems.size(); ++k) CalcItems[k] = Saved.Elements[k];
    // The assignment destroys the texts made since Save; VoiceTexts already holds the saved
    // pointers by then.
    FFreeTexts = std::move(Saved.FreeTexts);
}

TCvCalcItem* TCvMeasureLayout::TakeElement()
{
    // The pool grows only when all its elements are in use; otherwise an old one is returned with
    // its former contents.
    if (CalcCount >= CalcItems.size()) CalcItems.Add();
    return &CalcItems[CalcCount++];
}

TCvCalcItem* TCvMeasureLayout::AddFreeVoiceText()
{
    FFreeTexts.push_back(std::make_unique<TCvCalcItem>());
    VoiceTexts.push_back(FFreeTexts.back().get());
    VoiceTextBoxes.emplace_back();
    return FFreeTexts.back().get();
}

void TCvMeasureLayout::ClearVoiceTexts()
{
    VoiceTexts.clear();
    VoiceTextBoxes.clear();
    FFreeTexts.clear();
}

TCvTimeSlot& TCvMeasureLayout::InsertTimeSlot(std::vector<TCvTimeSlot>& Slots, TCvItem* Item, int Position,
                                              int TieBreak)
{
    TCvTimeSlot slot;
    slot.Item = Item;
    slot.Position = static_cast<uint16_t>(std::clamp(Position, 0, 0xFFFF));
    size_t at = 0;
    // The search runs from the back, so an equal position is met at its last slot: 128 put into 0,
    // 128, 128, 256 matches index 2 and, with a TieBreak of 1 or less, lands at 3. If every slot
    // is later, it goes to the front.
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
    // Only the last entry is compared. On a match it moves up one place and the new entry goes
    // before it: with three in use, the old one goes from index 2 to 3.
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
    e->Aside.Clear();
    e->Flags = 0;
    e->StaffScale = static_cast<uint8_t>(Staff && Staff->Scale() ? Staff->Scale() : 100);
    e->Reach = 0;
    e->LeftWidth = 0;
    e->RightWidth = 0;
    e->Extra = 0;
    e->RowFlags = 0;
    e->Box = TRect{};
    e->Box2 = TRect{};
    if (Item && !Viewer && (Item->State() & isSelectAfterLayout)) {
        // Cleared first, so that only the first element made for the item is selected, not its
        // later ones such as a stem.
        Item->SetState(Item->State() & ~isSelectAfterLayout);
        if (TCvScoreView* view = ActiveWindow()) view->AddToSelection(view, e);
    }
    return e;
}
