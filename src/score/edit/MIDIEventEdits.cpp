// Edits of the MIDI-event lane: deleting raw MIDI events and replacing their
// messages, each one undo step.

#include "score/edit/EditFrame.h"
#include "score/model/Item.h"
#include "score/model/items/MIDIEvent.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace {

// The kind of the step that inserts a raw MIDI event, too.
constexpr uint8_t ukMIDIEvent = 3;

} // namespace

int TCvScore::DeleteMIDIEvents(const std::vector<TCvItem*>& Events)
{
    std::set<TCvItem*> done;
    std::vector<TCvItem*> doomed;
    for (TCvItem* item : Events)
        if (item && item->Kind() == ikMIDIEvent && done.insert(item).second) doomed.push_back(item);
    if (doomed.empty()) return 0;
    TCvEditFrame frame(*this, ukMIDIEvent, false);
    frame.Run([&] {
        for (TCvItem* item : doomed) frame.RecordOwner(item);
        {
            // The player reads the items through the time slots until the recalculation.
            std::lock_guard<std::mutex> lock(PlayOrderLock);
            for (TCvItem* item : doomed) delete item;
        }
        // From the first page an event stood on, wherever the cursor is.
        Recalculate(std::min(frame.View() ? frame.View()->FCursorPage : 0, frame.LowestPage()));
    });
    return static_cast<int>(doomed.size());
}

bool TCvScore::SetMIDIEventData(TCvItem* Event, const uint8_t* Data, int Count)
{
    auto* event = dynamic_cast<TCvMIDIEvent*>(Event);
    if (!event || Count < 0 || (Count > 0 && !Data)) return false;
    const std::vector<uint8_t> bytes(Data, Data + Count);
    if (bytes == event->Data()) return false;
    TCvEditFrame frame(*this, ukMIDIEvent, false);
    frame.Run([&] {
        frame.RecordOwner(event);
        std::lock_guard<std::mutex> lock(PlayOrderLock);
        event->SetData(bytes.data(), bytes.size());
    });
    return true;
}
