// Saving and loading a cart of 2,000 print items (ten pictures, each printed 200 times in one
// of two formats): the first save copies the pictures into the picture folder, the second finds
// them there; then the cart file is loaded into a new cart. The reference, run in each round just
// before the cart's first save, copies the same 2,000 pictures into a fresh folder and syncs the
// file system once: the part of a save no cart can avoid. One line per measure; the first save's
// ratio to the reference and its time beyond it close the output.
//
//   bench_cart_file [rounds, default 3] [folder, default a new temporary folder]

#include "app/cart/cart.h"
#include "app/cart/print_cart_item.h"
#include "app/catalogue/product_item.h"
#include "app/catalogue/xchg.h"
#include "app/core/woc_app.h"
#include "foundation/log/debug_config.h"
#include "foundation/xml/xml_doc.h"
#include "imaging/server/meta_data_source.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace woc;

namespace {

// Copies each item's picture into a new folder under a name of its own, then one syncfs.
double ReferenceCopy(const QStringList& pictures, int items, const QString& folder)
{
    namespace fs = std::filesystem;
    QElapsedTimer timer;
    timer.start();
    const fs::path target(folder.toStdString());
    fs::create_directory(target);
    char name[32];
    for (int i = 0; i < items; ++i) {
        std::snprintf(name, sizeof name, "File_%03d.jpg", i + 1);
        fs::copy_file(pictures.at(i % pictures.size()).toStdString(), target / name);
    }
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // Run by hand, often without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/bench_cart-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/bench_cart-XXXXXX"));
    if (!dir.isValid())
        return 1;
    SetMetaDataFolder(dir.path());
    // The timing is the cart's, not the cipher's.
    QFile config(dir.filePath(QStringLiteral("Debug.cfg")));
    config.open(QIODevice::WriteOnly);
    config.write("DisableEncrypting=1\n");
    config.close();
    LoadDebugConfig(config.fileName());

    TWOCApp app;
    auto document = TXMLDocument::Parse("<productsdef version=\"1.0\"><group id=\"Prints\" edit=\"prints\">"
                                        "<subgroup defchild=\"10\"/><product id=\"10\"/><product id=\"13\"/>"
                                        "</group></productsdef>");
    app.Products = TOwnedPtr<TProductItemList>(
        ReadProductsDocument(*document, QStringLiteral("Products.dat")).release(),
        [](TProductItemList* list) { std::unique_ptr<TProductItemList> owned(list); });
    TProductItem* formats[2] = {nullptr, nullptr};
    app.Products->FindByFullId("Prints.10", formats[0]);
    app.Products->FindByFullId("Prints.13", formats[1]);

    QStringList pictures;
    for (int i = 0; i < 10; ++i) {
        const QString file = dir.filePath(QStringLiteral("picture%1.jpg").arg(i));
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i * 30, 200, 200));
        picture.save(file, "JPG");
        pictures << file;
    }

    double firstMs = 0, againMs = 0, loadMs = 0, referenceMs = 0;
    for (int r = 0; r < rounds; ++r) {
        TCart cart(nullptr, 1, 0, false);
        cart.FileName = dir.filePath(QStringLiteral("cart%1.psc").arg(r));
        for (int i = 0; i < 2000; ++i) {
            auto item = std::make_unique<TPrintCartItemData>();
            item->SetProduct(formats[i % 2]);
            const QString& file = pictures.at(i % pictures.size());
            item->GetFirstPictureDef()->Photo->SetPhotoFile(file, file, false, QString(), paOutsideDefault, false);
            item->SetFitting(pfoCut);
            std::unique_ptr<TCartItemData> owned = std::move(item);
            cart.AddItem(owned, false);
        }
        referenceMs += ReferenceCopy(pictures, 2000, dir.filePath(QStringLiteral("reference%1").arg(r)));
        QElapsedTimer timer;
        timer.start();
        if (cart.Save(true, csfWrite, 0) < 0)
            return 2;
        firstMs += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        if (cart.Save(true, csfWrite, 0) < 0)
            return 2;
        againMs += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        TCart loaded(nullptr, 1, 0, false);
        QString message;
        loaded.Load(cart.FileName, *app.Products, true, message);
        loadMs += double(timer.nsecsElapsed()) / 1e6;
        if (loaded.Count() != 2000)
            return 3;
    }
    std::printf("cart save, 2000 print items, pictures copied: %.1f ms\n", firstMs / rounds);
    std::printf("cart save again, pictures in place: %.1f ms\n", againMs / rounds);
    std::printf("cart load, 2000 print items: %.1f ms\n", loadMs / rounds);
    std::printf("reference: 2000 pictures copied, one sync: %.1f ms\n", referenceMs / rounds);
    std::printf("cart save / reference: %.2f\n", firstMs / referenceMs);
    std::printf("cart save beyond the reference: %.1f ms\n", (firstMs - referenceMs) / rounds);
    FreeMetaDataSource();
    return 0;
}
