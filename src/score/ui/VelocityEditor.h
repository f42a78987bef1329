#pragma once

#include "score/ui/LaneStrip.h"

// The velocity strip: every note of the cursor's staff and voice (and every
// effect item of such a note) as a vertical bar as high as its velocity, one
// pixel per step, measure by measure. Its bars are dragged at their tops, set
// by Alt+click, stepped up and down and aligned on a straight line.
class TCvVelocityEditor : public TCvLaneStrip {
public:
    // The lowest content height; the baseline lies 10 pixels above the content's bottom.
    static constexpr int MinHeight = 143;

    TCvVelocityEditor();

    void IncVelocity();
    void DecVelocity();
    void AlignVelocity();

    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;

    // The bar under a client point; -1 when none.
    int BarAt(int X, int Y) const;
    // A bar's velocity: the effect item's or the note's.
    int Value(int Index) const;
    bool Dragging() const { return FDragging; }

protected:
    int PanelPixels() const override { return FPanelWidth; }
    void Relayout() override;
    void PaintPanel(TCanvas& Canvas) override;
    void PaintContent(TCanvas& Canvas) override;
    void ColumnScrollTarget(const TRect& Extent, int& X, int& Y) const override;
    void SetFocusedBar(int Index) override;
    void OnResize() override;

private:
    // The content height the strip lays out and paints with.
    int ContentH() const;
    int Baseline() const { return ContentH() - 10; }
    // Stores velocities of bars (one undo step) and moves their tops.
    bool StoreValues(const std::vector<std::pair<int, int>>& Values);
    void InvalidateColumn(int Column);
    TRect DragFrame() const;
    void DrawDragFrame();

    bool FDragging = false;
    int FDragStartY = 0;
    int FDragY = 0;
};
