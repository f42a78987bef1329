/*
 * Scans a measure's items from a start index for the first note, rest or slash that a new item of
 * the given voice and position must precede; inserting there keeps time, staff and voice order.
 */
#include "score/model/Item.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/Measure.h"
#include "score/model/Score.h"

#include <algorithm>

int TCvScore::FindItemInsertIndex(const TCvMeasure* Measure, int VoiceKey, int StartIndex, int Position) const
{
    const int count = Measure->ItemCount();
    const bool allVoices = (Measure->Block()[TCvMeasure::TSettings::Flags] & TCvMeasure::mfAllVoices) != 0;
    const int staff = VoiceKey / 16, voice = VoiceKey % 16;
    for (int i = std::max(StartIndex, 0); i < count; ++i) {
        const TCvItem* item = Measure->GetItem(i);
        if (item->Kind() != ikNote && item->Kind() != ikPause && item->Kind() != ikSlash) continue;
        const int time = CvEditor::ItemTime(*item);
        if (time > Position) return i;
        if (time < Position) continue;
        // Same position: after the items of earlier staves and lower or equal
        // voices, as SortItems orders them.
        const int key = CvEditor::ItemVoiceKey(*item);
        // VoiceKey 17 is staff 1, voice 1: at the same time an item with key 18 ends the scan,
        // while keys 17 and 16 are passed, so a new item lands behind its equals.
        if (allVoices || key / 16 > staff || (key / 16 == staff && key % 16 > voice)) return i;
    }
    return count;
}
