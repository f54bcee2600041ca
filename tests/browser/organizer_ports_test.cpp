// The organizer's ports over the application: "Order prints" puts the pictures into the cart as
// prints, leaves out what cannot be read, makes the prints page fill its rows anew and takes the
// check mark off "Include subdirectories".
#include "browser/organizer/organizer_ports.h"

#include "app/cart/print_items.h"
#include "app/catalogue/active_product.h"
#include "app/core/woc_app.h"
#include "app/main/prj_comps.h"
#include "foundation/errors/windows_memory_info.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "app/order_app_support.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

// Sizes for every picture but those named "broken".
class TSizeReader : public TImageUtils {
public:
    // Answers by the name alone, so the files need not hold real pictures. On failure the three
    // output values stay untouched.
    bool GetImageFileSize(const QString& fileName, int& width, int& height, int& bits) override
    {
        if (fileName.contains(QLatin1String("broken")))
            return false;
        width = 3000;
        height = 2000;
        bits = 24;
        return true;
    }
};

// Every print of one format, into the cart.
class TStubFactory : public TPrintItemFactory {
public:
    TStubFactory(TWOCApp& app, TProductItem* format) : TPrintItemFactory(app), m_app(app), m_format(format) {}
    bool CreatePrintItem(std::unique_ptr<TPrintCartItemData>& item, const QString&, const QByteArray&, bool addToCart,
                         bool, const TPrintCartItemData*, bool) override
    {
        item->SetProduct(m_format);
        item->Quantity = 1;
        if (addToCart) {
            // AddItem takes a reference to a pointer of the base type, to which the print pointer
            // cannot bind, so ownership moves over through release(). From here on item is null
            // and must not be used.
            std::unique_ptr<TCartItemData> owned(item.release());
            m_app.Cart->AddItem(owned, true);
        }
        // Without addToCart the filled item stays with the caller.
        return true;
    }

private:
    TWOCApp& m_app;
    TProductItem* m_format;
};

class OrganizerPortsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The image utilities are shared by the whole process, so those registered before are
        // freed before the test's own reader takes their place.
        FreeImageUtils();
        RegisterImageUtils(std::make_unique<TSizeReader>());
        // The application comes first: the factory keeps a reference to it and a pointer to a
        // product found in its catalogue.
        m_app = std::make_unique<test::TOrderTestApp>();
        m_factory = std::make_unique<TStubFactory>(App(), m_app->Find("Prints.10"));
        SetPrintItemFactory(m_factory.get());
        SetCurrentProduct(m_app->Find("Prints"));
        // Fixed figures of 4 GiB and 1 GiB keep the memory of the test machine out of the result.
        // The cast comes before the shift because 4 << 30 does not fit into an int.
        GetWindowsMemoryInfo().SetReader([] { return TMemoryStatus{uint64_t(4) << 30, uint64_t(1) << 30}; });
    }
    void TearDown() override
    {
        // The data module was built on the application, so it goes while that still exists. The
        // global pointers are cleared before the factory and the application they lead to are
        // destroyed.
        App().DataModule.reset();
        GetWindowsMemoryInfo().SetReader({});
        SetCurrentProduct(nullptr);
        SetPrintItemFactory(nullptr);
        App().ProgressCancelCallback = nullptr;
        m_factory.reset();
        m_app.reset();
        FreeImageUtils();
        // Later tests in the same process get the GDI+ utilities instead of this file's reader.
        RegisterImageUtils(std::make_unique<TImageUtilsGDIPlus>());
    }
    TWOCApp& App() { return m_app->App; }
    // Makes small files with placeholder content in the temporary folder and returns their full
    // paths in the order given.
    QStringList Files(const QStringList& names)
    {
        QStringList files;
        for (const QString& name : names) {
            QFile file(m_dir.filePath(name));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("picture");
            files << file.fileName();
        }
        return files;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<test::TOrderTestApp> m_app;
    std::unique_ptr<TStubFactory> m_factory;
};

TEST_F(OrganizerPortsTest, OrderedPicturesBecomePrintsAndThePrintsPageFillsAnew)
{
    auto* module = new TPrjComps(App());
    App().DataModule = TOwnedPtr<TPrjComps>(module, [](TPrjComps* m) { delete m; });
    // Checked beforehand, so that finding it unchecked afterwards can only be the work of
    // AddPrints.
    module->ActionViewSubfolders->setChecked(true);
    // Clears the flag for the same reason: Changed must be set by the order itself.
    App().Cart->SetChanged(false);

    const TOrganizerPorts ports = MakeApplicationOrganizerPorts(App());
    ASSERT_TRUE(ports.AddPrints);
    const QStringList files = Files({"a.jpg", "broken.jpg", "c.jpg"});
    ports.AddPrints(files);

    // Three files are ordered and the middle one has no readable size. Two prints show that it is
    // left out and that the one after it is still taken.
    EXPECT_EQ(m_app->Cart().Count(), 2);
    EXPECT_TRUE(App().Cart->Changed);
    EXPECT_FALSE(module->ActionViewSubfolders->isChecked());
}

TEST_F(OrganizerPortsTest, OrderingWorksWithoutThePictureViewActions)
{
    // No DataModule is set in this test, so AddPrints has no action to uncheck and must still fill
    // the cart.
    const TOrganizerPorts ports = MakeApplicationOrganizerPorts(App());
    ports.AddPrints(Files({"a.jpg"}));
    EXPECT_EQ(m_app->Cart().Count(), 1);
    EXPECT_TRUE(App().Cart->Changed);
}

} // namespace
} // namespace woc
