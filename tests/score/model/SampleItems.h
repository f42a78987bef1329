#pragma once

// Items with every extra filled in, for round trips and as fuzz seeds.

#include "score/model/items/ItemFactory.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace Sample {

inline void FillBlock(TCvItem& item, std::mt19937& rng)
{
    for (uint8_t& b : item.Block()) b = static_cast<uint8_t>(rng());
}

// A mark of the kind with a random block and every extra its kind stores.
inline TCvMark* MakeMark(TCvItemOwner* owner, uint8_t kind, std::mt19937& rng)
{
    auto* mark = static_cast<TCvMark*>(CvEditor::CreateItem(kind, owner));
    FillBlock(*mark, rng);
    if (kind == ikTuplet) {
        mark->PutU8(MarkBlock::Value, static_cast<uint8_t>(rng() % 12));
        mark->Table().resize(mark->GetU8(MarkBlock::Value));
        for (uint16_t& w : mark->Table()) w = static_cast<uint16_t>(rng());
    }
    if (kind == ikKeySignature)
        for (uint16_t& w : mark->Table()) w = static_cast<uint16_t>(rng());
    if (kind == ikVolta) mark->SetPassList("1-3,5");
    if (TCvMark::HasText(kind)) mark->SetText("text \xE9" + std::to_string(kind));
    if (rng() % 2) {
        TCvTermRecord term;
        term.TermKind = static_cast<uint8_t>(1 + rng() % 5);
        term.Mode = static_cast<uint16_t>(rng());
        term.Value = static_cast<int16_t>(rng());
        term.Data = "Fine";
        mark->SetTerm(&term);
    }
    return mark;
}

inline std::vector<uint8_t> MarkKinds()
{
    std::vector<uint8_t> kinds;
    for (int k = 0; k < 256; ++k)
        if (TCvMark::IsMarkKind(static_cast<uint8_t>(k))) kinds.push_back(static_cast<uint8_t>(k));
    return kinds;
}

// A note with a random block (an old small-note head style excepted) and attached marks.
inline TCvNote* MakeNote(TCvItemOwner* owner, std::mt19937& rng)
{
    auto* note = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, owner));
    FillBlock(*note, rng);
    note->PutU8(NoteBlock::HeadStyle, 3);
    for (uint8_t kind : {uint8_t(50), uint8_t(45), uint8_t(122), uint8_t(117), uint8_t(85), uint8_t(3)})
        MakeMark(note, kind, rng);
    return note;
}

// One item as it stands in an item list: its kind byte, then its chunk.
inline std::vector<uint8_t> ListEntry(const TCvItem& item)
{
    TMemoryStream s;
    s.WriteU8(item.Kind());
    item.SaveToStream(s);
    return s.TakeBytes();
}

// Reads one list entry: kind byte, then the chunk; nil for an unknown kind.
inline TCvItem* ReadEntry(TStream& s, TCvItemOwner* owner)
{
    uint8_t kind = s.ReadU8();
    TCvItem* item = CvEditor::CreateItem(kind, owner);
    if (item) item->LoadFromStream(s);
    return item;
}

// Seeds: every mark kind and a few notes, each as a list entry.
inline std::vector<std::vector<uint8_t>> Seeds()
{
    std::mt19937 rng(1234);
    std::vector<std::vector<uint8_t>> seeds;
    for (uint8_t kind : MarkKinds()) {
        TCvMark* mark = MakeMark(nullptr, kind, rng);
        seeds.push_back(ListEntry(*mark));
        delete mark;
    }
    for (int i = 0; i < 3; ++i) {
        TCvNote* note = MakeNote(nullptr, rng);
        seeds.push_back(ListEntry(*note));
        delete note;
    }
    return seeds;
}

} // namespace Sample
