#pragma once

#include "controls/Action.h"
#include "controls/ControlEvents.h"
#include "platform/Canvas.h"
#include "platform/Object.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class TCustomAction;
class TECCharButtonLink;
class TECGlyphHolder;

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TECArrowStyle { asDown, asUp, asLeft, asRight };
// States of a button; glyph images come in this order.
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

using TECOnDrawCharButtonEvent = std::function<void(TObject* Sender, TCanvas& Canvas, TRect ARect)>;

// The tool button of the palettes and choosers: a speed button that shows one
// character of its font (a music symbol of the symbol fonts), optionally a
// glyph and a caption, with group behaviour, a drop part with an arrow and a
// small shortcut letter.
class TECCharButton : public QWidget, public TObject, public TActionClient {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString ExpandText READ ExpandText WRITE SetExpandText)
    Q_PROPERTY(QFont Font READ QtFont WRITE SetQtFont)

public:
    // Where glyph and caption go on the face. The caption as DrawText shows
    // it: "&&" is "&", a single "&" underlines the next character.
    struct TFaceLayout {
        TPoint Glyph, Text;
        struct TCaption {
            std::string Text;   // without the prefixes
            int Underline = -1; // the underlined character (UTF-16 index of Plain), -1 none
            QString Plain;
        } Caption;
    };

    explicit TECCharButton(QWidget* AParent = nullptr);
    ~TECCharButton() override;

    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool Value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    bool Down() const { return FDown; }
    void SetDown(bool Value);
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    // The parent's font while ParentFont is on.
    TFont Font() const;
    void SetFont(const TFont& Value);
    QFont QtFont() const;
    void SetQtFont(const QFont& Value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    bool BlackBorder() const { return FBlackBorder; }
    void SetBlackBorder(bool Value);
    const QImage& Glyph() const;
    void SetGlyph(const QImage& Value);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout Value);
    int Margin() const { return FMargin; }
    void SetMargin(int Value);
    int NumGlyphs() const;
    void SetNumGlyphs(int Value);
    int Byte() const { return FByte; }
    void SetByte(int Value);
    int PosX() const { return FPosX; }
    void SetPosX(int Value);
    int PosY() const { return FPosY; }
    void SetPosY(int Value);
    const QString& ExpandText() const { return FExpandText; }
    void SetExpandText(const QString& Value);
    bool CustomDraw() const { return FCustomDraw; }
    void SetCustomDraw(bool Value);
    int DropWidth() const { return FDropWidth; }
    void SetDropWidth(int Value);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value) { FBorderColor = Value; }
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    TECArrowStyle ArrowStyle() const { return FArrowStyle; }
    void SetArrowStyle(TECArrowStyle Value);
    bool Antialiased() const { return FAntialiased; }
    void SetAntialiased(bool Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);

    TECOnDrawCharButtonEvent OnDrawCharButton;
    TNotifyEvent OnButtonClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

    // Building in code: stored properties are set inside ReadState; Loaded makes the first glyph image.
    void ReadState(const std::function<void()>& readProperties);
    void Loaded();

    TButtonState State() const { return FState; }
    bool MouseInside() const { return FMouseInside; }
    bool DropPressed() const { return FDropPressed; }
    // OnClick, or the action.
    void Click();
    void Paint(TCanvas& Canvas);
    // Tells the other buttons of the parent that this one of its group went down.
    void UpdateExclusive();
    // The grey silhouette of the current state's glyph at (X, Y) of another canvas.
    void DrawGlyphGrayed(TCanvas& Canvas, int X, int Y);
    void ActionChange(TCustomAction* Sender, bool CheckDefaults) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class TECCharButtonLink;

    std::unique_ptr<TActionLink> NewActionLink() override;
    void ButtonPressed(int Group, TECCharButton* Sender);
    bool Inside(int X, int Y) const { return X >= 0 && X < width() && Y >= 0 && Y <= height(); }
    TFaceLayout LayoutFace(TCanvas& Canvas, const TRect& Client, int Offset) const;
    void DrawFace(TCanvas& Canvas, const TFaceLayout& Face, bool Glyph, bool GreyCaption);
    void UpdateShortcut();

    std::unique_ptr<TECGlyphHolder> FGlyph;
    bool FAllowAllUp = false;
    int FGroupIndex = 0;
    bool FDown = false;
    QString FCaption;
    bool FFlat = false;
    TFont FFont;
    bool FParentFont = true;
    bool FBlackBorder = false;
    TButtonLayout FLayout = blGlyphLeft;
    int FMargin = -1;
    int FByte = 0;
    int FPosX = 0;
    int FPosY = 0;
    QString FExpandText;
    bool FCustomDraw = false;
    int FDropWidth = 0;
    TColor FBorderColor = clBlack;
    int FSpacing = 4;
    bool FTransparent = true;
    TECArrowStyle FArrowStyle = asDown;
    bool FAntialiased = false;
    TColor FColor = clBtnFace;
    bool FLoading = false;

    TButtonState FState = bsUp;
    bool FDragging = false;
    bool FDropPressed = false;
    bool FMouseInside = false;
    int FShortcutId = 0;
};
