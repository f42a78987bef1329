#include "score/model/ItemFactory.h"

#include "score/model/Item.h"
#include "score/model/Mark.h"
#include "score/model/Note.h"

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
