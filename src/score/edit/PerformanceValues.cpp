// Performance values that the lanes edit: velocities, played starts and
// lengths of notes, starts and lengths of effect items.

#include "score/edit/EditFrame.h"
#include "score/model/Item.h"
#include "score/model/items/Effect.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/Score.h"

#include <algorithm>
#include <climits>

namespace {

// The step of a lane edit; the replay tells it apart by its records only.
constexpr uint8_t ukPerformance = 19;

// Where a value lies in an item's block, its width, and the range a write is clamped to; Low also
// decides whether two bytes are read as signed.
struct TField {
    size_t Offset = 0;
    int Bytes = 0; // 0: the item's kind lacks the field
    int Low = 0;
    int High = 0;
};

// Velocity exists for both kinds, the other fields for one of them. An empty result, with Bytes 0,
// makes a read give 0 and a write skip the item.
TField FieldOf(const TCvItem& Item, TCvPerformanceField Field)
{
    using F = TCvPerformanceField;
    if (Item.Kind() == ikNote) {
        switch (Field) {
        case F::Velocity: return {NoteBlock::Velocity, 1, 0, 127};
        case F::PlayOffset: return {NoteBlock::PlayOffset, 2, SHRT_MIN, SHRT_MAX};
        case F::PlayLength: return {NoteBlock::PlayLength, 2, 0, USHRT_MAX};
        default: return {};
        }
    }
    if (Item.Kind() == ikEffect) {
        switch (Field) {
        case F::Velocity: return {EffectBlock::Velocity, 1, 0, 127};
        case F::EffectStart: return {EffectBlock::Position, 2, 0, SHRT_MAX};
        case F::EffectLength: return {EffectBlock::Length, 2, 0, SHRT_MAX};
        default: return {};
        }
    }
    return {};
}

int Read(const TCvItem& Item, const TField& F)
{
    if (F.Bytes == 1) return Item.GetU8(F.Offset);
    // A negative lower bound marks a signed field: stored 0xFFFF reads as -1 for PlayOffset but as
    // 65535 for PlayLength.
    if (F.Low < 0) return Item.GetI16(F.Offset);
    return Item.GetU16(F.Offset);
}

} // namespace

int TCvScore::PerformanceValue(const TCvItem& Item, TCvPerformanceField Field)
{
    const TField f = FieldOf(Item, Field);
    return f.Bytes ? Read(Item, f) : 0;
}

bool TCvScore::SetPerformanceValues(const std::vector<TCvPerformanceValue>& Values)
{
    bool changed = false;
    TCvEditFrame frame(*this, ukPerformance, false);
    frame.Run([&] {
        for (const TCvPerformanceValue& v : Values) {
            if (!v.Item) continue;
            const TField f = FieldOf(*v.Item, v.Field);
            if (!f.Bytes) continue;
            const int value = std::clamp(v.Value, f.Low, f.High);
            // Compared after clamping, so asking 200 of a note whose velocity is already 127
            // records nothing and does not count as a change.
            if (value == Read(*v.Item, f)) continue;
            // Has to come before the write, so that the step holds the old value.
            frame.Record(v.Item->GetMeasure());
            // Signed and unsigned two-byte fields share one write: a play offset of -5 is stored
            // as 65531, which Read turns back into -5.
            if (f.Bytes == 1)
                v.Item->PutU8(f.Offset, static_cast<uint8_t>(value));
            else
                v.Item->PutU16(f.Offset, static_cast<uint16_t>(value));
            changed = true;
        }
    });
    return changed;
}
