// The render engine on the offscreen platform, drawing into QImages: which elements each layer
// draws, frames that each show their own photo, rotation, transparency, labels, decorations,
// masks with cut mask, overlay and shadow, the colour effect, vector panels, the fit scale, the
// photo cache's switches, abort and strict errors, and two engines in two threads.

#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "imaging/files/exif_helpers.h"
#include "imaging/files/gp_bitmap.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/fonts/woc_font.h"
#include "foundation/messages/messages.h"
#include "imaging/server/bitmap_cache.h"
#include "imaging/server/image_server.h"
#include "foundation/text/utf8_string_list.h"
#include "model/elements/deco_def.h"
#include "model/elements/label_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/picture_mask.h"
#include "model/elements/vector_graphic.h"
#include "model/elements/vector_panel_def.h"
#include "model/pages/print_def.h"
#include "model/render/render_engine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <cmath>
#include <thread>
#include <vector>

namespace woc {
namespace {

// Draws small areas measured in millimetres into QImages and judges the result by single pixels. A
// test builds an area with Area, fills it with frames or other elements, and hands it with a white
// Canvas to Draw; a position in mm times kScale is the pixel to look at. Pictures are written into
// the fixture's temporary folder, and their sizes come from the source set in SetUp. That source,
// the image servers and the outline switch outlive a single engine, so TearDown resets them. The
// masked tests add generated cut masks, overlays and shadows to the same path.
constexpr double kScale = 2.0; // pixels per mm

// Registers the image utilities for the image server unless a test before did.
class TImageUtilsScope {
public:
    TImageUtilsScope()
    {
        // GetImageUtils throws when nothing is registered, and that exception is the test for it.
        // The flag records that this object did the registering, so the destructor leaves a
        // registration made elsewhere in place.
        try {
            GetImageUtils();
        } catch (const std::exception&) {
            RegisterImageUtils(std::make_unique<TImageUtilsGDIPlus>());
            m_registered = true;
        }
    }
    ~TImageUtilsScope()
    {
        if (m_registered)
            FreeImageUtils();
    }

private:
    bool m_registered = false;
};

bool Near(QRgb pixel, const QColor& expected, int tolerance = 12)
{
    // Compares red, green and blue one by one and ignores alpha. With the default tolerance 128
    // matches 140 but not 141, which leaves room for rounding in scaling and blending.
    return std::abs(qRed(pixel) - expected.red()) <= tolerance && std::abs(qGreen(pixel) - expected.green()) <= tolerance
           && std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

QString Describe(QRgb pixel)
{
    return QStringLiteral("(%1,%2,%3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
}

class RenderEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without a folder to write to.
        ASSERT_TRUE(dir.isValid());
        // Sizes come from the files themselves, not from the metadata database.
        SetImageInfoSource([](const QString& file, bool, int32_t& width, int32_t& height) {
            // An unreadable file gives an invalid size of -1 x -1; the values below replace it.
            const QSize size = QImageReader(file).size();
            width = size.width();
            height = size.height();
            if (size.isValid())
                return true;
            // Files that do not decode report the size a broken database entry would.
            width = 100;
            height = 100;
            // A file ending in ".broken" is reported as a good picture of 100 x 100, so a frame
            // accepts it and the failure comes only when the picture is loaded. Any other
            // undecodable file is refused.
            return file.endsWith(QLatin1String(".broken"));
        });
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the servers go before the
        // image utilities and the folder with the files.
        FreeServers();
        SetImageInfoSource({});
        // The switch is static; left on, it would draw outlines in the tests that follow.
        TRenderEngine::SetShowFrameOutlines(false);
    }

    QString Picture(const QString& name, const QColor& color, int width = 60, int height = 40)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(color);
        const QString path = dir.filePath(name);
        // The file name's ending chooses the format. Saving the same name again in one test
        // replaces the file.
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Left half one colour, right half another.
    QString SplitPicture(const QString& name, const QColor& left, const QColor& right, int width = 80, int height = 40)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(right);
        // The temporary painter ends with this statement, so the image is no longer being painted
        // on when it is saved.
        QPainter(&image).fillRect(0, 0, width / 2, height, left);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    static std::unique_ptr<TPrintDef> Area(double width, double height)
    {
        // With its centre at half its size the area spans from (0, 0) to (width, height), so
        // positions in it can be turned into canvas pixels without an offset.
        auto area = std::make_unique<TPrintDef>(nullptr);
        area->HSize = width;
        area->VSize = height;
        area->HCenter = width / 2;
        area->VCenter = height / 2;
        return area;
    }

    // A frame with its top-left corner at (left, top) showing the picture exactly.
    static TPictureDef* AddFrame(TPrintDef& area, double left, double top, double width, double height,
                                 const QString& picture)
    {
        auto frame = std::make_unique<TPictureDef>(&area);
        frame->HSize = width;
        frame->VSize = height;
        // Elements store their centre, not their corner: a frame at left 50 with width 40 gets
        // HCenter 70.
        frame->HCenter = left + width / 2;
        frame->VCenter = top + height / 2;
        // Without a picture the frame stays empty, which the tests for placeholders and for
        // overlays on empty frames need.
        if (!picture.isEmpty()) {
            frame->Photo->SetPhotoFile(picture, picture, false, {}, paExact, false);
            // Comes after SetPhotoFile, so that the placement made here is the one that counts.
            Place(*frame);
        }
        // The pointer is taken before the move, since the area owns the frame from then on. It may
        // be used only while the area lives.
        TPictureDef* raw = frame.get();
        area.PictureDefs.Insert(std::move(frame));
        return raw;
    }

    static void Place(TPictureDef& frame)
    {
        // The photo's position is relative to the frame's own corner, so half the frame's size
        // centres it. Tests that add a mask or an angle call this again afterwards.
        frame.Photo->HSize = frame.HSize;
        frame.Photo->VSize = frame.VSize;
        frame.Photo->HCenter = frame.HSize / 2;
        frame.Photo->VCenter = frame.VSize / 2;
    }

    static QImage Canvas(double widthMM, double heightMM, double scale = kScale)
    {
        QImage image(int(std::lround(widthMM * scale)), int(std::lround(heightMM * scale)), QImage::Format_RGB32);
        // A new QImage has undefined content; the white ground also lets a test tell "nothing
        // drawn" from a colour.
        image.fill(Qt::white);
        return image;
    }

    static void Draw(TRenderEngine& engine, QImage& canvas, TSizeDef* element, int layer = 0,
                     const TRenderInfo& info = {}, double scale = kScale)
    {
        // The painter lives only inside this method, so it has ended by the time a test reads
        // pixels from the canvas.
        QPainter painter(&canvas);
        painter.setClipRect(canvas.rect());
        engine.Render(painter, element, layer, info, scale);
    }

    QTemporaryDir dir;
    TImageUtilsScope utils;
};

TEST_F(RenderEngineTest, TwoFramesOfOneSizeEachShowTheirOwnPhoto)
{
    auto area = Area(100, 50);
    AddFrame(*area, 0, 0, 40, 40, Picture("red.png", Qt::red));
    AddFrame(*area, 50, 0, 40, 40, Picture("blue.png", Qt::blue));
    TRenderEngine engine;
    // One engine serves both passes, so the second finds the caches filled by the first. As both
    // frames have the same size, a photo reused by size alone would show up as the wrong colour.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first paint" : "repaint with the caches filled");
        // A fresh canvas for each pass, so that colours left from the first cannot pass for a
        // repaint.
        QImage canvas = Canvas(100, 50);
        Draw(engine, canvas, area.get());
        EXPECT_TRUE(Near(canvas.pixel(40, 40), Qt::red)) << Describe(canvas.pixel(40, 40)).toStdString();
        EXPECT_TRUE(Near(canvas.pixel(140, 40), Qt::blue)) << Describe(canvas.pixel(140, 40)).toStdString();
        // Pixel 95 is at 47.5 mm, in the gap between 40 and 50 mm.
        EXPECT_TRUE(Near(canvas.pixel(95, 40), Qt::white)) << "between the frames";
    }
}

TEST_F(RenderEngineTest, FrameWhosePictureCannotBeHadShowsNoOtherFramesPhoto)
{
    auto area = Area(100, 50);
    AddFrame(*area, 0, 0, 40, 40, Picture("red.png", Qt::red));
    const QString broken = dir.filePath("photo.broken");
    {
        // The inner scope closes the file, so its bytes are written out before the frame asks for
        // it.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    TPictureDef* second = AddFrame(*area, 50, 0, 40, 40, broken);
    // Makes sure the failure is met while drawing: a photo already refused here would test only an
    // empty frame.
    ASSERT_TRUE(second->Photo->Valid);
    TRenderEngine engine;
    QImage canvas = Canvas(100, 50);
    Draw(engine, canvas, area.get());
    EXPECT_TRUE(Near(canvas.pixel(40, 40), Qt::red));
    // The red frame is drawn with the same engine, so red at this place would mean that its photo
    // was reused for the second frame.
    EXPECT_TRUE(Near(canvas.pixel(140, 40), Qt::white)) << Describe(canvas.pixel(140, 40)).toStdString();
}

TEST_F(RenderEngineTest, FrameTurnedByNinetyDegreesDrawsItsPhotoTurned)
{
    auto area = Area(60, 60);
    // 40 x 20 mm, red left half, blue right half; a positive angle turns counter-clockwise.
    TPictureDef* frame = AddFrame(*area, 10, 20, 40, 20, SplitPicture("split.png", Qt::red, Qt::blue));
    frame->SetAngle(M_PI / 2);
    // The angle is in radians, and GetHSize gives the width of the turned frame, 20 mm instead of
    // 40.
    ASSERT_NEAR(frame->GetHSize(), 20, 1e-9);
    TRenderEngine engine;
    QImage canvas = Canvas(60, 60);
    Draw(engine, canvas, area.get());
    // The outer box is 20 x 40 mm around the centre (30, 30): the left half ends up below.
    EXPECT_TRUE(Near(canvas.pixel(60, 80), Qt::red)) << Describe(canvas.pixel(60, 80)).toStdString();
    EXPECT_TRUE(Near(canvas.pixel(60, 40), Qt::blue)) << Describe(canvas.pixel(60, 40)).toStdString();
    // Pixel 30 is at 15 mm: inside the unturned frame, which spans 10 to 50 mm, but outside the
    // turned one, which spans 20 to 40 mm.
    EXPECT_TRUE(Near(canvas.pixel(30, 60), Qt::white)) << "the turned frame is narrow";
}

TEST_F(RenderEngineTest, TransparencyBlendsWithWhatLiesBelow)
{
    auto area = Area(50, 50);
    TPictureDef* frame = AddFrame(*area, 0, 0, 50, 50, Picture("red.png", Qt::red));
    frame->Transparency = 50;
    TRenderEngine engine;
    QImage canvas = Canvas(50, 50);
    Draw(engine, canvas, area.get());
    // Half red over white keeps red at 255 and leaves half of the white's green and blue: 255 *
    // 0.5 = 127.5, about 128.
    EXPECT_TRUE(Near(canvas.pixel(50, 50), QColor(255, 128, 128), 6)) << Describe(canvas.pixel(50, 50)).toStdString();
}

TEST_F(RenderEngineTest, LayersChooseWhatIsDrawn)
{
    auto area = Area(100, 50);
    AddFrame(*area, 0, 0, 40, 40, Picture("red.png", Qt::red));
    auto label = std::make_unique<TLabelDef>(area.get());
    label->HSize = 40;
    label->VSize = 20;
    label->HCenter = 75;
    label->VCenter = 25;
    label->Lines->AddWide(QStringLiteral("WWWW"));
    label->Font->SetName("Arial");
    label->Font->SetSize(60);
    label->Font->SetColor(0x00000000);
    area->LabelDefs.Insert(std::move(label));
    TRenderInfo info;
    info.PrintAreaColor = 0x0000FF00; // green
    struct Case {
        int layer;
        bool frame;
        bool fill;
        bool text;
    };
    // Layer 0 draws everything, layer 1 the frames and the area's fill, layer 2 only the text.
    const Case cases[] = {{0, true, true, true}, {1, true, true, false}, {2, false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        // A new engine for each layer, so that nothing kept from the layer before can appear in
        // the result.
        TRenderEngine engine;
        QImage canvas = Canvas(100, 50);
        Draw(engine, canvas, area.get(), c.layer, info);
        EXPECT_EQ(Near(canvas.pixel(40, 40), Qt::red), c.frame);
        // The point (95, 47.5) mm lies outside both the frame and the label, so only the area's
        // fill can colour it.
        EXPECT_EQ(Near(canvas.pixel(190, 95), Qt::green), c.fill) << Describe(canvas.pixel(190, 95)).toStdString();
        // Counts dark pixels in the label's box, 55 to 95 mm by 15 to 35 mm. A count does not
        // depend on the exact shape of the letters, as a check of single pixels would.
        int dark = 0;
        for (int y = 30; y < 70; ++y)
            for (int x = 110; x < 190; ++x)
                dark += qGray(canvas.pixel(x, y)) < 80;
        EXPECT_EQ(dark > 20, c.text) << dark << " dark pixels in the label";
    }
}

TEST_F(RenderEngineTest, LabelWhoseFontColourIsNoneDrawsNothing)
{
    auto area = Area(60, 30);
    auto label = std::make_unique<TLabelDef>(area.get());
    label->HSize = 60;
    label->VSize = 30;
    label->HCenter = 30;
    label->VCenter = 15;
    label->Lines->AddWide(QStringLiteral("WWWW"));
    label->Font->SetName("Arial");
    label->Font->SetSize(60);
    // The label still has its text; only its colour is none. It must not be taken for an empty
    // label either, or the fill set below would appear.
    label->Font->SetColor(clNone);
    TLabelDef* raw = label.get();
    area->LabelDefs.Insert(std::move(label));
    TRenderInfo info;
    info.EmptyLabelColor = 0x000000FF; // a fill only for labels without text
    TRenderEngine engine;
    QImage canvas = Canvas(60, 30);
    Draw(engine, canvas, area.get(), 0, info);
    // The corner and the middle of the label must look alike; the loop then checks that the rest
    // is white as well.
    EXPECT_EQ(canvas.pixel(0, 0), canvas.pixel(60, 30));
    for (int y = 0; y < canvas.height(); y += 3)
        for (int x = 0; x < canvas.width(); x += 3)
            ASSERT_TRUE(Near(canvas.pixel(x, y), Qt::white)) << x << "," << y;
    // The counter-check: the same label with a real colour must show its text, otherwise the white
    // canvas above could just as well come from a font that draws nothing.
    raw->Font->SetColor(0x00000000);
    QImage black = Canvas(60, 30);
    Draw(engine, black, area.get(), 0, info);
    int dark = 0;
    for (int y = 0; y < black.height(); ++y)
        for (int x = 0; x < black.width(); ++x)
            dark += qGray(black.pixel(x, y)) < 80;
    EXPECT_GT(dark, 20) << "the same label in black shows its text";
}

// Where a label's text lands and in which colour: the alignment is the label's own on the page
// whatever the reading direction, and the colour override's low byte is blue while the font
// colour's is red.
TEST_F(RenderEngineTest, LabelTextKeepsItsSideAndColourInEitherReadingDirection)
{
    struct Case {
        const char* name;
        uint8_t bidi;
        uint8_t alignment;
        uint32_t override;
        bool right;    // the text lies in the right half
        QColor colour; // of the text
    };
    // An override of 0x1000000 lies above the 24 bits of a colour and leaves the font's colour in
    // force, so the first four cases expect red. In the last one 0x0000FF replaces red with blue.
    const Case cases[] = {
        {"left to right, left aligned", 0, 0, 0x1000000, false, Qt::red},
        {"left to right, right aligned", 0, 1, 0x1000000, true, Qt::red},
        {"right to left, left aligned", 1, 0, 0x1000000, false, Qt::red},
        {"right to left, right aligned", 1, 1, 0x1000000, true, Qt::red},
        {"override, low byte blue", 0, 0, 0x0000FF, false, Qt::blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto area = Area(60, 20);
        auto label = std::make_unique<TLabelDef>(area.get());
        label->HSize = 60;
        label->VSize = 20;
        label->HCenter = 30;
        label->VCenter = 10;
        label->Lines->AddWide(QStringLiteral("WW"));
        label->Font->SetName("Arial");
        label->Font->SetSize(30);
        label->Font->SetColor(0x000000FF); // red
        label->Alignment = c.alignment;
        label->BiDiMode = c.bidi;
        label->ColorOverride = c.override;
        area->LabelDefs.Insert(std::move(label));
        TRenderEngine engine;
        QImage canvas = Canvas(60, 20);
        Draw(engine, canvas, area.get());
        int left = 0, right = 0, coloured = 0;
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                const QRgb pixel = canvas.pixel(x, y);
                // The wide tolerance drops the palest edge pixels of the letters, so they count
                // for neither side.
                if (Near(pixel, Qt::white, 40))
                    continue;
                (x < canvas.width() / 2 ? left : right) += 1;
                coloured += Near(pixel, c.colour, 40);
            }
        }
        EXPECT_GT(left + right, 20) << "the text is drawn inside the label";
        // The label covers the whole canvas, so its middle is at pixel 30 mm * 2 = 60, and the
        // half away from the text must stay empty.
        EXPECT_EQ(c.right ? left : right, 0);
        // Only pixels near the full colour count here; the blended edges of the letters do not.
        EXPECT_GT(coloured, 10);
    }
}

TEST_F(RenderEngineTest, DecorationsAreStretchedIntoTheirBoxes)
{
    auto area = Area(60, 40);
    // A frame below the decoration's box: the decorations are painted again after the frames.
    AddFrame(*area, 0, 0, 60, 40, Picture("red.png", Qt::red));
    // A square of 2 x 2 pixels has to fill a box twice as wide as high, so the picture's own
    // proportions and size must not matter.
    QImage small(2, 2, QImage::Format_RGB32);
    small.fill(Qt::blue);
    const QString file = dir.filePath("deco.png");
    ASSERT_TRUE(small.save(file));
    auto deco = std::make_unique<TDecoDef>(area.get());
    deco->SetPhotoFile(file, file, false, {}, paExact, true);
    deco->HSize = 20;
    deco->VSize = 10;
    deco->HCenter = 20;
    deco->VCenter = 15;
    ASSERT_TRUE(deco->Valid);
    area->Decorations.Add(std::move(deco));
    TRenderEngine engine;
    QImage canvas = Canvas(60, 40);
    Draw(engine, canvas, area.get());
    // The box spans 10 to 30 mm by 10 to 20 mm, which is pixels 20 to 59 by 20 to 39. The four
    // points lie within two pixels of its edges, so a box wrong by a few pixels fails.
    EXPECT_TRUE(Near(canvas.pixel(21, 21), Qt::blue)) << "top-left inside the box";
    EXPECT_TRUE(Near(canvas.pixel(58, 38), Qt::blue)) << "bottom-right inside the box";
    EXPECT_TRUE(Near(canvas.pixel(19, 21), Qt::red)) << "left of the box";
    EXPECT_TRUE(Near(canvas.pixel(61, 21), Qt::red)) << "right of the box";
}

// A mask whose pictures are generated: the cut mask's blue value is the photo's alpha, so its
// left half is pure blue (photo shown) and its right half yellow (full red and green, no blue:
// photo cut away); an overlay with a green band along its top, a black shadow.
class MaskedRenderTest : public RenderEngineTest {
protected:
    std::unique_ptr<TTileData> Tile(const QString& file, const QImage& image)
    {
        EXPECT_TRUE(image.save(file));
        auto tile = std::make_unique<TTileData>();
        tile->FileName = file;
        // The tile states the size of the very image that was saved, so its data and its file
        // agree.
        tile->OriginalBitmapWidth = image.width();
        tile->OriginalBitmapHeight = image.height();
        tile->WidthMM = 40;
        tile->TileUsage = tuCentre;
        return tile;
    }

    std::unique_ptr<TPictureMask> Mask(bool withShadow, const QString& id)
    {
        auto mask = std::make_unique<TPictureMask>();
        // The id also goes into the file names below, so masks with different ids in one test do
        // not overwrite each other's pictures.
        mask->Id = id;
        mask->GroupId = id;
        QImage cut(40, 40, QImage::Format_RGB32);
        cut.fill(Qt::yellow);
        QPainter(&cut).fillRect(0, 0, 20, 40, Qt::blue);
        mask->CutMaskTile = Tile(dir.filePath(id + "_cut.png"), cut);
        QImage overlay(40, 40, QImage::Format_ARGB32);
        // Outside the band the overlay is transparent, so the photo or whatever lies below stays
        // visible.
        overlay.fill(Qt::transparent);
        QPainter(&overlay).fillRect(0, 0, 40, 4, Qt::green);
        mask->OverlayTile = Tile(dir.filePath(id + "_overlay.png"), overlay);
        // The shadow's picture and its settings are added together; without them the mask has no
        // shadow and needs no allowance for one.
        if (withShadow) {
            QImage shadow(40, 40, QImage::Format_RGB32);
            shadow.fill(Qt::black);
            mask->ShadowTile = Tile(dir.filePath(id + "_shadow.png"), shadow);
            mask->Shadow = std::make_unique<TPictureShadow>();
            mask->Shadow->ShiftX = 4;
            mask->Shadow->ShiftY = 4;
            // Level 0 means a fully opaque shadow, so the tests can expect pure black.
            mask->Shadow->TransparencyLevel = 0;
        }
        return mask;
    }
};

TEST_F(MaskedRenderTest, CutMaskOverlayAndShadow)
{
    auto area = Area(60, 60);
    TPictureDef* frame = AddFrame(*area, 10, 10, 40, 40, Picture("red.png", Qt::red));
    frame->PictureMask = Mask(true, "shadowed");
    // Called once the mask is in place, because the mask's shadow decides how much of the frame is
    // left for the overlay.
    frame->UpdateMaskAreas();
    Place(*frame);
    TRenderEngine engine;
    QImage canvas = Canvas(60, 60);
    Draw(engine, canvas, area.get());
    // The shadow allowance is 4 mm: the overlay spans (14..46) on both axes, the shadow is the
    // same box moved by 4 mm.
    EXPECT_TRUE(Near(canvas.pixel(40, 60), Qt::red)) << "left half of the cut mask shows the photo: "
                                                     << Describe(canvas.pixel(40, 60)).toStdString();
    EXPECT_TRUE(Near(canvas.pixel(80, 60), Qt::black)) << "right half: cut away, the shadow below shows: "
                                                       << Describe(canvas.pixel(80, 60)).toStdString();
    // The band takes 4 of the overlay's 40 rows, so on 32 mm it is 3.2 mm high, from 14 to 17.2
    // mm; pixel row 30 is at 15 mm.
    EXPECT_TRUE(Near(canvas.pixel(40, 30), Qt::green)) << "overlay band on top: " << Describe(canvas.pixel(40, 30)).toStdString();
    // The shadow spans 18 to 50 mm and the overlay ends at 46 mm, so (48, 48) mm shows the shadow
    // alone.
    EXPECT_TRUE(Near(canvas.pixel(96, 96), Qt::black)) << "shadow beyond the overlay's corner";
    // The point (12, 48) mm lies left of both the overlay and the shadow.
    EXPECT_TRUE(Near(canvas.pixel(24, 96), Qt::white)) << "the shadow is offset, not around";
}

TEST_F(MaskedRenderTest, MaskWithoutShadowDrawsNoShadowLeftFromAnEarlierFrame)
{
    auto first = Area(60, 60);
    TPictureDef* shadowed = AddFrame(*first, 10, 10, 40, 40, Picture("red.png", Qt::red));
    shadowed->PictureMask = Mask(true, "shadowed");
    Place(*shadowed);
    auto second = Area(60, 60);
    TPictureDef* plain = AddFrame(*second, 10, 10, 40, 40, Picture("red2.png", Qt::red));
    plain->PictureMask = Mask(false, "plain");
    Place(*plain);
    // The same engine draws both areas, so a shadow it kept from the first one would show in the
    // second.
    TRenderEngine engine;
    QImage canvas = Canvas(60, 60);
    Draw(engine, canvas, first.get());
    QImage after = Canvas(60, 60);
    Draw(engine, after, second.get());
    // This point is in the right half of the cut mask, where the photo is cut away. With no shadow
    // below, the white canvas must show through.
    EXPECT_TRUE(Near(after.pixel(80, 60), Qt::white)) << Describe(after.pixel(80, 60)).toStdString();
    EXPECT_TRUE(Near(after.pixel(104, 104), Qt::white));
}

TEST_F(MaskedRenderTest, EmptyMaskedFramesShowTheirOwnMasksOverlay)
{
    auto area = Area(100, 50);
    TPictureDef* a = AddFrame(*area, 0, 0, 40, 40, {});
    a->PictureMask = Mask(false, "green");
    TPictureDef* b = AddFrame(*area, 50, 0, 40, 40, {});
    auto other = Mask(false, "blue");
    QImage overlay(40, 40, QImage::Format_ARGB32);
    overlay.fill(Qt::transparent);
    QPainter(&overlay).fillRect(0, 0, 40, 4, Qt::blue);
    // The new file name keeps this overlay apart from the green one that Mask has already saved
    // for the same id.
    other->OverlayTile = Tile(dir.filePath("blue_overlay2.png"), overlay);
    // Both frames are empty and of equal size, so only the mask itself tells which overlay belongs
    // to which frame.
    b->PictureMask = std::move(other);
    TRenderEngine engine;
    QImage canvas = Canvas(100, 50);
    Draw(engine, canvas, area.get());
    // Pixel row 2 is at 1 mm, inside the band that covers the top 4 mm of a 40 mm frame.
    EXPECT_TRUE(Near(canvas.pixel(40, 2), Qt::green)) << Describe(canvas.pixel(40, 2)).toStdString();
    EXPECT_TRUE(Near(canvas.pixel(140, 2), Qt::blue)) << Describe(canvas.pixel(140, 2)).toStdString();
}

TEST_F(MaskedRenderTest, ColourEffectOnlyForPlainUprightFrames)
{
    struct Case {
        const char* name;
        bool masked;
        double angle;
        bool colorized;
    };
    // A turn by pi leaves the frame's outer box as it is, so the same pixel can be checked in all
    // three cases.
    const Case cases[] = {{"plain", false, 0, true}, {"masked", true, 0, false}, {"turned", false, M_PI, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto area = Area(60, 60);
        TPictureDef* frame = AddFrame(*area, 10, 10, 40, 40, Picture(QString("grey_%1.png").arg(c.name), Qt::gray));
        if (c.masked)
            frame->PictureMask = Mask(false, QString("m_%1").arg(c.name));
        frame->SetAngle(c.angle);
        Place(*frame);
        frame->ColorOverride = 0x0000FF; // pure blue: low byte blue
        TRenderEngine engine;
        QImage canvas = Canvas(60, 60);
        Draw(engine, canvas, area.get());
        // The point (20, 30) mm is in the left half of the cut mask, so the masked frame shows its
        // photo there as well.
        const QRgb pixel = canvas.pixel(40, 60);
        // Qt::gray is (160, 160, 164), slightly blue by itself, so a margin is needed before the
        // pixel counts as tinted.
        const bool tinted = qBlue(pixel) > qRed(pixel) + 20;
        EXPECT_EQ(tinted, c.colorized) << Describe(pixel).toStdString();
    }
}

TEST_F(RenderEngineTest, VectorPanelDrawsItsGridLine)
{
    auto area = Area(100, 50);
    area->VectorPanel = std::make_unique<TVectorPanelDef>(area.get());
    TVectorPanelDef& panel = *area->VectorPanel;
    panel.HSize = 50;
    panel.VSize = 25;
    panel.HCenter = 50;
    panel.VCenter = 25;
    auto graphic = std::make_shared<TVectorGraphicDef>();
    // The graphic has its own units: 100 x 50 of them fill a panel of 50 x 25 mm, so one unit is
    // half a millimetre.
    graphic->Width = 100;
    graphic->Height = 50;
    auto line = std::make_unique<TLineElement>();
    auto style = std::make_unique<TLineStyle>();
    style->PenColor = 0x000000FF; // red, opaque through the style's own alpha
    style->OpacityLevel = 255;
    style->PenWidth = 2;
    line->Style = std::move(style);
    // Across the middle of the graphic: y = 25 of 50.
    line->X1 = 0;
    line->Y1 = 25;
    line->X2 = 100;
    line->Y2 = 25;
    graphic->Elements.push_back(std::move(line));
    panel.VectorGraphic = graphic;
    TRenderEngine engine;
    QImage canvas = Canvas(100, 50);
    Draw(engine, canvas, area.get());
    // Panel from (25, 12.5) mm to (75, 37.5) mm; the line halfway down it at y = 25 mm.
    EXPECT_TRUE(Near(canvas.pixel(100, 50), Qt::red, 40)) << Describe(canvas.pixel(100, 50)).toStdString();
    EXPECT_TRUE(Near(canvas.pixel(100, 40), Qt::white)) << "above the line";
    EXPECT_TRUE(Near(canvas.pixel(20, 50), Qt::white)) << "left of the panel";
}

TEST_F(RenderEngineTest, BeginRenderInRectFitsAndCentres)
{
    struct Case {
        double w, h;
        QRect rect;
        double scale;
        QRect clip;
    };
    // The smaller of the two ratios is the scale, and the space left over is split in half. In the
    // second case 100 / 100 = 1 beats 200 / 50 = 4, so the area is 50 pixels wide and starts at 10
    // + (200 - 50) / 2 = 85.
    const Case cases[] = {
        {100, 50, QRect(0, 0, 200, 200), 2.0, QRect(0, 50, 200, 100)},
        {50, 100, QRect(10, 20, 200, 100), 1.0, QRect(85, 20, 50, 100)},
        // (90 - 61) / 2 = 14.5 rounds to the even 14.
        {30, 30, QRect(5, 5, 61, 90), 61.0 / 30, QRect(5, 19, 61, 61)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1x%2").arg(c.w).arg(c.h).toStdString());
        auto area = Area(c.w, c.h);
        QImage canvas(300, 300, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        TRenderEngine engine;
        // Sets the scale and the clip that RenderAtFitScale then uses, so it has to come first,
        // and EndRenderInRect closes the pair.
        ASSERT_TRUE(engine.BeginRenderInRect(painter, area.get(), c.rect));
        EXPECT_DOUBLE_EQ(engine.Scale, c.scale);
        EXPECT_EQ(engine.GetClipRect(), c.clip);
        TRenderInfo info;
        info.PrintAreaColor = 0x00FF0000; // blue
        engine.RenderAtFitScale(painter, area.get(), 0, info);
        engine.EndRenderInRect(painter);
        // Ends the painter before the pixels are read from the canvas it draws on.
        painter.end();
        EXPECT_TRUE(Near(canvas.pixel(c.clip.center()), Qt::blue));
        // Takes the pixel just above the clip, or the one to its left when the clip starts in row
        // 0 and has nothing above it.
        const QPoint outside = c.clip.top() > 0 ? QPoint(c.clip.center().x(), c.clip.top() - 1)
                                                : QPoint(c.clip.left() - 1, c.clip.center().y());
        EXPECT_TRUE(Near(canvas.pixel(outside), Qt::white)) << "clipped to the area";
    }
    TRenderEngine engine;
    QImage canvas(10, 10, QImage::Format_RGB32);
    QPainter painter(&canvas);
    auto empty = Area(0, 20);
    // An area without width has no fit scale, so the call reports false and nothing is begun that
    // would have to be ended.
    EXPECT_FALSE(engine.BeginRenderInRect(painter, empty.get(), QRect(0, 0, 10, 10)));
}

TEST_F(RenderEngineTest, PhotoCacheIsReusedOnlyWhileEnabled)
{
    auto area = Area(50, 50);
    AddFrame(*area, 0, 0, 50, 50, Picture("red.png", Qt::red));
    TRenderEngine engine;
    QImage canvas = Canvas(50, 50);
    Draw(engine, canvas, area.get());
    // QImage gives its content a new key whenever it is replaced or changed, so an equal key means
    // that the photo was not composed again.
    const qint64 first = engine.PhotoCache.cacheKey();
    Draw(engine, canvas, area.get());
    EXPECT_EQ(engine.PhotoCache.cacheKey(), first) << "the same frame again reuses the composed photo";
    engine.SetOutputMode(true);
    // Going back from output mode does not turn the cache on again, as the next check shows.
    engine.SetOutputMode(false);
    EXPECT_FALSE(engine.CacheEnabled);
    Draw(engine, canvas, area.get());
    const qint64 second = engine.PhotoCache.cacheKey();
    EXPECT_NE(second, first);
    Draw(engine, canvas, area.get());
    // Compared with the key of the paint just before, not with the first one, so two uncached
    // paints in a row are shown to differ.
    EXPECT_NE(engine.PhotoCache.cacheKey(), second) << "with the cache off every paint rebuilds";
    EXPECT_TRUE(Near(canvas.pixel(50, 50), Qt::red));
}

TEST_F(RenderEngineTest, PictureLoadedInTheBackgroundReachesTheListener)
{
    auto area = Area(50, 50);
    AddFrame(*area, 0, 0, 50, 50, Picture("red.png", Qt::red));
    TRenderEngine engine;
    std::atomic<int> told{0};
    engine.SetListener([&] { ++told; });
    QImage canvas = Canvas(50, 50);
    // Only this drawing creates the message window, for the picture it asks for, so the checks on
    // the window come after it.
    Draw(engine, canvas, area.get());
    ASSERT_NE(engine.MessageWindow, nullptr) << "a listener makes the engine ask in the background";
    EXPECT_EQ(engine.MessageWindow->thread(), QCoreApplication::instance()->thread());
    // The image server asks whether the picture is still wanted: yes while a listener is set.
    TPreloadQuery query;
    // The answer comes back as the return value, so the query can live on the stack for the length
    // of the call.
    EXPECT_EQ(SendWOCMessage(engine.MessageWindow, kPreloadQueryMessage, 0, reinterpret_cast<intptr_t>(&query)), 1);
    // The first paint may have had nothing to show yet; once the picture arrived the view is
    // told, and the repaint shows it.
    if (!Near(canvas.pixel(50, 50), Qt::red)) {
        // Waits for the listener instead of a fixed time; the picture may arrive at any moment
        // after the first paint.
        ASSERT_TRUE(test::WaitUntil([&] { return told.load() > 0; }));
        canvas = Canvas(50, 50);
        Draw(engine, canvas, area.get());
    }
    EXPECT_TRUE(Near(canvas.pixel(50, 50), Qt::red)) << Describe(canvas.pixel(50, 50)).toStdString();
    engine.SetListener(nullptr);
    // The window outlives the listener, but without one it answers that the picture is no longer
    // wanted.
    EXPECT_EQ(SendWOCMessage(engine.MessageWindow, kPreloadQueryMessage, 0, reinterpret_cast<intptr_t>(&query)), 0);
}

TEST_F(RenderEngineTest, PictureArrivalInvalidatesThePhotoCache)
{
    auto area = Area(50, 50);
    AddFrame(*area, 0, 0, 50, 50, Picture("red.png", Qt::red));
    TRenderEngine engine;
    int told = 0;
    engine.SetListener([&] { ++told; });
    QImage canvas = Canvas(50, 50);
    Draw(engine, canvas, area.get());
    // Paints again on each try until the photo is there and the cache is filled. Before that, a
    // changed key would prove nothing about the message posted below.
    ASSERT_TRUE(test::WaitUntil([&] {
        Draw(engine, canvas, area.get());
        return engine.PhotoCacheFilled && Near(canvas.pixel(50, 50), Qt::red);
    }));
    const qint64 before = engine.PhotoCache.cacheKey();
    Draw(engine, canvas, area.get());
    EXPECT_EQ(engine.PhotoCache.cacheKey(), before);
    // The real loading may have called the listener any number of times already, so only an
    // increase from here on counts.
    const int toldBefore = told;
    // Posts the arrival by hand, so the test need not time a second loading.
    ASSERT_TRUE(PostWOCMessage(engine.MessageWindow, kPreloadReadyMessage, 0, 0));
    ASSERT_TRUE(test::WaitUntil([&] { return told > toldBefore; }));
    Draw(engine, canvas, area.get());
    EXPECT_NE(engine.PhotoCache.cacheKey(), before) << "the arrival makes the next paint compose again";
}

TEST_F(RenderEngineTest, FrameOutlineUnlessTheShapeIsCalculated)
{
    struct Case {
        uint8_t shape;
        bool outlined;
    };
    const Case cases[] = {{0, true}, {2, true}, {1, false}};
    TRenderEngine::SetShowFrameOutlines(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.shape));
        auto area = Area(60, 60);
        // The photo is white like the canvas, so any red can only come from the outline.
        TPictureDef* frame = AddFrame(*area, 10, 10, 40, 40, Picture("white.png", Qt::white));
        // Shape 1 alone suppresses the outline; 0 and 2 both keep it.
        frame->CalculatedShape = c.shape;
        TRenderInfo info;
        info.FrameOutlineColor = 0x000000FF; // red
        TRenderEngine engine;
        QImage canvas = Canvas(60, 60);
        Draw(engine, canvas, area.get(), 0, info);
        // The outline runs half a pixel inside the frame's edge: the frame's first pixel row.
        EXPECT_EQ(Near(canvas.pixel(60, 20), Qt::red, 100), c.outlined) << Describe(canvas.pixel(60, 20)).toStdString();
        // The centre stays white, which tells an outline from a fill.
        EXPECT_TRUE(Near(canvas.pixel(60, 60), Qt::white));
    }
}

TEST_F(RenderEngineTest, FileHelpersStampAndAdjust)
{
    const QString source = Picture("source.jpg", QColor(200, 100, 50), 64, 48);
    const QString stamped = dir.filePath("stamped.jpg");
    TRenderEngine::CopyWithExifStamp(source, stamped, MakeShortItem(PropertyTagOrientation, 1));
    // The copy is recognised by the mark "fitted" in its EXIF data, and its size must remain that
    // of the source.
    EXPECT_EQ(GetEXIFManipulatorDataOfFile(stamped), "fitted");
    EXPECT_EQ(QImageReader(stamped).size(), QSize(64, 48));

    const QString darker = dir.filePath("darker.jpg");
    TRenderEngine::SaveAdjusted(source, darker, 0.5);
    // Read back from the saved file rather than taken as 200, 100, 50, because JPEG does not keep
    // colours exactly.
    const QRgb before = QImage(source).pixel(10, 10);
    const QRgb after = QImage(darker).pixel(10, 10);
    // A red near 200 has to fall below about 150, far more than a second JPEG compression would
    // change it.
    EXPECT_LT(qRed(after), qRed(before) * 0.75) << Describe(after).toStdString();
    EXPECT_LT(qGreen(after), qGreen(before));
}

TEST_F(RenderEngineTest, EmptyFrameShowsItsPlaceholderAtLeastFrameSized)
{
    // Blue with a red band of 20 pixels down the middle.
    const auto placeholder = [&](const QString& name, int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QPainter(&image).fillRect(width / 2 - 10, 0, 20, height, Qt::red);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    };
    struct Case {
        const char* name;
        QString file;
        bool redBesideTheCentre;
    };
    // At 2 px/mm in a 40 mm frame: a 200 px wide picture is shown at its own size (the band is
    // 10 mm wide); a 40 px wide one is stretched to the frame (the band is 20 mm wide).
    const Case cases[] = {{"larger than the frame", placeholder("large.png", 200, 100), false},
                          {"smaller than the frame", placeholder("small.png", 40, 40), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto area = Area(60, 60);
        AddFrame(*area, 10, 10, 40, 40, {});
        TRenderInfo info;
        // A fill that differs from both colours of the placeholder, so a frame showing only its
        // empty colour fails the check at the centre.
        info.EmptyFrameColor = 0x0000FF00; // green
        info.EmptyFrameImage = c.file;
        TRenderEngine engine;
        QImage canvas = Canvas(60, 60);
        Draw(engine, canvas, area.get(), 0, info);
        EXPECT_TRUE(Near(canvas.pixel(60, 60), Qt::red)) << Describe(canvas.pixel(60, 60)).toStdString();
        // 7 mm right of the centre.
        const QRgb beside = canvas.pixel(74, 60);
        EXPECT_EQ(Near(beside, Qt::red), c.redBesideTheCentre) << Describe(beside).toStdString();
        EXPECT_TRUE(Near(canvas.pixel(10, 10), Qt::white)) << "outside the frame";
    }
}

TEST_F(RenderEngineTest, AbortRaises112)
{
    auto area = Area(50, 50);
    TRenderEngine engine;
    // The request is made before the drawing starts and must still hold when Render begins, so
    // even an empty area raises the error.
    engine.Abort();
    QImage canvas = Canvas(50, 50);
    try {
        Draw(engine, canvas, area.get());
        // Reached only when nothing was thrown; without it the test would pass silently.
        FAIL() << "no exception";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), 112);
        EXPECT_EQ(e.Error().SourceTag, "TRenderEngine.Render");
    }
}

TEST_F(RenderEngineTest, StrictModeRaisesOnAFailedDrawingStep)
{
    // A painter without a device fails every drawing step; a vector text without a font size
    // cannot be drawn.
    const auto frameOnNothing = [](TRenderEngine& engine) {
        QPainter inactive;
        const QPolygon corners({QPoint(0, 0), QPoint(10, 0), QPoint(10, 10), QPoint(0, 10)});
        // Calls the drawing step directly, since an inactive painter is refused here before any
        // frame is needed.
        engine.PaintFrame1(inactive, corners, 255, 1, 0);
    };
    const auto panelText = [this](TRenderEngine& engine) {
        auto area = Area(40, 20);
        area->VectorPanel = std::make_unique<TVectorPanelDef>(area.get());
        area->VectorPanel->HSize = 40;
        area->VectorPanel->VSize = 20;
        area->VectorPanel->HCenter = 20;
        area->VectorPanel->VCenter = 10;
        auto graphic = std::make_shared<TVectorGraphicDef>();
        graphic->Width = 40;
        graphic->Height = 20;
        auto text = std::make_unique<TTextElement>();
        // The style is left as created, without a font size, so turning it into a font is the step
        // that fails.
        text->Style = std::make_unique<TFontStyle>();
        text->Text = QStringLiteral("May");
        graphic->Elements.push_back(std::move(text));
        area->VectorPanel->VectorGraphic = graphic;
        QImage canvas = Canvas(40, 20);
        Draw(engine, canvas, area.get());
    };
    struct Case {
        const char* name;
        std::function<void(TRenderEngine&)> draw;
        int32_t code;
        QByteArray tag;
        QByteArray detail;
    };
    const Case cases[] = {
        {"outline on no device", frameOnNothing, 611, "PaintFrame1", "Error creating graphics object (GDI-Status="},
        {"vector panel text", panelText, 649, "RenderEng.TRenderEngine.Render", "Error converting font"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRenderEngine engine;
        // The same engine and the same step run first in normal mode, where the failure is passed
        // over. The strict run then differs in nothing but the switch.
        EXPECT_NO_THROW(c.draw(engine)) << "normal mode draws on";
        engine.StrictErrors = true;
        try {
            c.draw(engine);
            // Records the failure without leaving the test, so the other case still runs.
            ADD_FAILURE() << "no exception";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), c.code);
            EXPECT_EQ(e.Error().SourceTag, c.tag);
            // Only the fixed beginning of the text is compared, since it may go on with a status
            // that varies.
            EXPECT_TRUE(e.Error().Detail.contains(c.detail)) << e.Error().Detail.constData();
        }
    }
}

TEST_F(RenderEngineTest, PaintRateProbeWatchesOnePhoto)
{
    auto area = Area(100, 50);
    TPictureDef* watched = AddFrame(*area, 0, 0, 40, 40, Picture("red.png", Qt::red));
    AddFrame(*area, 50, 0, 40, 40, Picture("blue.png", Qt::blue));
    TRenderEngine engine;
    std::vector<TRenderEngine*> calls;
    TRenderEngine::SetPaintRateProbe([&](TRenderEngine* painting) { calls.push_back(painting); }, nullptr,
                                     watched->Photo.get());
    // Two frames are painted, but the probe was given the first one's photo, so the second must
    // not be counted.
    QImage canvas = Canvas(100, 50);
    Draw(engine, canvas, area.get());
    const int64_t rate = TRenderEngine::GetPaintRate();
    // The probe is static and its function refers to the local list, so it must be taken out
    // before the test returns. The rate is read first, while the probe is still set.
    TRenderEngine::SetPaintRateProbe({}, nullptr, nullptr);
    EXPECT_EQ(calls, std::vector<TRenderEngine*>{&engine}) << "only the watched photo's paint is counted";
    EXPECT_EQ(rate, 10000) << "one paint in the last second: a rate of 1.0000";
}

TEST_F(RenderEngineTest, ZeroSizeElementDrawsNothing)
{
    auto area = Area(50, 50);
    // With a width of 0 the photo's width is 0 too, so a scale from one to the other would divide
    // by zero. The frame has to be skipped, although its height is 30 mm.
    AddFrame(*area, 10, 10, 0, 30, Picture("red.png", Qt::red));
    TRenderEngine engine;
    QImage canvas = Canvas(50, 50);
    Draw(engine, canvas, area.get());
    for (int y = 0; y < canvas.height(); y += 2)
        for (int x = 0; x < canvas.width(); x += 2)
            ASSERT_TRUE(Near(canvas.pixel(x, y), Qt::white)) << x << "," << y;
}

TEST_F(RenderEngineTest, TwoEnginesRenderInTwoThreads)
{
    auto red = Area(60, 40);
    AddFrame(*red, 0, 0, 60, 40, Picture("red.png", Qt::red));
    auto blue = Area(60, 40);
    AddFrame(*blue, 0, 0, 60, 40, Picture("blue.png", Qt::blue));
    QImage a = Canvas(60, 40);
    QImage b = Canvas(60, 40);
    // One engine reads its photo whole from the file, the other through the image server.
    const auto work = [](TPrintDef* area, QImage* canvas, bool output) {
        TRenderEngine engine;
        engine.SetOutputMode(output);
        // Ten rounds make it likely that the two threads really draw at the same time.
        for (int i = 0; i < 10; ++i) {
            QPainter painter(canvas);
            painter.setClipRect(canvas->rect());
            engine.Render(painter, area, 0, {}, kScale);
        }
    };
    // The canvases are passed as pointers because std::thread copies its arguments; a copied image
    // would leave the original white.
    std::thread first(work, red.get(), &a, true);
    std::thread second(work, blue.get(), &b, false);
    // Both threads must have ended before the pixels are read and the areas go out of scope.
    first.join();
    second.join();
    EXPECT_TRUE(Near(a.pixel(60, 40), Qt::red));
    EXPECT_TRUE(Near(b.pixel(60, 40), Qt::blue));
}

} // namespace
} // namespace woc
