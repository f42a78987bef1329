#pragma once

#include <cstdint>

class TCvItem;
class TCvItemOwner;

namespace CvEditor {

// Creates the item class of a kind code, registered with owner, with its kind
// set; nil (and nothing created) for a code outside the kind table.
TCvItem* CreateItem(uint8_t Code, TCvItemOwner* Owner);

} // namespace CvEditor
