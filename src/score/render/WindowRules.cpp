#include "score/render/Window.h"

// The rulers and the page-button strip are not shown yet: the page area still
// leaves their room free, and there are no markers or buttons to keep.

void TCvWindow::UpdateRuleMarkers() {}

void TCvWindow::ArrangePageButtons() {}

void TCvWindow::UpdatePageButtons() {}

void TCvWindow::PaintRules(TCanvas& /*Canvas*/, const TRect& /*R*/) {}

void TCvWindow::PaintPageButtons(TCanvas& /*Canvas*/) {}
