/*
 * Declares the node from which menu bars, toolbars and context menus are built. As an entry, a
 * node has a caption, a state and a rectangle in its parent's list; as a list, it holds entries
 * and tracks the current one and the one whose submenu is open. Pointer and key input goes to the
 * node whose list is on screen, which updates its entries, clicks them or opens a further window.
 * An open submenu is recorded twice, as FOpenChild in the parent and as FWindow in the child, and
 * the two must be kept in step.
 */
#pragma once

#include "controls/Action.h"
#include "controls/Component.h"
#include "controls/Picture.h"
#include "platform/Canvas.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class TCustomAction;
class TECMenuComponent;
class TECMenuWindow;
class TECMenuItemLink;

// Only ikButton, ikDropDown and ikUpDown entries can open a submenu; OpenSubMenu turns the other
// kinds away even if they have sub-items.
enum TECItemKind { ikButton, ikCheckBox, ikSeparator, ikSpace, ikDropDown, ikUpDown };
// Decides whether a submenu appears beside the list (vertical) or below the entry (horizontal),
// and which arrow keys step through entries and which open or close submenus.
enum TECItemOrientation { ioVertical, ioHorizontal };
// MouseMove shows captions as tool tips only in an msToolbar list.
enum TECMenuStyle { msMenu, msToolbar };
enum TECItemStyle { isMenuItem, isButton, isHotKey };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// True for the kinds whose right-hand strip reacts apart from the main part. InDropPart,
// OpenSubMenu and ReleaseOnList go by this test, so a new kind with such a strip has to be added
// here.
inline bool HasDropPartKind(TECItemKind kind) { return kind == ikDropDown || kind == ikUpDown; }

// Called after an entry is painted, with the canvas and the entry's rectangle.
using TECOnDrawItemEvent = std::function<void(TObject* Sender, TCanvas& Canvas, TRect ARect)>;

// One entry of a menu bar, toolbar or menu, and, when it has sub-items, the
// description of the list that shows them. A menu component (TECMenu,
// TECContextMenu) owns the root item; the root's sub-items are the top-level list.
class TECMenuItem : public TComponent, public TActionClient {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString ShortCutText READ ShortCutText WRITE SetShortCutText)
    Q_PROPERTY(QFont Font READ QtFont WRITE SetQtFont)

public:
    // Pointer states of an entry.
    enum { stNormal = 0, stHot = 1, stHotDrop = 2, stPressed = 3, stPressedDrop = 4 };
    static constexpr int ArrowGap = 4;
    // Width of the drop strip, which lies to the left of the list's Offset: with an entry's Right
    // at 100 and Offset 4, the strip starts just after X 84.
    static constexpr int DropWidth = 12;

    explicit TECMenuItem(QObject* AOwner);
    ~TECMenuItem() override;

    // Entry properties.
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    const QString& ShortCutText() const { return FShortCutText; }
    void SetShortCutText(const QString& Value);
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    int Image() const { return FImage; }
    void SetImage(int Value);
    int OverImage() const { return FOverImage; }
    void SetOverImage(int Value);
    int PressImage() const { return FPressImage; }
    void SetPressImage(int Value);
    int DisableImage() const { return FDisableImage; }
    void SetDisableImage(int Value);
    TECItemKind Kind() const { return FKind; }
    void SetKind(TECItemKind Value);
    TECItemStyle Style() const { return FStyle; }
    void SetStyle(TECItemStyle Value);
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    int Offset() const { return FOffset; }
    void SetOffset(int Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    bool ShowHint() const { return FShowHint; }
    // Only stored, with no relayout or repaint; MouseMove reads it when the pointer reaches
    // another entry.
    void SetShowHint(bool Value) { FShowHint = Value; }
    bool Hide() const { return FHide; }
    void SetHide(bool Value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value) { FFlat = Value; }
    int TextOffset() const { return FTextOffset; }
    void SetTextOffset(int Value);
    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& Value);
    QFont QtFont() const;
    void SetQtFont(const QFont& Value);
    bool AutoMenu() const { return FAutoMenu; }
    void SetAutoMenu(bool Value) { FAutoMenu = Value; }
    bool MenuArrow() const { return FMenuArrow; }
    void SetMenuArrow(bool Value);
    QWidget* Control() const { return FControl; }
    void SetControl(QWidget* Value);

    // Properties of the item's own list.
    TECItemOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TECItemOrientation Value);
    TECMenuStyle MenuStyle() const { return FMenuStyle; }
    void SetMenuStyle(TECMenuStyle Value);
    int MenuHeight() const { return FMenuHeight; }
    void SetMenuHeight(int Value);
    int ButtonHeight() const { return FButtonHeight; }
    void SetButtonHeight(int Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TColor PanelColor() const { return FPanelColor; }
    void SetPanelColor(TColor Value);
    int Margin() const { return FMargin; }
    void SetMargin(int Value);
    TPicture& Picture() { return FPicture; }
    // Copies through Assign and asks for no repaint itself. Picture() hands out a mutable
    // reference, so the picture can also change without passing through here.
    void SetPicture(const TPicture& Value) { FPicture.Assign(Value); }

    // Events.
    TNotifyEvent OnDropDownClick;
    TNotifyEvent OnMenuShow;
    TECOnDrawItemEvent OnDrawItem;

    // Public state.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    const QString& Hint() const { return FHint; }
    void SetHint(const QString& Value) { FHint = Value; }
    int Count() const { return static_cast<int>(FItems.size()); }
    TECMenuItem* GetItem(int Index) const;
    TECMenuItem* Items(int Index) const { return GetItem(Index); }
    int GetMenuIndex() const;
    void SetMenuIndex(int Value);
    TECMenuItem* Parent() const { return FParent; }
    TECMenuComponent* Menu() const { return FMenu; }
    // Sets the menu component of the item and of its sub-items.
    void SetMenuComponent(TECMenuComponent* Value);
    // The window that shows the item's own list; nil while closed.
    QWidget* Window() const { return FWindow; }
    // Replaces the pointer only; a window set before is neither closed nor released by this call.
    void SetWindow(QWidget* Value) { FWindow = Value; }

    // Tree.
    void Assign(const TECMenuItem& Source);
    void Add(TECMenuItem* Item);
    TECMenuItem* AddItem(const QString& ACaption);
    TECMenuItem* InsertItem(int Index, const QString& ACaption);
    void Delete(int Index);
    void Remove(TECMenuItem* Item);
    void Clear();
    TECMenuItem* Find(const QString& Text) const;
    bool HasParent() const { return FParent != nullptr; }
    QObject* GetParentComponent() const;
    void SetParentComponent(QObject* Value);

    // Layout and repaint.
    void Relayout(int First, int Last);
    // Calls nest by raising a count, so each one needs its own EndUpdate.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    void InvalidateMenu();
    void InvalidateRect(const TRect& R);
    void Repaint();

    // Entries.
    bool IsShown() const { return FVisible && !(FParent == nullptr && FHide); }
    bool IsSelectable() const;
    bool HasShownItems() const;
    int GetImageIndex() const;
    int State() const { return FState; }
    void SetState(int Value);
    // The half of an ikUpDown strip the pointer was last over, true for the lower one. An
    // OnDropDownClick handler can read it to tell the halves apart; leaving the strip does not
    // reset it.
    bool UpDownLower() const { return FUpDownLower; }
    void ClearStates();
    TECMenuItem* CurrentItem() const { return FCurrent; }
    void SetCurrentItem(TECMenuItem* Value);
    TECMenuItem* OpenChild() const { return FOpenChild; }
    TECMenuItem* ItemAtPos(int X, int Y) const;
    // KeyDown passes 0 for Home and 1 for End and hands the result straight to SetCurrentItem.
    TECMenuItem* FindSelectable(int Mode) const;
    void SelectPrevious();
    void SelectNext();
    void Click();
    void Blink(bool Reset);
    int BlinkPhase() const { return FBlinkPhase; }

    // Geometry from the last layout: the entry in the parent's list; the own
    // list's content and image column.
    const TRect& ItemRect() const { return FItemRect; }
    const TRect& ContentRect() const { return FContentRect; }
    int PanelWidth() const { return FPanelWidth; }

    // The windows' side: painting, mouse and keys on the item's own list
    // (coordinates of the list, scroll position included), opening and closing.
    void PaintMenu(TCanvas& Canvas);
    void PaintItems(TCanvas& Canvas);
    void PaintItem(TCanvas& Canvas, TECMenuItem* Item);
    void PaintNow(TECMenuItem* Item);
    // MouseUp does nothing unless MouseDown came first on the same item, so a window has to
    // forward both.
    void MouseDown(Qt::MouseButton Button, Qt::MouseButtons Buttons, int X, int Y);
    void MouseMove(Qt::MouseButtons Buttons, int X, int Y);
    void MouseUp(Qt::MouseButton Button, Qt::MouseButtons Buttons, int X, int Y);
    void KeyDown(int Key);
    // Opens the list of the current entry, not of this item. CloseSubMenu closes the list of the
    // item it is called on, so an open child is closed by calling it on that child.
    void OpenSubMenu();
    void CloseSubMenu();
    // On a bar this drops the current entry and the open submenu but leaves the bar's own window;
    // in a context menu the list's window is released too.
    void CloseMenu();
    // The scroll position of the list's window; 0 unless it is a scrolled submenu.
    int ScrollPosition() const;

    // TECMenuItemLink::Changed comes here with CheckDefaults false.
    void ActionChange(TCustomAction* Sender, bool CheckDefaults) override;

private:
    // The link sets FClickGuard directly around its call of SetChecked.
    friend class TECMenuItemLink;

    std::unique_ptr<TActionLink> NewActionLink() override;
    TECMenuWindow* ListWindow() const;
    void Link(TECMenuItem* Item, int Index);
    void ItemAdded(TECMenuItem* Item);
    void EntryChanged();
    void EntrySizeChanged();
    void OwnListChanged();
    TSize ClientSize() const;
    void InvalidateWindow(const TRect& R, bool Erase);
    bool InDropPart(const TECMenuItem* Item, int X) const;
    void PointerState(TECMenuItem* Item, int X, int Y, bool Pressed);
    int TextWidth(const TFont& AFont, const QString& Text) const;
    void PaintText(TCanvas& Canvas, TECMenuItem* E, int Panel);
    void PaintMarks(TCanvas& Canvas, TECMenuItem* E, int Off);
    void ReleaseWindow();
    // The release of a button over entry E (nil: none) of this list.
    void ReleaseOnList(TECMenuItem* E, int X);

    QString FCaption;
    QString FShortCutText;
    bool FChecked = false;
    TAlignment FAlignment = TAlignment::taLeftJustify;
    int FImage = -1, FOverImage = -1, FPressImage = -1, FDisableImage = -1;
    TECItemKind FKind = ikButton;
    TECItemOrientation FOrientation = ioVertical;
    TECMenuStyle FMenuStyle = msMenu;
    TECItemStyle FStyle = isMenuItem;
    int FHeight = -1;
    int FMenuHeight = -1;
    int FButtonHeight = 20;
    int FButtonWidth = 24;
    bool FTransparent = false;
    int FOffset = 4;
    bool FVisible = true;
    bool FShowHint = false;
    bool FHide = false;
    bool FFlat = true;
    int FTextOffset = 0;
    TColor FColor = clWhite;
    TColor FPanelColor = clBtnFace;
    TFont FFont;
    int FMargin = 0;
    bool FAutoMenu = false;
    bool FMenuArrow = true;
    QPointer<QWidget> FControl;
    TPicture FPicture;
    bool FEnabled = true;
    QString FHint;

    TECMenuItem* FParent = nullptr;
    TECMenuComponent* FMenu = nullptr;
    // Turns nil by itself when the window is destroyed, so test it before each use.
    QPointer<QWidget> FWindow;
    // Plain pointers, which do not turn nil when an entry is destroyed, unlike FCurrent and
    // FOpenChild; a destroyed entry must be taken out of the list.
    std::vector<TECMenuItem*> FItems;
    TRect FItemRect;
    TRect FContentRect;
    int FPanelWidth = 0;
    int FState = stNormal;
    bool FUpDownLower = false;
    // The entry the pointer or the keys are on, which need not be the one whose submenu is open.
    // OpenSubMenu and ReleaseOnList compare it with FOpenChild to decide what to do.
    QPointer<TECMenuItem> FCurrent;
    QPointer<TECMenuItem> FOpenChild;
    // Set by MouseDown and cleared by the next MouseUp, so that one press leads to at most one
    // release action.
    bool FPressed = false;
    int FUpdateCount = 0;
    int FPendingFirst = -1, FPendingLast = -1;
    // Starts inverted, 1000 against 0 on both axes, so it encloses nothing yet.
    TRect FDirty{1000, 1000, 0, 0};
    // True while TECMenuItemLink::SetChecked passes a change on, which marks the change as coming
    // from the action.
    bool FClickGuard = false;
    int FBlinkPhase = 0;
    uint32_t FBlinkTick = 0;
    bool FDestroying = false;
};
