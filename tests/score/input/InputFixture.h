#pragma once

// A score laid out by the real layout and shown in a view in a headless
// window: what the cursor, pointer and selection tests work on.

#include "score/layout/LayoutFixture.h"
#include "score/model/LayoutPage.h"
#include "score/model/Page.h"
#include "score/render/HeadlessHost.h"
#include "score/render/Window.h"

struct TViewedLayout : TLayoutScore {
    TCvHeadlessHost Host{800, 600};
    TCvWindow View;

    explicit TViewedLayout(int Staves = 1, int Voices = 1) : TLayoutScore(Staves, Voices)
    {
        Score.BeginUpdate();
        Score.Page()->SetDimension(TCvPage::diWidth, 210);
        Score.Page()->SetDimension(TCvPage::diHeight, 297);
        Score.EndUpdate();
        View.SetHost(&Host);
        View.SetScore(&Score);
        View.WMSize();
        // As the first paint leaves it: the cursor shown.
        View.ShowCursor(false);
        View.ShowCursor(true);
    }
    ~TViewedLayout() { View.SetScore(nullptr); }

    // Lays the score out and has the view take the pages.
    void Lay()
    {
        Format();
        Host.ClearLog();
    }

    const TCvLayoutPage& Page(int p) { return *Score.PageRecords().at(p); }
    const TCvLayoutRow& Row(int p, int r) { return *Page(p).Rows.at(r); }
    // Line spacing of a five-line staff in pixels at 96 dpi and zoom 100.
    static constexpr int LineSpace = 6;

    // The client point of a tick of a measure at a staff step of a row.
    TPoint At(int Measure, int Tick, const TCvLayoutRow& R, int Step) const
    {
        const TCvMeasureLayout& m = Record(Measure);
        const TCvPageRect& pr = View.FPageRects.at(R.Page->PageIndex);
        const TRect area = View.GetPageArea();
        const int x =
            area.Left + pr.Left + View.Model8ToScreen(m.Left + m.Slots.at(Tick)) - View.HorzScrollBar().Position();
        const int y = area.Top + pr.Top + View.Model8ToScreen(R.TopLine) + (70 - Step) * LineSpace / 2 -
            View.VertScrollBar().Position();
        return {x, y};
    }
};
