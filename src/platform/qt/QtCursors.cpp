/*
 * Turns shape codes into Qt cursors. Codes up to zero map straight to Qt's built-in shapes;
 * positive codes are looked up as a slot whose resource name selects a picture painted here, an
 * arrow with a music sign or a short label beside it. Pictures are painted on first use and the
 * finished cursors are kept by resource name.
 */
#include "platform/qt/QtCursors.h"

#include "platform/ScreenCursors.h"
#include "platform/SymbolFont.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <map>

namespace {

// The resources that show a music sign beside the arrow: their character of
// the symbol font; the others show their name's first letters.
const std::map<std::string, int>& SignOfResource()
{
    static const std::map<std::string, int> signs = {
        {"WHOLENOTE", 41},  {"NOTE", 42},         {"NOTE2", 43},   {"NOTE4", 44},        {"NOTE8", 45},
        {"NOTE16", 46},     {"NOTE32", 47},       {"NOTE64", 48},  {"PAUSE4", 77},       {"PAUSE8", 78},
        {"PAUSE16", 79},    {"PAUSE32", 80},      {"PAUSE64", 81}, {"BEMOL", 64},        {"DOUBLEBEMOL", 65},
        {"DIESIS", 66},     {"DOUBLEDIESIS", 67}, {"BECARRE", 68}, {"BECARREBEMOL", 69}, {"BECARREDIESIS", 70},
        {"ACCEPTTOP", 164}, {"ACCEPTRIGHT", 165}};
    return signs;
}

// A code without a case here keeps the arrow set at the start.
QCursor SystemCursor(TCursor Shape)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (Shape) {
    case crNone: shape = Qt::BlankCursor; break;
    case crCross: shape = Qt::CrossCursor; break;
    case crIBeam: shape = Qt::IBeamCursor; break;
    case crSizeNESW: shape = Qt::SizeBDiagCursor; break;
    case crSizeNS: shape = Qt::SizeVerCursor; break;
    case crSizeNWSE: shape = Qt::SizeFDiagCursor; break;
    case crSizeWE: shape = Qt::SizeHorCursor; break;
    case crUpArrow: shape = Qt::UpArrowCursor; break;
    case crHourGlass: shape = Qt::WaitCursor; break;
    case crDrag:
    case crMultiDrag: shape = Qt::DragMoveCursor; break;
    case crNoDrop:
    case crNo: shape = Qt::ForbiddenCursor; break;
    case crHSplit: shape = Qt::SplitHCursor; break;
    case crVSplit: shape = Qt::SplitVCursor; break;
    case crAppStart: shape = Qt::BusyCursor; break;
    case crHelp: shape = Qt::WhatsThisCursor; break;
    case crHandPoint: shape = Qt::PointingHandCursor; break;
    case crSizeAll: shape = Qt::SizeAllCursor; break;
    default: break;
    }
    return QCursor(shape);
}

} // namespace

QImage CursorResourcePicture(const std::string& Name)
{
    if (!ScreenCursors::HasResource(Name)) return {};
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is painted; what stays
    // unpainted is see-through in the cursor.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // A small arrow whose tip is the hot spot.
    QPainterPath arrow;
    // The tip lies at (0, 0), the same point QtCursorOf passes as the hot spot; moving one means
    // moving the other.
    arrow.moveTo(0, 0);
    arrow.lineTo(0, 13);
    arrow.lineTo(3.5, 10);
    arrow.lineTo(6, 15);
    arrow.lineTo(8, 14);
    arrow.lineTo(5.5, 9);
    arrow.lineTo(10, 9);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::black);
    p.drawPath(arrow);
    const auto sign = SignOfResource().find(Name);
    if (sign != SignOfResource().end()) {
        QFont font(SymbolFont::SymbolsFamily);
        font.setPixelSize(22);
        p.setFont(font);
        const QString text = QString::fromStdString(SymbolFont::SymbolText(sign->second));
        // A white halo keeps the sign readable on the staff lines.
        p.setPen(Qt::white);
        // Nine white copies, shifted by -1 to 1 pixel each way around the baseline point (14, 26),
        // come first; the black sign then covers the middle.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) p.drawText(QPoint(14 + dx, 26 + dy), text);
        p.setPen(Qt::black);
        p.drawText(QPoint(14, 26), text);
    } else {
        QFont font("Arial");
        font.setPixelSize(9);
        font.setBold(true);
        p.setFont(font);
        const QRect box(9, 17, 23, 14);
        p.fillRect(box, QColor(255, 255, 255, 220));
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        // A one-pixel pen draws an outline one pixel wider and higher than its rectangle. Taking
        // one off 23 by 14 keeps the frame inside the filled box, whose last column is 31, the
        // picture's edge.
        p.drawRect(box.adjusted(0, 0, -1, -1));
        // A name such as "EXAMPLE" would show as "EXA"; shorter names appear whole.
        p.drawText(box, Qt::AlignCenter, QString::fromStdString(Name.substr(0, 3)));
    }
    return image;
}

QCursor QtCursorOf(TCursor Shape)
{
    if (Shape <= 0) return SystemCursor(Shape);
    const std::string name = ScreenCursors::Slot(Shape);
    if (name.empty()) return QCursor(Qt::ArrowCursor);
    // Keyed by resource name, not by shape code: slots that share a name share one cursor, and a
    // slot given another name gets the right picture at its next use.
    static std::map<std::string, QCursor> made;
    auto found = made.find(name);
    if (found == made.end())
        found = made.emplace(name, QCursor(QPixmap::fromImage(CursorResourcePicture(name)), 0, 0)).first;
    return found->second;
}
