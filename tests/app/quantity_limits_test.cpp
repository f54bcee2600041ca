// Order quantity limits against what the cart already orders: the maximum leaves what is left of
// it, a replacement quantity wins at once, the minimum of a group, 0 becomes 1; a silent check
// changes the same without a dialog; every hit tells the main window. The key filter of the
// quantity fields and the group limit of the cart summary.
#include "app/cart/quantity_limits.h"
#include "app/core/language_texts.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "order_app_support.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

const QByteArray kLimitsCatalogue = R"(<productsdef version="1.0">
  <group id="Mugs" dispname="Mugs" maxproducts="10">
    <subgroup name="Mug" defchild="White"/>
    <product id="White" dispname="White mug"/>
    <product id="Black" dispname="Black mug"/>
  </group>
  <group id="Cards" dispname="Cards" mincount="10">
    <subgroup name="Card" defchild="Folded"/>
    <product id="Folded" dispname="Folded card"/>
  </group>
  <group id="Posters" dispname="Posters">
    <subgroup name="Size" defchild="A2"/>
    <product id="A2" dispname="A2 poster"/>
  </group>
</productsdef>)";

const QByteArray kLimitsArticles = R"(<xchgdef>
  <xchg id="Mugs.White" type="xtci"/><xchg id="Mugs.Black" type="xtci"/>
  <xchg id="Cards.Folded" type="xtci"/><xchg id="Posters.A2" type="xtci"/>
</xchgdef>)";

// The main window: counts the limit messages.
class TLimitWindow : public QObject {
public:
    int Hits = 0;
    bool event(QEvent* e) override
    {
        if (AsWOCMessage(e, kQuantityLimitMessage)) {
            ++Hits;
            return true;
        }
        return QObject::event(e);
    }
};

class QuantityLimitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearLanguageTexts();
        m_app = std::make_unique<test::TOrderTestApp>(kLimitsCatalogue, kLimitsArticles);
        m_app->App.MainWindowHandle = &m_window;
    }
    void TearDown() override { m_app->App.MainWindowHandle = nullptr; }

    std::unique_ptr<test::TOrderTestApp> m_app;
    TLimitWindow m_window;
};

TEST_F(QuantityLimitsTest, QuantitiesAreKeptWithinTheCatalogueLimits)
{
    struct TCase {
        const char* Name;
        std::vector<std::pair<const char*, int>> Cart; // product, quantity
        const char* Product;
        const char* MinimumProduct;
        int Quantity;
        int Replacement;
        bool CountOneMore;
        bool Silent;
        int Expected;
        bool Unchanged;
        int Hits;
        QString Message;
    };
    const std::vector<TCase> cases = {
        {"the maximum leaves what the rest of the cart has not taken", {{"Mugs.White", 7}, {"Mugs.White", 5}},
         "Mugs.White", nullptr, 5, 0, false, false, 3, false, 1, "With Mug you can order a maximum of 10 pieces. "},
        {"a replacement quantity wins at once", {{"Mugs.White", 7}, {"Mugs.White", 5}}, "Mugs.White", nullptr, 5, 3,
         false, false, 3, false, 1, "With Mug you can order a maximum of 10 pieces. "},
        {"silent: the same change without a dialog", {{"Mugs.White", 7}, {"Mugs.White", 5}}, "Mugs.White", nullptr,
         5, 0, false, true, 3, false, 1, {}},
        {"within the maximum", {{"Mugs.White", 4}}, "Mugs.White", nullptr, 4, 0, false, false, 4, true, 0, {}},
        {"one more would pass the maximum", {{"Mugs.White", 10}}, "Mugs.White", nullptr, 10, 0, true, false, 10,
         true, 1, "With Mug you can order a maximum of 10 pieces. "},
        {"no limits: 0 becomes 1", {}, "Posters.A2", nullptr, 0, 0, false, false, 1, false, 0, {}},
        {"below the minimum: raised to it", {}, "Cards.Folded", "Cards.Folded", 4, 0, false, false, 10, false, 1,
         "For Card there have to be ordered 10 at least."},
        {"below the minimum with a replacement", {}, "Cards.Folded", "Cards.Folded", 4, 12, false, false, 12, false,
         1, "For Card there have to be ordered 10 at least."},
        {"at the minimum", {}, "Cards.Folded", "Cards.Folded", 10, 0, false, false, 10, true, 0, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        m_app->Cart().Clear();
        for (const auto& [id, quantity] : c.Cart)
            m_app->AddItem(id, quantity, 1.0f);
        m_app->Asked.clear();
        m_window.Hits = 0;
        int quantity = c.Quantity;
        TProductItem* minimum = c.MinimumProduct ? m_app->Find(c.MinimumProduct) : nullptr;
        EXPECT_EQ(CheckOrderQuantity(quantity, m_app->Find(c.Product), c.CountOneMore, c.Replacement, c.Silent, minimum),
                  c.Unchanged);
        EXPECT_EQ(quantity, c.Expected);
        EXPECT_EQ(m_window.Hits, c.Hits);
        if (c.Message.isEmpty()) {
            EXPECT_TRUE(m_app->Asked.empty());
        } else {
            ASSERT_EQ(m_app->Asked.size(), 1u);
            EXPECT_EQ(m_app->Asked[0].Text, c.Message);
        }
    }
}

TEST_F(QuantityLimitsTest, TheKeyFilterDropsKeysAtTheMaximumLengthButBackspace)
{
    struct TCase {
        const char* Name;
        QChar Key;
        int CurrentLength;
        QChar Expected;
    };
    const std::vector<TCase> cases = {
        {"\"12\", nothing selected: a digit is dropped", QChar('3'), 2, QChar(0)},
        {"\"12\", nothing selected: backspace passes", QChar(8), 2, QChar(8)},
        {"\"12\" wholly selected: the digit replaces it", QChar('3'), 0, QChar('3')},
        {"\"1\": room for one more", QChar('3'), 1, QChar('3')},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QChar key = c.Key;
        RejectKeyAtMaxLength(key, 2, c.CurrentLength);
        EXPECT_EQ(key, c.Expected);
    }
}

TEST_F(QuantityLimitsTest, TheGroupLimitCountsEveryItemOfTheCart)
{
    TProductItem* mug = m_app->Find("Mugs.Black");
    EXPECT_EQ(GetTopAncestor(mug), m_app->Find("Mugs"));
    m_app->AddItem("Mugs.White", 4, 1.0f);
    m_app->AddItem("Posters.A2", 5, 1.0f); // another group counts as well
    EXPECT_FALSE(IsGroupLimitReached(mug));
    m_app->AddItem("Posters.A2", 1, 1.0f);
    EXPECT_TRUE(IsGroupLimitReached(mug));
    EXPECT_FALSE(IsGroupLimitReached(m_app->Find("Posters.A2"))); // no maximum
}

} // namespace
} // namespace woc
