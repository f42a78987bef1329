/*
 * Passes each request on to the score's active window, provided a dynamic_cast shows it to be a
 * TCvWindow. The cast is made anew in every call and no view is kept, so a change of active window
 * takes effect with the next call.
 */
#include "palettes/PlayViews.h"

#include "score/model/Score.h"
#include "score/render/Timeline.h"
#include "score/render/Window.h"

namespace {

// Gives null both when there is no active window and when it is of another kind, so callers test
// one pointer.
TCvWindow* Active(TCvScore& Score) { return dynamic_cast<TCvWindow*>(Score.ActiveWindow()); }

} // namespace

namespace PlayViews {

bool HasActiveView(TCvScore& Score) { return Active(Score) != nullptr; }

int TempoScale(TCvScore& Score)
{
    TCvWindow* view = Active(Score);
    return view ? view->TempoScale() : 0;
}

void SetTempoScale(TCvScore& Score, int Percent)
{
    if (TCvWindow* view = Active(Score)) view->SetTempoScale(Percent);
}

int PieceTempo(TCvScore& Score)
{
    TCvWindow* view = Active(Score);
    return view ? view->PieceTempo() : 0;
}

double PlayDuration(TCvScore& Score)
{
    TCvWindow* view = Active(Score);
    return view ? view->GetPlayDuration() : 0;
}

double PlayTime(TCvScore& Score)
{
    TCvWindow* view = Active(Score);
    return view ? view->GetPlayTime() : 0;
}

void PaintTimeline(TCvScore& Score, TCvTimelinePanel& Panel)
{
    if (TCvWindow* view = Active(Score)) view->PaintTimeline(Panel);
}

void TimelineClick(TCvScore& Score, int X)
{
    if (TCvWindow* view = Active(Score)) view->TimelineClick(X);
}

} // namespace PlayViews
