#pragma once

#include "platform/Canvas.h"

#include <string>

// Text cut to Limit pixels in the canvas font: whole when it fits; otherwise
// the characters before the first one at which the widths of ".." and the
// characters so far exceed Limit, followed by "..".
std::string FitText(TCanvas& Canvas, const std::string& Text, int Limit);
