/*
 * Attaches the score to a view of its own and detaches it before that view is destroyed.
 */
#include "ShownScore.h"

#include "score/ui/QtCvWindow.h"

namespace DialogTest {

TShownScore::TShownScore(TCvScore& Score) : FView(std::make_unique<TQtCvWindow>()) { FView->View().SetScore(&Score); }

TShownScore::~TShownScore() { FView->View().SetScore(nullptr); }

} // namespace DialogTest
