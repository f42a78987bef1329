#include "score/model/items/ItemFactory.h"

#include "score/model/items/Arc.h"
#include "score/model/items/Bend.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Effect.h"
#include "score/model/items/Frame.h"
#include "score/model/items/Image.h"
#include "score/model/Item.h"
#include "score/model/items/Line.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/MIDIEvent.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/OleObject.h"
#include "score/model/items/PageMark.h"
#include "score/model/items/Pause.h"
#include "score/model/items/Rectangle.h"
#include "score/model/items/Text.h"
#include "score/model/items/Vorschlag.h"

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
    case 161: return Make<TCvOleObject>(owner);
    case 200: return Make<TCvText>(owner);
    case 201: return Make<TCvImage>(owner);
    case 202: return Make<TCvLine>(owner);
    case 203: case 204: return Make<TCvRectangle>(owner);
    case 205: case 206: case 207: return Make<TCvArc>(owner);
    case 215: return Make<TCvPageMark>(owner);
    case 220: return Make<TCvMIDIEvent>(owner);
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
