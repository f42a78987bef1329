/*
 * Hands out canvases from a replaceable factory, falling back to a TRecordingCanvas when none is
 * installed or the factory returns null.
 */
#include "platform/ScreenCanvas.h"

#include "platform/RecordingCanvas.h"

namespace {

TScreenCanvasFactory& Factory()
{
    static TScreenCanvasFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<TCanvas> CreateScreenCanvas()
{
    if (Factory()) {
        if (std::unique_ptr<TCanvas> canvas = Factory()()) return canvas;
    }
    return std::make_unique<TRecordingCanvas>();
}

TScreenCanvasFactory SetScreenCanvasFactory(TScreenCanvasFactory factory)
{
    TScreenCanvasFactory previous = std::move(Factory());
    // The moved-from function has an unspecified state, so it must be assigned anew.
    Factory() = std::move(factory);
    return previous;
}
