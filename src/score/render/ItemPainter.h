#pragma once

#include "score/model/CalcItem.h"

class TCvItem;
struct PageDrawContext;

namespace CvEditor {

// Draws the placed elements of the context's measure.
void PaintItem(PageDrawContext& Context);
// Draws a graphic object or page mark, moved by (DX, DY) device pixels, when
// its behind flag matches the pass.
void PaintObject(TCvItem* Item, PCvCalcItem Element, int DX, bool Behind, int DY, PageDrawContext& Context);

} // namespace CvEditor
