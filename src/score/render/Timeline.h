#pragma once

#include <memory>
#include <string>

class TCanvas;

// The navigator's drawing panel as the score view sees it: the palette hands
// it to TCvWindow::PaintTimeline in its paint event; the view keeps it (as the
// score's NavigatorPanel) to draw the cursor mark later.
class TCvTimelinePanel {
public:
    virtual ~TCvTimelinePanel() = default;
    virtual int ClientWidth() const = 0;
    // A canvas on the panel, also outside its paint event.
    virtual std::unique_ptr<TCanvas> Canvas() = 0;
};

namespace CvEditor {

// "mm:ss" (each two digits); an hour or more as "h:mm:ss". Negative times
// count as 0.
std::string FormatMinutesSeconds(int Milliseconds);

} // namespace CvEditor
