/*
 * Keeps one node of a menu tree: an entry of its parent's list and, at the same time, the list of
 * its own sub-items. Setters store a value and pass a change on to EntryChanged when the parent's
 * list is affected, or to OwnListChanged when its own is; both lead to Relayout and
 * InvalidateMenu. During an update those two just collect a range and a dirty area, which the
 * outermost EndUpdate carries out once. SetCurrentItem feeds the shared hover state that the menu
 * timer reads.
 */
#include "controls/ECMenuItem.h"

#include "controls/Action.h"
#include "controls/ControlPaint.h"
#include "controls/ECMenuComponent.h"
#include "controls/ECMenuItemLink.h"
#include "controls/ECSubMenu.h"
#include "controls/ImageList.h"
#include "platform/Clock.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtStrings.h"

#include <algorithm>

namespace {

// Returns true only when the value changed, so the setters that test it skip layout and painting
// for a repeated value.
template <class T> bool Store(T& field, const T& value)
{
    if (field == value) return false;
    field = value;
    return true;
}

} // namespace

TECMenuItem::TECMenuItem(QObject* AOwner) : TComponent(AOwner)
{
    FPicture.OnChange = [this](TObject*) { OwnListChanged(); };
}

TECMenuItem::~TECMenuItem()
{
    FDestroying = true;
    // Owned components first (sub-items made by AddItem among them), then the
    // sub-items other owners hold; each leaves the list as it goes.
    std::vector<QPointer<TECMenuItem>> owned;
    // Copied first, because deleting changes children(); the QPointers turn null if one deletion
    // takes another item along.
    for (QObject* child : children())
        if (auto* item = qobject_cast<TECMenuItem*>(child)) owned.emplace_back(item);
    for (const QPointer<TECMenuItem>& item : owned) delete item.data();
    while (!FItems.empty()) delete FItems.back();
    // A window left open would show a freed list.
    if (auto* window = qobject_cast<TECSubMenu*>(FWindow.data())) window->Release();
    // Clear and the loop above rely on this: an item that did not leave its parent's list would be
    // deleted again and again.
    if (FParent) FParent->Remove(this);
}

// ---- Tree ----

TECMenuItem* TECMenuItem::GetItem(int Index) const
{
    return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)] : nullptr;
}

int TECMenuItem::GetMenuIndex() const
{
    if (!FParent) return -1;
    const auto& list = FParent->FItems;
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TECMenuItem::SetMenuIndex(int Value)
{
    if (!FParent || Value < 0 || Value >= FParent->Count()) return;
    const int current = GetMenuIndex();
    if (current == Value) return;
    auto& list = FParent->FItems;
    // Value is the index after the move, so no correction is needed once the item is taken out:
    // moving A to 2 in A B C D gives B C D, then B C A D.
    list.erase(list.begin() + current);
    list.insert(list.begin() + Value, this);
    FParent->Relayout(std::min(current, Value), std::max(current, Value));
    FParent->InvalidateMenu();
}

void TECMenuItem::SetMenuComponent(TECMenuComponent* Value)
{
    FMenu = Value;
    for (TECMenuItem* item : FItems) item->SetMenuComponent(Value);
}

// Copies the properties named here and, recursively, the sub-items, replacing those this item had.
// Checked state, shortcut text, height and control are among what is not copied. The update
// bracket merges the layouts of its own list into one.
void TECMenuItem::Assign(const TECMenuItem& Source)
{
    if (&Source == this) return;
    BeginUpdate();
    SetCaption(Source.FCaption);
    SetImage(Source.FImage);
    SetOverImage(Source.FOverImage);
    SetPressImage(Source.FPressImage);
    SetDisableImage(Source.FDisableImage);
    SetKind(Source.FKind);
    SetOrientation(Source.FOrientation);
    SetStyle(Source.FStyle);
    SetVisible(Source.FVisible);
    SetEnabled(Source.FEnabled);
    SetHide(Source.FHide);
    SetMargin(Source.FMargin);
    SetColor(Source.FColor);
    SetPanelColor(Source.FPanelColor);
    SetFont(Source.FFont);
    Clear();
    for (TECMenuItem* sourceItem : Source.FItems) {
        auto* copy = new TECMenuItem(this);
        // Filled before it is linked: without a parent its setters store values and cause no
        // layout of this list.
        copy->Assign(*sourceItem);
        Link(copy, Count());
    }
    Relayout(0, Count() - 1);
    EndUpdate();
}

// Puts the item into the list without layout or painting, which the caller has to do. The index is
// clamped: in a list of three, 9 appends and -1 goes to the front. The QObject owner stays as it
// is.
void TECMenuItem::Link(TECMenuItem* Item, int Index)
{
    Item->FParent = this;
    Item->SetMenuComponent(FMenu);
    Index = std::clamp(Index, 0, Count());
    FItems.insert(FItems.begin() + Index, Item);
}

void TECMenuItem::ItemAdded(TECMenuItem* Item)
{
    const int index = Item->GetMenuIndex();
    Relayout(index, index);
    const TRect& r = Item->FItemRect;
    // Reaches to the bottom of the list, as in a vertical list the entries below have moved down.
    InvalidateRect({r.Left, r.Top, r.Right, FContentRect.Bottom});
}

void TECMenuItem::Add(TECMenuItem* Item)
{
    if (!Item || Item == this) return;
    if (Item->FParent) Item->FParent->Remove(Item);
    Link(Item, Count());
    ItemAdded(Item);
}

TECMenuItem* TECMenuItem::AddItem(const QString& ACaption) { return InsertItem(Count(), ACaption); }

TECMenuItem* TECMenuItem::InsertItem(int Index, const QString& ACaption)
{
    auto* item = new TECMenuItem(this);
    item->FCaption = ACaption;
    Link(item, Index);
    ItemAdded(item);
    return item;
}

void TECMenuItem::Delete(int Index) { delete GetItem(Index); }

// Detaches without deleting. FCurrent and FOpenChild must not keep pointing at the item, and while
// this list's own item is being destroyed layout and painting are skipped.
void TECMenuItem::Remove(TECMenuItem* Item)
{
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    if (it == FItems.end()) return;
    FItems.erase(it);
    Item->FParent = nullptr;
    if (FCurrent == Item) FCurrent = nullptr;
    if (FOpenChild == Item) FOpenChild = nullptr;
    if (FDestroying) return;
    InvalidateMenu();
    Relayout(0, Count() - 1);
}

void TECMenuItem::Clear()
{
    while (!FItems.empty()) delete FItems.back();
}

TECMenuItem* TECMenuItem::Find(const QString& Text) const
{
    for (TECMenuItem* item : FItems)
        if (item->objectName().compare(Text, Qt::CaseInsensitive) == 0 ||
            item->FCaption.compare(Text, Qt::CaseInsensitive) == 0)
            return item;
    return nullptr;
}

QObject* TECMenuItem::GetParentComponent() const
{
    if (!FParent) return nullptr;
    // A parent that has no parent is the root item, which stands for the menu itself, so the menu
    // object is returned; SetParentComponent maps it back to the root.
    if (FParent->FParent) return FParent;
    return FMenu ? FMenu->MenuObject() : nullptr;
}

void TECMenuItem::SetParentComponent(QObject* Value)
{
    if (auto* item = qobject_cast<TECMenuItem*>(Value)) {
        item->Add(this);
    } else if (auto* menu = dynamic_cast<TECMenuComponent*>(Value)) {
        if (menu->Item()) menu->Item()->Add(this);
    }
}

// ---- Layout ----

TECMenuWindow* TECMenuItem::ListWindow() const { return dynamic_cast<TECMenuWindow*>(FWindow.data()); }

TSize TECMenuItem::ClientSize() const
{
    TECMenuWindow* window = ListWindow();
    return window ? window->ClientSize() : TSize{};
}

int TECMenuItem::ScrollPosition() const
{
    TECMenuWindow* window = ListWindow();
    return window ? window->ScrollPosition() : 0;
}

int TECMenuItem::TextWidth(const TFont& AFont, const QString& Text) const
{
    return Text.isEmpty() ? 0 : TQtFontMetrics::Instance().TextWidth(AFont, FromQString(Text));
}

// Places the shown entries in two passes: the first stacks them along the list's direction and
// finds the size needed across it, the second gives them that common size. First and Last matter
// just for merging calls during an update; the layout covers the whole list whatever they are.
// Unqualified fields belong to the list, those behind S to the entry.
void TECMenuItem::Relayout(int First, int Last)
{
    if (FMenu && FMenu->MenuLoading()) return;
    if (FUpdateCount > 0) {
        FPendingFirst = FPendingFirst < 0 ? First : std::min(FPendingFirst, First);
        FPendingLast = std::max(FPendingLast, Last);
        return;
    }
    const int M = FMargin;
    const bool horizontal = FOrientation == ioHorizontal;
    const bool toolbar = FMenuStyle == msToolbar;
    int x = M, y = M;
    int h0 = horizontal && toolbar ? FButtonHeight : 0;
    int w0 = 0;
    FPanelWidth = 0;

    for (TECMenuItem* S : FItems) {
        if (!S->IsShown()) continue;
        TRect& r = S->FItemRect;
        // An embedded control gives its entry the size along the list; it does not add to w0 or
        // h0, so a wide control does not widen a vertical list.
        if (QWidget* control = S->FControl) {
            if (horizontal) {
                int width = control->width() + 2 * S->FTextOffset;
                r.Left = x;
                r.Right = x + width;
                control->move(x + S->FTextOffset, M);
                x += width;
                if (HasDropPartKind(S->FKind)) {
                    r.Right += DropWidth;
                    x += DropWidth;
                }
            } else {
                r.Top = y;
                r.Bottom = y + control->height();
                control->move(M + S->FTextOffset, y);
                y += control->height();
            }
            continue;
        }
        if (!toolbar) {
            const bool column = S->FKind == ikCheckBox || S->GetImageIndex() >= 0;
            // One entry with a check box or image is enough to reserve the 24 pixel column for the
            // whole list.
            if (column) FPanelWidth = 24;
            if (horizontal) {
                int width = TextWidth(S->FFont, S->FCaption) + FTextOffset + 2 * FOffset + 4 + (column ? 24 : 0);
                h0 = std::max(h0, S->FButtonHeight);
                r.Left = x;
                r.Right = x + width;
                x += width;
            } else {
                // Text 60 wide, FTextOffset 0 and an offset of 4 need 60 + 16 + 4 = 80; a shortcut
                // text 30 wide makes it 114. The widest entry sets w0.
                int needed = TextWidth(S->FFont, S->FCaption) + FTextOffset + 4 * S->FOffset + 4;
                if (!S->FShortCutText.isEmpty()) needed += TextWidth(S->FFont, S->FShortCutText) + S->FOffset;
                w0 = std::max(w0, needed);
                int height = S->FHeight >= 0 ? S->FHeight : FButtonHeight;
                r.Top = y;
                r.Bottom = y + height;
                y += height;
            }
        } else if (horizontal) {
            int width;
            // In a horizontal toolbar FHeight is the width, and 0 falls back to the button sizes;
            // in a vertical list 0 is taken as a real height and only negative values fall back.
            if (S->FHeight >= 1)
                width = S->FHeight;
            else if (HasDropPartKind(S->FKind) || (S->FKind == ikButton && S->HasShownItems()))
                width = S->FImage < 0 ? DropWidth : S->FButtonWidth + DropWidth;
            else
                width = S->FButtonWidth;
            r.Left = x;
            r.Right = x + width;
            x += width;
        } else {
            int height = S->FHeight >= 0 ? S->FHeight : FButtonHeight;
            r.Top = y;
            r.Bottom = y + height;
            y += height;
            const bool opens = (S->FKind == ikButton || HasDropPartKind(S->FKind)) && S->HasShownItems();
            FPanelWidth = opens ? 36 : std::max(FPanelWidth, 24);
            w0 = FPanelWidth;
        }
    }

    if (horizontal) {
        h0 = std::max(h0, 10);
        FContentRect = {0, 0, x + M, h0 + M};
        for (TECMenuItem* S : FItems) {
            if (!S->IsShown()) continue;
            S->FItemRect.Top = M;
            S->FItemRect.Bottom = h0 - M;
            if (QWidget* control = S->FControl) control->move(control->x(), (h0 - control->height()) / 2);
        }
    } else {
        // Continuing with 114 in a submenu, a 24 pixel column and a margin of 2: 114 + 24 + 1 =
        // 139, so the entries span 2 to 137.
        if (!toolbar) w0 += FPanelWidth;
        const int clientWidth = ClientSize().cx;
        // A root list in a window stretches to the client width when it is narrower; submenus keep
        // the width their entries need.
        if (!FParent && clientWidth > 0) {
            if (w0 + M / 2 < clientWidth)
                w0 = clientWidth;
            else
                w0 += M / 2;
        } else {
            w0 += M / 2;
        }
        FContentRect = {0, 0, w0, y + M};
        if (toolbar) FPanelWidth = w0;
        for (TECMenuItem* S : FItems) {
            if (!S->IsShown()) continue;
            S->FItemRect.Left = M;
            S->FItemRect.Right = w0 - M;
        }
    }

    auto* window = qobject_cast<TECSubMenu*>(FWindow.data());
    const bool contextRoot = !FParent && FMenu && !FMenu->IsMenuBar();
    if (window && (FParent || contextRoot)) {
        const int width = FContentRect.Width() + 2;
        // With FMenuHeight 300 and content 500 high the call passes 302, 504 and 302 after the
        // width; without a limit the last two are 0. A negative FMenuHeight means no limit.
        if (FMenuHeight >= 0 && FMenuHeight < FContentRect.Height())
            window->SetListSize(width, FMenuHeight + 2, FContentRect.Height() + 4, FMenuHeight + 2);
        else
            window->SetListSize(width, FContentRect.Height() + 2, 0, 0);
    }
}

void TECMenuItem::EndUpdate()
{
    if (FUpdateCount == 0) return;
    if (--FUpdateCount > 0) return;
    if (FPendingFirst >= 0 || FPendingLast >= 0) Relayout(FPendingFirst, FPendingLast);
    // The idle value {1000, 1000, 0, 0} has a negative width, meaning that no area was collected;
    // the whole client area is then repainted.
    if (FDirty.Width() <= 0) {
        TSize client = ClientSize();
        FDirty = {0, 0, client.cx, client.cy};
    }
    if (TECMenuWindow* window = ListWindow(); window && FDirty.Width() > 0) window->InvalidateList(FDirty);
    FPendingFirst = FPendingLast = -1;
    FDirty = {1000, 1000, 0, 0};
}

void TECMenuItem::InvalidateMenu()
{
    const int M = FMargin;
    InvalidateRect(InflateRect(FContentRect, -M, -M));
}

void TECMenuItem::InvalidateRect(const TRect& R)
{
    if (FUpdateCount > 0) {
        FDirty = {std::min(FDirty.Left, R.Left), std::min(FDirty.Top, R.Top), std::max(FDirty.Right, R.Right),
                  std::max(FDirty.Bottom, R.Bottom)};
        return;
    }
    if (TECMenuWindow* window = ListWindow()) window->InvalidateList(R);
}

void TECMenuItem::Repaint()
{
    if (!FParent) return;
    if (FTransparent)
        FParent->InvalidateRect(FItemRect);
    else
        FParent->PaintNow(this);
}

void TECMenuItem::PaintNow(TECMenuItem* Item)
{
    if (!Item || FUpdateCount > 0) {
        if (Item) InvalidateRect(Item->FItemRect);
        return;
    }
    if (TECMenuWindow* window = ListWindow()) window->RepaintList(Item->FItemRect);
}

// ---- Property setters ----

void TECMenuItem::EntryChanged()
{
    // While the parent's list has no window the new value is just stored; there is nothing to
    // place or repaint.
    if (!FParent || !FParent->FWindow) return;
    const int index = GetMenuIndex();
    FParent->Relayout(index, index);
    FParent->InvalidateMenu();
}

void TECMenuItem::EntrySizeChanged()
{
    EntryChanged();
    if (FParent && FParent->FParent) FParent->FParent->InvalidateRect(FParent->FItemRect);
}

void TECMenuItem::OwnListChanged()
{
    if (!FWindow) return;
    Relayout(0, Count() - 1);
    InvalidateMenu();
}

void TECMenuItem::SetCaption(const QString& Value)
{
    if (Store(FCaption, Value)) EntryChanged();
}

void TECMenuItem::SetShortCutText(const QString& Value)
{
    if (Store(FShortCutText, Value)) EntryChanged();
}

void TECMenuItem::SetChecked(bool Value)
{
    if (Store(FChecked, Value)) EntryChanged();
}

void TECMenuItem::SetAlignment(TAlignment Value)
{
    if (Store(FAlignment, Value)) EntryChanged();
}

void TECMenuItem::SetImage(int Value)
{
    if (Store(FImage, Value)) EntryChanged();
}

void TECMenuItem::SetOverImage(int Value)
{
    if (Store(FOverImage, Value)) EntryChanged();
}

void TECMenuItem::SetPressImage(int Value)
{
    if (Store(FPressImage, Value)) EntryChanged();
}

void TECMenuItem::SetDisableImage(int Value)
{
    if (Store(FDisableImage, Value)) EntryChanged();
}

void TECMenuItem::SetKind(TECItemKind Value)
{
    if (Store(FKind, Value)) EntryChanged();
}

void TECMenuItem::SetStyle(TECItemStyle Value)
{
    if (Store(FStyle, Value)) EntryChanged();
}

void TECMenuItem::SetHeight(int Value)
{
    if (Store(FHeight, Value)) EntryChanged();
}

void TECMenuItem::SetTextOffset(int Value)
{
    if (Store(FTextOffset, Value)) EntryChanged();
}

void TECMenuItem::SetControl(QWidget* Value)
{
    if (FControl == Value) return;
    FControl = Value;
    EntryChanged();
}

void TECMenuItem::SetHide(bool Value)
{
    if (Store(FHide, Value)) EntryChanged();
}

void TECMenuItem::SetFont(const TFont& Value)
{
    if (Store(FFont, Value)) EntryChanged();
}

QFont TECMenuItem::QtFont() const { return QFontFromFont(FFont); }

void TECMenuItem::SetQtFont(const QFont& Value) { SetFont(FontFromQFont(Value)); }

void TECMenuItem::SetVisible(bool Value)
{
    if (Store(FVisible, Value)) EntrySizeChanged();
}

void TECMenuItem::SetButtonWidth(int Value)
{
    if (Store(FButtonWidth, Value)) EntrySizeChanged();
}

void TECMenuItem::SetTransparent(bool Value)
{
    if (Store(FTransparent, Value)) EntrySizeChanged();
}

void TECMenuItem::SetOffset(int Value)
{
    if (Store(FOffset, Value)) EntrySizeChanged();
}

void TECMenuItem::SetOrientation(TECItemOrientation Value)
{
    if (Store(FOrientation, Value)) OwnListChanged();
}

void TECMenuItem::SetMenuStyle(TECMenuStyle Value)
{
    if (Store(FMenuStyle, Value)) OwnListChanged();
}

void TECMenuItem::SetMenuHeight(int Value)
{
    if (Store(FMenuHeight, Value)) OwnListChanged();
}

void TECMenuItem::SetButtonHeight(int Value)
{
    if (Store(FButtonHeight, Value)) OwnListChanged();
}

// Lays out even for an unchanged value, unlike the setters that go through Store.
void TECMenuItem::SetMargin(int Value)
{
    FMargin = Value;
    OwnListChanged();
}

void TECMenuItem::SetColor(TColor Value)
{
    if (Store(FColor, Value)) InvalidateMenu();
}

void TECMenuItem::SetPanelColor(TColor Value)
{
    if (Store(FPanelColor, Value)) InvalidateMenu();
}

void TECMenuItem::SetMenuArrow(bool Value)
{
    if (Store(FMenuArrow, Value) && FParent) FParent->InvalidateRect(FItemRect);
}

void TECMenuItem::SetEnabled(bool Value)
{
    if (!Store(FEnabled, Value)) return;
    if (FParent) FParent->InvalidateMenu();
    Repaint();
}

// ---- Entries ----

bool TECMenuItem::IsSelectable() const
{
    // Entries failing this cannot become current: SetCurrentItem refuses them and FindSelectable
    // steps over them.
    return IsShown() && FEnabled &&
        (FKind == ikButton || FKind == ikCheckBox || FKind == ikDropDown || FKind == ikUpDown);
}

bool TECMenuItem::HasShownItems() const
{
    return std::any_of(FItems.begin(), FItems.end(), [](const TECMenuItem* item) { return item->IsShown(); });
}

int TECMenuItem::GetImageIndex() const
{
    TCustomImageList* images = FMenu ? FMenu->Images() : nullptr;
    if (!images) return -1;
    int index;
    // A disabled entry without a disabled image falls into this branch and uses the ordinary
    // choice. In a menu bar a checked check box keeps its pressed image while hot, ahead of the
    // hot image.
    if (FEnabled || FDisableImage < 0) {
        const bool hot = FState == stHot || FState == stHotDrop;
        const bool pressed = FState == stPressed || FState == stPressedDrop;
        if (FMenu->IsMenuBar() && (hot || pressed) && FKind == ikCheckBox && FChecked && FPressImage >= 0)
            index = FPressImage;
        else if (hot && FOverImage >= 0)
            index = FOverImage;
        else if (pressed && FPressImage >= 0)
            index = FPressImage;
        else
            index = FImage;
    } else {
        index = FDisableImage;
    }
    return index < images->Count() ? index : -1;
}

void TECMenuItem::SetState(int Value)
{
    if (Store(FState, Value)) Repaint();
}

void TECMenuItem::ClearStates()
{
    for (TECMenuItem* item : FItems) item->SetState(stNormal);
}

void TECMenuItem::SetCurrentItem(TECMenuItem* Value)
{
    if (Value == FCurrent) return;
    // A refused entry leaves the old current item in place; null clears it.
    if (Value && !Value->IsSelectable()) return;
    TECMenuItem* previous = FCurrent;
    FCurrent = Value;
    if (previous) previous->Repaint();
    if (Value) Value->Repaint();
    ECMenu::NoCurrentList = Value ? nullptr : this;
    ECMenu::LastHoverTick = GetTickCount();
    // Clearing the current item leaves PendingItem as it was. HoverTick measures its delay from
    // the tick count set above.
    if (Value) ECMenu::PendingItem = Value;
}

// Tests just the list's direction, so the margins at the sides count as part of the entry. The far
// edge is excluded: with entries 2 to 22 and 22 to 42, position 22 hits the second.
TECMenuItem* TECMenuItem::ItemAtPos(int X, int Y) const
{
    for (TECMenuItem* item : FItems) {
        if (!item->IsShown()) continue;
        const TRect& r = item->FItemRect;
        if (FOrientation == ioHorizontal ? X >= r.Left && X < r.Right : Y >= r.Top && Y < r.Bottom) return item;
    }
    return nullptr;
}

// Modes: 0 first, 1 last, 2 previous, 3 next selectable entry. There is no wrap-around: 2 and 3
// return the current item when nothing selectable lies beyond it, and null when there is no
// current item. With A, a disabled B and C, mode 3 from A gives C.
TECMenuItem* TECMenuItem::FindSelectable(int Mode) const
{
    auto selectable = [](const TECMenuItem* item) { return item->IsSelectable(); };
    switch (Mode) {
    case 0: {
        auto it = std::find_if(FItems.begin(), FItems.end(), selectable);
        return it == FItems.end() ? nullptr : *it;
    }
    case 1: {
        auto it = std::find_if(FItems.rbegin(), FItems.rend(), selectable);
        return it == FItems.rend() ? nullptr : *it;
    }
    case 2:
    case 3: {
        if (!FCurrent) return nullptr;
        const int current = FCurrent->GetMenuIndex();
        const int step = Mode == 2 ? -1 : 1;
        for (int i = current + step; i >= 0 && i < Count(); i += step)
            if (FItems[static_cast<size_t>(i)]->IsSelectable()) return FItems[static_cast<size_t>(i)];
        return FCurrent;
    }
    default: return nullptr;
    }
}

void TECMenuItem::SelectPrevious()
{
    if (FItems.empty()) return;
    if (!FCurrent)
        SetCurrentItem(FindSelectable(1));
    else if (FCurrent->GetMenuIndex() > 0)
        SetCurrentItem(FindSelectable(2));
}

void TECMenuItem::SelectNext()
{
    if (FItems.empty()) return;
    if (!FCurrent)
        SetCurrentItem(FindSelectable(0));
    else if (FCurrent->GetMenuIndex() < Count() - 1)
        SetCurrentItem(FindSelectable(3));
}

void TECMenuItem::Click()
{
    // Set by ActionChange while it copies the checked state, so that the copying does not run as a
    // click.
    if (FClickGuard) return;
    // Turns null if closing the menu deletes this item; no member may be touched before the check
    // below.
    QPointer<TECMenuItem> self(this);
    if (!HasShownItems() && FMenu && FMenu->Item()) FMenu->Item()->CloseMenu();
    if (!self) return;
    if (FKind == ikCheckBox) {
        if (TCustomAction* action = Action())
            action->SetChecked(!FChecked);
        else
            SetChecked(!FChecked);
    }
    // The callback uses this local copy, so it does not reach through an item that may be gone by
    // then.
    TECMenuComponent* menu = FMenu;
    if (RunClick(this, [menu] {
            if (menu) menu->ReturnFocus();
        }))
        return;
    // Reached when RunClick returned false: the bar is armed so that hovering opens submenus on
    // the timer's ticks.
    if (FMenu && FMenu->IsMenuBar()) {
        FMenu->SetArmed(true);
        ECMenu::StartTimer();
    }
}

void TECMenuItem::Blink(bool Reset)
{
    const uint32_t interval = FMenu ? FMenu->TickInterval() : 0;
    const uint32_t now = GetTickCount();
    // Applies to Reset as well: a call within the interval changes nothing. Otherwise the phase
    // runs 0, 1, 2 and back to 0.
    if (now - FBlinkTick < interval) return;
    FBlinkTick = now;
    FBlinkPhase = Reset || FBlinkPhase > 1 ? 0 : FBlinkPhase + 1;
    if (FParent) FParent->InvalidateMenu();
}

// ---- Action ----

std::unique_ptr<TActionLink> TECMenuItem::NewActionLink() { return std::make_unique<TECMenuItemLink>(this); }

// With CheckDefaults a property is taken from the action only where the item still has its
// default, such as an empty caption or one equal to the object name; without it the action's
// values replace the item's.
void TECMenuItem::ActionChange(TCustomAction* Sender, bool CheckDefaults)
{
    if (!Sender) return;
    if (!CheckDefaults || FCaption.isEmpty() || FCaption == objectName()) SetCaption(Sender->Caption());
    if (!CheckDefaults || !FChecked) {
        FClickGuard = true;
        SetChecked(Sender->Checked());
        FClickGuard = false;
    }
    if (!CheckDefaults || FEnabled) SetEnabled(Sender->Enabled());
    if (!CheckDefaults || FHint.isEmpty()) FHint = Sender->Hint();
    if (!CheckDefaults || FVisible) SetVisible(Sender->Visible());
    TakeExecute(Sender, CheckDefaults);
}
