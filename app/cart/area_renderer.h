#pragma once
// The cart's drawing of a document area (a page or a print area) into a pixel rectangle: the
// area is scaled to fit the rectangle and centred in it, as the render engine fits areas.
// Previews of cart items and the cover preview of saved documents draw through here.

#include <QRect>

class QPainter;

namespace woc {

class TAreaDef;

// The pixel rectangle the area covers when it is fitted into the target: the largest scale at
// which it fits, centred. An empty rectangle for an area or target without extent.
QRect FitAreaInRect(const TAreaDef& area, const QRect& target);
// Draws the area fitted into the target with the program's standard render settings, clipped
// to the rectangle FitAreaInRect gives. With `paper` that rectangle is filled white first.
void RenderAreaFitted(QPainter& painter, TAreaDef& area, const QRect& target, bool paper = false);
// Draws the area at `zoom` pixels per millimetre with its top-left corner at the painter's
// origin.
void RenderAreaAtZoom(QPainter& painter, TAreaDef& area, double zoom);

} // namespace woc
