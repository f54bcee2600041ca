// The editor's overlay over a page half (own cut-area marking or overlay pictures), painted onto
// images and sampled, and the page strip's warning overlay.
#include "app/catalogue/active_product.h"
#include "common/designer_owner_fake.h"
#include "app/core/woc_app.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/product_designer.h"
#include "common/scripted_dialogs.h"
#include "editor/photobook/area_thumb_view.h"
#include "editor/photobook/photobook_editor.h"
#include "scripted_editor.h"
#include "foundation/resources/ec_resource_manager.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"
#include "model/pages/cut_rect.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace woc::test {
namespace {

// The page is 100 x 50 with one print area covering it and a cut rectangle for the inner right
// page only. Tests paint through the editor onto small images and read single pixels, so the
// geometry and the colours here decide which sample points mean something.
class PhotoBookOverlaysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_program.isValid());
        ASSERT_TRUE(QDir(m_program.path()).mkpath(QStringLiteral("Data/Images")));
        QImage mark(8, 8, QImage::Format_ARGB32);
        mark.fill(Qt::red);
        ASSERT_TRUE(mark.save(m_program.filePath(QStringLiteral("Data/Images/warning_small.png"))));
        m_resources.SetProjectDirectory(m_program.path() + u'/');
        m_resources.SetDataFolder(QStringLiteral("Data"));
        m_resources.ResolveRoots();
        App.Resources = &m_resources;
        InstallScriptedDialogs(App, Asked, {1});
        Editor = std::make_unique<TScriptedEditor>(std::make_unique<TEditorApplication>(App));
        Editor->FDocument = std::make_unique<TPhotoBookDef>();
        auto page = std::make_unique<TPageDef>(Editor->FDocument.get());
        page->HCenter = 50;
        page->VCenter = 25;
        page->HSize = 100;
        page->VSize = 50;
        // The page belongs to the document, and Page is only a pointer into it. A test that
        // replaces FDocument must not use Page afterwards.
        Page = Editor->FDocument->Pages.GetItem(Editor->FDocument->InsertPage(std::move(page), -1));
        auto area = std::make_unique<TPrintDef>(Page);
        area->HCenter = 50;
        area->VCenter = 25;
        area->HSize = 100;
        area->VSize = 50;
        Page->InsertPrintDef(std::move(area), -1);
        // Cutting 10 from each side leaves x from 10 to 90 and y from 10 to 40. The point (50, 25)
        // lies inside the kept part, (2, 2) and (97, 47) in the border.
        auto cut = std::make_unique<TCutRect>(ctInnerRight);
        cut->CutLeft = 10;
        cut->CutRight = 10;
        cut->CutTop = 10;
        cut->CutBottom = 10;
        Editor->FDocument->SetCutRect(ctInnerRight, std::move(cut));

        App.Settings.SetValue("pb_overlay_color", "255"); // red, 0x00BBGGRR
        // Fully opaque, so that a marked pixel is pure red and can be compared exactly instead of
        // being a blend with the white ground.
        App.Settings.SetValue("pb_overlay_alpha", "1");
        App.Settings.SetValue("pb_separator_width", "0");
    }
    void TearDown() override
    {
        // The editor is dropped while App and its resources are still in place.
        Editor.reset();
        App.Resources = nullptr;
    }

    // The overlay over the page's right half, 100 x 50 pixels at one pixel per millimetre.
    QImage PaintRightHalf(bool leftPage = false, bool cover = false)
    {
        // The white ground stands for "not painted" in the checks.
        QImage image(100, 50, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        Editor->PaintOverlay(painter, 0, leftPage, cover, 50, 100, 0);
        // The painter has to finish while the image is still here, before the image is handed to
        // the caller.
        painter.end();
        return image;
    }

    // At 10 x 10 the picture is smaller than the 100 x 50 target, so its colour at (97, 47) can
    // only come from stretching.
    static QImage Filled(QColor colour)
    {
        QImage image(10, 10, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    }

    TWOCApp App;
    std::vector<TAskedDialog> Asked;
    std::unique_ptr<TScriptedEditor> Editor;
    TPageDef* Page = nullptr;

private:
    QTemporaryDir m_program;
    TECResourceManager m_resources;
};

TEST_F(PhotoBookOverlaysTest, TheOwnMarkingCoversTheBorderOfThePaintedPage)
{
    // Before a page is painted there is nothing to mark.
    QImage image = PaintRightHalf();
    // FPaintedPage is still null here, so the overlay has no page to take a cut rectangle from and
    // leaves the ground as it was.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));

    // PaintOverlay is called directly and not from within a page's painting, so the page it refers
    // to is set by hand.
    Editor->FPaintedPage = Page;
    image = PaintRightHalf();
    EXPECT_EQ(image.pixelColor(50, 25), QColor(Qt::white)) << "the kept rectangle";
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(97, 47), QColor(Qt::red));

    // The left half has no cut rectangle of its own in this document.
    image = PaintRightHalf(true);
    // SetUp registers a rectangle for ctInnerRight alone, and the left half does not borrow it.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
}

TEST_F(PhotoBookOverlaysTest, WithoutTheOwnMarkingTheOverlayPicturesAreStretched)
{
    // Switches from the drawn marking to the overlay pictures. The cut rectangle is still
    // registered but is no longer drawn.
    App.Settings.SetValue("pb_overlay_draw_own", "false");
    Editor->FPaintedPage = Page;
    EXPECT_EQ(PaintRightHalf().pixelColor(50, 25), QColor(Qt::white)) << "no page picture: nothing";

    Editor->FPageOverlayImage = Filled(Qt::blue);
    Editor->FPageOverlayLeftImage = Filled(Qt::green);
    struct TCase {
        const char* name;
        bool left;
        bool cover;
        QColor expected;
    };
    // The third case shows that a cover does not fall back to the general page picture: it stays
    // white until it has a picture of its own.
    const TCase cases[] = {
        {"right page: the general picture", false, false, Qt::blue},
        {"left page: its own picture", true, false, Qt::green},
        {"cover without a cover picture", false, true, Qt::white},
    };
    for (const TCase& c : cases) {
        // Adds the case's name to a failure message, since the three cases share the same checks.
        SCOPED_TRACE(c.name);
        const QImage image = PaintRightHalf(c.left, c.cover);
        EXPECT_EQ(image.pixelColor(2, 2), c.expected);
        EXPECT_EQ(image.pixelColor(97, 47), c.expected) << "stretched over the whole rectangle";
    }
    // With a picture of its own, the cover that was white in the table above is now painted
    // yellow.
    Editor->FCoverOverlayImage = Filled(Qt::yellow);
    EXPECT_EQ(PaintRightHalf(false, true).pixelColor(50, 25), QColor(Qt::yellow));
}

TEST_F(PhotoBookOverlaysTest, TheWarningOverlayIsAddedOnceInTheThumbnailsSize)
{
    TAreaThumbView strip;
    // The thumbnail size is set before the warning picture is added, because the overlay is made
    // in that size: 40 x 30 from a picture of 10 x 10.
    strip.GetImages().SetSize(40, 30);
    Editor->AttachPageControls({.PageThumbView = &strip});
    // A warning picture smaller than the thumbnails: the list refuses such a picture as it is.
    Editor->FPageThumbWarning = Filled(Qt::red);
    Editor->UpdateThumbWarningImage();
    const int index = Editor->FWarningImageIndex;
    ASSERT_GE(index, 0);
    // The picture sits in the image list like a thumbnail, and overlay number 1 refers to its
    // index.
    EXPECT_EQ(strip.GetImages().GetOverlayImage(1), index);
    const QImage overlay = strip.GetImages().GetImage(index);
    EXPECT_EQ(overlay.size(), QSize(40, 30));
    // The picture keeps its size and lies in the top left corner: (2, 2) falls on it, while (30,
    // 20) is outside its 10 x 10 pixels and stays transparent.
    EXPECT_EQ(overlay.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_EQ(overlay.pixelColor(30, 20).alpha(), 0);

    // A second update with another colour has to reuse the same index. Otherwise the list would
    // grow with each update and the overlay number would refer to an outdated picture.
    const int count = strip.GetImages().Count();
    Editor->FPageThumbWarning = Filled(Qt::blue);
    Editor->UpdateThumbWarningImage();
    EXPECT_EQ(strip.GetImages().Count(), count) << "replaced, not added again";
    EXPECT_EQ(Editor->FWarningImageIndex, index);
    EXPECT_EQ(strip.GetImages().GetImage(index).pixelColor(2, 2), QColor(Qt::blue));
    // The strip is a local and dies before the editor, so it is unbound first.
    Editor->AttachPageControls({});
}

TEST_F(PhotoBookOverlaysTest, ADesignedProductsMaskLiesOverItsPageInTheDesigner)
{
    // The mask: its left half red, its right half clear.
    QImage mask(20, 10, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so the clear half has to be filled explicitly.
    mask.fill(Qt::transparent);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            mask.setPixelColor(x, y, Qt::red);
    const QString maskFile = QDir(QDir::tempPath()).filePath(QStringLiteral("woc_overlay_mask_test.png"));
    ASSERT_TRUE(mask.save(maskFile));
    // Destroys the document from SetUp, and with it the page the fixture's Page points to. This
    // test works with its own local page.
    Editor->FDocument = std::make_unique<TMultiPageDef>();
    auto owned = std::make_unique<TProductPageDef>(Editor->FDocument.get());
    owned->HCenter = 100;
    owned->VCenter = 50;
    owned->HSize = 200;
    owned->VSize = 100;
    owned->PageMaskFile = maskFile.toUtf8();
    // Green differs clearly from the mask's red and reads the same whether the bytes are taken as
    // RGB or as BGR.
    owned->PageBackgroundColor = 0x00FF00;
    TPageDef* page = Editor->FDocument->Pages.GetItem(Editor->FDocument->InsertPage(std::move(owned), -1));
    // A print area over the page's right three quarters: the mask lies on it at its place.
    auto area = std::make_unique<TPrintDef>(page);
    // Centre 125 and width 150 make the area run from 50 to 200 on a page 200 wide.
    area->HCenter = 125;
    area->VCenter = 50;
    area->HSize = 150;
    area->VSize = 100;
    page->InsertPrintDef(std::move(area), -1);

    test::TDesignerOwnerFake designerOwner;
    TProductDesigner designer;
    designer.resize(440, 240);
    Editor->AttachPageControls({.ProductDesigner = &designer});
    designer.SetOwner(&designerOwner);
    // Passes the designer's paint requests on to the editor, which draws the mask. The lambda
    // holds this, so it is removed before the test ends.
    designerOwner.Painted = [this](QWidget* sender, QPainter& painter) { Editor->DesignerPaint(sender, painter); };
    designer.show();
    // Takes the page away and sets it again before grabbing, so that each case is painted from a
    // newly set page and not from the state of the case before.
    const auto pixels = [&] {
        designer.SetPageDef(nullptr);
        designer.SetPageDef(page);
        return designer.GetPageArea()->grab().toImage();
    };
    int someItem = 0;
    struct TCase {
        const char* name;
        bool designed;
        bool leftRed;
    };
    for (const TCase& c : {TCase{"a designed product", true, true}, TCase{"no designed product", false, false}}) {
        SCOPED_TRACE(c.name);
        // Only the last access function is given, and it says yes to whatever item it gets.
        // Whether the product counts as designed then depends on an item being set at all.
        SetCartItemAccess({{}, {}, {}, {}, {}, [](const TCartItemData*) { return true; }});
        // The address of an int serves as a non-null mark only. The access function ignores its
        // argument, and nothing may read the item through this pointer.
        ActiveProductInfo().CartItem = c.designed ? reinterpret_cast<TCartItemData*>(&someItem) : nullptr;
        ASSERT_EQ(Editor->IsDesignedProduct(), c.designed);
        const QImage image = pixels();
        const int w = image.width();
        const int h = image.height();
        // In page units the three samples lie at 25, 75 and 175 of 200. The first is on the bare
        // page left of the area, the second on the area but still under the mask's red half, the
        // third under its clear half.
        EXPECT_EQ(image.pixelColor(w / 8, h / 2) == QColor(Qt::red), c.leftRed) << "on the page beside the area";
        EXPECT_EQ(image.pixelColor(3 * w / 8, h / 2) == QColor(Qt::red), c.leftRed) << "on the print area";
        EXPECT_NE(image.pixelColor(7 * w / 8, h / 2), QColor(Qt::red)) << "under the mask's clear half";
    }
    // The page is taken out of the designer and the callback cleared before the controls are
    // unbound. The access functions and the cart item are shared beyond this test and are reset
    // too.
    designer.SetPageDef(nullptr);
    designerOwner.Painted = nullptr;
    Editor->AttachPageControls({});
    SetCartItemAccess({});
    ActiveProductInfo().CartItem = nullptr;
    QFile::remove(maskFile);
}

} // namespace
} // namespace woc::test
