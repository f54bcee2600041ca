/*
 * Checks language texts, tag expansion, price formatting and delivery days against files in a
 * temporary folder and a price source held in memory. The texts, settings, path macros, default
 * locale and price source are process-wide, so the fixture sets them before a test and puts them
 * back afterwards. A text test writes Texts.dat, loads it and compares what the lookups return; a
 * price test changes the settings or the fake's data and compares the formatted string. The
 * delivery tests need no fixture, and the last one creates an application object only to supply a
 * fixed clock.
 */
#include "app/core/language_texts.h"
#include "app/core/price_texts.h"
#include "app/core/woc_app.h"

#include "foundation/files/path_macros.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace woc {

namespace {

// A product as far as the fake price source needs one. The price texts hold products only as
// handles (const TProductItem*), so the fake stands behind the handles the source gives out.
struct TFakeProduct {
    QByteArray Id;
    // One price per quantity tier, the first for single pieces; an empty list means the product
    // has no known price.
    std::vector<float> Prices;
    // Borrowed pointers to other fixture members, so a product must not be moved once it is listed
    // here.
    std::vector<const TFakeProduct*> Children;
    const TFakeProduct* TopGroup = nullptr;
};

// The cast only relabels the address. The handle must never be read as a real TProductItem; F
// turns it back into the pointer it came from.
const TProductItem* H(const TFakeProduct* product)
{
    return reinterpret_cast<const TProductItem*>(product);
}

const TFakeProduct* F(const TProductItem* product)
{
    return reinterpret_cast<const TFakeProduct*>(product);
}

class FakePriceSource : public IPriceSource {
public:
    bool HasCatalogue() const override { return true; }
    const TProductItem* FindByFullId(const QByteArray& fullId) const override
    {
        // The map orders its keys with case, so a find would miss an id written in another case.
        // The scan compares each id without case instead.
        for (const auto& [id, product] : Products) {
            if (id.compare(fullId, Qt::CaseInsensitive) == 0)
                return H(product);
        }
        return nullptr;
    }
    // The handle is read without a null check, so callers must pass one that this source gave out.
    // A product with no group yields null.
    const TProductItem* GetTopGroup(const TProductItem* product) const override { return H(F(product)->TopGroup); }
    std::vector<const TProductItem*> GetChildList(const TProductItem* product) const override
    {
        std::vector<const TProductItem*> children;
        for (const TFakeProduct* child : F(product)->Children)
            children.push_back(H(child));
        return children;
    }
    std::optional<float> GetQuantityPrice(const TProductItem* handle, int32_t count) override
    {
        const TFakeProduct* product = F(handle);
        // This id throws before its prices are looked at, so a test can tell a failing source from
        // a product that merely has no price.
        if (product->Id == "Raises")
            throw std::runtime_error("no price data");
        if (product->Prices.empty())
            return std::nullopt;
        // The count is multiplied by the first tier's price and the later tiers are ignored: ten
        // of Prints.10 cost 10 * 0.19 = 1.90, not 1.50.
        return product->Prices.front() * float(count);
    }
    TPriceListEntries GetPriceList(const TProductItem* product) override { return GetEffectivePriceList(product); }
    TPriceListEntries GetEffectivePriceList(const TProductItem* handle) override
    {
        const TFakeProduct* product = F(handle);
        TPriceListEntries list;
        // Tier i starts at 1 + 10 * i pieces, so Prints.10 gives {1, 0.19} and {11, 0.15}.
        for (size_t i = 0; i < product->Prices.size(); ++i)
            list.push_back({int32_t(1 + 10 * i), product->Prices[i]});
        return list;
    }
    std::vector<TShippingChargeEntry> GetShippingChargesList() override { return Shipping; }
    double GetBaseFee(int32_t orderKind, const QByteArray& group) override
    {
        // The fee is in hundredths: 199 shows up as 1.99 in the tag expansion test. Another order
        // kind or group costs nothing.
        return orderKind == 1 && group == "Prints" ? 199 : 0;
    }

    std::map<QByteArray, const TFakeProduct*> Products;
    std::vector<TShippingChargeEntry> Shipping;
};

class TextsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The C locale fixes the decimal point, so expectations such as 12.50 do not depend on the
        // machine's settings.
        QLocale::setDefault(QLocale::c());
        // A fatal failure here keeps the test body from running, while TearDown still runs.
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("Data"));
        QDir(m_dir.path()).mkpath(QStringLiteral("Data.de"));
        QString folder;
        RegisterPathMacro(folder, QStringLiteral("{Data}"), m_dir.path() + QStringLiteral("/Data"));
        // Data.de plays the folder of the current language beside the general Data folder.
        RegisterPathMacro(folder, QStringLiteral("{DataLng}"), m_dir.path() + QStringLiteral("/Data.de"));
        ClearLanguageTexts();
        SetPriceTextSettings({});
        m_print.Id = "Prints.10";
        m_print.Prices = {0.19f, 0.15f};
        m_poster.Id = "Posters.A3";
        m_poster.Prices = {9.5f};
        m_group.Id = "Prints";
        m_group.Prices = {};
        // The group has no price of its own, so a price for it can only come from these two
        // children.
        m_group.Children = {&m_print, &m_poster};
        m_print.TopGroup = &m_group;
        m_raises.Id = "Raises";
        m_source.Products = {{"Prints.10", &m_print}, {"Posters.A3", &m_poster}, {"Prints", &m_group},
                             {"Raises", &m_raises}};
        SetPriceSource(&m_source);
    }
    void TearDown() override
    {
        // The source is a fixture member that is destroyed after this call, so the process-wide
        // pointer to it has to go first.
        SetPriceSource(nullptr);
        SetPriceTextSettings({});
        ClearLanguageTexts();
        ClearPathMacros();
        QLocale::setDefault(QLocale::system());
    }
    // Writes a file below the temporary folder, replacing earlier content. The file is closed on
    // return, so a load straight afterwards reads the complete text. A failed open ends only this
    // helper, not the calling test.
    void Write(const QString& relative, const QByteArray& content)
    {
        QFile file(m_dir.path() + u'/' + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    QTemporaryDir m_dir;
    FakePriceSource m_source;
    TFakeProduct m_print, m_poster, m_group, m_raises;
};

// Both folders hold a Greeting from the start, yet the first load takes the general one. The
// second load differs only in that AppRgn.dat now exists. Bye is absent from the language folder
// and keeps its general text.
TEST_F(TextsTest, LanguageVariantIsReadOnlyWithRegionalSettings)
{
    Write("Data/Texts.dat", "<ini><text id=\"Greeting\">Hi</text><text id=\"Bye\">Bye</text></ini>");
    Write("Data.de/Texts.dat", "<ini><text id=\"Greeting\">Hallo</text></ini>");
    LoadLanguageTexts(QStringLiteral("Texts.dat"));
    EXPECT_EQ(GetLanguageText("Greeting"), QStringLiteral("Hi"));

    // The file lists no region at all; its presence is enough to switch the language folder on.
    Write("Data/AppRgn.dat", "<regions/>");
    LoadLanguageTexts(QStringLiteral("Texts.dat"));
    EXPECT_EQ(GetLanguageText("Greeting"), QStringLiteral("Hallo"));
    EXPECT_EQ(GetLanguageText("Bye"), QStringLiteral("Bye"));
    EXPECT_EQ(TranslateText("Bye"), QStringLiteral("Bye"));
    EXPECT_EQ(TranslateText("No such key"), QStringLiteral("No such key"));
}

TEST_F(TextsTest, OverrideWithAValueHidesTheLanguageText)
{
    Write("Data/Texts.dat", "<ini><text id=\"Greeting\">Hi</text></ini>");
    LoadLanguageTexts(QStringLiteral("Texts.dat"));
    // An empty override counts as none, so the loaded text still shows.
    SetTextOverride("Greeting", QString());
    EXPECT_EQ(GetLanguageText("Greeting"), QStringLiteral("Hi"));
    SetTextOverride("Greeting", QStringLiteral("Hey"));
    // The key is written in lower case here, which shows that the lookup ignores case.
    EXPECT_EQ(GetLanguageText("greeting"), QStringLiteral("Hey"));
    EXPECT_EQ(GetLanguageTextA("Greeting"), QByteArray("Hey"));
}

// A caption keeps its own case when the only text for its word is kept for another use in
// another case ("order" is also the order folder's name); a real translation still wins.
TEST_F(TextsTest, ACaptionIsTranslatedUnlessTheTextDiffersOnlyInCase)
{
    Write("Data/Texts.dat", "<ini><text id=\"order\">order</text><text id=\"Save\">Store</text></ini>");
    LoadLanguageTexts(QStringLiteral("Texts.dat"));
    // "Order" finds the text "order", which differs only in case, so the caption stays as written.
    // "Save" finds "Store", a different word, and is replaced.
    for (const auto& [caption, shown] : {std::pair{"Order", "Order"}, std::pair{"order", "order"},
                                         std::pair{"Save", "Store"}, std::pair{"No such key", "No such key"}})
        EXPECT_EQ(TranslateCaption(caption), QString::fromUtf8(shown)) << caption;
}

TEST_F(TextsTest, AMissingTextShowsItsKey)
{
    Write("Data/Texts.dat", "<ini><text id=\"Greeting\">Hi</text></ini>");
    LoadLanguageTexts(QStringLiteral("Texts.dat"));
    EXPECT_EQ(LanguageTextOrKey("Greeting"), QStringLiteral("Hi"));
    // The literal is split before the e because e is a hex digit and would otherwise be read as
    // part of the escape \x9f.
    EXPECT_EQ(LanguageTextOrKey("Gr\xc3\xb6\xc3\x9f""e %s"), QStringLiteral("Gr\u00f6\u00dfe %s")); // the key read as UTF-8
    SetTextOverride("Greeting", QStringLiteral("Hey"));
    EXPECT_EQ(LanguageTextOrKey("Greeting"), QStringLiteral("Hey"));
}

// A tag is replaced by its value and the value is not scanned again, so Nested yields the literal
// text {[lang]Greeting}. An opening brace with no closing one ends the expansion and the rest is
// copied unchanged.
TEST_F(TextsTest, ExpandsTagsOnceFromLeftToRight)
{
    Write("Data/Texts.dat", "<ini><text id=\"Greeting\">Hi</text><text id=\"[Lang]Greeting\">odd key</text>"
                            "<text id=\"Nested\">{[lang]Greeting}</text></ini>");
    LoadLanguageTexts(QStringLiteral("Texts.dat"));
    const QString data = m_dir.path() + QStringLiteral("/Data");
    struct Case {
        QString text;
        // Decides how braces without a bracketed prefix are read. With ttNone they stay as they
        // are, while prefixed tags still expand.
        int tag;
        QString expected;
    };
    const Case cases[] = {
        {"Hello {Greeting}", ttLang, "Hello Hi"},
        {"Hello {Missing}", ttLang, "Hello "},
        {"a {b} c", ttNone, "a {b} c"},
        {"a {b} {[lang]Greeting}", ttNone, "a {b} Hi"},
        {"{Data}\\Templates\\x.html", ttFile, data + "\\Templates\\x.html"},
        {"{[lang]Greeting} and {[price]Prints.10 then {Greeting", ttLang, "Hi and {[price]Prints.10 then {Greeting"},
        {"{[Lang]Greeting}", ttLang, "odd key"},
        {"{[lang]Nested}!", ttNone, "{[lang]Greeting}!"},
        {"{[price]Prints.10:10} / {[price]Prints.10:0} / {[price]Prints.10:x}", ttNone, "1.90 / ??? / ???"},
        {"{[price]Raises:2}{[price]Nope:2}{[price]Posters.A3}", ttNone, "??????9.50"},
        {"{[cheapestPrice]Prints.10}|{[cheapestScaledPrice]Prints.10}|{[cheapestPriceRoot]Prints.10}", ttNone,
         "0.19|0.15|0.19"},
        // No known price reads as every unknown price, never as a price of 0.00.
        {"{[cheapestPrice]Unknown}|{[cheapestPrice]Raises}", ttNone, "???|???"},
        {"{[basefee]Online.Prints}", ttNone, "1.99"},
        {"{}{Greeting}", ttLang, "Hi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ExpandTextTags(c.text, c.tag), c.expected);
    }
    // The byte order mark and the two-byte letter must come through the UTF-8 form unchanged.
    EXPECT_EQ(ExpandTextTagsUtf8("\xEF\xBB\xBF\xC3\xA9 {Greeting}", ttLang), QByteArray("\xEF\xBB\xBF\xC3\xA9 Hi"));
}

// In the settings the text "0" switches prices off, the flag puts the currency in front and the
// last text is appended after the currency form only. That suffix is inserted as plain text, so %s
// and %d in it survive.
TEST_F(TextsTest, FormatPriceFollowsTheSettings)
{
    struct Case {
        const char* name;
        TPriceTextSettings settings;
        bool currency;
        bool html;
        QString expected;
    };
    const QString euro = QStringLiteral("\u20AC");
    const Case cases[] = {
        {"plain", {}, false, false, "12.50"},
        {"currency last", {}, true, false, "12.50 " + euro},
        {"currency first", {"", true, ""}, true, false, euro + "12.50"},
        {"html last", {}, true, true, "12.50&nbsp;&euro;"},
        {"html first", {"", true, ""}, true, true, "&euro;&nbsp;12.50&nbsp;"},
        {"star with percent", {"1", false, "*%s%d%%"}, true, false, "12.50 " + euro + "*%s%d%%"},
        {"star not on plain", {"", false, "*"}, false, false, "12.50"},
        {"prices off", {"0", false, "*"}, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPriceTextSettings(c.settings);
        EXPECT_EQ(FormatPrice(c.currency, c.html, 12.5f), c.expected);
    }
    SetPriceTextSettings({"0", false, {}});
    EXPECT_EQ(ExpandTextTags(QStringLiteral("[{[price]Prints.10}]"), ttNone), QStringLiteral("[]"));
}

// German settings change the point to a comma, but no thousands separator is added.
TEST_F(TextsTest, DecimalSeparatorIsTheLocales)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatPrice(false, false, 1234.5f), QStringLiteral("1234,50"));
}

TEST_F(TextsTest, OrderLumpSumMatchesKindsGroupAndFirstTier)
{
    // An entry holds delivery kind, order kind, group, tier and price. Only tier 0 counts, so the
    // first entry's 2.00 is passed over for 3.95.
    m_source.Shipping = {
        {1, 1, "Prints", 1, 2.0f}, // another discount level
        {1, 1, "Prints", 0, 3.95f},
        {1, 0, "Prints", 0, 5.0f}, // order kind 0
        {2, 2, "Books", 0, 0.0f},
    };
    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {"Online.Postal.x.Prints", "3.95"},
        {"Unknown.Postal.x.Prints", "5.00"},
        {"Offline.PickupStore.x.Books", "0.00"},
        {"Online.DHL.x.Prints", "???"},
        {"Online.Postal", "???"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(FormatOrderLumpSum(c.text), c.expected);
    }
}

TEST_F(TextsTest, CheapestPriceWalksSubProducts)
{
    EXPECT_FLOAT_EQ(GetCheapestPrice(H(&m_group), false), 0.19f);
    EXPECT_FLOAT_EQ(GetCheapestPrice(H(&m_group), true), 0.19f); // children count with their first price
    EXPECT_FLOAT_EQ(GetCheapestPrice(H(&m_print), true), 0.15f);
    // With no price in the list the result is infinity, which a caller must test for before
    // showing it.
    EXPECT_TRUE(std::isinf(GetCheapestPrice(H(&m_raises), true)));
}

TEST(DeliveryDaysTest, FormatsDaysWithSingularForOne)
{
    // Only a count of exactly one takes the singular; zero takes the plural.
    EXPECT_EQ(FormatDays(1, true), QStringLiteral("1 Business day"));
    EXPECT_EQ(FormatDays(0, true), QStringLiteral("0 Business days"));
    EXPECT_EQ(FormatDays(2, false), QStringLiteral("2 Days"));
    EXPECT_EQ(FormatDays(1, false), QStringLiteral("1 Day"));
}

// Converts business days into calendar days from a given moment. From Friday 15:00 one business
// day ends on Monday, 3 calendar days later; from Saturday it ends on Tuesday, also 3.
TEST(DeliveryDaysTest, BusinessDaysSkipTheWeekend)
{
    struct Case {
        const char* name;
        QDateTime now;
        double days;
        int32_t expected;
    };
    const QDate friday(2026, 12, 11);
    const Case cases[] = {
        {"friday afternoon, one day", QDateTime(friday, QTime(15, 0)), 1.0, 3},
        {"wednesday, two days", QDateTime(friday.addDays(-2), QTime(10, 0)), 2.0, 2},
        {"thursday evening, half a day into friday", QDateTime(friday.addDays(-1), QTime(20, 0)), 1.5, 1},
        {"saturday, one day", QDateTime(friday.addDays(1), QTime(9, 0)), 1.0, 3},
        {"friday, none", QDateTime(friday, QTime(9, 0)), 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CalendarDaysForBusinessDays(c.days, c.now), c.expected);
    }
    // The application's clock is the one the one-argument form reads.
    TWOCApp::TOptions options;
    // The clock is handed over before the application is constructed and repeats the first case's
    // moment, so the form without a time must also give 3.
    options.Clock = [friday] { return QDateTime(friday, QTime(15, 0)); };
    TWOCApp app(options);
    EXPECT_EQ(app.Now().date(), friday);
    EXPECT_EQ(CalendarDaysForBusinessDays(1.0), 3);
}

} // namespace
} // namespace woc
