/*
 * Paints and runs a custom window frame for one Qt form. The settings objects for caption, border
 * and buttons report changes through callbacks to the designer, which recomputes the frame
 * margins, fits the client widget inside them and repaints. The designer is also an event filter
 * on the form: paint events lead to the wallpaper and frame drawing, and mouse events go through a
 * hit test to button states, window commands or a move or resize by the window system. Margins,
 * painting and hit testing all start from the same caption height and border sizes, so a change to
 * one of these calculations must be matched in the others.
 */
#include "controls/ECFormDesigner.h"

#include "controls/TextFit.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtStrings.h"

#include <QEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainterPath>
#include <QWindow>

#include <algorithm>

// ---------------------------------------------------------------- window helpers

TBorderIcons GetBorderIcons(const QWidget* Form)
{
    const Qt::WindowFlags flags = Form->windowFlags();
    TBorderIcons icons = 0;
    if (flags & Qt::WindowSystemMenuHint) icons |= biSystemMenu;
    if (flags & Qt::WindowMinimizeButtonHint) icons |= biMinimize;
    if (flags & Qt::WindowMaximizeButtonHint) icons |= biMaximize;
    if (flags & Qt::WindowContextHelpButtonHint) icons |= biHelp;
    return icons;
}

// Changing window flags hides a window; a shown one is shown again.
static void SetWindowFlagsKeepingShown(QWidget* Form, Qt::WindowFlags Flags)
{
    // Equal flags end here, which spares a visible window the hide and show below.
    if (Flags == Form->windowFlags()) return;
    const bool shown = Form->isVisible();
    Form->setWindowFlags(Flags);
    if (shown) Form->show();
}

void SetBorderIcons(QWidget* Form, TBorderIcons Icons)
{
    Qt::WindowFlags flags = Form->windowFlags();
    // The close button belongs to the system menu.
    flags.setFlag(Qt::WindowSystemMenuHint, Icons & biSystemMenu);
    // setFlag takes a bool, so any nonzero mask result sets the hint: with Icons = 5 (system menu
    // and maximize) Icons & biMaximize is 4 and counts as true, while the minimize and help hints
    // are cleared.
    flags.setFlag(Qt::WindowCloseButtonHint, Icons & biSystemMenu);
    flags.setFlag(Qt::WindowMinimizeButtonHint, Icons & biMinimize);
    flags.setFlag(Qt::WindowMaximizeButtonHint, Icons & biMaximize);
    flags.setFlag(Qt::WindowContextHelpButtonHint, Icons & biHelp);
    if (Icons) flags |= Qt::CustomizeWindowHint;
    SetWindowFlagsKeepingShown(Form, flags);
}

TWindowState GetWindowState(const QWidget* Form)
{
    // Qt can hold the minimized and maximized states at once, for a window minimized from
    // maximized, so minimized is tested first.
    if (Form->isMinimized()) return TWindowState::wsMinimized;
    if (Form->isMaximized()) return TWindowState::wsMaximized;
    return TWindowState::wsNormal;
}

std::string FitCaptionText(TCanvas& Canvas, const std::string& Text, int MaxWidth)
{
    return FitText(Canvas, Text, MaxWidth);
}

// ---------------------------------------------------------------- caption

TECFormCaption::TECFormCaption()
{
    FFont.Name = "Times new roman";
    FFont.Color = clCaptionText;
    FFont.Style = fsBold;
    // The pictures keep a callback that points at this object, so a caption must stay at its
    // address while they live. A change in a picture thus reaches the designer the same way as a
    // change of a plain field.
    auto changed = [this](TObject*) { Changed(); };
    FIcon.OnChange = changed;
    for (TPicture& picture : FPictures) picture.OnChange = changed;
}

void TECFormCaption::Assign(const TECFormCaption& Source)
{
    // The listener is set aside while the pictures and fields are copied, so the designer hears of
    // one change at the end instead of a series about a half-copied caption. It also stays this
    // caption's own listener; the one in Source is not taken over.
    auto notify = std::move(FOnChange);
    FIcon.Assign(Source.FIcon);
    for (int i = 0; i < 8; ++i) FPictures[i].Assign(Source.FPictures[i]);
    FColor = Source.FColor;
    FHeight = Source.FHeight;
    FTextLeft = Source.FTextLeft;
    FTextRight = Source.FTextRight;
    FIconLeft = Source.FIconLeft;
    FIconTop = Source.FIconTop;
    FIconVisible = Source.FIconVisible;
    FFont = Source.FFont;
    FOnChange = std::move(notify);
    Changed();
}

TPicture& TECFormCaption::GetLeftPicture(bool Active, bool Minimized)
{
    return !Active && !Minimized && !DeactiveLeftPicture().Empty() ? DeactiveLeftPicture() : ActiveLeftPicture();
}

TPicture& TECFormCaption::GetCenterPicture(bool Active, bool Minimized)
{
    return !Active && !Minimized && !DeactiveCenterPicture().Empty() ? DeactiveCenterPicture() : ActiveCenterPicture();
}

TPicture& TECFormCaption::GetRightPicture(bool Active, bool Minimized)
{
    TPicture& chosen = Minimized ? ActiveMinRightPicture() : !Active ? DeactiveRightPicture() : ActiveRightPicture();
    return chosen.Empty() ? ActiveRightPicture() : chosen;
}

// ---------------------------------------------------------------- border

TECFormBorder::TECFormBorder()
{
    auto changed = [this](TObject*) { Changed(); };
    // The 7 is the number of TPart values, which index both arrays. A new part needs larger arrays
    // and a matching bound here and in Assign.
    for (int i = 0; i < 7; ++i) FActive[i].OnChange = FInactive[i].OnChange = changed;
}

void TECFormBorder::SetSimple(bool Value)
{
    // Switching between pen and pictures changes the frame's widths, so on an active form the
    // notification can resize the window as well as repaint it.
    FSimple = Value;
    Changed();
}

void TECFormBorder::SetPen(const TPen& Value)
{
    FPen = Value;
    Changed();
}

const TPicture& TECFormBorder::Chosen(TPart Part, bool Active) const
{
    // Only the picture depends on activity. LeftWidth, RightWidth and BottomHeight read the active
    // pictures, so the margins stay the same when the window gains or loses focus.
    return !Active && !FInactive[Part].Empty() ? FInactive[Part] : FActive[Part];
}

void TECFormBorder::Assign(const TECFormBorder& Source)
{
    auto notify = std::move(FOnChange);
    for (int i = 0; i < 7; ++i) {
        FActive[i].Assign(Source.FActive[i]);
        FInactive[i].Assign(Source.FInactive[i]);
    }
    FSimple = Source.FSimple;
    FPen = Source.FPen;
    FOnChange = std::move(notify);
    Changed();
}

// ---------------------------------------------------------------- buttons

void TECFormButton::SetState(int Value)
{
    // Without a real change nothing is repainted; with one, the false below limits the repaint to
    // this button's rectangle.
    if (Value == FState) return;
    FState = Value;
    Changed(false);
}

void TECFormButton::Assign(const TECFormButton& Source)
{
    // The fields are written directly rather than through Store, so the geometry is reported once,
    // by the layout change at the end. The look state is left as it is.
    FLeft = Source.FLeft;
    FTop = Source.FTop;
    FWidth = Source.FWidth;
    FHeight = Source.FHeight;
    FStyle = Source.FStyle;
    FRightAlign = Source.FRightAlign;
    FBottomAlign = Source.FBottomAlign;
    FPicture.Assign(Source.FPicture);
    Changed(true);
}

bool TECFormButton::IsShown(TWindowState State)
{
    // The shown position starts again from the stored one on each call, so shifts made by OnShow
    // do not add up. ButtonRect and GetShownLeft read these two fields, which is why this method
    // has to run before them.
    FShownLeft = FLeft;
    FShownTop = FTop;
    switch (FStyle) {
    // The button that leads to a state is hidden while the window is already in that state; only
    // the close button is shown in all of them.
    case bsNormal: return State != TWindowState::wsNormal;
    case bsMinimized: return State != TWindowState::wsMinimized;
    case bsMaximized: return State != TWindowState::wsMaximized;
    case bsClose: return true;
    case bsCustom: {
        // A custom button without a handler is visible at its stored place. A handler can hide or
        // move it, and is called on painting as well as on caption hit tests.
        bool visible = true;
        if (OnShow) OnShow(this, visible, FShownLeft, FShownTop);
        return visible;
    }
    }
    return true;
}

int TECFormButton::GetShownLeft(TWindowState State) const
{
    // A restore button on a minimized window uses an offset 16 pixels smaller. For a right-aligned
    // one that means 16 pixels further right: offset 40 and width 16 in a band ending at 300 give
    // x = 300 - 24 - 16 = 260 instead of 244.
    return FStyle == bsNormal && State == TWindowState::wsMinimized ? FShownLeft - 16 : FShownLeft;
}

TRect TECFormButton::ButtonRect(const TRect& B, TWindowState State) const
{
    const int left = GetShownLeft(State);
    // For a right-aligned button the offset is the gap between the right edges of button and band:
    // offset 4 and width 16 in a band ending at 300 give x = 280. The button therefore follows the
    // edge when the window is resized.
    const int x = FRightAlign ? B.Right - left - FWidth : B.Left + left;
    return Bounds(x, B.Top + FShownTop, FWidth, FHeight);
}

int TECFormButton::Frame(bool Active, TWindowState State) const
{
    // Frame n exists when the strip reaches beyond n button widths. With 16-pixel buttons a
    // 48-pixel strip has frames 0 to 2: 48 > 32 holds, 48 > 48 does not.
    auto present = [this](int n) { return FPicture.Width() > n * FWidth; };
    switch (FState) {
    case 1: return Active ? (present(1) ? 1 : 0) : 3;
    case 2: return present(2) ? 2 : 0;
    // The inactive look needs a fourth frame; a shorter strip, or a minimized window, falls back
    // to the normal frame.
    default: return Active || State == TWindowState::wsMinimized || !present(3) ? 0 : 3;
    }
}

void TECFormButton::Draw(TCanvas& Canvas, const TRect& B, bool Active, TWindowState State)
{
    if (FPicture.Empty()) return;
    const TRect r = ButtonRect(B, State);
    // A right-aligned button runs out of room on a narrow window: width 30, offset 20 and button
    // width 16 give x = -6, and nothing is drawn. An edge at exactly 0 is left out too.
    if (r.Left <= 0) return;
    const int frame = Frame(Active, State);
    // A QImage with a zero side would be null, hence the minimum of 1.
    QImage image(std::max(1, FWidth), std::max(1, FHeight), QImage::Format_ARGB32);
    image.fill(Qt::white);
    for (int y = 0; y < std::min(FHeight, FPicture.Height()); ++y)
        for (int x = 0; x < FWidth; ++x) {
            // Frames lie side by side, so frame 2 of a 16-pixel button is read from columns 32 to
            // 47. Columns past the end of the strip are not read and keep the white fill.
            const int sx = frame * FWidth + x;
            if (sx < FPicture.Width()) image.setPixel(x, y, FPicture.Image().pixel(sx, y));
        }
    TPicture bitmap;
    bitmap.SetImage(image);
    bitmap.Draw(Canvas, r.Left, r.Top, FTransparent);
}

void TECFormButton::Execute(QWidget* Form)
{
    auto command = [Form](int cmd) {
        // The designer makes itself a direct child of its form, which is how it is found here. On
        // a form without one, the restore, minimize and maximize buttons do nothing.
        if (auto* designer = Form->findChild<TECFormDesigner*>(QString(), Qt::FindDirectChildrenOnly))
            designer->SysCommand(cmd);
    };
    switch (FStyle) {
    case bsNormal: command(SC_RESTORE); break;
    case bsMinimized: command(SC_MINIMIZE); break;
    case bsMaximized: command(SC_MAXIMIZE); break;
    case bsClose: Form->close(); break;
    case bsCustom:
        if (OnClick) OnClick(this);
        break;
    }
}

TECFormButton* TECFormButtons::Add()
{
    FItems.push_back(std::make_unique<TECFormButton>());
    // The callback is copied at this moment, so the list must have its own FOnChange before the
    // first button is added; the designer's constructor sees to that.
    FItems.back()->FOnChange = FOnChange;
    // Capturing the raw pointer works because each button is held by its own unique_ptr and keeps
    // its address when the vector grows.
    FItems.back()->FPicture.OnChange = [item = FItems.back().get()](TObject*) { item->Changed(false); };
    return FItems.back().get();
}

// Index is not checked here, unlike in Items: it must lie between 0 and Count() - 1.
void TECFormButtons::Delete(int Index) { FItems.erase(FItems.begin() + Index); }

void TECFormButtons::Clear() { FItems.clear(); }

void TECFormButtons::Assign(const TECFormButtons& Source)
{
    // The old buttons are destroyed, so pointers to them end here, and Source must be a different
    // list. The new buttons come without OnClick and OnShow, which the caller has to set again.
    Clear();
    for (const auto& item : Source.FItems) Add()->Assign(*item);
}

// ---------------------------------------------------------------- designer

QWidget* TECFormDesigner::CheckOwner(QObject* AOwner)
{
    // These checks run in the constructor's initializer list before the client widget is created,
    // so a refused owner is left unchanged.
    if (!AOwner) throw DException("Component must be have class");
    auto* form = qobject_cast<QWidget*>(AOwner);
    if (!form || !form->isWindow()) throw DException("Owner must be a TForm class");
    if (form->findChild<TECFormDesigner*>(QString(), Qt::FindDirectChildrenOnly))
        throw DException("May be only one TECFormDisigner component on the Form");
    return form;
}

TECFormDesigner::TECFormDesigner(QObject* AOwner)
    : TComponent(nullptr),
      FForm(CheckOwner(AOwner)),
      FClient(new QWidget(FForm))
{
    // The parent is set only after CheckOwner has passed. From here on the form owns the designer,
    // and findChild can find it.
    setParent(FForm);
    // Below every control of the form, and as large as the form until a frame shows.
    FClient->lower();
    FClient->setGeometry(FForm->rect());
    FBorder.FOnChange = [this] { SettingChanged(); };
    FCaption.FOnChange = [this] { SettingChanged(); };
    FButtons.FOnChange = [this](TECFormButton* item, bool layout) { ButtonChanged(item, layout); };
    // The wallpaper has no part in the margins, so a repaint is enough.
    FWallPaper.OnChange = [this](TObject*) {
        if (FForm) FForm->update();
    };
    // Without tracking, Qt sends move events only while a mouse button is held, and caption
    // buttons would never turn hot.
    FForm->setMouseTracking(true);
    FForm->installEventFilter(this);
    UpdateRegion();
}

TECFormDesigner::~TECFormDesigner()
{
    FDestroying = true;
    // With FActive off, Updatable refuses any late change notification, so tearing down the
    // settings starts no repaint or resize.
    FActive = false;
    if (FForm) {
        FForm->removeEventFilter(this);
        PlaceClient(QMargins(), false);
    }
    NeverRaise([this] { FButtons.Clear(); });
}

void TECFormDesigner::SetActive(bool Value)
{
    if (Value == FActive) return;
    // The flag is set before the steps below because ApplyFrameless, UpdateRegion and FrameMargins
    // all read it.
    FActive = Value;
    if (Value) {
        if (!FDestroying) {
            // The icons must be read before they are cleared on the next line; switching the skin
            // off puts this saved set back.
            FSavedBorderIcons = GetBorderIcons(FForm);
            SetBorderIcons(FForm, 0);
        }
        ApplyFrameless();
        UpdateRegion();
        RefreshFrame();
        FForm->update();
    } else {
        if (!FDestroying) SetBorderIcons(FForm, FSavedBorderIcons);
        ApplyFrameless();
        // RefreshFrame does nothing on an inactive skin, so the empty frame is put in force
        // directly. The window shrinks by the old margins and the client area keeps its size.
        PlaceClient(QMargins(), true);
        FForm->update();
        UpdateRegion();
    }
}

// The window system draws no frame while the skin draws its own.
void TECFormDesigner::ApplyFrameless()
{
    // A form docked inside another widget has no window frame to take away, so its flags are left
    // alone.
    if (!FForm->isWindow()) return;
    Qt::WindowFlags flags = FForm->windowFlags();
    flags.setFlag(Qt::FramelessWindowHint, FActive);
    SetWindowFlagsKeepingShown(FForm, flags);
}

void TECFormDesigner::SetWidthEllipse(int Value)
{
    if (Value == FWidthEllipse) return;
    FWidthEllipse = Value;
    UpdateRegion();
}

void TECFormDesigner::SetHeightEllipse(int Value)
{
    if (Value == FHeightEllipse) return;
    FHeightEllipse = Value;
    UpdateRegion();
}

void TECFormDesigner::Assign(const TECFormDesigner& Source)
{
    // While this is set, Updatable blocks the refreshes that each copied setting would cause. It
    // must be cleared before the closing RefreshFrame, which would otherwise be blocked as well.
    // FullScreen and the event handlers are not copied.
    FUpdating = true;
    FBorder.Assign(Source.FBorder);
    FCaption.Assign(Source.FCaption);
    FButtons.Assign(Source.FButtons);
    FWallPaper.Assign(Source.FWallPaper);
    SetActive(Source.FActive);
    SetWidthEllipse(Source.FWidthEllipse);
    SetHeightEllipse(Source.FHeightEllipse);
    FUpdating = false;
    RefreshFrame();
}

void TECFormDesigner::Loaded()
{
    // RefreshFrame is refused while Loading() is true, so settings changed during loading take
    // effect with the call after this one.
    TComponent::Loaded();
    RefreshFrame();
}

// An active skin on a docked form does not count as skinned: its margins are zero and no frame is
// painted.
bool TECFormDesigner::IsSkinned() const { return FActive && FForm->isWindow(); }

bool TECFormDesigner::Updatable() const { return FForm && FActive && !FUpdating && !Loading(); }

bool TECFormDesigner::FormIsActive() const { return FForm->isActiveWindow(); }

QMargins TECFormDesigner::FrameMargins() const
{
    if (FFullScreen || !IsSkinned() || FForm->isMinimized()) return {};
    const int caption = FCaption.Height();
    if (FBorder.Simple()) {
        // With a pen of 1 and a caption of 16 the margins are 1, 16, 2 and 2 for left, top, right
        // and bottom.
        const int pen = FBorder.Pen().Width;
        return QMargins(pen, caption, pen + 1, pen + 1);
    }
    return QMargins(FBorder.LeftWidth(), caption, FBorder.RightWidth(), FBorder.BottomHeight());
}

void TECFormDesigner::RefreshFrame()
{
    if (!Updatable()) return;
    PlaceClient(FrameMargins(), true);
    FForm->update();
}

// Although const, this moves the client widget into place. It returns null once that widget has
// been destroyed.
QWidget* TECFormDesigner::Client() const
{
    // A hidden form is told of its new size only when it shows.
    if (FClient) FClient->setGeometry(FForm->contentsRect());
    return FClient;
}

void TECFormDesigner::PlaceClient(const QMargins& Frame, bool KeepClientSize)
{
    const QMargins previous = FFrame;
    FFrame = Frame;
    // Only a normal top-level window is resized here. A maximized, minimized or full-screen one
    // gets its size from the window system, a docked one from its parent. An unchanged frame also
    // skips this, so repeated refreshes do not make the window creep.
    if (KeepClientSize && Frame != previous && FForm->isWindow() && GetWindowState(FForm) == TWindowState::wsNormal &&
        !FForm->isFullScreen()) {
        // Only the difference counts. Going from no frame to 4, 16, 4 and 4 turns a 400 by 300
        // window into 408 by 320, which leaves the client area at 400 by 300.
        const int dx = Frame.left() + Frame.right() - previous.left() - previous.right();
        const int dy = Frame.top() + Frame.bottom() - previous.top() - previous.bottom();
        FForm->resize(FForm->width() + dx, FForm->height() + dy);
    }
    FForm->setContentsMargins(Frame);
    // contentsRect depends on both the size and the margins, so this has to come after both are
    // set.
    if (FClient) FClient->setGeometry(FForm->contentsRect());
}

void TECFormDesigner::SettingChanged()
{
    if (!Updatable()) return;
    RefreshFrame();
}

void TECFormDesigner::ButtonChanged(TECFormButton* Item, bool Layout)
{
    if (!Updatable()) return;
    // A layout change may have moved the button, and its old place is no longer known, so the
    // whole form is repainted.
    if (Layout) {
        FForm->update();
        return;
    }
    const TWindowState state = PaintState();
    // Besides testing visibility, this call sets the shown position that ButtonRect uses next.
    if (!Item->IsShown(state)) return;
    const TRect r = Item->ButtonRect(Rect(0, 0, FForm->width(), FCaption.Height()), state);
    FForm->update(r.Left, r.Top, r.Width(), r.Height());
}

void TECFormDesigner::UpdateRegion()
{
    // The old mask goes first, so a skin switched off or without a shape gets its full rectangle
    // back.
    FForm->clearMask();
    if (!FActive) return;
    QRegion region;
    // A handler takes the place of the ellipse settings altogether. If it leaves the region empty,
    // the window stays rectangular.
    if (OnCreateRgn) {
        OnCreateRgn(this, region);
    } else if (FWidthEllipse != 0 && FHeightEllipse != 0) {
        QPainterPath path;
        // The ellipse settings are full axes while addRoundedRect takes radii, so 20 becomes a
        // radius of 10. If either setting is 0, the corners stay square.
        path.addRoundedRect(QRectF(0, 0, FForm->width(), FForm->height()), FWidthEllipse / 2.0, FHeightEllipse / 2.0);
        region = QRegion(path.toFillPolygon().toPolygon());
    }
    if (!region.isEmpty()) FForm->setMask(region);
}

TWindowState TECFormDesigner::PaintState() const
{
    // During SysCommand the state being entered replaces the real one, so pictures and buttons
    // already suit the coming state.
    switch (FPendingCommand) {
    case SC_MINIMIZE: return TWindowState::wsMinimized;
    case SC_MAXIMIZE: return TWindowState::wsMaximized;
    case SC_RESTORE: return TWindowState::wsNormal;
    default: return GetWindowState(FForm);
    }
}

void TECFormDesigner::SysCommand(int Command)
{
    if (Command != SC_MINIMIZE && Command != SC_MAXIMIZE && Command != SC_RESTORE) return;
    // repaint draws at once, unlike update, so the pending command must be stored before it and
    // kept until the window has changed.
    FPendingCommand = Command;
    // The frame shows the coming state while the window changes to it.
    FForm->repaint(0, 0, FForm->width(), FCaption.Height());
    switch (Command) {
    case SC_MINIMIZE: FForm->showMinimized(); break;
    case SC_MAXIMIZE: FForm->showMaximized(); break;
    default: FForm->showNormal(); break;
    }
    FPendingCommand = 0;
    // Minimizing sets the margins to zero and restoring brings them back, so they are worked out
    // again for the new state.
    RefreshFrame();
}

void TECFormDesigner::PaintFrame(TCanvas& Canvas, int Mode)
{
    if (FFullScreen) return;
    const bool active = Mode == 1 || (Mode == 0 && FormIsActive());
    const TWindowState state = PaintState();
    const bool minimized = state == TWindowState::wsMinimized;
    const int width = FForm->width(), height = FForm->height();
    const int captionHeight = FCaption.Height();

    Canvas.SetBrush({FCaption.Color(), bsSolid});
    if (FCaption.Color() != clBtnFace) Canvas.FillRect(Rect(0, 0, width, captionHeight));

    // A minimized window shows the caption alone, in line with FrameMargins, which reserves no
    // border for it.
    if (!minimized) {
        if (FBorder.Simple()) {
            Canvas.SetPen(FBorder.Pen());
            Canvas.SetBrushStyle(bsClear);
            Canvas.RoundRect(0, 0, width - 1, height - 1, FWidthEllipse, FHeightEllipse);
            Canvas.SetBrushStyle(bsSolid);
        } else {
            using P = TECFormBorder;
            // Draws the top corner below the caption, then repeats the side picture down to the
            // window's bottom. The last tile may reach into the bottom border, which is painted
            // afterwards.
            auto column = [&](int x, P::TPart corner, P::TPart side) {
                int y = captionHeight;
                const TPicture& top = FBorder.Chosen(corner, active);
                if (!top.Empty()) {
                    top.Draw(Canvas, x, y);
                    y += top.Height();
                }
                const TPicture& picture = FBorder.Chosen(side, active);
                // The loop below advances by the picture's height, so an empty picture has to
                // leave here or the loop would not end.
                if (picture.Empty()) return;
                for (; y < height; y += picture.Height()) picture.Draw(Canvas, x, y);
            };
            if (FBorder.LeftWidth() > 0) column(0, P::bpLeftTop, P::bpLeft);
            if (FBorder.RightWidth() > 0) column(width - FBorder.RightWidth(), P::bpRightTop, P::bpRight);
            if (FBorder.BottomHeight() > 0) {
                const int y = height - FBorder.BottomHeight();
                const TPicture& leftCorner = FBorder.Chosen(P::bpLeftBottom, active);
                leftCorner.Draw(Canvas, 0, y);
                int x = leftCorner.Width();
                const TPicture& rightCorner =
                    active ? FBorder.Picture(P::bpRightBottom) : FBorder.DePicture(P::bpRightBottom);
                const int end = width - rightCorner.Width();
                const TPicture& bottom = FBorder.Chosen(P::bpBottom, active);
                if (!bottom.Empty())
                    for (; x < end; x += bottom.Width()) bottom.Draw(Canvas, x, y);
                const TPicture& corner = FBorder.Chosen(P::bpRightBottom, active);
                // The corner comes last and covers the part of the final bottom tile that runs
                // past its start.
                corner.Draw(Canvas, width - corner.Width(), y);
            }
        }
    }

    if (captionHeight <= 0) return;
    // The full band is kept for placing the buttons, while w shrinks to the space left for the
    // title.
    const TRect band = Rect(0, 0, width, captionHeight);
    TRect w = band;
    const TPicture& left = FCaption.GetLeftPicture(active, minimized);
    left.Draw(Canvas, w.Left, w.Top);
    w.Left += left.Width();
    const TPicture& right = FCaption.GetRightPicture(active, minimized);
    w.Right -= right.Width();
    const TPicture& center = FCaption.GetCenterPicture(active, minimized);
    if (w.Left < w.Right && !center.Empty())
        for (int x = w.Left; x < w.Right; x += center.Width()) center.Draw(Canvas, x, w.Top);
    // Drawn after the center tiles, so it covers the overhang of the last one.
    right.Draw(Canvas, w.Right, w.Top);

    if (FCaption.IconVisible()) {
        const int side = captionHeight - 8;
        const QIcon icon = FForm->windowIcon();
        if (!FCaption.Icon().Empty()) {
            TPicture picture;
            picture.SetImage(icon.pixmap(FCaption.Icon().Width(), FCaption.Icon().Height()).toImage());
            picture.StretchDraw(Canvas, Bounds(FCaption.IconLeft(), FCaption.IconTop(), side, side), true);
            w.Left = std::max(w.Left, FCaption.IconLeft() + FCaption.Icon().Width());
        } else {
            TPicture picture;
            picture.SetImage(icon.pixmap(32, 32).toImage());
            picture.Draw(Canvas, FCaption.IconLeft(), FCaption.IconTop());
            // The icon's left gap is repeated after it: with a caption height of 30 and IconLeft
            // 4, side is 22 and the text starts at 4 + 22 + 4 = 30. A left picture that already
            // reaches past the icon decides the start instead.
            if (w.Left < FCaption.IconLeft() + side) w.Left = FCaption.IconLeft() + side + FCaption.IconLeft();
        }
    }

    Canvas.SetBrushStyle(bsClear);
    Canvas.SetFont(FCaption.Font());
    // A negative TextLeft, the default, keeps the start found from the left picture and the icon.
    if (FCaption.TextLeft() >= 0) w.Left = FCaption.TextLeft();
    // TextRight is measured from the window's right edge: 60 on a 300-pixel window ends the text
    // at 240. A negative value ends it at the right picture.
    const int limit = FCaption.TextRight() >= 0 ? width - FCaption.TextRight() : w.Right;
    const std::string text = FitCaptionText(Canvas, FromQString(FForm->windowTitle()), limit - w.Left);
    Canvas.TextOut(w.Left, (w.Bottom + w.Top - Canvas.TextHeight(text)) / 2, text);
    Canvas.SetBrushStyle(bsSolid);

    for (int i = 0; i < FButtons.Count(); ++i) {
        // Buttons are painted after the pictures and title and so lie on top of them.
        TECFormButton* button = FButtons.Items(i);
        if (button->IsShown(state)) button->Draw(Canvas, band, active, state);
    }
}

void TECFormDesigner::PaintWallPaper(TCanvas& Canvas)
{
    const QRect client = FForm->contentsRect();
    const int w = FWallPaper.Width(), h = FWallPaper.Height();
    // Both loops advance by the picture's size, so the wallpaper must not be empty; the paint
    // handler checks that first. A client 250 wide with 100-pixel tiles gets tiles at 0, 100 and
    // 200, and the overhang is covered where the frame is painted later.
    for (int y = 0; y < client.height(); y += h)
        for (int x = 0; x < client.width(); x += w) FWallPaper.Draw(Canvas, client.left() + x, client.top() + y);
}

THitTest TECFormDesigner::HitTest(int X, int Y) const
{
    const QMargins m = FrameMargins();
    const int width = FForm->width(), height = FForm->height();
    if (X < 0 || Y < 0 || X >= width || Y >= height) return HTNOWHERE;
    // Equal minimum and maximum sizes mark a fixed-size form. Its borders then report HTBORDER, as
    // do those of a window that is not in the normal state.
    const bool sizeable =
        FForm->minimumSize() != FForm->maximumSize() && GetWindowState(FForm) == TWindowState::wsNormal;
    const bool left = X < m.left(), right = X >= width - m.right(), bottom = Y >= height - m.bottom();
    if (sizeable) {
        // Corners are tested before the plain bottom edge, which would otherwise claim them. On a
        // 300 by 200 window with margins 4, 16, 4 and 4, the point (2, 198) is the bottom left
        // corner, (2, 100) the left edge and (2, 5) the caption.
        if (bottom && left) return HTBOTTOMLEFT;
        if (bottom && right) return HTBOTTOMRIGHT;
        if (bottom) return HTBOTTOM;
        if (Y >= m.top()) {
            if (left) return HTLEFT;
            if (right) return HTRIGHT;
        }
    }
    if (Y < m.top()) return HTCAPTION;
    if (left || right || bottom) return HTBORDER;
    return HTCLIENT;
}

TECFormButton* TECFormDesigner::ButtonAt(int X, int Y)
{
    const TWindowState state = GetWindowState(FForm);
    const TRect band = Rect(0, 0, FForm->width(), FCaption.Height());
    for (int i = 0; i < FButtons.Count(); ++i) {
        TECFormButton* button = FButtons.Items(i);
        // IsShown has to come first because it sets the position ButtonRect reads. Where buttons
        // overlap, the first in the list is returned.
        if (button->IsShown(state) && button->ButtonRect(band, state).Contains(Point(X, Y))) return button;
    }
    return nullptr;
}

// ---------------------------------------------------------------- messages

void TECFormDesigner::MouseMove(QPoint P, Qt::MouseButtons Buttons)
{
    if (FMouseCaptured) {
        if (!FPressedButton && FHotButton) {
            FHotButton->SetState(0);
            FHotButton = nullptr;
        }
        return;
    }
    // On a form without a skinned frame the caption margin is 0, so HitTest does not report the
    // caption and no button turns hot.
    if (Buttons != Qt::NoButton || HitTest(P.x(), P.y()) != HTCAPTION) return;
    TECFormButton* button = ButtonAt(P.x(), P.y());
    // Moving within the same button changes nothing and causes no repaint.
    if (button == FHotButton) return;
    if (FHotButton) FHotButton->SetState(0);
    FHotButton = button;
    if (button) button->SetState(1);
}

bool TECFormDesigner::MousePress(QPoint P)
{
    const THitTest hit = HitTest(P.x(), P.y());
    if (hit == HTCLIENT || hit == HTNOWHERE) return false;
    // The border of a window that cannot be sized takes the press without acting on it, so the
    // form does not see it.
    if (hit == HTBORDER) return true;
    FPressedButton = hit == HTCAPTION ? ButtonAt(P.x(), P.y()) : nullptr;
    if (FPressedButton) {
        // The press only changes the look and starts the capture; the command waits for
        // MouseRelease.
        FPressedButton->SetState(2);
        FMouseCaptured = true;
        return true;
    }
    // The window system moves and sizes the window.
    QWindow* window = FForm->windowHandle();
    // A form without a native window yet has no handle to start a move or resize with.
    if (!window) return true;
    switch (hit) {
    case HTCAPTION: window->startSystemMove(); break;
    case HTLEFT: window->startSystemResize(Qt::LeftEdge); break;
    case HTRIGHT: window->startSystemResize(Qt::RightEdge); break;
    case HTBOTTOM: window->startSystemResize(Qt::BottomEdge); break;
    case HTBOTTOMLEFT: window->startSystemResize(Qt::BottomEdge | Qt::LeftEdge); break;
    case HTBOTTOMRIGHT: window->startSystemResize(Qt::BottomEdge | Qt::RightEdge); break;
    default: break;
    }
    return true;
}

bool TECFormDesigner::MouseRelease(QPoint P)
{
    if (!FMouseCaptured) return false;
    FMouseCaptured = false;
    TECFormButton* pressed = FPressedButton;
    // Capture and pressed button are cleared before Execute, which may close the form or run a
    // handler that brings in further events.
    FPressedButton = nullptr;
    if (!pressed) return false;
    pressed->SetState(0);
    // Dragging off the button before letting go cancels the click.
    if (ButtonAt(P.x(), P.y()) == pressed) {
        // The form and the designer are used again right after this, so a click handler must not
        // delete either of them directly.
        pressed->Execute(FForm);
        RefreshFrame();
    }
    return true;
}

bool TECFormDesigner::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched != FForm) return false;
    switch (Event->type()) {
    case QEvent::Move: UpdateRegion(); return false;
    case QEvent::Show:
        // A form laid out on its client area is at least as large as that layout
        // asks: the form itself has no layout to size it by.
        if (FClient && FClient->layout() && FForm->isWindow()) {
            // The hint covers the client area only, so the margins are added: 200 by 100 with
            // margins 4, 16, 4 and 4 needs 208 by 120. The form only grows here and is never made
            // smaller.
            const QSize hint = FClient->layout()->sizeHint();
            const QMargins m = FForm->contentsMargins();
            const QSize need(hint.width() + m.left() + m.right(), hint.height() + m.top() + m.bottom());
            if (FForm->width() < need.width() || FForm->height() < need.height())
                FForm->resize(std::max(FForm->width(), need.width()), std::max(FForm->height(), need.height()));
        }
        return false;
    case QEvent::Resize:
        // The form handles the event first, and returning true keeps it from getting it twice. The
        // cast is needed because event is protected in QWidget but public in QObject; the virtual
        // call still reaches the form's own version.
        static_cast<QObject*>(FForm)->event(Event);
        if (FClient) FClient->setGeometry(FForm->contentsRect());
        UpdateRegion();
        return true;
    case QEvent::WindowTitleChange:
    case QEvent::WindowIconChange:
        if (IsSkinned()) FForm->update(0, 0, FForm->width(), FCaption.Height());
        return false;
    case QEvent::ParentChange:
        // Docked (the dock site gives the size) or a window again, or framed anew.
        PlaceClient(FrameMargins(), true);
        return false;
    case QEvent::WindowStateChange:
        // Minimized or restored: the window system gives the size.
        PlaceClient(FrameMargins(), false);
        return false;
    case QEvent::ActivationChange:
        if (IsSkinned()) FForm->update();
        // Called whether or not the form is skinned.
        if (OnChangeActive) OnChangeActive(this, FormIsActive());
        return false;
    case QEvent::Paint: {
        // With a wallpaper the form's own paint handling is skipped, and the tiles take its place.
        if (IsSkinned() && !FWallPaper.Empty()) {
            TQtCanvas canvas(FForm);
            PaintWallPaper(canvas);
        } else {
            static_cast<QObject*>(FForm)->event(Event);
        }
        if (IsSkinned()) {
            // The frame goes on top of whatever was painted before. It gets its own canvas after
            // the wallpaper's has gone out of scope, as Qt allows one painter at a time on a
            // widget.
            TQtCanvas canvas(FForm);
            PaintFrame(canvas, 0);
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(Event);
        // Hover is tracked and the event still goes on to the form.
        MouseMove(e->position().toPoint(), e->buttons());
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(Event);
        return IsSkinned() && e->button() == Qt::LeftButton && MousePress(e->position().toPoint());
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(Event);
        // There is no IsSkinned test here, so a press still ends properly if the skin was switched
        // off in between.
        return e->button() == Qt::LeftButton && MouseRelease(e->position().toPoint());
    }
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(Event);
        const QPoint p = e->position().toPoint();
        const THitTest hit = IsSkinned() ? HitTest(p.x(), p.y()) : HTCLIENT;
        if (hit == HTCLIENT || hit == HTNOWHERE) return false;
        const TBorderIcons icons = GetBorderIcons(FForm);
        if (!FPressedButton && (icons & biMinimize) && (icons & biMaximize))
            SysCommand(GetWindowState(FForm) == TWindowState::wsNormal ? SC_MAXIMIZE : SC_RESTORE);
        return true;
    }
    case QEvent::Leave:
        if (FHotButton) FHotButton->SetState(0);
        // The pointer has left the form and no further move will come to reset the hot button.
        FHotButton = nullptr;
        return false;
    default: return false;
    }
}
