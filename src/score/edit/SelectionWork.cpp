/*
 * Gathers the selected items a command works on and ends the edit with at most one recalculation.
 * The gatherers put each item once into Items and lower Low to the first page met; the command
 * then records and changes items and sets Changed. End reads Low and Changed to choose between
 * doing nothing, repainting, and recalculating first. An item that leaves the list becomes nil in
 * its slot, so walks over Items must skip nil.
 */
#include "score/edit/SelectionWork.h"

#include "score/model/CalcItem.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/RhythmItems.h"
#include "score/model/SelPiece.h"
#include "score/render/Window.h"

#include <algorithm>
#include <cstdlib>

// FView is taken from FFrame, so FFrame must stay declared before it. A view that is no TCvWindow
// leaves FView nil, and the gatherers then find nothing.
TCvSelectionWork::TCvSelectionWork(TCvScore& Score, uint8_t Kind)
    : FFrame(Score, Kind, false),
      FView(dynamic_cast<TCvWindow*>(FFrame.View()))
{
}

int TCvSelectionWork::NudgeStep(int Direction) const
{
    const int zoom = FView ? FView->Zoom() : 100;
    // At zoom 200 one step is 800 / 200 = 4; at zoom 50 the 16 is cut to 8, and at zoom 1000 the 0
    // is raised to 1.
    int s = zoom > 0 ? std::abs(Direction * 800 / zoom) : 8;
    s = std::clamp(s, 1, 8);
    return Direction < 0 ? -s : s;
}

// A negative page counts as page 0, so such an element makes End recalculate from the start.
void TCvSelectionWork::Touch(int Page) { Low = std::min(Low, std::max(Page, 0)); }

void TCvSelectionWork::Add(TCvItem* Item)
{
    if (Item && std::find(Items.begin(), Items.end(), Item) == Items.end()) Items.push_back(Item);
}

void TCvSelectionWork::GatherSelection(const TElementCall& Staff, const TElementCall& Divert)
{
    if (!FView) return;
    for (const auto& sel : FView->SelectionList()) {
        if (!sel) continue;
        for (const auto& list : sel->Measures) {
            if (!list) continue;
            for (TCvCalcItem* element : *list) {
                if (!element) continue;
                const int page = FView->ElementPage(element);
                if (element->Role == prBarline) {
                    if (Staff) Staff(element, page);
                    continue;
                }
                if (!element->Item) continue;
                // Divert is asked before Touch, so an element it takes leaves Low alone; the
                // callback must call Touch itself if End is to act on that page.
                if (Divert && Divert(element, page)) continue;
                Touch(page);
                Add(element->Item);
            }
        }
    }
}

void TCvSelectionWork::GatherObjects()
{
    if (!FView) return;
    for (TCvCalcItem* element : FView->FSelectedObjects) {
        if (!element || element->Role != prItem || !element->Item) continue;
        Touch(FView->ElementPage(element));
        Add(element->Item);
    }
}

bool TCvSelectionWork::Contains(const TCvItem* Item) const
{
    return Item && std::find(Items.begin(), Items.end(), Item) != Items.end();
}

void TCvSelectionWork::Drop(const TCvItem* Item)
{
    std::replace(Items.begin(), Items.end(), const_cast<TCvItem*>(Item), static_cast<TCvItem*>(nullptr));
}

void TCvSelectionWork::Free(TCvItem* Item)
{
    Drop(Item);
    delete Item;
}

int TCvSelectionWork::ClearRange(TCvMeasure& Measure, int VoiceKey, int From, int Length)
{
    // The measure takes freed items out of this copy; Items keeps its length, and whatever the
    // copy has lost is set to nil below.
    std::vector<TCvItem*> kept = Items;
    const int latest = Measure.ClearRange(VoiceKey, From, Length, &kept);
    if (kept.size() != Items.size())
        for (TCvItem*& item : Items)
            if (item && std::find(kept.begin(), kept.end(), item) == kept.end()) item = nullptr;
    return latest;
}

void TCvSelectionWork::End(bool MarkAgain, bool Quiet)
{
    if (Low >= NoPage || (Quiet && !Changed)) return;
    if (Changed) {
        if (MarkAgain && FView) FView->MarkSelectionForRelayout();
        Score().Recalculate(Low);
    }
    Score().InvalidateWindows();
    Score().Changed();
}

namespace CvSelection {

void SetFlagCount(TCvItem& Note) { SetFlagCount(Note, Note.GetU16(NoteBlock::Length)); }

void SetFlagCount(TCvItem& Note, int Notated)
{
    int count;
    switch (Notated) {
    case 4: count = 4; break;
    case 8: count = 3; break;
    case 16: count = 2; break;
    case 32: count = 1; break;
    case 64: count = 0; break;
    default: return;
    }
    const uint8_t flags = Note.GetU8(NoteBlock::Beam);
    // Only bits 4-6 change: 0x45 with a notated value of 16 becomes 0x05 | 0x20 = 0x25.
    Note.PutU8(NoteBlock::Beam, static_cast<uint8_t>((flags & ~0x70) | (count << 4)));
}

bool IsChordMember(const TCvItem& Note) { return (Note.GetU8(NoteBlock::Flags) & nfChord) != 0; }

// Goes by voice key and position alone; the nfChord flag is not consulted.
std::vector<TCvItem*> ChordPartners(const TCvMeasure& Measure, const TCvItem& Note)
{
    std::vector<TCvItem*> notes;
    const int key = Note.GetU8(NoteBlock::VoiceKey), at = Note.GetU16(NoteBlock::Position);
    for (TCvItem* item : Measure.Items())
        if (item != &Note && item->Kind() == ikNote && item->GetU8(NoteBlock::VoiceKey) == key &&
            item->GetU16(NoteBlock::Position) == at)
            notes.push_back(item);
    return notes;
}

void NudgeWords(TCvItem& Item, const TNudgeWords& Words, int S)
{
    for (size_t offset : Words.Words) Item.PutI16(offset, static_cast<int16_t>(Item.GetI16(offset) + S));
}

} // namespace CvSelection
