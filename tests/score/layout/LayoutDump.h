#pragma once

// A readable dump of measure layout records, for tests and for a person
// looking at what the formatter made.

#include <string>

struct TCvCalcItem;
struct TCvMeasureLayout;
class TCvPiece;
class TCvScore;

// One line per element: index, what it shows, row, box, widths and links.
std::string DumpElement(const TCvMeasureLayout& Record, const TCvCalcItem& Element);
// The record's timing, counters and widths, then its valid elements and time slots.
std::string DumpMeasure(const TCvMeasureLayout& Record);
// Every formatted measure of a piece.
std::string DumpPiece(const TCvPiece& Piece);
// The pages of the last layout: per page its counters, systems with their
// measures, rows and page elements.
std::string DumpPages(const TCvScore& Score);
