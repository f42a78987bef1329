// The items of a staff or voice taken out of the measures of its part.

#include "score/model/Item.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Where an item of the kinds that go with a staff or voice keeps its voice
// key; -1 for the others.
int VoiceKeyOffset(uint8_t Kind, std::initializer_list<uint8_t> Marks)
{
    switch (Kind) {
    case ikNote: return static_cast<int>(NoteBlock::VoiceKey);
    case ikPause: return static_cast<int>(PauseBlock::VoiceKey);
    case ikGraceGroup: return static_cast<int>(GraceBlock::VoiceKey);
    default:
        return std::find(Marks.begin(), Marks.end(), Kind) != Marks.end() ? static_cast<int>(MarkBlock::VoiceKey)
                                                                            : -1;
    }
}

// Visits the keyed items of every measure of Part from the last item to the
// first; Visit returns false to free the item.
template <class F> void ForKeyedItems(TCvPart* Part, std::initializer_list<uint8_t> Marks, F&& Visit)
{
    for (TCvMeasure* measure : Part->Measures()) {
        for (int i = measure->ItemCount() - 1; i >= 0; --i) {
            TCvItem* item = measure->GetItem(i);
            const int offset = item ? VoiceKeyOffset(item->Kind(), Marks) : -1;
            if (offset < 0) continue;
            uint8_t key = item->GetU8(static_cast<size_t>(offset));
            if (Visit(key))
                item->PutU8(static_cast<size_t>(offset), key);
            else
                delete item;
        }
    }
}

} // namespace

void TCvScore::RemoveStaffItems(TCvStaff* Staff)
{
    if (!Staff || !Staff->Part()) return;
    const int s = Staff->Index;
    ForKeyedItems(Staff->Part(), {2, 40, 41, 111, 112, 143, 173}, [&](uint8_t& Key) {
        const int staff = Key >> 4;
        if (staff == s) return false;
        if (staff > s) Key = static_cast<uint8_t>(((staff - 1) << 4) | (Key & 0x0F));
        return true;
    });
}

void TCvScore::RemoveVoiceItems(TCvVoice* Voice)
{
    if (!Voice || !Voice->Staff() || !Voice->Staff()->Part()) return;
    const int k = Voice->Staff()->Index * 16 + Voice->Index;
    ForKeyedItems(Voice->Staff()->Part(), {40, 41, 85, 111, 112, 173}, [&](uint8_t& Key) {
        if (Key == k) return false;
        if ((Key >> 4) == (k >> 4) && (Key & 0x0F) > (k & 0x0F)) --Key;
        return true;
    });
}
