// Print cart items: how frame and photo are sized for each fitting, the automatic choice of the
// fitting, the format search by ratio, the item's part of its cart-file node in its three forms,
// the shared working copy of the picture file, and the preview on paper with its shadow.
#include "app/cart/print_cart_item.h"
#include "cart_support.h"
#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/xml/xml_dom.h"
#include "imaging/files/image_utils.h"
#include "imaging/server/meta_data_source.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

// Builds a print of a catalogue product and enters the photo's pixel size by hand, so layout can
// be tested without a picture file. Valid must be set for that, as nothing is read from disk.
// Tests then choose a fitting, which sizes frame, photo, page and print area together, or save,
// load and copy the item, or draw its preview. The product belongs to the application object,
// which has to outlive the item's use of it.
std::unique_ptr<TPrintCartItemData> MakePrint(test::TCartTestApp& app, const QByteArray& product, int pixelWidth,
                                              int pixelHeight, const QString& file = QStringLiteral("/photos/a.jpg"))
{
    auto item = std::make_unique<TPrintCartItemData>();
    item->SetProduct(app.Find(product));
    TPhotoDef& photo = *item->GetFirstPictureDef()->Photo;
    photo.File = file;
    photo.PixelWidth = pixelWidth;
    photo.PixelHeight = pixelHeight;
    photo.Valid = true;
    return item;
}

// A new item already has its whole document, so callers can reach the frame without setting
// anything up first.
TEST(PrintCartItemTest, TheDocumentIsOnePageOneAreaOneFrame)
{
    TPrintCartItemData item;
    ASSERT_EQ(item.Document->Pages.Count(), 1);
    TPageDef* page = item.Document->Pages.GetItem(0);
    ASSERT_EQ(page->PrintDefs.Count(), 1);
    EXPECT_TRUE(page->PrintDefs.GetItem(0)->BackendPictureUnit);
    EXPECT_EQ(page->PrintDefs.GetItem(0)->PictureDefs.Count(), 1);
    EXPECT_EQ(item.GetPictureDef(), item.GetFirstPictureDef());
    EXPECT_EQ(item.GetPageCount(), 0);
    EXPECT_TRUE(item.AllowFormatSwitch);
    // In extended editing there is no single frame: the first picture becomes null, callers get
    // the print area in its place, and the fitting always reads as pfoCutPaper, whatever was set.
    item.ExtendedEditingMode = true;
    EXPECT_EQ(item.GetFirstPictureDef(), nullptr);
    EXPECT_EQ(item.GetPictureDef(), page->PrintDefs.GetItem(0));
    EXPECT_EQ(item.GetFittingMode(), pfoCutPaper);
    // Values outside 0 to 3 take the name of the first option, so 4 and -1 both give pfoBackend.
    for (int mode : {0, 1, 2, 3, 4, -1}) {
        SCOPED_TRACE(mode);
        const QByteArray names[] = {"pfoBackend", "pfoAddBorders", "pfoCut", "pfoCutPaper"};
        EXPECT_EQ(GetPrintFittingOptionName(mode), mode >= 0 && mode <= 3 ? names[mode] : QByteArray("pfoBackend"));
    }
}

TEST(PrintCartItemTest, FittingLayoutSizesFrameAndPhoto)
{
    struct Row {
        const char* name;
        QByteArray product;
        int pw, ph;
        TPrintFittingOption mode;
        float targetRatio;
        double frameW, frameH, photoW, photoH;
    };
    // Cutting makes the photo cover the frame: 2000 x 3000 turns the paper to 102 x 152, and a
    // width of 102 gives a height of 153, so 1 mm is lost. Borders make it fit inside: width 127
    // gives a height of 84.67 of the 89 available. Paper cutting keeps the height of 100 and takes
    // the width from the ratio, 100 x 2.5 = 250, while the 3:1 photo is 300 wide.
    const std::vector<Row> rows = {
        {"portrait photo cut into 15 x 10", "Prints.10", 2000, 3000, pfoCut, 0, 102, 152, 102, 153},
        {"landscape photo with borders in 13 x 9", "Prints.9", 3000, 2000, pfoAddBorders, 0, 127, 89, 127, 84.6667},
        {"square photo cut into 15 x 10", "Prints.10", 2000, 2000, pfoCut, 0, 152, 102, 152, 152},
        {"panorama paper cut to the target ratio", "Prints.Pano", 3000, 1000, pfoCutPaper, 2.5f, 250, 100, 300, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new application object for each row keeps settings and catalogue free of what earlier
        // rows did.
        test::TCartTestApp app;
        auto item = MakePrint(app, row.product, row.pw, row.ph);
        // Must come before SetFitting, which works out the sizes and reads the ratio for cut
        // paper.
        item->TargetRatio = row.targetRatio;
        item->SetFitting(row.mode);
        TPictureDef* frame = item->GetFirstPictureDef();
        EXPECT_NEAR(frame->HSize, row.frameW, 0.01);
        EXPECT_NEAR(frame->VSize, row.frameH, 0.01);
        EXPECT_NEAR(frame->Photo->HSize, row.photoW, 0.01);
        EXPECT_NEAR(frame->Photo->VSize, row.photoH, 0.01);
        // Everything centred on the frame's centre; page and area take the frame's size.
        EXPECT_NEAR(frame->HCenter, row.frameW / 2, 0.01);
        EXPECT_NEAR(frame->Photo->VCenter, row.frameH / 2, 0.01);
        EXPECT_NEAR(item->Document->Pages.GetItem(0)->HSize, row.frameW, 0.01);
        EXPECT_NEAR(item->GetPrintArea()->VSize, row.frameH, 0.01);
        // SetFitting can switch to another format, so the sizes above count only if the product is
        // still the one of the row.
        EXPECT_EQ(item->GetProduct(), app.Find(row.product));
    }
}

// Both answers come from the sizes that SetFitting worked out, so it has to run before either is
// asked.
TEST(PrintCartItemTest, RatioMismatchAndQualityFollowTheLayout)
{
    test::TCartTestApp app;
    auto cut = MakePrint(app, "Prints.10", 3000, 2000);
    cut->SetFitting(pfoCut);
    EXPECT_FALSE(cut->HasRatioMismatch());
    // A square photo with borders is 102 x 102 mm on paper of 152 x 102 mm. The paper left blank
    // at the sides is the mismatch; a cut photo covers its paper and has none.
    auto borders = MakePrint(app, "Prints.10", 2000, 2000);
    borders->SetFitting(pfoAddBorders);
    EXPECT_TRUE(borders->HasRatioMismatch());
    // 152 x 102 mm at 12 dots per mm needs 1824 x 1224 pixels.
    EXPECT_FALSE(cut->HasLowQuality());
    // 300 pixels over about 153 mm are roughly 2 per mm, far below the 12 needed.
    auto small = MakePrint(app, "Prints.10", 300, 200);
    small->SetFitting(pfoCut);
    EXPECT_TRUE(small->HasLowQuality());
}

// Choosing depends on the kind of format, the fitting set before and the shop settings. The result
// is a fitting together with a target ratio.
TEST(PrintCartItemTest, AutoSelectFittingRules)
{
    struct Row {
        const char* name;
        QByteArray product;
        std::vector<std::pair<QByteArray, QByteArray>> settings;
        TPrintFittingOption before;
        TPrintFittingOption after;
        float targetRatio;
    };
    // The target ratio is long side by short side, while the format stores the inverse: 0.671
    // gives about 1.49. The forced ratio is written with a decimal comma, and "0,4" gives 1 / 0.4
    // = 2.5. When neither cut nor borders is allowed the fitting stays, but the ratio is still
    // set. Rows with 0 expect no target ratio at all.
    const std::vector<Row> rows = {
        {"backend stays", "Prints.10", {}, pfoBackend, pfoBackend, 0},
        {"width range: cut becomes paper cut at the forced ratio", "Prints.Pano",
         {{"print_fitting_force_ratio", "0,4"}}, pfoCut, pfoCutPaper, 2.5f},
        {"width range without forced ratio", "Prints.Pano", {}, pfoAddBorders, pfoCutPaper, 0},
        {"fixed format: paper cut becomes cut", "Prints.10", {}, pfoCutPaper, pfoCut, float(1 / 0.671)},
        {"fixed format: borders when cutting is off", "Prints.10",
         {{"printfitting_cut_enabled", "false"}, {"printfitting_addborders_enabled", "true"}}, pfoCutPaper,
         pfoAddBorders, float(1 / 0.671)},
        {"fixed format: nothing allowed", "Prints.10", {{"printfitting_cut_enabled", "0"}}, pfoCutPaper,
         pfoCutPaper, float(1 / 0.671)},
        {"4:3 format: borders become cut", "Prints.Four", {}, pfoAddBorders, pfoCut, float(1 / 0.752)},
        {"2:3 format keeps borders", "Prints.10", {}, pfoAddBorders, pfoAddBorders, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TCartTestApp app;
        for (const auto& [key, value] : row.settings)
            app.App.Settings.SetValue(key, value);
        auto item = MakePrint(app, row.product, 3000, 2000);
        // Written straight to the field, so that the choice starts from this fitting without a
        // layout or a format switch before it.
        item->FittingMode = row.before;
        item->AutoSelectFitting();
        EXPECT_EQ(item->FittingMode, row.after);
        EXPECT_NEAR(item->TargetRatio, row.targetRatio, 0.001);
    }
}

// Follows the format search from the list of candidates to the switch that SetFitting makes with
// its result.
TEST(PrintCartItemTest, FormatSearchByRatioAndTheKeptProduct)
{
    test::TCartTestApp app;
    auto item = MakePrint(app, "Prints.10", 3000, 2000);
    const std::vector<TProductItem*> formats = item->GetCompatibleFormats();
    std::vector<QByteArray> ids;
    for (TProductItem* p : formats)
        ids.push_back(p->GetFullId());
    // Heights within 5 mm of 102: 10 x 15 itself, the square, the panorama and 4:3.
    EXPECT_EQ(ids, (std::vector<QByteArray>{"Prints.10", "Prints.Square", "Prints.Pano", "Prints.Four"}));

    const std::vector<TProductItem*> all = {app.Find("Prints.10"), app.Find("Prints.13"), app.Find("Prints.9"),
                                            app.Find("Prints.Pano")};
    struct Row {
        float targetRatio;
        const char* found;
    };
    // The ratio of 9 x 13, about 1.43, finds Prints.9. A target ratio of 0 leads to the panorama
    // format. At 1.2 no format is close enough, and the answer is null instead of the nearest one.
    for (const Row& row : std::vector<Row>{{float(1 / 0.701), "Prints.9"}, {0, "Prints.Pano"}, {1.2f, nullptr}}) {
        SCOPED_TRACE(row.targetRatio);
        item->TargetRatio = row.targetRatio;
        TProductItem* found = item->FindFormatForRatio(all);
        EXPECT_EQ(found, row.found ? app.Find(row.found) : nullptr) << (found ? found->GetFullId().constData() : "");
    }
    // The item's own product is never the answer.
    auto nine = MakePrint(app, "Prints.9", 3000, 2000);
    nine->TargetRatio = float(1 / 0.701);
    EXPECT_EQ(nine->FindFormatForRatio(all), nullptr);

    // With format adjusting on, SetFitting switches to the panorama; SetFittingKeepProduct never.
    app.App.Settings.SetValue("printsformatadjusting", "2");
    // The loop left 1.2 behind, for which no format is found. With 0 the search can reach the
    // panorama.
    item->TargetRatio = 0;
    item->SetFittingKeepProduct(pfoCut);
    EXPECT_EQ(item->GetProduct(), app.Find("Prints.10"));
    // The permission to switch has to be back after SetFittingKeepProduct, or the SetFitting call
    // below would keep the old product too.
    EXPECT_TRUE(item->AllowFormatSwitch);
    item->SetFitting(pfoCut);
    EXPECT_EQ(item->GetProduct(), app.Find("Prints.Pano"));
    EXPECT_TRUE(item->GroupHasVariableLengthFormats());
}

QByteArray NodeXML(const TXMLNode& node)
{
    return GetNodeXML(node);
}

// Saves, loads and saves again, then compares the two nodes as text, so a value lost on the way
// shows up without a check of its own. The second half does the same journey with the document in
// a separate file.
TEST(PrintCartItemTest, CartNodeRoundTripsInlineAndByFileName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::TCartTestApp app;
    const QString beach = dir.filePath(QStringLiteral("beach.jpg"));
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(beach, "JPG"));
    auto item = MakePrint(app, "Prints.10", 3000, 2000);
    // Replaces the made-up path from MakePrint by the real picture. It comes before SetFitting so
    // that the layout is made for this file.
    item->GetFirstPictureDef()->Photo->SetPhotoFile(beach, beach, false, QString(), paOutsideDefault, false);
    item->SetFitting(pfoCut);
    item->SaveInAlbum = true;

    // Inline: the document inside the node.
    TXMLDocument first;
    TXMLNode node = first.AddChild("item");
    int64_t total = 0;
    item->SaveTo(node, dir.path(), 2, 0, total);
    EXPECT_EQ(node.GetAttribute("psc_version"), QStringLiteral("1.1"));
    EXPECT_EQ(node.GetAttribute("printfitting"), QStringLiteral("pfoCut"));
    EXPECT_EQ(node.GetAttribute("display_name_after_product_deletion"), QStringLiteral("10 x 15"));
    EXPECT_FALSE(node.FindChild("multi_page_def").IsNull());
    EXPECT_FALSE(node.HasAttribute("extended_editing_mode"));
    // Gives the flag the form -1, which loading must also accept as true. The second node gets the
    // same form below, so the spelling of the flag does not disturb the comparison.
    node.SetAttribute("saveinalbum", QStringLiteral("-1"));

    TPrintCartItemData loaded;
    ASSERT_TRUE(loaded.LoadFrom(node, dir.path(), 0, 11000));
    EXPECT_EQ(loaded.GetPictureFileName(), beach);
    EXPECT_EQ(loaded.DisplayName, QStringLiteral("10 x 15"));
    EXPECT_TRUE(loaded.SaveInAlbum);
    EXPECT_NEAR(loaded.GetFirstPictureDef()->HSize, 152, 0.01);
    // Product and fitting are handed over by the test before saving again. Both go into the node,
    // so the texts could not be equal if they differed.
    loaded.Product = item->Product;
    loaded.FittingMode = pfoCut;
    TXMLDocument second;
    TXMLNode again = second.AddChild("item");
    loaded.SaveTo(again, dir.path(), 2, 0, total);
    again.SetAttribute("saveinalbum", QStringLiteral("-1"));
    // Converted to standard strings so that a mismatch is printed as readable text.
    EXPECT_EQ(NodeXML(again).toStdString(), NodeXML(node).toStdString());

    // By file name: the node names the document file.
    const QString file = dir.filePath(QStringLiteral("print.ppd"));
    // The node will hold only the file's name, so the document must be on disk before the item is
    // loaded from it.
    ASSERT_TRUE(item->Document->SaveTo(file, TSaveParams(), false));
    // A document file name makes SaveTo write the name in place of the inline document.
    item->DocumentFileName = file;
    item->OriginalFileName = QStringLiteral("/photos/original.ppd");
    item->ExtendedEditingMode = true;
    TXMLDocument third;
    TXMLNode byName = third.AddChild("item");
    item->SaveTo(byName, dir.path(), 2, 0, total);
    EXPECT_TRUE(byName.FindChild("multi_page_def").IsNull());
    EXPECT_EQ(byName.GetAttribute("extended_editing_mode"), QStringLiteral("true"));
    // The item was set to pfoCut, but extended editing reports pfoCutPaper, and that is what gets
    // saved.
    EXPECT_EQ(byName.GetAttribute("printfitting"), QStringLiteral("pfoCutPaper"));
    TPrintCartItemData fromFile;
    ASSERT_TRUE(fromFile.LoadFrom(byName, dir.path(), 0, 11000));
    EXPECT_EQ(fromFile.DocumentFileName, file);
    EXPECT_EQ(fromFile.OriginalFileName, QStringLiteral("/photos/original.ppd"));
    EXPECT_TRUE(fromFile.ExtendedEditingMode);
    EXPECT_EQ(fromFile.Document->Pages.Count(), 1);
}

// In the oldest form the photo is a direct child of the item, and there is neither a version
// attribute nor a document. Loading has to put it into the item's own frame.
TEST(PrintCartItemTest, FirstFormatNodeReadsThePhotoDirectly)
{
    test::TCartTestApp app;
    auto source = MakePrint(app, "Prints.10", 3000, 2000, QStringLiteral("/photos/old.jpg"));
    TXMLDocument document;
    TXMLNode item = document.AddChild("item");
    item.SetAttribute("display_name", QStringLiteral("Old name"));
    item.SetAttribute("backend_image_optimization", QStringLiteral("1"));
    item.SetAttribute("saveinalbum", QStringLiteral("yes"));
    source->GetFirstPictureDef()->Photo->SaveTo(item.AddChild("photo"), TSaveParams());

    TPrintCartItemData loaded;
    ASSERT_TRUE(loaded.LoadFrom(item, QString(), 0, 10000));
    EXPECT_EQ(loaded.GetPictureFileName(), QStringLiteral("/photos/old.jpg"));
    EXPECT_EQ(loaded.DisplayName, QStringLiteral("Old name"));
    EXPECT_TRUE(loaded.GetFirstPictureDef()->GetBackendImageOptimization());
    EXPECT_FALSE(loaded.SaveInAlbum); // unreadable: false

    item.SetAttribute("psc_version", QStringLiteral("x"));
    // The exception is caught by hand because its source tag is checked too. If loading returns
    // normally, the line after it reports the failure.
    try {
        loaded.LoadFrom(item, QString(), 0, 10000);
        ADD_FAILURE() << "loaded";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Error().SourceTag, QByteArray("WOCProdCls_2_0.TPrintCartItemData.LoadFrom"));
    }
}

// Several items can share one working copy through a counter. The file may go only when the last
// of them lets go of it.
TEST(PrintCartItemTest, TheWorkingCopyGoesWithTheLastItemThatUsesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::TCartTestApp app;
    const QString copy = dir.filePath(QStringLiteral("working.jpg"));
    ASSERT_TRUE(test::WriteText(copy, "jpeg"));
    // Creating the counter is no use in itself: two items make the count 2, not 3.
    TFileWrapperCounter* counter = TFileWrapperCounter::Create(QStringLiteral("/photos/a.jpg"));
    // Stand in for a converted working copy.
    counter->Wrapper->IsTemporary = true;
    counter->Wrapper->WorkFileName = copy;
    EXPECT_EQ(counter->GetFileName(), copy);

    auto first = MakePrint(app, "Prints.10", 3000, 2000);
    first->SetFileCounter(counter);
    auto second = TPrintCartItemData::CreateCopy(*first);
    // A copy does not take part in the counting by itself; it has to be given the counter,
    // otherwise deleting the first item would remove a file the copy needs.
    EXPECT_EQ(second->GetFileCounter(), nullptr);
    EXPECT_TRUE(second->ProductFullId.isEmpty());
    EXPECT_EQ(second->GetProduct(), first->GetProduct());
    EXPECT_EQ(second->GetPictureFileName(), first->GetPictureFileName());
    second->SetFileCounter(counter);
    EXPECT_EQ(counter->Count, 2);

    first.reset();
    EXPECT_EQ(counter->Count, 1);
    // Handing the last user its own counter again keeps the working copy.
    second->SetFileCounter(counter);
    ASSERT_EQ(second->GetFileCounter(), counter);
    EXPECT_EQ(counter->Count, 1);
    EXPECT_TRUE(QFileInfo::exists(copy));
    second.reset();
    // Only the file is looked at after the last item is gone; the counter itself is not touched
    // any more.
    EXPECT_FALSE(QFileInfo::exists(copy));
}

// ---- Preview ----

class PrintPreviewTest : public ::testing::Test {
protected:
    // Points picture metadata and resource search at the temporary directory. The roots are
    // resolved after the directory is set, since they are worked out from it.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetMetaDataFolder(m_dir.path());
        m_manager.SetProjectDirectory(m_dir.path() + u'/');
        m_manager.ResolveRoots();
    }
    // The resource manager is shared by the whole process, so the directory is taken back and the
    // roots resolved again. This happens before m_dir removes the files.
    void TearDown() override
    {
        m_manager.SetProjectDirectory(QString());
        m_manager.ResolveRoots();
        FreeMetaDataSource();
        SetMetaDataFolder(QString());
    }
    // Puts the shadow picture where the resource manager looks for it. Tests that do not call this
    // run without a shadow. Copying creates no folder and does not overwrite, so the folder comes
    // first and one call per test is enough.
    void InstallShadowPicture()
    {
        QDir().mkpath(m_dir.filePath(QStringLiteral("Images")));
        ASSERT_TRUE(QFile::copy(test::DemoDataPath(QStringLiteral("Images/printeditor_shadow.png")),
                                m_dir.filePath(QStringLiteral("Images/printeditor_shadow.png"))));
    }

    QTemporaryDir m_dir;
    TECResourceManager& m_manager = GetResourceManager();
};

// Sets page and print area to the same size in millimetres directly, without product or fitting,
// because drawing needs only these.
std::unique_ptr<TPrintCartItemData> PreviewItem(double w, double h)
{
    auto item = std::make_unique<TPrintCartItemData>();
    TPageDef* page = item->Document->Pages.GetItem(0);
    page->SetHSize(w);
    page->SetVSize(h);
    item->GetPrintArea()->SetHSize(w);
    item->GetPrintArea()->SetVSize(h);
    return item;
}

// The bounding box of the pixels that are opaque white.
QRect WhiteBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == qRgba(255, 255, 255, 255))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

TEST_F(PrintPreviewTest, PaperWithShadowFitsInsideTheShadowMargins)
{
    InstallShadowPicture();
    for (int piece = 0; piece < 8; ++piece) {
        SCOPED_TRACE(piece);
        EXPECT_FALSE(TPrintCartItemData::GetShadowPiece(piece).isNull());
    }
    // The corner pieces decide the margins: 5 pixels at the top left and 7 at the bottom right
    // leave 120 - 5 - 7 = 108 by 80 - 5 - 7 = 68 for the paper.
    EXPECT_EQ(TPrintCartItemData::GetShadowPiece(0).size(), QSize(5, 5));
    EXPECT_EQ(TPrintCartItemData::GetShadowPiece(4).size(), QSize(7, 7));

    auto item = PreviewItem(150, 100);
    ASSERT_TRUE(item->RenderPreview());
    const QImage& preview = item->PreviewBitmap;
    ASSERT_EQ(preview.size(), QSize(120, 80));
    const QRect paper = WhiteBox(preview);
    // The area fits into (5, 5)-(113, 73): 102 x 68 pixels, centred across.
    EXPECT_EQ(paper, QRect(QPoint(8, 5), QPoint(109, 72)));
    EXPECT_TRUE(QRect(QPoint(5, 5), QPoint(112, 72)).contains(paper));
    // The shadow lies around it: right of the paper, darker than nothing.
    EXPECT_GT(qAlpha(preview.pixel(111, 40)), 0);
    EXPECT_EQ(qAlpha(preview.pixel(0, 0)), 0);
}

TEST_F(PrintPreviewTest, AMissingShadowPictureDrawsNoShadowAndNoError)
{
    EXPECT_TRUE(TPrintCartItemData::GetShadowPiece(0).isNull());
    auto item = PreviewItem(150, 100);
    ASSERT_TRUE(item->DrawPreview(QRect(0, 0, 120, 80), 0x1FFFFFFF, true, true));
    // The paper lies exactly where it does with a shadow: the margins are kept even if there is no
    // picture to fill them.
    EXPECT_EQ(WhiteBox(item->PreviewBitmap), QRect(QPoint(8, 5), QPoint(109, 72)));
    EXPECT_EQ(qAlpha(item->PreviewBitmap.pixel(111, 40)), 0);
    TPrintCartItemData empty;
    // An item without a document must answer false and not reach for a page.
    empty.Document.reset();
    EXPECT_FALSE(empty.DrawPreview(QRect(0, 0, 10, 10), 0, true, false));
}

TEST_F(PrintPreviewTest, WithoutPaperTheCornerDecidesTransparency)
{
    struct Row {
        const char* name;
        double w, h;
        bool shadow;
        bool transparent;
    };
    InstallShadowPicture();
    // 108 x 68 fills the rectangle inside the shadow margins, so the shadow's corner piece lies
    // on the corner pixel: the shadow is no part of the drawing that decides.
    for (const Row& row : std::vector<Row>{{"area leaves the corner free", 100, 100, false, true},
                                           {"area covers the bitmap", 150, 100, false, false},
                                           {"shadow reaches the corner", 108, 68, true, true}}) {
        SCOPED_TRACE(row.name);
        auto item = PreviewItem(row.w, row.h);
        // A photo covering the print area: the drawing fills the area's rectangle.
        const QString picture = m_dir.filePath(QStringLiteral("grey.jpg"));
        QImage grey(300, 200, QImage::Format_RGB32);
        grey.fill(Qt::gray);
        ASSERT_TRUE(grey.save(picture, "JPG"));
        // The photo goes straight onto the print area, so the whole area is painted grey, a colour
        // that differs from an untouched corner.
        item->GetPrintArea()->Photo->SetPhotoFile(picture, picture, false, QString(), paOutsideDefault, false);
        ASSERT_TRUE(item->DrawPreview(QRect(0, 0, 120, 80), 0x00FF0000, false, row.shadow));
        const QImage& preview = item->PreviewBitmap;
        EXPECT_EQ(qAlpha(preview.pixel(0, 0)) == 0, row.transparent);
        // The corner marker never stays in the picture.
        const QRgb c = preview.pixel(0, 0);
        // Grey has nearly equal channels, so a green value more than 64 above both others can only
        // be left over from the marker.
        EXPECT_FALSE(qGreen(c) > qRed(c) + 64 && qGreen(c) > qBlue(c) + 64) << std::hex << c;
    }
}

} // namespace
} // namespace woc
