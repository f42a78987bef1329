#pragma once

#include <QWidget>

#include <vector>

// A bar of bands in a fixed order, each holding one control and as wide as
// its minimum width or its control, whichever is wider; bands that do not fit
// the width wrap onto a new row and the last band of a row takes the rest of
// it. A band of minimum width 0 is not shown. The bar is as high as its rows.
class TCoolBar : public QWidget {
public:
    explicit TCoolBar(QWidget* AParent = nullptr);

    // Adds a band holding Control (reparented to the bar).
    int AddBand(QWidget* Control, int MinWidth);
    int BandCount() const { return static_cast<int>(FBands.size()); }
    QWidget* BandControl(int Index) const { return FBands.at(static_cast<size_t>(Index)).Control; }
    int MinWidth(int Index) const { return FBands.at(static_cast<size_t>(Index)).MinWidth; }
    void SetMinWidth(int Index, int Value);
    bool BandVisible(int Index) const { return FBands.at(static_cast<size_t>(Index)).Visible; }
    void SetBandVisible(int Index, bool Value);
    // The rectangle of a band from the last arrangement (empty when hidden).
    QRect BandRect(int Index) const { return FBands.at(static_cast<size_t>(Index)).Rect; }
    // Places the bands for the bar's width and fixes the bar's height.
    void Arrange();

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    struct TBand {
        QWidget* Control;
        int MinWidth;
        bool Visible = true;
        QRect Rect;
    };
    std::vector<TBand> FBands;
    bool FArranging = false;
};
