// The decisions of the photo book wizard's pages: adding and removing photos with their chunks,
// the option panels' and filter's texts, and the cover layout for the cover photo.
#include "editor/wizard/wizard_pages.h"

#include "app/core/language_texts.h"
#include "common/test_util.h"
#include "foundation/xml/xml_dom.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace woc::test {
namespace {

TEST(WizardPages, SameFolderTwiceWithoutDuplicatesAddsOnlyAChunk)
{
    QStringList selection;
    TImageListInChunks chunks;
    const QStringList folder = {"/p/a.jpg", "/p/b.jpg"};
    EXPECT_EQ(AddWizardPictures(selection, chunks, folder, TImageListChunk::ByDate, false), folder);
    EXPECT_TRUE(AddWizardPictures(selection, chunks, folder, TImageListChunk::ByName, false).isEmpty());
    EXPECT_EQ(selection, folder);
    ASSERT_EQ(chunks.Count(), 2);
    EXPECT_TRUE(chunks.Item(1).Names.isEmpty());
    EXPECT_EQ(chunks.TotalCount(), 2);

    // Asked and answered yes: the photos come again.
    AddWizardPictures(selection, chunks, folder, TImageListChunk::ByName, true);
    EXPECT_EQ(selection.size(), 4);
    EXPECT_EQ(chunks.TotalCount(), 4);
}

TEST(WizardPages, RemoveDropsEveryOccurrence)
{
    TImageListInChunks chunks;
    chunks.Add({"/p/a.jpg", "/p/b.jpg"}, TImageListChunk::ByDate);
    chunks.Add({"/p/A.JPG"}, TImageListChunk::ByName);
    chunks.Add({"/p/c.jpg", "/p/a.jpg"}, TImageListChunk::ByName);
    RemoveNamesFromChunks(chunks, {"/p/a.jpg"});
    ASSERT_EQ(chunks.Count(), 2); // the chunk left empty goes
    EXPECT_EQ(chunks.Item(0).Names, QStringList{"/p/b.jpg"});
    EXPECT_EQ(chunks.Item(1).Names, QStringList{"/p/c.jpg"});
    EXPECT_EQ(chunks.Item(1).SortOrder, TImageListChunk::ByName);
}

TEST(WizardPages, OptionPanelAndFilterTexts)
{
    struct Case { int min, max; const char* text; };
    const Case cases[] = {
        {1, 1, "This will place one photo on a single page."},
        {2, 4, "This will place 2 to 4 photos on a single page."},
        {3, 3, "This will place 3 photos on a single page"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PhotoSizeDescription(c.min, c.max), QString::fromLatin1(c.text));
    EXPECT_EQ(PhotoSizeTitle(0), "Small photo size");
    EXPECT_EQ(PhotoSizeTitle(3), "Standard photo size");
    EXPECT_TRUE(PhotoSizeTitle(4).isEmpty());
    EXPECT_EQ(LayoutFilterText(1), "1 Picture on one page.");
    EXPECT_EQ(LayoutFilterText(12), "12 Pictures on one page.");
}

TEST(WizardPages, CoverLayoutByNearestRatio)
{
    struct Case { const char* name; double photo; std::vector<double> frames; int index; };
    const Case cases[] = {
        {"nearest", 1.5, {1.0, 1.4, 0.75}, 1},
        {"tie keeps the earlier", 1.0, {0.5, 2.0, 1.0, 1.0}, 2},
        {"portrait photo", 0.66, {1.5, 0.7}, 1},
        {"no readable photo takes the first", 0, {1.5, 1.0}, 0},
        {"no cover layouts: the book's own cover", 1.5, {}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearestCoverLayout(c.photo, c.frames), c.index) << c.name;
}

TEST(WizardPages, ProposedTitle)
{
    EXPECT_EQ(CoverTitleOrProposed({}), "My Photobook");
    EXPECT_EQ(StoredCoverTitle("My Photobook"), "");
    EXPECT_EQ(StoredCoverTitle("Summer"), "Summer");
}

} // namespace
} // namespace woc::test

namespace woc::test {
namespace {

QString ShippedData(const QString& name)
{
    return QDir::cleanPath(FixturePath(QStringLiteral("../../data/")) + u'/' + name);
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The demo lab ships what the wizard shows: its two pages, an icon and a description for every
// photo book format, and the price model the wizard runs with.
TEST(WizardShippedData, PagesIconsDescriptionsAndSettings)
{
    for (const char* page : {"WizIntro.xnf", "WizFinish.xnf"}) {
        const std::unique_ptr<TXMLDocument> document = TXMLDocument::Parse(ReadAll(ShippedData(page)));
        ASSERT_TRUE(document) << page;
        EXPECT_EQ(document->DocumentElement().NodeName(), "page") << page;
    }
    SetTextOverride("PBWizPhotobookSize", QStringLiteral("24 to 60 pages"));
    SetTextOverride("PBWizPhotobookPrice", QStringLiteral("29.90"));
    SetTextOverride("PBWizPhotobookFormat", QStringLiteral("Photo book A4 portrait"));
    const QString finish = ExpandTextTags(QString::fromUtf8(ReadAll(ShippedData("WizFinish.xnf"))), ttNone);
    EXPECT_TRUE(finish.contains("24 to 60 pages"));
    EXPECT_TRUE(finish.contains("29.90"));
    EXPECT_TRUE(finish.contains("Photo book A4 portrait"));
    ClearLanguageTexts();

    const QByteArray products = ReadAll(ShippedData("Products.dat"));
    for (const char* folder : {"PhotoBook21x21", "PhotoBookA4Landscape", "PhotoBookA4Portrait"}) {
        SCOPED_TRACE(folder);
        const QString base = QStringLiteral("Products/") + QString::fromLatin1(folder);
        const QImage icon(ShippedData(base + QStringLiteral("/SelectorIcon.png")));
        EXPECT_EQ(icon.size(), QSize(96, 96));
        EXPECT_TRUE(icon.hasAlphaChannel());
        EXPECT_TRUE(ReadAll(ShippedData(base + QStringLiteral("/Info.html"))).contains("<h3>Photo book"));
        EXPECT_TRUE(products.contains(QByteArray(QByteArray("infofile=\"{Data}\\Products\\") + folder + "\\Info.html\"")));
    }
    EXPECT_TRUE(ReadAll(ShippedData("AppIni.dat")).contains("<value id=\"pb_pricemodel\">1</value>"));
}

} // namespace
} // namespace woc::test
