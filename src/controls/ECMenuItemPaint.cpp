/*
 * Paints a menu or toolbar panel by drawing everything into a white off-screen image the size of
 * the client area and then copying that image to the target canvas in one step. PaintItems fills
 * what the items leave uncovered, sends every item through PaintItem and lays the margin bars on
 * top. PaintItem works from back to front: background, button frame, highlight, image, text, marks
 * and last the item's own draw handler, so each stage may cover the one before. Item rectangles
 * are in content coordinates, and the scroll position enters once, as the window origin of the
 * off-screen canvas.
 */
#include "controls/ECMenuItem.h"

#include "controls/ControlPaint.h"
#include "controls/ECMenuComponent.h"
#include "controls/ImageList.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtStrings.h"

#include <QApplication>

namespace {

constexpr TColor clMarkGray = RGB(128, 128, 128);

void Fill(TCanvas& canvas, const TRect& r, TColor color)
{
    canvas.SetBrush({color, bsSolid});
    canvas.FillRect(r);
}

void FramedRect(TCanvas& canvas, const TRect& r, TColor fill)
{
    TPen pen;
    pen.Color = clFlatFrame;
    canvas.SetPen(pen);
    canvas.SetBrush({fill, bsSolid});
    canvas.Rectangle(r);
}

void Line(TCanvas& canvas, int x1, int y1, int x2, int y2, TColor color)
{
    TPen pen;
    pen.Color = color;
    canvas.SetPen(pen);
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
}

// The points come by value, so the shift works on a copy; DropMark passes the same list twice and
// relies on that. The shape may have more than three corners, as the tick in PaintMarks does.
void Triangle(TCanvas& canvas, std::vector<TPoint> points, TColor color, int dx = 0, int dy = 0)
{
    for (TPoint& p : points) p = {p.X + dx, p.Y + dy};
    TPen pen;
    pen.Color = color;
    canvas.SetPen(pen);
    canvas.SetBrush({color, bsSolid});
    canvas.Polygon(points);
}

// A mark of a drop part: drawn in place, or lifted (grey in place, then black
// one pixel up and left).
void DropMark(TCanvas& canvas, const std::vector<TPoint>& points, TColor color, bool lifted)
{
    if (lifted) {
        Triangle(canvas, points, clMarkGray);
        Triangle(canvas, points, clBlack, -1, -1);
    } else {
        Triangle(canvas, points, color);
    }
}

} // namespace

void TECMenuItem::PaintMenu(TCanvas& Canvas)
{
    const TSize size = ClientSize();
    const TRect client{0, 0, size.cx, size.cy};
    // An empty client area stops here, since a QImage without width or height is null and can't be
    // painted on.
    if (client.IsEmpty() || !RectVisible(Canvas, client)) return;
    const int scroll = ScrollPosition();
    const double ratio = FWindow ? FWindow->devicePixelRatioF() : 1.0;
    // The image is sized in device pixels while drawing stays in logical ones: a client of 200 x
    // 100 at a ratio of 1.5 gives 300 x 150 pixels. The cast cuts off fractions.
    QImage image(static_cast<int>(size.cx * ratio), static_cast<int>(size.cy * ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    {
        // The inner block ends the off-screen canvas before DrawImage reads the image.
        TQtCanvas offscreen(&image);
        offscreen.SetWindowOrg({0, scroll});
        const TRect shown = IntersectRect(Canvas.ClipBox(), client);
        // The clip box is in client coordinates but the items are in content coordinates, so it
        // moves by the scroll: with a scroll of 40, visible rows 10 to 30 become 50 to 70.
        offscreen.IntersectClipRect(OffsetRect(shown, 0, scroll));
        PaintItems(offscreen);
    }
    DrawImage(Canvas, 0, 0, image);
}

void TECMenuItem::PaintItems(TCanvas& Canvas)
{
    const TSize size = ClientSize();
    const TRect& content = FContentRect;
    // Without a picture just the areas beyond the content are filled. With content of 80 x 60 in a
    // client of 100 x 100 these are rows 60 to 100 and columns 80 to 100, the first split between
    // panel colour and item colour.
    if (FPicture.Empty()) {
        if (content.Bottom < size.cy) {
            if (FPanelWidth > 0) Fill(Canvas, {0, content.Bottom, FPanelWidth, size.cy}, FPanelColor);
            Fill(Canvas, {FPanelWidth, content.Bottom, size.cx, size.cy}, FColor);
        }
        if (content.Right < size.cx) Fill(Canvas, {content.Right, 0, size.cx, size.cy}, FColor);
    } else if (FOrientation == ioHorizontal) {
        // The picture repeats along one row: a width of 50 in a client of 120 is drawn at 0, 50
        // and 100.
        for (int x = 0; x < size.cx; x += FPicture.Width()) FPicture.Draw(Canvas, x, 0);
    }

    for (TECMenuItem* item : FItems) PaintItem(Canvas, item);

    if (FMargin > 0) {
        // Drawn after the items, so the bars cover whatever reaches into the margin. The sums take
        // the content to start at 0, 0: a width of 100 with a margin of 2 puts the right bar at 98
        // to 100.
        const int M = FMargin;
        const int w = content.Width(), h = content.Height();
        Fill(Canvas, {0, 0, M, h}, clMenuSeparator);
        Fill(Canvas, {0, 0, w, M}, clMenuSeparator);
        Fill(Canvas, {w - M, 0, w, h}, clMenuSeparator);
        Fill(Canvas, {0, h - M, w, h}, clMenuSeparator);
    }
}

void TECMenuItem::PaintItem(TCanvas& Canvas, TECMenuItem* E)
{
    if (!E || !E->IsShown() || !RectVisible(Canvas, E->FItemRect)) return;
    const TRect r = E->FItemRect;
    const bool toolbar = FMenuStyle == msToolbar;
    // Inset of the drop part from the right edge. The highlight below and PaintMarks both get this
    // value, which keeps the arrow inside its highlighted field.
    const int off = toolbar ? 3 : E->FOffset;
    const int panel = FPanelWidth;
    const int mid = (r.Top + r.Bottom) / 2;
    const bool current = E == FCurrent;

    // Background.
    if (!E->FTransparent) {
        // A panel width of 24 gives the first 24 pixels the panel colour and the rest the item
        // colour. A transparent item skips this and keeps what PaintItems put beneath it.
        if (panel == 0) {
            Fill(Canvas, r, FColor);
        } else {
            Fill(Canvas, {r.Left + panel, r.Top, r.Right, r.Bottom}, FColor);
            Fill(Canvas, {r.Left, r.Top, r.Left + panel, r.Bottom}, FPanelColor);
        }
    }

    // Push-button frame of an entry that is not flat.
    if (!E->FFlat) {
        const TRect face{r.Left + panel, r.Top, r.Right, r.Bottom};
        if (ThemesEnabled())
            DrawThemedButton(Canvas, face, E->FState == stPressed ? TThemeState::Pressed : TThemeState::Normal);
        else
            DrawClassicButton(Canvas, face, E->FState == stPressed);
    }

    // Highlight.
    const int imageIndex = E->GetImageIndex();
    // An item of style isHotKey gets no frame; in a menu PaintText underlines it instead.
    if (current && E->FKind != ikSeparator && E->FStyle == isMenuItem) {
        const TColor mainFill = E->FState == stPressed ? clFlatPressed : clFlatHot;
        const TColor dropFill = E->FState == stPressedDrop ? clFlatPressed : clFlatHot;
        if (E->FKind == ikDropDown) {
            // The two fields leave a gap of one pixel: with a right edge of 100 and an inset of 3
            // the main field ends at 86 and the drop field starts at 87. The state decides which
            // of the two looks pressed.
            FramedRect(Canvas, {r.Left, r.Top, r.Right - off - 11, r.Bottom}, mainFill);
            FramedRect(Canvas, {r.Right - off - 10, r.Top, r.Right, r.Bottom}, dropFill);
        } else if (E->FKind == ikUpDown) {
            // The main field is framed when it holds an image or a control. One arrow half is
            // framed in either case, chosen by FUpDownLower and divided at the middle of the item.
            if (imageIndex >= 0 || E->FControl)
                FramedRect(Canvas, {r.Left, r.Top, r.Right - off - 11, r.Bottom}, mainFill);
            if (E->FUpDownLower)
                FramedRect(Canvas, {r.Right - off - 10, mid, r.Right, r.Bottom}, dropFill);
            else
                FramedRect(Canvas, {r.Right - off - 10, r.Top, r.Right, mid}, dropFill);
        } else {
            FramedRect(Canvas, r, mainFill);
        }
    } else if (E->FKind == ikCheckBox && E->FChecked && imageIndex < 0 && toolbar) {
        // On a toolbar a checked item without an image shows its state as a pressed field; in a
        // menu PaintMarks draws a tick.
        FramedRect(Canvas, r, clFlatPressed);
    }

    // Image.
    TCustomImageList* images = FMenu ? FMenu->Images() : nullptr;
    // The image appears in blink phase 0 and is left out in the other phases.
    if (imageIndex >= 0 && images && E->FBlinkPhase == 0) {
        const int y = (r.Top + r.Bottom - images->Height()) / 2;
        int x = r.Left + E->FOffset;
        if (toolbar) {
            if (E->FAlignment == TAlignment::taRightJustify) {
                x = r.Right - E->FOffset - 4 - 16;
            } else if (E->FAlignment == TAlignment::taCenter) {
                // A drop part reserves more room, which moves the image to the left: in an item
                // from 0 to 100 with an offset of 2, x is 35 instead of 41.
                const int d = HasDropPartKind(E->FKind) ? 28 : 16;
                x = (r.Right + r.Left - d - E->FOffset) / 2;
            }
        }
        // A hot item without an over image is lifted: a grey silhouette one pixel down and right,
        // the image one pixel up and left.
        if (current && E->FState == stHot && E->FOverImage < 0) {
            DrawImage(Canvas, x + 1, y + 1, Silhouette(images->Image(imageIndex), clMarkGray));
            images->Draw(Canvas, x - 1, y - 1, imageIndex);
        } else if (E->FEnabled || E->FDisableImage >= 0) {
            // A disabled item that has its own disabled image is drawn plainly; without one the
            // normal image is embossed.
            images->Draw(Canvas, x, y, imageIndex);
        } else {
            DrawImage(Canvas, x, y, EmbossedImage(images->Image(imageIndex)));
        }
    }

    PaintText(Canvas, E, panel);
    PaintMarks(Canvas, E, off);

    // The handler runs last and can draw over the finished item. The rectangle it gets is in
    // content coordinates, like the canvas.
    if (E->OnDrawItem) E->OnDrawItem(E, Canvas, r);
}

void TECMenuItem::PaintText(TCanvas& Canvas, TECMenuItem* E, int Panel)
{
    const TRect r = E->FItemRect;
    const bool toolbar = FMenuStyle == msToolbar;
    const bool horizontal = FOrientation == ioHorizontal;
    // A copy, so the disabled colour and the underline don't stick to the item's own font.
    TFont font = E->FFont;
    if (!E->FEnabled) font.Color = clSilver;
    if (!toolbar && E == FCurrent && E->FKind != ikSeparator && E->FStyle == isHotKey) font.Style |= fsUnderline;
    Canvas.SetFont(font);
    Canvas.SetBrush({clWhite, bsClear});
    // Measured on a fixed letter, so the height doesn't depend on the caption and is also right
    // for an empty one.
    const int h = Canvas.TextHeight("A");
    const std::string caption = FromQString(E->FCaption);
    const int captionWidth = Canvas.TextWidth(caption);
    const int y = (r.Top + r.Bottom - h) / 2;

    if (toolbar) {
        if (E->FKind == ikSeparator) {
            if (horizontal) {
                const int x = (r.Left + r.Right) / 2;
                Line(Canvas, x, r.Top, x, r.Bottom, clMenuSeparator);
            } else {
                const int mid = (r.Top + r.Bottom) / 2;
                Line(Canvas, r.Left + E->FOffset, mid, r.Right - E->FOffset, mid, clMenuSeparator);
            }
        }
        // A toolbar item with an image index shows no caption.
        if (E->GetImageIndex() >= 0) return;
        int x;
        if (E->FAlignment == TAlignment::taRightJustify)
            x = r.Right - E->FOffset - 4 - captionWidth - E->FTextOffset;
        else if (E->FAlignment == TAlignment::taCenter)
            x = (r.Right + r.Left - captionWidth) / 2;
        else
            x = r.Left + Panel + E->FOffset + E->FTextOffset;
        Canvas.TextOut(x, y, caption);
        return;
    }

    if (E->FKind == ikSeparator) {
        // With a caption the line moves to the lower edge of the text: in an item from 0 to 20
        // with a text height of 12, the text covers 4 to 16 and the line lies at 16 instead of 10.
        const int lineY = E->FCaption.isEmpty() ? (r.Top + r.Bottom) / 2 : (r.Top + h + r.Bottom) / 2;
        Line(Canvas, r.Left + Panel + E->FOffset, lineY, r.Right - E->FOffset, lineY, clMenuSeparator);
    }
    // A shortcut text takes the right edge, so its presence forces the caption to the left
    // whatever the alignment.
    int x;
    if (!E->FShortCutText.isEmpty())
        x = r.Left + Panel + E->FOffset + E->FTextOffset;
    else if (E->FAlignment == TAlignment::taRightJustify)
        x = r.Right - E->FOffset - 4 - captionWidth - E->FTextOffset;
    else if (E->FAlignment == TAlignment::taCenter)
        x = (r.Right + r.Left + Panel - captionWidth - 2 * E->FOffset) / 2;
    else
        x = r.Left + Panel + E->FOffset + E->FTextOffset;

    // The first "&" marks the accelerator: the character after it is underlined.
    const qsizetype amp = E->FCaption.indexOf(QLatin1Char('&'));
    if (amp < 0) {
        Canvas.TextOut(x, y, caption);
    } else {
        // "Sa&ve as" is split into "Sa", the underlined "v" and "e as". A "&" at the very end
        // leaves the underlined part empty.
        TextOutUnderlined(Canvas, x, y, FromQString(E->FCaption.left(amp)), FromQString(E->FCaption.mid(amp + 1, 1)),
                          FromQString(E->FCaption.mid(amp + 2, 100)));
    }
    if (!E->FShortCutText.isEmpty()) {
        const std::string shortcut = FromQString(E->FShortCutText);
        Canvas.TextOut(r.Right - E->FOffset - Canvas.TextWidth(shortcut), y, shortcut);
    }
}

void TECMenuItem::PaintMarks(TCanvas& Canvas, TECMenuItem* E, int Off)
{
    const TRect r = E->FItemRect;
    const bool horizontal = FOrientation == ioHorizontal;
    const TColor color = E->FEnabled ? clBlack : clMarkGray;
    const int x0 = r.Right - 4 - Off;
    const int mid = (r.Top + r.Bottom) / 2;
    const bool liftable = E == FCurrent && E->FState == stHotDrop;

    auto downMark = [&](int y) -> std::vector<TPoint> {
        // With x0 at 90 and y at 10 the corners are (92, 9), (88, 9) and (90, 11). The vertical
        // form is twice as large and its tip lies two pixels further left.
        if (horizontal) return {{x0 + 2, y - 1}, {x0 - 2, y - 1}, {x0, y + 1}};
        return {{x0 + 2, y - 2}, {x0 - 6, y - 2}, {x0 - 2, y + 2}};
    };
    auto upMark = [&](int y) -> std::vector<TPoint> {
        if (horizontal) return {{x0 + 2, y + 1}, {x0 - 2, y + 1}, {x0, y - 1}};
        return {{x0 + 2, y + 2}, {x0 - 6, y + 2}, {x0 - 2, y - 2}};
    };

    switch (E->FKind) {
    case ikButton:
        if (E->HasShownItems() && E->FMenuArrow)
            Triangle(Canvas, {{x0, mid}, {x0 - 4, mid - 4}, {x0 - 4, mid + 4}}, color);
        break;
    case ikDropDown: DropMark(Canvas, downMark(mid), color, liftable); break;
    case ikUpDown: {
        const int height = r.Bottom - r.Top;
        // A quarter and three quarters of the height are the centres of the two halves: 5 and 15
        // in an item 20 high. Just the half that FUpDownLower names can be lifted.
        DropMark(Canvas, upMark(r.Top + height / 4), color, liftable && !E->FUpDownLower);
        DropMark(Canvas, downMark(r.Top + 3 * height / 4), color, liftable && E->FUpDownLower);
        break;
    }
    case ikCheckBox:
        if (E->FChecked && E->GetImageIndex() < 0 && FMenuStyle == msMenu) {
            const int x = r.Left + E->FOffset + 2, y = mid;
            Triangle(Canvas, {{x, y}, {x, y + 1}, {x + 2, y + 3}, {x + 7, y - 2}, {x + 7, y - 3}, {x + 2, y + 2}},
                     clBlack);
        }
        break;
    default: break;
    }
}
