#pragma once

#include <cstdint>
#include <vector>

class TCanvas;
class TCvWindow;
struct TCvCalcItem;
struct TCvLayoutPage;
struct TCvLayoutRow;
struct TCvLayoutSystem;
struct TCvMeasureLayout;
struct TCvSelPiece;

// What every drawing routine of one page reads: filled by the page renderer
// once per page, with the system, measure and row set as it goes.
struct PageDrawContext {
    TCvWindow* Window = nullptr;
    TCanvas* Canvas = nullptr;
    // The canvas again, for the shapes drawn anti-aliased (smoothing switched
    // on for the shape); nil would draw every shape plain.
    TCanvas* Graphics = nullptr;
    int32_t ScaleX = 100; // device scale in percent, the device resolution included
    int32_t ScaleY = 100;
    int32_t OriginX = 0; // device position of the page's top-left corner
    int32_t OriginY = 0;
    int32_t PageIndex = 0;
    TCvLayoutPage* Page = nullptr;
    TCvLayoutSystem* System = nullptr;
    const TCvSelPiece* SelPiece = nullptr; // the selection in the system's piece
    TCvMeasureLayout* Measure = nullptr;
    const std::vector<TCvCalcItem*>* MeasureSelection = nullptr;
    int32_t PixelLineSpace = 0; // device pixels between two staff lines
    int32_t ScaleZoom = 0;      // score Scale x ScaleX
    int32_t ObjectScale = 100;  // extra percent on graphic-object rectangles
    uint8_t TextQuality = 0;
    uint8_t TextQualityLow = 0;

    // Size units u(k): k hundredths of the basic size, in device pixels.
    int32_t U05 = 0, U1 = 0, U15 = 0, U2 = 0, U3 = 0, U4 = 0, U5 = 0, U6 = 0, U7 = 0, U8 = 0, U10 = 0;
    // Font sizes F(k) in points.
    int32_t F4 = 0, F5 = 0, F6 = 0, F7 = 0, F8 = 0, F9 = 0, F10 = 0, F14 = 0, F18 = 0;
    // Selection-mark sizes from the damped zoom D.
    int32_t MarkD200 = 0, MarkD100 = 0, MarkD50 = 0, Mark3D100 = 0, MarkD25 = 0, MarkD20 = 0, Mark6D100 = 0,
            Mark8D100 = 0, MarkD10 = 0;

    // While the staff lines are drawn: the row, the measure's device x range
    // and the y of the system's first and last drawn line.
    TCvLayoutRow* Row = nullptr;
    int32_t MeasureX1 = 0;
    int32_t MeasureX2 = 0;
    int32_t FirstLineY = 0;
    int32_t LastLineY = 0;
};
