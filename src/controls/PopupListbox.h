#pragma once

#include "controls/ControlEvents.h"
#include "platform/Canvas.h"
#include "platform/Object.h"

#include <QListWidget>

#include <string>
#include <vector>

// The drop-down list of the typed edit box and the grids' cell editors: a
// top-level tool window that never takes the focus, with an incremental search
// of up to 32 typed characters (a pause over 2 seconds starts a new search).
// It draws and measures in one font, its own.
class TPopupListbox : public QListWidget, public TObject {
public:
    explicit TPopupListbox(QWidget* AOwner);

    void SetLines(const std::vector<std::string>& Lines);
    int ItemIndex() const { return currentRow(); }
    void SetItemIndex(int Value);
    std::string ItemText(int Index) const;
    int IndexOf(const std::string& Text) const;
    // Rows are as high as the list's font needs.
    int ItemHeight() const;
    // The list's colour and font; the rows follow the font.
    void SetColors(TColor Color, const TFont& Font);
    // The widest line's text width.
    int WidestLine() const;
    const std::string& SearchText() const { return FSearchText; }

    TMouseEvent OnMouseUp;

    // The search on typed characters; Key becomes null when consumed.
    void KeyPress(QChar& Key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::string FSearchText;
    uint32_t FLastSearchKey = 0;
    TFont FFont;
};
