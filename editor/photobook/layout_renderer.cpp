/*
 * Renders an area into an image through an engine made for that one call, and works out the pixel
 * size such an image should have.
 */
#include "editor/photobook/layout_renderer.h"

#include "model/elements/area_def.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

class TEngineLayoutRenderer : public ILayoutRenderer {
public:
    QRect RenderArea(QImage& bitmap, TAreaDef* area, const TRenderInfo& info) override
    {
        if (area == nullptr || bitmap.isNull())
            return {};
        TRenderEngine engine;
        engine.SetOutputMode(true);
        QPainter canvas(&bitmap);
        if (!engine.BeginRenderInRect(canvas, area, QRect(0, 0, bitmap.width() + 1, bitmap.height() + 1)))
            return {};
        // Declared after the painter, so the render is ended before the painter goes, also when
        // drawing raises.
        struct TEnd {
            TRenderEngine& Engine;
            QPainter& Canvas;
            ~TEnd() { Engine.EndRenderInRect(Canvas); }
        } end{engine, canvas};
        engine.RenderAtFitScale(canvas, area, 0, info);
        // The rectangle is fetched before the guard's destructor ends the render.
        return engine.GetClipRect();
    }
};

} // namespace

std::unique_ptr<ILayoutRenderer> MakeEngineLayoutRenderer()
{
    return std::make_unique<TEngineLayoutRenderer>();
}

QSize FitLayoutSize(int a, double w, double h)
{
    if (std::min(w, h) <= 0)
        return {a, a};
    const double longer = std::max(w, h);
    const double shorter = std::min(w, h);
    // For a = 100 and 300 x 200: 100 / 1.5 = 66.67 rounds to 67, less 1 gives 100 x 66.
    const int shortSide = static_cast<int>(std::nearbyint(a / (longer / shorter))) - 1;
    if (h <= w)
        return {a, shortSide};
    return {shortSide, a};
}

} // namespace woc
