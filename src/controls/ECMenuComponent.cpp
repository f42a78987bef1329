/*
 * Holds what the menus share: one timer, the active menu and the entry waiting to open. Activate
 * points the timer's handler at the menu under the pointer; a tick can then reach HoverTick, which
 * compares the time since the last change of current item with a delay and opens or closes a
 * submenu. The item pointers are QPointers and turn null with their item, while ActiveMenu and
 * TimerMenu are plain pointers that the component's destructor clears.
 */
#include "controls/ECMenuComponent.h"

#include "controls/ECMenuItem.h"
#include "controls/ImageList.h"
#include "controls/Timer.h"
#include "platform/Clock.h"

namespace ECMenu {

TECMenuComponent* ActiveMenu = nullptr;
QPointer<TECMenuItem> PendingItem;
QPointer<TECMenuItem> NoCurrentList;
uint32_t LastHoverTick = 0;
QPointer<TECMenuItem> LastTimerOpened;

namespace {
// The component whose tick the timer's handler calls.
TECMenuComponent* TimerMenu = nullptr;
} // namespace

TTimer& MenuTimer()
{
    // Lives as long as the program, as the unit's timer does.
    static TTimer* timer = [] {
        auto* t = new TTimer;
        t->SetEnabled(false);
        t->SetInterval(100);
        return t;
    }();
    return *timer;
}

void StartTimer() { MenuTimer().SetEnabled(true); }

void StopTimer() { MenuTimer().SetEnabled(false); }

// Sets the callback alone; a running timer keeps running and a stopped one stays stopped.
void SetTimerHandler(TECMenuComponent* Menu)
{
    TimerMenu = Menu;
    if (Menu)
        MenuTimer().SetOnTimer([Menu](TObject*) { Menu->TimerTick(); });
    else
        MenuTimer().SetOnTimer(nullptr);
}

} // namespace ECMenu

TECMenuComponent::~TECMenuComponent()
{
    // A context menu sets the handler without becoming the active menu: the
    // timer must not call a gone component, whichever way it became the handler's.
    if (ECMenu::ActiveMenu == this) ECMenu::ActiveMenu = nullptr;
    if (ECMenu::TimerMenu == this) {
        ECMenu::SetTimerHandler(nullptr);
        ECMenu::StopTimer();
    }
}

void TECMenuComponent::CreateRootItem(QObject* owner)
{
    FItem = new TECMenuItem(owner);
    FItem->setObjectName(owner->objectName() + QStringLiteral("Item"));
    FItem->SetMenuComponent(this);
    // The item is the connection's context, so Qt drops the connection when the item is deleted.
    // An owner renamed "Main" names its root "MainItem".
    QObject::connect(owner, &QObject::objectNameChanged, FItem,
                     [item = FItem](const QString& name) { item->setObjectName(name + QStringLiteral("Item")); });
}

void TECMenuComponent::DestroyRootItem()
{
    delete FItem;
    FItem = nullptr;
}

void TECMenuComponent::SetImages(TCustomImageList* Value)
{
    if (FImages) FImages->UnRegisterChanges(&FImagesLink);
    FImages = Value;
    FImagesLink.OnChange = [this](TObject*) { ImagesChanged(); };
    if (FImages) FImages->RegisterChanges(&FImagesLink);
    ImagesChanged();
}

void TECMenuComponent::ReturnFocus()
{
    if (FPreviousFocus) FPreviousFocus->setFocus(Qt::OtherFocusReason);
}

void TECMenuComponent::Activate()
{
    using namespace ECMenu;
    if (ActiveMenu != this) {
        if (ActiveMenu) {
            TECMenuItem* root = ActiveMenu->Item();
            ActiveMenu->SetArmed(root && root->OpenChild() != nullptr);
        }
        ActiveMenu = this;
    }
    // Set even when this menu was active already, since a context menu may have taken the handler
    // meanwhile.
    SetTimerHandler(this);
}

void TECMenuComponent::HoverTick()
{
    using namespace ECMenu;
    try {
        if (FArmed && PendingItem) {
            TECMenuItem* pending = PendingItem;
            TECMenuItem* P = pending->Parent();
            // The entries of a menu bar follow the pointer at once.
            const uint32_t delay = IsMenuBar() && P == FItem ? 0 : FTickInterval;
            // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to
            // 0x10 gives 32 ms. With a delay of 300, 300 ms still waits and 301 opens.
            if (FTimerOpened || !P || P->OpenChild() == pending || GetTickCount() - LastHoverTick <= delay) return;
            if (TECMenuItem* open = P->OpenChild()) open->CloseSubMenu();
            P->OpenSubMenu();
            SetTimerOpenedItem(pending);
            PendingItem = nullptr;
            LastHoverTick = GetTickCount();
            FTimerOpened = true;
        } else if (NoCurrentList) {
            if (TECMenuItem* open = NoCurrentList->OpenChild()) open->CloseSubMenu();
        }
    } catch (...) {
        // An exception ends here and stops the ticks until StartTimer is called again, so it does
        // not repeat every 100 ms.
        StopTimer();
    }
}
