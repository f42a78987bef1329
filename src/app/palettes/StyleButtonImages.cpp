// The beaming and alignment style buttons: their pictures and their painter
// without the main window.

#include "controls/ControlPaint.h"
#include "controls/ECCharButton.h"
#include "controls/ImageList.h"
#include "palettes/ButtonGlyphs.h"
#include "services/ProgramServices.h"

#include <QImage>
#include <QPainter>

#include <memory>

namespace ProgramModule {

namespace {

// A note head of 5 x 4 centred on height Y, its stem up from the head's
// right side to StemTop.
void StyleNote(QPainter& P, int X, int Y, int StemTop)
{
    P.setRenderHint(QPainter::Antialiasing, true);
    P.setPen(Qt::NoPen);
    P.setBrush(Qt::black);
    P.drawEllipse(QRectF(X, Y - 2, 5, 4));
    P.setRenderHint(QPainter::Antialiasing, false);
    P.fillRect(X + 4, StemTop, 1, Y - StemTop, Qt::black);
}

// A beam of 2 pixels joining the stems of the notes at X1 and X2.
void StyleBeam(QPainter& P, int X1, int X2, int Y) { P.fillRect(X1 + 4, Y, X2 - X1 + 1, 2, Qt::black); }

// A flag hanging from the stem of the note at X.
void StyleFlag(QPainter& P, int X, int StemTop)
{
    P.setRenderHint(QPainter::Antialiasing, false);
    P.setPen(QPen(Qt::black, 1));
    P.drawLine(X + 5, StemTop + 1, X + 7, StemTop + 3);
    P.drawLine(X + 7, StemTop + 4, X + 7, StemTop + 6);
}

void StyleLine(QPainter& P, int X1, int Y1, int X2, int Y2)
{
    P.fillRect(QRect(QPoint(X1, Y1), QPoint(X2, Y2)), Qt::black);
}

QImage StyleImage(int Index)
{
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    switch (Index) {
    case 0: // no beams: two flagged notes
        StyleNote(p, 3, 19, 5);
        StyleFlag(p, 3, 5);
        StyleNote(p, 13, 19, 5);
        StyleFlag(p, 13, 5);
        break;
    case 1: // one group over all notes
        for (int x : {1, 7, 13, 19}) StyleNote(p, x, 19, 5);
        StyleBeam(p, 1, 19, 5);
        break;
    case 2: // by the time signature: two groups of two
        for (int x : {1, 6, 13, 18}) StyleNote(p, x, 19, 5);
        StyleBeam(p, 1, 6, 5);
        StyleBeam(p, 13, 18, 5);
        break;
    case 3: // n groups: room at the top-left for the number
        for (int x : {9, 14, 19}) StyleNote(p, x, 20, 8);
        StyleBeam(p, 9, 19, 8);
        break;
    case 4: // evenly: equal gaps between the notes
        StyleLine(p, 1, 21, 22, 21);
        for (int x : {1, 7, 13, 19}) StyleNote(p, x, 16, 3);
        break;
    case 5: // proportionally: gaps that follow the durations
        StyleLine(p, 1, 21, 22, 21);
        for (int x : {1, 5, 10, 19}) StyleNote(p, x, 16, 3);
        break;
    default: // by position: the bar lines of two staves one above the other
        for (int y : {6, 17}) StyleLine(p, 1, y, 22, y);
        for (int x : {2, 12, 21}) StyleLine(p, x, 2, x, 21);
        break;
    }
    return image;
}

} // namespace

void AddStyleButtonImages(TCustomImageList& List)
{
    for (int i = 0; i < 7; ++i) List.Add(StyleImage(i));
}

void DrawStyleButton(TCanvas& Canvas, const TCustomImageList& Images, int Image, int Number, bool Raised, bool Enabled,
                     bool StyleEnabled, const TRect& R)
{
    const int level = Canvas.SaveDC();
    const QImage picture = Images.Image(Image);
    auto pass = [&](bool Shadow, int D) {
        const TRect r{R.Left + D, R.Top + D, R.Right + D, R.Bottom + D};
        if (Shadow) {
            // The picture's shape in grey, through a bitmap of the list's size.
            QImage bitmap(Images.Width(), Images.Height(), QImage::Format_ARGB32);
            bitmap.fill(Qt::transparent);
            QPainter(&bitmap).drawImage(0, 0, picture);
            DrawImage(Canvas, r.Left, r.Top, Silhouette(bitmap, clGray));
        } else {
            DrawImage(Canvas, r.Left, r.Top, Enabled ? picture : EmbossedImage(picture));
        }
        if (Number >= 0) {
            TFont font = Canvas.Font();
            font.Name = "Arial";
            font.SetSize(9);
            font.Style = fsBold;
            font.Color = Shadow ? clGray : clBlack;
            Canvas.SetFont(font);
            Canvas.SetBrushStyle(bsClear);
            Canvas.TextOut(r.Left + 2, r.Top + 5, std::to_string(Number));
        }
        if (!StyleEnabled) {
            Canvas.SetPenColor(Shadow ? clGray : clRed);
            Canvas.SetPenWidth(2);
            Canvas.SetPenStyle(psSolid);
            Canvas.MoveTo(r.Left + 6, r.Top + 6);
            Canvas.LineTo(r.Right - 6, r.Bottom - 6);
            Canvas.MoveTo(r.Left + 6, r.Bottom - 6);
            Canvas.LineTo(r.Right - 6, r.Top + 6);
        }
    };
    if (Raised) {
        pass(true, 1);
        pass(false, -1);
    } else {
        pass(false, 0);
    }
    Canvas.RestoreDC(level);
}

void PaintStyleButton(TECCharButton* Button, TCanvas& Canvas, bool Beam, int Style, const TRect& R)
{
    if (ProgramServices() && ProgramServices()->HasStyleButtonImages()) {
        if (Beam)
            ProgramServices()->DrawBeamStyleButton(Button, Canvas, true, Style, R);
        else
            ProgramServices()->DrawAlignStyleButton(Button, Canvas, true, Style, R);
        return;
    }
    static const std::unique_ptr<TCustomImageList> pictures = [] {
        auto list = std::make_unique<TCustomImageList>(nullptr, 24, 24);
        AddStyleButtonImages(*list);
        return list;
    }();
    const int image = Beam ? (Style <= 0 ? 0 : Style > 2 ? 3 : Style) : (Style <= 0 ? 4 : Style == 1 ? 5 : 6);
    const int number = Beam && Style > 2 ? Style - 1 : -1;
    DrawStyleButton(Canvas, *pictures, image, number, false, Button->isEnabled(), true, R);
}

} // namespace ProgramModule
