// The prints module: photos become print items in list order with their working copies, the
// caller's list loses the pictures that cannot be read, the cart's item limit and the progress
// threshold, the customer's cancel, where a second print of a picture goes in the box, the ratio
// check, a row's emptied quantity field, and the module that opens saved print products.
#include "app/main/prints_base.h"

#include "app/cart/print_items.h"
#include "app/main/app_services_impl.h"
#include "app/main/product_services.h"
#include "app/catalogue/active_product.h"
#include "app/core/woc_app.h"
#include "foundation/errors/windows_memory_info.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "model/elements/area_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "order_app_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace woc {
namespace {

// Reads sizes only of files whose name does not hold "broken".
class TSizeReader : public TImageUtils {
public:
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

// Makes every print of the group's first format and adds it; the customer may cancel at a call.
class TStubFactory : public TPrintItemFactory {
public:
    explicit TStubFactory(TWOCApp& app, TProductItem* format) : TPrintItemFactory(app), m_app(app), m_format(format) {}
    bool CreatePrintItem(std::unique_ptr<TPrintCartItemData>& item, const QString& pictureFile, const QByteArray&,
                         bool addToCart, bool, const TPrintCartItemData*, bool) override
    {
        Files << pictureFile;
        item->SetProduct(m_format);
        item->Quantity = 1;
        if (addToCart) {
            std::unique_ptr<TCartItemData> owned(item.release());
            m_app.Cart->AddItem(owned, true);
        }
        if (Files.size() == CancelAtCall)
            CancelAddingPrints();
        return true;
    }
    QStringList Files;
    int CancelAtCall = -1;

private:
    TWOCApp& m_app;
    TProductItem* m_format;
};

// The prints box as the module sees it: rows of items, inserts recorded.
class TFakeBox : public IPrintItemsBox {
public:
    void BeginElementUpdate() override { ++Begun; }
    void EndElementUpdate() override { ++Ended; }
    void ClearElements() override { Rows.clear(); }
    void AddElement(TCartItemData* item) override { Rows.push_back(item); }
    void InsertElement(TCartItemData* item, int index) override
    {
        Inserted.push_back(index);
        Rows.insert(Rows.begin() + std::clamp(index, 0, int(Rows.size())), item);
    }
    int IndexOfItemData(const TCartItemData* item) const override
    {
        const auto it = std::find(Rows.begin(), Rows.end(), item);
        return it == Rows.end() ? -1 : int(it - Rows.begin());
    }
    int ElementCount() const override { return int(Rows.size()); }
    TCartItemData* ElementItem(int index) const override { return Rows[size_t(index)]; }
    std::vector<TCartItemData*> Rows;
    std::vector<int> Inserted;
    int Begun = 0;
    int Ended = 0;
};

// Records the progress kinds (lParam of message 1225) and the page notices (1125).
class TRecorder : public QObject {
public:
    std::vector<intptr_t> ProgressKinds;
    std::vector<intptr_t> PageRefreshes;
    bool event(QEvent* e) override
    {
        if (TWOCMessage* m = AsWOCMessage(e, kAppProgressMessage)) {
            ProgressKinds.push_back(m->LParam);
            return true;
        }
        if (TWOCMessage* m = AsWOCMessage(e, kPageRefreshMessage)) {
            PageRefreshes.push_back(m->WParam);
            return true;
        }
        return QObject::event(e);
    }
    bool Shows(intptr_t kind) const { return std::find(ProgressKinds.begin(), ProgressKinds.end(), kind) != ProgressKinds.end(); }
};

class PrintsBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        FreeImageUtils();
        RegisterImageUtils(std::make_unique<TSizeReader>());
        m_app = std::make_unique<test::TOrderTestApp>();
        m_factory = std::make_unique<TStubFactory>(App(), m_app->Find("Prints.10"));
        SetPrintItemFactory(m_factory.get());
        SetCurrentProduct(m_app->Find("Prints"));
        // Plenty of memory unless a test says otherwise.
        GetWindowsMemoryInfo().SetReader([] { return TMemoryStatus{uint64_t(4) << 30, uint64_t(1) << 30}; });
        SetAppProgressWindow(&m_recorder);
    }
    void TearDown() override
    {
        UninstallServices();
        SetAppProgressWindow(nullptr);
        GetWindowsMemoryInfo().SetReader({});
        SetCurrentProduct(nullptr);
        SetPrintItemFactory(nullptr);
        App().ProgressCancelCallback = nullptr;
        m_factory.reset();
        m_app.reset();
        FreeImageUtils();
        RegisterImageUtils(std::make_unique<TImageUtilsGDIPlus>());
    }
    TWOCApp& App() { return m_app->App; }
    TCart& Cart() { return m_app->Cart(); }
    // The application again on another catalogue, the group "Prints" current.
    void UseCatalogue(const QByteArray& catalogue)
    {
        SetPrintItemFactory(nullptr);
        SetCurrentProduct(nullptr);
        m_factory.reset();
        m_app = std::make_unique<test::TOrderTestApp>(catalogue);
        m_factory = std::make_unique<TStubFactory>(App(), m_app->Find("Prints.10"));
        SetPrintItemFactory(m_factory.get());
        SetCurrentProduct(m_app->Find("Prints"));
    }
    // The product services the program runs with (the group's pieces among them).
    void InstallServices()
    {
        m_services = std::make_unique<TAppServices>(App());
        InstallProductServices(App(), *m_services);
        App().Services = m_services.get();
    }
    void UninstallServices()
    {
        if (!m_services)
            return;
        App().Services = nullptr;
        UninstallProductServices(*m_services);
        m_services.reset();
    }
    std::vector<int32_t> Quantities() const
    {
        std::vector<int32_t> quantities;
        for (const TCartItemData* item : m_app->Cart().Items())
            quantities.push_back(item->Quantity);
        return quantities;
    }
    // Picture files that exist; names with "broken" are files the size reader refuses.
    QStringList Files(const QStringList& names)
    {
        QStringList files;
        for (const QString& name : names) {
            const QString path = m_dir.filePath(name);
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("picture");
            files << path;
        }
        return files;
    }
    QStringList Numbered(int count)
    {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << QStringLiteral("photo%1.jpg").arg(i);
        return Files(names);
    }
    QStringList CartFiles() const
    {
        QStringList files;
        for (TCartItemData* item : m_app->Cart().Items())
            files << static_cast<TPrintCartItemData*>(item)->GetFileCounter()->GetFileName();
        return files;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<test::TOrderTestApp> m_app;
    std::unique_ptr<TStubFactory> m_factory;
    std::unique_ptr<TAppServices> m_services;
    TRecorder m_recorder;
};

TEST_F(PrintsBaseTest, PicturesBecomePrintsInListOrderAndTheListKeepsOnlyTheirWorkingCopies)
{
    QStringList files = Files({"a.jpg", "broken.jpg", "c.jpg", "d.jpg"});
    const QStringList original = files;
    TFakeBox box;
    AddImagesAsPrints(files, &box);

    ASSERT_EQ(Cart().Count(), 3);
    EXPECT_EQ(files, (QStringList{original[0], original[2], original[3]}));
    // Every item holds its working copy, and the rows follow the cart.
    EXPECT_EQ(CartFiles(), files);
    EXPECT_EQ(m_factory->Files, files);
    ASSERT_EQ(box.Rows.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(box.Rows[size_t(i)], Cart().GetItem(i));
    EXPECT_EQ(box.Begun, 1);
    EXPECT_EQ(box.Ended, 1);
    EXPECT_TRUE(m_app->Asked.empty());
}

// Right after the start no page has chosen a current group yet (the organizer's "Add to print
// order" can be the first thing the customer does): with no maximum to reach the pictures go in.
TEST_F(PrintsBaseTest, WithoutACurrentGroupThePicturesStillBecomePrints)
{
    SetCurrentProduct(nullptr);
    EXPECT_EQ(CheckPrintLimit(0), 1);
    EXPECT_EQ(CheckPrintLimit(3), 3);
    QStringList files = Numbered(3);
    TFakeBox box;
    AddImagesAsPrints(files, &box);
    EXPECT_EQ(Cart().Count(), 3);
    EXPECT_EQ(box.Rows.size(), 3u);
    EXPECT_TRUE(AddImageAsPrint(Numbered(1).front(), &box, {}, nullptr));
    EXPECT_EQ(Cart().Count(), 4);
    EXPECT_TRUE(m_app->Asked.empty());
}

TEST_F(PrintsBaseTest, AFullCartTakesNoPictureAndSaysSoOnce)
{
    App().Settings.SetValue(kCartItemLimitSetting, "3");
    struct TCase {
        const char* Name;
        std::function<void(TFakeBox&)> Add;
    };
    const std::vector<TCase> cases = {
        {"a list", [this](TFakeBox& box) {
             QStringList files = Numbered(4);
             AddImagesAsPrints(files, &box);
         }},
        {"one picture", [this](TFakeBox& box) { AddImageAsPrint(Numbered(1).front(), &box, {}, nullptr); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Cart().Clear();
        for (int i = 0; i < 3; ++i)
            m_app->AddItem("Prints.10", 1, 0.19f);
        m_app->Asked.clear();
        m_factory->Files.clear();
        TFakeBox box;
        c.Add(box);
        EXPECT_EQ(Cart().Count(), 3);
        EXPECT_TRUE(box.Rows.empty());
        EXPECT_TRUE(m_factory->Files.isEmpty());
        ASSERT_EQ(m_app->Asked.size(), 1u);
        EXPECT_EQ(m_app->Asked[0].Text, QString::fromLatin1(kCartFullText));
    }
    // Below the limit a picture goes in.
    Cart().Clear();
    m_app->Asked.clear();
    QStringList files = Numbered(3);
    AddImagesAsPrints(files, nullptr);
    EXPECT_EQ(Cart().Count(), 3);
    EXPECT_TRUE(m_app->Asked.empty());
}

TEST_F(PrintsBaseTest, MoreThanFivePicturesShowTheProgressAndItClosesAgain)
{
    for (const int count : {5, 6}) {
        SCOPED_TRACE(count);
        Cart().Clear();
        m_recorder.ProgressKinds.clear();
        QStringList files = Numbered(count);
        AddImagesAsPrints(files, nullptr);
        QCoreApplication::processEvents();
        EXPECT_EQ(Cart().Count(), count);
        EXPECT_EQ(m_recorder.Shows(9), count > 5);
        // Once shown it is closed at the end, and only then.
        EXPECT_EQ(m_recorder.Shows(1), count > 5);
        if (count > 5) {
            EXPECT_EQ(m_recorder.ProgressKinds.front(), 9);
            EXPECT_EQ(m_recorder.ProgressKinds.back(), 1);
        }
    }
}

// Reads the page notices (1125) of a page widget.
class TPageNotices : public QObject {
public:
    std::vector<intptr_t> Modes;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (TWOCMessage* m = AsWOCMessage(e, kPageRefreshMessage)) {
            Modes.push_back(m->WParam);
            return true;
        }
        return false;
    }
};

TEST_F(PrintsBaseTest, ACancelKeepsThePrintsMadeAndSendsThePageEntryModeFive)
{
    QWidget page;
    TPageNotices notices;
    page.installEventFilter(&notices);
    App().CurrentPage = &page;
    m_factory->CancelAtCall = 2;
    QStringList files = Numbered(8);
    TFakeBox box;
    AddImagesAsPrints(files, &box);
    QCoreApplication::processEvents();

    EXPECT_EQ(Cart().Count(), 2);
    EXPECT_EQ(box.Rows.size(), 2u);
    EXPECT_EQ(notices.Modes, std::vector<intptr_t>{5});
    // The mark is cleared for the next adding, which then runs to its end.
    EXPECT_FALSE(m_factory->IsAddingPrintsCancelled());
    m_factory->CancelAtCall = -1;
    QStringList more = Numbered(3);
    AddImagesAsPrints(more, nullptr);
    EXPECT_EQ(Cart().Count(), 5);
    App().CurrentPage = nullptr;
}

TEST_F(PrintsBaseTest, LowMemoryEndsTheAddingAfterThePrintJustMade)
{
    GetWindowsMemoryInfo().SetReader([] { return TMemoryStatus{uint64_t(50) << 20, uint64_t(10) << 20}; });
    QStringList files = Numbered(4);
    AddImagesAsPrints(files, nullptr);
    EXPECT_EQ(Cart().Count(), 1);
    // One picture alone is not even begun.
    EXPECT_FALSE(AddImageAsPrint(Numbered(1).front(), nullptr, {}, nullptr));
    EXPECT_EQ(Cart().Count(), 1);
}

TEST_F(PrintsBaseTest, ASecondPrintOfAPictureGoesRightAfterItsSourceRow)
{
    TFakeBox box;
    QStringList files = Numbered(5);
    AddImagesAsPrints(files, &box);
    ASSERT_EQ(box.Rows.size(), 5u);
    auto* source = static_cast<TPrintCartItemData*>(box.Rows[4]);

    ASSERT_TRUE(AddImageAsPrint(files[4], &box, {}, source));
    ASSERT_TRUE(AddImageAsPrint(files[0], &box, {}, nullptr));
    EXPECT_EQ(box.Inserted, (std::vector<int>{5, 0}));
    ASSERT_EQ(Cart().Count(), 7);
    // The new print shares the source's working copy.
    auto* copy = static_cast<TPrintCartItemData*>(Cart().GetItem(5));
    EXPECT_EQ(box.Rows[6], copy);
    EXPECT_EQ(copy->GetFileCounter(), source->GetFileCounter());
    EXPECT_EQ(source->GetFileCounter()->Count, 2);
}

TEST_F(PrintsBaseTest, TheRatioCheckComparesFrameAndPhotoShapes)
{
    struct TCase {
        const char* Name;
        double FrameW, FrameH, PhotoW, PhotoH;
        int PixelW, PixelH;
        int Expected;
    };
    const std::vector<TCase> cases = {
        {"a 2:3 photo that fits", 100, 150, 100, 149, 2000, 3000, 0},
        {"the same across", 150, 100, 149, 100, 3000, 2000, 0},
        {"a photo too short for the frame", 100, 150, 100, 140, 2000, 3000, 2},
        {"a 3:4 photo that fits", 100, 150, 100, 149, 3000, 4000, 1},
        {"a frame without height", 100, 0, 100, 149, 2000, 3000, 0},
        {"a photo without height", 100, 150, 100, 0, 2000, 3000, 0},
    };
    EXPECT_EQ(ComparePictureRatio(nullptr), 0);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPictureDef frame(nullptr);
        frame.HSize = c.FrameW;
        frame.VSize = c.FrameH;
        frame.Photo = std::make_unique<TPhotoDef>(&frame);
        frame.Photo->HSize = c.PhotoW;
        frame.Photo->VSize = c.PhotoH;
        frame.Photo->PixelWidth = c.PixelW;
        frame.Photo->PixelHeight = c.PixelH;
        EXPECT_EQ(ComparePictureRatio(&frame), c.Expected);
    }
}

TEST_F(PrintsBaseTest, AnEmptiedQuantityFieldBecomesOne)
{
    m_app->AddItem("Prints.10", 4, 0.19f);
    auto* item = static_cast<TPrintCartItemData*>(Cart().GetItem(0));
    QLineEdit field;
    field.setProperty("Tag", kQuantityFieldTag);
    const TPrintItemControls row{&field, nullptr, nullptr};
    for (const char* text : {"", "  ", "7"}) {
        SCOPED_TRACE(text);
        field.setText(QString::fromLatin1(text));
        PrintItemControlChanged(&field, item, row);
        const int expected = QByteArray(text).trimmed().isEmpty() ? 1 : 7;
        EXPECT_EQ(field.text(), QString::number(expected));
        EXPECT_EQ(item->Quantity, expected);
    }
    EXPECT_TRUE(App().CartModified);
}

// A quantity typed into a row keeps to the maximum its format has in the catalogue (inherited
// from its groups), counted with the format's other prints; the customer is told.
TEST_F(PrintsBaseTest, ATypedQuantityKeepsToItsFormatsMaximum)
{
    QByteArray catalogue = test::kCartCatalogue;
    catalogue.replace(R"(<product id="13" dispname="13 x 18"/>)", R"(<product id="13" dispname="13 x 18" maxproducts="50"/>)");
    UseCatalogue(catalogue);
    m_app->AddItem("Prints.13", 10, 0.32f);
    auto* row = static_cast<TPrintCartItemData*>(m_app->AddItem("Prints.13", 1, 0.32f));
    m_app->AddItem("Prints.10", 30, 0.19f); // another format: its own count
    QLineEdit field;
    field.setProperty("Tag", kQuantityFieldTag);
    const TPrintItemControls controls{&field, nullptr, nullptr};
    struct Case {
        const char* typed;
        int32_t kept;
        bool told;
    };
    const Case cases[] = {{"60", 40, true}, {"40", 40, false}, {"41", 40, true}, {"5", 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        m_app->Asked.clear();
        field.setText(QString::fromLatin1(c.typed));
        PrintItemControlChanged(&field, row, controls);
        EXPECT_EQ(row->Quantity, c.kept);
        EXPECT_EQ(field.text(), QString::number(c.kept));
        ASSERT_EQ(m_app->Asked.size(), c.told ? 1u : 0u);
        if (c.told)
            EXPECT_TRUE(m_app->Asked[0].Shown().contains(QStringLiteral("maximum of 50 pieces"))) << m_app->Asked[0].Shown().toStdString();
    }
}

// The lab takes at most max_products_count pieces of a group. Adding prints stops there, a
// typed quantity and "Adjust all" keep to it, each with the message that entering a new product
// of the group gives; lowering a quantity always passes.
TEST_F(PrintsBaseTest, TheGroupsPieceLimitHoldsWherePiecesAreAddedOrChanged)
{
    InstallServices();
    App().Settings.SetValue("max_products_count", "10");
    const QString limitText = QStringLiteral("With Prints you can order a maximum of 10 pieces. ");
    QStringList files = Numbered(12);
    AddImagesAsPrints(files, nullptr);
    EXPECT_EQ(Cart().Count(), 10);
    ASSERT_EQ(m_app->Asked.size(), 1u);
    EXPECT_EQ(m_app->Asked[0].Text, limitText);
    EXPECT_FALSE(GroupTakesMorePieces());

    // A second print of a picture: refused, told.
    m_app->Asked.clear();
    EXPECT_FALSE(AddImageAsPrint(files.value(0), nullptr, QByteArray(), nullptr));
    EXPECT_EQ(Cart().Count(), 10);
    EXPECT_EQ(m_app->Asked.size(), 1u);

    // A typed raise goes back to what the row held; the group stays at ten pieces.
    auto* row = static_cast<TPrintCartItemData*>(Cart().GetItem(0));
    QLineEdit field;
    field.setProperty("Tag", kQuantityFieldTag);
    const TPrintItemControls controls{&field, nullptr, nullptr};
    m_app->Asked.clear();
    field.setText(QStringLiteral("5"));
    PrintItemControlChanged(&field, row, controls);
    EXPECT_EQ(row->Quantity, 1);
    EXPECT_EQ(field.text(), QStringLiteral("1"));
    ASSERT_EQ(m_app->Asked.size(), 1u);
    EXPECT_EQ(m_app->Asked[0].Text, limitText);

    // "Adjust all" to 3 each would make thirty: each keeps what the limit leaves, told once.
    m_app->Asked.clear();
    TUpdateCartData update;
    m_factory->InitUpdateCartData(update);
    update.Quantity = 3;
    UpdatePrintCartItems(update);
    EXPECT_EQ(Quantities(), std::vector<int32_t>(10, 1));
    EXPECT_EQ(m_app->Asked.size(), 1u);

    // Fewer prints leave room: a raise within it passes, silently.
    for (int i = 0; i < 5; ++i)
        Cart().RemoveItem(Cart().GetItem(Cart().Count() - 1));
    EXPECT_TRUE(GroupTakesMorePieces());
    m_app->Asked.clear();
    update.Quantity = 2;
    UpdatePrintCartItems(update);
    EXPECT_EQ(Quantities(), std::vector<int32_t>(5, 2));
    field.setText(QStringLiteral("1"));
    PrintItemControlChanged(&field, row, controls);
    EXPECT_EQ(row->Quantity, 1);
    EXPECT_TRUE(m_app->Asked.empty());
}

TEST_F(PrintsBaseTest, TheLatestModuleOpensSavedPrintProductsAndTheOneBeforeItComesBack)
{
    EXPECT_EQ(GetPrintsBase(), nullptr);
    {
        TPrintsBase first;
        EXPECT_EQ(GetPrintsBase(), &first);
        EXPECT_EQ(GetPrintsDocumentEditor(), &first);
        {
            TPrintsBase page;
            EXPECT_EQ(GetPrintsBase(), &page);
            EXPECT_EQ(GetPrintsDocumentEditor(), &page);
        }
        EXPECT_EQ(GetPrintsBase(), &first);
        EXPECT_EQ(GetPrintsDocumentEditor(), &first);
    }
    EXPECT_EQ(GetPrintsBase(), nullptr);
    EXPECT_EQ(GetPrintsDocumentEditor(), nullptr);
}

} // namespace
} // namespace woc
