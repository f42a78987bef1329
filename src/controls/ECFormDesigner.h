#pragma once

#include "controls/Component.h"
#include "controls/Picture.h"
#include "platform/Canvas.h"
#include "platform/Exception.h"

#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class TECFormDesigner;
class TECFormButton;

// Raised by the designer's constructor.
class DException : public Exception {
public:
    using Exception::Exception;
};

enum TECButtonStyle { bsCustom, bsNormal, bsMinimized, bsMaximized, bsClose };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

// The caption buttons a window shows in its frame, as window-system hints.
using TBorderIcons = uint8_t;
constexpr TBorderIcons biSystemMenu = 1;
constexpr TBorderIcons biMinimize = 2;
constexpr TBorderIcons biMaximize = 4;
constexpr TBorderIcons biHelp = 8;
TBorderIcons GetBorderIcons(const QWidget* Form);
void SetBorderIcons(QWidget* Form, TBorderIcons Icons);
TWindowState GetWindowState(const QWidget* Form);

// System commands of the caption buttons.
constexpr int SC_MINIMIZE = 0xF020;
constexpr int SC_MAXIMIZE = 0xF030;
constexpr int SC_RESTORE = 0xF120;

// Non-client hit-test codes.
enum THitTest {
    HTNOWHERE = 0,
    HTCLIENT = 1,
    HTCAPTION = 2,
    HTLEFT = 10,
    HTRIGHT = 11,
    HTTOP = 12,
    HTTOPLEFT = 13,
    HTTOPRIGHT = 14,
    HTBOTTOM = 15,
    HTBOTTOMLEFT = 16,
    HTBOTTOMRIGHT = 17,
    HTBORDER = 18,
};

// The caption cut to MaxWidth pixels with ".." (the font of the canvas).
std::string FitCaptionText(TCanvas& Canvas, const std::string& Text, int MaxWidth);

using TECOnChangeActiveEvent = std::function<void(TObject* Sender, bool AActive)>;
using TECOnCreateRgnEvent = std::function<void(TObject* Sender, QRegion& Rgn)>;
using TECButtonShowEvent = std::function<void(TObject* Sender, bool& AVisible, int& X, int& Y)>;

// The caption band: its pictures, icon, text place and font.
class TECFormCaption : public TObject {
public:
    TECFormCaption();

    TPicture& Icon() { return FIcon; }
    bool IconVisible() const { return FIconVisible; }
    void SetIconVisible(bool Value) { Store(FIconVisible, Value); }
    int IconLeft() const { return FIconLeft; }
    void SetIconLeft(int Value) { Store(FIconLeft, Value); }
    int IconTop() const { return FIconTop; }
    void SetIconTop(int Value) { Store(FIconTop, Value); }
    int Height() const { return FHeight; }
    void SetHeight(int Value) { Store(FHeight, Value); }
    int TextLeft() const { return FTextLeft; }
    void SetTextLeft(int Value) { Store(FTextLeft, Value); }
    int TextRight() const { return FTextRight; }
    void SetTextRight(int Value) { Store(FTextRight, Value); }
    TPicture& ActiveLeftPicture() { return FPictures[0]; }
    TPicture& DeactiveLeftPicture() { return FPictures[1]; }
    TPicture& ActiveRightPicture() { return FPictures[2]; }
    TPicture& DeactiveRightPicture() { return FPictures[3]; }
    TPicture& ActiveCenterPicture() { return FPictures[4]; }
    TPicture& DeactiveCenterPicture() { return FPictures[5]; }
    TPicture& ActiveMinRightPicture() { return FPictures[6]; }
    TPicture& DeactiveMinRightPicture() { return FPictures[7]; }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { Store(FColor, Value); }
    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& Value) { Store(FFont, Value); }

    void Assign(const TECFormCaption& Source);
    // The inactive picture only when the window is inactive, not minimized and has one.
    TPicture& GetLeftPicture(bool Active, bool Minimized);
    TPicture& GetCenterPicture(bool Active, bool Minimized);
    // While minimized the minimum picture, else the inactive one when inactive;
    // the active right picture whenever the chosen one is empty.
    TPicture& GetRightPicture(bool Active, bool Minimized);

private:
    friend class TECFormDesigner;
    template <typename T> void Store(T& Field, const T& Value)
    {
        Field = Value;
        Changed();
    }
    void Changed()
    {
        if (FOnChange) FOnChange();
    }

    TPicture FIcon;
    bool FIconVisible = false;
    int FIconLeft = 4;
    int FIconTop = 3;
    int FHeight = 16;
    int FTextLeft = -1;
    int FTextRight = -1;
    TPicture FPictures[8];
    TColor FColor = 0;
    TFont FFont;
    std::function<void()> FOnChange;
};

// The border: a simple pen outline, or pictures for the sides and corners.
class TECFormBorder : public TObject {
public:
    enum TPart { bpLeft, bpRight, bpBottom, bpLeftBottom, bpRightBottom, bpLeftTop, bpRightTop };

    TECFormBorder();

    bool Simple() const { return FSimple; }
    void SetSimple(bool Value);
    const TPen& Pen() const { return FPen; }
    void SetPen(const TPen& Value);
    // The active window's picture of a part, and the inactive window's ("De...").
    TPicture& Picture(TPart Part) { return FActive[Part]; }
    TPicture& DePicture(TPart Part) { return FInactive[Part]; }
    TPicture& LeftPicture() { return FActive[bpLeft]; }
    TPicture& RightPicture() { return FActive[bpRight]; }
    TPicture& BottomPicture() { return FActive[bpBottom]; }

    int LeftWidth() const { return FActive[bpLeft].Width(); }
    int RightWidth() const { return FActive[bpRight].Width(); }
    int BottomHeight() const { return FActive[bpBottom].Height(); }
    // The inactive picture when inactive and present, else the active one.
    const TPicture& Chosen(TPart Part, bool Active) const;

    void Assign(const TECFormBorder& Source);

private:
    friend class TECFormDesigner;
    void Changed()
    {
        if (FOnChange) FOnChange();
    }

    bool FSimple = false;
    TPen FPen;
    TPicture FActive[7];
    TPicture FInactive[7];
    std::function<void()> FOnChange;
};

// One caption button: a strip of frames (normal, hot, pressed, inactive window).
class TECFormButton : public TObject {
public:
    int Left() const { return FLeft; }
    void SetLeft(int Value) { Store(FLeft, Value, true); }
    int Top() const { return FTop; }
    void SetTop(int Value) { Store(FTop, Value, true); }
    int Width() const { return FWidth; }
    void SetWidth(int Value) { Store(FWidth, Value, true); }
    int Height() const { return FHeight; }
    void SetHeight(int Value) { Store(FHeight, Value, true); }
    bool RightAlign() const { return FRightAlign; }
    void SetRightAlign(bool Value) { Store(FRightAlign, Value, true); }
    bool BottomAlign() const { return FBottomAlign; }
    void SetBottomAlign(bool Value) { Store(FBottomAlign, Value, true); }
    TECButtonStyle Style() const { return FStyle; }
    void SetStyle(TECButtonStyle Value) { Store(FStyle, Value, true); }
    TPicture& Picture() { return FPicture; }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value) { Store(FTransparent, Value, false); }
    TNotifyEvent OnClick;
    TECButtonShowEvent OnShow;

    // 0 normal, 1 hot, 2 pressed.
    int State() const { return FState; }
    void SetState(int Value);

    // Copies the geometry, style and picture; not Transparent nor the events.
    void Assign(const TECFormButton& Source);
    bool IsShown(TWindowState State);
    int GetShownLeft(TWindowState State) const;
    int ShownTop() const { return FShownTop; }
    // The button's rectangle in the caption band B; call IsShown first.
    TRect ButtonRect(const TRect& B, TWindowState State) const;
    // The frame of the strip for the look state, the window's activity and state.
    int Frame(bool Active, TWindowState State) const;
    void Draw(TCanvas& Canvas, const TRect& B, bool Active, TWindowState State);
    void Execute(QWidget* Form);

private:
    friend class TECFormButtons;
    template <typename T> void Store(T& Field, const T& Value, bool Layout)
    {
        if (Field == Value) return;
        Field = Value;
        Changed(Layout);
    }
    void Changed(bool Layout)
    {
        if (FOnChange) FOnChange(this, Layout);
    }

    int FLeft = 0;
    int FTop = 0;
    int FWidth = 16;
    int FHeight = 14;
    bool FRightAlign = false;
    bool FBottomAlign = false;
    TECButtonStyle FStyle = bsCustom;
    TPicture FPicture;
    bool FTransparent = false;
    int FState = 0;
    std::function<void(TECFormButton*, bool)> FOnChange;
    int FShownLeft = 0;
    int FShownTop = 0;
};

// The caption buttons, in collection order.
class TECFormButtons {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    TECFormButton* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)).get(); }
    TECFormButton* Add();
    void Delete(int Index);
    void Clear();
    void Assign(const TECFormButtons& Source);

private:
    friend class TECFormDesigner;
    std::vector<std::unique_ptr<TECFormButton>> FItems;
    std::function<void(TECFormButton*, bool)> FOnChange;
};

// A form's skin: paints the caption band, border and caption buttons of its
// form, tiles a wallpaper over the client area, clips the window to a
// rectangle with elliptic corners and runs the caption buttons. The form is a
// frameless top-level window while skinned; the skin keeps its frame out of the
// client area, hit-tests it, and moves and sizes the window through the window
// system. Controls placed by client coordinates are children of Client(), which
// covers the client area (layouts of the form keep to it through the form's
// contents margins); switching the skin or changing its frame keeps the client
// size and grows or shrinks the window by the frame.
class TECFormDesigner : public TComponent {
    Q_OBJECT
public:
    // AOwner must be a top-level widget (a form) that owns no designer yet.
    explicit TECFormDesigner(QObject* AOwner);
    ~TECFormDesigner() override;

    QWidget* Form() const { return FForm; }
    // The client area: the parent of the form's controls, sized to the form's
    // present size also while the form is hidden.
    QWidget* Client() const;
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    bool FullScreen() const { return FFullScreen; }
    void SetFullScreen(bool Value) { FFullScreen = Value; }
    bool FullMaxSize() const { return FFullMaxSize; }
    void SetFullMaxSize(bool Value) { FFullMaxSize = Value; }
    TECFormBorder& BorderSetting() { return FBorder; }
    TECFormCaption& CaptionSetting() { return FCaption; }
    TECFormButtons& Buttons() { return FButtons; }
    TPicture& WallPaper() { return FWallPaper; }
    int WidthEllipse() const { return FWidthEllipse; }
    void SetWidthEllipse(int Value);
    int HeightEllipse() const { return FHeightEllipse; }
    void SetHeightEllipse(int Value);
    TECOnChangeActiveEvent OnChangeActive;
    TECOnCreateRgnEvent OnCreateRgn;

    void Assign(const TECFormDesigner& Source);
    void Loaded() override;

    bool IsSkinned() const;
    // Recomputes the frame (the client area's margins) and repaints it.
    void RefreshFrame();
    void UpdateRegion();
    // Mode 0: active when the form is the active window; 1 active; 2 inactive.
    void PaintFrame(TCanvas& Canvas, int Mode);
    void PaintWallPaper(TCanvas& Canvas);
    // The frame's widths: left, caption, right, bottom (all 0 when the form has no skinned frame).
    QMargins FrameMargins() const;
    THitTest HitTest(int X, int Y) const;
    TECFormButton* ButtonAt(int X, int Y);
    TECFormButton* HotButton() const { return FHotButton; }
    TECFormButton* PressedButton() const { return FPressedButton; }
    // A caption button's or the caption's window command.
    void SysCommand(int Command);
    int PendingSysCommand() const { return FPendingCommand; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    static QWidget* CheckOwner(QObject* AOwner);
    void SettingChanged();
    void ButtonChanged(TECFormButton* Item, bool Layout);
    bool Updatable() const;
    bool FormIsActive() const;
    TWindowState PaintState() const;
    void PaintFrameNow();
    void ApplyFrameless();
    // Puts the frame's margins in force and the client area inside them; with
    // KeepClientSize the window grows or shrinks by the change of the frame.
    void PlaceClient(const QMargins& Frame, bool KeepClientSize);
    void MouseMove(QPoint P, Qt::MouseButtons Buttons);
    bool MousePress(QPoint P);
    bool MouseRelease(QPoint P);

    bool FActive = false;
    bool FFullScreen = false;
    QWidget* FForm;
    QPointer<QWidget> FClient; // goes with the form, maybe before the skin
    QMargins FFrame;           // the margins in force
    int FWidthEllipse = 0;
    int FHeightEllipse = 0;
    TECFormBorder FBorder;
    TECFormCaption FCaption;
    TECFormButton* FPressedButton = nullptr;
    TECFormButton* FHotButton = nullptr;
    TECFormButtons FButtons;
    TPicture FWallPaper;
    TBorderIcons FSavedBorderIcons = 0;
    bool FMouseCaptured = false;
    bool FFullMaxSize = false;
    bool FUpdating = false;
    int FPendingCommand = 0;
    bool FDestroying = false;
};
