/*
 * Scrolls the widgets in a Qt scroll area by its own range and position, using the two Qt scroll
 * bars for display and input. Changes to the children reach CalcAutoRange through the event
 * filter; from there UpdateScrollBars and UpdateBar set the limits and the bars. User actions go
 * through ScrollAction, at once or in timed small steps. Both paths end in SetPosition, which
 * moves the content and brings the bar in line. The bars are first set up when the control is
 * shown.
 */
#include "controls/ECScrollWinControl.h"

#include "controls/QtColor.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

// ---------------------------------------------------------------- scroll bar settings

TItemScrollBar::TItemScrollBar(TECScrolling* Control, TScrollBarKind Kind) : FControl(Control), FKind(Kind) {}

QScrollBar* TItemScrollBar::Bar() const
{
    return FKind == sbHorizontal ? FControl->horizontalScrollBar() : FControl->verticalScrollBar();
}

int TItemScrollBar::SystemMetric() const
{
    return FControl->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Bar());
}

// A changed value marks the look as outdated, and UpdateBar then rebuilds the style sheet. Before
// the control is first shown UpdateScrollBars does nothing, so the mark waits until then.
template <typename T> void TItemScrollBar::StoreFlat(T& Field, T Value)
{
    if (Field == Value) return;
    Field = Value;
    FUpdateNeeded = true;
    FControl->UpdateScrollBars();
}

// Here and in SetSize, zero is replaced by the style's current bar thickness, so a fixed number is
// stored that does not follow later style changes.
void TItemScrollBar::SetButtonSize(int Value) { StoreFlat(FButtonSize, Value == 0 ? SystemMetric() : Value); }
void TItemScrollBar::SetSize(int Value) { StoreFlat(FSize, Value == 0 ? SystemMetric() : Value); }
void TItemScrollBar::SetStyle(TScrollBarStyle Value) { StoreFlat(FStyle, Value); }
void TItemScrollBar::SetThumbSize(int Value) { StoreFlat(FThumbSize, Value); }
void TItemScrollBar::SetOffset(int Value) { StoreFlat(FOffset, Value); }

void TItemScrollBar::SetColor(TColor Value)
{
    // Cleared first, because StoreFlat may restyle the bar at once and ApplyFlatLook reads the
    // flag.
    FParentColor = false;
    StoreFlat(FColor, Value);
}

void TItemScrollBar::SetParentColor(bool Value)
{
    if (Value == FParentColor) return;
    FParentColor = Value;
    if (Value) {
        StoreFlat(FColor, clBtnHighlight);
        FParentColor = true;
    }
}

void TItemScrollBar::SetTracking(bool Value)
{
    FTracking = Value;
    Bar()->setTracking(Value); // the bar reports thumb moves while dragged only when tracking
}

void TItemScrollBar::SetIncrement(int Value) { FIncrement = std::clamp(Value, 1, 32767); }

void TItemScrollBar::SetMargin(int Value)
{
    FMargin = std::clamp(Value, 0, 65535);
    FControl->CalcAutoRange();
}

void TItemScrollBar::SetVisible(bool Value)
{
    FVisible = Value;
    FControl->UpdateScrollBars();
}

void TItemScrollBar::SetRange(int Value)
{
    // Set directly, since SetAutoScroll(false) would first empty both ranges.
    FControl->FAutoScroll = false;
    FScaled = true;
    DoSetRange(Value);
}

void TItemScrollBar::DoSetRange(int Value)
{
    FRange = std::max(Value, 0);
    FControl->UpdateScrollBars();
}

// Clamps to what can be scrolled, then moves the content the opposite way: going from 30 to 50
// gives a delta of -20, so the widgets move 20 pixels left or up.
void TItemScrollBar::SetPosition(int Value)
{
    Value = std::clamp(Value, 0, FCalcRange);
    if (Value != FPosition) {
        const int delta = FPosition - Value;
        FPosition = Value;
        if (FKind == sbHorizontal)
            FControl->ScrollBy(delta, 0);
        else
            FControl->ScrollBy(0, delta);
    }
    QScrollBar* bar = Bar();
    // With tracking off, the slider position of a dragged thumb differs from the value, so both
    // are checked. Signals are blocked so that the bar does not report this change as a scroll.
    if (bar->value() != FPosition || bar->sliderPosition() != FPosition) {
        const QSignalBlocker block(bar);
        bar->setValue(FPosition);
        bar->setSliderPosition(FPosition);
    }
}

// The range goes before the position, because SetPosition clamps to the limit the range gives.
// Through SetRange this also turns off the control's AutoScroll.
void TItemScrollBar::Assign(const TItemScrollBar& Source)
{
    SetVisible(Source.FVisible);
    SetRange(Source.FRange);
    SetPosition(Source.FPosition);
    SetIncrement(Source.FIncrement);
}

// ---------------------------------------------------------------- scrolling machinery

TECScrolling::TECScrolling(QWidget* AParent)
    : QAbstractScrollArea(AParent),
      FHorzScrollBar(this, sbHorizontal),
      FVertScrollBar(this, sbVertical)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->installEventFilter(this);
    for (TItemScrollBar* item : {&FHorzScrollBar, &FVertScrollBar}) {
        QScrollBar* bar = item->Bar();
        bar->setTracking(false);
        const TScrollBarKind kind = item->Kind();
        // Qt emits this after moving the slider position but before taking it as the value, so
        // ScrollAction can still replace it.
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, kind](int action) { ScrollAction(kind, action); });
        // Without Tracking, a dragged thumb moves the content only here, when it is let go.
        connect(bar, &QAbstractSlider::sliderReleased, this, [this, kind] {
            TItemScrollBar& item = kind == sbHorizontal ? FHorzScrollBar : FVertScrollBar;
            if (item.IsScrollBarVisible()) item.SetPosition(item.Bar()->sliderPosition());
        });
    }
    FSmoothTimer.setInterval(10);
    connect(&FSmoothTimer, &QTimer::timeout, this, [this] { SmoothStep(); });
}

TECScrolling::~TECScrolling()
{
    FSmoothTimer.stop();
    viewport()->removeEventFilter(this);
}

void TECScrolling::SetAutoScroll(bool Value)
{
    if (Value == FAutoScroll) return;
    FAutoScroll = Value;
    if (Value) {
        CalcAutoRange();
    } else {
        FHorzScrollBar.DoSetRange(0);
        FVertScrollBar.DoSetRange(0);
    }
}

void TECScrolling::ScrollBy(int DeltaX, int DeltaY)
{
    if (DeltaX == 0 && DeltaY == 0) return;
    ++FAutoRangeCount; // children that move keep their place in the content
    // QWidget::scroll moves the child widgets too. Their Move events lead to CalcAutoRange, which
    // returns while the counter is not zero.
    viewport()->scroll(DeltaX, DeltaY);
    --FAutoRangeCount;
}

void TECScrolling::CalcAutoRange()
{
    if (FAutoRangeCount != 0) return;
    if (!FAutoScroll) return;
    if (!AutoScrollEnabled()) {
        FHorzScrollBar.DoSetRange(0);
        FVertScrollBar.DoSetRange(0);
        return;
    }
    int right = 0, bottom = 0;
    for (QObject* object : viewport()->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isHidden()) continue;
        // Child positions are relative to the scrolled viewport, so the position is added to get
        // the place in the content. At position 30, a child at x 70 with width 100 ends at 200; a
        // margin of 5 makes the range 205.
        right = std::max(right, FHorzScrollBar.FPosition + child->x() + child->width());
        bottom = std::max(bottom, FVertScrollBar.FPosition + child->y() + child->height());
    }
    ++FAutoRangeCount;
    // Written without DoSetRange, so that the bars are updated once, with both ranges known.
    FHorzScrollBar.FRange = right + FHorzScrollBar.FMargin;
    FVertScrollBar.FRange = bottom + FVertScrollBar.FMargin;
    --FAutoRangeCount;
    UpdateScrollBars();
}

void TECScrolling::UpdateScrollBars()
{
    // Changing a bar's policy resizes the viewport and can lead back here, hence the flag.
    if (FUpdatingScrollBars || !FWindowCreated) return;
    FUpdatingScrollBars = true;
    const QSize full = size() - QSize(2 * frameWidth(), 2 * frameWidth());
    TItemScrollBar& h = FHorzScrollBar;
    TItemScrollBar& v = FVertScrollBar;
    // The bar needed even in the full area is taken as shown, and the other is measured without
    // its room. With 200 by 100 inside, ranges 190 and 150 and bars 16 thick, the horizontal limit
    // is 190 - 184 = 6, though 190 would fit without the vertical bar. If the horizontal bar then
    // shows, the vertical limit is 150 - 84 = 66.
    if (v.FVisible && v.FRange > full.height()) {
        UpdateBar(h, true);
        UpdateBar(v, h.IsScrollBarVisible());
    } else if (h.FVisible && h.FRange > full.width()) {
        UpdateBar(v, true);
        UpdateBar(h, v.IsScrollBarVisible());
    } else {
        UpdateBar(v, false);
        UpdateBar(h, false);
    }
    FUpdatingScrollBars = false;
}

void TECScrolling::UpdateBar(TItemScrollBar& Item, bool OtherShown)
{
    const bool horizontal = Item.Kind() == sbHorizontal;
    TItemScrollBar& other = horizontal ? FVertScrollBar : FHorzScrollBar;
    const int thickness = other.FSize > 0 ? other.FSize : other.SystemMetric();
    const QSize full = size() - QSize(2 * frameWidth(), 2 * frameWidth());
    const int extent = std::max(0, (horizontal ? full.width() : full.height()) - (OtherShown ? thickness : 0));
    Item.FCalcRange = Item.FVisible ? std::max(0, Item.FRange - extent) : 0;
    QScrollBar* bar = Item.Bar();
    if (Item.FUpdateNeeded) {
        ApplyFlatLook(Item);
        Item.FUpdateNeeded = false;
    }
    {
        // Signals are blocked because a smaller range can change the bar's value; SetPosition
        // below moves the content instead.
        const QSignalBlocker block(bar);
        bar->setRange(0, Item.FCalcRange);
        bar->setPageStep(std::max(1, extent));
        bar->setSingleStep(Item.FIncrement);
    }
    const Qt::ScrollBarPolicy policy = Item.IsScrollBarVisible() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (horizontal)
        setHorizontalScrollBarPolicy(policy);
    else
        setVerticalScrollBarPolicy(policy);
    // The limit may have shrunk: at position 66 with a new limit of 40, the content moves back by
    // 26.
    Item.SetPosition(Item.FPosition);
    // A smooth page is nine tenths of the view; an extent of 84 gives 75. With FSmooth the line
    // step follows from it, here 7, and replaces the value from SetIncrement.
    Item.FPageIncrement = extent * 9 / 10;
    if (Item.FSmooth) Item.FIncrement = std::max(1, Item.FPageIncrement / 10);
}

// The flat bar's look: its thickness, arrow buttons, thumb, colour and style.
void TECScrolling::ApplyFlatLook(TItemScrollBar& Item)
{
    QScrollBar* bar = Item.Bar();
    const bool horizontal = Item.Kind() == sbHorizontal;
    // With all these settings at their defaults the style sheet is removed, and the bar is drawn
    // by the normal style.
    const bool plain = Item.FStyle == ssRegular && Item.FSize <= 0 && Item.FButtonSize <= 0 && Item.FThumbSize <= 0 &&
        Item.FParentColor;
    if (plain) {
        bar->setStyleSheet(QString());
        return;
    }
    // A horizontal bar has its thickness in height and its length in width, a vertical one the
    // other way round, so FSize 12 on a vertical bar becomes a width of 12px.
    const char* type = horizontal ? "horizontal" : "vertical";
    const char* across = horizontal ? "height" : "width";
    const char* along = horizontal ? "width" : "height";
    const QColor back = ToQColor(Item.FColor);
    QString sheet = QStringLiteral("QScrollBar:%1 { background: %2; ").arg(type, back.name());
    if (Item.FSize > 0) sheet += QStringLiteral("%1: %2px; ").arg(across).arg(Item.FSize);
    if (Item.FStyle != ssRegular) sheet += QStringLiteral("border: none; ");
    sheet += "} ";
    if (Item.FButtonSize > 0)
        sheet += QStringLiteral("QScrollBar::add-line:%1, QScrollBar::sub-line:%1 { %2: %3px; } ")
                     .arg(type, along)
                     .arg(Item.FButtonSize);
    sheet += QStringLiteral("QScrollBar::handle:%1 { background: %2; ").arg(type, back.darker(130).name());
    if (Item.FThumbSize > 0) sheet += QStringLiteral("min-%1: %2px; ").arg(along).arg(Item.FThumbSize);
    sheet += "} ";
    if (Item.FStyle == ssHotTrack)
        sheet += QStringLiteral("QScrollBar::handle:%1:hover { background: %2; } ").arg(type, back.darker(160).name());
    bar->setStyleSheet(sheet);
}

void TECScrolling::ScrollAction(TScrollBarKind Kind, int Action)
{
    TItemScrollBar& item = Kind == sbHorizontal ? FHorzScrollBar : FVertScrollBar;
    QScrollBar* bar = item.Bar();
    if (!item.IsScrollBarVisible()) return;
    const int extent = bar->pageStep();
    int line = 0, page = 0;
    switch (Action) {
    case QAbstractSlider::SliderSingleStepAdd: line = 1; break;
    case QAbstractSlider::SliderSingleStepSub: line = -1; break;
    case QAbstractSlider::SliderPageStepAdd: page = 1; break;
    case QAbstractSlider::SliderPageStepSub: page = -1; break;
    case QAbstractSlider::SliderToMinimum: item.SetPosition(0); return;
    case QAbstractSlider::SliderToMaximum: item.SetPosition(item.FCalcRange); return;
    case QAbstractSlider::SliderMove:
        // The thumb follows the mouse; the content only with Tracking (the release moves it otherwise).
        if (!bar->isSliderDown() || item.FTracking) item.SetPosition(bar->sliderPosition());
        return;
    default: return;
    }
    if (item.FSmooth) {
        // Small steps at least 10 ms apart, the rest at the end; an earlier
        // smooth scroll is finished first.
        FinishSmoothScroll();
        const int total = line ? item.FIncrement : item.FPageIncrement;
        const int count = line ? item.FLineDiv : item.FPageDiv;
        const int sign = line + page;
        // Whole steps first, then the remainder, so the sum is exact: 75 in 4 parts gives four
        // steps of 18 and one of 3. The count must not be 0.
        const int step = total / count;
        for (int i = 0; i < count; ++i) FSmoothSteps.push_back({&item, sign * step});
        if (total - step * count != 0) FSmoothSteps.push_back({&item, sign * (total - step * count)});
        item.SetPosition(item.FPosition); // Qt's own move of the thumb is undone
        SmoothStep();
        if (!FSmoothSteps.empty()) FSmoothTimer.start();
        return;
    }
    item.SetPosition(item.FPosition + (line ? line * item.FIncrement : page * extent));
}

// Takes one step from the front of the queue. SetPosition clamps, so steps past the end do
// nothing. The queue points at the control's own bar objects, which live as long as it does.
void TECScrolling::SmoothStep()
{
    if (FSmoothSteps.empty()) {
        FSmoothTimer.stop();
        return;
    }
    const TStep step = FSmoothSteps.front();
    FSmoothSteps.erase(FSmoothSteps.begin());
    step.Bar->SetPosition(step.Bar->FPosition + step.Delta);
    viewport()->update();
    if (FSmoothSteps.empty()) FSmoothTimer.stop();
}

void TECScrolling::FinishSmoothScroll()
{
    while (!FSmoothSteps.empty()) SmoothStep();
}

void TECScrolling::Watch(QObject* Child)
{
    // A child is reported while it may still be under construction, so its type is asked through
    // isWidgetType() rather than a cast.
    if (Child->isWidgetType()) Child->installEventFilter(this);
}

bool TECScrolling::eventFilter(QObject* Watched, QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::ChildAdded:
        if (Watched == viewport()) Watch(static_cast<QChildEvent*>(Event)->child());
        CalcAutoRange();
        break;
    case QEvent::ChildRemoved:
        if (Watched == viewport()) CalcAutoRange();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        // The viewport's own resize can follow from showing a bar and is not a change of content.
        if (Watched != viewport()) CalcAutoRange();
        break;
    default: break;
    }
    return QAbstractScrollArea::eventFilter(Watched, Event);
}

void TECScrolling::showEvent(QShowEvent* Event)
{
    QAbstractScrollArea::showEvent(Event);
    if (FWindowCreated) return;
    // Set before the call, since UpdateScrollBars returns while it is false. Settings made earlier
    // reach the bars here.
    FWindowCreated = true;
    UpdateScrollBars();
}

void TECScrolling::resizeEvent(QResizeEvent* Event)
{
    ++FAutoRangeCount;
    QAbstractScrollArea::resizeEvent(Event);
    --FAutoRangeCount;
    if (FHorzScrollBar.IsScrollBarVisible() || FVertScrollBar.IsScrollBarVisible()) UpdateScrollBars();
}

// ---------------------------------------------------------------- the published control

TECScrollWinControl::TECScrollWinControl(QWidget* AParent) : TECScrolling(AParent)
{
    resize(185, 41);
    SetBorderStyle(bsSingle);
}

void TECScrollWinControl::SetBorderStyle(TBorderStyle Value)
{
    FBorderStyle = Value;
    setFrameStyle(Value == bsSingle ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
    // The frame width is taken off the area the bars are measured against, so a new frame needs a
    // new calculation.
    UpdateScrollBars();
}

void TECScrollWinControl::resizeEvent(QResizeEvent* Event)
{
    TECScrolling::resizeEvent(Event);
    // The base class updates the bars only if one is already shown; with AutoScroll this also
    // catches a control that has become too small for its content.
    CalcAutoRange();
}
