#pragma once

// A score shown in a view in a headless window, and a score laid out by hand
// into pages, systems and staff rows for the page renderer.

#include "score/model/LayoutPage.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/render/HeadlessHost.h"
#include "score/render/Window.h"

#include <memory>
#include <vector>

struct TViewedScore {
    TCvScore Score;
    TCvHeadlessHost Host;
    TCvWindow View;

    explicit TViewedScore(int Width = 800, int Height = 600) : Host(Width, Height)
    {
        View.SetHost(&Host);
        View.SetScore(&Score);
        View.WMSize();
        Host.ClearLog();
    }
    ~TViewedScore() { View.SetScore(nullptr); }

    // Count layout pages (their records empty); the view arranges them.
    void SetPages(int Count)
    {
        Score.PageCount = Count;
        auto& records = Score.PageRecords();
        while (static_cast<int>(records.size()) < Count) records.push_back(std::make_unique<TCvLayoutPage>());
        View.BuildPageRects();
        View.UpdateScrollBars();
    }
    int PageWidth() const { return View.GetPageSize().Width(); }
    int PageHeight() const { return View.GetPageSize().Height(); }
};

// One staff of a hand-made layout.
struct TStaffSpec {
    int Lines = 5;
    bool Tablature = false;
    int Size = 100; // percent
};

// A piece of one part per staff spec and the given measures, with pages and
// systems made by AddSystem as the page layout would make them. Coordinates
// in eighths of a layout pixel; the staff line spacing is 48 (6 pixels).
struct TLaidOutScore : TViewedScore {
    static constexpr int LineSpace8 = 48;
    static constexpr int RowGap8 = 480; // from one row's top line to the next

    TCvPiece* Piece;
    std::vector<TCvStaff*> Staves;

    TLaidOutScore(const std::vector<TStaffSpec>& Specs, int Measures, int Width = 800, int Height = 600)
        : TViewedScore(Width, Height)
    {
        Score.BeginUpdate();
        Piece = Score.AddPiece();
        for (const TStaffSpec& spec : Specs) {
            TCvPart* part = Piece->AddPart();
            TCvStaff* staff = part->AddStaff();
            staff->AddVoice();
            staff->SetLineCount(static_cast<uint8_t>(spec.Lines));
            staff->SetTablature(spec.Tablature);
            staff->SetScale(static_cast<uint8_t>(spec.Size));
            Staves.push_back(staff);
            for (int m = 0; m < Measures; ++m) part->AddMeasure();
        }
        // The layout is the one made below, not a recalculated one.
        Score.PendingPage = -1;
        Score.UpdateCount = 0;
        Piece->MeasureCount = Piece->RealMeasureCount = Measures;
        Score.RealMeasures = Measures;
        Piece->MeasureLayouts.clear();
        for (int m = 0; m < Measures; ++m) {
            auto record = std::make_unique<TCvMeasureLayout>();
            record->Index = static_cast<uint16_t>(m);
            record->Flags = mlSpaced;
            Piece->MeasureLayouts.push_back(std::move(record));
        }
        Score.PageCount = 0;
        Score.ClearLayoutPages();
    }

    // The paper in millimetres, without the recalculation a change of the paper makes.
    void SetPageSize(double WidthMM, double HeightMM)
    {
        Score.BeginUpdate();
        Score.Page()->SetDimension(TCvPage::diWidth, WidthMM);
        Score.Page()->SetDimension(TCvPage::diHeight, HeightMM);
        Score.PendingPage = -1;
        Score.UpdateCount = 0;
    }

    TCvLayoutPage& Page(int Index)
    {
        auto& records = Score.PageRecords();
        while (static_cast<int>(records.size()) <= Index) records.push_back(std::make_unique<TCvLayoutPage>());
        if (Score.PageCount <= Index) Score.PageCount = Index + 1;
        return *records[Index];
    }

    // A shown system on a page: measures First..First+Count-1 spread evenly
    // from Left to Right, one shown row per staff from Top down.
    TCvLayoutSystem& AddSystem(int PageIndex, int First, int Count, int Left, int Right, int Top)
    {
        TCvLayoutPage& page = Page(PageIndex);
        auto system = std::make_unique<TCvLayoutSystem>();
        system->Page = &page;
        system->Piece = Piece;
        system->Flags = lsShown;
        system->Left = Left;
        system->Right = Right;
        system->FirstMeasure = static_cast<uint16_t>(First);
        system->MeasureCount = static_cast<uint16_t>(Count);
        system->FirstRow = page.RowCount;
        for (size_t p = 0; p < Staves.size(); ++p) {
            auto part = std::make_unique<TCvLayoutSystemPart>();
            part->System = system.get();
            part->Part = Piece->GetPart(static_cast<int>(p));
            part->FirstRow = part->LastRow = page.RowCount;
            auto row = std::make_unique<TCvLayoutRow>();
            row->RowIndex = page.RowCount;
            row->Page = &page;
            row->System = system.get();
            row->Staff = Staves[p];
            row->SystemPart = part.get();
            row->Left = Left;
            row->Right = Right;
            row->TopLine = Top + static_cast<int>(p) * RowGap8;
            row->BottomLine = row->TopLine + 4 * LineSpace8;
            row->FirstLine = row->TopLine;
            row->LastLine = row->BottomLine;
            row->LineSpace = LineSpace8;
            row->Flags = lrShown;
            page.Rows.push_back(std::move(row));
            ++page.RowCount;
            system->Parts.push_back(std::move(part));
        }
        system->LastRow = static_cast<uint16_t>(page.RowCount - 1);
        for (int m = First; m < First + Count; ++m) {
            TCvMeasureLayout& record = *Piece->MeasureLayouts[m];
            record.System = system.get();
            record.Left = Left + (Right - Left) * (m - First) / Count;
            record.Right = Left + (Right - Left) * (m - First + 1) / Count;
            system->Measures.push_back(&record);
        }
        page.Systems.push_back(std::move(system));
        ++page.SystemCount;
        return *page.Systems.back();
    }

    // The view takes the pages as the layout hands them over.
    void Show()
    {
        View.BuildPageRects();
        View.UpdateScrollBars();
    }
};
