// What elements take from their document: the fit mode a photo put in with the default mode
// takes, the lab's image optimisation for the customer's own photos, and the bounds a frame must
// stay within on a photo book page.

#include "common/demo_book.h"
#include "common/test_util.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/picture_def.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

// A picture of 400 x 300 pixels, its size answered in place of the metadata database.
class DocumentDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_picture = m_dir.filePath(QStringLiteral("wide.jpg"));
        QFile file(m_picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("picture bytes");
        SetImageInfoSource([](const QString& name, bool, int32_t& w, int32_t& h) {
            if (QFileInfo(name).fileName() != QLatin1String("wide.jpg"))
                return false;
            w = 400;
            h = 300;
            return true;
        });
    }
    void TearDown() override { SetImageInfoSource(nullptr); }

    TPosAlign PutIn(TPictureDef* frame)
    {
        frame->Photo->SetPhotoFile(m_picture, m_picture, false, QString(), paDefault, false);
        return frame->Photo->DeterminePosAlign();
    }

    QTemporaryDir m_dir;
    QString m_picture;
};

TEST_F(DocumentDefaultsTest, DefaultFitModeComesFromTheDocument)
{
    auto book = test::LoadDemoBook();
    TPictureDef* inner = book->Pages.GetItem(2)->PrintDefs.GetItem(1)->PictureDefs.GetItem(0);
    TPictureDef* cover = book->Pages.GetItem(0)->PrintDefs.GetItem(0)->PictureDefs.GetItem(0);
    TPictureDef* linked = book->LinkedPicture2->GetPicture();
    // Frames of another shape than the 4:3 picture, so covering and fitting inside differ.
    cover->SetRect(cover->HCenter, cover->VCenter, 120, 60);
    struct Case {
        const char* what;
        TPosAlign documentMode;
        TPictureDef* frame;
        TPosAlign expected;
    };
    const Case cases[] = {
        {"inner frame, fit inside", paInsideDefault, inner, paInsideDefault},
        {"inner frame, cover", paOutsideDefault, inner, paOutsideDefault},
        {"inner frame, no mode of the document's own", paDefault, inner, paOutsideDefault},
        {"the first page always covers", paInsideDefault, cover, paOutsideDefault},
        {"a linked picture always covers", paInsideDefault, linked, paOutsideDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        book->DefaultPosAlign = c.documentMode;
        EXPECT_EQ(PutIn(c.frame), c.expected);
    }
    // Without a document the photo covers its frame.
    TPictureDef loose(nullptr);
    loose.SetRect(50, 50, 100, 100);
    EXPECT_EQ(PutIn(&loose), paOutsideDefault);
}

TEST_F(DocumentDefaultsTest, CustomersPhotosTakeTheDocumentsOptimisation)
{
    auto book = test::LoadDemoBook();
    TPictureDef* frame = book->Pages.GetItem(2)->PrintDefs.GetItem(0)->PictureDefs.GetItem(0);
    for (bool optimise : {true, false}) {
        SCOPED_TRACE(optimise);
        book->DefaultImageOptimization = optimise;
        PutIn(frame);
        EXPECT_EQ(frame->Photo->GetBackendImageOptimization(), optimise);
    }
}

TEST(DocumentCutBounds, FramesStayWithinTheCutOfTheirPage)
{
    auto book = test::LoadDemoBook();
    struct Case {
        const char* what;
        int page, area;
        double left, top, right, bottom;
    };
    // The cover (632 x 240): the back cover's margins with the front cover's right one; inner
    // halves (300 x 210): 3 mm on the outer side, top and bottom.
    const Case cases[] = {
        {"cover", 0, 0, 15, 15, 632 - 15, 240 - 15},
        {"left page", 2, 0, 3, 3, 300, 207},
        {"right page", 2, 1, 0, 3, 297, 207},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPictureDef* frame = book->Pages.GetItem(c.page)->PrintDefs.GetItem(c.area)->PictureDefs.GetItem(0);
        frame->OverlapFraction = 0;
        frame->InvalidateBounds();
        EXPECT_DOUBLE_EQ(frame->GetBoundsLeft(), c.left);
        EXPECT_DOUBLE_EQ(frame->GetBoundsTop(), c.top);
        EXPECT_DOUBLE_EQ(frame->GetBoundsRight(), c.right);
        EXPECT_DOUBLE_EQ(frame->GetBoundsBottom(), c.bottom);
    }
    // Outside a photo book the whole area is free.
    TProductMultiPageDef product;
    auto page = std::make_unique<TProductPageDef>(&product);
    auto area = std::make_unique<TPrintDef>(page.get());
    area->SetHSize(200);
    area->SetVSize(100);
    area->Tag = 1;
    TPictureDef* frame = area->PictureDefs.GetItem(area->InsertPictureDef(nullptr, -1));
    page->InsertPrintDef(std::move(area), -1);
    product.InsertPage(std::move(page), -1);
    product.SetCutRect(ctInnerLeft, std::make_unique<TCutRect>(ctInnerLeft));
    product.CutRects[ctInnerLeft]->CutLeft = 10;
    frame->OverlapFraction = 0;
    frame->InvalidateBounds();
    EXPECT_DOUBLE_EQ(frame->GetBoundsLeft(), 0);
    EXPECT_DOUBLE_EQ(frame->GetBoundsRight(), 200);
}

} // namespace
} // namespace woc
