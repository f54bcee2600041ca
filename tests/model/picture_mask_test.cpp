// Picture masks and the mask inventory: attribute defaults and skip rules, the product filter,
// size limits from the tile, variants of a group; shadows, tiles, alpha companions and the
// overlay cache.

#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "model/elements/mask_tiles.h"
#include "model/elements/picture_mask.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <thread>
#include <vector>

namespace woc {
namespace {

// Pins down how picture masks, their tiles and shadows, and cached overlays are read, written,
// measured and searched. Small XML texts go through the parsing helpers into a mask or a list, and
// the tests check the resulting fields or write the mask out and read it back. Size limits,
// cloning and variant search work on masks built in memory from one sample overlay with known
// measures. The cache tests need real picture files, which a fixture puts into a temporary folder
// before each test. The last test loads the shipped demo inventory together with its pictures.
std::unique_ptr<TXMLDocument> ParseXml(const char* text)
{
    return TXMLDocument::Parse(QByteArray(text));
}

std::unique_ptr<TPictureMask> MaskFrom(const char* text)
{
    // The document dies when this helper returns, so the mask has to take over what it needs while
    // it is being constructed; the callers read its fields after the nodes are gone.
    const auto doc = ParseXml(text);
    return std::make_unique<TPictureMask>(doc->DocumentElement());
}

// Writes the mask into a fresh document and returns its "picture_mask" node's document.
std::unique_ptr<TXMLDocument> Written(const TPictureMask& mask, TXMLNode& node)
{
    auto doc = TXMLDocument::Parse("<root/>");
    mask.WriteXML(doc->DocumentElement());
    // The caller holds the returned document for as long as it reads the node handed out through
    // the parameter.
    node = doc->DocumentElement().FindChild("picture_mask");
    return doc;
}

// An overlay of 400 x 300 pixels with 50-pixel borders standing for 100 mm.
std::unique_ptr<TTileData> SampleOverlay()
{
    // 100 mm over 400 pixels make 0.25 mm per pixel: the borders are 12.5 mm each, the middle is
    // 75 x 50 mm and the whole tile 100 x 75 mm. The size limits expected further down follow from
    // these figures.
    auto tile = std::make_unique<TTileData>();
    tile->OriginalBitmapWidth = 400;
    tile->OriginalBitmapHeight = 300;
    tile->LeftWidth = tile->RightWidth = tile->TopHeight = tile->BottomHeight = 50;
    tile->WidthMM = 100;
    return tile;
}

TEST(PictureMaskTest, ReadsDefaultsGroupAndKeywords)
{
    const auto plainMask = MaskFrom("<picture_mask id=\"heart\"/>");
    const TPictureMask& plain = *plainMask;
    // Without a group_id the mask forms a group under its own id, and without keywords it counts
    // as uncategorized, a word the list filter can then ask for.
    EXPECT_EQ(plain.GroupId, "heart");
    EXPECT_EQ(plain.Keywords, QStringList{"uncategorized"});
    EXPECT_DOUBLE_EQ(plain.VertStretchMinRatio, 0.8);
    EXPECT_DOUBLE_EQ(plain.HorzStretchMaxRatio, 1.2);
    EXPECT_FALSE(plain.HairlineEnabled);
    EXPECT_FALSE(plain.Shadow);

    // The presence of the hairline node is enough to switch the line on. The inner quotes keep the
    // two words of the second keyword together as one item.
    const auto fullMask = MaskFrom(
        "<picture_mask id=\"oval_wide\" group_id=\"oval\" keywords='classic,\"soft edge\"' "
        "exclusive_product_ids=\"PB30,PB20\"><hairline width=\"0.3\"/><overlay filename=\"x.png\"/></picture_mask>");
    const TPictureMask& full = *fullMask;
    EXPECT_EQ(full.GroupId, "oval");
    EXPECT_EQ(full.Keywords, (QStringList{"classic", "soft edge"}));
    EXPECT_EQ(full.ExclusiveProductIds, (QStringList{"PB30", "PB20"}));
    EXPECT_TRUE(full.HairlineEnabled);
    // No colour given: "no colour" masked to 24 bits is white.
    EXPECT_EQ(full.HairlineColor, 0xFFFFFFu);
    EXPECT_DOUBLE_EQ(full.HairlineWidth, 0.3);
    ASSERT_TRUE(full.OverlayTile);
    EXPECT_EQ(full.OverlayTile->FileName, "x.png");
}

TEST(PictureMaskTest, ZeroDistancesAreNotWrittenAndHairlineColourRoundTrips)
{
    TPictureMask mask;
    mask.Id = "star";
    mask.GroupId = "star";
    mask.HairlineEnabled = true;
    mask.HairlineColor = 0x3366CC;
    mask.HairlineWidth = 0.25;
    // 0.12345 is written with four decimals as 0.1235, so reading back gives the rounded value and
    // not the one set here.
    mask.ClientDistRelLeft = 0.12345;
    TXMLNode node;
    const auto doc = Written(mask, node);
    ASSERT_FALSE(node.IsNull());
    // These fields are still at their defaults, so their attributes must be missing.
    // client_dist_rel_left is not in the list because it was set above.
    for (const char* name : {"client_dist_abs_left", "client_dist_abs_top", "client_dist_abs_right",
                             "client_dist_abs_bottom", "client_dist_rel_top", "client_dist_rel_right",
                             "client_dist_rel_bottom", "min_aspect_ratio", "transformation"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(node.HasAttribute(name));
    }
    EXPECT_EQ(node.GetAttribute("client_dist_rel_left"), "0.1235");
    // The colour goes out as a dollar sign and six hex digits, and the reader takes the same form
    // back.
    EXPECT_EQ(node.FindChild("hairline").GetAttribute("color"), "$3366CC");

    TPictureMask back;
    back.ReadXML(node);
    EXPECT_EQ(back.HairlineColor, 0x3366CCu);
    EXPECT_DOUBLE_EQ(back.ClientDistAbsLeft, 0);
    EXPECT_NEAR(back.ClientDistRelLeft, 0.1235, 1e-12);
    EXPECT_EQ(back.Keywords, QStringList{"uncategorized"}) << "an empty keyword list is not written";
}

TEST(PictureMaskTest, ProductIdListsMatchTable)
{
    struct Case {
        QStringList a, b;
        bool expected;
    };
    // Two empty lists match, but an empty list does not match the any-product entry: that entry
    // stands for whatever the other side names, and there must be something. Otherwise one shared
    // id is enough, compared without regard to case, as b and B in the last row show.
    const std::vector<Case> cases = {
        {{}, {}, true},
        {{}, {"#anyproduct"}, false},
        {{"#AnyProduct"}, {}, false},
        {{"PB30"}, {"pb30"}, true},
        {{"PB30"}, {"PB20"}, false},
        {{"PB30"}, {"#ANYPRODUCT"}, true},
        {{"#anyproduct"}, {"CAL"}, true},
        {{"a", "b"}, {"c", "B"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.a.join(',') + " | " + c.b.join(',')).toStdString());
        EXPECT_EQ(ProductIdListsMatch(c.a, c.b), c.expected);
    }
}

TEST(PictureMaskTest, SizeLimitsFromTheTileAndTheShadow)
{
    TPictureMask mask;
    EXPECT_DOUBLE_EQ(mask.GetMaxWidth(), 0) << "no tile, no limits";
    mask.OverlayTile = SampleOverlay();
    // The borders keep their size and the middle stretches: 75 mm times 0.8 and 1.2 give 60 and
    // 90, and the two borders add 25, hence 85 and 115. For the height, 50 mm gives 40 and 60,
    // which with 25 make 65 and 85.
    EXPECT_DOUBLE_EQ(mask.GetMinWidth(), 85);
    EXPECT_DOUBLE_EQ(mask.GetMaxWidth(), 115);
    EXPECT_DOUBLE_EQ(mask.GetMinHeight(), 65);
    EXPECT_DOUBLE_EQ(mask.GetMaxHeight(), 85);
    mask.Shadow = std::make_unique<TPictureShadow>();
    mask.Shadow->ShiftX = 2;
    mask.Shadow->ShiftY = 3;
    // The larger shift, 3, counts on both sides, so each limit grows by 6: the least width goes
    // from 85 to 91, and the greatest height also from 85 to 91.
    EXPECT_DOUBLE_EQ(mask.GetMinWidth(), 91);
    EXPECT_DOUBLE_EQ(mask.GetMaxHeight(), 91);
    // Without an overlay the cut mask measures.
    mask.CutMaskTile = std::move(mask.OverlayTile);
    // The move has left OverlayTile null, so the same tile now counts through CutMaskTile. The
    // shadow still adds its 6, and 115 + 6 = 121.
    EXPECT_DOUBLE_EQ(mask.GetMaxWidth(), 121);
    mask.ClientDistRelLeft = 0.1;
    mask.ClientDistAbsLeft = 2;
    // The relative part is a share of the size passed in and the absolute part is added to it: 0.1
    // x 50 + 2 = 7.
    EXPECT_DOUBLE_EQ(mask.GetClientOffsetX(50), 7);
}

TEST(PictureMaskTest, CloneCopiesAreasOnlyWhenFull)
{
    TPictureMask mask;
    mask.Id = "a";
    mask.OverlayTile = SampleOverlay();
    mask.Shadow = std::make_unique<TPictureShadow>();
    mask.ClientArea = std::make_unique<TPositionData>();
    const auto plain = mask.Clone(false);
    EXPECT_FALSE(plain->ClientArea);
    ASSERT_TRUE(plain->OverlayTile);
    // The clone needs a tile object of its own, or a change to one mask would reach the other.
    EXPECT_NE(plain->OverlayTile.get(), mask.OverlayTile.get());
    EXPECT_TRUE(plain->Shadow);
    EXPECT_TRUE(mask.Clone(true)->ClientArea);
}

// Each mask stands for one filter case: an ordinary keyword, an empty keyword text, a single
// product, the any-product entry, and no keywords attribute at all. The comment_free node is no
// mask, and the list has to pass over it.
const char* kInventory = R"(<?xml version="1.0"?>
<mask_inventory>
  <comment_free/>
  <picture_mask id="oval_wide" group_id="oval" keywords="classic" min_aspect_ratio="1.2" max_aspect_ratio="1.6"/>
  <picture_mask id="plain" keywords=""/>
  <picture_mask id="only_cal" keywords="#CAL"/>
  <picture_mask id="everywhere" keywords="#anyproduct"/>
  <picture_mask id="loose"/>
</mask_inventory>)";

TEST(PictureMaskListTest, LoadsAndFiltersByProductKeywords)
{
    const auto doc = ParseXml(kInventory);
    {
        TPictureMaskList list(doc.get(), {"classic", "#PB30"}, "PB30");
        QStringList ids;
        for (int i = 0; i < list.Count(); ++i)
            ids << list.GetItem(i)->Id;
        // oval_wide comes in through classic and everywhere through the any-product entry.
        // only_cal names another product, and loose falls back to uncategorized, which was not
        // asked for.
        EXPECT_EQ(ids, (QStringList{"oval_wide", "plain", "everywhere"}));
        // An empty keywords text, unlike a missing attribute, ties the mask to the product being
        // loaded. So plain gets #PB30, which is among the wanted keywords.
        EXPECT_EQ(list.GetItem(1)->Keywords, QStringList{"#PB30"});
        EXPECT_EQ(list.GetItem(0)->OwnerList, &list);
        // Names and groups are found whatever their case, and the lookup hands out the very object
        // the list holds.
        EXPECT_EQ(list.FindByName("OVAL_WIDE"), list.First());
        EXPECT_EQ(list.FindByGroup("Oval"), list.First());
        EXPECT_FALSE(list.FindByName("nothing"));
    }
    // The same document feeds a second list, so loading the first must have left its nodes as they
    // were.
    TPictureMaskList uncategorized(doc.get(), {"uncategorized"}, "X");
    ASSERT_EQ(uncategorized.Count(), 2);
    EXPECT_EQ(uncategorized.GetItem(1)->Id, "loose");
    // A null document gives an empty list and no failure.
    EXPECT_EQ(TPictureMaskList(nullptr, {}, "X").Count(), 0);
}

// The shared pointer keeps the mask alive after its list is destroyed. The list must clear
// OwnerList on its way out, or the mask would point at freed memory.
TEST(PictureMaskListTest, MasksOutliveTheListWithoutDanglingOwner)
{
    std::shared_ptr<TPictureMask> kept;
    {
        const auto doc = ParseXml(kInventory);
        TPictureMaskList list(doc.get(), {"classic"}, "PB30");
        kept = list.First();
        ASSERT_TRUE(kept);
    }
    EXPECT_EQ(kept->OwnerList, nullptr);
    EXPECT_EQ(kept->Id, "oval_wide");
}

// The variants share a group and the sample overlay, so each has the limits 85 to 115 by 65 to 85
// mm and they differ just in id and aspect range.
std::shared_ptr<TPictureMask> Variant(const QString& id, double minAspect, double maxAspect)
{
    auto mask = std::make_shared<TPictureMask>();
    mask->Id = id;
    mask->GroupId = "g";
    mask->MinAspectRatio = minAspect;
    mask->MaxAspectRatio = maxAspect;
    mask->OverlayTile = SampleOverlay();
    return mask;
}

// The search first looks in the given mask's group for one that the frame fits. If there is none,
// it takes the mask whose minimum aspect is nearest the frame's ratio, provided it is no farther
// off than the given mask's own.
TEST(PictureMaskListTest, FindVariantFittingPassThenNearestPass)
{
    TPictureMaskList list;
    // For the 200 x 75 frame below, the ratio is 2.67 and the minimum aspects of first, second and
    // tall lie 1.67, 1.47 and 2.17 away. The given mask is tall, so 2.17 is the bound; the three
    // are within it and second is nearest.
    list.Add(Variant("first", 1.0, 1.5));
    list.Add(Variant("second", 1.2, 1.4));
    list.Add(Variant("tall", 0.5, 0.9));
    auto other = Variant("other", 1.0, 1.5);
    // This mask would admit 100 x 75 and comes last, so it would win if the group were ignored.
    other->GroupId = "x";
    list.Add(other);
    // 100 x 75 (ratio 1.33) fits both of the first two: the later wins.
    EXPECT_EQ(list.FindVariant(*list.First(), 100, 75)->Id, "second");
    // 200 x 75 fits none (too wide): nearest minimum aspect to 2.67 among those not farther
    // than the given mask's.
    EXPECT_EQ(list.FindVariant(*list.GetItem(2), 200, 75)->Id, "second");
    // Ties go to the later mask.
    TPictureMaskList ties;
    // The frame's ratio is 5, and both minimum aspects lie 4 away from it.
    ties.Add(Variant("a", 1.0, 1.1));
    ties.Add(Variant("b", 1.0, 1.1));
    EXPECT_EQ(ties.FindVariant(*ties.First(), 500, 100)->Id, "b");
    // Nothing qualifies when every member is farther than the given mask.
    TPictureMaskList far;
    far.Add(Variant("far", 3.0, 3.5));
    // The given mask need not be in the list. Its minimum aspect equals the frame's ratio of 1, a
    // distance of 0, while far is 2 away, so the result is null.
    const auto near = Variant("near", 1.0, 1.0);
    EXPECT_FALSE(far.FindVariant(*near, 100, 100));
}

TEST(PictureShadowTest, ExtentAndWriting)
{
    TPictureShadow shadow;
    shadow.ShiftX = -4;
    shadow.ShiftY = 2;
    // The shifts are compared with their signs: the larger of -4 and 2 is 2, not the 4 that
    // absolute values would give.
    EXPECT_FLOAT_EQ(shadow.GetShadowExtent(), 2);
    auto doc = TXMLDocument::Parse("<root/>");
    const TXMLNode node = shadow.WriteXML(doc->DocumentElement());
    // The colour is written even while it is the default black, whereas the transparency level is
    // left out at its default.
    EXPECT_EQ(node.GetAttribute("color"), "$000000");
    EXPECT_FALSE(node.HasAttribute("transparency_level"));
    EXPECT_EQ(node.GetAttribute("shift_x"), "-4");
    TPictureShadow back(node);
    EXPECT_EQ(back.Color, 0);
    EXPECT_DOUBLE_EQ(back.ShiftX, -4);
}

TEST(TileDataTest, TileUsageBits)
{
    struct Case {
        const char* stored;
        uint8_t usage;
    };
    // A stored 8 holds none of the known bits and reads as 0. Since 0 is written as no attribute
    // at all, the 8 does not survive a round trip.
    for (const Case& c : {Case{"5", uint8_t(tuCorners | tuEdges)}, Case{"3", uint8_t(tuCorners | tuCentre)},
                          Case{"8", uint8_t(0)}, Case{"7", uint8_t(7)}}) {
        SCOPED_TRACE(c.stored);
        auto doc = TXMLDocument::Parse(QByteArray("<overlay tile_usage=\"") + c.stored + "\"/>");
        const TTileData tile(doc->DocumentElement());
        EXPECT_EQ(tile.TileUsage, c.usage);
        auto out = TXMLDocument::Parse("<overlay/>");
        tile.WriteXML(out->DocumentElement());
        EXPECT_EQ(out->DocumentElement().HasAttribute("tile_usage"), c.usage != 0);
    }
}

TEST(TileDataTest, DrawsToTheAreaSizeRoundedUp)
{
    QImage picture(40, 40, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    TTileData tile;
    tile.OriginalBitmapWidth = tile.OriginalBitmapHeight = 40;
    tile.LeftWidth = tile.RightWidth = tile.TopHeight = tile.BottomHeight = 10;
    tile.WidthMM = 40;
    tile.TileUsage = tuCorners | tuCentre | tuEdges;
    // 20.2 x 2.0 is 40.4, rounded up to 41 so that no strip at the edge stays uncovered; 10 x 2.0
    // is exactly 20.
    const QImage drawn = tile.DrawTiledForArea(picture, 20.2, 10, 1.0, 2.0, false);
    EXPECT_EQ(drawn.size(), QSize(41, 20));
    tile.OriginalBitmapWidth = 0;
    EXPECT_THROW(tile.DrawTiledForArea(picture, 20, 10, 1.0, 2.0, false), std::exception)
        << "a tile without its measured size cannot be drawn";
}

TEST(TileDataTest, AlphaFileNames)
{
    // The folder is cut off, whichever slash ends it, and the letter a goes in before the last
    // dot, so the inner dot of frame.v2.jpg stays.
    EXPECT_EQ(GetAlphaFileName("%DATA%\\Masks\\heart.png"), "hearta.png");
    EXPECT_EQ(GetAlphaFileName("c:/x/frame.v2.jpg"), "frame.v2a.jpg");
    // The folder keeps its trailing separator, so a file name can be appended directly.
    EXPECT_EQ(ExtractMaskFolder("%DATA%\\Masks\\heart.png"), "%DATA%\\Masks\\");
    EXPECT_EQ(ExtractMaskFolder("dir/sub/heart.png"), "dir/sub/");
}

// Puts a 4 x 2 picture and its alpha companion into a fresh folder for each test. The companion is
// black apart from two pixels, and black turns into full transparency.
class OverlayCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QImage base(4, 2, QImage::Format_RGB32);
        base.fill(QColor(200, 10, 10));
        ASSERT_TRUE(base.save(dir.filePath("heart.png")));
        QImage alpha(4, 2, QImage::Format_RGB32);
        alpha.fill(QColor(0, 0, 0));
        alpha.setPixelColor(1, 0, QColor(0, 0, 255));
        // Blue differs from red and green here: another channel would give an alpha of 255 and an
        // average 212, not the expected 128.
        alpha.setPixelColor(2, 1, QColor(255, 255, 128));
        ASSERT_TRUE(alpha.save(dir.filePath("hearta.png")));
        cache.Clear();
    }
    QTemporaryDir dir;
    TOverlayCache cache;
};

TEST_F(OverlayCacheTest, AlphaComesFromTheBlueChannel)
{
    const QImage image = CreateAlphaTransparentBitmap(dir.filePath("heart.png"), true);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(1, 0)), 255);
    EXPECT_EQ(qAlpha(image.pixel(2, 1)), 128);
    // The colour must come from heart.png, where red is 200; the companion has no red at this
    // pixel.
    EXPECT_EQ(qRed(image.pixel(1, 0)), 200);
    // The alpha companion is looked for beside the picture, and the tile names it when it exists.
    TTileData tile;
    tile.FileName = dir.filePath("heart.png");
    auto doc = TXMLDocument::Parse("<overlay/>");
    tile.WriteXML(doc->DocumentElement());
    EXPECT_EQ(doc->DocumentElement().GetAttribute("alpha_filename"), dir.filePath("hearta.png"));
}

TEST_F(OverlayCacheTest, KeyedByteForByteByFileAndRule)
{
    const QString file = dir.filePath("heart.png");
    const QImage* plain = cache.GetBitmap(file, {}, false);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->size(), QSize(4, 2));
    // The same pointer shows that the stored image is handed out again.
    EXPECT_EQ(cache.GetBitmap(file, {}, false), plain);
    const QImage* turned = cache.GetBitmap(file, "Rotate(90)", false);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->size(), QSize(2, 4));
    QString otherCase = file;
    otherCase.replace("heart.png", "HEART.png");
    // A name that differs in case gets its own entry, even where no such file is found, because
    // failures are cached too. With the plain and the turned picture that makes three.
    cache.GetBitmap(otherCase, {}, false);
    EXPECT_EQ(cache.Count(), 3);
}

TEST_F(OverlayCacheTest, FailuresAreCachedUntilClear)
{
    const QString missing = dir.filePath("star.png");
    EXPECT_EQ(cache.GetBitmap(missing, {}, true), nullptr) << "missing files are no error";
    // The null result is kept as an entry, which is why the file created next stays unseen until
    // Clear.
    ASSERT_NE(cache.Find(missing, {}), nullptr);
    QImage star(3, 3, QImage::Format_RGB32);
    star.fill(Qt::white);
    ASSERT_TRUE(star.save(missing));
    EXPECT_EQ(cache.GetBitmap(missing, {}, false), nullptr) << "not tried again";
    cache.Clear();
    EXPECT_NE(cache.GetBitmap(missing, {}, false), nullptr);

    // An unreadable picture raises when asked and leaves no entry.
    QFile broken(dir.filePath("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    // Unlike a missing file, one that exists but holds no picture throws when the last argument is
    // true.
    EXPECT_THROW(cache.GetBitmap(broken.fileName(), {}, true), std::exception);
    EXPECT_EQ(cache.Find(broken.fileName(), {}), nullptr);
}

TEST_F(OverlayCacheTest, ThreadsShareOneEntry)
{
    const QString file = dir.filePath("heart.png");
    std::vector<std::thread> threads;
    // The vector has its full size before the threads start. Each thread writes its own slot, so
    // the results need no lock and do not move in memory.
    std::vector<const QImage*> results(4, nullptr);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { results[size_t(i)] = cache.GetBitmap(file, "Mirror(H)", false); });
    for (auto& thread : threads)
        thread.join();
    // Four requests for the same file and rule must end in one entry, and the pointers handed out
    // must agree.
    EXPECT_EQ(cache.Count(), 1);
    for (const QImage* result : results)
        EXPECT_EQ(result, results[0]);
}

} // namespace
} // namespace woc

namespace woc {
namespace {

TEST(DemoMaskInventoryTest, ShippedInventoryLoadsWithItsPictures)
{
    const auto doc = ReadXMLDocumentFromFile(test::DemoDataPath("DecoInventory/DecoInventory.dat"));
    ASSERT_TRUE(doc);
    TPictureMaskList book(doc.get(), {"classic", "#PhotoBookA4Portrait"}, "PhotoBookA4Portrait");
    QStringList ids;
    for (int i = 0; i < book.Count(); ++i)
        ids << book.GetItem(i)->Id;
    EXPECT_EQ(ids, (QStringList{"oval_portrait", "oval_square", "oval_landscape", "heart", "gold_frame", "default"}));
    const auto oval = book.FindByName("oval_square");
    ASSERT_TRUE(oval);
    EXPECT_EQ(oval->Keywords, (QStringList{"classic", "wedding & family"}));
    // A wide frame finds the wide oval.
    const auto wide = book.FindVariant(*oval, 100, 70);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->Id, "oval_landscape");
    const auto heart = book.FindByName("heart");
    ASSERT_TRUE(heart && heart->Shadow && heart->ShadowTile && heart->CutMaskTile);
    EXPECT_FLOAT_EQ(heart->GetShadowAllowance(), 1.5f);

    // The pictures resolve beside the inventory (the placeholder names the data folder).
    const QString folder = test::DemoDataPath("DecoInventory");
    TOverlayCache cache;
    // Works on a copy of the name, so the mask keeps the stored form with its placeholder and
    // backslashes.
    QString file = oval->OverlayTile->FileName;
    file.replace("{Data}\\DecoInventory\\", folder + "/");
    const QImage* picture = cache.GetBitmap(file, {}, true);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(70, 70));
    // Pixel 35, 35 is the middle of the 70 x 70 picture and 0, 0 its corner, so one lies inside
    // the oval and the other on the frame around it.
    EXPECT_EQ(qAlpha(picture->pixel(35, 35)), 0) << "the oval's inside is clear";
    EXPECT_EQ(qAlpha(picture->pixel(0, 0)), 255);

    TPictureMaskList other(doc.get(), {"modern"}, "Calendar");
    EXPECT_EQ(other.Count(), 3) << "plain_edge, heart and default";
}

} // namespace
} // namespace woc
