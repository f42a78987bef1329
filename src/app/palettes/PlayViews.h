#pragma once

class TCvScore;
class TCvTimelinePanel;

// What the Playing and Navigator palettes ask of the active score view, kept
// apart from the control headers (see PaletteViews.h). Without an active view
// the queries give 0 and the commands do nothing.
namespace PlayViews {

bool HasActiveView(TCvScore& Score);
int TempoScale(TCvScore& Score);
void SetTempoScale(TCvScore& Score, int Percent);
int PieceTempo(TCvScore& Score);
// Milliseconds: the length of what plays and the play position.
double PlayDuration(TCvScore& Score);
double PlayTime(TCvScore& Score);
// The navigator's time line drawn on Panel; a press at X on it.
void PaintTimeline(TCvScore& Score, TCvTimelinePanel& Panel);
void TimelineClick(TCvScore& Score, int X);

} // namespace PlayViews
