// Renders every page of the demo photo book at 1600 pixels across into page_NN.png files of
// the folder given, with the photos read whole from their files (empty frames get a generated
// photo).

#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/server/image_server.h"
#include "imaging/server/meta_data_source.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "model/render/render_engine.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

using namespace woc;

// Works in three passes: load the book, give its empty frames a photo, then render page by page.
// Returns 2 without an argument, 1 if the book cannot be read or any page fails, and 0 otherwise.
int main(int argc, char** argv)
{
    // Must come before the QGuiApplication, whose constructor picks the platform plugin; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: render_demo_book <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    try {
        // Used as a probe: the GDI+ implementation is registered only if this throws, so one
        // already in place stays.
        GetImageUtils();
    } catch (const std::exception&) {
        RegisterImageUtils(std::make_unique<TImageUtilsGDIPlus>());
    }
    // The data folder is a macro joined to the literal, so the path is fixed when the program is
    // built.
    const QString file = QStringLiteral(WOC_DEMO_DATA_FOLDER "/Documents/DemoPhotoBook.pbf");
    TPhotoBookDef book;
    int64_t version = 10000;
    if (!book.LoadFromFile(file, file, version, -1, -1, {})) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
        return 1;
    }
    // The demo book's frames are empty: they get a generated photo, so the pages show the
    // composition of photos in their frames.
    QTemporaryDir scratch;
    // The folder is deleted with `scratch`, which therefore has to outlive the rendering below,
    // where the frames refer to this file.
    const QString photo = scratch.filePath(QStringLiteral("photo.jpg"));
    {
        QImage picture(1200, 900, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, 1200, 900);
        gradient.setColorAt(0, QColor(30, 90, 160));
        gradient.setColorAt(1, QColor(240, 200, 120));
        painter.fillRect(picture.rect(), gradient);
        painter.setPen(QPen(Qt::white, 12));
        painter.drawEllipse(QRect(300, 150, 600, 600));
        painter.end();
        picture.save(photo, "JPEG", 90);
    }
    for (int i = 0; i < book.Pages.Count(); ++i) {
        TPageDef* page = book.Pages.GetItem(i);
        for (int j = 0; page && j < page->PrintDefs.Count(); ++j) {
            TPrintDef* area = page->PrintDefs.GetItem(j);
            for (int k = 0; k < area->PictureDefs.Count(); ++k) {
                TPictureDef* frame = area->PictureDefs.GetItem(k);
                // Frames that already name a photo keep it.
                if (frame->Photo->File.isEmpty())
                    frame->Photo->SetPhotoFile(photo, photo, false, QString(), paOutsideDefault, false);
            }
        }
    }
    TRenderInfo info;
    info.PageColor = 0x00FFFFFF;
    info.EmptyFrameColor = 0x00E0E0E0;
    int failures = 0;
    for (int i = 0; i < book.Pages.Count(); ++i) {
        TPageDef* page = book.Pages.GetItem(i);
        // Also guards the division by the page width below. A skipped page is not a failure, and
        // later files keep their page numbers, leaving a gap.
        if (!page || page->GetHSize() <= 0 || page->GetVSize() <= 0)
            continue;
        // The height follows the page's proportions: a 297 x 210 page gives 1600 x 1131.
        const QSize size(1600, int(1600 * page->GetVSize() / page->GetHSize()));
        QImage canvas(size, QImage::Format_RGB32);
        // Whatever the engine leaves unpainted stays light grey.
        canvas.fill(Qt::lightGray);
        // Caught per page, so one bad page does not stop the rest. The painter ends with this
        // block, before the canvas is saved; after an exception the canvas is still saved as far
        // as it was drawn.
        try {
            TRenderEngine engine;
            engine.SetOutputMode(true);
            QPainter painter(&canvas);
            engine.BeginRenderInRect(painter, page, canvas.rect());
            engine.RenderAtFitScale(painter, page, 0, info);
            engine.EndRenderInRect(painter);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "page %d: %s\n", i + 1, e.what());
            ++failures;
        }
        // Numbers start at 1 with at least two digits: page_01.png, page_10.png, page_100.png.
        const QString name = folder + QStringLiteral("/page_%1.png").arg(i + 1, 2, 10, QLatin1Char('0'));
        if (!canvas.save(name))
            ++failures;
        else
            std::printf("%s\n", qPrintable(name));
    }
    FreeServers();
    // The metadata database saves on release, before the program's statics go.
    FreeMetaDataSource();
    return failures == 0 ? 0 : 1;
}
