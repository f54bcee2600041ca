// Times the 3D preview's software device on the demo photo book's scene: the open book with the
// demo book's first spread pasted on (page pictures at 4 pixels a millimetre, as the preview
// makes them), rendered at 800 x 600 on this one thread. Prints the texture preparation once
// and the frames per second of the rendering.

#include "editor/preview/d3d_render_engine.h"
#include "foundation/files/path_macros.h"
#include "foundation/xml/xml_doc.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "model/documents/photo_book_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "model/render/area_render.h"
#include "model/render/render_engine.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>

#include <cmath>
#include <cstdio>
#include <exception>

using namespace woc;

// Renders the first spread of the demo photo book into page pictures, hands them to a 3D scene
// read from XML, and times two stages separately: the texture update and the repeated drawing of a
// frame. The order matters: the path macro is registered before the scene path is expanded, the
// engine gets its scene before it is initialised, and the pictures are added before the textures
// are updated. A book that can't be read, a book without a spread or a caught exception ends the
// run with exit code 1.
int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application object is constructed, so this has to come
    // first; the run then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        GetImageUtils();
    } catch (const std::exception&) {
        RegisterImageUtils(std::make_unique<TImageUtilsGDIPlus>());
    }
    QString dataFolder;
    RegisterPathMacro(dataFolder, QStringLiteral("{Data}"), QStringLiteral(WOC_DEMO_DATA_FOLDER));
    const QString file = QStringLiteral(WOC_DEMO_DATA_FOLDER "/Documents/DemoPhotoBook.pbf");
    TPhotoBookDef book;
    int64_t version = 10000;
    if (!book.LoadFromFile(file, file, version, -1, -1, {})) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
        return 1;
    }
    TPageDef* spread = nullptr;
    for (int i = 0; i < book.Pages.Count() && !spread; ++i)
        if (book.Pages.GetItem(i)->IsSpread())
            spread = book.Pages.GetItem(i);
    if (!spread)
        return 1;
    try {
        const auto document = ReadXMLDocumentFromFile(ExpandPathMacros(QStringLiteral("{Data}\\Scenes\\book.xml")));
        TD3DRenderEngine engine(&CreateSoftRenderDevice);
        engine.SetScene(std::make_unique<T3DScene>(document.get()));
        engine.AspectRatio = 1.5f;
        engine.Initialize();

        TRenderInfo info;
        info.PageColor = 0x00FFFFFF;
        info.EmptyFrameColor = 0x00E0E0E0;
        std::vector<QImage> pages;
        for (int i = 0; i < spread->PrintDefs.Count(); ++i) {
            TPrintDef* area = spread->PrintDefs.GetItem(i);
            float work = 0;
            // The size is cut to whole millimetres before the scaling: an area 210.7 mm wide gives
            // 210 * 4 = 840 pixels, not 842.
            pages.push_back(RenderToBitmap(area, int(std::floor(area->GetHSize())) * 4,
                                           int(std::floor(area->GetVSize())) * 4, false, 0, true, info, work));
        }
        // A single picture covers both pages, so it is cut down the middle into left and right.
        // With an odd width the last column is dropped: 1681 pixels give two halves of 840.
        if (pages.size() == 1) {
            const QImage whole = pages[0];
            pages = {whole.copy(0, 0, whole.width() / 2, whole.height()),
                     whole.copy(whole.width() / 2, 0, whole.width() / 2, whole.height())};
        }
        // Started only now, so drawing and splitting the page pictures stays out of the texture
        // figure.
        QElapsedTimer timer;
        timer.start();
        for (const QImage& page : pages)
            engine.Scene()->AddPagePicture(page);
        engine.UpdatePageTextures();
        std::printf("page textures (%d pictures, %dx%d): %.1f ms\n", int(pages.size()), pages[0].width(),
                    pages[0].height(), timer.nsecsElapsed() / 1e6);

        QImage picture(800, 600, QImage::Format_ARGB32);
        // Five frames go untimed, which keeps one-off first-frame costs out of the mean.
        for (int i = 0; i < 5; ++i)
            engine.RenderToPicture(picture);
        const int frames = 200;
        timer.restart();
        for (int i = 0; i < frames; ++i)
            engine.RenderToPicture(picture);
        // Nanoseconds to milliseconds, then per frame: 2 s for 200 frames is 10 ms each, or 100
        // frames a second.
        const double ms = timer.nsecsElapsed() / 1e6 / frames;
        std::printf("render 800x600: %.2f ms a frame, %.1f frames a second\n", ms, 1000.0 / ms);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
