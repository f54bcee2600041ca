#include "app/cart/area_renderer.h"

#include "model/elements/area_def.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace woc {

QRect FitAreaInRect(const TAreaDef& area, const QRect& target)
{
    const double w = area.GetHSize();
    const double h = area.GetVSize();
    if (w <= 0 || h <= 0 || target.width() <= 0 || target.height() <= 0)
        return {};
    const double scale = std::min(target.width() / w, target.height() / h);
    const int pw = int(std::nearbyint(w * scale));
    const int ph = int(std::nearbyint(h * scale));
    const int x = target.left() + (target.width() - pw) / 2;
    const int y = target.top() + (target.height() - ph) / 2;
    return QRect(x, y, pw, ph);
}

void RenderAreaFitted(QPainter& painter, TAreaDef& area, const QRect& target, bool paper)
{
    const QRect fitted = FitAreaInRect(area, target);
    if (fitted.isEmpty())
        return;
    painter.save();
    painter.setClipRect(fitted);
    if (paper)
        painter.fillRect(fitted, Qt::white);
    painter.translate(fitted.topLeft());
    RenderAreaAtZoom(painter, area, fitted.width() / area.GetHSize());
    painter.restore();
}

void RenderAreaAtZoom(QPainter& painter, TAreaDef& area, double zoom)
{
    // The page renderer of the model draws the area here once it is part of the build.
    Q_UNUSED(painter);
    Q_UNUSED(area);
    Q_UNUSED(zoom);
}

} // namespace woc
