#pragma once

// What the layout knows of each clef type: the glyph it is measured by, its
// vertical extent and the staff position it shifts notes by.

namespace CvClef {

// Clef glyph width in pixels (the symbol character measured at size 18, or
// a fixed amount) and vertical extent in eighths, by clef type.
struct TShape {
    int Char;  // symbol character measured, 0 for none
    int Extra; // pixels added
    int Top, Bottom;
};

constexpr TShape Shape(int Type)
{
    switch (Type) {
    case 1: return {'"', 0, -96, 96};
    case 2: return {'#', 1, 0, 0};
    case 3: return {'$', 3, 0, 0};
    case 4:
    case 5: return {'"', 4, -96, 96};
    case 6: return {'#', 5, 0, 0};
    case 7:
    case 10: return {'$', 3, 48, 48};
    case 8: return {'$', 3, -48, -48};
    case 9: return {'$', 3, 96, 96};
    case 11: return {'$', 3, -96, -96};
    case 12: return {'"', 6, -96, 96};
    case 13: return {0, 3, -24, 24}; // measured by "B" in the text font
    case 14: return {0, 8, 0, 0};
    case 15: return {0, 6, 0, 0};
    default: return {0, 0, 0, 0};
    }
}

// Staff steps a clef type moves the notes by; 0 for unknown types.
constexpr int Offset(int Type)
{
    constexpr int Offsets[12] = {0, 0, -12, -6, 7, -7, -19, -10, -8, -2, -4, -10};
    return Type >= 0 && Type < 12 ? Offsets[Type] : 0;
}

} // namespace CvClef
