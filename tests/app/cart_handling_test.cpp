// The save questions and cart commands with scripted answers: when a question is asked at all,
// what each answer does, the setting that answers "don't save", deleting a cart with and without
// its files, a failing command raising error 206, closing while order files are made and after a
// CD order ended; products that may or may not join the cart; product files opened by kind.
#include "app/cart/cart_commands.h"
#include "app/catalogue/active_product.h"
#include "app/core/language_texts.h"
#include "app/core/reg_configuration.h"
#include "app/main/app_services_impl.h"
#include "app/main/cart_services.h"
#include "app/order/cart_handling.h"
#include "foundation/files/registry.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"
#include "order_app_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <utility>

#include <gtest/gtest.h>

namespace woc {
namespace {

// The save dialog gives nothing: a save answer fails.
class TCancellingChooser : public ICartFileChooser {
public:
    // Both answers are false and leave the file name argument untouched, as a dialog closed by the
    // customer would.
    bool ChooseOpenFile(const QString&, const QString&, QString&) override { return false; }
    bool ChooseSaveFile(const QString&, const QString&, QString&) override { return false; }
};

// The save dialog names one file.
class TNamingChooser : public ICartFileChooser {
public:
    explicit TNamingChooser(QString fileName) : m_fileName(std::move(fileName)) {}
    bool ChooseOpenFile(const QString&, const QString&, QString&) override { return false; }
    // True stands for a confirmed dialog. Opening is still refused, so a test that uses this class
    // can get a name through the save path alone.
    bool ChooseSaveFile(const QString&, const QString&, QString& fileName) override
    {
        fileName = m_fileName;
        return true;
    }

private:
    QString m_fileName;
};

// The current page: records the cart messages it gets.
class TRecordingPage : public QWidget {
public:
    // Kept in order of arrival, so a test can check that the deleting message comes before the
    // deleted one.
    std::vector<int> Messages;
    bool event(QEvent* e) override
    {
        // A matching message is recorded and consumed by returning true; other events go on to
        // QWidget, which the page still needs for its normal work.
        for (int message : {kCartDeletingMessage, kCartDeletedMessage})
            if (AsWOCMessage(e, message)) {
                Messages.push_back(message);
                return true;
            }
        return QWidget::event(e);
    }
};

// Runs TCartHandling against a test application whose dialogs are answered from a queue. Asked
// collects the dialogs shown, Answers holds the replies still to be given, and Actions collects
// the editor actions run. Tests with a table of rows mostly call Reset at the start of a row,
// because the cart, the queue and the settings are shared by the rows of one test.
class CartHandlingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ClearLanguageTexts();
        // The default chooser cancels, so answering "Save" fails unless a test installs another
        // chooser first.
        SetCartFileChooser(std::make_shared<TCancellingChooser>());
        m_app = std::make_unique<test::TOrderTestApp>();
        App().CurrentPage = &m_page;
        // An action is recorded as its number, a blank and its arguments joined by a bar: action 2
        // with "Start" becomes "2 Start". Without arguments the blank remains, which is why a test
        // below expects "7 " with a trailing blank. Returning true reports the action as done.
        App().ActionCallback = [this](int32_t action, const QStringList& arguments) {
            Actions << QString::number(action) + QLatin1Char(' ') + arguments.join(QLatin1Char('|'));
            return true;
        };
    }
    void TearDown() override
    {
        // The page is a member of the fixture, so the application lets go of it before it is
        // destroyed. The chooser is set through a free function and would otherwise stay installed
        // for later tests.
        App().CurrentPage = nullptr;
        m_app.reset();
        SetCartFileChooser(nullptr);
    }
    TWOCApp& App() { return m_app->App; }
    // A new handling object is made for each call, so whatever has to last between two calls must
    // live in the application, not in the handler.
    TCartHandling Handling() { return TCartHandling(App()); }
    TCart& Cart() { return m_app->Cart(); }
    std::vector<test::TAskedDialog>& Asked() { return m_app->Asked; }
    // Replaces the queue, so answers left over from an earlier step cannot reach the next
    // question.
    void Answer(std::initializer_list<int> answers) { m_app->Answers.assign(answers); }
    void Reset(bool modified, int items)
    {
        Cart().Clear();
        for (int i = 0; i < items; ++i)
            m_app->AddItem("Prints.10", 1, 0.2f);
        // Set after the items are added, so the value asked for stands whatever adding did to the
        // flag. The setting is put back to "0" below, since a row may have switched it on.
        App().CartModified = modified;
        Asked().clear();
        m_app->Answers.clear();
        App().Settings.SetValue("default_save_cart_question_to_no", "0");
    }
    // A cart file with its picture folder.
    QString WriteCartFile()
    {
        // The picture folder is named after the cart file without its extension, plus "-files":
        // Holiday.psc goes with Holiday-files. The deletion tests rely on this pairing.
        const QString file = m_dir.filePath(QStringLiteral("Holiday.psc"));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("<cart/>");
        out.close();
        QDir().mkpath(m_dir.filePath(QStringLiteral("Holiday-files")));
        QFile picture(m_dir.filePath(QStringLiteral("Holiday-files/p1.jpg")));
        EXPECT_TRUE(picture.open(QIODevice::WriteOnly));
        picture.write("jpeg");
        return file;
    }

    QTemporaryDir m_dir;
    TRecordingPage m_page;
    std::unique_ptr<test::TOrderTestApp> m_app;
    QStringList Actions;
};

TEST_F(CartHandlingTest, TheSaveQuestionIsAskedOnlyForAModifiedCartOfCatalogueProducts)
{
    // Expected is what QuerySaveCart returns: true lets the caller go on and give up the cart,
    // false stops it. Questions counts the save question alone, and Buttons is the number of
    // choices it offers.
    struct TCase {
        const char* Name;
        bool Modified;
        int Items;
        bool ForeignItemsOnly;
        bool DefaultNo;
        bool AfterOrder;
        std::vector<int> Answers;
        bool Expected;
        size_t Questions;
        size_t Buttons;
    };
    // The first three rows give different reasons for not asking: no change, no items, and no item
    // the catalogue still knows. An answer of 0 means the dialog was closed and must count as a
    // refusal, or closing it would lose the cart. After an order there are two buttons instead of
    // three, as cancelling is no longer offered.
    const std::vector<TCase> cases = {
        {"unmodified", false, 1, false, false, false, {}, true, 0, 0},
        {"empty", true, 0, false, false, false, {}, true, 0, 0},
        {"items of products the catalogue no longer lists", true, 0, true, false, false, {}, true, 0, 0},
        {"don't save", true, 2, false, false, false, {kMrDontSave}, true, 1, 3},
        {"cancel", true, 2, false, false, false, {kMrCancel}, false, 1, 3},
        {"save, and the save dialog is cancelled", true, 2, false, false, false, {kMrSave}, false, 1, 3},
        {"closed without an answer counts as cancel", true, 2, false, false, false, {0}, false, 1, 3},
        {"after an order: save or don't save only", true, 1, false, false, true, {kMrDontSave}, true, 1, 2},
        {"the setting answers don't save", true, 2, false, true, false, {}, true, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset(c.Modified, c.Items);
        if (c.ForeignItemsOnly) {
            // The item gets its ids by hand because there is no catalogue product to pass to
            // SetProduct. Its row starts with zero items, so the cart holds nothing but this one.
            auto item = std::make_unique<TCartItemData>();
            item->ProductFullId = "Posters.A2";
            item->OrderSequenceKey = "Posters";
            Cart().AddItem(item, false);
        }
        App().Settings.SetValue("default_save_cart_question_to_no", c.DefaultNo ? "1" : "0");
        m_app->Answers.assign(c.Answers.begin(), c.Answers.end());
        EXPECT_EQ(Handling().QuerySaveCart(c.AfterOrder), c.Expected);
        // A lower bound is enough here; it guards the access to the first dialog below. The exact
        // number is checked by text, so that a further dialog, should a failed save show one, is
        // not taken for the save question.
        ASSERT_EQ(Asked().size() >= c.Questions, true);
        const size_t questions = std::count_if(Asked().begin(), Asked().end(), [](const test::TAskedDialog& d) {
            return d.Text.contains(QStringLiteral("Changes have not been saved"))
                   || d.Text.contains(QStringLiteral("Changes made to the shopping cart"));
        });
        EXPECT_EQ(questions, c.Questions);
        if (c.Questions > 0) {
            EXPECT_EQ(Asked()[0].Params.Buttons.size(), c.Buttons);
            EXPECT_EQ(Asked()[0].Params.Kind, mkConfirmation);
            // The warning that the cart will be deleted belongs to the question after an order and
            // must not appear in the ordinary one.
            EXPECT_EQ(Asked()[0].Text.contains(QStringLiteral("will now be deleted")), c.AfterOrder);
        }
    }
}

TEST_F(CartHandlingTest, ClosingWaitsForOrderFilesAndAsksNormallyAfterACDOrderEnded)
{
    struct TCase {
        const char* Name;
        bool Modified;
        bool DefaultNo;
        std::vector<int> Answers;
        bool Expected;
        size_t Questions;
    };
    // The same answers as for QuerySaveCart, but here the total number of dialogs has to match, so
    // closing may not show anything besides the save question.
    const std::vector<TCase> cases = {
        {"unmodified", false, false, {}, true, 0},
        {"don't save: nothing temporary to keep", true, false, {kMrDontSave}, true, 1},
        {"cancel", true, false, {kMrCancel}, false, 1},
        {"save fails", true, false, {kMrSave}, false, 1},
        {"the setting answers don't save", true, true, {}, true, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset(c.Modified, 2);
        App().Settings.SetValue("default_save_cart_question_to_no", c.DefaultNo ? "1" : "0");
        m_app->Answers.assign(c.Answers.begin(), c.Answers.end());
        EXPECT_EQ(Handling().QueryCloseCart(), c.Expected);
        EXPECT_EQ(Asked().size(), c.Questions);
    }

    Reset(true, 1);
    // While order files are being made, closing is refused at once and without a question,
    // although the cart is modified. No answer is scripted for this call. CDOrderEnded lifts the
    // block, after which the usual question decides.
    m_app->Workflow->OrderFilesMade = true; // a CD order is being written
    EXPECT_FALSE(Handling().QueryCloseCart());
    EXPECT_TRUE(Asked().empty());
    m_app->Workflow->CDOrderEnded();
    Answer({kMrDontSave});
    EXPECT_TRUE(Handling().QueryCloseCart());
    EXPECT_EQ(Asked().size(), 1u);
}

TEST_F(CartHandlingTest, NewCartAndDiscardEmptyTheCartAndForgetItsFile)
{
    // Cancelling must leave the cart as it was, so both items are still counted before the command
    // is tried again with another answer.
    Reset(true, 2);
    Cart().FileName = QStringLiteral("/nowhere/Old.psc");
    Answer({kMrCancel});
    EXPECT_FALSE(Handling().CartHandling(1));
    EXPECT_EQ(Cart().Count(), 2);

    // The file name has to go along with the items; otherwise a later save of the new cart could
    // be aimed at the old file.
    Answer({kMrDontSave});
    EXPECT_TRUE(Handling().CartHandling(1));
    EXPECT_TRUE(Cart().IsEmpty());
    EXPECT_TRUE(Cart().FileName.isEmpty());
    EXPECT_FALSE(App().CartModified);

    // Command 5 discards the cart together with its file and picture folder. No answer is scripted
    // for it, in contrast to command 4 in the next test, which asks before it deletes.
    Reset(true, 1);
    const QString file = WriteCartFile();
    Cart().FileName = file;
    EXPECT_TRUE(Handling().CartHandling(5));
    EXPECT_TRUE(Cart().IsEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("Holiday-files"))));
    EXPECT_FALSE(App().CartModified);

    // Save never counts as a change of the cart.
    Reset(true, 1);
    // Command 3 is the save. Its false result says that nothing was written, and the cart must
    // stay marked as modified so that the customer is asked again later.
    EXPECT_FALSE(Handling().CartHandling(3));
    EXPECT_TRUE(App().CartModified); // the save dialog was cancelled
}

TEST_F(CartHandlingTest, DeletingAsksTwiceAndNoKeepsTheFiles)
{
    // Expected is the result of the command, Emptied the state of the cart and FilesKept the state
    // on disk. They are separate because answering yes and then no empties the cart, returns true
    // and still leaves the files.
    struct TCase {
        const char* Name;
        int Items;
        bool WithFile;
        std::vector<int> Answers;
        bool Expected;
        bool Emptied;
        bool FilesKept;
        size_t Questions;
    };
    // The first question is about the cart, the second about its files. The second needs a file
    // name: the last row has none and ends after one question. With an empty cart the command
    // returns false before it asks.
    const std::vector<TCase> cases = {
        {"an empty cart: nothing to delete", 0, true, {}, false, false, true, 0},
        {"no", 2, true, {kMrNo}, false, false, true, 1},
        {"yes, then keep the files", 2, true, {kMrYes, kMrNo}, true, true, true, 2},
        {"yes, then delete the files", 2, true, {kMrYes, kMrYes}, true, true, false, 2},
        {"yes, a cart without file", 2, false, {kMrYes}, true, true, true, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset(true, c.Items);
        // Written anew for each row, because the row that deletes the files would leave nothing
        // for the next. In the row without a file name the file exists all the same, which shows
        // that the command does not touch a file the cart does not name.
        const QString file = WriteCartFile();
        Cart().FileName = c.WithFile ? file : QString();
        m_page.Messages.clear();
        m_app->Answers.assign(c.Answers.begin(), c.Answers.end());
        EXPECT_EQ(Handling().CartHandling(4), c.Expected);
        EXPECT_EQ(Asked().size(), c.Questions);
        // The empty cart of the first row is still empty although the command did nothing, hence
        // the second condition.
        EXPECT_EQ(Cart().IsEmpty(), c.Emptied || c.Items == 0);
        EXPECT_EQ(QFileInfo::exists(file), c.FilesKept);
        EXPECT_EQ(QFileInfo::exists(m_dir.filePath(QStringLiteral("Holiday-files/p1.jpg"))), c.FilesKept);
        if (c.Questions == 2) {
            // The second question has to name the file, so that the customer can see what would be
            // deleted from the disk.
            EXPECT_TRUE(Asked()[1].Text.contains(file));
        }
        if (c.Expected) {
            EXPECT_TRUE(Cart().FileName.isEmpty());
            EXPECT_FALSE(App().CartModified);
            // The page hears of the deletion before and after it, in this order. When the command
            // is refused it must hear nothing, or it would react to a deletion that does not
            // happen.
            EXPECT_EQ(m_page.Messages, (std::vector<int>{kCartDeletingMessage, kCartDeletedMessage}));
        } else {
            EXPECT_TRUE(m_page.Messages.empty());
        }
    }
}

TEST_F(CartHandlingTest, AFailingCommandRaisesErrorTwoHundredSixWithTheCause)
{
    // Taking the cart away is the simplest way to make a command fail. The last error is cleared
    // as well, so the check after the catch block cannot be met by an older error.
    App().Cart.reset();
    ClearLastWOCError();
    try {
        Handling().CartHandling(5);
        FAIL() << "no exception";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorCartHandling);
        // The message begins with the general text for the code and carries the cause after it, so
        // both the kind of failure and its reason reach the reader.
        EXPECT_TRUE(e.WideMessage().startsWith(Utf8ToWide(GetErrorCodeText(kErrorCartHandling))));
        EXPECT_TRUE(e.WideMessage().contains(QStringLiteral("no cart")));
    }
    // The error is also recorded globally with the tag of the place that raised it, for callers
    // that see no exception.
    EXPECT_EQ(GetLastWOCError().Code, kErrorCartHandling);
    EXPECT_EQ(GetLastWOCError().SourceTag, QByteArray("WOC_Class_2_0.TWOCApp.CartHandling"));
}

TEST_F(CartHandlingTest, AProductJoinsTheCartOnlyWhenTheProtocolAndTheCustomerAgree)
{
    // Marked says whether the item already in the cart was marked for removal. Message is what the
    // scripted order protocol answers about the new product; an empty text means no objection.
    struct TCase {
        const char* Name;
        QByteArray Message;
        bool Suppress;
        std::vector<int> Answers;
        bool Expected;
        bool Marked;
        size_t Buttons;
    };
    // An answer of 0 means go on here, unlike in the save question, where it counts as cancel.
    // Going on marks the old items for removal but does not take them out yet. Cancelling, or a
    // save that fails, leaves them unmarked and refuses the product. With the setting on, the save
    // button is missing and two choices remain.
    const std::vector<TCase> cases = {
        {"the protocol has nothing to say", "", false, {}, true, false, 0},
        {"next: the cart goes", "Prints cannot go with books.", false, {0}, true, true, 3},
        {"cancel", "Prints cannot go with books.", false, {kMrCancel}, false, false, 3},
        {"save, and saving fails", "Prints cannot go with books.", false, {kMrSave}, false, false, 3},
        {"without the save choice", "Prints cannot go with books.", true, {kMrCancel}, false, false, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset(true, 1);
        // The setting name is a key and must be written with exactly this spelling.
        App().Settings.SetValue("surpress_savecart_incompability", c.Suppress ? "1" : "0");
        m_app->Orders->CompatibilityMessage = c.Message;
        m_app->Answers.assign(c.Answers.begin(), c.Answers.end());
        EXPECT_EQ(Handling().CanAddProduct("Books.A4"), c.Expected);
        EXPECT_EQ(Cart().GetItem(0)->IsMarkedForRemoval(), c.Marked);
        // With the setting on, the protocol is also handed a preset message; with it off, that
        // text must be empty.
        EXPECT_EQ(m_app->Orders->PresetMessageSeen.isEmpty(), !c.Suppress);
        if (c.Buttons > 0) {
            ASSERT_EQ(Asked().size(), 1u);
            EXPECT_EQ(Asked()[0].Params.Buttons.size(), c.Buttons);
            EXPECT_EQ(Asked()[0].Params.Kind, mkWarning);
        }
    }
    // An id the catalogue does not hold is no reason to refuse.
    m_app->Orders->CompatibilityMessage = "never asked";
    // The last row left its dialog in the list, and the check below needs an empty one. The
    // non-empty message set above would lead to a question if the protocol were asked about the
    // unknown id.
    Asked().clear();
    EXPECT_TRUE(Handling().CanAddProduct("Posters.A2"));
    EXPECT_TRUE(Asked().empty());
}

TEST_F(CartHandlingTest, ProductFilesOpenInTheEditorTheirKindNeeds)
{
    // For each row either Action or Message is set, the other being empty: a file is opened in an
    // editor, or the customer is told why not.
    struct TCase {
        const char* Name;
        QByteArray Content;
        QString Action;  // the editor action run
        QString Message; // what the customer is told
    };
    // The kind comes from the content, since each row is written under the same file name. A photo
    // book root is enough to open the book editor even without a product definition, while a
    // designed product needs a product it can be assigned to.
    const std::vector<TCase> cases = {
        {"a book's product definition", R"(<pbf><product_def product_id="Books.A4"/></pbf>)", "7 ", {}},
        // The product file command names no product for this one: the file went there.
        {"a designed product without definition", R"(<multi_page_def/>)", {},
         "The article, for which this collage has been placed, cannot be found. The collage could not be loaded."},
        {"a photo book without definition", R"(<photobook_def/>)", "7 ", {}},
        {"an unknown product", R"(<pbf><product_def product_id="Posters.A2"/></pbf>)", {},
         "Format 'Posters.A2' invalid or incompatible with argument"},
        {"nothing the program knows", R"(<notes/>)", {}, "The photo product file is not valid and could not be loaded."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = m_dir.filePath(QStringLiteral("product.ppd"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.Content);
        out.close();
        Actions.clear();
        Asked().clear();
        Handling().OpenPhotoProductFile(file);
        // Joining with a semicolon also checks the count: a second action would show up as
        // additional text.
        EXPECT_EQ(Actions.join(QLatin1Char(';')), c.Action);
        if (c.Message.isEmpty()) {
            EXPECT_TRUE(Asked().empty());
        } else {
            ASSERT_EQ(Asked().size(), 1u);
            EXPECT_EQ(Asked()[0].Text, c.Message);
            EXPECT_EQ(Asked()[0].Params.Kind, mkError);
        }
    }
}

TEST_F(CartHandlingTest, UpsellingAndTheEndOfAnOrder)
{
    App().RegConfig.reset();
    EXPECT_TRUE(Handling().ShowUpselling()); // no configuration: off

    Reset(true, 1);
    App().Settings.SetValue("EmptyCartAfterOrder", "1");
    Answer({kMrCancel});
    // A cancelled save question stops the step after the order completely: the cart keeps its item
    // and the start action is not run.
    EXPECT_FALSE(Handling().AfterOrderCompleted(QStringLiteral("Start")));
    EXPECT_EQ(Cart().Count(), 1);
    EXPECT_TRUE(Actions.isEmpty());

    Answer({kMrDontSave});
    EXPECT_TRUE(Handling().AfterOrderCompleted(QStringLiteral("Start")));
    EXPECT_TRUE(Cart().IsEmpty());
    // A single entry proves that the cancelled call before it added nothing.
    EXPECT_EQ(Actions, QStringList{QStringLiteral("2 Start")});
}

// The cart an order leaves (the lab keeps it) and a cart read whole from the file it came by are
// no changes the customer could lose: opening another cart asks nothing about them.
TEST_F(CartHandlingTest, ACartJustOrderedOrReadFromItsFileCountsAsUnchanged)
{
    // With the setting at "0" the cart survives the order, and both items are still there. The
    // modified flag must be cleared nevertheless, which the silent QuerySaveCart confirms.
    Reset(true, 2);
    App().Settings.SetValue("EmptyCartAfterOrder", "0");
    EXPECT_TRUE(Handling().AfterOrderCompleted(QStringLiteral("Start")));
    EXPECT_EQ(Cart().Count(), 2);
    EXPECT_FALSE(App().CartModified);
    EXPECT_TRUE(Handling().QuerySaveCart(false));
    EXPECT_TRUE(Asked().empty());

    TCart saved(nullptr, 1, 0, false);
    saved.FileName = m_dir.filePath(QStringLiteral("Saved.psc"));
    auto item = std::make_unique<TCartItemData>();
    item->SetProduct(m_app->Find("Cards.Folded"));
    saved.AddItem(item, false);
    // Save reports success by a value that is not negative. The file is needed as real input for
    // LoadCart, so the test stops here if it was not written.
    ASSERT_GE(saved.Save(true, csfWrite, -1), 0);
    // Set on purpose before loading, so that the cleared flag afterwards can be put down to
    // LoadCart.
    App().CartModified = true;
    EXPECT_TRUE(Handling().LoadCart(saved.FileName));
    EXPECT_EQ(Cart().Count(), 1);
    EXPECT_FALSE(App().CartModified);

    // A file that cannot be read leaves a cart that is not as saved.
    Asked().clear();
    EXPECT_FALSE(Handling().LoadCart(m_dir.filePath(QStringLiteral("missing.psc"))));
    EXPECT_TRUE(App().CartModified);
}

// The customer closes the program and saves the cart ("Save" on the closing question): the
// next start shows it again. A cart changed after its save, an empty one, or one without a file
// of its own is not brought back; nor is a file gone since.
TEST_F(CartHandlingTest, ACartKeptInAFileAtTheEndComesBackAtTheNextStart)
{
    // Redirects the registry into the temporary folder before the configuration is created, so the
    // test does not depend on settings kept on the machine.
    SetRegistryFileNameForTests(m_dir.filePath(QStringLiteral("registry.ini")));
    App().RegConfig = std::make_unique<TRegConfiguration>("Software\\DemoLab\\PhotoOrder\\", "", "");
    TCart saved(nullptr, 1, 0, false);
    saved.FileName = m_dir.filePath(QStringLiteral("Kept.psc"));
    for (int quantity : {3, 8}) {
        auto item = std::make_unique<TCartItemData>();
        item->SetProduct(m_app->Find("Cards.Folded"));
        // Set after SetProduct, which raises a smaller quantity to the product's minimum count;
        // the other way round, 3 and 8 might not survive. Their sum, 11, is the total expected
        // when the cart comes back.
        item->Quantity = quantity;
        saved.AddItem(item, false);
    }
    ASSERT_GE(saved.Save(true, csfWrite, -1), 0);
    struct Case {
        const char* name;
        bool modified;
        bool withFile;
        bool savedOnClosing; // the closing question answered "Save", the file named
        bool back;
    };
    const Case cases[] = {
        {"saved, unchanged", false, true, false, true},
        {"changed, saved when closing", true, true, true, true},
        {"changed since its save", true, true, false, false},
        {"never saved", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Handling().LoadCart(saved.FileName));
        if (!c.withFile)
            Cart().FileName.clear();
        // Loading has just cleared the flag, so the row's own value is put in afterwards.
        App().CartModified = c.modified;
        if (c.savedOnClosing) {
            SetCartFileChooser(std::make_shared<TNamingChooser>(saved.FileName));
            // Two answers are needed because the chosen file exists: "Save" for the closing
            // question, then yes to replacing it. The naming chooser is installed for this one
            // step and the cancelling one put back.
            Answer({kMrSave, kMrYes}); // the file is there: replaced
            EXPECT_TRUE(Handling().QueryCloseCart());
            SetCartFileChooser(std::make_shared<TCancellingChooser>());
        }
        // Called after the closing question, since a save made there turns a changed cart into one
        // that can be brought back. The third row skips that save, stays modified and is therefore
        // not remembered.
        Handling().RememberCartAtEnd();
        // The next start: an empty cart.
        Cart().Clear();
        Cart().FileName.clear();
        EXPECT_EQ(Handling().RestoreCartOfLastRun(), c.back);
        EXPECT_EQ(Cart().GetTotalQuantity(), c.back ? 11 : 0);
        EXPECT_EQ(Cart().FileName, c.back ? saved.FileName : QString());
        // The flag matters only for a cart that was restored; for the other rows its value is left
        // open.
        EXPECT_FALSE(App().CartModified && c.back);
    }
    // The file went away: an empty cart, nothing asked.
    ASSERT_TRUE(Handling().LoadCart(saved.FileName));
    App().CartModified = false;
    Handling().RememberCartAtEnd();
    Cart().Clear();
    // Removed after the cart was remembered, so it is the restoring that has to notice the missing
    // file, and it must do so without a dialog.
    ASSERT_TRUE(QFile::remove(saved.FileName));
    Asked().clear();
    EXPECT_FALSE(Handling().RestoreCartOfLastRun());
    EXPECT_TRUE(Asked().empty());
    // The configuration goes before the registry name is reset, so it does not outlast the file it
    // was set up with.
    App().RegConfig.reset();
    SetRegistryFileNameForTests({});
}

} // namespace
} // namespace woc

namespace woc {
namespace {

TEST_F(CartHandlingTest, TheInstalledHooksReachTheCartHandlingAndTheOrderTotal)
{
    TAppServices services(App());
    // Connects the service hooks with the cart handling; the calls through services below work
    // only between this line and the uninstalling.
    InstallCartServices(App(), services);
    Reset(true, 2);
    Answer({kMrDontSave});
    EXPECT_TRUE(services.CartHandling(1)); // a new cart
    EXPECT_TRUE(Cart().IsEmpty());

    // Ten prints at 1.00 plus 5.00 for postal delivery make the total of 15 that is held against
    // the limit. With a limit of 12 it is refused with one dialog, with 20 it passes.
    m_app->AddItem("Prints.10", 10, 1.0f);
    Cart().SequenceCount = 1;
    m_app->Order().OnlineOrder = true;
    m_app->Order().DeliveryType = dtPostalDelivery;
    m_app->Order().ShippingChargesList = {test::ShippingEntry(5.0f)};
    App().Settings.SetValue("hard_order_value_limitation", "12");
    Asked().clear();
    EXPECT_FALSE(App().CheckOrderValueLimits()); // 15 is above 12
    EXPECT_EQ(Asked().size(), 1u);
    App().Settings.SetValue("hard_order_value_limitation", "20");
    EXPECT_TRUE(App().CheckOrderValueLimits());
    // No charges for the delivery: the total cannot be had and does not pass.
    m_app->Order().DeliveryType = dtDHL;
    EXPECT_FALSE(App().CheckOrderValueLimits());

    // The connection check is the order workflow's, whose host reaches the server.
    struct TReachableHost : test::TQuietHost {
        bool ConnectTest(const QByteArray&) override { return true; }
    } reachable;
    // The original workflow is kept so it can be put back: the one made here lives on the stack
    // and must not stay in the application after the test ends.
    TOrderWorkflow* quiet = App().OrderWorkflow;
    TOrderWorkflow online(App(), reachable);
    App().OrderWorkflow = &online;
    EXPECT_TRUE(services.CheckInternetConnection(true));
    // Without a workflow there is nobody to ask, and the answer has to be no instead of a crash.
    App().OrderWorkflow = nullptr;
    EXPECT_FALSE(services.CheckInternetConnection(true));
    App().OrderWorkflow = quiet;

    UninstallCartServices(App(), services);
    EXPECT_FALSE(services.CartHandling(1));
    // The reachable workflow is put in again, so the false result can come only from the removed
    // hook and not from a missing workflow.
    App().OrderWorkflow = &online;
    EXPECT_FALSE(services.CheckInternetConnection(true));
    App().OrderWorkflow = quiet;
}

} // namespace
} // namespace woc

namespace woc {
namespace {

TEST_F(CartHandlingTest, AGroupIsSelectedForOrderingWhenTheCartAcceptsIt)
{
    Reset(false, 1);
    // The product chosen for ordering is global state; it is cleared first, so that the null check
    // after the refusal means something, and again at the end for later tests.
    SetProductOrderInfo(nullptr);
    TProductItem* product = nullptr;
    m_app->Orders->CompatibilityMessage = "Prints cannot go with books.";
    Answer({kMrCancel});
    EXPECT_FALSE(Handling().SelectProductByFullId("Books.A4", product));
    EXPECT_EQ(GetProductOrderInfo().Product, nullptr);

    m_app->Orders->CompatibilityMessage.clear();
    EXPECT_TRUE(Handling().SelectProductByFullId("Books.A4", product));
    EXPECT_EQ(product, m_app->Find("Books.A4"));
    // Two results come back from one call: the argument receives the product itself, while its
    // group, Books, becomes the one selected for ordering.
    EXPECT_EQ(GetProductOrderInfo().Product, m_app->Find("Books"));
    EXPECT_FALSE(Handling().SelectProductByFullId("Posters.A2", product));
    // For an unknown id the argument is set to null, although it still held the book from the call
    // before. Callers can rely on it after a failure.
    EXPECT_EQ(product, nullptr);
    SetProductOrderInfo(nullptr);
}

} // namespace
} // namespace woc
