#include "score/model/ItemFactory.h"

#include "score/model/Bend.h"
#include "score/model/Chord.h"
#include "score/model/Effect.h"
#include "score/model/Frame.h"
#include "score/model/Item.h"
#include "score/model/Liga.h"
#include "score/model/Lyric.h"
#include "score/model/Mark.h"
#include "score/model/Note.h"
#include "score/model/Pause.h"
#include "score/model/Vorschlag.h"

namespace CvEditor {

namespace {

template <class T> TCvItem* Make(TCvItemOwner* owner)
{
    return new T(owner);
}

// The class of each kind code; nil for codes outside the kind table.
// One case line per kind group.
TCvItem* NewItemOfKind(uint8_t code, TCvItemOwner* owner)
{
    if (TCvMark::IsMarkKind(code)) return Make<TCvMark>(owner);
    switch (code) {
    case 20: return Make<TCvNote>(owner);
    case 21: return Make<TCvPause>(owner);
    case 22: return Make<TCvEffect>(owner);
    case 30: return Make<TCvLiga>(owner);
    case 31: return Make<TCvChord>(owner);
    case 32: return Make<TCvVorschlag>(owner);
    case 33: case 34: case 35: return Make<TCvLyric>(owner);
    case 36: return Make<TCvFrame>(owner);
    case 119: return Make<TCvBend>(owner);
    default: return nullptr;
    }
}

} // namespace

TCvItem* CreateItem(uint8_t code, TCvItemOwner* owner)
{
    TCvItem* item = NewItemOfKind(code, owner);
    if (item) item->SetKind(code);
    return item;
}

} // namespace CvEditor
