#include "score/render/ItemPainter.h"

// The drawing rules of the element kinds and of the graphic objects are not
// built yet: the page shows its paper, staff lines and measure start lines.

void CvEditor::PaintItem(PageDrawContext& /*Context*/) {}

void CvEditor::PaintObject(TCvItem* /*Item*/, PCvCalcItem /*Element*/, int /*DX*/, bool /*Behind*/, int /*DY*/,
                           PageDrawContext& /*Context*/)
{
}
