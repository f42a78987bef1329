#pragma once

// A mark drawn as lines, placed by hand, and what its painting drew: the
// lines in the mark's colour with their pen widths, and the grip marks.

#include "PainterFixture.h"

#include <ostream>
#include <vector>

constexpr TColor Ink = 0x00A000; // the marks' own colour, apart from the staff's

struct TSeg {
    TPoint A, B;
    int Width;
    friend bool operator==(const TSeg&, const TSeg&) = default;
};

inline std::ostream& operator<<(std::ostream& S, const TSeg& L)
{
    return S << "(" << L.A.X << "," << L.A.Y << ")-(" << L.B.X << "," << L.B.Y << ")w" << L.Width;
}

inline std::vector<TSeg> Segs(const TRecordingCanvas& Canvas)
{
    std::vector<TSeg> segs;
    for (const TCanvasCall* c : Canvas.Find("LineTo"))
        if (c->Pen.Color == Ink) segs.push_back({c->PenPos, {c->Args[0], c->Args[1]}, c->Pen.Width});
    return segs;
}

inline std::vector<TPoint> GripCentres(const TRecordingCanvas& Canvas)
{
    std::vector<TPoint> centres;
    for (const TCanvasCall* c : Canvas.Find("Rectangle"))
        if (c->Pen.Color == clRed) centres.push_back({(c->Args[0] + c->Args[2]) / 2, (c->Args[1] + c->Args[3]) / 2});
    return centres;
}

// A mark placed with Box; its line height is the top of Box2, K its end
// height offset, Count the u16 that continues its line.
struct TLine {
    TPainterFixture t;
    TCvMark* Mark;
    PCvCalcItem E;

    TLine(int Kind, int Sub, TRect Box, int Y0 = 840, int K = 0, int Flags = 0, int Count = 0,
          const std::vector<TStaffSpec>& Specs = {{}})
        : t(Specs)
    {
        Mark = t.Mark(static_cast<uint8_t>(Kind), Sub);
        Mark->PutU8(MarkBlock::Flags, static_cast<uint8_t>(Flags));
        Mark->PutI16(MarkBlock::LineEnd, static_cast<int16_t>(K));
        Mark->PutU16(MarkBlock::Length, static_cast<uint16_t>(Count));
        Mark->PutU32(MarkBlock::Color, Ink);
        E = t.Place(Mark, Box);
        E->Box2 = {Box.Left, Y0, Box.Right, Y0};
    }
};
