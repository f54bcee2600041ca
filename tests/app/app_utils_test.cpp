// The small shared services: e-mail check, city or zip, info window size, control helpers,
// printer list, opening with the desktop and the save proposals of designed products.

#include "app/catalogue/product_item.h"
#include "app/catalogue/product_lists.h"
#include "app/core/app_services.h"
#include "app/core/app_utils.h"
#include "app/core/picture_views.h"
#include "app/core/woc_app.h"
#include "app/order/city_or_zip.h"
#include "foundation/ui/url_opener.h"
#include "foundation/xml/xml_doc.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace woc {
namespace {

TEST(AppUtilsTest, EmailCheck)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // The last part of the domain needs at least two letters: museum with six passes, travels with
    // seven fails. The whole text must match, so a blank at the end is an error and is not trimmed
    // away.
    const Case cases[] = {
        {"anna.maria.berg@photo.example.de", true},
        {"a_b%c-d@lab-1.example.com", true},
        {"x@y.museum", true},
        {"x@y.travels", false},
        {"anna@localhost", false},
        {"anna@example.d", false},
        {"anna..berg@example.com", false},
        {".anna@example.com", false},
        {"anna@example.com ", false},
        {"", false},
        {"anna berg@example.com", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsValidEmail(c.text), c.valid);
    }
}

TEST(AppUtilsTest, CityOrZipSplit)
{
    struct Case {
        const char* text;
        bool online;
        const char* zip;
        const char* city;
        bool raises;
    };
    // Text without digits goes to the city and text that looks like a zip code goes to the zip,
    // but a mixture such as "Hamburg 20095" raises. Offline nothing is split and nothing raises,
    // not even for "#1".
    const Case cases[] = {
        {"Hamburg", true, "", "Hamburg", false},
        {"Bad Homburg-Nord", true, "", "Bad Homburg-Nord", false},
        {"20095", true, "20095", "", false},
        {"1012 AB", true, "1012 AB", "", false},
        {"Hamburg 20095", true, "", "", true},
        {"-Hamburg", true, "", "", true},
        {"#1", true, "", "", true},
        {"", true, "", "", true},
        {"Hamburg", false, "", "", false},
        {"#1", false, "", "", false},
        {"D-20095", true, "D-20095", "", false}, // the region's own zip pattern wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString zip = QStringLiteral("old");
        QString city = QStringLiteral("old");
        // The online state and the region's zip pattern are handed in as functions, so the test
        // needs neither a connection nor a configured region. The pattern here accepts whatever
        // starts with "D-".
        const auto split = [&] {
            SplitCityOrZipWith(
                QString::fromUtf8(c.text), zip, city, [&] { return c.online; },
                [](const QString& t) { return t.startsWith(QLatin1String("D-")); });
        };
        if (c.raises) {
            try {
                split();
                ADD_FAILURE() << "no failure";
            } catch (const EInvalidSearchText& e) {
                EXPECT_STREQ(e.what(), "The provided text is invalid");
            }
        } else {
            split();
        }
        // Checked after a failure as well: both outputs start as "old" and must be empty even when
        // the split raised, so the caller does not go on with an earlier search.
        EXPECT_EQ(zip, QString::fromUtf8(c.zip));
        EXPECT_EQ(city, QString::fromUtf8(c.city));
    }
}

// A digits-only box (a zip code) swallows other typed characters, but not the keys that edit
// it: Ctrl+A still selects all, so what is typed next replaces the text.
TEST(AppUtilsTest, ADigitsOnlyBoxLetsEditingKeysThrough)
{
    QLineEdit edit;
    // The filter gets the typed character by reference and sets it to the null character to
    // swallow it.
    SetupInputEdit(&edit, 10, false, {}, [](QChar& c) {
        if (!c.isDigit())
            c = QChar();
    });
    // sendEvent delivers at once and does not take ownership, so the event may live on the stack
    // and the text is up to date on return.
    const auto press = [&edit](int key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(&edit, &event);
    };
    for (const QChar c : QStringLiteral("50a6x7"))
        press(c.toUpper().unicode(), Qt::NoModifier, QString(c));
    EXPECT_EQ(edit.text(), QStringLiteral("5067"));
    // Ctrl+A arrives with the control character 0x01 as its text, which is not a digit. If the
    // filter swallowed it, nothing would be selected and the 8 would be appended, giving 50678.
    press(Qt::Key_A, Qt::ControlModifier, QString(QChar(0x01)));
    press(Qt::Key_8, Qt::NoModifier, QStringLiteral("8"));
    EXPECT_EQ(edit.text(), QStringLiteral("8"));
}

TEST(AppUtilsTest, InfoWindowSize)
{
    struct Case {
        const char* text;
        bool noDefaults;
        int width;
        int height;
    };
    // Width and height fall back separately: 350 and 300 normally, -1 when defaults are not
    // wanted. A value that is not a number counts as missing, so "abc" gives a width of 350.
    const Case cases[] = {
        {"x InfoWndWidth=420 InfoWndHeight=280 y", false, 420, 280},
        {"InfoWndHeight=280 InfoWndWidth=420", false, 350, 280}, // a value at the very end
        {"InfoWndWidth=abc InfoWndHeight=280 ", false, 350, 280},
        {"nothing", false, 350, 300},
        {"nothing", true, -1, -1},
        {"InfoWndWidth=420 ", true, 420, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Neither default is 0, so an output that is not written shows up.
        int width = 0;
        int height = 0;
        ReadInfoWindowSize(QString::fromUtf8(c.text), width, height, c.noDefaults);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

TEST(AppUtilsTest, CreditCardYears)
{
    struct Case {
        int years;
        int selectedBefore;
        QStringList entries;
        int selected;
    };
    // A count of n gives the first year and n more, so 2 yields 2026 to 2028, 0 yields one entry
    // and -1 none. The selected index is kept while it still exists: 1 stays 1 among three
    // entries, but 3 is out of range for a single entry and becomes 0.
    const Case cases[] = {
        {0, -1, {QStringLiteral("2026")}, 0},
        {-1, -1, {}, -1},
        {2, -1, {QStringLiteral("2026"), QStringLiteral("2027"), QStringLiteral("2028")}, 0},
        {2, 1, {QStringLiteral("2026"), QStringLiteral("2027"), QStringLiteral("2028")}, 1},
        {0, 3, {QStringLiteral("2026")}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.years);
        QComboBox box;
        // Old entries make it possible to select index 3 beforehand and show that filling replaces
        // the content instead of adding to it.
        for (int i = 0; i < 5; ++i)
            box.addItem(QString::number(i));
        box.setCurrentIndex(c.selectedBefore);
        // The first year is passed in, so the expected entries do not depend on the clock.
        FillCreditCardYears(&box, c.years, 2026);
        QStringList entries;
        for (int i = 0; i < box.count(); ++i)
            entries << box.itemText(i);
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(box.currentIndex(), c.selected);
    }
}

// In Qt a QLabel is itself a QFrame, yet it must not count as a row, while the plain QWidget does.
// If the label were counted, the second frame would get the first colour again. The colour numbers
// carry red in their lowest byte.
TEST(AppUtilsTest, RowsAlternateOverFramesOnly)
{
    QScrollArea box;
    auto* content = new QWidget;
    auto* first = new QFrame(content);
    auto* label = new QLabel(QStringLiteral("between"), content);
    auto* second = new QFrame(content);
    auto* third = new QWidget(content);
    // The scroll area takes over the content widget, which owns the rows, so nothing here needs
    // deleting.
    box.setWidget(content);
    ColorRowsAlternately(&box, 0x0000FF, 0xFF0000); // red, blue
    EXPECT_EQ(RowColor(first), QColor(255, 0, 0));
    EXPECT_EQ(RowColor(second), QColor(0, 0, 255));
    EXPECT_EQ(RowColor(third), QColor(255, 0, 0));
    EXPECT_FALSE(label->autoFillBackground());
    EXPECT_EQ(FindParentFrame(label), content);
}

// An empty answer is kept like any other. If emptiness meant "not asked yet", a computer without
// printers would be queried again on every call.
TEST(AppUtilsTest, PrinterListIsKeptAlsoWhenEmpty)
{
    int asked = 0;
    ResetPrinterNames([&] {
        ++asked;
        return QStringList();
    });
    EXPECT_TRUE(GetPrinterNames().isEmpty());
    EXPECT_TRUE(GetPrinterNames().isEmpty());
    EXPECT_EQ(asked, 1);
    ResetPrinterNames();
}

TEST(AppUtilsTest, OpenWithShellOpensAddressesAndExistingPathsOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList urls;
    QStringList paths;
    // Both openers are replaced by recorders, so the desktop opens nothing and the lists show
    // which way each accepted name took.
    SetUrlOpener([&](const QUrl& url) {
        urls << url.toString();
        return true;
    });
    SetLocalFileOpener([&](const QString& path) {
        paths << path;
        return true;
    });
    struct Case {
        QString name;
        bool result;
    };
    // Web and mail addresses go to the URL opener, an existing absolute path to the file opener. A
    // file URL is refused even if its target exists, as are unknown schemes, missing files and
    // relative names.
    const Case cases[] = {
        {QStringLiteral("https://lab.example.com/help"), true},
        {QStringLiteral("mailto:service@lab.example.com"), true},
        {dir.path(), true},
        {QString(), false},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("vantilo-update://run"), false},
        {dir.path() + QStringLiteral("/missing.pdf"), false},
        {QStringLiteral("relative/name.pdf"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(OpenWithShell(c.name), c.result);
    }
    EXPECT_EQ(urls, (QStringList{QStringLiteral("https://lab.example.com/help"),
                                 QStringLiteral("mailto:service@lab.example.com")}));
    EXPECT_EQ(paths, QStringList{dir.path()});
    // The recorders refer to lists on this test's stack, so they must be removed before it
    // returns.
    SetUrlOpener({});
    SetLocalFileOpener({});
}

TEST(AppUtilsTest, VirtualSaveNamesAreNewGuidsInTheFolder)
{
    const QString a = NewVirtualSaveFileName(QStringLiteral("Vantilo"));
    const QString b = NewVirtualSaveFileName(QStringLiteral("Vantilo"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(GetVirtualSaveFolder(QStringLiteral("Vantilo"))));
    EXPECT_TRUE(GetVirtualSaveFolder(QStringLiteral("Vantilo")).endsWith(QLatin1String("/Vantilo/VirtualSave/")));
    const QString name = a.section(u'/', -1);
    // A GUID has 36 characters and the braces make 38, so the name carries no extension.
    EXPECT_EQ(name.size(), 38);
    EXPECT_TRUE(name.startsWith(u'{') && name.endsWith(u'}'));
}

// The odd names are deliberate: "Poster collage " ends in a blank that must be trimmed, and the
// name of Blank consists of blanks alone. Books has no item level, so its product is found as
// Books.A4, without a third part.
const QByteArray kSaveCatalogue = R"(<productsdef version="1.0">
  <group id="Collage" edit="products">
    <subgroup name="Kind" defchild="Poster"/>
    <product id="Poster" dispname="Poster collage ">
      <subgroup name="Format" defchild="A3"/>
      <item id="A3"/>
    </product>
    <product id="Blank" dispname="  ">
      <subgroup name="Format" defchild="A3"/>
      <item id="A3"/>
    </product>
  </group>
  <group id="Books" edit="books">
    <subgroup name="Format" defchild="A4"/>
    <product id="A4"/>
  </group>
</productsdef>)";

TEST(AppUtilsTest, SaveDialogProposals)
{
    TWOCApp app;
    auto document = TXMLDocument::Parse(kSaveCatalogue);
    const std::unique_ptr<TProductItemList> catalogue = ReadProductsDocument(*document, QStringLiteral("test"));
    // These point into the catalogue, which owns the items and has to outlive them.
    TProductItem* collage = nullptr;
    TProductItem* blank = nullptr;
    TProductItem* book = nullptr;
    ASSERT_TRUE(catalogue->FindByFullId("Collage.Poster.A3", collage));
    ASSERT_TRUE(catalogue->FindByFullId("Collage.Blank.A3", blank));
    ASSERT_TRUE(catalogue->FindByFullId("Books.A4", book));
    struct Case {
        const TProductItem* product;
        const char* fileName;
        bool flag1;
        bool flag2;
        const char* proposed;
        const char* extension;
    };
    // A given file name is kept for the collage unless flag2 is set, which brings back the
    // product's name. A name that is blank after trimming, or no product at all, leads to
    // Photocollage. The book proposes no name by default, but with flag1 it proposes Photoalbum,
    // even in place of trip.pbf.
    const Case cases[] = {
        {collage, "", false, false, "Poster collage.pcf", "pcf"},
        {collage, "mine.pcf", false, false, "mine.pcf", "pcf"},
        {collage, "mine.pcf", false, true, "Poster collage.pcf", "pcf"},
        {blank, "", false, false, "Photocollage.pcf", "pcf"},
        {nullptr, "", false, false, "Photocollage.pcf", "pcf"},
        {book, "", false, false, "", "pbf"},
        {book, "trip.pbf", true, false, "Photoalbum.pbf", "pbf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proposed);
        const TProductSaveProposal p = ProposeProductSave(c.product, QString::fromUtf8(c.fileName), c.flag1, c.flag2);
        EXPECT_EQ(p.FileName, QString::fromUtf8(c.proposed));
        EXPECT_EQ(p.DefaultExtension, QString::fromUtf8(c.extension));
    }
    EXPECT_EQ(ProposeProductSave(book, {}, false, false).Filter,
              QStringLiteral("Photo album file (*.pbf);;All files (*)"));
    // Without a product the class is that of a photo book, although the proposal for no product
    // above has the collage extension.
    EXPECT_EQ(GetProductDocumentClass(nullptr), TDocumentClass::PhotoBookDef);
    EXPECT_EQ(GetProductDocumentClass(book), TDocumentClass::PhotoBookDef);
}

} // namespace
} // namespace woc

namespace woc {
namespace {

TEST(AppUtilsTest, ThumbnailLookLeavesStyledViewsAlone)
{
    // Records what reaches the view. Columns starts at 0, which no look in this test has, so 0
    // means that no look was applied.
    class TFakeLookView : public IThumbnailLookView {
    public:
        bool IsStyled() const override { return Styled; }
        void ApplyLook(const TThumbnailLook& look) override { Columns = look.ImageColumns; }
        void SetAutomaticDrag() override { AutoDrag = true; }
        bool Styled = false;
        int Columns = 0;
        bool AutoDrag = false;
    };
    struct Case {
        bool styled;
        bool threeColumns;
        int columns;
        int sliderRuns;
    };
    // An unstyled view gets three or two columns, automatic dragging and one run of the slider
    // setup. A styled view gets none of them, so its own look is not overwritten.
    const Case cases[] = {{false, true, 3, 1}, {false, false, 2, 1}, {true, true, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.styled << c.threeColumns);
        TFakeLookView view;
        view.Styled = c.styled;
        int sliderRuns = 0;
        SetupThumbnailImageView(&view, [&] { ++sliderRuns; }, c.threeColumns);
        EXPECT_EQ(view.Columns, c.columns);
        EXPECT_EQ(view.AutoDrag, !c.styled);
        EXPECT_EQ(sliderRuns, c.sliderRuns);
    }
    const TThumbnailLook look = GetThumbnailLook(false);
    EXPECT_EQ(look.SelectionFrameColor, 0x721111u);
    EXPECT_EQ(look.FrameColor, 0xD19C7Au);
    EXPECT_EQ(look.SpacingY, 15);
}

TEST(AppUtilsTest, ImageViewKindsSplitIntoThumbnailAndImageView)
{
    // The two fakes are widgets that carry one interface each. The function under test receives a
    // plain QObject pointer and must find out from the object itself which interface it has.
    class TFakeThumbView : public QWidget, public IThumbViewItems {
    public:
        QString SelectedItemFile() const override { return {}; }
        QString FocusedItemFile() const override { return {}; }
    };
    class TFakeImageView : public QWidget, public IImageViewEx {
    public:
        IGroupImagesEngine* GroupingEngine() override { return nullptr; }
        IImageRotationBar* RotationBar() override { return nullptr; }
        int Tag() const override { return 0; }
        void SetShowCaptions(bool) override {}
        void SetIncludeSubfolders(bool) override {}
        void SetRememberSelection(bool) override {}
        int GetImageCount() const override { return 0; }
        int GetSelectedCount() const override { return 0; }
    };
    TFakeThumbView thumbs;
    TFakeImageView images;
    QWidget plain;
    struct Case {
        const char* name;
        QObject* control;
        IThumbViewItems* thumbnailView;
        IImageViewEx* imageView;
    };
    // A widget with neither interface and a null control are both accepted and set both outputs to
    // null.
    const Case cases[] = {{"thumbnail view", &thumbs, &thumbs, nullptr},
                          {"image view", &images, nullptr, &images},
                          {"plain widget", &plain, nullptr, nullptr},
                          {"none", nullptr, nullptr, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Outputs that held something before are overwritten.
        IThumbViewItems* thumbnailView = &thumbs;
        IImageViewEx* imageView = &images;
        SplitImageViewKinds(c.control, thumbnailView, imageView);
        EXPECT_EQ(thumbnailView, c.thumbnailView);
        EXPECT_EQ(imageView, c.imageView);
    }
}

} // namespace
} // namespace woc
