// Times the rendering of the demo photo book's first double page: at 300 dpi with the photos
// read whole from their files (order output), and at screen size through the image server's
// caches (first paint and repaint). One line per measure.

#include "foundation/files/file_utils.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/server/image_server.h"
#include "imaging/server/meta_data_source.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "model/render/render_engine.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

using namespace woc;

namespace {

TPageDef* FirstDoublePage(TPhotoBookDef& book)
{
    for (int i = 0; i < book.Pages.Count(); ++i) {
        TPageDef* page = book.Pages.GetItem(i);
        if (page && page->IsSpread())
            return page;
    }
    return book.Pages.GetItem(0);
}

double Render(TRenderEngine& engine, TPageDef* page, const QSize& size)
{
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QElapsedTimer timer;
    timer.start();
    QPainter painter(&canvas);
    engine.BeginRenderInRect(painter, page, canvas.rect());
    engine.RenderAtFitScale(painter, page, 0, GetSharedRenderInfo(0));
    engine.EndRenderInRect(painter);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        GetImageUtils();
    } catch (const std::exception&) {
        RegisterImageUtils(std::make_unique<TImageUtilsGDIPlus>());
    }
    const QString file = QStringLiteral(WOC_DEMO_DATA_FOLDER "/Documents/DemoPhotoBook.pbf");
    TPhotoBookDef book;
    int64_t version = 10000;
    if (!book.LoadFromFile(file, file, version, -1, -1, {})) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
        return 1;
    }
    TPageDef* page = FirstDoublePage(book);
    if (!page)
        return 1;
    // The demo book's frames are empty: each gets a generated 12-megapixel photo, so the figures
    // include reading and composing photos.
    QTemporaryDir folder;
    const QString photo = folder.filePath(QStringLiteral("photo.jpg"));
    {
        QImage picture(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, 4000, 3000);
        gradient.setColorAt(0, QColor(30, 90, 160));
        gradient.setColorAt(1, QColor(240, 200, 120));
        painter.fillRect(picture.rect(), gradient);
        painter.end();
        picture.save(photo, "JPEG", 90);
    }
    int frames = 0;
    for (int i = 0; i < page->PrintDefs.Count(); ++i) {
        TPrintDef* area = page->PrintDefs.GetItem(i);
        for (int j = 0; j < area->PictureDefs.Count(); ++j) {
            area->PictureDefs.GetItem(j)->Photo->SetPhotoFile(photo, photo, false, QString(), paOutsideDefault, false);
            ++frames;
        }
    }
    std::printf("render_page_frames %d\n", frames);
    const double dotsPerMM = 300 / 25.4;
    const QSize print(int(page->GetHSize() * dotsPerMM), int(page->GetVSize() * dotsPerMM));
    {
        TRenderEngine engine;
        engine.SetOutputMode(true);
        std::printf("render_page_300dpi %dx%d ms=%.1f\n", print.width(), print.height(), Render(engine, page, print));
    }
    const QSize screen(1200, int(1200 * page->GetVSize() / page->GetHSize()));
    TRenderEngine engine;
    std::printf("render_page_screen_first %dx%d ms=%.1f\n", screen.width(), screen.height(),
                Render(engine, page, screen));
    std::printf("render_page_screen_repaint %dx%d ms=%.1f\n", screen.width(), screen.height(),
                Render(engine, page, screen));
    FreeServers();
    // The metadata database saves on release, before the program's statics go.
    FreeMetaDataSource();
    return 0;
}
