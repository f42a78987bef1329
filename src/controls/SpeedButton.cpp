/*
 * Draws and runs two small controls worked by the mouse: a push button and a pair of up and down
 * arrows. Both refuse the focus and keep their pressed state in a field that the mouse handlers
 * set and Paint reads. The button reports its click on release, while the arrows step on the press
 * itself. Setters store a value and ask for a repaint without raising OnClick.
 */
#include "controls/SpeedButton.h"

#include "controls/ControlPaint.h"
#include "platform/qt/QtCanvas.h"

#include <QMouseEvent>

TSpeedButton::TSpeedButton(QWidget* AParent) : QWidget(AParent)
{
    setFocusPolicy(Qt::NoFocus);
    FFont.Color = clBtnText;
}

void TSpeedButton::SetCaption(const std::string& Value)
{
    FCaption = Value;
    update();
}

void TSpeedButton::SetGlyph(const QImage& Value)
{
    FGlyph = Value;
    update();
}

void TSpeedButton::SetFont(const TFont& Value)
{
    FFont = Value;
    update();
}

void TSpeedButton::SetDown(bool Value)
{
    if (Value == FDown) return;
    FDown = Value;
    update();
}

void TSpeedButton::Click()
{
    if (OnClick) OnClick(this);
}

void TSpeedButton::Paint(TCanvas& Canvas)
{
    const TRect r{0, 0, width(), height()};
    const bool sunk = FDown || FPressed;
    const TRect inside = DrawClassicButton(Canvas, r, sunk);
    const int shift = sunk ? 1 : 0;
    if (!FGlyph.isNull()) {
        DrawImage(Canvas, (r.Width() - FGlyph.width()) / 2 + shift, (r.Height() - FGlyph.height()) / 2 + shift,
                  TransparentBitmap(FGlyph));
    }
    if (!FCaption.empty()) {
        Canvas.SetFont(FFont);
        Canvas.SetBrush({clBtnFace, bsClear});
        const TSize size = Canvas.TextExtent(FCaption);
        // Clips a caption wider than the button to the inside of its frame; the restore keeps the
        // clip from outlasting the text.
        Canvas.SaveDC();
        Canvas.IntersectClipRect(inside);
        Canvas.TextOut((r.Width() - size.cx) / 2 + shift, (r.Height() - size.cy) / 2 + shift, FCaption);
        Canvas.RestoreDC(-1);
    }
}

void TSpeedButton::paintEvent(QPaintEvent*)
{
    TQtCanvas canvas(this);
    Paint(canvas);
}

void TSpeedButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    FPressed = true;
    update();
}

void TSpeedButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Needs a press seen by this button first. FPressed is cleared before the handler runs, and
    // letting go outside the button cancels the click.
    if (event->button() != Qt::LeftButton || !FPressed) return;
    FPressed = false;
    update();
    if (rect().contains(event->position().toPoint())) Click();
}

void TSpeedButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press of a double click here, not to mousePressEvent. Without OnDblClick
    // it counts as an ordinary press, so quick clicks each raise OnClick; otherwise FPressed stays
    // false and the release that follows raises nothing.
    if (OnDblClick)
        OnDblClick(this);
    else
        mousePressEvent(event);
}

// ---- TUpDown ----

TUpDown::TUpDown(QWidget* AParent) : QWidget(AParent) { setFocusPolicy(Qt::NoFocus); }

void TUpDown::SetPosition(int Value)
{
    FPosition = Value < Min ? Min : Value > Max ? Max : Value;
    update();
}

void TUpDown::Click(TUDBtnType Button)
{
    // In 64 bits: a position at the end of the integer's range steps past it.
    int64_t p = static_cast<int64_t>(FPosition) + (Button == btNext ? 1 : -1);
    // With Min 0 and Max 100, a step up from 100 gives 0 when Wrap is set and stays at 100
    // otherwise; OnClick is raised either way.
    if (p > Max) p = Wrap ? Min : Max;
    if (p < Min) p = Wrap ? Max : Min;
    FPosition = static_cast<int>(p);
    if (OnClick) OnClick(this, Button);
}

void TUpDown::Paint(TCanvas& Canvas)
{
    const int half = height() / 2;
    DrawClassicScrollArrow(Canvas, {0, 0, width(), half}, TArrowDirection::Up, FPressedHalf == 0);
    DrawClassicScrollArrow(Canvas, {0, half, width(), height()}, TArrowDirection::Down, FPressedHalf == 1);
}

void TUpDown::paintEvent(QPaintEvent*)
{
    TQtCanvas canvas(this);
    Paint(canvas);
}

void TUpDown::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    FPressedHalf = event->position().y() < height() / 2 ? 0 : 1;
    update();
    Click(FPressedHalf == 0 ? btNext : btPrev);
}

void TUpDown::mouseReleaseEvent(QMouseEvent*)
{
    FPressedHalf = -1;
    update();
}
