/*
 * Turns a stored kind code into an item of the matching class. The class is chosen first, its
 * constructor registers the item with the owner, and only then is the code stored. A null result
 * means no class is made for the code; a non-null one may still be missing from the owner's list
 * if the owner declined it.
 */
#include "score/model/ItemFactory.h"

#include "score/model/Arc.h"
#include "score/model/Bend.h"
#include "score/model/Chord.h"
#include "score/model/Effect.h"
#include "score/model/Frame.h"
#include "score/model/Image.h"
#include "score/model/Item.h"
#include "score/model/Line.h"
#include "score/model/Liga.h"
#include "score/model/Lyric.h"
#include "score/model/MIDIEvent.h"
#include "score/model/Mark.h"
#include "score/model/Note.h"
#include "score/model/OleObject.h"
#include "score/model/PageMark.h"
#include "score/model/Pause.h"
#include "score/model/Rectangle.h"
#include "score/model/Text.h"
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
    // Marks are tested first, so the switch lists only the codes of the other classes.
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
    // One class can serve several codes (205, 206 and 207 all give TCvArc), so the item must be
    // told which it is. Registration has already happened, so RegisterItem cannot rely on Kind().
    if (item) item->SetKind(code);
    return item;
}

} // namespace CvEditor
