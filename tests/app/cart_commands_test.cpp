// The cart's menu, its load and save commands with scripted file dialogs and answers, and the
// maintenance after catalogue updates and for fixed items.
#include "app/cart/base_cart.h"
#include "app/cart/cart.h"
#include "app/cart/cart_commands.h"
#include "app/cart/cart_item_data.h"
#include "app/cart/managed_cart_items.h"
#include "app/cart/photo_book_ref_item.h"
#include "app/cart/product_file_modules.h"
#include "app/core/language_texts.h"
#include "cart_file_support.h"
#include "common/test_util.h"
#include "foundation/messages/progress.h"
#include "foundation/ui/unicode_menus.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/pages/page_def.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

namespace woc {
namespace {

// Answers the file dialogs from a list; an empty entry cancels.
class TScriptedChooser : public ICartFileChooser {
public:
    // Used up from the front, one entry for each dialog, so a test lists its answers in the order
    // the dialogs will come up. Once the list runs out, further dialogs act as cancelled.
    std::deque<QString> Files;
    // Gets one entry for each dialog opened, cancelled ones included. Tests therefore read an
    // empty list as proof that no dialog was shown.
    QStringList Filters;
    // Open and save draw on the same list, and the second argument is ignored.
    bool ChooseOpenFile(const QString& filter, const QString&, QString& fileName) override
    {
        return Next(filter, fileName);
    }
    bool ChooseSaveFile(const QString& filter, const QString&, QString& fileName) override
    {
        return Next(filter, fileName);
    }

private:
    // The filter is recorded before the list is looked at, so a cancelled dialog still leaves its
    // trace. With no entries left, fileName keeps the caller's value; an empty entry overwrites it
    // and then returns false.
    bool Next(const QString& filter, QString& fileName)
    {
        Filters << filter;
        // front() on an empty deque is undefined, so this check has to come first.
        if (Files.empty())
            return false;
        fileName = Files.front();
        Files.pop_front();
        return !fileName.isEmpty();
    }
};

// Records the cart messages the main window gets.
class TCartWindow : public QObject {
public:
    // Holds the WParam of each message in order of arrival. In the tests below, 1 follows an
    // emptied cart and 2 follows a load or a catalogue refresh.
    std::vector<intptr_t> Params;
    // Overriding event() catches the message whether it was sent or posted. Other events must go
    // on to QObject, which handles its own housekeeping such as deferred deletion.
    bool event(QEvent* e) override
    {
        if (TWOCMessage* message = AsWOCMessage(e, kPageRefreshMessage)) {
            Params.push_back(message->WParam);
            return true;
        }
        return QObject::event(e);
    }
};

// Records the product files the prints module and the product panel were given, and the
// progress shown and closed meanwhile.
class TDocumentEditors : public QObject, public IPrintsDocumentEditor, public IProductPanelDocumentEditor {
public:
    // Entries read "module:full product id:file name". The folder is dropped, so expected values
    // do not depend on the temporary directory.
    QStringList Calls;
    // The LParam of each progress message apart from the updates, in order. A load that fails
    // leaves {5, kAppProgressHide}, one handed to an editor leaves just 5.
    std::vector<intptr_t> ProgressKinds;
    // The document is owned by the parameter and destroyed on return; what remains is the text
    // that Record keeps.
    void EditPrintProductDocument(TProductItem* product, const QString& fileName,
                                  std::unique_ptr<TMultiPageDef> document) override
    {
        Record("prints", product, fileName, *document);
    }
    void OpenProductDocument(TProductItem* product, const QString& fileName,
                             std::unique_ptr<TMultiPageDef> document) override
    {
        Record("panel", product, fileName, *document);
    }
    bool event(QEvent* e) override
    {
        if (TWOCMessage* message = AsWOCMessage(e, kAppProgressMessage)) {
            if (message->LParam != kAppProgressUpdate) // the bar moving while the file loads
                ProgressKinds.push_back(message->LParam);
            // Updates are swallowed here too: they count as handled although they are not
            // recorded.
            return true;
        }
        return QObject::event(e);
    }

private:
    // Shared by both editor interfaces, so Calls shows across the two in which order the files
    // were handed over. The product is dereferenced and must not be null.
    void Record(const char* module, TProductItem* product, const QString& fileName, const TMultiPageDef& document)
    {
        // The document comes with the photo properties of its product.
        EXPECT_NE(document.PhotoProductProperties, nullptr);
        Calls << QString::fromLatin1(module) + u':' + QString::fromUtf8(product->GetFullId()) + u':' +
                     QFileInfo(fileName).fileName();
    }
};

// A fixed item that may be ordered with anything.
class TAlwaysFixedItem : public TFixedManagedCartItemData {
public:
    QByteArray GetClassName() const override { return "TAlwaysFixedTestItem"; }
    // With the condition always met, selection alone decides whether ReevaluateFixedItems puts the
    // item into the cart.
    bool CheckOrderCondition(const std::vector<TCartItemData*>&) override { return true; }
};

// Gives each test its own directory, application, chooser, window and empty cart. Several hooks
// are global (chooser, named receiver, file handler, disk space, cart handling), so SetUp installs
// what all tests share and TearDown clears them all, including those that single tests set.
class CartCommandsTest : public ::testing::Test {
protected:
    // The application must exist before the cart, which is stored in it. The chooser is set and
    // the window registered before any test code can open a dialog or cause a message.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_app = std::make_unique<test::TCartTestApp>();
        m_chooser = std::make_shared<TScriptedChooser>();
        SetCartFileChooser(m_chooser);
        SetNamedReceiver(kMainWindowReceiverName, &m_window);
        m_app->App.Cart = MakeCart();
    }
    // Clearing here rather than at the end of a test also covers a test left early by a failed
    // ASSERT. The window is a member of the fixture, so its registration must go before it does.
    // The cart is reset while the application that holds it still exists.
    void TearDown() override
    {
        SetNamedReceiver(kMainWindowReceiverName, nullptr);
        SetCartFileChooser(nullptr);
        SetAlternativeFileHandler({}, {});
        SetDiskFreeBytesSource({});
        SetCartHandlingHandler({});
        m_app->App.Cart.reset();
    }
    // The pointer is released from its unique_ptr because TOwnedPtr takes a raw pointer together
    // with the function that deletes it.
    static TOwnedPtr<TCart> MakeCart()
    {
        return TOwnedPtr<TCart>(std::make_unique<TCart>(nullptr, 1, 0, false).release(), [](TCart* c) { delete c; });
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Creates the parent folders as needed, so a name may contain a subfolder, and replaces the
    // content of an existing file. A failed ASSERT leaves this helper but not the calling test.
    void Write(const QString& name, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(Path(name)).absolutePath());
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Takes a full id such as "Prints.10". The returned pointer does not own the item; it is meant
    // for use while the cart still holds it.
    TCartItemData* AddItem(TCart& cart, const QByteArray& productId)
    {
        std::unique_ptr<TCartItemData> item = std::make_unique<TCartItemData>();
        item->SetProduct(m_app->Find(productId));
        // Taken before AddItem, which gets the unique_ptr by reference and may leave it empty.
        TCartItemData* raw = item.get();
        cart.AddItem(item, false);
        return raw;
    }

    // Writing the same name again replaces the book, which is how a test changes a file behind an
    // existing reference. With 0 pages the loop is skipped and the book is saved without any. The
    // path is returned even if saving failed, as EXPECT does not stop the test.
    QString WriteBook(const QString& name, const QByteArray& productId, int pages)
    {
        TPhotoBookDef book;
        book.ProductId = productId;
        for (int i = 0; i < pages; ++i) {
            auto page = std::make_unique<TPageDef>(&book);
            page->SetHSize(200);
            page->SetVSize(100);
            book.InsertPage(std::move(page), -1);
        }
        const QString file = Path(name);
        EXPECT_TRUE(book.SaveTo(file, TSaveParams(), false));
        return file;
    }

    // Declared first and so destroyed last: the files stay on disk until the application and the
    // window are gone.
    QTemporaryDir m_dir;
    test::TPagesInstalled m_pages;
    std::unique_ptr<test::TCartTestApp> m_app;
    // Shared with the global chooser hook, so a test can refill Files or read Filters between two
    // commands.
    std::shared_ptr<TScriptedChooser> m_chooser;
    TCartWindow m_window;
};

// Items are triggered directly, without showing the menu, and the window's record tells which of
// them led to a message.
TEST_F(CartCommandsTest, TheMenuIsMadeOnceAndTellsTheMainWindowAboutLoadsAndRealEmptying)
{
    TCart& cart = *m_app->App.Cart;
    QMenu* menu = cart.GetCartMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(cart.GetCartMenu(), menu);
    QStringList items;
    for (const QAction* item : menu->actions())
        items << item->objectName() + u'=' + item->text();
    // Compares object name and text together, so the order of the items, their names and their
    // captions are all fixed by one check.
    EXPECT_EQ(items, QStringList({QStringLiteral("MenuItemLoadCart=Load..."), QStringLiteral("MenuItemSaveCart=Save..."),
                                  QStringLiteral("MenuItemEmptyCart=Empty...")}));
    EXPECT_EQ(cart.CartMenuModule()->CartMenu->MenuAnimation, maBottomToTop);
    // The items follow their actions.
    cart.CartMenuModule()->ActionSaveCart->setEnabled(false);
    EXPECT_FALSE(cart.CartMenuModule()->MenuItemSaveCart->isEnabled());
    cart.CartMenuModule()->ActionSaveCart->setEnabled(true);

    bool emptied = false;
    // The lambda captures emptied by reference, so changing the variable later changes the answer
    // without setting the handler again. It agrees to mode 4 alone; for any other mode it returns
    // false.
    SetCartHandlingHandler([&](int32_t mode) { return mode == 4 && emptied; });
    cart.CartMenuModule()->MenuItemEmptyCart->trigger();
    // The handler returned false, so the cart was not emptied and no message may go out.
    EXPECT_TRUE(m_window.Params.empty());
    emptied = true;
    cart.CartMenuModule()->MenuItemEmptyCart->trigger();
    // No file is scripted, so the dialog counts as cancelled, yet the load still reports its 2
    // after the 1 from emptying.
    cart.CartMenuModule()->MenuItemLoadCart->trigger();
    EXPECT_EQ(m_window.Params, (std::vector<intptr_t>{1, 2}));
}

// Two loads run through the menu action: a cancelled one, then one of a cart saved with a single
// item. Both must add a 2 to the window's record.
TEST_F(CartCommandsTest, LoadingFromTheMenuReplacesTheCartAndAlwaysTellsTheMainWindow)
{
    TCart* old = m_app->App.Cart.get();
    // Called for its effect: the menu module used in the following lines is reached after the menu
    // has been requested.
    old->GetCartMenu();
    m_chooser->Files = {QString()}; // cancelled
    old->CartMenuModule()->ActionLoadCart->trigger();
    EXPECT_EQ(m_app->App.Cart.get(), old);
    EXPECT_EQ(m_window.Params, (std::vector<intptr_t>{2}));

    TCart saved(nullptr, 1, 0, false);
    saved.FileName = Path(QStringLiteral("Saved.psc"));
    AddItem(saved, "Cards.Folded");
    // Save reports success with a result of zero or more. The load below needs the file, hence
    // ASSERT.
    ASSERT_GE(saved.Save(true, csfWrite, -1), 0);
    m_chooser->Files = {saved.FileName};
    // The old pointer is still valid here because the cancelled load kept the cart. After this
    // line it must not be used again.
    old->CartMenuModule()->ActionLoadCart->trigger();
    // No event loop runs in the test, so deletions put off with deleteLater are carried out by
    // hand before the new cart is examined.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(m_app->App.Cart.get(), nullptr);
    // The count identifies the loaded cart: the old one was empty, the saved one holds one item.
    // Comparing addresses would prove less, since a new object may get the address of a freed one.
    EXPECT_EQ(m_app->App.Cart->Count(), 1);
    EXPECT_EQ(m_window.Params, (std::vector<intptr_t>{2, 2}));
}

// Both ways out keep the same cart object but differ in their result: cancelling gives false,
// handing the file to the alternative handler gives true. A true result therefore does not mean
// that the cart was replaced.
TEST_F(CartCommandsTest, CancelledOrAlternativeOpenLeavesTheCart)
{
    TCart* old = m_app->App.Cart.get();
    AddItem(*old, "Prints.10");
    m_chooser->Files = {QString()};
    EXPECT_FALSE(LoadCartWithDialog(m_app->App.Cart, QString()));
    EXPECT_EQ(m_app->App.Cart.get(), old);
    EXPECT_EQ(old->Count(), 1);

    QStringList handed;
    SetAlternativeFileHandler([&](const QString& file) { handed << file; }, "pbf");
    // The extension is registered as "pbf" and chosen as "PBF", so the match must ignore case. The
    // file is never written: the handler gets the name without the file having to exist.
    m_chooser->Files = {Path(QStringLiteral("Holiday.PBF"))};
    EXPECT_TRUE(LoadCartWithDialog(m_app->App.Cart, QString()));
    EXPECT_EQ(handed, QStringList{Path(QStringLiteral("Holiday.PBF"))});
    EXPECT_EQ(m_app->App.Cart.get(), old);
    // The registered extension also has to show up in the dialog's filter, next to the one for
    // carts.
    EXPECT_TRUE(m_chooser->Filters.last().contains(QStringLiteral("*.psc *.pbf")));
}

TEST_F(CartCommandsTest, AMissingFileFailsToLoadAndAGivenNameIsNoDialogChoice)
{
    const QString missing = Path(QStringLiteral("missing.psc"));
    EXPECT_FALSE(LoadCartWithDialog(m_app->App.Cart, missing));
    ASSERT_FALSE(m_app->Asked.empty());
    // The file is named; nothing is offered for a file that is not there.
    EXPECT_TRUE(m_app->Asked.back().Shown().startsWith(QStringLiteral("The cart \"%1\" could not be loaded (").arg(missing)))
        << m_app->Asked.back().Shown().toStdString();
    EXPECT_FALSE(m_app->Asked.back().Shown().contains(QStringLiteral("Keep a copy")));
    // A name passed by the caller replaces the dialog, so the chooser was not asked even after the
    // load failed.
    EXPECT_TRUE(m_chooser->Filters.isEmpty());
}

// A damaged cart file: the customer reads which file and what is wrong with it, and may keep a
// copy of it aside; the file itself is never changed.
TEST_F(CartCommandsTest, ADamagedCartNamesItsFileAndItsFaultAndMayBeKeptAside)
{
    const QByteArray damaged("<?xml version=\"1.0\"?><cart><item product=\"Prints.10\"");
    // No has to come before Yes. Both rounds use the same file name, and a copy left by Yes would
    // make the check that No creates none fail.
    for (const int answer : {kMrNo, kMrYes}) {
        SCOPED_TRACE(answer);
        // A name the box could take for markup: the customer still reads it, and the question.
        const QString file = Path(QStringLiteral("<Damaged> & Co.psc"));
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(damaged);
        }
        m_app->Asked.clear();
        m_app->Answers = {answer};
        EXPECT_FALSE(LoadCartWithDialog(m_app->App.Cart, file));
        ASSERT_EQ(m_app->Asked.size(), 1u);
        const QString text = m_app->Asked.front().Shown();
        EXPECT_TRUE(text.startsWith(QStringLiteral("The cart \"%1\" could not be loaded (").arg(file))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Keep a copy of the damaged file as \"<Damaged> & Co.psc.damaged\"?")))
            << text.toStdString();
        // The line and what is wrong there; the reader's class and source names are for the log.
        EXPECT_TRUE(text.contains(QStringLiteral("(Line 1, column "))) << text.toStdString();
        for (const char* internal : {"EXMLParseError", "@", "XMLUtils2", "Error (code"})
            EXPECT_FALSE(text.contains(QLatin1String(internal))) << internal << ": " << text.toStdString();
        // Compared byte for byte after either answer, since neither keeping nor declining a copy
        // may touch the original.
        EXPECT_EQ(test::ReadFile(file), damaged);
        EXPECT_EQ(QFileInfo::exists(file + QStringLiteral(".damaged")), answer == kMrYes);
        if (answer == kMrYes) {
            EXPECT_EQ(test::ReadFile(file + QStringLiteral(".damaged")), damaged);
            // A second copy does not replace the first.
            EXPECT_EQ(DamagedFileAsideName(file), file + QStringLiteral(".damaged1"));
        }
    }
}

TEST_F(CartCommandsTest, CancelOnTheSpaceMessageStillSaves)
{
    // Reports zero free bytes for any path, so the space message appears whatever the real drive
    // has left.
    SetDiskFreeBytesSource([](const QString&) { return int64_t(0); });
    m_chooser->Files = {Path(QStringLiteral("Mine.psc"))};
    m_app->Answers = {kMrCancel};
    // The target does not exist yet, so no question about replacing it comes up and the single
    // answer goes to the space message. Cancel there does not stop the save: the result is true,
    // the file exists and the cart takes its name.
    EXPECT_TRUE(SaveCartWithDialog(*m_app->App.Cart));
    ASSERT_EQ(m_app->Asked.size(), 1u);
    EXPECT_TRUE(m_app->Asked[0].Text.startsWith(QStringLiteral("The drive ")));
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("Mine.psc"))));
    EXPECT_EQ(m_app->App.Cart->FileName, Path(QStringLiteral("Mine.psc")));
}

// The same cart is saved over a real cart, then over a file that merely has the cart extension.
// The picture folder is cleared in the first case and kept in the second, so a matching folder
// name alone is not enough to delete.
TEST_F(CartCommandsTest, ReplacingAnotherCartDeletesOnlyThatCartsPictures)
{
    // Another cart with a picture of its own.
    TCart other(nullptr, 1, 0, false);
    other.FileName = Path(QStringLiteral("Other.psc"));
    ASSERT_GE(other.Save(true, csfWrite, -1), 0);
    const QString otherFolder = other.GetPictureFolder(false);
    // Write expects names relative to the test directory, so the folder given by the cart is
    // converted first.
    Write(QDir(m_dir.path()).relativeFilePath(otherFolder) + QStringLiteral("/old.jpg"), "old");
    // A file that is no cart, with a folder of the same pattern beside it.
    Write(QStringLiteral("Notes.psc"), "not a cart");
    Write(QStringLiteral("Notes-files/keep.jpg"), "keep");

    m_chooser->Files = {other.FileName};
    m_app->Answers = {kMrYes};
    EXPECT_TRUE(SaveCartWithDialog(*m_app->App.Cart));
    EXPECT_FALSE(QFileInfo::exists(otherFolder + QStringLiteral("/old.jpg")));

    m_chooser->Files = {Path(QStringLiteral("Notes.psc"))};
    m_app->Answers = {kMrYes};
    EXPECT_TRUE(SaveCartWithDialog(*m_app->App.Cart));
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("Notes-files/keep.jpg"))));

    // No: nothing is saved or deleted.
    m_chooser->Files = {other.FileName};
    m_app->Answers = {kMrNo};
    // Answering No to the replace question makes the command return false.
    EXPECT_FALSE(SaveCartWithDialog(*m_app->App.Cart));
}

// The cart's own file is chosen through a link. Comparing names alone would take it for another
// cart and delete the pictures that this cart still uses.
TEST_F(CartCommandsTest, SavingOverTheOwnFileByAnotherSpellingDeletesNothing)
{
    TCart& cart = *m_app->App.Cart;
    cart.FileName = Path(QStringLiteral("Own.psc"));
    ASSERT_GE(cart.Save(true, csfWrite, -1), 0);
    const QString folder = cart.GetPictureFolder(false);
    Write(QDir(m_dir.path()).relativeFilePath(folder) + QStringLiteral("/mine.jpg"), "mine");
    ASSERT_TRUE(QFile::link(cart.FileName, Path(QStringLiteral("Link.psc"))));
    m_chooser->Files = {Path(QStringLiteral("Link.psc"))};
    m_app->Answers = {kMrYes};
    // The result is left unchecked, as the point is whether the picture survives.
    SaveCartWithDialog(cart);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/mine.jpg")));
}

// The save mode and the item's flag together bring up the question about temporary documents. Both
// ways of declining are tried on the question itself, then one of them through the whole save
// command.
TEST_F(CartCommandsTest, DeclinedTemporaryDocumentsRefuseTheSave)
{
    m_app->App.VirtualSaveMode = 2;
    TCartItemData* item = AddItem(*m_app->App.Cart, "Cards.Folded");
    item->TemporaryDocument = true;
    struct TCase {
        int Answer;
        int Expected;
    };
    // The two refusals stay distinguishable for the caller: not saving gives 1, cancelling gives
    // 4.
    for (const TCase& c : {TCase{kMrDontSave, 1}, TCase{kMrCancel, 4}}) {
        SCOPED_TRACE(c.Answer);
        m_app->Answers = {c.Answer};
        EXPECT_EQ(AskSaveTemporaryFiles(*m_app->App.Cart), c.Expected);
    }
    m_app->Asked.clear();
    m_app->Answers = {kMrDontSave};
    // The question comes before the file dialog. Once declined, a second message explains the
    // refusal and the command ends without asking for a file name, which the empty Filters
    // confirm.
    EXPECT_FALSE(SaveCartWithDialog(*m_app->App.Cart));
    ASSERT_EQ(m_app->Asked.size(), 2u);
    EXPECT_TRUE(m_app->Asked[1].Text.startsWith(QStringLiteral("Some temporary files could not be saved")));
    EXPECT_TRUE(m_chooser->Filters.isEmpty());
    item->TemporaryDocument = false;
    m_app->App.VirtualSaveMode = 0;
    // With nothing temporary left the result is 2, different from both refusals.
    EXPECT_EQ(AskSaveTemporaryFiles(*m_app->App.Cart), 2);
}

// Starts from one customer item and three fixed ones, two of them selected. Evaluating twice must
// give 1 + 2 = 3 items, not 5.
TEST_F(CartCommandsTest, FixedItemsEvaluatedTwiceStandOnceAfterTheCustomersItems)
{
    TCart& cart = *m_app->App.Cart;
    AddItem(cart, "Prints.10");
    TFixedManagedCartItemList fixed;
    for (int i = 0; i < 2; ++i) {
        auto item = std::make_unique<TAlwaysFixedItem>();
        item->SetSelected(true);
        fixed.push_back(std::move(item));
    }
    fixed.push_back(std::make_unique<TAlwaysFixedItem>()); // not selected
    // The addresses are taken before the list is moved. Moving it passes on the unique_ptrs, while
    // the items stay where they are.
    TFixedManagedCartItemData* first = fixed[0].get();
    TFixedManagedCartItemData* second = fixed[1].get();
    cart.SetFixedItemList(std::move(fixed));
    cart.ReevaluateFixedItems();
    cart.ReevaluateFixedItems();
    ASSERT_EQ(cart.Count(), 3);
    EXPECT_EQ(cart.GetItem(1), first);
    EXPECT_EQ(cart.GetItem(2), second);
    // The same items again are no change; an item that goes is one.
    cart.SetChanged(false);
    cart.ReevaluateFixedItems();
    EXPECT_FALSE(cart.Changed);
    second->SetSelected(false);
    cart.ReevaluateFixedItems();
    EXPECT_EQ(cart.Count(), 2);
    EXPECT_TRUE(cart.Changed);
    cart.RemoveManagedItems();
    // Removing the managed items leaves the customer's print alone in the cart.
    EXPECT_EQ(cart.Count(), 1);
}

// Three items go in and the updated catalogue no longer has the product of the third. The refresh
// runs twice to show what happens with and without a loss.
TEST_F(CartCommandsTest, ACatalogueUpdateDropsLostItemsInOneDialogAndTellsTheMainWindow)
{
    TCart& cart = *m_app->App.Cart;
    AddItem(cart, "Prints.10");
    AddItem(cart, "Cards.Folded");
    AddItem(cart, "Prints.13");
    // The updated catalogue lost one format.
    Write(QStringLiteral("Updated.dat"),
          QByteArray(test::kCartCatalogue).replace("<product id=\"13\" dispname=\"13 x 18\"/>", ""));
    std::unique_ptr<TProductItemList> catalogue = ReadProductsXML(Path(QStringLiteral("Updated.dat")));
    QStringList removed;
    EXPECT_TRUE(cart.RefreshProducts(*catalogue, removed));
    EXPECT_EQ(removed, QStringList{QStringLiteral("13 x 18")});
    ASSERT_EQ(cart.Count(), 2);
    TProductItem* print = nullptr;
    ASSERT_TRUE(catalogue->FindByFullId("Prints.10", print));
    // Compared by address: the same id exists in both catalogues as separate objects, and a kept
    // item must point into the new one.
    EXPECT_EQ(cart.GetItem(0)->Product, print);
    ASSERT_EQ(m_app->Asked.size(), 1u);
    EXPECT_TRUE(m_app->Asked[0].Text.startsWith(QStringLiteral("Some items had to be removed: ")));
    // The message is posted rather than sent, so it has to be delivered by hand before the record
    // is read.
    QCoreApplication::sendPostedEvents(&m_window);
    EXPECT_EQ(m_window.Params, (std::vector<intptr_t>{2}));

    removed.clear();
    // Nothing is lost this time, so the result is false and no second dialog appears. The window
    // is still told, which makes the record {2, 2}.
    EXPECT_FALSE(cart.RefreshProducts(*catalogue, removed));
    EXPECT_EQ(m_app->Asked.size(), 1u);
    QCoreApplication::sendPostedEvents(&m_window);
    EXPECT_EQ(m_window.Params, (std::vector<intptr_t>{2, 2}));
}

// The print sits at index 0 and the two book references at 1 and 2. After both files are
// rewritten, the refresh must replace item 1 and leave item 2 alone.
TEST_F(CartCommandsTest, ABookReferenceFollowsItsFileToAnotherProductOrPageCount)
{
    TCart& cart = *m_app->App.Cart;
    const TProductItemList& catalogue = *m_app->App.Products;
    AddItem(cart, "Prints.10");
    for (const QString& name : {QStringLiteral("a.pbf"), QStringLiteral("b.pbf")}) {
        std::unique_ptr<TCartItemData> ref = cart.CreatePhotoBookRefItem(WriteBook(name, "Books.A4", 24), {}, catalogue);
        // Set to something other than one, so that the later check shows the quantity being
        // carried over to the replacement.
        ref->Quantity = 3;
        cart.AddItem(ref, false);
    }
    TCartItemData* untouched = cart.GetItem(2);
    EXPECT_FALSE(cart.RefreshPhotoBookRefs(catalogue));

    // The first book got more pages; the second lost its product id and page count.
    WriteBook(QStringLiteral("a.pbf"), "Books.A4", 30);
    WriteBook(QStringLiteral("b.pbf"), "", 0);
    TCartItemData* before = cart.GetItem(1);
    // Read before the refresh, because the item may be gone afterwards.
    const int32_t oldPages = dynamic_cast<TPhotoBookRefCartItemData*>(before)->BookPageCount;
    EXPECT_TRUE(cart.RefreshPhotoBookRefs(catalogue));
    ASSERT_EQ(cart.Count(), 3);
    auto* refreshed = dynamic_cast<TPhotoBookRefCartItemData*>(cart.GetItem(1));
    ASSERT_NE(refreshed, nullptr);
    // The reference is replaced by a new item, not updated in place, so pointers held across a
    // refresh can go stale. The old pointer is compared here but not followed.
    EXPECT_NE(static_cast<TCartItemData*>(refreshed), before);
    EXPECT_GT(refreshed->BookPageCount, oldPages);
    EXPECT_EQ(refreshed->Quantity, 3);
    // A file without product id and pages gives nothing to build a new reference from, so the old
    // item stays, at the same address.
    EXPECT_EQ(cart.GetItem(2), untouched);
}

// One recorder plays both editors and the progress window. Two good files show the routing by
// product, then three bad ones show the reports.
TEST_F(CartCommandsTest, ProductFilesGoToTheirModuleOrAreReported)
{
    TCart& cart = *m_app->App.Cart;
    TDocumentEditors editors;
    SetPrintsDocumentEditor(&editors);
    SetProductPanelDocumentEditor(&editors);
    SetAppProgressWindow(&editors);
    // Writes a product file with a single page for the given product id. The id is not checked
    // against the catalogue, which allows a file for a product that does not exist.
    const auto writeProduct = [this](const QString& name, const QByteArray& productId) {
        TMultiPageDef document;
        document.ProductId = productId;
        auto page = std::make_unique<TPageDef>(&document);
        page->SetHSize(148);
        page->SetVSize(105);
        document.InsertPage(std::move(page), -1);
        const QString file = Path(name);
        EXPECT_TRUE(document.SaveTo(file, TSaveParams(), false));
        return file;
    };
    EXPECT_TRUE(cart.OpenProductFile(writeProduct(QStringLiteral("card.pcf"), "Cards.Folded")));
    EXPECT_TRUE(cart.OpenProductFile(writeProduct(QStringLiteral("print.pcf"), "Prints.10")));
    EXPECT_EQ(editors.Calls, QStringList({QStringLiteral("panel:Cards.Folded:card.pcf"),
                                          QStringLiteral("prints:Prints.10:print.pcf")}));
    EXPECT_TRUE(m_app->Asked.empty());
    EXPECT_EQ(editors.ProgressKinds, (std::vector<intptr_t>{5, 5})) << "the editor closes its progress";

    Write(QStringLiteral("junk.pcf"), "not a product file");
    struct TCase {
        QString file;
        QByteArray message;
    };
    // The first file is readable but names an unknown product and gets its own message. A damaged
    // file and a missing one share the other message.
    const TCase cases[] = {
        {writeProduct(QStringLiteral("gone.pcf"), "Vases.Tall"),
         "The article, for which this collage has been placed, cannot be found. The collage could not be loaded."},
        {Path(QStringLiteral("junk.pcf")), "The collage file is not valid and could not be loaded."},
        {Path(QStringLiteral("missing.pcf")), "The collage file is not valid and could not be loaded."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        m_app->Asked.clear();
        // Emptied for each case, so the expected pair covers one load and not the sum of all.
        editors.ProgressKinds.clear();
        EXPECT_FALSE(cart.OpenProductFile(c.file));
        ASSERT_EQ(m_app->Asked.size(), 1u);
        // The language text when the demo texts are loaded, else the key.
        const QString translated = GetLanguageText(c.message);
        EXPECT_EQ(m_app->Asked[0].Text, translated.isEmpty() ? QString::fromUtf8(c.message) : translated);
        EXPECT_EQ(m_app->Asked[0].Params.Kind, mkError);
        // No editor comes to close the progress: the failure does.
        EXPECT_EQ(editors.ProgressKinds, (std::vector<intptr_t>{5, kAppProgressHide}));
    }
    // Still the two calls from the good files: no failed file reached an editor.
    EXPECT_EQ(editors.Calls.size(), 2);
    // The recorder is a local variable registered by address in three places, so all three must be
    // cleared before it goes out of scope.
    SetAppProgressWindow(nullptr);
    SetPrintsDocumentEditor(nullptr);
    SetProductPanelDocumentEditor(nullptr);
}

// The callback stands in for the application's actions and writes each one down as
// "number:argument|argument", so the tests can tell which page was requested.
TEST_F(CartCommandsTest, OpeningItemsGoesToTheirPagesOrReportsAMissingBook)
{
    TCart& cart = *m_app->App.Cart;
    QStringList calls;
    m_app->App.ActionCallback = [&](int32_t action, const QStringList& arguments) {
        calls << QString::number(action) + QLatin1Char(':') + arguments.join(QLatin1Char('|'));
        return true;
    };
    TCartItemData* print = AddItem(cart, "Prints.10");
    TCartItemData* card = AddItem(cart, "Cards.Folded");
    // The print leads to action 4 with its product id, while the card is reached through
    // GoToCartItem and becomes the item to show.
    cart.OpenCartItem(print, nullptr);
    cart.OpenCartItem(card, nullptr);
    EXPECT_EQ(cart.GetItemToShow(), card);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("4:Prints.10"))) << calls[0].toStdString();
    EXPECT_TRUE(calls[1].contains(QStringLiteral("GoToCartItem"))) << calls[1].toStdString();
    // A prints line of the cart page names the product without an item: its page opens all
    // the same; a line of another product without an item opens nothing.
    calls.clear();
    cart.OpenCartItem(nullptr, print->Product);
    cart.OpenCartItem(nullptr, card->Product);
    cart.OpenCartItem(nullptr, nullptr);
    // Three calls, one action: the print product opens its page, while the card product and the
    // call with two nulls are ignored.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("4:Prints.10"))) << calls[0].toStdString();
    calls.clear();

    // A book whose file went away: one error naming it, escaped, and nothing opened.
    std::unique_ptr<TCartItemData> ref = cart.CreatePhotoBookRefItem(
        WriteBook(QStringLiteral("Tom & <b>Trip.pbf"), "Books.A4", 24), {}, *m_app->App.Products);
    // Kept because AddItem takes over the item and ref can no longer be relied on to reach it.
    TCartItemData* book = ref.get();
    cart.AddItem(ref, false);
    // Removed after the reference was made, so the item is intact and opening it is the first step
    // to notice the loss.
    ASSERT_TRUE(QFile::remove(book->DocumentFileName));
    cart.OpenCartItem(book, nullptr);
    ASSERT_EQ(m_app->Asked.size(), 1u);
    EXPECT_EQ(m_app->Asked[0].Params.Kind, mkError);
    // The name contains both an ampersand and a tag. Unescaped, a box that shows rich text would
    // swallow the tag and print a wrong file name.
    EXPECT_TRUE(m_app->Asked[0].Text.contains(QStringLiteral("Tom &amp; &lt;b&gt;Trip.pbf")));
    EXPECT_FALSE(m_app->Asked[0].Text.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(calls.isEmpty());
    // The callback refers to the local list, so it must be cleared before that list is destroyed.
    m_app->App.ActionCallback = {};
}

} // namespace
} // namespace woc
