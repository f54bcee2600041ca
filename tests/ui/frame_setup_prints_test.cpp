// The prints set-up page on the demo design: what each entry mode does to the prints box, the
// leave question, files dropped from other programs and handed over by the command line, "Add
// pictures" taking the whole folder, and the sum below the prints.
#include "ui/products/prints/frame_setup_prints.h"

#include "foundation/ui/file_usage_db.h"

#include "app/cart/cart.h"
#include "app/cart/managed_cart_items.h"
#include "app/cart/print_cart_item.h"
#include "app/cart/print_items.h"
#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/catalogue/xchg.h"
#include "controls/geometry/control_geometry.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/lists/virtual_scroll_box.h"
#include "foundation/errors/windows_memory_info.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/server/image_server.h"
#include "app/fake_order_interface.h"
#include "app/core/action_table.h"
#include "app/core/language_texts.h"
#include "app/core/price_texts.h"
#include "app/core/reg_configuration.h"
#include "app/main/command_line.h"
#include "app/main/prj_comps.h"
#include "controls/base/ec_slider.h"
#include "controls/base/ec_splitter.h"
#include "ui/products/prints/frame_item_prints.h"
#include "ui/products/prints/prints_wizard_engine.h"
#include "browser/folders/folder_image_view.h"
#include "browser/folders/folder_tree.h"
#include "ui/shell/main_form_host.h"
#include "ui_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QFontMetrics>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QLineEdit>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

namespace woc::test {
namespace {

const QByteArray kCatalogue = R"(<productsdef version="1.0">
  <group id="Prints" edit="prints" dispname="Print" dispname_pl="Prints">
    <subgroup name="Format" defchild="10"/>
    <product id="10" dispname="10 x 15"/>
    <product id="13" dispname="13 x 18"/>
  </group>
</productsdef>)";

bool WriteText(const QString& fileName, const QByteArray& text)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// Every file but "broken" ones reads as a 3000 x 2000 picture.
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

// Prints of the group's first format, added to the cart; the files asked for are recorded.
class TStubFactory : public TPrintItemFactory {
public:
    TStubFactory(TWOCApp& app, TProductItem* format) : TPrintItemFactory(app), m_app(app), m_format(format) {}
    bool CreatePrintItem(std::unique_ptr<TPrintCartItemData>& item, const QString& pictureFile, const QByteArray&,
                         bool addToCart, bool, const TPrintCartItemData*, bool) override
    {
        Files << pictureFile;
        item->OrderSequenceKey = "Prints";
        item->SetProduct(m_format);
        item->Quantity = 1;
        item->UnitPrice = 0.19f;
        if (addToCart) {
            std::unique_ptr<TCartItemData> owned(item.release());
            m_app.Cart->AddItem(owned, true);
        }
        return true;
    }
    QStringList Files;

private:
    TWOCApp& m_app;
    TProductItem* m_format;
};

class TProgressSpy : public QObject {
public:
    int Messages = 0;
    bool event(QEvent* e) override
    {
        if (AsWOCMessage(e, kAppProgressMessage)) {
            ++Messages;
            return true;
        }
        return QObject::event(e);
    }
};

class FrameSetupPrintsTest : public UiTest {
protected:
    FrameSetupPrintsTest()
    {
        EXPECT_TRUE(m_files.isValid());
        const QString catalogue = m_files.filePath(QStringLiteral("Products.dat"));
        EXPECT_TRUE(WriteText(catalogue, kCatalogue));
        auto list = ReadProductsXML(catalogue);
        App.Products = TOwnedPtr<TProductItemList>(list.release(), [](TProductItemList* l) { delete l; });
        App.Cart = TOwnedPtr<TCart>(new TCart(nullptr, 1, 0, false), [](TCart* c) { delete c; });
        App.Settings.SetValue("img_format_set_standard", ".jpg,.png");
        FreeImageUtils();
        RegisterImageUtils(std::make_unique<TSizeReader>());
        GetWindowsMemoryInfo().SetReader([] { return TMemoryStatus{uint64_t(4) << 30, uint64_t(1) << 30}; });
        Factory = std::make_unique<TStubFactory>(App, Find("Prints.10"));
        SetPrintItemFactory(Factory.get());
        SetCurrentProduct(Find("Prints"));
        Page = std::make_unique<TFrameSetupPrints>(App);
        Page->resize(900, 600);
    }
    ~FrameSetupPrintsTest() override
    {
        Page.reset();
        // Thumbnails and refits ask the process-wide image server: its preload threads must not
        // outlive the test's objects.
        FreeServers();
        SetCurrentProduct(nullptr);
        SetPrintItemFactory(nullptr);
        Factory.reset();
        GetWindowsMemoryInfo().SetReader({});
        FreeImageUtils();
        RegisterImageUtils(std::make_unique<TImageUtilsGDIPlus>());
        App.Cart.reset();
        App.Products.reset();
    }
    TProductItem* Find(const QByteArray& id)
    {
        TProductItem* product = nullptr;
        EXPECT_TRUE(App.Products->FindByFullId(id, product)) << id.constData();
        return product;
    }
    QStringList Photos(const QStringList& names)
    {
        QStringList files;
        for (const QString& name : names) {
            files << m_files.filePath(name);
            EXPECT_TRUE(WriteText(files.back(), "picture"));
        }
        return files;
    }
    void AddToCart(int count)
    {
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<TCartItemData> item = std::make_unique<TPrintCartItemData>();
            item->SetProduct(Find("Prints.10"));
            item->Quantity = 1;
            App.Cart->AddItem(item, true);
        }
    }
    // The formats' sizes: 10 x 15 and 13 x 18 cm.
    void AttachFormats()
    {
        TXchgList& articles = m_articles; // the catalogue points into them
        for (const auto& [id, width, height] : {std::tuple{"Prints.10", 150, 100}, std::tuple{"Prints.13", 180, 130}}) {
            auto article = std::make_shared<TXchg>();
            article->Id = id;
            article->GroupId = TXchg::GroupIdOf(id);
            article->Width = float(width);
            article->Height = float(height);
            article->DotsPerMM = 12;
            articles.push_back(article);
        }
        AttachXchgData(*App.Products, articles);
    }
    void Enter(int mode)
    {
        SendWOCMessage(Page.get(), kPageRefreshMessage, mode, 0);
        QCoreApplication::processEvents();
    }
    TVirtualDragDropScrollBox& Box() { return *Page->VirtualScrollBox; }
    TVirtualBoxElement* FirstRow() { return Box().Element(0); }

    QTemporaryDir m_files;
    TXchgList m_articles;
    std::unique_ptr<TStubFactory> Factory;
    std::unique_ptr<TFrameSetupPrints> Page;
};

TEST_F(FrameSetupPrintsTest, EntryModesRebuildTheBoxOnlyWhenTheCartChangedAndModeOneOnlyClearsIt)
{
    AddToCart(2);
    Enter(0);
    ASSERT_EQ(Box().ElementCount(), 2);
    EXPECT_EQ(Page->CurrentProduct(), Find("Prints"));
    TVirtualBoxElement* first = FirstRow();

    // Nothing changed: the rows stand.
    Enter(0);
    EXPECT_EQ(FirstRow(), first);
    // Another cart was loaded: the rows are made again.
    App.Cart->SetChanged(true);
    Enter(2);
    ASSERT_EQ(Box().ElementCount(), 2);
    EXPECT_NE(FirstRow(), first);
    // The cart was emptied elsewhere: the box goes, the cart is not touched by the page; the
    // album box still takes the program's flag.
    GlobalCartPref().SaveInAlbum = true;
    Enter(1);
    EXPECT_TRUE(Page->OptionPanels->KandrosaAddPrintsCheckBox->isChecked());
    GlobalCartPref().SaveInAlbum = false;
    EXPECT_EQ(Box().ElementCount(), 0);
    EXPECT_EQ(App.Cart->Count(), 2);
    EXPECT_EQ(Page->CurrentProduct(), Find("Prints"));
}

// After the settings dialog (entry mode 4) and on a normal entry the picture list follows the
// accepted formats; the "picture used" marks count this product's prints.
TEST_F(FrameSetupPrintsTest, EnteringFollowsTheAcceptedFormatsAndCountsThisProductsUse)
{
    GetFileUsageDB()->SetCurrentGroup("Photobook.A4");
    App.Settings.SetValue("img_format_set_standard", ".jpg");
    Enter(0);
    EXPECT_EQ(GetFileUsageDB()->CurrentGroup(), Find("Prints")->GetFullId());
    Photos({"1.jpg", "2.png", "3.tif"});
    Page->SelectFolder(m_files.path());
    TImageViewEx& view = *Page->ThumbImageView;
    ASSERT_TRUE(WaitUntil([&] { return view.ScanFinished() && view.GetImageCount() == 1; }, 60000));
    const struct {
        int32_t Mode;
        const char* Formats;
        int Shown;
    } cases[] = {{4, ".jpg,.png", 2}, {0, ".jpg,.png,.tif", 3}, {2, ".jpg", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mode);
        App.Settings.SetValue("img_format_set_standard", c.Formats);
        Enter(c.Mode);
        EXPECT_EQ(view.FormatSet(), QString::fromLatin1(c.Formats));
        EXPECT_TRUE(WaitUntil([&] { return view.ScanFinished() && view.GetImageCount() == c.Shown; }, 60000))
            << view.GetImageCount();
    }
    GetFileUsageDB()->ClearCurrentGroup();
}

TEST_F(FrameSetupPrintsTest, AnEntryAfterAnUpdateFillsManyPrintsWithoutProgress)
{
    TProgressSpy spy;
    SetAppProgressWindow(&spy);
    for (const int mode : {3, 0}) {
        SCOPED_TRACE(mode);
        App.Cart->Clear();
        AddToCart(7);
        App.Cart->SetChanged(true);
        spy.Messages = 0;
        Enter(mode);
        EXPECT_EQ(Box().ElementCount(), 7);
        EXPECT_EQ(spy.Messages > 0, mode != 3);
    }
    SetAppProgressWindow(nullptr);
}

TEST_F(FrameSetupPrintsTest, LeavingForGoodIsNeverRefusedAndAsksNothing)
{
    AddToCart(1);
    App.CartModified = true;
    App.Cart->SetChanged(true);
    Asked.clear();
    EXPECT_EQ(SendWOCMessage(Page.get(), kCanLeavePageMessage, 1, 0), 0);
    EXPECT_TRUE(Asked.empty());
}

TEST_F(FrameSetupPrintsTest, DroppedFilesBecomePrintsInTheOrderOfTheList)
{
    Enter(0);
    const QStringList files = Photos({"c.jpg", "a.jpg", "b.jpg"});
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    data.setUrls(urls);
    Page->DropFiles(&data);
    EXPECT_EQ(Factory->Files, files);
    ASSERT_EQ(Box().ElementCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Box().Element(i)->ItemData, App.Cart->GetItem(i));

    QMimeData empty;
    empty.setUrls({});
    Page->DropFiles(&empty);
    EXPECT_EQ(App.Cart->Count(), 3);
}

TEST_F(FrameSetupPrintsTest, TheCommandLinesListAddsANameHoldingAComma)
{
    Enter(0);
    const QStringList files = Photos({"Beach, evening.jpg", "b.jpg"});
    QString text = files.join(QStringLiteral("\r\n"));
    EXPECT_EQ(SendWOCMessage(Page.get(), kAddPictureFilesMessage, reinterpret_cast<intptr_t>(&text), 0), 1);
    EXPECT_EQ(Factory->Files, files);
    EXPECT_EQ(App.Cart->Count(), 2);
    EXPECT_TRUE(App.CartModified);
}

TEST_F(FrameSetupPrintsTest, AddPicturesWithoutASelectionAddsTheWholeFolder)
{
    Enter(0);
    const QStringList files = Photos({"2.jpg", "1.png", "3.jpg", "notes.txt"});
    Page->SelectFolder(m_files.path());
    Page->ActionAddPicturesExecute();
    EXPECT_EQ(Factory->Files, (QStringList{files[1], files[0], files[2]}));
    // A folder that is not there leaves the one chosen.
    Page->SelectFolder(m_files.filePath(QStringLiteral("missing")));
    EXPECT_EQ(Page->SelectedFolder, m_files.path());
}

TEST_F(FrameSetupPrintsTest, TheSumCountsThePrintsOfTheGroupAndRemovingOneUpdatesIt)
{
    Enter(0);
    QString text = Photos({"a.jpg", "b.jpg"}).join(QStringLiteral("\r\n"));
    SendWOCMessage(Page.get(), kAddPictureFilesMessage, reinterpret_cast<intptr_t>(&text), 0);
    EXPECT_TRUE(Page->PriceLabel->WideCaption().startsWith(QStringLiteral("Sum: 2 ")));
    // The sum stands whole on its own line, above the order panel's buttons.
    EXPECT_LE(QFontMetrics(Page->PriceLabel->TextFont()).horizontalAdvance(Page->PriceLabel->WideCaption()),
              Page->PriceLabel->width());
    EXPECT_LT(Page->PriceLabel->geometry().bottom(), Page->CartButton->y());
    SendWOCMessage(Page.get(), kRemovePrintMessage, 0, reinterpret_cast<intptr_t>(App.Cart->GetItem(0)));
    QCoreApplication::processEvents();
    EXPECT_EQ(App.Cart->Count(), 1);
    EXPECT_EQ(Box().ElementCount(), 1);
    EXPECT_TRUE(Page->PriceLabel->WideCaption().startsWith(QStringLiteral("Sum: 1 ")));
}

// An image DVD ordered with the prints is in the cart's total: the page's sum shows it too,
// while the count stays that of the prints.
TEST_F(FrameSetupPrintsTest, TheSumHoldsAnOrderedImageDVDOfTheGroup)
{
    Enter(0);
    QString text = Photos({"a.jpg", "b.jpg"}).join(QStringLiteral("\r\n"));
    SendWOCMessage(Page.get(), kAddPictureFilesMessage, reinterpret_cast<intptr_t>(&text), 0);
    auto dvd = std::make_unique<TImageDVDCartItemData>();
    dvd->SetProduct(Find("Prints.13"));
    dvd->OrderSequenceKey = "Prints";
    dvd->Quantity = 1;
    dvd->UnitPrice = 9.90f;
    dvd->SetSelected(true);
    std::unique_ptr<TCartItemData> owned(dvd.release());
    App.Cart->AddItem(owned, true);
    Page->UpdatePriceDisplay();
    const QString sum = Page->PriceLabel->WideCaption();
    EXPECT_TRUE(sum.startsWith(QStringLiteral("Sum: 2 "))) << sum.toStdString();
    EXPECT_TRUE(sum.endsWith(FormatPrice(true, false, 10.28f))) << sum.toStdString();
}

TEST_F(FrameSetupPrintsTest, ThePrintsActionsKeyShowsItsGroupUnderTheGroupsHeading)
{
    SetCurrentProduct(nullptr);
    TMainFormHost host(App);
    host.SetCurrentProduct("Prints.13");
    Enter(0);
    EXPECT_EQ(Page->CurrentProduct(), Find("Prints"));
    EXPECT_EQ(Page->PrintCartLabel->WideCaption(), QStringLiteral("Your Prints"));
    // A key the catalogue does not hold keeps the group shown.
    host.SetCurrentProduct("Posters");
    Enter(0);
    EXPECT_EQ(Page->CurrentProduct(), Find("Prints"));
}

// The prints page of the active cart item (a print of the 13 x 18 format) shows that print's group.
TEST_F(FrameSetupPrintsTest, ThePrintsPageOfTheActiveCartItemShowsItsGroup)
{
    SetCurrentProduct(nullptr);
    AddToCart(1);
    TCartItemData* item = App.Cart->GetItem(0);
    item->SetProduct(Find("Prints.13"));
    ActiveProductInfo().CartItem = item;
    TMainFormHost host(App);
    host.SelectActiveItemProduct();
    ActiveProductInfo().Clear();
    Enter(0);
    EXPECT_EQ(Page->CurrentProduct(), Find("Prints"));
}

// The page lies in the main frame: painted red here, no red may show anywhere on the page, and
// the empty box's picture keeps the page's colour around its drawing.
TEST_F(FrameSetupPrintsTest, ThePageCoversTheFrameAndTheEmptyBoxPictureKeepsItsColour)
{
    struct TRedFrame : QWidget {
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
    } frame;
    frame.resize(900, 600);
    Page->setParent(&frame);
    // The fixture owns the page: it leaves the frame before the frame goes.
    struct TLeave {
        QWidget* page;
        ~TLeave() { page->setParent(nullptr); }
    } leave{Page.get()};
    Page->setGeometry(frame.rect());
    Page->show();
    Enter(0);
    ASSERT_EQ(Box().ElementCount(), 0);
    const QImage picture = Box().EmptyControlImage();
    ASSERT_FALSE(picture.isNull());
    ASSERT_EQ(qAlpha(picture.pixel(0, 0)), 0) << "the box keeps the picture's transparency";

    const QImage shot = frame.grab().toImage();
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            ASSERT_NE(shot.pixelColor(x, y), QColor(Qt::red)) << x << "," << y;
    const QRect view(Box().viewport()->mapTo(&frame, QPoint(0, 0)), Box().viewport()->size());
    const QPoint corner = view.center() - QPoint(picture.width() / 2, picture.height() / 2) + QPoint(1, 1);
    EXPECT_EQ(shot.pixelColor(corner), shot.pixelColor(view.topLeft() + QPoint(2, 2)));
}

// The setting puts the order panel among the option panels as their lowest one: it keeps its
// place at the page's foot and the other panels stand on it as they stood on it outside.
TEST_F(FrameSetupPrintsTest, TheSettingPutsTheOrderPanelLowestAmongTheOptionPanels)
{
    Page->show();
    Enter(0);
    const auto onPage = [this](const QWidget* panel) { return QRect(panel->mapTo(Page.get(), QPoint()), panel->size()); };
    ASSERT_EQ(Page->OrderPanel->parentWidget(), Page.get());
    const QRect order = onPage(Page->OrderPanel);
    const QRect panels = onPage(Page->OptionPanels);
    EXPECT_EQ(panels.bottom() + 1, order.top());

    App.Settings.SetValue("prints_cart_include_orderpanel", "1");
    Enter(0);
    ASSERT_EQ(Page->OrderPanel->parentWidget(), Page->OptionPanels);
    EXPECT_TRUE(Page->OrderPanel->isVisible());
    EXPECT_EQ(onPage(Page->OrderPanel), order);
    EXPECT_EQ(onPage(Page->OptionPanels).bottom(), order.bottom());
    EXPECT_EQ(onPage(Page->OptionPanels).top(), panels.top());
    EXPECT_TRUE(Page->CartButton->isVisible());
    App.Settings.SetValue("prints_cart_include_orderpanel", "0");
}

// The folder tree chooses folders: F2 and a second click on the selected folder open no editor
// (they renamed the folder on disk).
TEST_F(FrameSetupPrintsTest, TheFolderTreeRenamesNoFolder)
{
    auto page = std::make_unique<TFrameSetupPrints>(App);
    page->resize(1000, 640);
    page->show();
    SendWOCMessage(page.get(), kPageRefreshMessage, 0, 0);
    QCoreApplication::processEvents();
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Holiday")));
    TWOCShellTreeView* tree = page->TreeView;
    tree->SelectPath(home.path() + QStringLiteral("/Holiday"));
    QCoreApplication::processEvents();
    // The tree watches the folders it opened (the temporary folder among them, where other
    // programs write): a change there makes it read them again with new rows, the selection kept.
    // So no row is held across the event loop.
    const auto holiday = [tree] {
        QTreeWidgetItem* node = tree->currentItem();
        return node != nullptr && node->text(0) == QStringLiteral("Holiday") ? node : nullptr;
    };
    ASSERT_NE(holiday(), nullptr);
    tree->scrollToItem(holiday());
    tree->setFocus();
    const auto editorShown = [tree] {
        const QList<QLineEdit*> editors = tree->findChildren<QLineEdit*>();
        return std::any_of(editors.begin(), editors.end(), [](const QLineEdit* editor) { return editor->isVisible(); });
    };
    QTest::keyClick(tree, Qt::Key_F2);
    QCoreApplication::processEvents();
    EXPECT_FALSE(editorShown()) << "F2";
    QTest::keyClick(tree, Qt::Key_Escape);
    // A click on the selected row starts its editor only after the double-click time, and the
    // next click closes an open one: each click is looked at on its own.
    for (const char* click : {"a click on the selected folder", "a second click"}) {
        ASSERT_NE(holiday(), nullptr) << click;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(holiday()).center());
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        EXPECT_FALSE(editorShown()) << click;
    }
    EXPECT_TRUE(QDir(home.path()).exists(QStringLiteral("Holiday")));
}

TEST_F(FrameSetupPrintsTest, TwoPrintsShareALine)
{
    AddToCart(3);
    Enter(0);
    ASSERT_EQ(Box().ElementCount(), 3);
    // The rows' controls come from the box's generator.
    ASSERT_TRUE(WaitUntil([&] {
        return !Box().IsGenerating() && Box().Element(2)->GetRealControl() != nullptr;
    }));
    QWidget* rows[3];
    for (int i = 0; i < 3; ++i) {
        rows[i] = Box().Element(i)->GetRealControl();
        ASSERT_NE(rows[i], nullptr) << i;
    }
    EXPECT_EQ(rows[1]->y(), rows[0]->y());
    EXPECT_GT(rows[1]->x(), rows[0]->x());
    EXPECT_EQ(rows[2]->x(), rows[0]->x());
    EXPECT_GT(rows[2]->y(), rows[0]->y());
}

// The program aligns what code marks aligned (the item frames come top-aligned): every print of
// the box still shows in its own place, two a line, inside the box.
TEST_F(FrameSetupPrintsTest, EveryPrintOfTheBoxShowsInItsOwnPlace)
{
    TAlignWatch watch;
    Page->show();
    AddToCart(3);
    Enter(0);
    ASSERT_TRUE(WaitUntil([&] { return !Box().IsGenerating() && Box().Element(2)->GetRealControl() != nullptr; }));
    QCoreApplication::processEvents();
    const QRect viewport(QPoint(0, 0), Box().viewport()->size());
    std::vector<QRect> places;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QWidget* row = Box().Element(i)->GetRealControl();
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->isVisible());
        const QRect place(row->mapTo(Box().viewport(), QPoint(0, 0)), row->size());
        EXPECT_EQ(place.size(), QSize(211, 123));
        EXPECT_TRUE(viewport.intersects(place));
        for (const QRect& other : places)
            EXPECT_FALSE(other.intersects(place)) << "rows on top of one another";
        places.push_back(place);
    }
    EXPECT_EQ(places[1].topLeft(), places[0].topLeft() + QPoint(211, 0));
    EXPECT_EQ(places[2].topLeft(), places[0].topLeft() + QPoint(0, 123));
}

// A cart file keeps no layout of its prints (the demo cart's sizes are all 0): each print is laid
// out on its format before its frame shows it, and its thumbnail shows the paper; a print laid
// out already (cropped in the picture editor) keeps its layout.
TEST_F(FrameSetupPrintsTest, PrintsReadFromACartFileAreLaidOutOnTheirFormatBeforeTheyShow)
{
    AttachFormats();
    ASSERT_TRUE(QDir(m_files.path()).mkdir(QStringLiteral("Demo-files")));
    QImage photo(480, 320, QImage::Format_RGB32);
    photo.fill(QColor(40, 120, 60));
    for (const char* name : {"File_001.jpg", "File_002.jpg"})
        ASSERT_TRUE(photo.save(m_files.filePath(QStringLiteral("Demo-files/") + QLatin1String(name))));
    QByteArray items;
    for (const char* id : {"10", "13"}) {
        const QByteArray file = QByteArray(id) == "10" ? "File_001.jpg" : "File_002.jpg";
        items += R"(<item saveinalbum="0" id="Prints.)" + QByteArray(id) + R"(" psc_version="1.1" printfitting="pfoCut" productid="Prints.)" +
                 QByteArray(id) + R"(" quantity="1"><multi_page_def read_direction="LeftToRight" renderer_version="-1" version="1.1" picture_foldername="Demo-files" document_class="TMultiPageDef"><param_declarations/>
<page_def client_h_center="0" client_v_center="0" client_h_size="0" client_v_size="0" page_background_color="536870911"><photo_def/>
<print_def client_h_center="0" client_v_center="0" client_h_size="0" client_v_size="0" backend_picture_unit="true">
<picture_def client_h_center="0" client_v_center="0" client_h_size="0" client_v_size="0">
<photo_def client_h_center="0" client_v_center="0" client_h_size="0" client_v_size="0" pos_align="8">
<file filename=")" + file + R"(" original_filename="photo.jpg" width="480" height="320"/><relative_position_data/>
</photo_def></picture_def></print_def></page_def></multi_page_def></item>)";
    }
    const QString cartFile = m_files.filePath(QStringLiteral("Demo.psc"));
    ASSERT_TRUE(WriteText(cartFile, R"(<?xml version="1.0" encoding="UTF-8"?><cart picture_foldername="Demo-files">)" + items +
                                        "<misc/></cart>"));
    QString message;
    ASSERT_TRUE(App.Cart->Load(cartFile, *App.Products, true, message)) << message.toStdString();
    ASSERT_EQ(App.Cart->Count(), 2);
    // The second print was cropped before: its layout stands.
    auto* cropped = dynamic_cast<TPrintCartItemData*>(App.Cart->GetItem(1));
    ASSERT_NE(cropped, nullptr);
    cropped->ApplyFittingLayout();
    TPhotoDef& croppedPhoto = *cropped->GetFirstPictureDef()->Photo;
    croppedPhoto.SetHCenter(croppedPhoto.GetHCenter() + 7);
    const double croppedCentre = croppedPhoto.GetHCenter();

    Page->show();
    Enter(2);
    ASSERT_EQ(Box().ElementCount(), 2);
    ASSERT_TRUE(WaitUntil([&] { return !Box().IsGenerating() && Box().Element(1)->GetRealControl() != nullptr; }));
    auto* print = dynamic_cast<TPrintCartItemData*>(App.Cart->GetItem(0));
    ASSERT_NE(print, nullptr);
    const TPictureDef& picture = *print->GetFirstPictureDef();
    EXPECT_DOUBLE_EQ(picture.GetHSize(), 150);
    EXPECT_DOUBLE_EQ(picture.GetVSize(), 100);
    EXPECT_GE(picture.Photo->GetHSize(), 150);
    EXPECT_DOUBLE_EQ(croppedPhoto.GetHCenter(), croppedCentre);

    auto* frame = qobject_cast<TFrameItemPrints*>(Box().Element(0)->GetRealControl());
    ASSERT_NE(frame, nullptr);
    const QImage thumbnail = frame->ThumbPaintBox->grab().toImage();
    const QRgb corner = thumbnail.pixel(0, 0);
    bool drawn = false;
    for (int y = 0; y < thumbnail.height() && !drawn; ++y)
        for (int x = 0; x < thumbnail.width() && !drawn; ++x)
            drawn = thumbnail.pixel(x, y) != corner;
    EXPECT_TRUE(drawn) << "a blank thumbnail";
}

// The left side: the source button with its menu, the grouping button naming the grouping
// (message 1170), the tree beside the thumbnails behind a splitter, the zoom slider sizing the
// thumbnails of the view shown, and the picture menu with its shared "View" and "Grouping" menus.
TEST_F(FrameSetupPrintsTest, TheLeftSideChoosesTheSourceGroupsZoomsAndSplits)
{
    TPrjComps shared(App);
    App.DataModule = TOwnedPtr<TPrjComps>(&shared, [](TPrjComps*) {});
    auto page = std::make_unique<TFrameSetupPrints>(App);
    page->resize(1000, 640);
    page->show();
    SendWOCMessage(page.get(), kPageRefreshMessage, 0, 0);
    QCoreApplication::processEvents();

    // The tree starts 240 wide, the splitter right of it, the thumbnails in the rest.
    EXPECT_EQ(page->TreeView->width(), 240);
    EXPECT_EQ(page->Splitter->x(), page->TreeView->geometry().right() + 1);
    EXPECT_EQ(page->Splitter->FindControl(), static_cast<QWidget*>(page->TreeView));
    EXPECT_GT(page->ImageViewPanel->x(), page->Splitter->x());
    EXPECT_GT(page->ThumbImageView->width(), 0);

    // The zoom slider works on the view shown.
    Photos({"1.jpg", "2.jpg", "3.jpg"});
    page->SelectFolder(m_files.path());
    // The folder scan reads the photos on worker threads: on a loaded machine under the thread
    // checker that takes far longer than here alone.
    ASSERT_TRUE(WaitUntil([&] { return page->ThumbImageView->ScanFinished() && page->ThumbImageView->GetImageCount() == 3; }, 60000));
    // The folder view has the common thumbnail look: its pictures share a row where they fit.
    EXPECT_GT(page->ThumbImageView->ColumnCount(), 1);
    const double before = page->ThumbImageView->Zoom();
    page->ZoomSlider->ChangePosition(page->ZoomSlider->Position() + 40, true);
    EXPECT_GT(page->ThumbImageView->Zoom(), before);

    // The grouping button names the checked grouping once the views are told it changed.
    EXPECT_EQ(page->GroupingButton->text(), QStringLiteral("None"));
    shared.ActionGroupYear->setChecked(true);
    SendWOCMessage(page.get(), kViewGroupingChangedMessage, 0, 0);
    EXPECT_EQ(page->GroupingButton->text(), shared.ActionGroupYear->text());
    shared.ActionGroupNone->setChecked(true);
    SendWOCMessage(page.get(), kViewGroupingChangedMessage, 0, 0);
    EXPECT_EQ(page->GroupingButton->text(), shared.ActionGroupNone->text().isEmpty() ? QStringLiteral("None")
                                                                                     : shared.ActionGroupNone->text());

    // The source menu's third entry, the picture clipboard, shows only while there is one.
    QMenu* sources = page->FolderButton->menu();
    ASSERT_NE(sources, nullptr);
    ASSERT_EQ(sources->actions().size(), 3);
    SendWOCMessage(page.get(), kPictureImportMessage, 0, 0);
    EXPECT_FALSE(sources->actions()[2]->isVisible());
    App.Settings.SetValue("image_clipboard_activated", "true");
    SendWOCMessage(page.get(), kPictureImportMessage, 0, 0);
    EXPECT_TRUE(sources->actions()[2]->isVisible());
    App.Settings.SetValue("image_clipboard_activated", "false");

    // The picture menu: the shared menus copied in, entries enabled by the selection.
    Q_EMIT page->ThumbPopupMenu->aboutToShow();
    EXPECT_FALSE(page->GroupingMenuItem->isEmpty());
    EXPECT_TRUE(page->GroupingMenuItem->actions().contains(shared.ActionGroupYear));
    EXPECT_FALSE(page->ViewMenuItem->isEmpty());
    EXPECT_FALSE(page->AddImagesMenuItem->isEnabled());
    EXPECT_FALSE(page->RemoveSelectedMenuItem->isVisible());

    page.reset();
    App.DataModule.reset();
}

// A lab that stacks the tree above the thumbnails: the tree spans the picture side on top, the
// splitter below it resizes it, the thumbnails take the rest; without the setting they stand side
// by side.
TEST_F(FrameSetupPrintsTest, TheLabsSettingStacksTheTreeAboveTheThumbnails)
{
    for (const bool stacked : {true, false}) {
        SCOPED_TRACE(stacked);
        App.Settings.SetValue("horizontal_separation_of_imageview_and_treeview", stacked ? "true" : "false");
        auto page = std::make_unique<TFrameSetupPrints>(App);
        page->resize(1000, 640);
        page->show();
        SendWOCMessage(page.get(), kPageRefreshMessage, 0, 0);
        QCoreApplication::processEvents();
        const QRect tree = page->TreeView->geometry();
        const QRect splitter = page->Splitter->geometry();
        const QRect pictures = page->ImageViewPanel->geometry();
        const int width = page->TreeView->parentWidget()->width();
        EXPECT_EQ(page->Splitter->FindControl(), static_cast<QWidget*>(page->TreeView));
        if (!stacked) {
            EXPECT_EQ(tree.top(), pictures.top());
            EXPECT_GT(pictures.left(), splitter.left());
            continue;
        }
        EXPECT_EQ(page->Splitter->Style(), QByteArray("Horizontal"));
        EXPECT_EQ(tree.topLeft(), QPoint(0, 0));
        EXPECT_EQ(tree.width(), width);
        EXPECT_EQ(splitter, QRect(0, tree.bottom() + 1, width, splitter.height()));
        EXPECT_EQ(pictures, QRect(0, splitter.bottom() + 1, width, page->TreeView->parentWidget()->height() - splitter.bottom() - 1));
        EXPECT_GT(pictures.height(), tree.height());
        EXPECT_GT(page->ThumbImageView->height(), 0);
    }
    App.Settings.SetValue("horizontal_separation_of_imageview_and_treeview", "");
}

// Entry mode 9 (after the pictures were changed elsewhere) is a full entry, then every print
// shown is fitted to its picture again: a moved photo is centred once more.
TEST_F(FrameSetupPrintsTest, EntryModeNineRefitsThePrintsShown)
{
    AttachFormats();
    AddToCart(2);
    for (int i = 0; i < 2; ++i) {
        auto* print = dynamic_cast<TPrintCartItemData*>(App.Cart->GetItem(i));
        ASSERT_NE(print, nullptr);
        TPhotoDef& photo = *print->GetFirstPictureDef()->Photo;
        photo.File = m_files.filePath(QStringLiteral("p%1.jpg").arg(i));
        photo.PixelWidth = 3000;
        photo.PixelHeight = 2000;
        photo.Valid = true;
        print->ApplyFittingLayout();
    }
    Page->show();
    Enter(0);
    ASSERT_TRUE(WaitUntil([&] { return !Box().IsGenerating() && Box().Element(1)->GetRealControl() != nullptr; }));
    auto* print = dynamic_cast<TPrintCartItemData*>(App.Cart->GetItem(0));
    TPhotoDef& photo = *print->GetFirstPictureDef()->Photo;
    const double centre = photo.GetHCenter();
    photo.SetHCenter(centre + 7);
    Enter(0);
    EXPECT_DOUBLE_EQ(photo.GetHCenter(), centre + 7) << "a plain entry keeps the layout";
    Enter(9);
    EXPECT_DOUBLE_EQ(photo.GetHCenter(), centre);
}

// Every print shows in an item frame wired to the page; the option panels stand between the box
// and the order panel, and a change of a frame's quantity reaches the cart.
TEST_F(FrameSetupPrintsTest, PrintsShowInItemFramesAboveTheOptionPanels)
{
    Find("Prints")->IndexPrint = true;
    SendWOCMessage(Page.get(), kPageCreatedMessage, 0, 0);
    AddToCart(2);
    Enter(0);
    ASSERT_TRUE(WaitUntil([&] { return !Box().IsGenerating() && Box().Element(1)->GetRealControl() != nullptr; }));
    auto* frame = qobject_cast<TFrameItemPrints*>(Box().Element(0)->GetRealControl());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Item(), App.Cart->GetItem(0));
    frame->QuantityEdit->setText(QStringLiteral("4"));
    EXPECT_EQ(App.Cart->GetItem(0)->Quantity, 4);

    TPrintsOptionPanels* panels = Page->OptionPanels;
    EXPECT_FALSE(panels->IndexPrintPanel->isHidden());
    EXPECT_FALSE(panels->FormatAndQuantityPanel->isHidden());
    EXPECT_GT(panels->height(), 0);
    EXPECT_EQ(panels->geometry().bottom() + 1, Page->OrderPanel->y());
    EXPECT_LE(Box().geometry().bottom(), panels->y());

    // "Remove all" empties the box through the page.
    panels->DeleteAllItemsOfThisGroupButtonClick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(App.Cart->IsEmpty());
    EXPECT_EQ(Box().ElementCount(), 0);
    Find("Prints")->IndexPrint = false;
}

// The folder's pictures in the thumbnail view: the count and "Add photos" follow the view,
// "Add photos" takes the selection when there is one. Alt with the left button previews the
// picture under the mouse (Alt with Shift does not); the open preview follows the one selected
// picture, closes for two, and a double click that adds the picture closes it too.
TEST_F(FrameSetupPrintsTest, TheThumbnailViewsSelectionIsAddedAndAltClickPreviewsAPicture)
{
    Page->show();
    Enter(0);
    EXPECT_EQ(Page->SelectionCountLabel->WideCaption(), QStringLiteral("0 photos"));
    EXPECT_FALSE(Page->AddPicturesButton->isEnabled());
    const QStringList files = Photos({"1.jpg", "2.jpg", "3.jpg"});
    Page->SelectFolder(m_files.path());
    TImageViewEx& view = *Page->ThumbImageView;
    ASSERT_TRUE(WaitUntil([&] { return view.ScanFinished() && view.GetImageCount() == 3; }, 60000));
    EXPECT_EQ(Page->SelectionCountLabel->WideCaption(), QStringLiteral("3 photos"));
    EXPECT_EQ(Page->AddPicturesButton->Caption(), QByteArray("Add photos"));
    EXPECT_TRUE(Page->AddPicturesButton->isEnabled());

    std::vector<std::pair<int32_t, QString>> actions;
    App.ActionCallback = [&](int32_t action, const QStringList& args) {
        actions.emplace_back(action, args.value(0));
        return true;
    };
    const QStringList shown = view.GetFileNames(true);
    view.grab(); // places the cells
    const auto centre = [&](int index) {
        const TImageInfo* cell = view.CellList().Get(index);
        return QPoint((cell->CellRect.Left + cell->CellRect.Right) / 2, (cell->CellRect.Top + cell->CellRect.Bottom) / 2);
    };
    const auto press = [&](int index, Qt::KeyboardModifiers keys) {
        QTest::mousePress(&view, Qt::LeftButton, keys, centre(index));
        QTest::mouseRelease(&view, Qt::LeftButton, keys, centre(index));
    };
    press(0, Qt::AltModifier | Qt::ShiftModifier);
    press(1, Qt::NoModifier);
    EXPECT_TRUE(actions.empty()) << "no preview without exactly Alt";
    press(0, Qt::AltModifier);
    EXPECT_EQ(actions, (std::vector<std::pair<int32_t, QString>>{{kActPicturePreviewOpen, shown[0]}}));
    EXPECT_EQ(Page->SelectionCountLabel->WideCaption(), QStringLiteral("1 photo"));
    actions.clear();
    press(1, Qt::NoModifier);
    press(2, Qt::ControlModifier);
    EXPECT_EQ(Page->SelectionCountLabel->WideCaption(), QStringLiteral("2 photos"));
    EXPECT_EQ(actions, (std::vector<std::pair<int32_t, QString>>{{kActPicturePreviewUpdate, shown[1]},
                                                                {kActPicturePreviewClose, QString()}}));

    // Closed, the preview stays closed while the selection changes.
    actions.clear();
    press(0, Qt::NoModifier);
    EXPECT_TRUE(actions.empty());
    press(0, Qt::AltModifier);
    actions.clear();
    QTest::mouseDClick(&view, Qt::LeftButton, {}, centre(0));
    EXPECT_EQ(Factory->Files, QStringList{shown[0]});
    EXPECT_EQ(actions, (std::vector<std::pair<int32_t, QString>>{{kActPicturePreviewClose, QString()}}));
    App.ActionCallback = nullptr;

    Factory->Files.clear();
    view.SelectImage(1, false);
    Page->ActionAddPicturesExecute();
    EXPECT_EQ(Factory->Files, QStringList{shown[1]});
    EXPECT_EQ(App.Cart->Count(), 2);
}

// The customer turns the mouse wheel over the pictures: the view scrolls down and back up.
TEST_F(FrameSetupPrintsTest, TheMouseWheelScrollsThePictures)
{
    Enter(0);
    QStringList names;
    for (int i = 0; i < 60; ++i)
        names << QStringLiteral("%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
    Photos(names);
    Page->SelectFolder(m_files.path());
    TImageViewEx& view = *Page->ThumbImageView;
    ASSERT_TRUE(WaitUntil([&] { return view.ScanFinished() && view.GetImageCount() == 60; }, 60000));
    ASSERT_EQ(view.VertOffset(), 0);
    const QPointF inside(view.width() / 2.0, view.height() / 2.0);
    const auto turn = [&](int notches) {
        QWheelEvent wheel(inside, view.mapToGlobal(inside), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &wheel);
    };
    turn(-2); // towards the customer: down the list
    EXPECT_GT(view.VertOffset(), 0);
    turn(2);
    EXPECT_EQ(view.VertOffset(), 0);
}

// The shipped texts hold "order" (the order folder's name) and are looked up without case: the
// buttons still read as written.
TEST_F(FrameSetupPrintsTest, TheButtonsReadAsWrittenWithTheShippedTexts)
{
    ClearLanguageTexts();
    LoadLanguageTexts(QStringLiteral("Texts.dat"));
    ASSERT_EQ(GetLanguageText("Order"), QStringLiteral("order"));
    Page = std::make_unique<TFrameSetupPrints>(App);
    EXPECT_EQ(Page->CartButton->Caption(), QByteArray("Order"));
    EXPECT_EQ(Page->AddPicturesButton->Caption(), QByteArray("Add pictures"));
    ClearLanguageTexts();
}

// The order interface of a lab that offers more prints for the cart.
class TOfferingOrderInterface : public TFakeOrderInterface {
public:
    QString Offer;
    void GetCartPriceHint(TCart&, QString& hint) override { hint = Offer; }
};

TEST_F(FrameSetupPrintsTest, OrderOffersTheUpsellingWindowFirstWhenTheLabWantsIt)
{
    struct Case {
        const char* name;
        bool showUpselling;
        const char* offer;
        int32_t action;
    } cases[] = {
        {"no upselling wanted", false, "Order 10 more prints", kActOrderMain},
        {"wanted, nothing to offer", true, "", kActOrderMain},
        {"wanted and offered", true, "Order 10 more prints", kActUpselling},
    };
    auto* orders = new TOfferingOrderInterface;
    App.OrderInterface = TOwnedPtr<IOrderInterface>(orders, [](IOrderInterface* o) { delete o; });
    std::vector<std::pair<int32_t, QStringList>> actions;
    App.ActionCallback = [&](int32_t action, const QStringList& args) {
        actions.emplace_back(action, args);
        return true;
    };
    AddToCart(1);
    Enter(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App.RegConfig->WriteElementBool("ShowUpselling", c.showUpselling);
        App.RegConfig->ReadRegistry();
        orders->Offer = QString::fromLatin1(c.offer);
        actions.clear();
        Page->CartButtonClick();
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_EQ(actions[0].first, c.action);
        if (c.action == kActUpselling) {
            EXPECT_EQ(actions[0].second, (QStringList{QStringLiteral("Open"), orders->Offer}));
        }
    }
    App.ActionCallback = nullptr;
    App.OrderInterface.reset();
}

// The wizard's engine is made once, by the first page, and always knows the living page.
TEST_F(FrameSetupPrintsTest, TheFirstPageMakesTheWizardEngineWhichFollowsThePage)
{
    struct TEngine : IPrintsWizardEngine {
        QWidget** page;
        explicit TEngine(QWidget** p) : page(p) {}
        void SetPrintsPage(QWidget* p) override { *page = p; }
        QWidget* PrintsPage() const override { return *page; }
    };
    QWidget* known = nullptr;
    int made = 0;
    SetPrintsWizardEngineMaker([&]() -> std::unique_ptr<IPrintsWizardEngine> {
        ++made;
        return std::make_unique<TEngine>(&known);
    });
    Page = std::make_unique<TFrameSetupPrints>(App);
    EXPECT_EQ(known, Page.get());
    IPrintsWizardEngine* engine = GetPrintsWizardEngine();
    Page = std::make_unique<TFrameSetupPrints>(App);
    EXPECT_EQ(GetPrintsWizardEngine(), engine);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(known, Page.get());
    Page.reset();
    EXPECT_EQ(known, nullptr);
    SetPrintsWizardEngineMaker({});
    EXPECT_EQ(GetPrintsWizardEngine(), nullptr);
}

} // namespace
} // namespace woc::test
