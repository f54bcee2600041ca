// The editor's action sweep over each demo document, one suite per document so that they run
// beside the other tests: every action and menu entry at every place of every page (each step
// once per kind of place on a page unless WOC_EDITOR_SWEEP_WIDE is set), then seeded random
// sequences with undo and redo between them (editor_sweep.h says how to replay or widen them).
#include "editor_sweep.h"

#include "app/cart/cart.h"
#include "app/cart/cart_item_data.h"
#include "app/cart/product_cart_item.h"
#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/action_table.h"
#include "app/main/app_services_impl.h"
#include "app/main/product_services.h"
#include "app/order/cart_handling.h"
#include "editor/photobook/base_products.h"
#include "editor/photobook/photobook_editor.h"
#include "editor/wizard/book_wizard_input.h"
#include "editor/wizard/wizard_host.h"
#include "foundation/files/install_config.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/xml/stored_data.h"
#include "imaging/server/image_server.h"
#include "model/documents/multi_page_def.h"
#include "model/layout/quillmar.h"
#include "ui/products/dvd/dvd_theme_editor.h"
#include "ui/products/photobook/frame_photobook.h"
#include "ui_fixture.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace woc::test {
namespace {

// The seeds CI runs, and the length of each sequence.
const std::vector<uint32_t> kCiSeeds = {1, 2};
constexpr int kCiSteps = 25;

// The photos of the demo lab's samples, for the wizard.
QStringList SamplePictures(const QString& data)
{
    QStringList pictures;
    QDirIterator files(data + QStringLiteral("/Samples/Pictures"), {QStringLiteral("*.jpg")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        pictures << files.next();
    pictures.sort();
    pictures.removeIf([](const QString& file) { return file.contains(QLatin1String("Readme")); });
    return pictures;
}

void CopyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator entries(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString source = entries.next();
        const QString target = to + source.mid(from.size());
        if (entries.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(source, target);
    }
}

class EditorSweep : public UiTest {
protected:
    EditorSweep()
    {
        // The demo data the steps may write into (a rotated photo, a saved document) is a copy.
        const QString data = TempPath(QStringLiteral("Data"));
        for (const char* folder : {"Samples", "Documents", "Images"}) {
            QFile::remove(data + QLatin1Char('/') + QLatin1String(folder));
            CopyFolder(DemoDataPath(QLatin1String(folder)), data + QLatin1Char('/') + QLatin1String(folder));
        }
        App.Products = TOwnedPtr<TProductItemList>(ReadProductsXML(DemoDataPath(QStringLiteral("Products.dat"))).release(),
                                                   [](TProductItemList* l) { delete l; });
        App.Cart = TOwnedPtr<TCart>(std::make_unique<TCart>(nullptr, 1, 0, false).release(), [](TCart* c) { delete c; });
        App.Services = &m_services;
        InstallProductServices(App, m_services);
        QuillmarSetLibraryFile(QStringLiteral(WOC_QUILLMAR_LIBRARY));
        RegisterBookWizardInput();
        // The products module takes the product files the cart opens, and the show's page
        // editors are there, as in the program.
        ProductPanel();
        InstallDVDShowEditors();
        // "Save as" names a file beside the others, as the customer would in its dialog.
        SetProductSaveDialog([this](const TProductItem*, bool, bool, QString& fileName) {
            fileName = TempPath(QStringLiteral("Data/Documents/SavedAs.") + QFileInfo(fileName).suffix());
            return true;
        });
        // Documents are written protected with the installation's key.
        SetInstallConfigValueForTests(QStringLiteral("DataFileKey"), QStringLiteral("Sweep test words"));
        // The main window's dispatcher: the editor's page comes up for the editor's action; the
        // others (the cart, loading a file, the wizard) are pages the sweep does not open.
        App.ActionCallback = [this](int32_t action, const QStringList&) {
            if (action == kActEditPhotobook && m_page) {
                m_page->resize(800, 560);
                m_page->show();
                SendWOCMessage(m_page.get(), kPageRefreshMessage, 0);
            }
            return true;
        };
        m_page = std::make_unique<TFramePhotoBook>(App);
    }
    ~EditorSweep() override
    {
        m_page.reset();
        ResetInstallConfig();
        ClearPassphrases();
        SetProductSaveDialog({});
        App.ActionCallback = {};
        SetWizardInputFactory({});
        QuillmarSetLibraryFile(QString());
        ProductPanel().Item = nullptr;
        UninstallProductServices(m_services);
        App.Services = nullptr;
        App.Cart.reset();
        FreeServers();
        App.Products.reset();
    }

    QString Document(const char* name) const { return TempPath(QStringLiteral("Data/Documents/")) + QLatin1String(name); }

    // A book file opened as the program opens one (a second start, the load action).
    std::function<void()> BookFile(const QString& file)
    {
        return [this, file] { App.OpenPhotobookFile(file, false); };
    }
    // A product file (a poster, a card, a calendar, a show) opened as the program opens one: the
    // cart reads it and the products module edits it as a new cart item.
    std::function<void()> ProductFile(const QString& file)
    {
        return [this, file] { TCartHandling(App).OpenPhotoProductFile(file); };
    }
    // A new product of the catalogue, as its entry on the start page opens it.
    std::function<void()> NewProduct(const QByteArray& fullId)
    {
        return [this, fullId] {
            TProductItem* product = nullptr;
            ASSERT_TRUE(App.Products->FindByFullId(fullId, product) && product != nullptr);
            ProductPanel().EditProduct(kActAddProduct, product);
        };
    }

    // A sample cart's item opened from the cart, as its row's edit button opens it.
    std::function<void()> CartItem(const QString& cartFile, const QByteArray& productId)
    {
        return [this, cartFile, productId] {
            if (App.Cart->Count() == 0) {
                ASSERT_TRUE(TCartHandling(App).LoadCart(cartFile));
            }
            for (int i = 0; i < App.Cart->Count(); ++i) {
                TCartItemData* item = App.Cart->GetItem(i);
                if (item->Product != nullptr && item->Product->GetFullId() == productId) {
                    App.EditCartItem(item, false);
                    return;
                }
            }
            FAIL() << "the cart holds no " << productId.toStdString();
        };
    }
    // A new book of the format made by the wizard's build from the sample photos; opened again,
    // the book as the build left it (saved then).
    std::function<void()> WizardBook(const QByteArray& fullId)
    {
        return [this, fullId] {
            const QString saved = TempPath(QStringLiteral("WizardBook.pbf"));
            if (QFileInfo::exists(saved)) {
                App.OpenPhotobookFile(saved, false);
                return;
            }
            ActiveProductInfo().InitWithNewProduct(fullId);
            App.ExecuteAction(kActEditPhotobook, QString());
            TPhotoBookBase* editor = m_page->Editor();
            ASSERT_NE(editor, nullptr);
            const QStringList pictures = SamplePictures(TempPath(QStringLiteral("Data")));
            ASSERT_FALSE(pictures.isEmpty());
            {
                TEditorWizardHost host(App, *editor);
                IBookWizardInput* input = host.BookInput();
                ASSERT_NE(input, nullptr);
                input->SetPictures(pictures);
                input->SetCoverPicture(pictures.front());
                input->SetCoverText("Summer at the lake 2026");
                host.BuildBook();
            }
            ASSERT_TRUE(editor->SavePhotoBookAs(false, saved));
        };
    }

    // Runs the sweep over the document the opener opens.
    void Sweep(const std::function<void()>& open)
    {
        open();
        for (const TAskedDialog& asked : Asked)
            ADD_FAILURE() << "asked while opening: " << asked.Text.toStdString();
        ASSERT_NE(m_page->Editor(), nullptr);
        ASSERT_NE(m_page->Editor()->FDocument, nullptr);
        TEditorSweep sweep(App, *m_page, open, Asked);
        for (const QString& broken : sweep.BrokenInvariants())
            ADD_FAILURE() << "as opened: " << broken.toStdString();
        sweep.SweepEverything();
    }
    void RandomSequences(const std::function<void()>& open)
    {
        const TSweepSettings settings = TSweepSettings::FromEnvironment(kCiSeeds, kCiSteps);
        for (const uint32_t seed : settings.Seeds) {
            open();
            ASSERT_NE(m_page->Editor(), nullptr);
            ASSERT_NE(m_page->Editor()->FDocument, nullptr);
            TEditorSweep sweep(App, *m_page, open, Asked);
            sweep.RandomSequence(seed, settings.Steps);
        }
    }

    TAppServices m_services{App};
    std::unique_ptr<TFramePhotoBook> m_page;
};

// One suite per document: each is a test of its own in CI, run beside the others.
#define WOC_EDITOR_SWEEP(Suite, opener)                                                                               \
    class Suite : public EditorSweep {};                                                                              \
    TEST_F(Suite, EveryStepAtEveryPlaceKeepsTheDocumentAndUndoes) { Sweep(opener); }                                  \
    TEST_F(Suite, RandomStepsWithUndoAndRedoBetween) { RandomSequences(opener); }

WOC_EDITOR_SWEEP(EditorSweepBook, BookFile(Document("DemoPhotoBook.pbf")))
WOC_EDITOR_SWEEP(EditorSweepCalendar, ProductFile(Document("DemoCalendar.pcf")))
WOC_EDITOR_SWEEP(EditorSweepPoster, ProductFile(Document("DemoPoster.ppd")))
WOC_EDITOR_SWEEP(EditorSweepCanvas, NewProduct("Mirelune.Canvas"))
WOC_EDITOR_SWEEP(EditorSweepCollage, CartItem(TempPath(QStringLiteral("Data/Samples/Demo.psc")), "Mirelune.Cards.Birthday"))
WOC_EDITOR_SWEEP(EditorSweepShow, ProductFile(Document("DemoSlideShow.ppd")))
WOC_EDITOR_SWEEP(EditorSweepWizardBook, WizardBook("PhotoBooks.Square21"))

} // namespace
} // namespace woc::test
