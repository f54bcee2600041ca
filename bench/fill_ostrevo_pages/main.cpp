// Spreading 200 photos (taken in events of about ten) over the 40 automatically laid-out pages of
// a photo book with the project's layout engine on the demo database: the clustering, the split
// search with its page ratings and the layout commands of every page. One line per run.
//
//   QT_QPA_PLATFORM=offscreen bench_fill_ostrevo_pages [runs, default 3]

#include "app/core/woc_app.h"
#include "editor/commands/undo_buffer.h"
#include "editor/photobook/ostrevo_fill.h"
#include "editor/photobook/photobook_editor.h"
#include "foundation/resources/ec_resource_manager.h"
#include "imaging/server/meta_data_source.h"
#include "model/documents/photo_book_def.h"
#include "model/layout/quillmar.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace woc;

namespace {

// Fills a new book with the same 200 photos in every run and times only the fill call. The book,
// editor and undo buffer are made anew each time, so no run meets pages that an earlier one
// filled. The photo files, the resources and the metadata source outlive the runs and are shared
// by them. Page 0 stays outside the range: main hands over the print areas of pages 1 and 40 as
// its ends.
std::unique_ptr<TPhotoBookDef> MakeBook(int inner)
{
    auto book = std::make_unique<TPhotoBookDef>();
    book->LayoutDatabasePath = QStringLiteral(WOC_DATA_FOLDER "/Products/PhotoBook21x21");
    // Runs up to and including inner, so 40 gives 41 pages, and index 40 exists for main.
    for (int p = 0; p <= inner; ++p) {
        auto page = std::make_unique<TPageDef>(book.get());
        page->HCenter = page->VCenter = 105;
        page->HSize = page->VSize = 210;
        page->Tag = 0x2;
        // The move leaves page empty, so the page is fetched back by its new index to be the
        // parent of its area.
        TPageDef* raw = book->Pages.GetItem(book->InsertPage(std::move(page), -1));
        auto area = std::make_unique<TPrintDef>(raw);
        area->HCenter = area->VCenter = 105;
        area->HSize = area->VSize = 210;
        area->Tag = 0x2;
        raw->InsertPrintDef(std::move(area), -1);
    }
    return book;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    // Text that is not a number reads as 0 and is raised to one run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    if (!QuillmarSetLibraryFile(QStringLiteral(WOC_QUILLMAR_LIBRARY)) || QuillmarVersion() < kQuillmarMinVersion) {
        std::fprintf(stderr, "the layout library could not be loaded\n");
        return 1;
    }
    QTemporaryDir dir;
    // QImage::save creates no folders, so the path must exist first.
    QDir(dir.path()).mkpath(QStringLiteral("Data/Images"));
    QImage mark(8, 8, QImage::Format_ARGB32);
    mark.fill(Qt::red);
    mark.save(dir.filePath(QStringLiteral("Data/Images/warning_small.png")));
    TECResourceManager resources;
    resources.SetProjectDirectory(dir.path() + u'/');
    resources.SetDataFolder(QStringLiteral("Data"));
    resources.ResolveRoots();
    TWOCApp app;
    app.Resources = &resources;
    TMetaDataSource metaData(dir.filePath(QStringLiteral("meta.bin")));

    QStringList names;
    const QDateTime start(QDate(2024, 5, 1), QTime(8, 0));
    for (int i = 0; i < 200; ++i) {
        const QString file = dir.filePath(QStringLiteral("p%1.jpg").arg(i));
        // Every third photo, from 0 on, is upright: 67 upright and 133 wide.
        QImage image(i % 3 ? 120 : 80, i % 3 ? 80 : 120, QImage::Format_RGB32);
        image.fill(Qt::gray);
        image.save(file);
        QFile handle(file);
        // Saving sets the modification time to now, so it is changed afterwards, through an open
        // handle as setFileTime needs. Photo 57 gets 6 May 2024, 08:07.
        handle.open(QIODevice::ReadWrite);
        // Events of ten photos a minute apart, the events a day apart.
        handle.setFileTime(start.addDays(i / 10).addSecs(60 * (i % 10)), QFileDevice::FileModificationTime);
        names << file;
    }

    for (int run = 0; run < runs; ++run) {
        TPhotoBookBase editor(std::make_unique<TEditorApplication>(app));
        editor.FDocument = MakeBook(40);
        editor.FUndoBuffer = std::make_unique<TUndoBuffer>(100);
        TOstrevoFillRequest request;
        request.Names = names;
        request.FirstPage = editor.FDocument->Pages.GetItem(1)->PrintDefs.GetItem(0);
        request.LastPage = editor.FDocument->Pages.GetItem(40)->PrintDefs.GetItem(0);
        // Three to six a page lets 40 pages hold 120 to 240 photos; 200 makes five on average.
        request.MinPictures = 3;
        request.MaxPictures = 6;
        request.MetaData = &metaData;
        QElapsedTimer timer;
        timer.start();
        const TOstrevoFillResult result = FillOstrevoPages(editor, request);
        std::printf("200 photos over 40 pages: %.0f ms, %d placed\n", timer.nsecsElapsed() / 1e6, result.PlacedCount);
    }
    // Drops the pointer to the local resources before the locals are destroyed.
    app.Resources = nullptr;
    return 0;
}
