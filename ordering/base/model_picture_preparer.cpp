/*
 * Passes order picture requests on to the model's two picture writers: one renders the area as a
 * whole, the other extracts its photo. IsRenderedWhole lets the caller choose between them, and
 * either method copies the request into the writer's parameters, calls it and reports file name
 * and placement in the request's Result, if there is one. Nothing is caught here, so an exception
 * of the writer reaches the caller.
 */
#include "ordering/base/model_picture_preparer.h"

#include "model/elements/area_def.h"
#include "model/render/area_render.h"
#include "model/render/render_engine.h"

namespace woc {

bool TModelPicturePreparer::IsRenderedWhole(TAreaDef& area)
{
    return area.IsTransferredWhole();
}

void TModelPicturePreparer::RenderToJpegFile(TAreaDef& area, const TRequest& request)
{
    TRenderJpegParams params;
    params.Jpeg2000 = request.Jpeg2000;
    params.DimensionMode = request.FitMode;
    params.DefaultDimensionMode = request.FitMode;
    params.FirstValue = request.Size1MM;
    params.SecondValue = request.Size2MM;
    params.Resolution = request.Real;
    // An order picture shows what the customer made: no placeholders of empty frames.
    const TRenderInfo info;
    // The name travels in a local variable and is read back after the call, so Result reports
    // whatever name the writer left there while the request stays unchanged.
    QString fileName = request.TargetFile;
    float work = 0;
    QRectF placement;
    woc::RenderToJpegFile(&area, fileName, params, info, work, &placement);
    if (request.Result) {
        request.Result->FileName = fileName;
        request.Result->LeftMM = placement.left();
        request.Result->TopMM = placement.top();
        request.Result->WidthMM = placement.width();
    }
}

void TModelPicturePreparer::ExtractPictureTo(TAreaDef& area, const TRequest& request, uint32_t background)
{
    TExtractParams params;
    params.Jpeg2000 = request.Jpeg2000;
    params.Extract = request.Optimize;
    params.DimensionMode = request.FitMode;
    params.DefaultDimensionMode = request.FitMode;
    params.SizeValue = request.Size1MM;
    params.SecondSizeValue = request.Size2MM;
    params.Background = background;
    params.FitToFrame = request.Flag;
    params.RoundingDigits = request.Value;
    params.Resolution = request.Real;
    QString fileName = request.TargetFile;
    // Needed for the call but not handed on.
    TWOCError error;
    float work = 0;
    TExtractResult result;
    woc::ExtractPictureTo(&area, fileName, params, error, work, result);
    if (request.Result) {
        request.Result->FileName = fileName;
        request.Result->LeftMM = result.Placement.left();
        request.Result->TopMM = result.Placement.top();
        request.Result->WidthMM = result.Placement.width();
    }
}

} // namespace woc
