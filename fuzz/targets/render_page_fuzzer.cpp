// Pages and print areas of product files drawn by the render engine: the read page fitted into
// a small bitmap in every layer, each print area at a fixed scale, and every frame's photo
// replaced by a scratch picture (its placement kept) so that the photo composition meets the
// file's geometry, masks, angles and transparency.
#include "fuzz/fuzz_target.h"

#include "foundation/xml/xml_doc.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/server/image_server.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "model/render/render_engine.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <exception>

namespace {

QString ScratchPicture()
{
    static const QString file = [] {
        const QString name = woc::fuzz::ScratchFolder() + QStringLiteral("/render_photo.png");
        QImage image(24, 16, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        image.save(name);
        return name;
    }();
    return file;
}

void Draw(woc::TSizeDef* element, int layer, double scale, bool strict)
{
    QImage canvas(96, 64, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setClipRect(canvas.rect());
    woc::TRenderEngine engine;
    engine.StrictErrors = strict;
    woc::TRenderInfo info;
    info.EmptyFrameColor = 0x00C0C0C0;
    info.EmptyFrameImage = ScratchPicture();
    info.PageColor = 0x00FFFFFF;
    info.PrintAreaColor = 0x00F0F0F0;
    try {
        if (scale > 0) {
            engine.Render(painter, element, layer, info, scale);
        } else if (engine.BeginRenderInRect(painter, element, canvas.rect())) {
            try {
                engine.RenderAtFitScale(painter, element, layer, info);
            } catch (const std::exception&) {
                engine.EndRenderInRect(painter);
                throw;
            }
            engine.EndRenderInRect(painter);
        }
    } catch (const std::exception&) {
        // strict mode raises the program's exception for a failed drawing step
    }
}

} // namespace

WOC_FUZZ_TARGET(render_page)
{
    woc::fuzz::EnsureFuzzEnvironment();
    static const bool prepared = [] {
        try {
            woc::GetImageUtils();
        } catch (const std::exception&) {
            woc::RegisterImageUtils(std::make_unique<woc::TImageUtilsGDIPlus>());
        }
        // Picture sizes from the files themselves: the metadata database is not under test.
        woc::SetImageInfoSource([](const QString& file, bool, int32_t& width, int32_t& height) {
            const QSize pictureSize = QImageReader(file).size();
            width = pictureSize.width();
            height = pictureSize.height();
            return pictureSize.isValid();
        });
        return true;
    }();
    (void)prepared;
    const std::unique_ptr<woc::TXMLDocument> document = woc::fuzz::ReadDataFileDocument(data, size);
    if (!document)
        return 0;
    const woc::TXMLNode root = document->DocumentElement();
    woc::TPageDef page(nullptr);
    page.HSize = 300;
    page.VSize = 200;
    int64_t version = 11000;
    try {
        if (root.NodeName() == "print_def") {
            auto area = std::make_unique<woc::TPrintDef>(&page);
            area->LoadFrom(root, QString(), version, woc::TFileCheck{});
            page.InsertPrintDef(std::move(area), -1);
        } else {
            page.LoadFrom(root, QString(), version, woc::TFileCheck{});
        }
    } catch (const std::exception&) {
        return 0;
    }
    const QString picture = ScratchPicture();
    for (int i = 0; i < page.PrintDefs.Count(); ++i) {
        woc::TPrintDef* area = page.PrintDefs.GetItem(i);
        for (int j = 0; j < area->PictureDefs.Count(); ++j) {
            woc::TPictureDef* frame = area->PictureDefs.GetItem(j);
            if (!frame->Photo->File.isEmpty() || j % 2 == 0)
                frame->Photo->SetPhotoFile(picture, picture, false, QString(), woc::paExact, true);
        }
    }
    for (int layer = 0; layer < 3; ++layer)
        Draw(&page, layer, 0, layer == 1);
    for (int i = 0; i < page.PrintDefs.Count(); ++i)
        Draw(page.PrintDefs.GetItem(i), 0, 1.0, false);
    // The image server's caches and threads go with each input.
    woc::FreeServers();
    return 0;
}
