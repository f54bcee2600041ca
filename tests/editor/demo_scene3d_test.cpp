// The demo lab's 3D scenes as the catalogue names them: the open photo book with the demo book's
// first spread pasted on (kept as a picture in the artifacts folder) and the canvas on its frame.
#include "editor/preview/d3d_render_engine.h"

#include "common/demo_book.h"
#include "common/test_util.h"
#include "foundation/files/path_macros.h"
#include "foundation/xml/xml_doc.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "model/render/area_render.h"
#include "model/render/render_engine.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <exception>

namespace woc {
namespace {

class DemoScene3DTest : public testing::Test {
protected:
    void SetUp() override
    {
        QString folder;
        RegisterPathMacro(folder, QStringLiteral("{Data}"), test::DemoDataPath());
        try {
            GetImageUtils();
        } catch (const std::exception&) {
            RegisterImageUtils(std::make_unique<TImageUtilsGDIPlus>());
        }
    }
    void TearDown() override { ClearPathMacros(); }

    static std::unique_ptr<TD3DRenderEngine> Engine(const QString& sceneFile)
    {
        const auto document = ReadXMLDocumentFromFile(ExpandPathMacros(sceneFile));
        auto engine = std::make_unique<TD3DRenderEngine>(&CreateSoftRenderDevice);
        engine->SetScene(std::make_unique<T3DScene>(document.get()));
        engine->AspectRatio = 1.5f;
        engine->Initialize();
        return engine;
    }
};

// A spread's page pictures at 2 pixels a millimetre: one per print area, or the two halves of a
// spread that is one area.
std::vector<QImage> SpreadPictures(TPageDef& page)
{
    std::vector<QImage> pictures;
    TRenderInfo info;
    info.PageColor = 0x00FFFFFF;
    info.EmptyFrameColor = 0x00E0E0E0;
    for (int i = 0; i < page.PrintDefs.Count(); ++i) {
        TPrintDef* area = page.PrintDefs.GetItem(i);
        float work = 0;
        pictures.push_back(RenderToBitmap(area, int(std::floor(area->GetHSize())) * 2,
                                          int(std::floor(area->GetVSize())) * 2, false, 0, true, info, work));
    }
    if (pictures.size() == 1) {
        const QImage whole = pictures[0];
        pictures = {whole.copy(0, 0, whole.width() / 2, whole.height()),
                    whole.copy(whole.width() / 2, 0, whole.width() / 2, whole.height())};
    }
    return pictures;
}

TEST_F(DemoScene3DTest, TheOpenBookShowsTheDemoBooksSpreadOnItsCover)
{
    auto book = test::LoadDemoBook();
    TPageDef* spread = nullptr;
    for (int i = 0; i < book->Pages.Count() && !spread; ++i)
        if (book->Pages.GetItem(i)->IsSpread())
            spread = book->Pages.GetItem(i);
    ASSERT_NE(spread, nullptr);
    // The demo book's frames are empty: they get a generated photo.
    QTemporaryDir scratch;
    const QString photo = scratch.filePath(QStringLiteral("photo.jpg"));
    {
        QImage picture(600, 450, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, 600, 450);
        gradient.setColorAt(0, QColor(30, 90, 160));
        gradient.setColorAt(1, QColor(240, 200, 120));
        painter.fillRect(picture.rect(), gradient);
        painter.end();
        ASSERT_TRUE(picture.save(photo, "JPEG", 90));
    }
    for (int j = 0; j < spread->PrintDefs.Count(); ++j) {
        TPrintDef* area = spread->PrintDefs.GetItem(j);
        for (int k = 0; k < area->PictureDefs.Count(); ++k)
            area->PictureDefs.GetItem(k)->Photo->SetPhotoFile(photo, photo, false, QString(), paOutsideDefault, false);
    }

    auto engine = Engine(QStringLiteral("{Data}\\Scenes\\book.xml"));
    T3DScene& scene = *engine->Scene();
    ASSERT_EQ(scene.objects.size(), 3u);
    EXPECT_FALSE(scene.objects[0]->texture.isNull()) << "the cover's cloth";
    for (QImage& picture : SpreadPictures(*spread))
        scene.AddPagePicture(picture);
    ASSERT_EQ(scene.PagePictures().size(), 2u);
    engine->UpdatePageTextures();
    QImage picture(800, 600, QImage::Format_ARGB32);
    engine->RenderToPicture(picture);
    QDir().mkpath(QStringLiteral(WOC_ARTIFACTS_DIR));
    EXPECT_TRUE(picture.save(QStringLiteral(WOC_ARTIFACTS_DIR "/demo_book_3d.png")));

    EXPECT_EQ(picture.pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(picture.pixel(799, 599), 0xFF000000u);
    // Along the middle row: black, the blue cover's rim, then the left page.
    int x = 0;
    while (x < 400 && picture.pixel(x, 300) == 0xFF000000u)
        ++x;
    ASSERT_LT(x, 200);
    const QColor rim = QColor::fromRgb(picture.pixel(x + 2, 300));
    EXPECT_GT(rim.blue(), rim.red() + 20) << qPrintable(rim.name());
    // Both pages are lit by their pictures, brighter than the cover, and the gutter is shaded.
    const QColor left = QColor::fromRgb(picture.pixel(240, 300)), right = QColor::fromRgb(picture.pixel(560, 300));
    const QColor gutter = QColor::fromRgb(picture.pixel(398, 300));
    EXPECT_GT(left.lightness(), rim.lightness() + 40);
    EXPECT_GT(right.lightness(), rim.lightness() + 40);
    EXPECT_LT(gutter.lightness() + 20, std::max(left.lightness(), right.lightness()));
}

TEST_F(DemoScene3DTest, TheCanvasShowsItsPageAndItsEdge)
{
    auto engine = Engine(QStringLiteral("{Data}\\Scenes\\canvas.xml"));
    QImage page(400, 300, QImage::Format_ARGB32);
    page.fill(qRgb(200, 40, 40));
    engine->Scene()->AddPagePicture(page);
    engine->UpdatePageTextures();
    QImage picture(600, 400, QImage::Format_ARGB32);
    engine->RenderToPicture(picture);
    EXPECT_EQ(picture.pixel(300, 200), qRgb(200, 40, 40));
    // Left of the front, the grey edge of the stretched canvas.
    int x = 0;
    while (x < 300 && picture.pixel(x, 200) == 0xFF000000u)
        ++x;
    EXPECT_EQ(picture.pixel(x + 1, 200), qRgb(0x8A, 0x8A, 0x8A));
}

} // namespace
} // namespace woc
