/*
 * Measures and draws document areas through the render engine, so that a measured rectangle and a
 * drawn picture come from one fitting step. The two fitted functions pair BeginRenderInRect with
 * EndRenderInRect and leave early when the first refuses. The zoom function does no fitting and
 * hands its scale straight to the engine.
 */
#include "app/cart/area_renderer.h"

#include "model/elements/area_def.h"
#include "model/render/render_engine.h"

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
    // The engine's own fitting, on a scratch surface: what it computes is what it draws.
    QImage scratch(1, 1, QImage::Format_ARGB32);
    QPainter painter(&scratch);
    TRenderEngine engine;
    if (!engine.BeginRenderInRect(painter, const_cast<TAreaDef*>(&area), target))
        return {};
    const QRect clip = engine.GetClipRect();
    engine.EndRenderInRect(painter);
    return clip;
}

void RenderAreaFitted(QPainter& painter, TAreaDef& area, const QRect& target, bool paper)
{
    TRenderEngine engine;
    if (!engine.BeginRenderInRect(painter, &area, target))
        return;
    // The fill starts at 0,0 and not at the clip's corner, so it relies on the begin step having
    // moved the painter's origin there.
    if (paper) {
        const QRect clip = engine.GetClipRect();
        painter.fillRect(QRect(0, 0, clip.width(), clip.height()), Qt::white);
    }
    engine.RenderAtFitScale(painter, &area, 0, GetSharedRenderInfo(0));
    engine.EndRenderInRect(painter);
}

void RenderAreaAtZoom(QPainter& painter, TAreaDef& area, double zoom)
{
    if (zoom <= 0)
        return;
    painter.save();
    // At zoom 2 an area 100 wide and 50 high is clipped to 200 by 100 pixels.
    painter.setClipRect(QRectF(0, 0, area.GetHSize() * zoom, area.GetVSize() * zoom));
    TRenderEngine engine;
    engine.Render(painter, &area, 0, GetSharedRenderInfo(0), zoom);
    painter.restore();
}

} // namespace woc
