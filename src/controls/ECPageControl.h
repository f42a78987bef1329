#pragma once

#include "controls/ImageList.h"
#include "controls/Picture.h"
#include "platform/Canvas.h"
#include "platform/Exception.h"
#include "platform/Object.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TECPageControl;
class TECTabSheet;

// A list position outside the list.
class EListError : public Exception {
public:
    using Exception::Exception;
};

enum TECPageOrientation { poLeft, poTop, poRight, poBottom };
enum TECAutoSize { asNone, asAlignSize, asAlignPosition };
enum TECTabStyle { tsNormal, tsRound, tsXP };

using TECPageChangingEvent = std::function<void(TObject* Sender, TECTabSheet* TabSheet, bool& AllowChange)>;
using TECDockOverEvent = std::function<void(TObject* Sender, QWidget* Source, int X, int Y, bool& Accept)>;

// Page settings of a notebook; a change re-lays out the control.
class TECPageSetting : public TObject {
public:
    const TBrush& Brush() const { return FBrush; }
    void SetBrush(const TBrush& Value);
    bool DoubleSheet() const { return FDoubleSheet; }
    void SetDoubleSheet(bool Value);
    TECPageOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TECPageOrientation Value);
    // Copies without notifying.
    void Assign(const TECPageSetting& Source);

private:
    friend class TECPageControl;
    void Changed() const
    {
        if (FOnChange) FOnChange();
    }

    TBrush FBrush;
    bool FDoubleSheet = true;
    TECPageOrientation FOrientation = poLeft;
    std::function<void()> FOnChange;
};

// Tab settings of a notebook.
class TECTabSetting : public TObject {
public:
    TECAutoSize AutoSize() const { return FAutoSize; }
    void SetAutoSize(TECAutoSize Value);
    int LeftOffset() const { return FLeftOffset; }
    void SetLeftOffset(int Value);
    int RightOffset() const { return FRightOffset; }
    void SetRightOffset(int Value);
    TECTabStyle Style() const { return FStyle; }
    void SetStyle(TECTabStyle Value);
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    int LeftBend() const { return FLeftBend; }
    void SetLeftBend(int Value);
    int RightBend() const { return FRightBend; }
    void SetRightBend(int Value);
    // Copies, then notifies.
    void Assign(const TECTabSetting& Source);

private:
    friend class TECPageControl;
    template <typename T> void Store(T& Field, T Value);
    void Changed() const
    {
        if (FOnChange) FOnChange();
    }

    TECAutoSize FAutoSize = asNone;
    int FLeftOffset = 0;
    int FRightOffset = 0;
    TECTabStyle FStyle = tsNormal;
    int FHeight = 0;
    int FLeftBend = 0;
    int FRightBend = 0;
    std::function<void()> FOnChange;
};

namespace ECPageControl {

// The arrow button that scrolls a strip of tabs: 14 x 14, hidden until needed;
// held down it repeats its click every interval of its owner.
class TECButtonScroll : public QWidget, public TObject {
public:
    // Direction: 0 left, 1 up, 2 right, 3 down.
    TECButtonScroll(QWidget* AOwner, int RepeatInterval);

    int Direction() const { return FDirection; }
    void SetDirection(int Value);
    bool Pressed() const { return FPressed; }
    TNotifyEvent OnClick;

    void Paint(TCanvas& Canvas);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    void Click();
    void TimerTick();

    int FDirection = 0;
    bool FPressed = false;
    std::unique_ptr<QTimer> FTimer; // only while held
    bool FRepeated = false;
    int FInterval;
};

} // namespace ECPageControl

// One page of a notebook: a child window of its control, shown with a tab.
class TECTabSheet : public QWidget, public TObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
public:
    // A page made with a notebook as parent is put into it.
    explicit TECTabSheet(QWidget* AParent = nullptr);
    ~TECTabSheet() override;

    TECPageControl* PageControl() const { return FPageControl; }
    void SetPageControl(TECPageControl* PageControl);
    int GetPageIndex() const;
    void SetPageIndex(int Value);
    int LoadedPageIndex() const { return FLoadIndex; }

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& Value) { setToolTip(Value); }
    // The page's own Visible, whatever its parent shows.
    bool Visible() const { return FVisible; }
    void setVisible(bool Value) override;
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool Value);

    const TBrush& Brush() const { return FBrush; }
    void SetBrush(const TBrush& Value);
    const TBrush& TabBrush() const { return FTabBrush; }
    void SetTabBrush(const TBrush& Value);
    const TFont& TabFont() const { return FTabFont; }
    void SetTabFont(const TFont& Value);
    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int Value);
    int Image() const { return FImage; }
    void SetImage(int Value);
    TPicture& Picture() { return FPicture; }
    const TPicture& Picture() const { return FPicture; }

    int GetTabLength() const;
    // Whether the page and its controls take input: a page in front beside the
    // active one shows its controls as they are, without the disabled look.
    void SetTakesInput(bool Value);
    // Computed bounds while the page belongs to a control; the given ones otherwise.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    void Paint(TCanvas& Canvas);

protected:
    bool event(QEvent* Event) override;
    void paintEvent(QPaintEvent*) override;

private:
    friend class TECPageControl;
    void Changed();
    void VisibilityChanged();
    void ShowAsChild();

    TBrush FBrush;
    TBrush FTabBrush;
    TFont FTabFont;
    int FTabWidth = 0;
    std::function<void()> FOnChange;     // set by the control the page belongs to
    std::function<void()> FOnVisibility; // likewise
    bool FVisible = true;
    bool FTabVisible = true;
    int FLoadIndex = -1;
    int FImage = -1;
    TPicture FPicture;
    bool FSettingParent = false;
    bool FReparenting = false; // a parent change made from outside SetPageControl
    QString FCaption;
    TECPageControl* FPageControl = nullptr;
    QPalette FOwnPalette; // while input is blocked
    bool FHadOwnPalette = false;
};

// A page control drawn as a notebook: pages on paper with a binding edge and a
// spiral, tabs along the opposite edge (or, as a double sheet, two pages side
// by side with a row of tabs on each outer edge). Also a dock site: a form
// docked onto it gets a page of its own.
class TECPageControl : public QWidget, public TObject {
public:
    explicit TECPageControl(QWidget* AParent = nullptr);
    ~TECPageControl() override;

    // Settings.
    const TBrush& Brush() const { return FBrush; }
    void SetBrush(const TBrush& Value);
    const TBrush& SpiralBrush() const { return FSpiralBrush; }
    void SetSpiralBrush(const TBrush& Value);
    TECPageSetting& PageSetting() { return FPageSetting; }
    // The control takes the focus by Tab and by click, so that its arrow keys work.
    bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
    void SetTabStop(bool Value) { setFocusPolicy(Value ? Qt::StrongFocus : Qt::NoFocus); }
    // Assigning copies; the control then lays out again.
    void SetPageSetting(const TECPageSetting& Value)
    {
        FPageSetting.Assign(Value);
        PageSettingChanged();
    }
    TECTabSetting& TabSetting() { return FTabSetting; }
    void SetTabSetting(const TECTabSetting& Value) { FTabSetting.Assign(Value); }
    bool SpiralVisible() const { return FSpiralVisible; }
    void SetSpiralVisible(bool Value);
    bool Beveled() const { return FBeveled; }
    void SetBeveled(bool Value);
    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool Value) { FHotTrack = Value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value) { FShowHint = Value; }
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    TPicture& Picture() { return FPicture; }

    // Pages.
    int GetPageCount() const { return static_cast<int>(FPages.size()); }
    TECTabSheet* GetPage(int Index) const; // raises EListError outside the list
    TECTabSheet* ActivePage() const { return FActivePage; }
    void SetActivePage(TECTabSheet* Value);
    void InsertPage(TECTabSheet* Page);
    void RemovePage(TECTabSheet* Page);
    TECTabSheet* FindNextPage(TECTabSheet* Current, bool GoForward, bool CheckTabVisible) const;
    void SelectNextPage();
    // After the control and its pages are read: pages into their loaded order.
    void Loaded();

    // Geometry.
    void GetTabRect(TECTabSheet* Page, TRect& Rect) const;
    void GetTabRectByName(const std::string& Name, TRect& Rect) const;
    TECTabSheet* TabAtPos(int X, int Y) const;
    void LayoutSheets();
    void UpdateTabButtons();
    void MakeActiveTabVisible();
    int ScrollOffset(int Strip) const { return Strip == 0 ? FOffset1 : FOffset2; }
    // The tab scroll buttons: back and forward of the first strip, then of the second; nil until needed.
    ECPageControl::TECButtonScroll* TabButton(int Index) const { return FButtons[static_cast<size_t>(Index)]; }
    void TabButtonClick(TObject* Sender);
    TECTabSheet* HotPage() const { return FHotPage; }

    // Docking: a control dropped on a notebook that is a dock site gets a page of its own.
    bool DockSite() const { return FDockSite; }
    void SetDockSite(bool Value) { FDockSite = Value; }
    TRect DockOver(QWidget* Source, int X, int Y, bool& Accept);
    void DockClient(QWidget* Control, const TRect& DropRect);
    // Docks a control into one of the notebook's own pages, which it fills;
    // like a dropped one, a visible control shows the page's tab and activates it.
    void DockClient(QWidget* Control, TECTabSheet* Page);
    // Takes a docked control out as a window of its own; a page made for a
    // dropped control is freed with it, the notebook's own pages stay.
    void UndockClient(QWidget* Control);

    // Painting.
    void Paint(TCanvas& Canvas);

    TECPageChangingEvent OnPageChanging;
    TNotifyEvent OnPageChange;
    TECDockOverEvent OnDockOver;
    // After the control's own handling of a mouse press (a tab press has already changed the page).
    std::function<void(TObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)> OnMouseDown;

    // Geometry of the current layout (the measures the painting shares).
    struct TLayout {
        TRect Client;
        bool Double = false;
        TECPageOrientation Orientation = poLeft;
        int M = 0, D = 0, N = 0, A = -1, Split = 0;
        int X = 0;                      // total tab extent
        std::vector<TECTabSheet*> Tabs; // the pages that have a tab, by tab number
        std::vector<int> Lengths, Positions;
        TECTabSheet* Current = nullptr;
        bool Vertical() const { return Orientation == poLeft || Orientation == poRight; }
        int TabNumber(const TECTabSheet* Page) const;
        int StripOf(int Tab) const { return Double && Tab >= Split ? 1 : 0; }
    };
    TLayout Layout() const;
    // The slot of tab number Tab along its strip and the extent across it.
    TRect TabSlotRect(const TLayout& L, int Tab) const;
    int StartOffset(const TLayout& L) const;
    int LeadingSlant(const TLayout& L) const;
    int TrailingSlant(const TLayout& L) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    friend class TECTabSheet;
    void PageSettingChanged();
    void TabSettingChanged();
    void PageChanged();
    void PageVisibilityChanged(TECTabSheet* Page);
    void ImagesChanged();
    TRect PageBounds(const TLayout& L, const TECTabSheet* Page) const;
    void RaiseDisplayedPages(const TLayout& L);
    bool LeftBendLeads(const TLayout& L) const;
    bool StripRunsDown() const;
    TRect ButtonRect(const TLayout& L, int Strip) const;
    TRect StripRepaintRect(const TLayout& L, int Strip) const;
    void PlaceButton(int Index, bool Needed, const TRect& Rect, bool Down, bool Back);
    void RepaintFully(const TRect& Rect);
    void RepaintFully();
    void RepaintTabsOnly(const TRect& Rect);
    void RepaintTab(TECTabSheet* Page, bool Full);
    void SwallowSelectNextPage();
    TECTabSheet* HostingPage(QWidget* Control) const;
    void PutIntoPage(QWidget* Control, TECTabSheet* Page, bool Visible);

    // Painting (the notebook's look).
    void PaintPaper(TCanvas& Canvas, const TLayout& L, const TRect& Paper, int Side);
    void PaintSpiral(TCanvas& Canvas, const TLayout& L, bool FirstShown, bool SecondShown);
    void PaintTab(TCanvas& Canvas, const TLayout& L, int Tab, TRect R, int Side, bool Displayed);
    void PaintTabCaption(TCanvas& Canvas, const TLayout& L, TECTabSheet* Page, TRect R, int Side, int Margin);

    TBrush FBrush;
    bool FSpiralVisible = true;
    TBrush FSpiralBrush;
    TECPageSetting FPageSetting;
    TECTabSetting FTabSetting;
    std::vector<TECTabSheet*> FPages;
    int FSpiralWidth = 20;
    TECTabSheet* FActivePage = nullptr;
    TECTabSheet* FDockingPage = nullptr;
    TECTabSheet* FUndockingPage = nullptr;
    std::vector<TECTabSheet*> FDockMadePages; // pages made for dropped controls
    ECPageControl::TECButtonScroll* FButtons[4] = {};
    int FRepeatInterval = 20;
    bool FBeveled = false;
    bool FHotTrack = true;
    TPicture FPicture;
    QPointer<TCustomImageList> FImages;
    TChangeLink FImageChangeLink;
    QMetaObject::Connection FImagesFreed;
    int FOffset1 = 0, FOffset2 = 0;
    TECTabSheet* FHotPage = nullptr;
    bool FTabsOnly = false;
    bool FFullRepaint = false;
    std::vector<TRect> FTabsOnlyRects;
    bool FPressed = false;
    bool FShowHint = true;
    bool FDockSite = false;
};

// The caption cut to Limit pixels with ".." (the font of the canvas).
std::string FitTabText(TCanvas& Canvas, const std::string& Text, int Limit);
// Text turned by Angle (0 or 90 degrees) centred in Rect.
void DrawRotatedText(TCanvas& Canvas, const std::string& Text, int Angle, const TRect& Rect);
