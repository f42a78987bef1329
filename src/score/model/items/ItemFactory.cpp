#include "score/model/items/ItemFactory.h"

#include "score/model/Item.h"
#include "score/model/items/Arc.h"
#include "score/model/items/Bend.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Effect.h"
#include "score/model/items/Frame.h"
#include "score/model/items/Image.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Line.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/MIDIEvent.h"
#include "score/model/items/Note.h"
#include "score/model/items/OleObject.h"
#include "score/model/items/PageMark.h"
#include "score/model/items/Pause.h"
#include "score/model/items/Rectangle.h"
#include "score/model/items/Text.h"
#include "score/model/items/Vorschlag.h"

namespace CvEditor {

namespace {

template <class T> TCvItem* Make(TCvItemOwner* Owner) { return new T(Owner); }

// The class of each kind code; nil for codes outside the kind table.
// One case line per kind group.
TCvItem* NewItemOfKind(uint8_t Code, TCvItemOwner* Owner)
{
    if (TCvMark::IsMarkKind(Code)) return Make<TCvMark>(Owner);
    switch (Code) {
    case 20: return Make<TCvNote>(Owner);
    case 21: return Make<TCvPause>(Owner);
    case 22: return Make<TCvEffect>(Owner);
    case 30: return Make<TCvLiga>(Owner);
    case 31: return Make<TCvChord>(Owner);
    case 32: return Make<TCvVorschlag>(Owner);
    case 33:
    case 34:
    case 35: return Make<TCvLyric>(Owner);
    case 36: return Make<TCvFrame>(Owner);
    case 119: return Make<TCvBend>(Owner);
    case 161: return Make<TCvOleObject>(Owner);
    case 200: return Make<TCvText>(Owner);
    case 201: return Make<TCvImage>(Owner);
    case 202: return Make<TCvLine>(Owner);
    case 203:
    case 204: return Make<TCvRectangle>(Owner);
    case 205:
    case 206:
    case 207: return Make<TCvArc>(Owner);
    case 215: return Make<TCvPageMark>(Owner);
    case 220: return Make<TCvMIDIEvent>(Owner);
    default: return nullptr;
    }
}

} // namespace

TCvItem* CreateItem(uint8_t Code, TCvItemOwner* Owner)
{
    TCvItem* item = NewItemOfKind(Code, Owner);
    if (item) item->SetKind(Code);
    return item;
}

} // namespace CvEditor
