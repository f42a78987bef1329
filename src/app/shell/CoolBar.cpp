/*
 * Arranges child controls in rows and sets the bar's height to match. AddBand, the band setters
 * and resizeEvent all end in Arrange, which places everything anew from the FBands order.
 */
#include "shell/CoolBar.h"

#include <algorithm>

TCoolBar::TCoolBar(QWidget* AParent) : QWidget(AParent) { setAutoFillBackground(true); }

int TCoolBar::AddBand(QWidget* Control, int MinWidth)
{
    Control->setParent(this);
    FBands.push_back({Control, MinWidth});
    Arrange();
    return BandCount() - 1;
}

void TCoolBar::SetMinWidth(int Index, int Value)
{
    FBands.at(static_cast<size_t>(Index)).MinWidth = Value;
    Arrange();
}

void TCoolBar::SetBandVisible(int Index, bool Value)
{
    FBands.at(static_cast<size_t>(Index)).Visible = Value;
    Arrange();
}

void TCoolBar::Arrange()
{
    // Fixing the height below can cause a resize event, which calls Arrange again; the flag stops
    // that inner call.
    if (FArranging) return;
    FArranging = true;
    const int width = std::max(this->width(), 1);
    int x = 0, y = 0, rowHeight = 0;
    std::vector<TBand*> row;
    auto endRow = [&] {
        if (row.empty()) return;
        // The row's last band takes what is left of the row.
        TBand* last = row.back();
        // Only the band's rectangle is stretched; the control is moved but keeps its width.
        last->Rect.setRight(std::max(last->Rect.right(), width - 1));
        for (TBand* b : row) {
            b->Rect.setHeight(rowHeight);
            b->Control->move(b->Rect.x(), b->Rect.y());
        }
        y += rowHeight;
        x = 0;
        rowHeight = 0;
        row.clear();
    };
    for (TBand& b : FBands) {
        const bool shown = b.Visible && b.MinWidth > 0;
        b.Control->setVisible(shown);
        if (!shown) {
            b.Rect = QRect();
            continue;
        }
        const int bandWidth = std::max(b.MinWidth, b.Control->width());
        // At width 300, three bands of 120 wrap before the third, as 240 + 120 > 300. A band wider
        // than the bar still gets a row to itself.
        if (!row.empty() && x + bandWidth > width) endRow();
        b.Rect = QRect(x, y, bandWidth, b.Control->height());
        x += bandWidth;
        rowHeight = std::max(rowHeight, b.Control->height());
        row.push_back(&b);
    }
    endRow();
    setFixedHeight(y);
    FArranging = false;
}

void TCoolBar::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    Arrange();
}
