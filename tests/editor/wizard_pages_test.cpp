// The decisions of the photo book wizard's pages: adding and removing photos with their chunks,
// the order of the selection, the option panels' and filter's texts, the specific layouts
// offered, and the cover layout for the cover photo.
#include "editor/wizard/wizard_pages.h"

#include "app/core/language_texts.h"
#include "common/test_util.h"
#include "foundation/xml/xml_dom.h"

#include <QDateTime>
#include <QDir>
#include <QTimeZone>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <map>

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

// Two outings a month apart: three photos a minute apart, then two five minutes apart.
const QDateTime kStart(QDate(2026, 7, 1), QTime(10, 0), QTimeZone::utc());
const std::map<QString, QDateTime> kDates = {
    {"/p/z1.jpg", kStart},
    {"/p/b2.jpg", kStart.addSecs(60)},
    {"/p/m3.jpg", kStart.addSecs(120)},
    {"/p/y4.jpg", kStart.addDays(30)},
    {"/p/a5.jpg", kStart.addDays(30).addSecs(300)},
};

QDateTime DateOf(const QString& name)
{
    const auto at = kDates.find(name);
    return at != kDates.end() ? at->second : QDateTime();
}

TEST(WizardPages, TheSelectionIsOrderedByEventThenByTheChosenKey)
{
    const QStringList added = {"/p/a5.jpg", "/p/m3.jpg", "/p/y4.jpg", "/p/z1.jpg", "/p/b2.jpg"};
    TImageListInChunks chunks;
    chunks.Add(added, TImageListChunk::ByName);
    const struct {
        const char* name;
        uint8_t mode;
        uint8_t order;
        bool grouped;
        QStringList expected;
    } cases[] = {
        {"specific, by date", TUserInput::SpecificLayout, TImageListChunk::ByDate, true,
         {"/p/z1.jpg", "/p/b2.jpg", "/p/m3.jpg", "/p/y4.jpg", "/p/a5.jpg"}},
        // By name within each outing: the later outing's "a5" stays behind the earlier one.
        {"specific, by name", TUserInput::SpecificLayout, TImageListChunk::ByName, true,
         {"/p/b2.jpg", "/p/m3.jpg", "/p/z1.jpg", "/p/a5.jpg", "/p/y4.jpg"}},
        {"specific, by name, one group", TUserInput::SpecificLayout, TImageListChunk::ByName, false,
         {"/p/a5.jpg", "/p/b2.jpg", "/p/m3.jpg", "/p/y4.jpg", "/p/z1.jpg"}},
        // Automatic layout places by date whatever the sort buttons say.
        {"automatic", TUserInput::AutomaticLayout, TImageListChunk::ByName, true,
         {"/p/z1.jpg", "/p/b2.jpg", "/p/m3.jpg", "/p/y4.jpg", "/p/a5.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OrderWizardSelection(added, chunks, c.mode, c.order, 3, DateOf,
                                       c.grouped ? TPhotoGrouping(GroupPhotosByEvents) : TPhotoGrouping()),
                  c.expected);
    }
}

TEST(WizardPages, EventsFollowTheGapsBetweenTheDates)
{
    std::vector<TSelectionPhoto> photos;
    for (const char* name : {"/p/a5.jpg", "/p/m3.jpg", "/p/y4.jpg", "/p/z1.jpg", "/p/b2.jpg", "/p/none.jpg"})
        photos.push_back(TSelectionPhoto{name, 0, DateOf(name), 0});
    // The photo without a date is taken as the oldest: an outing of its own.
    EXPECT_EQ(GroupPhotosByEvents(photos), (std::vector<int>{2, 1, 2, 1, 1, 0}));
    EXPECT_EQ(GroupPhotosByEvents({photos[0]}), std::vector<int>{0});
    EXPECT_TRUE(GroupPhotosByEvents({}).empty());
}

TEST(WizardPages, TheSpecificLayoutsOfferedAndTheirFilter)
{
    // Frames 2, 1, 4, 2, none, too many, and a layout kept out of the wizard.
    std::vector<TWizardLayout> layouts;
    for (const auto& [frames, excluded] : std::vector<std::pair<int, bool>>{
             {2, false}, {1, false}, {4, false}, {2, false}, {0, false}, {251, false}, {3, true}})
        layouts.push_back(TWizardLayout{int32_t(layouts.size()) + 10, frames, excluded, nullptr});
    EXPECT_EQ(LayoutFilterCounts(layouts), (std::vector<int>{1, 2, 4}));
    const struct {
        int pictures;
        std::vector<int> shown;
    } cases[] = {{0, {0, 1, 2, 3}}, {2, {0, 3}}, {4, {2}}, {3, {}}, {251, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pictures);
        EXPECT_EQ(FilterWizardLayouts(layouts, c.pictures), c.shown);
    }
    EXPECT_TRUE(LayoutFilterCounts({}).empty());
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
    // A lab proposes in its own words (the title its cover layouts show): the box shows that, and
    // a kept proposal is still no title of the customer's.
    SetTextOverride("My Photobook", QStringLiteral("My holidays"));
    EXPECT_EQ(CoverTitleOrProposed({}), "My holidays");
    EXPECT_EQ(StoredCoverTitle("My holidays"), "");
    EXPECT_EQ(StoredCoverTitle("Summer"), "Summer");
    SetTextOverride("My Photobook", QString());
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
        // Each page shows a picture of a book under its lines, one the demo ships.
        int pictures = 0;
        for (const TXMLNode& element : document->DocumentElement().ChildNodes())
            if (element.NodeName() == "image") {
                ++pictures;
                const QString name = element.GetAttribute("name").replace(QLatin1Char('\\'), QLatin1Char('/'));
                EXPECT_FALSE(QImage(ShippedData(name)).isNull()) << page << ": " << name.toStdString();
            }
        EXPECT_EQ(pictures, 1) << page;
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
