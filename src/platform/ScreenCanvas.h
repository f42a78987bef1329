#pragma once

#include "platform/Canvas.h"

#include <functional>
#include <memory>

// A canvas on the screen for measuring outside painting, as the engine measures
// the music fonts. The desktop backend installs a factory whose canvases measure
// with the real fonts; without one the canvas measures with fixed metrics.
using TScreenCanvasFactory = std::function<std::unique_ptr<TCanvas>()>;

std::unique_ptr<TCanvas> CreateScreenCanvas();
// Installs a factory (an empty one restores the default); returns the previous one.
TScreenCanvasFactory SetScreenCanvasFactory(TScreenCanvasFactory factory);
