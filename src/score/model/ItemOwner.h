#pragma once

class TCvItem;
class TCvMeasure;

// What an item needs of the object whose list holds it (a note, rest or grace
// group; a measure, column, part or the score). Owners keep their items as raw
// pointers and free them with delete; an item enters its owner's list in its
// constructor and leaves it in its destructor, so an owner that frees its items
// must take them out of its list before deleting them.
class TCvItemOwner {
public:
    virtual ~TCvItemOwner() = default;

    // Called by TCvItem's constructor; an owner may decline (lock flags).
    virtual void RegisterItem(TCvItem* Item) = 0;
    // Called by TCvItem's destructor; an item not in the list is ignored.
    virtual void UnregisterItem(TCvItem* Item) = 0;
    // The item's index in the owner's list, -1 when it is not there.
    virtual int IndexOfItem(const TCvItem* Item) const = 0;

    // The owner as an item: notes, rests and grace groups.
    virtual TCvItem* AsItem() { return nullptr; }
    virtual const TCvItem* AsItem() const { return nullptr; }
    // The owner as a measure.
    virtual TCvMeasure* AsMeasure() { return nullptr; }

    // A note held by this owner's measure (see TCvItem::GetMeasure) is being
    // freed: measures take it out of their beamed-note lists.
    virtual void NoteDestroyed(TCvItem* Note) { (void)Note; }
};
