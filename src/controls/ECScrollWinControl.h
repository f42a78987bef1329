#pragma once

#include "platform/Colors.h"
#include "platform/Object.h"
#include "platform/ScrollBar.h"

#include <QAbstractScrollArea>
#include <QTimer>

#include <vector>

class TECScrolling;
class QScrollBar;

enum TScrollBarStyle { ssRegular, ssFlat, ssHotTrack };
enum TBorderStyle { bsNone, bsSingle };

// The settings and state of one scroll bar of a scrolling container.
class TItemScrollBar : public TObject {
public:
    TItemScrollBar(TECScrolling* Control, TScrollBarKind Kind);

    TScrollBarKind Kind() const { return FKind; }
    // 0 stores the system's size instead.
    int ButtonSize() const { return FButtonSize; }
    void SetButtonSize(int Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // Line step in pixels, 1 .. 32767.
    int Increment() const { return FIncrement; }
    void SetIncrement(int Value);
    int PageIncrement() const { return FPageIncrement; }
    int Margin() const { return FMargin; }
    void SetMargin(int Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    int Range() const { return FRange; }
    // Turns the container's AutoScroll off.
    void SetRange(int Value);
    bool Smooth() const { return FSmooth; }
    void SetSmooth(bool Value) { FSmooth = Value; }
    int Size() const { return FSize; }
    void SetSize(int Value);
    TScrollBarStyle Style() const { return FStyle; }
    void SetStyle(TScrollBarStyle Value);
    int ThumbSize() const { return FThumbSize; }
    void SetThumbSize(int Value);
    bool Tracking() const { return FTracking; }
    void SetTracking(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    int Offset() const { return FOffset; }
    void SetOffset(int Value);
    // The largest position: Range less the visible client extent, never below 0.
    int ScrollRange() const { return FCalcRange; }
    bool IsScrollBarVisible() const { return FVisible && FCalcRange > 0; }

    // Copies Visible, Range, Position and Increment, in that order.
    void Assign(const TItemScrollBar& Source);

private:
    friend class TECScrolling;
    template <typename T> void StoreFlat(T& Field, T Value);
    void DoSetRange(int Value);
    QScrollBar* Bar() const;
    int SystemMetric() const;

    TECScrolling* FControl;
    int FIncrement = 8;
    int FPageIncrement = 80;
    int FPosition = 0;
    int FRange = 0;
    int FCalcRange = 0;
    TScrollBarKind FKind;
    int FMargin = 0;
    bool FVisible = true;
    bool FTracking = false;
    bool FScaled = false;
    bool FSmooth = false;
    int FDelay = 10;
    int FButtonSize = 0;
    TColor FColor = clBtnHighlight;
    bool FParentColor = true;
    int FSize = 0;
    TScrollBarStyle FStyle = ssRegular;
    int FThumbSize = 0;
    int FPageDiv = 12;
    int FLineDiv = 4;
    bool FUpdateNeeded = true;
    int FOffset = 0;
};

// A container that scrolls its child controls (the children of its viewport)
// with two scroll bars: ranges from the children, line and page steps, smooth
// steps animated on a timer.
class TECScrolling : public QAbstractScrollArea, public TObject {
public:
    explicit TECScrolling(QWidget* AParent = nullptr);
    ~TECScrolling() override;

    TItemScrollBar& HorzScrollBar() { return FHorzScrollBar; }
    TItemScrollBar& VertScrollBar() { return FVertScrollBar; }
    void SetHorzScrollBar(const TItemScrollBar& Value) { FHorzScrollBar.Assign(Value); }
    void SetVertScrollBar(const TItemScrollBar& Value) { FVertScrollBar.Assign(Value); }
    bool AutoScroll() const { return FAutoScroll; }
    void SetAutoScroll(bool Value);
    virtual bool AutoScrollEnabled() const { return true; }

    // Moves the children by (DeltaX, DeltaY).
    void ScrollBy(int DeltaX, int DeltaY);
    void UpdateScrollBars();
    void CalcAutoRange();
    // A scroll bar's action, as its messages arrive: the line, page, end and thumb steps.
    void ScrollAction(TScrollBarKind Kind, int Action);
    bool SmoothScrolling() const { return !FSmoothSteps.empty(); }

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void scrollContentsBy(int, int) override {}

private:
    friend class TItemScrollBar;
    void UpdateBar(TItemScrollBar& Bar, bool OtherShown);
    void ApplyFlatLook(TItemScrollBar& Bar);
    void SmoothStep();
    void FinishSmoothScroll();
    void Watch(QObject* Child);

    TItemScrollBar FHorzScrollBar;
    TItemScrollBar FVertScrollBar;
    bool FAutoScroll = true;
    int FAutoRangeCount = 0;
    bool FUpdatingScrollBars = false;
    bool FWindowCreated = false; // bars are updated once the window exists
    struct TStep {
        TItemScrollBar* Bar;
        int Delta;
    };
    std::vector<TStep> FSmoothSteps; // the steps still to go, at least 10 ms apart
    QTimer FSmoothTimer;
};

// The published container: a single border by default, 185 x 41 when new.
class TECScrollWinControl : public TECScrolling {
public:
    explicit TECScrollWinControl(QWidget* AParent = nullptr);

    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    TBorderStyle FBorderStyle = bsSingle;
};
