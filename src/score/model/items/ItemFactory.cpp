/*
 * Turns a stored kind code into a new item of the class that handles it. CreateItem leaves the
 * choice to NewItemOfKind, which consults the kind table, tries the mark and lyric families, then
 * switches over the single kinds. The code is set on the result afterwards, because one class can
 * serve several kinds.
 */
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

// The class of each kind code of the kind table; nil for any other code.
TCvItem* NewItemOfKind(uint8_t Code, TCvItemOwner* Owner)
{
    const TCvKindInfo& info = KindInfo(Code);
    if (!info.Known()) return nullptr;
    // The family bits come before the switch, so a further mark or lyric kind needs only its table
    // entry. A kind of neither family also needs a case below, or it ends in nullptr although the
    // table knows it.
    if (info.Families & kfMark) return Make<TCvMark>(Owner);
    if (info.Families & kfLyric) return Make<TCvLyric>(Owner);
    switch (Code) {
    case ikNote: return Make<TCvNote>(Owner);
    case ikPause: return Make<TCvPause>(Owner);
    case ikEffect: return Make<TCvEffect>(Owner);
    case ikSlur: return Make<TCvLiga>(Owner);
    case ikChordSymbol: return Make<TCvChord>(Owner);
    case ikGraceGroup: return Make<TCvVorschlag>(Owner);
    case ikChordFrame: return Make<TCvFrame>(Owner);
    case ikBend: return Make<TCvBend>(Owner);
    case ikOleObject: return Make<TCvOleObject>(Owner);
    case ikText: return Make<TCvText>(Owner);
    case ikImage: return Make<TCvImage>(Owner);
    case ikLine: return Make<TCvLine>(Owner);
    case ikRectangle:
    case ikEllipse: return Make<TCvRectangle>(Owner);
    case ikArc:
    case ikPie:
    case ikSegment: return Make<TCvArc>(Owner);
    case ikPageMark: return Make<TCvPageMark>(Owner);
    case ikMIDIEvent: return Make<TCvMIDIEvent>(Owner);
    default: return nullptr;
    }
}

} // namespace

TCvItem* CreateItem(uint8_t Code, TCvItemOwner* Owner)
{
    TCvItem* item = NewItemOfKind(Code, Owner);
    // TCvMark's constructor sets no kind and TCvLyric's sets ikLyric, so the real code has to be
    // set here. Calling it on the finished object lets an override run: TCvMark gives a key
    // signature its seven-word table that way.
    if (item) item->SetKind(Code);
    return item;
}

} // namespace CvEditor
