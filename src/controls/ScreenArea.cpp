#include "controls/ScreenArea.h"

#include <QGuiApplication>
#include <QScreen>

#include <limits>

namespace {

std::vector<QRect>& GivenAreas()
{
    static std::vector<QRect> areas;
    return areas;
}

// How far P lies outside R (0 inside), as the larger of the two axis distances.
int DistanceTo(const QRect& R, QPoint P)
{
    const int dx = P.x() < R.left() ? R.left() - P.x() : P.x() > R.right() ? P.x() - R.right() : 0;
    const int dy = P.y() < R.top() ? R.top() - P.y() : P.y() > R.bottom() ? P.y() - R.bottom() : 0;
    return std::max(dx, dy);
}

} // namespace

void SetWorkAreas(std::vector<QRect> Areas) { GivenAreas() = std::move(Areas); }

QRect WorkAreaAt(QPoint P)
{
    // Each screen as its whole rectangle (which the point is tested against) and its work area.
    std::vector<std::pair<QRect, QRect>> screens;
    for (const QRect& area : GivenAreas()) screens.emplace_back(area, area);
    if (screens.empty())
        for (const QScreen* screen : QGuiApplication::screens())
            screens.emplace_back(screen->geometry(), screen->availableGeometry());
    QRect nearest;
    int best = std::numeric_limits<int>::max();
    for (const auto& [whole, work] : screens) {
        const int distance = DistanceTo(whole, P);
        if (distance < best) {
            best = distance;
            nearest = work;
        }
    }
    return nearest;
}
