#pragma once
// The one drawing step behind the layout cache and the layout thumbnail view: a page, print
// area or layout drawn fitted into a bitmap. The views take it as an interface so that the
// background threads can be driven by a fake in tests.

#include "model/render/render_engine.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <memory>

namespace woc {

class TAreaDef;

class ILayoutRenderer {
public:
    virtual ~ILayoutRenderer() = default;
    // Draws the area centred and fitted into `bitmap` (already sized and filled with its
    // background) and returns the rectangle the area took in it. Called from one thread at a
    // time per renderer; may raise.
    virtual QRect RenderArea(QImage& bitmap, TAreaDef* area, const TRenderInfo& info) = 0;
};

// Draws through a render engine made for each call (an engine belongs to the thread that made
// it, and the callers run in worker threads). Photos are read whole from their files.
std::unique_ptr<ILayoutRenderer> MakeEngineLayoutRenderer();

// The size at which a layout of w x h is drawn for a requested size a: the longer side gets a,
// the shorter one round(a / (longer / shorter)) - 1; a layout without a positive side gives a x a.
QSize FitLayoutSize(int a, double w, double h);

} // namespace woc
