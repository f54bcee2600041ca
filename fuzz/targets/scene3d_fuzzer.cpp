// The 3D scene files of the catalogue's products: read into a scene, packed into the vertex
// buffer and drawn small on the software device with a page picture pasted on, so the
// rasteriser meets the coordinates and texture coordinates the file gives.
#include "fuzz/fuzz_target.h"

#include "editor/preview/d3d_render_engine.h"
#include "editor/preview/scene3d.h"
#include "foundation/xml/xml_doc.h"

#include <QImage>

#include <exception>

WOC_FUZZ_TARGET(scene3d)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const std::unique_ptr<woc::TXMLDocument> document = woc::fuzz::ReadDataFileDocument(data, size);
    if (!document)
        return 0;
    try {
        woc::TD3DRenderEngine engine(&woc::CreateSoftRenderDevice);
        engine.SetScene(std::make_unique<woc::T3DScene>(document.get()));
        // Texture and mask files are left out: the fuzzer's input names no file of its own.
        for (auto& object : engine.Scene()->objects) {
            object->textureInfo.filename.clear();
            object->textureInfo.maskfile.clear();
        }
        engine.Initialize();
        QImage page(16, 12, QImage::Format_ARGB32);
        page.fill(0xFF336699u);
        engine.Scene()->AddPagePicture(page);
        engine.Scene()->AddPagePicture(page);
        engine.UpdatePageTextures();
        QImage picture(48, 32, QImage::Format_ARGB32);
        engine.RenderToPicture(picture);
    } catch (const std::exception&) {
        // index lists, Bezier guards, empty scenes and texture failures are documented errors
    }
    return 0;
}
