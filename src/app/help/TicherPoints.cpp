// The lesson's points on a score view.

#include "help/TicherModule.h"

#include "platform/FormatSettings.h"
#include "score/render/Window.h"
#include "score/ui/QtCvWindow.h"

#include <QScrollBar>

bool TicherModule::ScoreViewPoint(QWidget* Control, const TPointQuery& Q, TPoint& Point, QObject*& Bar)
{
    auto* host = dynamic_cast<TQtCvWindow*>(Control);
    if (!host) return false;
    TCvWindow& view = host->View();
    if (!Q.Rule.empty()) {
        // An unknown marker leaves the pointer where it is.
        static const char* const rules[] = {"staffleft", "staffright", "stafftop", "measure", "dole"};
        const QPoint here = host->mapFromGlobal(QPoint(Q.Pointer.X, Q.Pointer.Y));
        Point = {here.x(), here.y()};
        for (int i = 0; i < 5; ++i)
            if (Q.Rule == rules[i]) CvEditor::RuleMarkerPoint(view, i + 1, Point);
    } else if (!Q.Scroll.empty()) {
        const bool horizontal = Q.Scroll == "horizontal";
        CvEditor::ScrollButtonPoint(view, horizontal, StrToIntDef(Q.Button, 0), Point);
        for (QScrollBar* bar : host->findChildren<QScrollBar*>())
            if ((bar->orientation() == Qt::Horizontal) == horizontal) Bar = bar;
    } else if (!Q.Page.empty()) {
        // The page's point with the offset; the move adds it once more.
        Point = view.PagePoint(StrToIntDef(Trim(Q.Page), 0));
        Point.X += Q.X;
        Point.Y += Q.Y;
    } else {
        Point = view.PositionPoint(Q.Piece, Q.Part, Q.Staff, Q.Measure, Q.Dole, Q.Height, Q.Index);
    }
    return true;
}
