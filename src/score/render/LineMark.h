#pragma once

// What the marks drawn as lines share: the line's height and slope, the drag
// modes that move it, and the pens that draw it. Internal to the painter.

#include "score/render/ItemPaint.h"

#include <initializer_list>

namespace CvPaint {

// A mark's line: its height y0 (the scaled top of Box2), how much lower its
// right end lies (K), and its colour under the voice, part and piece tests.
struct TLineMark {
    int Y0 = 0;
    int K = 0;
    TColor Color = clBlack;
};

// The line of the placement, with I.R taken from Box; drag mode 1 moves both,
// mode 2 moves the right end by dx, mode 3 lowers the right end by dy.
TLineMark LineModel(TItemPaint& I);
// Whether the line runs on: a count at block byte 4, or a drag to the right.
bool LineContinues(const TItemPaint& I);
// Corner marks on I.R and grip marks at the points, when selected.
void SelectionMarks(TItemPaint& I, std::initializer_list<TPoint> Grips);
// A straight line from A to B with the canvas pen.
void Line(TCanvas& Canvas, TPoint A, TPoint B);
// Lines through the points in turn.
void Lines(TCanvas& Canvas, std::initializer_list<TPoint> Points);
// The step of a wave, at least one pixel so that its loops advance.
int WaveStep(const TItemPaint& I);

} // namespace CvPaint
