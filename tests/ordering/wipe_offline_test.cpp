// Offline WIPE orders: the numbered memory-card folder and its status event, a failing write and
// the disk-space check, the order id stamped into every sequence's order.xml, and the order
// folder written to a disc (a fake recorder) with renamed sequence folders.
#include "order_xml_support.h"

#include "ordering/wipe/order_xml_generator.h"
#include "ordering/wipe/wipe_offline.h"
#include "ordering/wipe/wipe_protocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace woc {
namespace {

// The cart is priced before an offline order; these tests give it no shop model to price with.
class TOfflineWIPE : public TWIPE {
public:
    // Counts the calls instead of pricing, so a test can check that an offline order asks for the
    // calculation exactly once.
    void CalculateCart(TWOCOrder&) override { ++Calculations; }
    int Calculations = 0;
};

// Creates the parent folders too and replaces an existing file. True means that every byte was
// accepted; a failed mkpath needs no check of its own because the open then fails.
bool MakeFile(const QString& name, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(name).path());
    QFile file(name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Gives each test a cart with one print in a single sequence. Tests needing more sequences raise
// SequenceCount themselves, since adding an item does not show that the count follows.
class WIPEOfflineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::unique_ptr<TCartItemData> print = m_app.Print("Prints.glossy", QStringLiteral("holiday.jpg"));
        m_cart.AddItem(print, false);
        m_cart.SequenceCount = 1;
    }
    // The free-space query is set through a free function and outlives the fixture. One test
    // installs a lambda that refers to a local row, so the query has to be cleared before another
    // test can call it.
    void TearDown() override { SetOfflineDiskFreeQuery({}); }
    QString Path(const QString& name) const { return m_app.Path(name); }

    // Declared first, so it is built before the cart and the protocol and destroyed after them.
    test::TOrderTestApp m_app;
    TCart m_cart{nullptr, 0, 0, false};
    TOfflineWIPE m_protocol;
};

TEST_F(WIPEOfflineTest, AMemoryCardOrderGoesToTheFirstFreeNumberedFolder)
{
    struct Row {
        int present;
        const char* folder;
    };
    // The numbers are padded to two digits; nine present folders show the step from one digit to
    // two.
    for (const Row& row : std::vector<Row>{{0, "01"}, {2, "03"}, {9, "10"}}) {
        SCOPED_TRACE(row.folder);
        const QString card = Path(QStringLiteral("card%1").arg(row.present));
        for (int n = 1; n <= row.present; ++n)
            ASSERT_TRUE(QDir().mkpath(card + QStringLiteral("/%1").arg(n, 2, 10, QLatin1Char('0'))));
        // Asking only looks and creates nothing: the same question repeated below still gets the
        // same number.
        EXPECT_EQ(NextMemoryCardFolder(card), card + QLatin1Char('/') + QLatin1String(row.folder));
        // The separator is added whether the card's path ends with one or not.
        EXPECT_EQ(NextMemoryCardFolder(card + QLatin1Char('/')), card + QLatin1Char('/') + QLatin1String(row.folder));
    }

    // Reuses the card from the second row, which holds 01 and 02, so the order must land in 03.
    const QString card = Path(QStringLiteral("card2"));
    TWOCOrder order = test::MakeOrder(m_cart, card);
    // The first flag selects the memory card and the second the disc; with both false the order is
    // written to the given folder.
    m_protocol.CreateOPTOrderOffline(order, true, false);
    EXPECT_EQ(order.OrderFolder, card + QStringLiteral("/03"));
    EXPECT_TRUE(QFileInfo::exists(card + QStringLiteral("/03/CD-order0/order.xml")));
    EXPECT_TRUE(QFileInfo::exists(card + QStringLiteral("/03/CD-order0/File_0.jpg")));
    // The order id stays empty, as nothing on this path obtains one from a server.
    EXPECT_TRUE(order.OrderId.isEmpty());
    EXPECT_EQ(m_protocol.Calculations, 1);
    ASSERT_EQ(m_app.Recorder.Statuses.size(), 1u);
    EXPECT_EQ(m_app.Recorder.Statuses[0].second, kDiscStatusSuccess);
    EXPECT_EQ(m_app.Recorder.Statuses[0].first,
              QStringLiteral("The order has been successfully written to the memory card."));
    // Nothing goes to the disc recorder's file set for a card.
    EXPECT_TRUE(m_app.Recorder.Files.empty());
}

TEST_F(WIPEOfflineTest, AFailedWriteRaisesAndReportsTheStatusAndTheSpaceShortage)
{
    const QString card = Path(QStringLiteral("card"));
    ASSERT_TRUE(QDir().mkdir(card));
    // The picture that could not be saved names a file of 789 bytes (the fixture).
    m_app.Preparer.FailCode = kErrorSaveImage;
    m_app.Preparer.FailFile = test::FixturePicture();

    struct Row {
        const char* name;
        int64_t freeBytes;
        int32_t code;
        QByteArray tag;
    };
    // The picture needs 789 bytes. With 1 << 30 bytes free its own error is kept; with 500 free
    // the shortage replaces it. The tags differ as well, which shows which of the two errors was
    // raised.
    for (const Row& row : std::vector<Row>{{"enough space: the picture's own failure", 1 << 30, kErrorSaveImage,
                                            "WIPE.TWIPE.CreateOPTOrderOffline"},
                                           {"too little space for the picture", 500, kErrorInsufficientSpace,
                                            "CreateOPTOrderOffline"}}) {
        SCOPED_TRACE(row.name);
        // The recorder collects statuses over both rows, so it is emptied for the count of one to
        // hold per row.
        m_app.Recorder.Statuses.clear();
        SetOfflineDiskFreeQuery([&row](const QString&) { return row.freeBytes; });
        TWOCOrder order = test::MakeOrder(m_cart, card);
        try {
            m_protocol.CreateOPTOrderOffline(order, true, false);
            ADD_FAILURE() << "no failure";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), row.code);
            EXPECT_EQ(e.Error().SourceTag, row.tag);
        }
        // The status is reported although the call ends in an exception, and only once.
        ASSERT_EQ(m_app.Recorder.Statuses.size(), 1u);
        EXPECT_EQ(m_app.Recorder.Statuses[0].second, kDiscStatusMemoryCardFailed);
    }

    // Without a file named, 10240 bytes are needed.
    m_app.Preparer.FailFile.clear();
    // One byte below the limit, so a check that is off by one would show here. FailCode is still
    // set from above, so the write fails first and the space is looked at afterwards.
    SetOfflineDiskFreeQuery([](const QString&) { return int64_t(10239); });
    TWOCOrder order = test::MakeOrder(m_cart, card);
    try {
        m_protocol.CreateOPTOrderOffline(order, false, false);
        ADD_FAILURE() << "no failure";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorInsufficientSpace);
    }
}

TEST_F(WIPEOfflineTest, AFolderOrderMakesNoFolderAndReportsNoStatus)
{
    const QString folder = Path(QStringLiteral("plain"));
    ASSERT_TRUE(QDir().mkdir(folder));
    TWOCOrder order = test::MakeOrder(m_cart, folder);
    // Takes the target as a number; 2 writes straight into the given folder, without a numbered
    // subfolder.
    m_protocol.CreateOPTOrderOfflineTo(order, 2, false);
    EXPECT_EQ(order.OrderFolder, folder);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/CD-order0/order.xml")));
    EXPECT_TRUE(m_app.Recorder.Statuses.empty());

    // Target 2 makes no order folder: a missing one fails.
    TWOCOrder missing = test::MakeOrder(m_cart, Path(QStringLiteral("gone/deeper")));
    EXPECT_THROW(m_protocol.CreateOPTOrderOfflineTo(missing, 2, false), EWOCException);
    // Checks the parent, so that not even a part of the missing path has been created.
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("gone"))));
}

TEST_F(WIPEOfflineTest, EachSequenceIsChargedByItsOwnGroups)
{
    // Sequence 0 holds the print, sequence 1 the mug; the mug's shipping is dearer.
    m_cart.CompoundOrders = 1;
    m_cart.SequenceCount = 2;
    std::unique_ptr<TCartItemData> mug = m_app.Product("Products.Mug", QStringLiteral("mug"));
    mug->OrderSequence = 1;
    m_cart.AddItem(mug, false);
    const QString folder = Path(QStringLiteral("charges"));
    TWOCOrder order = test::MakeOrder(m_cart, folder);
    order.DeliveryType = dtPostalDelivery;
    // The entries agree in delivery type and price model and differ only in group and price, so
    // the product group alone decides which one is picked.
    auto charges = [](const QByteArray& group, float price) {
        TWOCShippingCharges entry;
        entry.DeliveryType = dtPostalDelivery;
        entry.PriceModelKind = kPriceModelCD;
        entry.ProductGroupId = group;
        entry.Price = price;
        return entry;
    };
    // The groups the charges are kept under, as the cart's products name them.
    const QByteArray printGroup = m_app.Find("Prints.glossy")->Root->Id;
    const QByteArray mugGroup = m_app.Find("Products.Mug")->Root->Id;
    // With equal groups both sequences would match the same entry and the test would prove
    // nothing.
    ASSERT_NE(printGroup, mugGroup);
    order.ShippingChargesList = {charges(printGroup, 4.90f), charges(mugGroup, 5.90f)};
    m_protocol.CreateOPTOrderOffline(order, false, false);
    // Picked with the index of the sequence being written, the last sequence's mug group counts.
    EXPECT_EQ(order.ShippingCharges.ProductGroupId, mugGroup);
    // The order has one ShippingCharges field, overwritten for each sequence: 4.90 for the print
    // at index 0, then 5.90 for the mug at index 1, which is what remains.
    EXPECT_FLOAT_EQ(order.ShippingCharges.Price, 5.90f);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/CD-order0/order.xml")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/CD-order1/order.xml")));
}

TEST_F(WIPEOfflineTest, TheOrderIdIsStampedIntoEverySequenceKeepingAnExistingOne)
{
    const QString folder = Path(QStringLiteral("stamp"));
    ASSERT_TRUE(MakeFile(folder + QStringLiteral("/CD-order0/order.xml"), "<order version=\"1.3\"><items/></order>"));
    // This file already has an id, which must survive; the one above has none and gets the new
    // one.
    ASSERT_TRUE(MakeFile(folder + QStringLiteral("/CD-order1/order.xml"), "<order version=\"1.3\" id=\"OLD\"/>"));
    m_cart.SequenceCount = 2;
    TWOCOrder order = test::MakeOrder(m_cart, folder);
    m_protocol.StampOrderID("4711-0815", order);
    // Parses the file from disk on each call, so the checks see what was saved and not a document
    // in memory.
    auto idOf = [](const QString& file) {
        return ReadXMLDocumentFromFile(file)->DocumentElement().GetAttribute("id");
    };
    EXPECT_EQ(idOf(folder + QStringLiteral("/CD-order0/order.xml")), QStringLiteral("4711-0815"));
    EXPECT_EQ(idOf(folder + QStringLiteral("/CD-order1/order.xml")), QStringLiteral("OLD"));

    // One sequence without multisession writing: the order folder's own file.
    m_app.App.Settings.SetValue("cd_burn_allow_multisession", "false");
    m_cart.SequenceCount = 1;
    ASSERT_TRUE(MakeFile(folder + QStringLiteral("/order.xml"), "<order version=\"1.3\"/>"));
    m_protocol.StampOrderID("4711-0816", order);
    EXPECT_EQ(idOf(folder + QStringLiteral("/order.xml")), QStringLiteral("4711-0816"));
    // An empty id stamps nothing.
    ASSERT_TRUE(MakeFile(folder + QStringLiteral("/order.xml"), "<order version=\"1.3\"/>"));
    m_protocol.StampOrderID({}, order);
    // Asks for the attribute itself, since reading its value could not tell an empty id from none.
    EXPECT_FALSE(ReadXMLDocumentFromFile(folder + QStringLiteral("/order.xml"))->DocumentElement().HasAttribute("id"));
}

TEST_F(WIPEOfflineTest, TheDiscGetsEachOrderFileOnceUnderItsRelativePath)
{
    const QString folder = Path(QStringLiteral("disc"));
    // Covers each kind of file the disc takes, including the "-files" folders beside a calendar
    // and a photobook. notes.txt is there to be left out.
    for (const char* name : {"CD-order0/order.xml", "CD-order0/File_0.jpg", "CD-order0/File_1.jpeg",
                             "CD-order0/calendar1.pcf", "CD-order0/calendar1-files/File_1.jpg",
                             "CD-order0/photobook1.pbf", "CD-order0/photobook1-files/File_001.jpg",
                             "CD-order0/notes.txt", "CD-order1/order.xml"})
        ASSERT_TRUE(MakeFile(folder + QLatin1Char('/') + QLatin1String(name)));
    // ".jpg" named twice still puts each picture on the disc once.
    m_app.App.Settings.SetValue("img_format_set_standard", ".jpg,.jpeg,.jpg");
    // The disc holds an earlier order's first sequence: ours is renamed to a free name.
    m_app.Recorder.ContentNames = {QStringLiteral("CD-order0"), QStringLiteral("CD-order2")};
    TWOCOrder order = test::MakeOrder(m_cart, folder);
    m_protocol.BurnOrderCD(order);

    // The folder is renamed on the local disk as well, not just in the path on the disc.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/CD-order0")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/CD-order3/order.xml")));
    std::map<QString, QString> files;
    for (const auto& [local, disc] : m_app.Recorder.Files) {
        // emplace returns false for a key already present, which is how a file added twice under
        // one disc path is caught.
        EXPECT_TRUE(files.emplace(disc, local).second) << "twice: " << disc.toStdString();
        // Local paths carry the new folder name, so the files have to be collected after the
        // renaming; paths gathered earlier would point to a folder that is gone.
        EXPECT_EQ(local, folder + QLatin1Char('/') + disc);
    }
    QStringList discPaths;
    for (const auto& entry : files)
        discPaths << entry.first;
    // The map sorts by character code, so the expected list has capitals before small letters and
    // "calendar1-files" before "calendar1.pcf".
    EXPECT_EQ(discPaths, (QStringList{QStringLiteral("CD-order1/order.xml"), QStringLiteral("CD-order3/File_0.jpg"),
                                      QStringLiteral("CD-order3/File_1.jpeg"), QStringLiteral("CD-order3/calendar1-files/File_1.jpg"),
                                      QStringLiteral("CD-order3/calendar1.pcf"), QStringLiteral("CD-order3/order.xml"),
                                      QStringLiteral("CD-order3/photobook1-files/File_001.jpg"),
                                      QStringLiteral("CD-order3/photobook1.pbf")}));
    EXPECT_EQ(m_app.Recorder.Refreshes, 1);
    EXPECT_EQ(m_app.Recorder.Clears, 1);
    ASSERT_EQ(m_app.Recorder.Writes.size(), 1u);
    EXPECT_FALSE(m_app.Recorder.Writes[0].Finalize);
    EXPECT_TRUE(m_app.Recorder.Writes[0].Flag);
    EXPECT_EQ(m_app.Recorder.Writes[0].Label, QStringLiteral("Quelmo order CD"));

    // An appendable medium keeps its file set and is written with the first flag set.
    m_app.Recorder = test::TFakeDiscRecorder();
    m_app.Recorder.MediumState = kDiscMediumAppendable;
    m_protocol.BurnOrderCD(order);
    EXPECT_EQ(m_app.Recorder.Clears, 0);
    ASSERT_EQ(m_app.Recorder.Writes.size(), 1u);
    EXPECT_TRUE(m_app.Recorder.Writes[0].Finalize);
}

TEST_F(WIPEOfflineTest, ADiscOrderNeedsABlankDiscAndAWriter)
{
    const QString folder = Path(QStringLiteral("blank"));
    TWOCOrder order = test::MakeOrder(m_cart, folder);
    // No blank disc and the customer cancels the request for one.
    m_app.Recorder.Blank = false;
    try {
        // Without a blank disc the call must end before anything is written to the recorder.
        m_protocol.CreateOPTOrderOffline(order, false, true);
        ADD_FAILURE() << "no failure";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorDiscNotBurnt);
        EXPECT_EQ(e.Error().WideDetail, QStringLiteral("Can't write to CD"));
    }
    EXPECT_TRUE(m_app.Recorder.Writes.empty());

    m_app.Recorder.Blank = true;
    // The same order object is used again, so the failed attempt must leave it fit for another
    // try.
    m_protocol.CreateOPTOrderOffline(order, false, true);
    ASSERT_EQ(m_app.Recorder.Writes.size(), 1u);
    QStringList discPaths;
    for (const auto& entry : m_app.Recorder.Files)
        discPaths << entry.second;
    std::sort(discPaths.begin(), discPaths.end());
    EXPECT_EQ(discPaths, (QStringList{QStringLiteral("CD-order0/File_0.jpg"), QStringLiteral("CD-order0/order.xml")}));

    // A recorder that cannot write is no writer.
    class TStateOnly : public IDiscRecorderState {
    public:
        bool HasUsableWriter() override { return true; }
        bool HasWriteTarget() override { return true; }
        bool HasBlankMedium() override { return true; }
    } stateOnly;
    // Hands out a raw pointer to a local object, so the hook may be called only while this test
    // body runs.
    m_app.App.GetDiscRecorder = [&stateOnly]() -> IDiscRecorderState* { return &stateOnly; };
    try {
        m_protocol.BurnOrderCD(order);
        ADD_FAILURE() << "no failure";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Error().WideDetail, QStringLiteral("No CD Writer"));
    }
}

} // namespace
} // namespace woc
