/*
 * Shows a list of lines and reports the one on which the left button is released. The mouse
 * handlers turn the pointer's height into a line through LineAt and store it as FHotIndex, where
 * Paint splits the list into a highlighted and a plain part. LineHeight, used for hit testing and
 * the window height, has to agree with the text height Paint measures. Losing the focus, a release
 * of the left or right button and a press outside the lines end in Close.
 */
#include "controls/ECPopupMenu.h"

#include "controls/ControlPaint.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtStrings.h"

#include <QMouseEvent>
#include <QPainter>

TECPopupMenu::TECPopupMenu(QWidget* AOwner)
    : QWidget(AOwner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    FFont.Color = clBlack;
    // Qt does not erase the background of such a widget, so Paint has to cover the whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    resize(200, height());
}

void TECPopupMenu::SetItems(const QStringList& Value)
{
    FItems = Value;
    LinesChanged();
}

void TECPopupMenu::AddItem(const QString& Line)
{
    FItems.append(Line);
    LinesChanged();
}

void TECPopupMenu::LinesChanged()
{
    if (FItems.isEmpty())
        FHotIndex = -1;
    else if (FHotIndex < 0)
        FHotIndex = 0;
    update();
}

void TECPopupMenu::SetFont(const TFont& Value)
{
    FFont = Value;
    update();
}

QFont TECPopupMenu::QtFont() const { return QFontFromFont(FFont); }

void TECPopupMenu::SetQtFont(const QFont& Value)
{
    TFont font = FontFromQFont(Value);
    // A QFont carries no color, so the present one is kept.
    font.Color = FFont.Color;
    SetFont(font);
}

int TECPopupMenu::LineHeight() const { return TQtFontMetrics::Instance().GetTextMetrics(FFont).Height; }

int TECPopupMenu::GetListHeight() const
{
    const int h = LineHeight();
    // With h = 16 and three lines this is 48 + 4 = 52, or 48 + 36 = 84 with the message band.
    // Paint gives the band h + 9 = 25 of those, which leaves 59 for the lines.
    return h * static_cast<int>(FItems.size()) + (OnGetMessage ? h + 20 : 4);
}

int TECPopupMenu::LineAt(int Y) const
{
    const int h = LineHeight();
    const int line = h > 0 ? Y / h : -1;
    return line < FItems.size() ? line : -1;
}

void TECPopupMenu::Popup(int X, int Y)
{
    if (IsEmpty()) return;
    setGeometry(X, Y, width(), GetListHeight());
    raise();
    show();
    activateWindow();
    setFocus(Qt::PopupFocusReason);
}

void TECPopupMenu::Close()
{
    if (FClosing) return;
    // Set before hide(), because hiding can take the focus away and so call Close again through
    // focusOutEvent.
    FClosing = true;
    hide();
    deleteLater();
}

void TECPopupMenu::Paint(TCanvas& Canvas)
{
    TRect r{0, 0, width(), height()};
    Canvas.SetFont(FFont);
    const int h = Canvas.TextHeight("W");
    if (OnGetMessage) {
        QString message;
        OnGetMessage(this, message);
        Canvas.SetBrush({clBtnFace, bsSolid});
        Canvas.FillRect({r.Left, r.Bottom - h - 9, r.Right, r.Bottom});
        TRect edge{r.Left + 2, r.Bottom - h - 6, r.Right - 2, r.Bottom - 2};
        DrawEdge(Canvas, edge, BDR_SUNKENOUTER, BF_RECT | BF_MIDDLE);
        const std::string text = FromQString(message);
        Canvas.SetBrush({clBtnFace, bsSolid});
        Canvas.TextOut((r.Right + r.Left - Canvas.TextWidth(text) - 4) / 2, r.Bottom - h - 4, text);
        r.Bottom -= h + 9;
    }
    if (FHotIndex < 0) {
        Canvas.SetBrush({FColor, bsSolid});
        Canvas.FillRect(r);
    } else {
        const int split = r.Top + (FHotIndex + 1) * h;
        Canvas.SetBrush({clFlatPressed, bsSolid});
        Canvas.FillRect({r.Left, r.Top, r.Right, split});
        Canvas.SetBrush({FColor, bsSolid});
        Canvas.FillRect({r.Left, split, r.Right, r.Bottom});
    }
    Canvas.SetBrush({FColor, bsClear});
    for (int i = 0; i < FItems.size(); ++i) {
        TFont font = FFont;
        font.Color = i <= FHotIndex ? clWhite : FFont.Color;
        Canvas.SetFont(font);
        Canvas.TextOut(r.Left + 2, r.Top + i * h, FromQString(FItems[i]));
    }
    Canvas.SetBrush({FColor, bsSolid});
}

void TECPopupMenu::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    TQtCanvas canvas(&painter);
    const QRect area = event->rect();
    // QRect's right() and bottom() are the last pixels inside, while the clip rectangle wants the
    // edge after them.
    canvas.IntersectClipRect({area.left(), area.top(), area.right() + 1, area.bottom() + 1});
    Paint(canvas);
}

void TECPopupMenu::mouseMoveEvent(QMouseEvent* event)
{
    const int line = LineAt(event->position().toPoint().y());
    if (line < 0 || line == FHotIndex) return;
    FHotIndex = line;
    update();
}

void TECPopupMenu::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
    if (LineAt(event->position().toPoint().y()) < 0) Close();
}

void TECPopupMenu::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const int line = LineAt(event->position().toPoint().y());
        if (line >= 0 && OnClick) OnClick(this, line);
        Close();
    } else if (event->button() == Qt::RightButton) {
        Close();
    }
}

void TECPopupMenu::focusOutEvent(QFocusEvent*) { Close(); }
