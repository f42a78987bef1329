/*
 * Implements a notebook whose pages are child widgets with tabs along one edge, or along two
 * opposite edges in double-sheet mode. Geometry starts from Layout(), a snapshot computed afresh
 * from settings, pages and size; tab rectangles, page bounds, hit tests and scroll buttons are
 * derived from it. Settings and pages report changes through callbacks, which lay out, update the
 * buttons or repaint as needed. InsertPage and RemovePage keep the page list, the page's back
 * pointer and its callbacks in step, and the other ways in and out lead to them. Docking wraps a
 * control in a page and follows its title and visibility through an event filter.
 */
#include "controls/ECPageControl.h"

#include "controls/QtColor.h"
#include "platform/CaseFold.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtStrings.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

// ---------------------------------------------------------------- settings

void TECPageSetting::SetBrush(const TBrush& Value)
{
    FBrush = Value;
    Changed();
}

void TECPageSetting::SetDoubleSheet(bool Value)
{
    if (Value == FDoubleSheet) return;
    FDoubleSheet = Value;
    Changed();
}

void TECPageSetting::SetOrientation(TECPageOrientation Value)
{
    if (Value == FOrientation) return;
    FOrientation = Value;
    Changed();
}

void TECPageSetting::Assign(const TECPageSetting& Source)
{
    FBrush = Source.FBrush;
    FDoubleSheet = Source.FDoubleSheet;
    FOrientation = Source.FOrientation;
}

// The setters below go through here, so storing an equal value causes no new layout or repaint.
template <typename T> void TECTabSetting::Store(T& Field, T Value)
{
    if (Field == Value) return;
    Field = Value;
    Changed();
}

void TECTabSetting::SetAutoSize(TECAutoSize Value) { Store(FAutoSize, Value); }
void TECTabSetting::SetLeftOffset(int Value) { Store(FLeftOffset, Value); }
void TECTabSetting::SetRightOffset(int Value) { Store(FRightOffset, Value); }
void TECTabSetting::SetStyle(TECTabStyle Value) { Store(FStyle, Value); }
void TECTabSetting::SetHeight(int Value) { Store(FHeight, Value); }
void TECTabSetting::SetLeftBend(int Value) { Store(FLeftBend, Value); }
void TECTabSetting::SetRightBend(int Value) { Store(FRightBend, Value); }

void TECTabSetting::Assign(const TECTabSetting& Source)
{
    FAutoSize = Source.FAutoSize;
    FHeight = Source.FHeight;
    FLeftOffset = Source.FLeftOffset;
    FRightOffset = Source.FRightOffset;
    FLeftBend = Source.FLeftBend;
    FRightBend = Source.FRightBend;
    FStyle = Source.FStyle;
    // One notification after the fields are copied, so the notebook lays itself out once and not
    // with a half-copied setting.
    Changed();
}

// ---------------------------------------------------------------- scroll button

namespace ECPageControl {

TECButtonScroll::TECButtonScroll(QWidget* AOwner, int RepeatInterval) : QWidget(AOwner), FInterval(RepeatInterval)
{
    // PlaceButton counts on this size: it centres with 14 and keeps 20 pixels from the far end, 14
    // for the button and 6 for the gap.
    resize(14, 14);
    hide();
}

void TECButtonScroll::SetDirection(int Value)
{
    // PlaceButton passes 0 for back and 2 for forward on a strip that runs across, 1 and 3 on one
    // that runs down.
    if (Value == FDirection) return;
    FDirection = Value;
    update();
}

void TECButtonScroll::Click()
{
    if (OnClick) OnClick(this);
}

void TECButtonScroll::TimerTick()
{
    // Holding the button for three intervals gives three clicks. FRepeated then keeps the release
    // from adding a fourth, while a press shorter than one interval clicks on release.
    Click();
    FRepeated = true;
    FPressed = false;
}

void TECButtonScroll::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton) return;
    FPressed = true;
    update();
    // The button owns the timer, so the captured pointer stays valid: resetting FTimer or
    // destroying the button ends the ticks.
    FTimer = std::make_unique<QTimer>();
    QObject::connect(FTimer.get(), &QTimer::timeout, [this] { TimerTick(); });
    FTimer->start(FInterval);
}

void TECButtonScroll::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton) return;
    FTimer.reset();
    FPressed = false;
    update();
    // The flag is copied and cleared before the click, so the next press starts without a repeat
    // on record.
    bool repeated = FRepeated;
    FRepeated = false;
    if (!repeated) Click();
}

void TECButtonScroll::hideEvent(QHideEvent*)
{
    FTimer.reset();
    FRepeated = false;
}

void TECButtonScroll::paintEvent(QPaintEvent*)
{
    TQtCanvas canvas(this);
    Paint(canvas);
}

} // namespace ECPageControl

// ---------------------------------------------------------------- tab sheet

TECTabSheet::TECTabSheet(QWidget* AParent) : QWidget(nullptr)
{
    // The base class starts without a parent. The parent is set below, so that for a notebook
    // SetPageControl handles both the Qt parent and the page list.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FTabFont.Name = "Arial";
    FPicture.OnChange = [this](TObject*) { Changed(); };
    if (auto* control = dynamic_cast<TECPageControl*>(AParent))
        SetPageControl(control);
    else if (AParent)
        setParent(AParent);
}

TECTabSheet::~TECTabSheet()
{
    // A page deleted before its notebook leaves the list here. If the notebook goes first, its
    // destructor has already cleared FPageControl.
    if (FPageControl) FPageControl->RemovePage(this);
}

void TECTabSheet::Changed()
{
    if (FOnChange) FOnChange();
}

void TECTabSheet::VisibilityChanged()
{
    if (FOnVisibility) FOnVisibility();
}

void TECTabSheet::SetCaption(const QString& Value)
{
    if (Value == FCaption) return;
    FCaption = Value;
    Changed();
}

void TECTabSheet::setVisible(bool Value)
{
    QWidget::setVisible(Value);
    // FVisible records what the caller asked for. During a change of parent a call here alters
    // Qt's visibility and leaves that record alone.
    if (FSettingParent || FReparenting || Value == FVisible) return;
    FVisible = Value;
    VisibilityChanged();
}

void TECTabSheet::SetTabVisible(bool Value)
{
    if (Value == FTabVisible) return;
    FTabVisible = Value;
    VisibilityChanged();
}

void TECTabSheet::SetBrush(const TBrush& Value)
{
    FBrush = Value;
    // The brush goes into the palette as well because child widgets inherit the background colour
    // from it. The tabs don't depend on this brush, so the notebook isn't told.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(Value.Color));
    setPalette(palette);
    update();
}

void TECTabSheet::SetTabBrush(const TBrush& Value)
{
    FTabBrush = Value;
    Changed();
}

void TECTabSheet::SetTabFont(const TFont& Value)
{
    FTabFont = Value;
    Changed();
}

void TECTabSheet::SetTabWidth(int Value)
{
    if (Value == FTabWidth) return;
    FTabWidth = Value;
    Changed();
}

void TECTabSheet::SetImage(int Value)
{
    if (Value == FImage) return;
    FImage = Value;
    Changed();
}

int TECTabSheet::GetTabLength() const
{
    // A width other than 0 replaces the measured length, even one below the minimum of 20.
    if (FTabWidth != 0) return FTabWidth;
    int length = FPageControl && FPageControl->TabSetting().Style() == tsRound ? 8 : 0;
    if (!FCaption.isEmpty()) {
        // Measured in bold whatever the state of the tab, so the length doesn't change with
        // activation. A caption 40 pixels wide gives 12 + 40 = 52, in the round style 60, and an
        // image 16 pixels long adds 20.
        TFont bold = FTabFont;
        bold.Style |= fsBold;
        length += 12 + TQtFontMetrics::Instance().TextWidth(bold, FromQString(FCaption));
    }
    if (FPageControl && FImage >= 0) {
        TCustomImageList* images = FPageControl->Images();
        if (images && images->Count() > FImage) {
            // On a strip that runs down, the height of the image lies along the strip, so the
            // height counts there and the width elsewhere.
            TECPageOrientation o = FPageControl->PageSetting().Orientation();
            length += (o == poLeft || o == poRight ? images->Height() : images->Width()) + 4;
        }
    }
    return std::max(length, 20);
}

int TECTabSheet::GetPageIndex() const
{
    if (!FPageControl) return -1;
    const auto& pages = FPageControl->FPages;
    // FPageControl is set while the page is in that notebook's list, so the search finds it.
    return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TECTabSheet::SetPageIndex(int Value)
{
    if (FPageControl) {
        auto& pages = FPageControl->FPages;
        int index = GetPageIndex();
        if (Value < 0) throw EListError("List index out of bounds (" + std::to_string(Value) + ")");
        // The page is taken out before it is put back, so Value is its final place: in A, B, C
        // moving A to 2 gives B, C, A. A place beyond the end moves nothing here and is just noted
        // below for Loaded.
        if (Value != index && Value < static_cast<int>(pages.size())) {
            pages.erase(pages.begin() + index);
            pages.insert(pages.begin() + Value, this);
            FPageControl->RepaintFully();
        }
    }
    FLoadIndex = Value;
}

void TECTabSheet::SetPageControl(TECPageControl* PageControl)
{
    if (PageControl == FPageControl) return;
    // The old notebook lets go before the parent changes, while the page is still its child.
    if (FPageControl) FPageControl->RemovePage(this);
    if (parentWidget() != PageControl) {
        // The flag tells event() that this change of parent is handled here; otherwise event()
        // would insert the page too and it would stand in the list twice.
        FSettingParent = true;
        setParent(PageControl);
        ShowAsChild();
        FSettingParent = false;
    }
    if (PageControl) PageControl->InsertPage(this);
}

// Qt hides a widget that changes its parent; a page keeps its own Visible.
void TECTabSheet::ShowAsChild()
{
    // Calls the base class directly, past the override above, so FVisible isn't touched.
    if (parentWidget() && FVisible && isHidden()) QWidget::setVisible(true);
}

void TECTabSheet::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (FPageControl) {
        // Inside a notebook the arguments are ignored and the layout decides. Negative sizes,
        // possible in a very small notebook, become 0.
        TRect r = FPageControl->PageBounds(FPageControl->Layout(), this);
        setGeometry(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height()));
    } else {
        setGeometry(ALeft, ATop, AWidth, AHeight);
    }
}

bool TECTabSheet::event(QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::ParentAboutToChange:
        if (!FSettingParent) FReparenting = true;
        break;
    case QEvent::ParentChange:
        if (!FSettingParent) {
            FReparenting = false;
            // Setting the parent to a notebook or to none moves the page, as SetPageControl does.
            auto* control = dynamic_cast<TECPageControl*>(parentWidget());
            // Just a notebook or no parent at all changes the membership. Under a plain widget,
            // such as a container placed inside the notebook, the page stays in the list.
            if ((control || !parentWidget()) && control != FPageControl) {
                if (FPageControl) FPageControl->RemovePage(this);
                if (control) control->InsertPage(this);
            }
            FSettingParent = true;
            ShowAsChild();
            FSettingParent = false;
        }
        break;
    default: break;
    }
    return QWidget::event(Event);
}

void TECTabSheet::paintEvent(QPaintEvent*)
{
    TQtCanvas canvas(this);
    Paint(canvas);
}

void TECTabSheet::Paint(TCanvas& Canvas)
{
    Canvas.SetBrush(FBrush);
    Canvas.FillRect(Rect(0, 0, width(), height()));
}

// ---------------------------------------------------------------- control

TECPageControl::TECPageControl(QWidget* AParent) : QWidget(AParent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking delivers mouse moves without a pressed button, which the hot tab and the hints
    // need.
    setMouseTracking(true);
    resize(300, 200);
    FPageSetting.FOnChange = [this] { PageSettingChanged(); };
    FTabSetting.FOnChange = [this] { TabSettingChanged(); };
    FPicture.OnChange = [this](TObject*) { update(); };
    FImageChangeLink.OnChange = [this](TObject*) { update(); };
}

TECPageControl::~TECPageControl()
{
    // The pages outlive the list: Qt frees them with the control's window.
    for (TECTabSheet* page : FPages) {
        // Each page is cut loose, because its destructor would otherwise call RemovePage on a
        // notebook that is already gone.
        page->FPageControl = nullptr;
        page->FOnChange = nullptr;
        page->FOnVisibility = nullptr;
    }
    FPages.clear();
    QObject::disconnect(FImagesFreed);
}

void TECPageControl::SetBrush(const TBrush& Value)
{
    FBrush = Value;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(Value.Color));
    setPalette(palette);
    RepaintFully();
}

void TECPageControl::SetSpiralBrush(const TBrush& Value)
{
    FSpiralBrush = Value;
    RepaintFully();
}

void TECPageControl::SetSpiralVisible(bool Value)
{
    if (Value == FSpiralVisible) return;
    FSpiralVisible = Value;
    // The spiral takes part in the page bounds through the margin M, so the pages must be placed
    // again. The bevel below needs just a repaint.
    LayoutSheets();
    RepaintFully();
}

void TECPageControl::SetBeveled(bool Value)
{
    if (Value == FBeveled) return;
    FBeveled = Value;
    RepaintFully();
}

void TECPageControl::SetImages(TCustomImageList* Value)
{
    // The old list is released first, which also makes it harmless to set the same list again.
    if (FImages) FImages->UnRegisterChanges(&FImageChangeLink);
    QObject::disconnect(FImagesFreed);
    FImages = Value;
    if (Value) {
        Value->RegisterChanges(&FImageChangeLink);
        // A freed list is detached: the tabs lose their pictures.
        FImagesFreed = QObject::connect(Value, &QObject::destroyed, this, [this] {
            FImages = nullptr;
            update();
        });
    }
    update();
}

void TECPageControl::PageSettingChanged()
{
    LayoutSheets();
    RepaintFully();
}

void TECPageControl::TabSettingChanged()
{
    LayoutSheets();
    UpdateTabButtons();
    RepaintFully();
}

void TECPageControl::PageChanged()
{
    // A new caption, font or image can change the tab lengths and so the need for scroll buttons.
    // The page bounds don't depend on them, so no new layout of the sheets is needed.
    UpdateTabButtons();
    RepaintFully();
}

TECTabSheet* TECPageControl::GetPage(int Index) const
{
    if (Index < 0 || Index >= GetPageCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FPages[static_cast<size_t>(Index)];
}

// ---------------------------------------------------------------- measures

int TECPageControl::TLayout::TabNumber(const TECTabSheet* Page) const
{
    auto it = std::find(Tabs.begin(), Tabs.end(), Page);
    return it == Tabs.end() ? -1 : static_cast<int>(it - Tabs.begin());
}

static bool HasTab(const TECTabSheet* Page) { return Page->Visible() && Page->TabVisible(); }

TECPageControl::TLayout TECPageControl::Layout() const
{
    TLayout L;
    L.Client = Rect(0, 0, width(), height());
    L.Double = FPageSetting.DoubleSheet();
    L.Orientation = FPageSetting.Orientation();
    for (TECTabSheet* page : FPages)
        if (HasTab(page)) L.Tabs.push_back(page);
    L.N = static_cast<int>(L.Tabs.size());
    // Without an active page the first tab stands in, so a null Current means that there is
    // neither.
    L.Current = FActivePage ? FActivePage : (L.N > 0 ? L.Tabs[0] : nullptr);
    int number = 0;
    for (TECTabSheet* page : FPages) {
        if (!page->Visible()) continue;
        if (page == L.Current) L.A = number;
        ++number;
    }
    // Split is the first number on the second sheet and is even, like the right-hand page of an
    // open book counted from 0. A current page 2 gives 2 and lies on the second sheet; 3 gives 4
    // and lies on the first.
    L.Split = L.A % 2 == 0 ? L.A : L.A + 1;
    L.M = FSpiralVisible ? FSpiralWidth : (L.Double ? 2 : 0);
    // Without tabs the strip takes no depth and the pages get its room. A height of 0 or less
    // stands for 20.
    L.D = L.N == 0 ? 0 : (FTabSetting.Height() > 0 ? FTabSetting.Height() : 20);

    const int bends = FTabSetting.LeftBend() + FTabSetting.RightBend();
    if (FTabSetting.AutoSize() != asNone) {
        // The tabs share the room equally: a width of 300 less offsets of 10 and 10 and bends of 5
        // and 5 leaves 270, so four tabs get 67 each and the remaining 2 pixels stay unused.
        int along = L.Vertical() ? L.Client.Height() : L.Client.Width();
        L.X = along - FTabSetting.LeftOffset() - FTabSetting.RightOffset() - bends;
        L.Lengths.assign(static_cast<size_t>(L.N), L.N > 0 ? L.X / L.N : 0);
    } else {
        for (TECTabSheet* page : L.Tabs) L.Lengths.push_back(page->GetTabLength());
        // Here X is the full length of the tabs with both bends. UpdateTabButtons and
        // TabButtonClick compare it with the room to see how far the strip can scroll.
        L.X = bends + std::accumulate(L.Lengths.begin(), L.Lengths.end(), 0);
    }
    // Positions are kept without scrolling; TabSlotRect subtracts the offset of the strip.
    int position = StartOffset(L);
    for (int length : L.Lengths) {
        L.Positions.push_back(position);
        position += length;
    }
    return L;
}

// Strips along the right and left edges run top to bottom, those along the
// top and bottom left to right; in both modes.
bool TECPageControl::LeftBendLeads(const TLayout& L) const
{
    return L.Double ? L.Vertical() : (L.Orientation == poLeft || L.Orientation == poBottom);
}

int TECPageControl::StartOffset(const TLayout& L) const
{
    return LeftBendLeads(L) ? FTabSetting.LeftBend() : FTabSetting.RightBend();
}

int TECPageControl::LeadingSlant(const TLayout& L) const { return StartOffset(L); }

int TECPageControl::TrailingSlant(const TLayout& L) const
{
    return LeftBendLeads(L) ? FTabSetting.RightBend() : FTabSetting.LeftBend();
}

// The edge a strip's tabs run along: 0 right, 1 bottom, 2 left, 3 top.
static int StripSide(const TECPageControl::TLayout& L, int Strip)
{
    // The orientation names the edge opposite the tabs: poLeft puts them on the right and poTop at
    // the bottom. In double mode strip 0 lies on the left or top and strip 1 across from it.
    if (!L.Double)
        return static_cast<int>(L.Orientation) == poLeft ? 0
            : L.Orientation == poTop                     ? 1
            : L.Orientation == poRight                   ? 2
                                                         : 3;
    if (L.Vertical()) return Strip == 0 ? 2 : 0;
    return Strip == 0 ? 3 : 1;
}

// Rectangle of Along (from, to) on a strip of the given side with Across (from, to).
static TRect AlongAcross(int Side, int A1, int A2, int C1, int C2)
{
    return Side == 0 || Side == 2 ? Rect(C1, A1, C2, A2) : Rect(A1, C1, A2, C2);
}

// A tab's extent across its strip, for hit tests and double-sheet tab rectangles.
static void AcrossExtent(const TECPageControl::TLayout& L, int Side, int& C1, int& C2)
{
    const TRect& c = L.Client;
    switch (Side) {
    // Right and bottom strips stop one pixel short of the edge: a width of 300 with a depth of 20
    // gives 279 to 299, while the left strip runs from 0 to 20.
    case 0: C1 = c.Right - L.D - 1, C2 = c.Right - 1; break;
    case 1: C1 = c.Bottom - L.D - 1, C2 = c.Bottom - 1; break;
    case 2: C1 = c.Left, C2 = c.Left + L.D; break;
    default: C1 = c.Top, C2 = c.Top + L.D; break;
    }
}

TRect TECPageControl::TabSlotRect(const TLayout& L, int Tab) const
{
    int strip = L.StripOf(Tab);
    int side = StripSide(L, strip);
    int s = ScrollOffset(strip);
    // A tab at position 60 with a length of 50 covers 40 to 90 once its strip is scrolled by 20.
    // The two strips scroll separately.
    int a1 = L.Positions[static_cast<size_t>(Tab)] - s;
    int c1, c2;
    AcrossExtent(L, side, c1, c2);
    return AlongAcross(side, a1, a1 + L.Lengths[static_cast<size_t>(Tab)], c1, c2);
}

TRect TECPageControl::PageBounds(const TLayout& L, const TECTabSheet* Page) const
{
    // A hidden page gets an empty rectangle, which LayoutSheets turns into size 0.
    if (!Page->Visible()) return {};
    const TRect& c = L.Client;
    const int M = L.M, D = L.D;
    if (!L.Double) {
        switch (L.Orientation) {
        // With 300 x 200, a depth of 20 and no spiral this is 0, 1, 278, 198, which leaves a pixel
        // before the tab slots at 279. The spiral margin goes to the edge opposite the tabs,
        // doubled because a single sheet carries it whole.
        case poLeft: return Rect(c.Left + 2 * M, c.Top + 1, c.Right - D - 2, c.Bottom - 2);
        case poTop: return Rect(c.Left + 1, c.Top + 2 * M, c.Right - 2, c.Bottom - D - 2);
        case poRight: return Rect(c.Left + D + 1, c.Top + 1, c.Right - 2 * M - 1, c.Bottom - 2);
        case poBottom: return Rect(c.Left + 1, c.Top + D + 1, c.Right - 2, c.Bottom - 2 * M - 1);
        }
    }
    // Counts the visible pages in front of this one, the same numbering Layout uses for A, so that
    // the result can be compared with Split.
    int number = 0;
    for (TECTabSheet* page : FPages) {
        if (page == Page) break;
        if (page->Visible()) ++number;
    }
    bool first = number < L.Split;
    if (L.Vertical()) {
        // Both sheets keep M from the middle: a width of 300 with a depth of 20 and an M of 2
        // gives 21 to 148 and 152 to 279.
        int middle = (c.Left + c.Right) / 2;
        return first ? Rect(c.Left + D + 1, c.Top + 1, middle - M, c.Bottom - 1)
                     : Rect(middle + M, c.Top + 1, c.Right - D - 1, c.Bottom - 1);
    }
    int middle = (c.Top + c.Bottom) / 2;
    return first ? Rect(c.Left + 1, c.Top + D + 1, c.Right - 1, middle - M)
                 : Rect(c.Left + 1, middle + M, c.Right - 1, c.Bottom - D - 1);
}

void TECPageControl::LayoutSheets()
{
    TLayout L = Layout();
    for (TECTabSheet* page : FPages) {
        TRect r = PageBounds(L, page);
        page->setGeometry(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height()));
    }
    // Visible pages of one sheet share the same bounds, so the stacking order alone decides which
    // one is seen.
    RaiseDisplayedPages(L);
}

void TECPageControl::RaiseDisplayedPages(const TLayout& L)
{
    if (!L.Current) return;
    if (L.Double) {
        // The partner is the page facing the current one: with five tabs, 3 faces 4, 2 faces 1,
        // and 0 has none. The current page is raised last.
        int partner = L.A % 2 != 0 ? (L.A < L.N - 1 ? L.A + 1 : -1) : (L.A > 0 ? L.A - 1 : -1);
        if (partner >= 0 && partner < L.N) L.Tabs[static_cast<size_t>(partner)]->raise();
    }
    L.Current->raise();
}

// ---------------------------------------------------------------- tab geometry

TECTabSheet* TECPageControl::TabAtPos(int X, int Y) const
{
    TLayout L = Layout();
    if (!L.Current) return nullptr;
    // The first slot that contains the point wins. With five tabs and number 2 current the order
    // is 2, 3, 4, 1, 0; in double mode the search starts at Split instead.
    std::vector<int> order;
    if (!L.Double) {
        for (int t = std::max(L.A, 0); t < L.N; ++t) order.push_back(t);
        for (int t = std::min(L.A, L.N) - 1; t >= 0; --t) order.push_back(t);
    } else {
        for (int t = std::max(L.Split, 0); t < L.N; ++t) order.push_back(t);
        for (int t = std::min(L.Split, L.N) - 1; t >= 0; --t) order.push_back(t);
    }
    for (int t : order)
        if (TabSlotRect(L, t).Contains(Point(X, Y))) return L.Tabs[static_cast<size_t>(t)];
    return nullptr;
}

void TECPageControl::GetTabRect(TECTabSheet* Page, TRect& Rect) const
{
    // A page without a tab leaves this rectangle empty, and the callers go on with it as it is.
    Rect = {};
    TLayout L = Layout();
    int t = L.TabNumber(Page);
    if (!L.Current || t < 0) return;
    TRect slot = TabSlotRect(L, t);
    if (L.Double) {
        Rect = slot;
        return;
    }
    const TRect& c = L.Client;
    // In single mode the tab is its slot widened by the slants: a slot from 40 to 90 with bends of
    // 5 and 8 gives 35 to 98. TabAtPos tests the bare slot. The parameter hides the function Rect,
    // hence the :: below.
    const int lb = FTabSetting.LeftBend(), rb = FTabSetting.RightBend();
    switch (L.Orientation) {
    case poLeft: Rect = ::Rect(c.Right - L.D - 2, slot.Top - lb, c.Right - 2, slot.Bottom + rb); break;
    case poRight: Rect = ::Rect(c.Left, slot.Top - lb, c.Left + L.D, slot.Bottom + rb); break;
    case poTop: Rect = ::Rect(slot.Left - lb, c.Bottom - L.D - 2, slot.Right + rb, c.Bottom - 1); break;
    case poBottom: Rect = ::Rect(slot.Left - lb, c.Top, slot.Right + rb, c.Top + L.D + 1); break;
    }
}

void TECPageControl::GetTabRectByName(const std::string& Name, TRect& Rect) const
{
    Rect = {};
    // Names are compared without regard to case and the first match counts; without a match the
    // rectangle stays empty.
    for (TECTabSheet* page : FPages)
        if (AnsiCompareText(FromQString(page->objectName()), Name) == 0) {
            GetTabRect(page, Rect);
            return;
        }
}

// ---------------------------------------------------------------- tab scroll buttons

bool TECPageControl::StripRunsDown() const
{
    TECPageOrientation o = FPageSetting.Orientation();
    return o == poLeft || o == poRight;
}

TRect TECPageControl::ButtonRect(const TLayout& L, int Strip) const
{
    const TRect& c = L.Client;
    const int ro = FTabSetting.RightOffset(), D = L.D;
    switch (StripSide(L, Strip)) {
    case 0: return Rect(c.Right - D, c.Top + ro, c.Right, c.Bottom - ro);
    case 2: return Rect(c.Left, c.Top + ro, c.Left + D, c.Bottom - ro);
    case 1: return Rect(c.Left + ro, c.Bottom - D, c.Right - ro, c.Bottom);
    default: return Rect(c.Left + ro, c.Top, c.Right - ro, c.Top + D);
    }
}

TRect TECPageControl::StripRepaintRect(const TLayout& L, int Strip) const
{
    // One pixel deeper than D, because the slots at the right and bottom begin D + 1 from the
    // edge.
    const TRect& c = L.Client;
    const int D = L.D;
    switch (StripSide(L, Strip)) {
    case 0: return Rect(c.Right - D - 1, c.Top, c.Right, c.Bottom);
    case 1: return Rect(c.Left, c.Bottom - D - 1, c.Right, c.Bottom);
    case 2: return Rect(c.Left, c.Top, c.Left + D + 1, c.Bottom);
    default: return Rect(c.Left, c.Top, c.Right, c.Top + D + 1);
    }
}

void TECPageControl::PlaceButton(int Index, bool Needed, const TRect& R, bool Down, bool Back)
{
    // A reference to the array element, so the button created below is stored there. Buttons 0 and
    // 1 are back and forward of the first strip, 2 and 3 those of the second.
    auto*& button = FButtons[Index];
    if (!Needed) {
        if (button) button->hide();
        return;
    }
    if (!button) {
        // Made when first needed and then just hidden or shown. As a child of the notebook it is
        // freed by Qt.
        button = new ECPageControl::TECButtonScroll(this, FRepeatInterval);
        button->OnClick = [this](TObject* Sender) { TabButtonClick(Sender); };
    }
    button->SetDirection(Back ? (Down ? 1 : 0) : (Down ? 3 : 2));
    int left, top;
    if (Down) {
        left = (R.Left + R.Right - 14) / 2;
        top = Back ? 6 : R.Bottom - 20;
    } else {
        top = (R.Top + R.Bottom - 14) / 2;
        left = Back ? 6 : R.Right - 20;
    }
    button->move(left, top);
    button->raise();
    button->show();
}

void TECPageControl::UpdateTabButtons()
{
    // Without a parent no buttons are placed.
    if (!parentWidget()) return;
    TLayout L = Layout();
    const bool down = StripRunsDown();
    for (int strip = 0; strip < 2; ++strip) {
        if (strip == 1 && !L.Double) {
            PlaceButton(2, false, {}, down, true);
            PlaceButton(3, false, {}, down, false);
            continue;
        }
        TRect r = ButtonRect(L, strip);
        int lb = down ? r.Height() : r.Width();
        int s = ScrollOffset(strip);
        // Back is offered when something has scrolled out. In double mode the strip must also have
        // pages on its side of the current one.
        bool back = s > 0 && (!L.Double || (strip == 0 ? L.A > 0 : L.A < L.N - 1));
        bool forward;
        if (strip == 0) {
            int x1 = L.X;
            if (L.Double && FTabSetting.AutoSize() == asNone) {
                // In double mode with measured lengths the first strip holds just the tabs before
                // Split, so their lengths are added up instead of using X.
                x1 = FTabSetting.LeftBend() + FTabSetting.RightBend();
                for (int t = 0; t < std::min(L.Split, L.N); ++t) x1 += L.Lengths[static_cast<size_t>(t)];
            }
            // With a room of 200 and a length of 350 the button shows at offset 0 and disappears
            // at 150, where 200 is no longer less than 350 - 150.
            forward = lb < x1 - s && (!L.Double || L.A > 0);
        } else {
            forward = lb < L.X - s && L.A < L.N - 1;
        }
        PlaceButton(strip * 2, back, r, down, true);
        PlaceButton(strip * 2 + 1, forward, r, down, false);
    }
}

void TECPageControl::TabButtonClick(TObject* Sender)
{
    int index = 0;
    while (index < 4 && FButtons[index] != Sender) ++index;
    // A sender that isn't one of the four buttons is ignored.
    if (index == 4) return;
    int strip = index / 2;
    int& s = strip == 0 ? FOffset1 : FOffset2;
    TLayout L = Layout();
    if (index % 2 == 0) {
        // Steps of 10 that end exactly at 0: 25, 15, 5, 0.
        if (s != 0) s = s > 10 ? s - 10 : 0;
    } else {
        int ls = L.Vertical() ? L.Client.Height() : L.Client.Width();
        // Forward stops with the end of the tabs at the edge: for a length of 350 in a client of
        // 300, offset 35 goes to 45 and then to 50, where nothing more is hidden.
        if (L.X - s > ls) s = L.X - s - ls > 10 ? s + 10 : L.X - ls;
    }
    UpdateTabButtons();
    RepaintFully(StripRepaintRect(L, strip));
}

void TECPageControl::MakeActiveTabVisible()
{
    // Double mode is left out: there the strips keep their own offsets when the active page
    // changes.
    if (FPageSetting.DoubleSheet() || !parentWidget()) return;
    TRect tr;
    GetTabRect(FActivePage, tr);
    if (StripRunsDown()) {
        // The strip moves when fewer than 10 pixels of the tab are in view. With a height of 200 a
        // tab from 195 to 245 adds 45 to the offset and ends at 200; one from -45 to 5 subtracts
        // 45 and starts at 0.
        const int top = 0, bottom = height();
        if (tr.Bottom - 10 < top)
            FOffset1 += tr.Top - top;
        else if (tr.Top + 10 > bottom)
            FOffset1 += tr.Bottom - bottom;
        else
            return;
    }
    UpdateTabButtons();
    RepaintFully(StripRepaintRect(Layout(), 0));
}

// ---------------------------------------------------------------- repainting

void TECPageControl::RepaintFully()
{
    // update() just schedules the painting, so the request for a full repaint is kept in a flag
    // until then.
    FFullRepaint = true;
    update();
}

void TECPageControl::RepaintFully(const TRect& R)
{
    FFullRepaint = true;
    update(R.Left, R.Top, R.Width(), R.Height());
}

void TECPageControl::RepaintTabsOnly(const TRect& R)
{
    FTabsOnly = true;
    // The rectangles are collected because Qt may merge several updates into one paint, as when
    // the hot tab changes and two tabs are marked.
    FTabsOnlyRects.push_back(R);
    update(R.Left, R.Top, R.Width(), R.Height());
}

void TECPageControl::RepaintTab(TECTabSheet* Page, bool Full)
{
    // Callers pass FHotPage and FActivePage unchecked, and both may be null.
    if (!Page) return;
    TRect r;
    GetTabRect(Page, r);
    if (Full)
        RepaintFully(r);
    else
        RepaintTabsOnly(r);
}

void TECPageControl::paintEvent(QPaintEvent*)
{
    TQtCanvas canvas(this);
    Paint(canvas);
}

void TECPageControl::resizeEvent(QResizeEvent*)
{
    LayoutSheets();
    UpdateTabButtons();
}

// ---------------------------------------------------------------- activation

void TECPageControl::SetActivePage(TECTabSheet* Value)
{
    if (Value == FActivePage) return;
    // With an empty list the value is stored without asking or telling the handlers. Removing the
    // last page ends here with null.
    if (FPages.empty()) {
        FActivePage = Value;
        return;
    }
    bool allowChange = true;
    if (OnPageChanging) OnPageChanging(this, Value, allowChange);
    if (!allowChange) return;

    TECTabSheet* old = FActivePage;
    QWidget* form = parentWidget() ? window() : nullptr;
    QWidget* focused = form ? form->focusWidget() : nullptr;
    // If the focus is inside the old page, the page itself takes it, because its controls are
    // about to be covered and disabled. If the focus goes elsewhere or stays put, the change is
    // dropped, even though OnPageChanging has already run.
    if (old && old->Visible() && focused && old->isAncestorOf(focused)) {
        old->setFocus();
        if (form->focusWidget() != old) return; // the focus could not move
    }

    if (FPageSetting.DoubleSheet()) {
        // In double mode the pages may change sheets and the tabs may change strips, so everything
        // is laid out and repainted.
        FActivePage = Value;
        UpdateTabButtons();
        LayoutSheets();
        RepaintFully();
    } else {
        TRect oldRect;
        if (old) {
            GetTabRect(old, oldRect);
            // One pixel more on each side, so the surroundings of the old and the new tab are
            // redrawn with them.
            oldRect = InflateRect(oldRect, 1, 1);
        }
        FActivePage = Value;
        UpdateTabButtons();
        LayoutSheets();
        if (old && Value && Value->Visible()) RepaintFully(oldRect);
        if (Value) {
            TRect r;
            GetTabRect(Value, r);
            RepaintFully(InflateRect(r, 1, 1));
        }
        // Last, because scrolling needs the new active page and repaints the strip with the new
        // offset.
        MakeActiveTabVisible();
    }
    // A disabled page gets no mouse or key input, and neither do its controls. This is done before
    // OnPageChange, so the handler finds the new page enabled.
    for (TECTabSheet* page : FPages) page->SetTakesInput(page == FActivePage);
    if (OnPageChange) OnPageChange(this);
}

// ---------------------------------------------------------------- page list

void TECTabSheet::SetTakesInput(bool Value)
{
    if (Value == isEnabled()) return;
    if (Value) {
        setEnabled(true);
        // A page that had no palette of its own gets an empty one, which makes it inherit again.
        setPalette(FHadOwnPalette ? FOwnPalette : QPalette());
        return;
    }
    // Disabled, but drawn with the colours of an enabled page.
    FHadOwnPalette = testAttribute(Qt::WA_SetPalette);
    // Saved before the altered palette is set, because setPalette itself marks the page as having
    // its own and the difference would be lost.
    FOwnPalette = palette();
    QPalette look = palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = static_cast<QPalette::ColorRole>(role);
        if (r == QPalette::NoRole) continue;
        // Copies the active brush of each role into the disabled group.
        look.setBrush(QPalette::Disabled, r, look.brush(QPalette::Active, r));
    }
    setPalette(look);
    setEnabled(false);
}

void TECPageControl::InsertPage(TECTabSheet* Page)
{
    // List and back pointer come first, because SetBounds below asks the notebook for the page's
    // place and ignores the zeros it is given.
    FPages.push_back(Page);
    Page->FPageControl = this;
    Page->FOnChange = [this] { PageChanged(); };
    Page->FOnVisibility = [this, Page] { PageVisibilityChanged(Page); };
    Page->SetBounds(0, 0, 0, 0);
    // A new child window lies on top: the displayed pages stay in front, and only the active one takes input.
    Page->SetTakesInput(Page == FActivePage);
    RaiseDisplayedPages(Layout());
    // Without an active page the new one is activated the regular way, so OnPageChanging can still
    // refuse it.
    if (!FActivePage) SetActivePage(Page);
    UpdateTabButtons();
    RepaintFully();
}

void TECPageControl::RemovePage(TECTabSheet* Page)
{
    auto it = std::find(FPages.begin(), FPages.end(), Page);
    if (it == FPages.end()) return;
    // Taken out before a successor is sought, so the search can't return the page that is leaving.
    FPages.erase(it);
    FDockMadePages.erase(std::remove(FDockMadePages.begin(), FDockMadePages.end(), Page), FDockMadePages.end());
    Page->FPageControl = nullptr;
    Page->FOnChange = nullptr;
    Page->FOnVisibility = nullptr;
    if (FHotPage == Page) FHotPage = nullptr;
    // The page is no longer in the list, so the search begins at the front: taking B out of A, B,
    // C activates A, not C, if A has a tab.
    if (Page == FActivePage) SwallowSelectNextPage();
    // A page that went without a successor is no longer the active one.
    if (Page == FActivePage) FActivePage = nullptr;
    UpdateTabButtons();
    update();
}

TECTabSheet* TECPageControl::FindNextPage(TECTabSheet* Current, bool GoForward, bool CheckTabVisible) const
{
    const int count = GetPageCount();
    if (count == 0) return nullptr;
    auto it = std::find(FPages.begin(), FPages.end(), Current);
    // For a page not in the list the start is chosen so that the first step lands on the first
    // page going forward or on the last one going back.
    int start = it != FPages.end() ? static_cast<int>(it - FPages.begin()) : (GoForward ? count - 1 : 0);
    int i = start;
    // The last of the count steps comes back to the starting page, so a page that alone has a tab
    // is its own successor.
    for (int step = 0; step < count; ++step) {
        i = GoForward ? (i + 1) % count : (i + count - 1) % count;
        TECTabSheet* page = FPages[static_cast<size_t>(i)];
        if (!CheckTabVisible || HasTab(page)) return page;
    }
    return nullptr;
}

void TECPageControl::SelectNextPage()
{
    TECTabSheet* page = FindNextPage(FActivePage, true, true);
    if (!page) page = FindNextPage(FActivePage, false, true);
    SetActivePage(page);
}

void TECPageControl::SwallowSelectNextPage()
{
    // The removal may run inside a page's destructor, where an exception thrown by a handler would
    // end the program.
    try {
        SelectNextPage();
    } catch (...) {
    }
}

void TECPageControl::PageVisibilityChanged(TECTabSheet* Page)
{
    FFullRepaint = true;
    // Unlike in RemovePage the page is still in the list, so the search goes on from its place and
    // wraps around at the end.
    if (Page == FActivePage) SwallowSelectNextPage();
    LayoutSheets();
    UpdateTabButtons();
    update();
}

void TECPageControl::Loaded()
{
    // SetPageIndex may have stored places that didn't exist yet. Now that the pages are there they
    // are sorted by them, and equal values keep their order of insertion.
    std::stable_sort(FPages.begin(), FPages.end(),
                     [](const TECTabSheet* a, const TECTabSheet* b) { return a->FLoadIndex < b->FLoadIndex; });
    LayoutSheets();
    RepaintFully();
}

// ---------------------------------------------------------------- mouse and keys

void TECPageControl::mousePressEvent(QMouseEvent* Event)
{
    const QPoint p = Event->position().toPoint();
    if (Event->button() == Qt::LeftButton) {
        if (TECTabSheet* page = TabAtPos(p.x(), p.y())) {
            // Done before the base class and OnMouseDown are called, so the handler sees the page
            // under the pointer as active, unless the change was refused.
            SetActivePage(page);
            if (FTabSetting.Style() == tsXP) {
                FPressed = true;
                RepaintTab(page, true);
            }
        }
    } else if (Event->button() == Qt::RightButton) {
        if (TECTabSheet* page = TabAtPos(p.x(), p.y())) SetActivePage(page);
    }
    QWidget::mousePressEvent(Event);
    if (OnMouseDown) OnMouseDown(this, Event->button(), Event->modifiers(), p.x(), p.y());
}

void TECPageControl::mouseReleaseEvent(QMouseEvent* Event)
{
    const QPoint p = Event->position().toPoint();
    if (Event->button() == Qt::LeftButton) {
        if (TECTabSheet* page = TabAtPos(p.x(), p.y())) {
            SetActivePage(page);
            if (FTabSetting.Style() == tsXP) {
                FPressed = false;
                RepaintTab(page, true);
            }
        }
    }
    QWidget::mouseReleaseEvent(Event);
}

void TECPageControl::mouseMoveEvent(QMouseEvent* Event)
{
    const QPoint p = Event->position().toPoint();
    TECTabSheet* page = TabAtPos(p.x(), p.y());
    if (FShowHint && page && page != FHotPage && !page->Hint().isEmpty()) {
        setToolTip(page->Hint());
        QToolTip::hideText();
        QToolTip::showText(Event->globalPosition().toPoint(), page->Hint(), this);
    }
    if (FHotTrack && page != FHotPage) {
        // The old hot tab and the new one are both marked for repainting; the painting comes later
        // and sees the new FHotPage.
        RepaintTab(FHotPage, false);
        FHotPage = page;
        RepaintTab(FHotPage, false);
    }
    QWidget::mouseMoveEvent(Event);
}

void TECPageControl::leaveEvent(QEvent* Event)
{
    QWidget::leaveEvent(Event);
    if (FHotPage) {
        RepaintTab(FHotPage, true);
        // Cleared after the tab's rectangle has been scheduled and before it is painted.
        FHotPage = nullptr;
    }
}

void TECPageControl::keyPressEvent(QKeyEvent* Event)
{
    QWidget::keyPressEvent(Event);
    const int key = Event->key();
    const bool back = key == Qt::Key_Left || key == Qt::Key_Up;
    const bool forward = key == Qt::Key_Right || key == Qt::Key_Down;
    if ((!back && !forward) || !FActivePage) return;
    auto it = std::find(FPages.begin(), FPages.end(), FActivePage);
    if (it == FPages.end()) return;
    if (back) {
        // The search stops at the first page without wrapping, and the one below at the last.
        // Pages without a tab are skipped.
        while (it != FPages.begin())
            if (HasTab(*--it)) return SetActivePage(*it);
    } else {
        while (++it != FPages.end())
            if (HasTab(*it)) return SetActivePage(*it);
    }
}

void TECPageControl::focusInEvent(QFocusEvent*) { RepaintTab(FActivePage, true); }

void TECPageControl::focusOutEvent(QFocusEvent*) { RepaintTab(FActivePage, true); }

// ---------------------------------------------------------------- docking

TRect TECPageControl::DockOver(QWidget* Source, int X, int Y, bool& Accept)
{
    // The rectangle is returned in screen coordinates. The handler can change Accept but not the
    // rectangle.
    QPoint origin = mapToGlobal(QPoint(0, 0));
    TRect dockRect = Bounds(origin.x(), origin.y(), width(), height());
    if (OnDockOver) OnDockOver(this, Source, X, Y, Accept);
    return dockRect;
}

TECTabSheet* TECPageControl::HostingPage(QWidget* Control) const
{
    // Just the direct parent counts; a control nested deeper in a page isn't hosted.
    auto* page = dynamic_cast<TECTabSheet*>(Control->parentWidget());
    return page && page->FPageControl == this ? page : nullptr;
}

void TECPageControl::DockClient(QWidget* Control, const TRect& DropRect)
{
    // A child control counts as visible unless it was hidden itself, even while its parent isn't
    // shown; a window must really be on screen.
    const bool visible = Control->isVisible() || (!Control->isWindow() && !Control->isHidden());
    auto* page = new TECTabSheet(nullptr);
    // While this is set eventFilter ignores what it sees, since a control docked a second time
    // still carries the filter and would report its own move.
    FDockingPage = page;
    try {
        if (Control->isWindow()) page->SetCaption(Control->windowTitle());
        page->SetPageControl(this);
        Control->setGeometry(DropRect.Left, DropRect.Top, DropRect.Width(), DropRect.Height());
        PutIntoPage(Control, page, visible);
    } catch (...) {
        FDockingPage = nullptr;
        // The page's destructor also takes it out of the notebook if it had already been inserted.
        delete page;
        throw;
    }
    // Pages noted here were made for docking, and UndockClient deletes them together with the
    // docking.
    FDockMadePages.push_back(page);
    FDockingPage = nullptr;
}

void TECPageControl::DockClient(QWidget* Control, TECTabSheet* Page)
{
    if (!Control || !Page || Page->FPageControl != this) return;
    const bool visible = Control->isVisible() || (!Control->isWindow() && !Control->isHidden());
    // This page belongs to the caller: it isn't noted as made for docking and so stays after the
    // control is undocked.
    FDockingPage = Page;
    PutIntoPage(Control, Page, visible);
    FDockingPage = nullptr;
}

void TECPageControl::PutIntoPage(QWidget* Control, TECTabSheet* Page, bool Visible)
{
    // The control takes the page as its parent and fills it.
    Control->setParent(Page, Control->windowFlags() & ~Qt::WindowType_Mask);
    auto* layout = Page->layout();
    // An existing layout is used again, so a further control docked into the same page is added to
    // it.
    if (!layout) {
        layout = new QVBoxLayout(Page);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(Control);
    Page->SetTabVisible(Visible);
    if (Visible) {
        Control->show();
        // A hidden control gets a page without a tab and leaves the active page as it is.
        SetActivePage(Page);
    }
    // Installed last, so a first docking doesn't report its own steps. Installing the same filter
    // again doesn't double it.
    Control->installEventFilter(this);
}

void TECPageControl::UndockClient(QWidget* Control)
{
    TECTabSheet* page = HostingPage(Control);
    if (!page) return;
    // The filter goes first, otherwise the change of parent could be taken for the control being
    // hidden or shown in its page.
    Control->removeEventFilter(this);
    if (page->layout()) page->layout()->removeWidget(Control);
    auto made = std::find(FDockMadePages.begin(), FDockMadePages.end(), page);
    if (made == FDockMadePages.end()) {
        // Qt hides a widget that gets a new parent, so the new window must be shown by the caller.
        Control->setParent(nullptr, Control->windowFlags() | Qt::Window);
        return;
    }
    FDockMadePages.erase(made);
    FUndockingPage = page;
    // The control must leave before the page is deleted, or Qt would delete it with the page.
    // RemovePage comes before the delete, so the destructor finds nothing left to do.
    Control->setParent(nullptr, Control->windowFlags() | Qt::Window);
    RemovePage(FUndockingPage);
    delete FUndockingPage;
    FUndockingPage = nullptr;
}

bool TECPageControl::eventFilter(QObject* Watched, QEvent* Event)
{
    auto* control = qobject_cast<QWidget*>(Watched);
    TECTabSheet* page = control && !FDockingPage ? HostingPage(control) : nullptr;
    if (page) {
        switch (Event->type()) {
        case QEvent::WindowTitleChange: {
            QString text = control->windowTitle();
            // The caption takes the first line of the title: "Report", a line break and "Draft"
            // give "Report".
            qsizetype end = text.indexOf(QRegularExpression("[\r\n]"));
            page->SetCaption(end < 0 ? text : text.left(end));
            break;
        }
        // These events come from showing or hiding the control itself, not from the page being
        // covered or hidden, so the page can follow them without a loop.
        case QEvent::ShowToParent:
        case QEvent::HideToParent: {
            bool visible = Event->type() == QEvent::ShowToParent;
            page->setVisible(visible);
            page->SetTabVisible(visible);
            break;
        }
        default: break;
        }
    }
    // The filter just watches; the event still reaches the control.
    return QWidget::eventFilter(Watched, Event);
}
