#include "score/layout/PageLayouter.h"

#include <algorithm>

void TCvPageLayouter::PageCoordinates()
{
    auto& rows = FPage->Rows;
    for (int k = 0; k < FPage->SystemCount; ++k) {
        TCvLayoutSystem& system = *FPage->Systems[k];
        if (system.FirstRow < FPage->RowCount && system.FirstRow <= system.LastRow) {
            system.TopLineY = rows[system.FirstRow]->TopLine;
            system.BottomLineY = rows[std::min<int>(system.LastRow, FPage->RowCount - 1)]->BottomLine;
        }
        for (auto& part : system.Parts) {
            if (!part->Part || part->FirstRow > part->LastRow || part->LastRow >= FPage->RowCount)
                continue;
            part->TopLineY = rows[part->FirstRow]->TopLine;
            part->BottomLineY = rows[part->LastRow]->BottomLine;
        }
        for (int m = 0; m < system.MeasureCount; ++m) {
            TCvMeasureLayout& record = *system.Measures[m];
            record.TopY = system.TopLineY;
            record.BottomY = system.BottomLineY;
        }
    }
}
