/*
 * Forwards bookmark calls to the active view; without one, the query answers false and the other
 * two do nothing.
 */
#include "score/model/Score.h"
#include "score/model/ScoreView.h"

bool TCvScore::IsBookmarkSet(uint16_t N)
{
    TCvScoreView* w = ActiveWindow();
    return w && w->IsBookmarkSet(N);
}

void TCvScore::ToggleBookmark(uint16_t N)
{
    if (TCvScoreView* w = ActiveWindow()) w->SetBookmark(N);
}

void TCvScore::GotoBookmark(uint16_t N)
{
    if (TCvScoreView* w = ActiveWindow()) w->GotoBookmark(N);
}
