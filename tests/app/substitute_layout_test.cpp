// A cart item's first page carried over to a substitute product's configured page: refused and
// left as it was when the numbers of print areas differ; with equal numbers the photos follow
// area by area and frame by frame, and a frame the old area did not have stays empty.
#include "app/cart/product_cart_item.h"
#include "app/catalogue/model_catalogue_pages.h"
#include "model/documents/product_documents.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "order_app_support.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

// A page with one print area per entry, holding that many picture frames.
template <class TPage, class TOwner>
std::unique_ptr<TPage> MakePage(TOwner* owner, const std::vector<int>& frames)
{
    auto page = std::make_unique<TPage>(owner);
    for (int count : frames) {
        auto area = std::make_unique<TPrintDef>(page.get());
        TPrintDef* raw = area.get();
        page->InsertPrintDef(std::move(area), -1);
        for (int j = 0; j < count; ++j)
            raw->InsertPictureDef(std::make_unique<TPictureDef>(raw), -1);
    }
    return page;
}

class SubstituteLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallModelCataloguePages();
        m_app = std::make_unique<test::TOrderTestApp>();
    }
    void TearDown() override
    {
        m_product->Pages.reset();
        m_app.reset();
    }
    // The product's configured page gets areas with the given frame counts.
    void ConfigurePage(const std::vector<int>& frames)
    {
        ICataloguePages* pages = GetCataloguePages();
        m_product->Pages = TCataloguePagesPtr(pages->NewDocument(), TCataloguePagesDeleter{pages});
        m_product->Pages->InsertPage(MakePage<TProductPageDef>(m_product->Pages.get(), frames), -1);
    }
    // An item whose first page has areas with the given frame counts, each frame with a photo.
    std::unique_ptr<TCartItemData> MakeItem(const std::vector<int>& frames)
    {
        auto item = std::make_unique<TCartItemData>();
        item->Document = std::make_unique<TMultiPageDef>();
        item->Document->InsertPage(MakePage<TProductPageDef>(item->Document.get(), frames), -1);
        TPageDef* page = item->Document->Pages.GetItem(0);
        for (int i = 0; i < page->PrintDefs.Count(); ++i)
            for (int j = 0; j < page->PrintDefs.GetItem(i)->PictureDefs.Count(); ++j)
                page->PrintDefs.GetItem(i)->PictureDefs.GetItem(j)->Photo->SetPhotoFile(
                    QStringLiteral("/photos/%1-%2.jpg").arg(i).arg(j), QString(), false, QString(), paOutsideDefault,
                    false);
        return item;
    }
    static QString PhotoAt(TCartItemData& item, int area, int frame)
    {
        return item.Document->Pages.GetItem(0)->PrintDefs.GetItem(area)->PictureDefs.GetItem(frame)->Photo->File;
    }

    std::unique_ptr<test::TOrderTestApp> m_app;
    TProductItem* m_product = nullptr;
};

TEST_F(SubstituteLayoutTest, DifferentAreaCountsAreRefusedAndEqualOnesCarryThePhotos)
{
    m_product = m_app->Find("Calendars.Wall");
    ConfigurePage({1, 1, 1});
    auto item = MakeItem({1, 1});
    const TPageDef* before = item->Document->Pages.GetItem(0);
    EXPECT_FALSE(ApplySubstituteProductLayout(*item, *m_product));
    EXPECT_EQ(item->Document->Pages.GetItem(0), before);
    EXPECT_EQ(item->Document->Pages.GetItem(0)->PrintDefs.Count(), 2);

    // The new second area has a frame more than the old one: it stays empty.
    ConfigurePage({1, 2});
    EXPECT_TRUE(ApplySubstituteProductLayout(*item, *m_product));
    EXPECT_EQ(item->Document->Pages.Count(), 1);
    EXPECT_EQ(PhotoAt(*item, 0, 0), QStringLiteral("/photos/0-0.jpg"));
    EXPECT_EQ(PhotoAt(*item, 1, 0), QStringLiteral("/photos/1-0.jpg"));
    EXPECT_TRUE(PhotoAt(*item, 1, 1).isEmpty());
}

} // namespace
} // namespace woc
