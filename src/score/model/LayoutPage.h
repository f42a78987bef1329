#pragma once

#include "score/model/CalcItem.h"

#include <cstdint>
#include <memory>
#include <vector>

class TCvPart;
class TCvPiece;
class TCvStaff;
struct TCvLayoutPage;
struct TCvLayoutSystem;
struct TCvLayoutSystemPart;
struct TCvMeasureLayout;

// One staff of one system on a page. Coordinates in eighths of a layout pixel.
struct TCvLayoutRow {
    uint16_t RowNumber = 0; // running through the piece, one per staff per system
    uint16_t RowIndex = 0;  // in the page's rows
    TCvLayoutPage* Page = nullptr;
    TCvLayoutSystem* System = nullptr;
    TCvStaff* Staff = nullptr;
    TCvLayoutSystemPart* SystemPart = nullptr;
    TCvLayoutRow* Substitute = nullptr; // a hidden row takes this shown row's geometry
    int32_t Left = 0;
    int32_t TopLine = 0;
    int32_t Right = 0;
    int32_t BottomLine = 0;
    int32_t UpperBound = 0;
    int32_t LowerBound = 0;
    int32_t FirstLine = 0;
    int32_t LastLine = 0;
    double Height = 0; // with the gap to the next row, tenths of a millimetre
    // Written by the page renderer at each paint: device y of the drawn last
    // line less the layout's, and the device line spacing.
    int32_t PaintedOffset = 0;
    uint16_t PaintedLineSpace = 0;
    uint16_t LineSpace = 0; // between the staff's lines; 0 in a separated piece
    uint8_t Flags = 0;
};

// Row flag bit: the row is shown.
constexpr uint8_t lrShown = 0x01;

// One part of a system.
struct TCvLayoutSystemPart {
    TCvLayoutSystem* System = nullptr;
    TCvPart* Part = nullptr;
    int32_t TopLineY = 0;
    int32_t BottomLineY = 0;
    uint16_t FirstRow = 0; // the part's rows in the page's rows
    uint16_t LastRow = 0;
    uint8_t Flags = 0; // bit 0: every row of the part is hidden here
};

// A line of measures across the parts of a piece.
struct TCvLayoutSystem {
    uint16_t SystemNumber = 0; // running through the piece; not set in a separated piece
    TCvLayoutPage* Page = nullptr;
    TCvPiece* Piece = nullptr;
    int32_t Left = 0;
    int32_t TopLineY = 0;
    int32_t Right = 0;
    int32_t BottomLineY = 0;
    int32_t Top = 0; // Top and Bottom: separated pieces only
    int32_t Bottom = 0;
    uint16_t FirstRow = 0; // in the page's rows
    uint16_t LastRow = 0;
    uint16_t FirstMeasure = 0;
    uint16_t MeasureCount = 0;
    std::vector<TCvMeasureLayout*> Measures;                 // the piece's records of its measures
    std::vector<std::unique_ptr<TCvLayoutSystemPart>> Parts; // by part index; never shrinks
    uint8_t Flags = 0;
};

// System flag bit: at least one row of the system is shown.
constexpr uint8_t lsShown = 0x01;

// One page of the last layout. Records are reused by later layouts; the
// counts tell how many entries of each list are valid.
struct TCvLayoutPage {
    TCvLayoutPage() = default;
    TCvLayoutPage(const TCvLayoutPage&) = delete;
    TCvLayoutPage& operator=(const TCvLayoutPage&) = delete;

    uint16_t PageIndex = 0;
    uint16_t RestartPiece = 0; // piece from which a recalculation re-formats
    uint16_t PieceIndex = 0;   // piece being laid out when the page ended
    uint16_t FirstMeasure = 0; // first measure index of the page
    int32_t LastMeasure = 0;
    uint16_t MeasureCount = 0;
    uint16_t RowCount = 0;
    std::vector<std::unique_ptr<TCvLayoutRow>> Rows;
    uint16_t FirstRowNumber = 0;
    uint16_t RowNumber = 0;
    uint16_t SystemCount = 0;
    std::vector<std::unique_ptr<TCvLayoutSystem>> Systems;
    uint16_t FirstSystemNumber = 0;
    uint16_t SystemNumber = 0;
    uint16_t PageItemCount = 0;
    std::vector<std::unique_ptr<TCvCalcItem>> PageItems; // graphic objects and page marks
    uint8_t Empty = 0;                                   // the page holds no music
    int16_t PendingEmpty = 0;
    uint16_t RealMeasures = 0;
    uint16_t AllMeasures = 0;
    uint16_t ItemScan = 0;
    std::vector<TCvCalcItem*> PlacedObjects;
};
