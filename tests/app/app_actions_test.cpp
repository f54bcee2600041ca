/*
 * Drives the application object through its action entry points and watches where each action ends
 * up. A call text is resolved to a number through the action table; the application then either
 * does the work itself, through its services or the URL opener, or hands number and arguments to
 * the callback of the main window. The fixture records these outcomes in three logs: opened
 * addresses, service calls and dispatched actions. The logs only grow, so tests with several steps
 * clear them or compare the whole sequence. Actions meant for the main window need
 * InstallMainWindow first.
 */
#include "app/core/woc_app.h"

#include "app/core/action_table.h"
#include "app/core/app_services.h"
#include "app_services_fake.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/ui/url_opener.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <vector>

namespace woc {
namespace {

using test::TAnsweringPage;
using test::TAskedDialog;
using test::TFakeAppServices;

struct TDispatched {
    int32_t Action;
    QStringList Arguments;
    // Lets whole vectors of dispatched actions be compared, so order and count are checked
    // together with the content.
    bool operator==(const TDispatched& o) const { return Action == o.Action && Arguments == o.Arguments; }
};

// GoogleTest finds this function by its name and argument types and uses it in failure messages;
// action 9 with two arguments prints as "9(topic / two words)".
void PrintTo(const TDispatched& d, std::ostream* os)
{
    *os << d.Action << "(" << d.Arguments.join(QStringLiteral(" / ")).toStdString() << ")";
}

// Leaves the main window callback out of SetUp, because one test needs the state before it is
// installed.
class AppActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The opener is set through a free function and captures this fixture, so TearDown has to
        // replace it before the fixture is gone. It only records the address; no browser is
        // started.
        SetUrlOpener([this](const QUrl& url) {
            opened.push_back(url.toString());
            return true;
        });
        app.Services = &services;
        // Without the table no action name can be resolved.
        app.BuildActionTable();
        // The key is in small letters while the entry holds the id as the catalogue spells it. The
        // second value is the title that appears in the limit messages.
        services.Products["photobooks.a4"] = {"Photobooks.A4", QStringLiteral("Photo book A4"), {}, 3};
    }
    void TearDown() override { SetUrlOpener({}); }

    void InstallMainWindow()
    {
        app.ActionCallback = [this](int32_t action, const QStringList& arguments) {
            // Returning true reports the action as done, and that answer comes back from the
            // Execute calls.
            dispatched.push_back({action, arguments});
            return true;
        };
    }
    void Set(const QByteArray& key, const QByteArray& value) { app.Settings.SetValue(key, value); }

    TWOCApp app;
    TFakeAppServices services;
    std::vector<QString> opened;
    std::vector<TDispatched> dispatched;
};

TEST_F(AppActionsTest, NumbersForTheMainWindowFailBeforeItInstalledItsDispatcher)
{
    // The name is known and the text is well formed; the call fails only because there is no
    // callback to receive the action.
    EXPECT_FALSE(app.ExecuteActionText(QStringLiteral("Help(topic)")));
    EXPECT_FALSE(app.ExecuteAction(kActOrderMain, QString()));
    InstallMainWindow();
    EXPECT_TRUE(app.ExecuteActionText(QStringLiteral("help( topic ; |two words| )")));
    EXPECT_TRUE(app.ExecuteActionText(QStringLiteral("XMLInfo")));
    EXPECT_TRUE(app.ExecuteActionText(QStringLiteral("ShowAppTour")));
    // Names are found in any case, blanks around the arguments go, and the quoted argument keeps
    // its inner blank. A text without brackets arrives with no arguments.
    EXPECT_EQ(dispatched, (std::vector<TDispatched>{{9, {"topic", "two words"}}, {2, {}}, {40, {}}}));
}

TEST_F(AppActionsTest, ByteCallTextsAreMarkedUtf8OrAnsi)
{
    InstallMainWindow();
    // Marked UTF-8 (as pages and links carry it), then the same name in the ANSI code page.
    EXPECT_TRUE(app.ExecuteActionTextA("\xEF\xBB\xBFOpenPhotoProduct(|/home/me/\xC3\x9C" "bersicht.ppd|)"));
    // 0xDC is the ANSI byte for the letter that takes the two bytes C3 9C in UTF-8. The literal is
    // split because the following "b" and "e" are hexadecimal digits and would be read as part of
    // the escape.
    EXPECT_TRUE(app.ExecuteActionTextA("OpenPhotoProduct(|/home/me/\xDC" "bersicht.ppd|)"));
    // After the mark is removed nothing is left, and an empty text is no action.
    EXPECT_FALSE(app.ExecuteActionTextA("\xEF\xBB\xBF"));
    const QString name = QStringLiteral("/home/me/\u00DCbersicht.ppd");
    EXPECT_EQ(dispatched, (std::vector<TDispatched>{{68, {name}}, {68, {name}}}));
}

TEST_F(AppActionsTest, OwnNumbersAreNotHandedOn)
{
    InstallMainWindow();
    Set("websiteurl", "https://www.example.com/");
    Set("kandrosaurl", "https://album.example.com/");
    struct Case {
        const char* text;
        std::vector<QString> opened;
        std::vector<QByteArray> calls;
    };
    // The last row counts as handled although nothing observable happens with these fakes: no
    // address, no service call, no dispatch.
    const Case cases[] = {
        {"OpenWebsiteInBrowser", {"https://www.example.com/"}, {}},
        {"OpenKandrosaInBrowser()", {"https://album.example.com/"}, {}},
        {"Organizing", {}, {"StartOrganizing"}},
        {"UpdateApplication", {}, {"StartUpdate 0"}},
        {"ProductsDatViewer", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        opened.clear();
        services.Calls.clear();
        EXPECT_TRUE(app.ExecuteActionText(QString::fromLatin1(c.text)));
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(services.Calls, c.calls);
    }
    // The number takes the same way as the name. The log was empty after the last row, so exactly
    // one address is expected.
    EXPECT_TRUE(app.ExecuteAction(kActWebsite, QString()));
    EXPECT_EQ(opened, (std::vector<QString>{"https://www.example.com/"}));
    // Checked once for the whole test: none of these actions may reach the main window, even
    // though its callback is installed.
    EXPECT_TRUE(dispatched.empty());
}

TEST_F(AppActionsTest, AddressesNearTheStartOpenThroughTheCheckedHelperOnly)
{
    InstallMainWindow();
    struct Case {
        const char* text;
        bool opens;
    };
    // An address must have its "://" near the start and also be accepted by the opening helper, so
    // "file" fails although its position is right. Mail links have no "://" and are recognised by
    // their scheme, in any case, but need a recipient.
    const Case cases[] = {
        {"http://www.example.com/prices", true},     // "://" at 5
        {"https://www.example.com/prices", true},    // at 6
        {"abcdef://www.example.com", false},         // at 7: ignored
        {"file:///home/me/.bashrc", false},          // at 5, but refused
        {"vnc://host", false},                       // custom scheme: refused
        {"mailto:service@lab.example", true},        // a page's mail link: the mail program
        {"MAILTO:service@lab.example", true},
        {"mailto:", false},                          // no recipient: refused
        {"NoSuchAction(x)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        opened.clear();
        // False even when the address was opened: the result tells whether an action ran, so only
        // the log shows that an address was accepted.
        EXPECT_FALSE(app.ExecuteActionText(QString::fromLatin1(c.text)));
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
    }
    EXPECT_TRUE(dispatched.empty());
}

TEST_F(AppActionsTest, PricesFollowThePriceListMode)
{
    InstallMainWindow();
    // Set for all rows, but only mode 4 may open it.
    Set("pricelist_url", "https://www.example.com/prices.html");
    const TDispatched toMainWindow{11, {}};
    // The static price list is an ordinary Browse call, number 2, with a fixed page as its
    // argument.
    const TDispatched staticPage{2, {"{Data}\\Details.xnf"}};
    struct Case {
        uint8_t mode;
        const char* dynamicSetting; // show_dynamic_pricelist, nullptr: absent
        std::vector<TDispatched> dispatched;
        bool opens;
    };
    // The setting decides in the modes 255 and 7: "false" or "0" leads to the static page, while
    // in mode 255 an absent value or "1" leads to the main window. The modes 0 and 2 go to the
    // main window in spite of "false". Mode 1 does nothing and still counts as handled.
    const Case cases[] = {
        {255, nullptr, {toMainWindow}, false},
        {255, "1", {toMainWindow}, false},
        {255, "false", {staticPage}, false},
        {7, "0", {staticPage}, false},
        {0, "false", {toMainWindow}, false},
        {2, "false", {toMainWindow}, false},
        {1, nullptr, {}, false},
        {3, nullptr, {staticPage}, false},
        {4, nullptr, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " " << (c.dynamicSetting ? c.dynamicSetting : "-"));
        dispatched.clear();
        opened.clear();
        app.PricelistMode = c.mode;
        // An empty value stands for the absent setting and also removes what the row before has
        // set.
        app.Settings.SetValue("show_dynamic_pricelist", c.dynamicSetting ? QByteArray(c.dynamicSetting) : QByteArray());
        EXPECT_TRUE(app.ExecuteActionText(QStringLiteral("Prices")));
        EXPECT_EQ(dispatched, c.dispatched);
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
    }
}

TEST_F(AppActionsTest, TheCartPageMoveStopsWhenTheCurrentPageAnswersOne)
{
    InstallMainWindow();
    TAnsweringPage page(QStringLiteral("FramePhotoBook"));
    app.CurrentPage = &page;
    // An answer of 1 means that the page stops the move to the cart.
    page.Answers[kGoToCartQueryMessage] = 1;
    // A move stopped by the page still counts as handled; only the empty dispatch log shows that
    // it did not take place.
    EXPECT_TRUE(app.ExecuteActionText(QStringLiteral("OrderMain")));
    EXPECT_TRUE(dispatched.empty());
    // Has to hold before the first entry is read below.
    ASSERT_EQ(page.Asked.size(), 1u);
    EXPECT_EQ(page.Asked[0].first, kGoToCartQueryMessage);

    page.Asked.clear();
    // The page would still answer 1, so these two calls can only succeed if their arguments keep
    // the question from being asked.
    EXPECT_TRUE(app.ExecuteActionText(QStringLiteral("OrderMain(SuppressJumpToCartMsg)")));
    EXPECT_TRUE(app.ExecuteAction(kActOrderMain, QStringLiteral("NoCartRefreshDueToUpdate")));
    EXPECT_TRUE(page.Asked.empty());

    // With 0 the page is asked and lets the move pass.
    page.Answers[kGoToCartQueryMessage] = 0;
    EXPECT_TRUE(app.ExecuteActionText(QStringLiteral("OrderMain")));
    EXPECT_EQ(page.Asked.size(), 1u);
    // The log was not cleared, so it holds the two unasked moves first and the permitted one last.
    EXPECT_EQ(dispatched, (std::vector<TDispatched>{{12, {"SuppressJumpToCartMsg"}},
                                                     {12, {"NoCartRefreshDueToUpdate"}},
                                                     {12, {}}}));
}

TEST_F(AppActionsTest, TermsAndServiceOpenTheirAddressOrFallBack)
{
    InstallMainWindow();
    struct Case {
        int32_t action;
        const char* key;
        const char* value;
        std::vector<QString> opened;
        std::vector<TDispatched> dispatched;
    };
    // For the terms, a link is opened directly, a help topic becomes action 9 with the topic as
    // its argument, and with neither setting the main window gets action 28. The service
    // description has no topic row: its address is opened, or action 47 is handed on.
    const Case cases[] = {
        {kActSellingTerms, "terms_link", "https://www.example.com/terms", {"https://www.example.com/terms"}, {}},
        {kActSellingTerms, "terms_help_topic", "terms_of_sale", {}, {{9, {"terms_of_sale"}}}},
        {kActSellingTerms, nullptr, nullptr, {}, {{28, {}}}},
        {kActServiceDescription, "service_description", "https://www.example.com/service",
         {"https://www.example.com/service"}, {}},
        {kActServiceDescription, nullptr, nullptr, {}, {{47, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.action << " " << (c.key ? c.key : "-"));
        // Removes the key of the row before, which could otherwise decide this one.
        app.Settings.Clear();
        opened.clear();
        dispatched.clear();
        // A null key marks the rows that run with no setting at all.
        if (c.key)
            Set(c.key, c.value);
        EXPECT_TRUE(app.ExecuteAction(c.action, QString()));
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(dispatched, c.dispatched);
    }
}

TEST_F(AppActionsTest, PriceUpdateRunsOnlyWithAConnection)
{
    TAnsweringPage mainWindow(QStringLiteral("MainForm"));
    // This window receives the message that the settings have changed, so it can be checked apart
    // from the dispatched actions.
    app.MainWindowHandle = &mainWindow;
    services.Online = false;
    // Without a connection the action still counts as handled, but it ends after the connection
    // check: no update starts and the window hears nothing.
    EXPECT_TRUE(app.ExecuteActionText(QStringLiteral("UpdatePrices")));
    EXPECT_EQ(services.Calls, (std::vector<QByteArray>{"CheckInternetConnection"}));
    EXPECT_TRUE(mainWindow.Asked.empty());

    services.Calls.clear();
    services.Online = true;
    EXPECT_TRUE(app.ExecuteActionText(QStringLiteral("UpdatePrices")));
    // The order matters: the connection is checked before the update is started.
    EXPECT_EQ(services.Calls, (std::vector<QByteArray>{"CheckInternetConnection", "StartPriceListUpdate"}));
    ASSERT_EQ(mainWindow.Asked.size(), 1u);
    EXPECT_EQ(mainWindow.Asked[0].first, kSettingsChangedMessage);
}

TEST_F(AppActionsTest, IncludingABookStoresItThenGoesToTheCartWithoutAsking)
{
    InstallMainWindow();
    TAnsweringPage page(QStringLiteral("FramePhotoBook"));
    // This answer would stop an ordinary move to the cart. The test passes only because the action
    // adds the argument that suppresses the question.
    page.Answers[kGoToCartQueryMessage] = 1;
    app.CurrentPage = &page;
    EXPECT_TRUE(app.ExecuteActionText(QStringLiteral("IncludePhotobook")));
    EXPECT_EQ(services.Calls, (std::vector<QByteArray>{"StoreEditedPhotobook"}));
    EXPECT_TRUE(page.Asked.empty());
    EXPECT_EQ(dispatched, (std::vector<TDispatched>{{12, {"SuppressJumpToCartMsg"}}}));
}

TEST_F(AppActionsTest, NewBooksRespectTheGroupLimitAndThePage)
{
    InstallMainWindow();
    std::vector<TAskedDialog> asked;
    // Every dialog is recorded in "asked" instead of being shown, so an empty list means that the
    // user saw no message.
    test::InstallScriptedDialogs(app, asked, {1});
    TAnsweringPage page(QStringLiteral("FrameOverview"));
    app.CurrentPage = &page;

    // Below the default limit of 99: the product becomes the active one and the editor opens.
    services.GroupQuantity = 98;
    EXPECT_TRUE(app.ExecuteActionText(QStringLiteral("NewPhotobook(photobooks.a4)")));
    EXPECT_EQ(services.Calls, (std::vector<QByteArray>{"CheckCartCompatibility photobooks.a4",
                                                        "NewActiveProduct photobooks.a4"}));
    // The request for a new book reaches the main window as action 7, after the product was made
    // the active one.
    EXPECT_EQ(dispatched, (std::vector<TDispatched>{{7, {}}}));
    EXPECT_TRUE(asked.empty());

    // At the limit: the message, and nothing else.
    dispatched.clear();
    services.Calls.clear();
    // The limit is reached, not exceeded: with 99 pieces already there, the next one would be the
    // hundredth.
    services.GroupQuantity = 99;
    EXPECT_FALSE(app.ExecuteActionText(QStringLiteral("NewPhotobook(photobooks.a4)")));
    ASSERT_EQ(asked.size(), 1u);
    // The blank at the end belongs to the text and is part of the comparison.
    EXPECT_EQ(asked[0].Text, QStringLiteral("With Photo book A4 you can order a maximum of 99 pieces. "));
    EXPECT_EQ(asked[0].Params.Kind, mkInformation);
    EXPECT_EQ(asked[0].Params.Width, 275);
    EXPECT_EQ(asked[0].Params.Height, 300);
    EXPECT_EQ(asked[0].Params.Buttons, (std::vector<TAppMsgDlgBtn>{TAppMsgDlgBtn::bOK}));
    EXPECT_TRUE(dispatched.empty());

    // A lower limit from the settings counts as well.
    asked.clear();
    Set("max_products_count", "5");
    services.GroupQuantity = 5;
    // Opening by product id has to respect the limit just like creating a book by name.
    EXPECT_FALSE(app.ExecuteAction(kActOpenPhotobook, QStringLiteral("photobooks.a4")));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text, QStringLiteral("With Photo book A4 you can order a maximum of 5 pieces. "));

    // A page that refuses to be left refuses without a message of its own.
    asked.clear();
    services.GroupQuantity = 0;
    // For this message an answer of 1 means that the page may not be left.
    page.Answers[kCanLeavePageMessage] = 1;
    EXPECT_FALSE(app.ExecuteActionText(QStringLiteral("NewPhotobook(photobooks.a4)")));
    EXPECT_TRUE(asked.empty());
    // Guards the access to the last entry in the next check.
    ASSERT_FALSE(page.Asked.empty());
    EXPECT_EQ(page.Asked.back(), (std::pair<int, intptr_t>{kCanLeavePageMessage, 0}));

    // Unknown products and refused cart checks are refused silently.
    EXPECT_FALSE(app.ExecuteActionText(QStringLiteral("NewPhotobook(nothing.here)")));
    services.CartCompatible = false;
    // Takes back the refusal of the page, so that the failure below can only come from the cart
    // check.
    page.Answers.clear();
    EXPECT_FALSE(app.ExecuteActionText(QStringLiteral("NewPhotobook(photobooks.a4)")));
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(dispatched.empty());
}

TEST_F(AppActionsTest, OpeningAnExistingBookFileNeedsNoProduct)
{
    InstallMainWindow();
    QTemporaryDir dir;
    // The semicolon in the name would split the argument, so the call texts below put the path
    // between bars.
    const QString file = dir.filePath(QStringLiteral("my;book.pbf"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // An empty file is enough, since only its existence makes a difference here; the missing one
    // is refused.
    out.close();
    EXPECT_TRUE(app.ExecuteActionText(QStringLiteral("OpenPhotobook(|%1|)").arg(file)));
    EXPECT_FALSE(app.ExecuteActionText(QStringLiteral("OpenPhotobook(|%1|)").arg(dir.filePath("missing.pbf"))));
    // A file is handed on as action 6 with its whole path, whereas a product id leads to action 7.
    EXPECT_EQ(dispatched, (std::vector<TDispatched>{{6, {file}}}));
}

TEST_F(AppActionsTest, APageWithoutNameMayAlwaysBeLeft)
{
    // No page is set yet, so there is nobody to ask.
    EXPECT_TRUE(app.CanLeavePage(1));
    TAnsweringPage page(QString{});
    // Set from the start, so the first answer below shows that an unnamed page is not even asked.
    page.Answers[kCanLeavePageMessage] = 1;
    app.CurrentPage = &page;
    EXPECT_TRUE(app.CanLeavePage(1));
    EXPECT_TRUE(page.Asked.empty());
    // The name alone makes the difference: the same page with the same answer is now asked and
    // refuses.
    page.setObjectName(QStringLiteral("FrameSetupPrints"));
    EXPECT_FALSE(app.CanLeavePage(1));
    // The value given to CanLeavePage arrives with the message unchanged.
    EXPECT_EQ(page.Asked, (std::vector<std::pair<int, intptr_t>>{{kCanLeavePageMessage, 1}}));
}

TEST_F(AppActionsTest, CallTextsNormalizeToTheirCanonicalForm)
{
    struct Case {
        const char* text;
        bool staticPrices;
        const char* normalized;
    };
    // Browse without an argument gets the overview page, and so do the other names of action 2.
    // Slashes are turned only in texts that could be resolved: "Unknown(a/b)" and the unclosed
    // "Browse(x" come back exactly as they were.
    const Case cases[] = {
        {"Browse()", false, "Browse({Data}\\Overview.xnf)"},
        {"XMLInfo()", false, "Browse({Data}\\Overview.xnf)"},
        {"ImportXNF", false, "Browse({Data}\\Overview.xnf)"},
        {"Browse({Data}/Overview.xnf)", false, "Browse({Data}\\Overview.xnf)"},
        {"browse( {Data}/Shop.xnf )", false, "Browse({Data}\\Shop.xnf)"},
        {"Prices", false, "Prices()"},
        {"Prices", true, "Browse({Data}\\Details.xnf)"},
        {"OrderMain", false, "OrderMain()"},
        {"Unknown(a/b)", false, "Unknown(a/b)"},
        {"Browse(x", false, "Browse(x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Decides whether "Prices" stays as it is or is replaced by the static page.
        services.StaticPriceListPage = c.staticPrices;
        EXPECT_EQ(app.NormalizeActionText(QString::fromLatin1(c.text)), QString::fromLatin1(c.normalized));
    }
    // Without a table nothing is known.
    app.ActionTable.reset();
    EXPECT_EQ(app.NormalizeActionText(QStringLiteral("Browse()")), QStringLiteral("Browse()"));
    QString text = QStringLiteral("x");
    // Fails for want of a table and empties the output, as it does for an unknown number.
    EXPECT_FALSE(app.ComposeActionText(12, QString(), text));
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(AppActionsTest, HtmlLinksRunTheirFourActions)
{
    InstallMainWindow();
    Set("kandrosaurl", "https://album.example.com/");
    struct Case {
        const char* link;
        bool handled;
        std::vector<TDispatched> dispatched;
        size_t opened;
    };
    // The part before the colon names the action, without regard to case or outer blanks. Only the
    // help link passes on what follows: "ShowHelp: orders" gives the topic "orders", while ": xyz"
    // after "terms" is dropped. A complete web address is not handled here.
    const Case cases[] = {
        {"terms", true, {{28, {}}}, 0},
        {" terms : xyz ", true, {{28, {}}}, 0},
        {"Service", true, {{47, {}}}, 0},
        {"ShowHelp: orders", true, {{9, {"orders"}}}, 0},
        {"showhelp", true, {{9, {}}}, 0},
        {"KANDROSA", true, {}, 1},
        {"privacy", false, {}, 0},
        {"", false, {}, 0},
        {"https://www.example.com", false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        dispatched.clear();
        opened.clear();
        // False marks a link that is none of the four; nothing may be dispatched or opened for it.
        EXPECT_EQ(app.HandleHtmlLink(QByteArray(c.link)), c.handled);
        EXPECT_EQ(dispatched, c.dispatched);
        EXPECT_EQ(opened.size(), c.opened);
    }
}

TEST_F(AppActionsTest, ReturnAfterAddingAProductFollowsTheLastGroup)
{
    InstallMainWindow();
    services.Products["prints"] = {"Prints", QStringLiteral("Prints"), {}, 1};
    // The third value is the page of the group, which is used as the argument of the Browse
    // action.
    services.Products["calendars"] = {"Calendars", QStringLiteral("Calendars"), QStringLiteral("{Data}\\Cal.xnf"), 2};
    services.Products["gifts"] = {"Gifts", QStringLiteral("Gifts"), {}, 2};
    struct Case {
        const char* lastGroup;
        const char* alwaysOverview;
        std::vector<TDispatched> dispatched;
    };
    // The group decides where to return: "Prints" gives action 4 with its id, "Calendars" browses
    // to its page, and "Gifts", which has no page, stays where it is. An unknown group browses
    // without an argument, and the setting forces the same even for "Prints".
    const Case cases[] = {
        {"Prints", nullptr, {{4, {"Prints"}}}},
        {"calendars", nullptr, {{2, {"{Data}\\Cal.xnf"}}}},
        {"Gifts", nullptr, {}},
        {"Unknown", nullptr, {{2, {}}}},
        {"Prints", "true", {{2, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastGroup);
        dispatched.clear();
        services.LastGroup = c.lastGroup;
        // Written for every row, because the empty value clears the "true" of another row.
        app.Settings.SetValue("frame_order_add_product_always_return_to_overview",
                              c.alwaysOverview ? QByteArray(c.alwaysOverview) : QByteArray());
        app.ReturnAfterAddProduct();
        EXPECT_EQ(dispatched, c.dispatched);
    }
}

TEST_F(AppActionsTest, ProductQueriesOfThePageViewers)
{
    EXPECT_TRUE(app.IsCatalogueLoaded());
    // The spelling differs from the stored id, so this also shows that case is ignored.
    EXPECT_TRUE(app.IsKnownProduct(QStringLiteral("PhotoBooks.A4")));
    EXPECT_FALSE(app.IsKnownProduct(QStringLiteral("PhotoBooks.A5")));
    services.CatalogueLoaded = false;
    EXPECT_FALSE(app.IsCatalogueLoaded());
    // The fake still holds the product; it is unknown only because the catalogue counts as not
    // loaded.
    EXPECT_FALSE(app.IsKnownProduct(QStringLiteral("PhotoBooks.A4")));
    // The queries have to answer false without services instead of using the null pointer.
    app.Services = nullptr;
    EXPECT_FALSE(app.IsCatalogueLoaded());
    EXPECT_FALSE(app.CanAddProductById("photobooks.a4"));
}

TEST_F(AppActionsTest, EntryPointsThatRunAnAction)
{
    InstallMainWindow();
    services.ImageViewNumber = 3;
    // The pointer is only compared and handed on; reading through it would be wrong.
    auto* item = reinterpret_cast<TCartItemData*>(&services); // any address stands for an item
    app.OpenPhotobookFile(QStringLiteral("/home/me/book.pbf"), true);
    app.EditCartItem(item, false);
    app.ShowImageRotationWizard();
    app.ShowPrintsWizard(2);
    app.StartDeviceImport();
    // The item is not the one being edited, so nothing is dispatched. After EditedItem is set
    // below, the same call runs the cart action.
    EXPECT_FALSE(app.NoCartRefreshDueToUpdate(item));
    services.EditedItem = item;
    EXPECT_TRUE(app.NoCartRefreshDueToUpdate(item));
    // The flag of each call shows in the log: true for the file gives "new", false for the cart
    // item gives "old".
    EXPECT_EQ(services.Calls, (std::vector<QByteArray>{"SetActiveProductFile /home/me/book.pbf new",
                                                        "MakeActiveProduct old"}));
    // Both ways of opening a book end in action 7 without arguments, since the active product
    // already says what to edit. The rotation wizard passes the image view number of the services,
    // here 3. The last entry comes from the second refresh call alone.
    EXPECT_EQ(dispatched, (std::vector<TDispatched>{{7, {}},
                                                     {7, {}},
                                                     {70, {"3"}},
                                                     {73, {"2"}},
                                                     {43, {}},
                                                     {12, {"NoCartRefreshDueToUpdate"}}}));
}

// Picture views as the preview sees them.
class TFakeThumbView : public QObject, public IThumbViewItems {
public:
    // The preview prefers this one and falls back to the focused file when it is empty.
    QString SelectedItemFile() const override { return Selected; }
    QString FocusedItemFile() const override { return Focused; }
    QString Selected;
    QString Focused;
};

// Derives from QObject as well, because the preview is given a plain QObject and has to find the
// selection interface on it.
class TFakeImageView : public QObject, public IImageViewSelection {
public:
    QString FirstSelectedFileImage() const override { return File; }
    QString File;
};

TEST_F(AppActionsTest, PicturePreviewOpensUpdatesAndClosesThroughTheMainWindow)
{
    InstallMainWindow();
    TFakeThumbView thumbs;
    // Contains a bar, a semicolon and a blank, the three characters that would break the argument
    // list if the name were not quoted.
    thumbs.Focused = QStringLiteral("/home/me/a|b;c d.jpg");

    // Nothing happens before the preview was shown, also when forced.
    app.UpdatePicturePreview(&thumbs, true);
    app.HidePicturePreview();
    EXPECT_TRUE(dispatched.empty());

    // A focused item without selection is previewed; the file name comes back whole.
    app.ShowPicturePreview(&thumbs, true);
    EXPECT_TRUE(app.PicturePreviewShown);
    // Now both names are set, and the selected one has to win over the focused one.
    thumbs.Selected = QStringLiteral("/home/me/selected.jpg");
    app.UpdatePicturePreview(&thumbs, true);
    TFakeImageView images;
    images.File = QStringLiteral("/home/me/image.png");
    app.UpdatePicturePreview(&images, true);
    // Offers neither interface, so there is no picture and the update must not be dispatched.
    QObject plain;
    app.UpdatePicturePreview(&plain, true);
    app.HidePicturePreview();
    EXPECT_FALSE(app.PicturePreviewShown);
    // Action 37 opens the preview, 39 updates it and 38 closes it. Only two updates appear
    // although three were requested, because the plain object had no picture.
    EXPECT_EQ(dispatched, (std::vector<TDispatched>{{37, {"/home/me/a|b;c d.jpg", "200", "200"}},
                                                     {39, {"/home/me/selected.jpg", "200", "200"}},
                                                     {39, {"/home/me/image.png", "200", "200"}},
                                                     {38, {}}}));

    // Without force the registry switch decides; it is still set as shown without a picture.
    dispatched.clear();
    app.ShowPicturePreview(&plain, false);
    // The shown state is kept apart from the dispatching, so it is set even when there was nothing
    // to show.
    EXPECT_TRUE(app.PicturePreviewShown);
    app.UpdatePicturePreview(&thumbs, false); // no registry configuration: no preview
    EXPECT_TRUE(dispatched.empty());
}

} // namespace
} // namespace woc
