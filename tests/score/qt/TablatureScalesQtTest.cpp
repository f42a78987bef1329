// A fret number stands on its string at every device scale: the screen at
// 100 and 200 % and a 600-dpi printer (625 %).

#include "platform/RecordingCanvas.h"
#include "score/layout/LayoutFixture.h"
#include "score/model/Page.h"
#include "score/render/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

namespace TablatureScalesQtTestCases {

// Each pass records the page's drawing calls and measures every fret number's height in line
// spaces below the top string line, a ratio that can be compared across scales.
TEST(TablatureScales, FretNumbersKeepTheirPlaceOnTheString)
{
    TLayoutScore t;
    TCvScore& s = t.Score;
    s.BeginUpdate();
    TCvStaff* tab = t.Staff(0);
    tab->SetTablature(true);
    tab->SetLineCount(6);
    const uint8_t tuning[6] = {40, 45, 50, 55, 59, 64};
    for (int k = 0; k < 6; ++k) tab->SetTuning(k, tuning[k]);
    t.ColumnMark(0, ikTimeSignature, 0, 0, 0x0404);
    // Notes on four strings: D3, A3, B3 and E4.
    const int pitches[4] = {29, 33, 34, 37};
    // The notes start at 0, 128, 256 and 384, so none overlaps the next.
    for (int k = 0; k < 4; ++k) t.Note(0, 128 * k, 128, pitches[k]);
    s.EndUpdate();
    ASSERT_GT(s.PageCount, 0);

    std::vector<double> first;
    for (const int scale : {100, 200, 625}) {
        SCOPED_TRACE(scale);
        TCvWindow view;
        view.SetScore(&s);
        TRecordingCanvas canvas;
        view.PaintPage(0, canvas, scale, scale, 0, 0);
        // Detached here because the view ends with each pass while the score lives on.
        view.SetScore(nullptr);
        std::set<int> lines;
        // Only horizontal strokes count; the set merges pieces at one height and sorts them from
        // the top.
        for (const TCanvasCall* call : canvas.Find("LineTo"))
            if (call->Args[1] == call->PenPos.Y && call->Args[0] != call->PenPos.X) lines.insert(call->Args[1]);
        ASSERT_EQ(lines.size(), 6u);
        const int top = *lines.begin();
        // Six lines span five gaps: from 100 to 150 the space is 10, and text at 118 gets place
        // 1.8.
        const double space = (*lines.rbegin() - top) / 5.0;
        std::vector<double> places;
        // Bold digits are left out, as they are not counted as fret numbers.
        for (const TCanvasCall* call : canvas.Find("TextOut"))
            if (!call->Text.empty() && std::isdigit(static_cast<unsigned char>(call->Text[0])) &&
                !(call->Font.Style & fsBold))
                places.push_back((call->Args[1] - top) / space);
        ASSERT_EQ(places.size(), 4u);
        // The 100 % pass becomes the reference for the other two.
        if (first.empty()) first = places;
        for (size_t k = 0; k < places.size(); ++k) EXPECT_NEAR(places[k], first[k], 0.1) << "note " << k;
    }
    // The four numbers stand on four different strings.
    EXPECT_EQ(
        std::set<long>({std::lround(first[0]), std::lround(first[1]), std::lround(first[2]), std::lround(first[3])})
            .size(),
        4u);
}

} // namespace TablatureScalesQtTestCases
