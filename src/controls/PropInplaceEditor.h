#pragma once

#include "controls/DropDownInplaceEdit.h"
#include "controls/Timer.h"

class TECPropertyView;
class TECPropertyNode;

// The edit box the property tree grid places over its current cell: plain
// text, or by the cell's style and type a list, an ellipsis that hands the
// cell to the application, up/down arrows that step an integer, or the
// calculator, calendar or time popup.
class TPropInplaceEditor : public TDropDownInplaceEdit {
public:
    explicit TPropInplaceEditor(TECPropertyView* AGrid);
    ~TPropInplaceEditor() override;

    void UpdateContents() override;
    void DropDown() override;
    void CloseUp(bool Accept) override;
    void KeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void KeyPress(QChar& Key) override;

    TRect ButtonRect() const override;
    // One up/down step once the repeat has started (the first timer tick only starts it).
    void RepeatStep();
    bool IsValidChar(QChar Key) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TECPropertyView* View() const;
    TECPropertyNode* Node() const;
    int ValueIndex() const;
    void PrepareOverEditor(TButtonKind Kind);
    void PopupChange() override;
    void StepValue();
    void TrackButton(int X, int Y);
    void ShowNodeValue();

    int FAlignment = 0;
    int FDownHalf = 0;
    TTimer* FRepeatTimer = nullptr;
    bool FRepeating = false;
};
