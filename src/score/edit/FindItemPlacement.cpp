/*
 * Finds the layout record of a score item on one given page, or on the first page that holds it.
 * The item's kind decides where to look: in the measures of the page's systems or in the page's
 * own item list; other kinds yield null.
 */
#include "score/model/CalcItem.h"
#include "score/model/Item.h"
#include "score/model/LayoutPage.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Score.h"

#include <algorithm>

namespace {

PCvCalcItem FindOnPage(const TCvLayoutPage& Page, const TCvItem* Item)
{
    if (Item->Kind() >= ikLyric && Item->Kind() <= ikInstrumentName) {
        const int systems = std::min<int>(Page.SystemCount, static_cast<int>(Page.Systems.size()));
        for (int s = 0; s < systems; ++s)
            for (TCvMeasureLayout* m : Page.Systems[s]->Measures) {
                if (!m) continue;
                // The list may be longer or shorter than its count says, so the smaller of the two
                // bounds the loop.
                const int n = std::min<int>(m->CalcCount, static_cast<int>(m->CalcItems.size()));
                for (int i = 0; i < n; ++i)
                    if (m->CalcItems[i].Item == Item) return &m->CalcItems[i];
            }
    } else if (Item->Kind() == ikText) {
        const int n = std::min<int>(Page.PageItemCount, static_cast<int>(Page.PageItems.size()));
        for (int i = 0; i < n; ++i)
            if (Page.PageItems[i]->Item == Item) return Page.PageItems[i].get();
    }
    return nullptr;
}

} // namespace

PCvCalcItem TCvScore::FindItemPlacement(const TCvItem* Item, int Page) const
{
    if (!Item) return nullptr;
    const int pages = std::min<int>(PageCount, static_cast<int>(FPageRecords.size()));
    // A page outside the range, such as -1, falls through to the search of every page.
    if (Page >= 0 && Page < pages) return FindOnPage(*FPageRecords[Page], Item);
    for (int p = 0; p < pages; ++p)
        if (PCvCalcItem e = FindOnPage(*FPageRecords[p], Item)) return e;
    return nullptr;
}
