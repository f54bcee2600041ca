// The editor's overlay over a page half (own cut-area marking or overlay pictures), painted onto
// images and sampled, and the page strip's warning overlay.
#include "app/core/woc_app.h"
#include "common/scripted_dialogs.h"
#include "editor/photobook/area_thumb_view.h"
#include "editor/photobook/photobook_editor.h"
#include "foundation/resources/ec_resource_manager.h"
#include "model/documents/photo_book_def.h"
#include "model/pages/cut_rect.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace woc::test {
namespace {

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
        Editor = std::make_unique<TPhotoBookBase>();
        Editor->FDocument = std::make_unique<TPhotoBookDef>();
        auto page = std::make_unique<TPageDef>(Editor->FDocument.get());
        page->HCenter = 50;
        page->VCenter = 25;
        page->HSize = 100;
        page->VSize = 50;
        Page = Editor->FDocument->Pages.GetItem(Editor->FDocument->InsertPage(std::move(page), -1));
        auto area = std::make_unique<TPrintDef>(Page);
        area->HCenter = 50;
        area->VCenter = 25;
        area->HSize = 100;
        area->VSize = 50;
        Page->InsertPrintDef(std::move(area), -1);
        auto cut = std::make_unique<TCutRect>(ctInnerRight);
        cut->CutLeft = 10;
        cut->CutRight = 10;
        cut->CutTop = 10;
        cut->CutBottom = 10;
        Editor->FDocument->SetCutRect(ctInnerRight, std::move(cut));

        App.Settings.SetValue("pb_overlay_color", "255"); // red, 0x00BBGGRR
        App.Settings.SetValue("pb_overlay_alpha", "1");
        App.Settings.SetValue("pb_separator_width", "0");
    }
    void TearDown() override
    {
        Editor.reset();
        App.Resources = nullptr;
    }

    // The overlay over the page's right half, 100 x 50 pixels at one pixel per millimetre.
    QImage PaintRightHalf(bool leftPage = false, bool cover = false)
    {
        QImage image(100, 50, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        Editor->PaintOverlay(painter, 0, leftPage, cover, 50, 100, 0);
        painter.end();
        return image;
    }

    static QImage Filled(QColor colour)
    {
        QImage image(10, 10, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    }

    TWOCApp App;
    std::vector<TAskedDialog> Asked;
    std::unique_ptr<TPhotoBookBase> Editor;
    TPageDef* Page = nullptr;

private:
    QTemporaryDir m_program;
    TECResourceManager m_resources;
};

TEST_F(PhotoBookOverlaysTest, TheOwnMarkingCoversTheBorderOfThePaintedPage)
{
    // Before a page is painted there is nothing to mark.
    QImage image = PaintRightHalf();
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));

    Editor->FPaintedPage = Page;
    image = PaintRightHalf();
    EXPECT_EQ(image.pixelColor(50, 25), QColor(Qt::white)) << "the kept rectangle";
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(97, 47), QColor(Qt::red));

    // The left half has no cut rectangle of its own in this document.
    image = PaintRightHalf(true);
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
}

TEST_F(PhotoBookOverlaysTest, WithoutTheOwnMarkingTheOverlayPicturesAreStretched)
{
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
    const TCase cases[] = {
        {"right page: the general picture", false, false, Qt::blue},
        {"left page: its own picture", true, false, Qt::green},
        {"cover without a cover picture", false, true, Qt::white},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = PaintRightHalf(c.left, c.cover);
        EXPECT_EQ(image.pixelColor(2, 2), c.expected);
        EXPECT_EQ(image.pixelColor(97, 47), c.expected) << "stretched over the whole rectangle";
    }
    Editor->FCoverOverlayImage = Filled(Qt::yellow);
    EXPECT_EQ(PaintRightHalf(false, true).pixelColor(50, 25), QColor(Qt::yellow));
}

TEST_F(PhotoBookOverlaysTest, TheWarningOverlayIsAddedOnceInTheThumbnailsSize)
{
    TAreaThumbView strip;
    strip.GetImages().SetSize(40, 30);
    Editor->PageThumbView = &strip;
    // A warning picture smaller than the thumbnails: the list refuses such a picture as it is.
    Editor->FPageThumbWarning = Filled(Qt::red);
    Editor->UpdateThumbWarningImage();
    const int index = Editor->FWarningImageIndex;
    ASSERT_GE(index, 0);
    EXPECT_EQ(strip.GetImages().GetOverlayImage(1), index);
    const QImage overlay = strip.GetImages().GetImage(index);
    EXPECT_EQ(overlay.size(), QSize(40, 30));
    EXPECT_EQ(overlay.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_EQ(overlay.pixelColor(30, 20).alpha(), 0);

    const int count = strip.GetImages().Count();
    Editor->FPageThumbWarning = Filled(Qt::blue);
    Editor->UpdateThumbWarningImage();
    EXPECT_EQ(strip.GetImages().Count(), count) << "replaced, not added again";
    EXPECT_EQ(Editor->FWarningImageIndex, index);
    EXPECT_EQ(strip.GetImages().GetImage(index).pixelColor(2, 2), QColor(Qt::blue));
    Editor->PageThumbView = nullptr;
}

} // namespace
} // namespace woc::test
