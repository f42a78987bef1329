// The 16 x 16 pictures of the score's structure and of the MIDI settings: the
// rows and column headers of the project tree and of the part trees.

#include "controls/ImageList.h"
#include "palettes/ButtonGlyphs.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace ProgramModule {

namespace {

const QColor Ink(40, 40, 90);

// A note head centred at (X, Y) with its stem up to StemTop.
void Note(QPainter& P, qreal X, qreal Y, qreal StemTop)
{
    P.setPen(Qt::NoPen);
    P.setBrush(Ink);
    P.save();
    P.translate(X, Y);
    P.rotate(-20);
    P.drawEllipse(QRectF(-2.8, -2, 5.6, 4));
    P.restore();
    P.setPen(QPen(Ink, 1.2));
    P.drawLine(QPointF(X + 2.4, Y - 0.5), QPointF(X + 2.4, StemTop));
}

// A loudspeaker facing right, its body at the left edge.
void Speaker(QPainter& P)
{
    QPainterPath body;
    body.moveTo(1.5, 6);
    body.lineTo(4.5, 6);
    body.lineTo(8.5, 2.5);
    body.lineTo(8.5, 13.5);
    body.lineTo(4.5, 10);
    body.lineTo(1.5, 10);
    body.closeSubpath();
    P.setPen(QPen(Ink, 1));
    P.setBrush(QColor(150, 160, 190));
    P.drawPath(body);
}

QImage Picture(int Index)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    switch (Index) {
    case 23: // section: a page with two staves
        p.setPen(QPen(Ink, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 0.5, 11, 15));
        p.setPen(QPen(QColor(90, 90, 120), 1));
        for (qreal y : {3.5, 5.5, 7.5, 9.5, 11.5, 13.5}) p.drawLine(QPointF(4, y), QPointF(12, y));
        break;
    case 24: { // part: a note on a staff in a blue frame
        p.setPen(QPen(Ink, 1));
        p.setBrush(QColor(200, 215, 245));
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
        Note(p, 6.5, 11.5, 3);
        p.setBrush(Ink);
        p.setPen(QPen(Ink, 1.2));
        p.drawLine(QPointF(8.9, 3), QPointF(11.5, 5.5));
        break;
    }
    case 25: // staff: five lines and a bar line
        p.setPen(QPen(Ink, 1));
        for (qreal y : {3.5, 5.5, 7.5, 9.5, 11.5}) p.drawLine(QPointF(0.5, y), QPointF(15.5, y));
        p.drawLine(QPointF(14.5, 3.5), QPointF(14.5, 11.5));
        break;
    case 26: // instrument: piano keys
        p.setPen(QPen(Ink, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(0.5, 2.5, 15, 11));
        for (qreal x : {4.5, 8.5, 12.5}) p.drawLine(QPointF(x, 2.5), QPointF(x, 13.5));
        p.setBrush(Ink);
        for (qreal x : {3, 7, 11}) p.drawRect(QRectF(x, 2.5, 3, 6));
        break;
    case 27: // channel: a MIDI socket with its five pins
        p.setPen(QPen(Ink, 1.2));
        p.setBrush(QColor(220, 220, 230));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(Qt::NoPen);
        p.setBrush(Ink);
        for (const QPointF& pin : {QPointF(4, 8), QPointF(5, 5), QPointF(8, 4), QPointF(11, 5), QPointF(12, 8)})
            p.drawEllipse(pin, 1.1, 1.1);
        p.drawRect(QRectF(6.5, 11, 3, 2));
        break;
    case 28: // mute: a loudspeaker crossed out
        Speaker(p);
        p.setPen(QPen(QColor(200, 30, 30), 1.6));
        p.drawLine(QPointF(10, 5), QPointF(15, 11));
        p.drawLine(QPointF(10, 11), QPointF(15, 5));
        break;
    case 29: // volume: bars rising to the right
        p.setPen(Qt::NoPen);
        p.setBrush(Ink);
        for (int i = 0; i < 5; ++i) {
            const qreal h = 3 + i * 2.75;
            p.drawRect(QRectF(1 + i * 3, 15 - h, 2, h));
        }
        break;
    case 30: // pan: an arrow to the left and to the right
        p.setPen(QPen(Ink, 1.4));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(Ink);
        p.drawPolygon(QPolygonF({QPointF(0.5, 8), QPointF(5, 4), QPointF(5, 12)}));
        p.drawPolygon(QPolygonF({QPointF(15.5, 8), QPointF(11, 4), QPointF(11, 12)}));
        break;
    case 34: // voice: a quarter note
        Note(p, 6.5, 12, 1.5);
        break;
    default: // 31-33: named by no tree
        break;
    }
    return image;
}

} // namespace

void AddTreeImages(TCustomImageList& List)
{
    for (int i = 23; i <= 34; ++i) List.Add(Picture(i));
}

QImage TreePicture(int Index) { return Picture(Index); }

} // namespace ProgramModule
