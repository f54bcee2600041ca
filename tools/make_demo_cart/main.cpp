// make_demo_cart <data folder>
//
// Writes the demo cart <data folder>/Samples/Demo.psc the way the program stores a cart: two
// prints of pictures drawn here (a harbour at 10 x 15 cm, a meadow at 13 x 18 cm) and the demo's
// greeting card document with the meadow in its frame, saved through the cart's own writer in the plain form
// (DisableEncrypting), its pictures in the cart's picture folder beside it. The pictures are
// small and drawn with fixed shapes, so every run writes the same files.

#include "app/cart/cart.h"
#include "app/cart/managed_cart_items.h"
#include "app/cart/print_cart_item.h"
#include "app/cart/product_cart_item.h"
#include "app/catalogue/model_catalogue_pages.h"
#include "app/catalogue/product_item.h"
#include "app/catalogue/xchg.h"
#include "app/core/woc_app.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/debug_config.h"
#include "foundation/xml/app_info.h"
#include "foundation/xml/xml_doc.h"
#include "imaging/server/meta_data_source.h"
#include "model/documents/product_documents.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTextStream>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace {

int Run(const QStringList& args);

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int result = Run(app.arguments());
    woc::FreeMetaDataSource();
    return result;
}

namespace {

// A 480 x 320 picture: a sky over a band of land or sea, with a sun.
void DrawPicture(const QString& file, const QColor& sky, const QColor& ground, bool waves)
{
    QImage picture(480, 320, QImage::Format_RGB32);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient air(0, 0, 0, 200);
    air.setColorAt(0, sky.lighter(140));
    air.setColorAt(1, sky);
    p.fillRect(QRect(0, 0, 480, 200), air);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 214, 102));
    p.drawEllipse(QPointF(370, 80), 34, 34);
    QPainterPath land;
    land.moveTo(0, 200);
    if (waves) {
        for (int x = 0; x <= 480; x += 40)
            land.quadTo(x + 20, 190, x + 40, 200);
    } else {
        land.cubicTo(120, 150, 260, 230, 480, 170);
    }
    land.lineTo(480, 320);
    land.lineTo(0, 320);
    land.closeSubpath();
    p.setBrush(ground);
    p.drawPath(land);
    p.end();
    picture.save(file, "JPG", 85);
}

int Run(const QStringList& args)
{
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "usage: make_demo_cart <data folder>\n";
        return 2;
    }
    try {
        const QDir data(args[1]);
        QString dataFolder;
        woc::RegisterPathMacro(dataFolder, QStringLiteral("{Data}"), data.absolutePath());

        QTemporaryDir work;
        QFile debug(QDir(work.path()).filePath(QStringLiteral("Debug.cfg")));
        if (!work.isValid() || !debug.open(QIODevice::WriteOnly)) {
            err << "cannot write the switches file\n";
            return 1;
        }
        debug.write("DisableEncrypting=1\n");
        debug.close();
        woc::LoadDebugConfig(debug.fileName());

        woc::InstallModelCataloguePages();
        woc::RegisterBuiltInManagedCartItemClasses();
        woc::TWOCApp app;
        woc::SetMetaDataFolder(work.path());
        std::unique_ptr<woc::TProductItemList> catalogue = woc::ReadProductsXML(data.filePath(QStringLiteral("Products.dat")));
        if (!catalogue) {
            err << "cannot read the catalogue\n";
            return 1;
        }
        const auto find = [&](const QByteArray& id) {
            woc::TProductItem* product = nullptr;
            if (!catalogue->FindByFullId(id, product))
                throw std::runtime_error("no product " + id.toStdString());
            return product;
        };

        // The program learns a print's size from the lab (its product list); without it a print
        // has no size and nothing is drawn for the order. The demo lab's two print articles:
        struct TPrintArticle {
            const char* id;
            float width, height; // mm
        };
        std::vector<std::unique_ptr<woc::TXchg>> articles;
        for (const TPrintArticle& known : {TPrintArticle{"Prints.10", 152, 102}, TPrintArticle{"Prints.13", 178, 127}}) {
            auto article = std::make_unique<woc::TXchg>();
            article->Id = known.id;
            article->Width = known.width;
            article->Height = known.height;
            article->DotsPerMM = 12;
            find(known.id)->Xchg = article.get();
            articles.push_back(std::move(article));
        }

        const QString harbour = QDir(work.path()).filePath(QStringLiteral("Harbour.jpg"));
        const QString meadow = QDir(work.path()).filePath(QStringLiteral("Meadow.jpg"));
        DrawPicture(harbour, QColor(86, 148, 214), QColor(40, 96, 160), true);
        DrawPicture(meadow, QColor(120, 176, 222), QColor(88, 150, 70), false);

        // The cart of the last run goes first: the writer numbers the pictures it copies.
        const QString samples = data.filePath(QStringLiteral("Samples"));
        QDir().mkpath(samples);
        QDir(QDir(samples).filePath(QStringLiteral("Demo-files"))).removeRecursively();
        QFile::remove(QDir(samples).filePath(QStringLiteral("Demo.psc")));
        woc::TCart cart(nullptr, 1, 0, false);
        cart.FileName = QDir(samples).filePath(QStringLiteral("Demo.psc"));
        const auto addPrint = [&](const QString& picture, const QByteArray& product, int quantity) {
            std::unique_ptr<woc::TCartItemData> item = [&] {
                auto print = std::make_unique<woc::TPrintCartItemData>();
                print->SetProduct(find(product));
                print->GetFirstPictureDef()->Photo->SetPhotoFile(picture, QFileInfo(picture).fileName(), false, QString(),
                                                                 woc::paOutsideDefault, false);
                print->SetFitting(woc::pfoCut);
                print->Quantity = quantity;
                return std::unique_ptr<woc::TCartItemData>(std::move(print));
            }();
            cart.AddItem(item, false);
        };
        addPrint(harbour, "Prints.10", 2);
        addPrint(meadow, "Prints.13", 1);
        // The card is the demo's greeting card document with the meadow in its photo frame: an
        // empty card is refused at the order ("The product is empty.").
        std::unique_ptr<woc::TCartItemData> card = woc::CreateProductCartItem(find("Mirelune.Cards.Birthday"));
        auto document = std::make_unique<woc::TProductMultiPageDef>();
        const QString cardFile = data.filePath(QStringLiteral("Documents/DemoGreetingCard.ppd"));
        int64_t version = 10000;
        if (!document->LoadFromFile(cardFile, cardFile, version, -1, -1, {}) || document->Pages.Count() == 0
            || document->Pages.GetItem(0)->PrintDefs.Count() == 0
            || document->Pages.GetItem(0)->PrintDefs.GetItem(0)->PictureDefs.Count() == 0) {
            err << "cannot read the card with its photo frame from " << cardFile << '\n';
            return 1;
        }
        document->Pages.GetItem(0)->PrintDefs.GetItem(0)->PictureDefs.GetItem(0)->Photo->SetPhotoFile(
            meadow, QFileInfo(meadow).fileName(), false, QString(), woc::paOutsideDefault, false);
        card->Document = std::move(document);
        card->Quantity = 1;
        cart.AddItem(card, false);
        cart.Save(true, woc::csfWrite, -1);

        // The program record names the program by its file name, not by the tool's path.
        const std::unique_ptr<woc::TXMLDocument> written = woc::ReadXMLDocumentFromFile(cart.FileName);
        if (!written || written->DocumentElement().IsNull()) {
            err << cart.FileName << " could not be read back\n";
            return 1;
        }
        written->DocumentElement().SetAttribute("exe_name", QString::fromUtf8(woc::GetAppInfo().OriginalFilename));
        woc::SaveXMLDocument(*written, cart.FileName, false, true, false);
        return 0;
    } catch (const std::exception& e) {
        err << "make_demo_cart: " << e.what() << '\n';
        return 1;
    }
}

} // namespace
