#pragma once

class TCvItem;
struct TCvMeasureLayout;

// A placed element: one visible thing at one place, made by the layout for an item.
struct TCvCalcItem {
    TCvMeasureLayout* Layout = nullptr; // the record that holds the element
    TCvItem* Item = nullptr;            // the item shown; may be nil
};
using PCvCalcItem = TCvCalcItem*;
