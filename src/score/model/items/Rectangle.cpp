/*
 * Serves rectangles and ellipses alike through the base class's block helpers, since everything
 * such an object stores lies in its block.
 */
#include "score/model/items/Rectangle.h"

TCvRectangle::TCvRectangle(TCvItemOwner* Owner) : TCvItem(Owner)
{
    SetKind(ikRectangle);
    SetBlockSize(RectangleBlock::Size);
}

void TCvRectangle::Assign(const TCvItem& Source) { AssignBlock<TCvRectangle>(Source); }

void TCvRectangle::LoadFromStream(TStream& Stream) { LoadBlockChunk(Stream); }

void TCvRectangle::SaveToStream(TStream& Stream) const { SaveBlockChunk(Stream); }
