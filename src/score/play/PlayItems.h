#pragma once

// What the play and record threads read of score items: kinds, runtime flags,
// the voice and part an item plays in and whether it is muted.

#include "score/model/Item.h"
#include "score/model/items/Effect.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"
#include "score/render/Window.h"

#include <cstdint>

namespace CvPlay {

// Note runtime flags (TCvNote::LayoutByte).
constexpr uint8_t nrSounding = 0x40;
constexpr uint8_t nrTieContinued = 0x80;

inline TCvPart* VoicePart(const TCvVoice* Voice) { return Voice && Voice->Staff() ? Voice->Staff()->Part() : nullptr; }

// A voice is muted with its staff and its part; no voice is never muted.
inline bool VoiceMuted(const TCvVoice* Voice)
{
    if (!Voice) return false;
    const TCvStaff* staff = Voice->Staff();
    const TCvPart* part = VoicePart(Voice);
    return Voice->Mute() || (staff && staff->Mute()) || (part && part->Mute());
}

inline TCvPart* ItemPart(const TCvItem& Item)
{
    const TCvMeasure* m = Item.GetMeasure();
    return m ? m->Part() : nullptr;
}

inline bool PartMuted(const TCvItem& Item)
{
    const TCvPart* part = ItemPart(Item);
    return part && part->Mute();
}

inline int MeasureIndex(const TCvItem& Item)
{
    const TCvMeasure* m = Item.GetMeasure();
    return m ? m->Index : 0;
}

// The voice of the note an effect note belongs to.
inline TCvVoice* EffectVoice(const TCvEffect& Effect)
{
    const TCvItem* owner = Effect.Owner() ? Effect.Owner()->AsItem() : nullptr;
    const auto* note = owner && owner->Kind() == ikNote ? static_cast<const TCvNote*>(owner) : nullptr;
    return note ? note->Voice : nullptr;
}

// Unlights and takes off the lit lyrics from list index From on that have the
// voice key of By, belong to its part and lie before Position of By's measure
// (or at it, when AtToo).
inline void ReleaseLyrics(TCvWindow& View, size_t From, const TCvItem& By, int Position, bool AtToo)
{
    const int key = By.Kind() == ikNote ? By.GetU8(NoteBlock::VoiceKey) : By.GetU8(PauseBlock::VoiceKey);
    const TCvPart* part = ItemPart(By);
    const int measure = MeasureIndex(By);
    auto& list = View.FSounding;
    for (size_t i = From; i < list.size();) {
        TCvItem* lyric = list[i].Item;
        if (lyric->Kind() == ikLyric && lyric->GetU8(LyricBlock::VoiceKey) == key && ItemPart(*lyric) == part) {
            const int m = MeasureIndex(*lyric);
            const int at = lyric->GetU16(LyricBlock::Position);
            if (m < measure || (m == measure && (at < Position || (AtToo && at == Position)))) {
                lyric->SetState(lyric->State() & ~isPlayLit);
                View.FPlayChanged = true;
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        }
        ++i;
    }
}

} // namespace CvPlay
