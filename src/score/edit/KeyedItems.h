#pragma once

// The items of a part's measures that belong to a staff or voice, and where
// each keeps its voice key (staff * 16 + voice).

#include "score/model/Item.h"
#include "score/model/items/Bend.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Frame.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"

#include <cstdint>

namespace CvKeyed {

// Where an item that belongs to a voice or staff keeps its voice key; -1 for
// the kinds that belong to neither.
inline int VoiceKeyOffset(uint8_t Kind)
{
    if (HasFamily(Kind, kfStaffSymbol)) return static_cast<int>(MarkBlock::VoiceKey);
    switch (Kind) {
    case ikNote: return static_cast<int>(NoteBlock::VoiceKey);
    case ikPause: return static_cast<int>(PauseBlock::VoiceKey);
    case ikChordSymbol: return static_cast<int>(ChordBlock::VoiceKey);
    case ikGraceGroup: return static_cast<int>(GraceBlock::VoiceKey);
    case ikLyric:
    case ikInscription: return static_cast<int>(LyricBlock::VoiceKey);
    case ikChordFrame: return static_cast<int>(FrameBlock::VoiceKey);
    case ikBend: return static_cast<int>(BendBlock::VoiceKey);
    case ikClef:
    case ikSlash:
    case ikMeasureRepeat:
    case ikTuplet:
    case ikTremolo: return static_cast<int>(MarkBlock::VoiceKey);
    default: return -1;
    }
}

// Visits the keyed items of a measure from the last item to the first; Visit
// may change the key and returns false to free the item.
template <class F> void ForKeyedItems(TCvMeasure* Measure, F&& Visit)
{
    for (int i = Measure->ItemCount() - 1; i >= 0; --i) {
        TCvItem* item = Measure->GetItem(i);
        const int offset = item ? VoiceKeyOffset(item->Kind()) : -1;
        if (offset < 0) continue;
        uint8_t key = item->GetU8(static_cast<size_t>(offset));
        if (Visit(item, key))
            item->PutU8(static_cast<size_t>(offset), key);
        else
            delete item;
    }
}

// The same over every measure of Part.
template <class F> void ForKeyedItems(TCvPart* Part, F&& Visit)
{
    for (TCvMeasure* measure : Part->Measures()) ForKeyedItems(measure, Visit);
}

} // namespace CvKeyed
