#pragma once

// The undo fixture score with counters of OnChanged and of recalculations,
// and the selection of items through their placed elements.

#include "UndoFixture.h"

#include "score/model/CalcItem.h"
#include "score/model/LayoutPage.h"
#include "score/model/MeasureLayout.h"
#include "score/model/SelPiece.h"
#include "score/model/UndoStep.h"
#include <gtest/gtest.h>

#include <vector>

struct TAttributeScore : TUndoScore {
    int Changes = 0;
    int Recalculations = 0;

    TAttributeScore()
    {
        Score.OnChanged = [this](TObject*) { ++Changes; };
        Score.OnRecalculate = [this](TObject*) { ++Recalculations; };
    }

    // Every valid placed element of the layout: measure records, then pages.
    std::vector<PCvCalcItem> AllElements()
    {
        std::vector<PCvCalcItem> found;
        for (int p = 0; p < Score.PieceCount(); ++p) {
            TCvPiece* piece = Score.GetPiece(p);
            const int records = std::min<int>(piece->MeasureCount, static_cast<int>(piece->MeasureLayouts.size()));
            for (int m = 0; m < records; ++m) {
                const TCvMeasureLayout& r = *piece->MeasureLayouts[m];
                for (int k = 0; k < r.CalcCount; ++k) found.push_back(&r.CalcItems[k]);
            }
        }
        const int pages = std::min<int>(Score.PageCount, static_cast<int>(Score.PageRecords().size()));
        for (int p = 0; p < pages; ++p) {
            const TCvLayoutPage& page = *Score.PageRecords()[p];
            for (int i = 0; i < page.PageItemCount; ++i) found.push_back(page.PageItems[i].get());
        }
        return found;
    }
    // The first element that shows the item itself.
    PCvCalcItem ElementOf(const TCvItem* Item)
    {
        for (PCvCalcItem e : AllElements())
            if (e->Item == Item && e->Role == prItem) return e;
        return nullptr;
    }
    // Adds the items to the view's selection (laid out first).
    void Select(const std::vector<TCvItem*>& Items)
    {
        for (TCvItem* item : Items) {
            PCvCalcItem e = ElementOf(item);
            ASSERT_NE(e, nullptr) << "item of kind " << int(item->Kind()) << " not placed";
            View.AddToSelection(&View, e);
        }
    }
    // The items of the view's selection lists and selected page objects.
    std::vector<const TCvItem*> SelectedItems()
    {
        std::vector<const TCvItem*> items;
        for (const auto& sel : View.SelectionList())
            for (const auto& list : sel->Measures)
                if (list)
                    for (PCvCalcItem e : *list) items.push_back(e->Item);
        for (PCvCalcItem e : View.SelectedObjects()) items.push_back(e->Item);
        return items;
    }
    int Snapshots(int Step = 0) { return Score.GetUndoStep(Step)->SnapshotCount; }
    // A text object of the score on page Page (0: every page).
    TCvText* AddScoreText(uint16_t Page)
    {
        auto* text = static_cast<TCvText*>(CvEditor::CreateItem(200, &Score));
        text->Lines() = {"Text"};
        text->PutU16(TextBlock::Page, Page);
        return text;
    }
};
