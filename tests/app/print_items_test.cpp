// Photos made into print items: the format a new print takes (the uniform format of the group,
// the standard format or the group's first, a suffix group), what a source item hands on, the
// default fitting, the "edited" stamp, products without exchange article; the closer-format step
// and which 2:3 and 3:4 formats an item may switch to; the prints list's rebuild rules.
#include "app/cart/print_items.h"
#include "app/catalogue/active_product.h"
#include "app/core/reg_configuration.h"
#include "common/test_util.h"
#include "foundation/files/registry.h"
#include "foundation/log/debug_config.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "imaging/files/exif_helpers.h"
#include "imaging/files/gp_bitmap.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "order_app_support.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

// Gives each test its own registry file, test application and item factory, with Prints as the
// current group, Prints.10 as the standard format, a standard quantity of 2 and a 60 x 40 picture
// on disk. Current product, cart preferences, registry file name and debug configuration live
// outside the fixture, so TearDown puts them back for the next test.
class PrintItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Comes before any setting is written, so that the values below go to a file in the
        // temporary directory.
        SetRegistryFileNameForTests(m_dir.filePath(QStringLiteral("registry.ini")));
        m_app = std::make_unique<test::TOrderTestApp>();
        // The factory is built on the App inside m_app, so m_app has to exist first, and TearDown
        // releases the factory before it.
        m_prints = std::make_unique<TPrintItemFactory>(App());
        App().RegConfig = std::make_unique<TRegConfiguration>("Software\\DemoLab\\PhotoOrder\\",
                                                              "Software\\DemoLab\\Account\\", QByteArray());
        App().RegConfig->SetValue("StdFormatID", "Prints.10");
        App().RegConfig->SetValue("StdQuantity", "2");
        SetCurrentProduct(m_app->Find("Prints"));
        SetProductOrderInfo(nullptr);
        m_photo = m_dir.filePath(QStringLiteral("photo.jpg"));
        ASSERT_TRUE(QImage(60, 40, QImage::Format_RGB32).save(m_photo, "JPG"));
    }
    void TearDown() override
    {
        // Has to run while m_app is alive, because Find looks the group up in its catalogue.
        Find("Prints")->Uniformat = false;
        SetCurrentProduct(nullptr);
        SetProductOrderInfo(nullptr);
        GlobalCartPref() = TGlobalCartPref();
        App().RegConfig.reset();
        m_prints.reset();
        m_app.reset();
        SetRegistryFileNameForTests({});
        // One test switches DebugMode on; left on, it would turn the silent replacement of a
        // product without article into an exception elsewhere.
        ResetDebugConfig();
    }
    TWOCApp& App() { return m_app->App; }
    TPrintItemFactory& Prints() { return *m_prints; }
    TProductItem* Find(const QByteArray& id) { return m_app->Find(id); }
    // A print of the photo, made as the prints page makes it.
    std::unique_ptr<TPrintCartItemData> Make(const QByteArray& suffix = {}, const TPrintCartItemData* source = nullptr,
                                             const QString& photo = {})
    {
        auto item = std::make_unique<TPrintCartItemData>();
        // The first false is addToCart: the item stays with the caller and the cart does not grow.
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(Prints().CreatePrintItem(item, photo.isEmpty() ? m_photo : photo, suffix, false, false, source, false));
        return item;
    }

    // Declared first and so destroyed last, after the objects that use the files in it.
    QTemporaryDir m_dir;
    std::unique_ptr<test::TOrderTestApp> m_app;
    std::unique_ptr<TPrintItemFactory> m_prints; // remembers the last filled group, as the start-up's does
    QString m_photo;
};

TEST_F(PrintItemsTest, TheFormatComesFromTheGroupTheStandardFormatOrASuffixGroup)
{
    struct TCase {
        const char* Name;
        const char* Group;
        bool Uniformat;
        const char* InCart; // a print item already in the cart
        const char* StandardFormat;
        QByteArray Suffix;
        const char* Expected;
    };
    const std::vector<TCase> cases = {
        {"the standard format of the group", "Prints", false, nullptr, "Prints.13", {}, "Prints.13"},
        {"a uniform group takes the cart's print format", "Prints", true, "Prints.9", "Prints.13", {}, "Prints.9"},
        {"a uniform group without prints takes the standard format", "Prints", true, nullptr, "Prints.13", {},
         "Prints.13"},
        {"a standard format of another group: the group's first", "Matte", false, nullptr, "Prints.13", {},
         "Matte.10"},
        {"a standard format the catalogue lacks: the group's first", "Matte", false, nullptr, "Posters.A2", {},
         "Matte.10"},
        {"a suffix without such a node keeps the format", "Prints", false, nullptr, "Prints.13", "Glossy",
         "Prints.13"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A print left over from an earlier case would decide the format of a uniform group.
        m_app->Cart().Clear();
        if (c.InCart)
            m_app->AddItem(c.InCart, 1, 0.1f);
        // The flag is set on Prints whatever the case's group is, so a true from one case never
        // reaches the next.
        Find("Prints")->Uniformat = c.Uniformat;
        SetCurrentProduct(Find(c.Group));
        App().RegConfig->SetValue("StdFormatID", c.StandardFormat);
        const auto item = Make(c.Suffix);
        // Stops here on null, since the next line dereferences the product.
        ASSERT_NE(item->Product, nullptr);
        EXPECT_EQ(item->Product->GetFullId(), QByteArray(c.Expected));
        // The key names the group and not the chosen format: a print of Matte.10 is expected to
        // carry the id of Matte.
        EXPECT_EQ(item->OrderSequenceKey, Find(c.Group)->GetFullId());
        // The 2 comes from StdQuantity in SetUp, even in the uniform case, where the print already
        // in the cart has quantity 1.
        EXPECT_EQ(item->Quantity, 2);
        EXPECT_EQ(item->GetFirstPictureDef()->Photo->File, m_photo);
    }
}

// The counterpart of the Glossy case above: Pano names a node that exists below Prints, so the
// result moves from Prints.10 to Prints.Pano instead of keeping the standard format.
TEST_F(PrintItemsTest, ASuffixNodeBelowTheGroupTakesTheSameFormatPath)
{
    // "Prints.Pano" stands in as the suffix node: the same format below it.
    App().RegConfig->SetValue("StdFormatID", "Prints.10");
    const auto item = Make("Pano");
    EXPECT_EQ(item->Product->GetFullId(), QByteArray("Prints.Pano"));
}

TEST_F(PrintItemsTest, ASourceItemHandsOnItsPhotoAndFittingAndTheDefaultFittingFollowsTheSettings)
{
    App().Settings.SetValue("printsformatadjusting", "defaultaddborders");
    // The setting is written with a decimal comma and the item keeps the reciprocal: "1,5" is read
    // as 1.5 and becomes a TargetRatio of 1 / 1.5, about 0.667.
    App().Settings.SetValue("print_fitting_force_ratio", "1,5");
    const auto source = Make();
    EXPECT_EQ(source->FittingMode, pfoAddBorders);
    EXPECT_FLOAT_EQ(source->TargetRatio, 1.0f / 1.5f);
    source->GetFirstPictureDef()->SetBackendImageOptimization(true);

    // Changed after the source was made, so that borders on the copy can only come from the source
    // and not from the settings.
    App().Settings.SetValue("printsformatadjusting", "defaultcut");
    // No file of this name is written. The copy still ends up with m_photo, because the source's
    // photo takes precedence over the file name passed in.
    const QString other = m_dir.filePath(QStringLiteral("other.jpg"));
    const auto copy = Make({}, source.get(), other);
    EXPECT_EQ(copy->FittingMode, pfoAddBorders); // not the default fitting
    EXPECT_EQ(copy->GetFirstPictureDef()->Photo->File, m_photo);
    EXPECT_TRUE(copy->GetFirstPictureDef()->GetBackendImageOptimization());

    const auto fresh = Make();
    EXPECT_EQ(fresh->FittingMode, pfoCut);
}

TEST_F(PrintItemsTest, APictureThisProgramEditedNeedsNoOptimization)
{
    // With the product's default on, only the mark in the picture file can make the two results
    // below differ.
    Find("Prints.10")->DefaultBackendImageOptimization = true;
    TGPBitmap bitmap(QImage(60, 40, QImage::Format_RGB32));
    bitmap.Image.fill(Qt::gray);
    // The mark must be on the bitmap before it is saved, because the factory is given only the
    // file name and has to find it in the file.
    SetEXIFManipulatorData(&bitmap, kManipulatorEdited);
    const QString edited = m_dir.filePath(QStringLiteral("edited.jpg"));
    ASSERT_TRUE(TImageUtilsGDIPlus::SaveAsJPG(bitmap, edited, 90, true, 0, 0));
    EXPECT_TRUE(Make()->GetFirstPictureDef()->GetBackendImageOptimization());
    EXPECT_FALSE(Make({}, nullptr, edited)->GetFirstPictureDef()->GetBackendImageOptimization());
    Find("Prints.10")->DefaultBackendImageOptimization = false;
}

TEST_F(PrintItemsTest, AProductWithoutExchangeArticleIsAnErrorInDebugModeElseReplaced)
{
    const TXchg* article = Find("Prints.10")->Xchg;
    Find("Prints.10")->Xchg = nullptr;
    const auto replaced = Make();
    EXPECT_EQ(replaced->Product, Find("Prints.13")); // the group's first child with an article
    // After a replacement the two disagree: Product points to Prints.13 while ProductFullId still
    // names the requested Prints.10. Code that needs the format really used has to go by Product.
    EXPECT_EQ(replaced->ProductFullId, QByteArray("Prints.10"));

    test::LoadDebugConfigText(m_dir.path(), "DebugMode=1\n");
    auto item = std::make_unique<TPrintCartItemData>();
    // Caught by hand because EXPECT_THROW would check only the type, while the code and the source
    // tag matter here too.
    try {
        Prints().CreatePrintItem(item, m_photo, {}, false, false, nullptr, false);
        FAIL() << "no exception";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorIncompleteProduct);
        EXPECT_EQ(e.Error().SourceTag, QByteArray("TWA.AIA"));
    }
    Find("Prints.10")->Xchg = article;
}

TEST_F(PrintItemsTest, AStandardQuantityThatIsNoNumberFails)
{
    App().RegConfig->SetValue("StdQuantity", "two");
    auto item = std::make_unique<TPrintCartItemData>();
    // "two" does not convert to a number, and the call throws instead of falling back to some
    // default quantity.
    EXPECT_THROW(Prints().CreatePrintItem(item, m_photo, {}, false, false, nullptr, false), EWOCException);
}

TEST_F(PrintItemsTest, TheCloserFormatWins)
{
    // Side ratios: 10 x 15 0.671, 13 x 18 0.713, 4:3 0.752; the panorama 150-300 x 100 covers 0.333-0.667.
    struct TCase {
        const char* Name;
        const char* Current;
        const char* Candidate;
        // Measured against both formats' side ratios. At 0.75, Prints.10 is 0.079 away and
        // Prints.Four 0.002, so Four wins. At 0.5 the panorama covers the ratio and Prints.10 is
        // 0.171 off, so the panorama wins; at 0.66 Prints.10 is only 0.011 off, inside the 0.03,
        // and stays.
        double Ratio;
        const char* Expected;
    };
    const std::vector<TCase> cases = {
        {"a closer fixed format", "Prints.10", "Prints.Four", 0.75, "Prints.Four"},
        {"a farther fixed format", "Prints.Four", "Prints.10", 0.75, "Prints.Four"},
        {"equal distance keeps the current", "Prints.10", "Prints.10", 0.70, "Prints.10"},
        {"a variable length covering the ratio", "Prints.10", "Prints.Pano", 0.5, "Prints.Pano"},
        {"covered, but the current is within 0.03", "Prints.10", "Prints.Pano", 0.66, "Prints.10"},
        {"a variable length not covering the ratio", "Prints.Square", "Prints.Pano", 0.8, "Prints.Square"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(PickCloserFormat(Find(c.Current), Find(c.Candidate), c.Ratio), Find(c.Expected));
    }
}

TEST_F(PrintItemsTest, FormatRatiosNameTheStandardFormatsAnItemMaySwitchTo)
{
    // The formats of height 100 mm (within 5 mm): 10 x 15, Square, Panorama and 4:3.
    struct TCase {
        const char* Name;
        const char* Product;
        double SquareVirtualRatio;
        // 1 stands for the 2:3 format, 0 for the 3:4 format and 5 for neither.
        uint8_t Kind;
        // In the virtual case this is 1.0 and not 0.666: the virtual ratio decides the kind, but
        // it is not the ratio that gets reported.
        double Ratio23;
    };
    const std::vector<TCase> cases = {
        {"the 2:3 format", "Prints.10", 0, 1, 0.671},
        {"the 3:4 format", "Prints.Four", 0, 0, 0.671},
        {"neither", "Prints.Square", 0, 5, 0.671},
        {"a virtual 2:3 ratio counts as 2:3", "Prints.Square", 0.666, 1, 1.0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Find("Prints.Square")->VirtualRatio = c.SquareVirtualRatio;
        TPrintCartItemData item;
        item.SetProduct(Find(c.Product));
        TPrintFormatRatioInfo info;
        // A value no case expects, so a call that leaves Kind untouched fails, also where 0 is the
        // right answer.
        info.Kind = 99;
        EXPECT_TRUE(Prints().CheckPrintFormatRatio(item, info));
        EXPECT_EQ(info.Kind, c.Kind);
        EXPECT_NEAR(info.Ratio23, c.Ratio23, 1e-9);
        EXPECT_NEAR(info.Ratio34, 0.752, 1e-9);
        // Minimum and maximum go by the panorama's length, not by the ratio, so the minimum is the
        // larger number: 100 / 150 is 0.667 and 100 / 300 is 0.333.
        EXPECT_NEAR(info.RangeMinRatio, 0.667, 1e-9);
        EXPECT_NEAR(info.RangeMaxRatio, 0.333, 1e-9);
        // The call returns true all the same, so its result must not be read as permission to
        // switch.
        EXPECT_FALSE(info.ChangeAllowed);
    }
    Find("Prints.Square")->VirtualRatio = 0;
}

// The prints list: records what it is asked.
class TRecordingBox : public IPrintItemsBox {
public:
    int Begun = 0;
    int Ended = 0;
    // Plain pointers to items the cart owns; they are valid only as long as those items stay in
    // the cart.
    std::vector<TCartItemData*> Rows;
    void BeginElementUpdate() override { ++Begun; }
    void EndElementUpdate() override { ++Ended; }
    void ClearElements() override { Rows.clear(); }
    void AddElement(TCartItemData* item) override { Rows.push_back(item); }
};

TEST_F(PrintItemsTest, ThePrintsListIsRebuiltOnlyAfterACartChangeOrForAnotherGroup)
{
    TCartItemData* print = m_app->AddItem("Prints.10", 1, 0.1f);
    m_app->AddItem("Matte.10", 1, 0.1f);             // another group
    // Its product, Prints.13, belongs to the group, so only the item's type can keep it out of the
    // list.
    auto book = std::make_unique<TCartItemData>();    // no print item
    book->SetProduct(Find("Prints.13"));
    m_app->Cart().AddItem(book, false);
    m_app->Cart().SetChanged(true);

    TRecordingBox box;
    EXPECT_TRUE(Prints().FillPrintItemsBox(box, Find("Prints"), true));
    EXPECT_EQ(box.Rows, std::vector<TCartItemData*>{print});
    // Filling clears the cart's mark, which is why the same call just below finds nothing to do
    // and returns false without touching the box.
    EXPECT_FALSE(m_app->Cart().Changed);
    EXPECT_EQ(box.Begun, 1);
    EXPECT_EQ(box.Ended, 1);

    EXPECT_FALSE(Prints().FillPrintItemsBox(box, Find("Prints"), true)); // nothing changed
    EXPECT_EQ(box.Begun, 1);
    EXPECT_EQ(box.Rows.size(), 1u);

    // The cart's mark is still clear here, so the different group alone causes the rebuild.
    EXPECT_TRUE(Prints().FillPrintItemsBox(box, Find("Matte"), true)); // another group: rebuilt
    EXPECT_EQ(box.Begun, 2);
    EXPECT_TRUE(box.Rows.size() == 1u && box.Rows[0]->ProductFullId == "Matte.10");

    m_app->Cart().SetChanged(true);
    EXPECT_TRUE(Prints().FillPrintItemsBox(box, Find("Matte"), true)); // the cart changed: rebuilt
    EXPECT_EQ(box.Begun, 3);
}

} // namespace
} // namespace woc

namespace woc {
namespace {

// The progress window: counts the progress messages.
class TProgressWindow : public QObject {
public:
    int Messages = 0;
    bool event(QEvent* e) override
    {
        // Progress messages are counted and consumed; other events go on to QObject.
        if (AsWOCMessage(e, kAppProgressMessage)) {
            ++Messages;
            return true;
        }
        return QObject::event(e);
    }
};

TEST_F(PrintItemsTest, ThePrintsListShowsProgressForMoreThanFiveItemsUnlessSilent)
{
    TProgressWindow window;
    SetAppProgressWindow(&window);
    struct TCase {
        const char* Name;
        int Items;
        bool Silent;
        bool Progress;
    };
    const std::vector<TCase> cases = {
        {"five items", 5, false, false},
        {"six items", 6, false, true},
        {"six items, silent", 6, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        m_app->Cart().Clear();
        for (int i = 0; i < c.Items; ++i)
            m_app->AddItem("Prints.10", 1, 0.1f);
        // The group stays the same from case to case, so the cart's mark is what makes each fill
        // certain to run.
        m_app->Cart().SetChanged(true);
        window.Messages = 0;
        TRecordingBox box;
        EXPECT_TRUE(Prints().FillPrintItemsBox(box, Find("Prints"), c.Silent));
        // Lets posted messages reach the window before they are counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(box.Rows.size(), size_t(c.Items));
        EXPECT_EQ(window.Messages > 0, c.Progress);
    }
    // The window is a local object and must not stay registered once the test returns.
    SetAppProgressWindow(nullptr);
}

} // namespace
} // namespace woc

namespace woc {
namespace {

TEST_F(PrintItemsTest, AnUpdateRecordStartsAsChangingNothingAndCancellingStopsTheAdding)
{
    // The fields set here get values that differ from the neutral ones, so the checks show that
    // InitUpdateCartData overwrites them. A caller therefore initialises the record first and then
    // sets only what it wants changed.
    TUpdateCartData data;
    data.Quantity = 4;
    data.Product = Find("Prints.10");
    data.SaveInAlbum = 1;
    data.Text = QStringLiteral("x");
    data.Flag2 = true;
    Prints().InitUpdateCartData(data);
    EXPECT_EQ(data.Quantity, -1);
    EXPECT_EQ(data.Product, nullptr);
    // 0 and 1 can be real choices in these fields, so "leave as it is" needs a value of its own,
    // 255, as the quantity uses -1.
    EXPECT_EQ(data.SaveInAlbum, 255);
    EXPECT_EQ(data.FurtherChoice1, 255);
    EXPECT_EQ(data.FurtherChoice2, 255);
    EXPECT_TRUE(data.Text.isEmpty());
    EXPECT_FALSE(data.Flag1 || data.Flag2);

    EXPECT_FALSE(Prints().IsAddingPrintsCancelled());
    Prints().CancelAddingPrints();
    EXPECT_TRUE(Prints().IsAddingPrintsCancelled());
}

} // namespace
} // namespace woc
