// The command line after start-up: switches and document files as action calls, list files for
// the prints page, products and the external picture list, and the pictures handed over by
// other programs.
#include "app/catalogue/app_catalogue.h"
#include "app/catalogue/product_item.h"
#include "app/core/action_table.h"
#include "app/core/loader_token.h"
#include "app/core/startup_gate.h"
#include "app/core/woc_app.h"
#include "app/main/command_line.h"
#include "catalogue_support.h"
#include "common/test_util.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/log/debug_config.h"
#include "foundation/messages/messages.h"
#include "foundation/xml/xml_dom.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace woc {
namespace {

// Records the pictures a page is sent.
class TRecordingPage : public QWidget {
public:
    QStringList Received;
    bool event(QEvent* e) override
    {
        if (TWOCMessage* message = AsWOCMessage(e, kAddPictureFilesMessage)) {
            // WParam holds the address of the sender's text. It is copied while the message is
            // being handled, so nothing here depends on how long the sender keeps it.
            Received.append(*reinterpret_cast<QString*>(message->WParam));
            return true;
        }
        return QWidget::event(e);
    }
};

class TRecordingWindow : public QWidget {
public:
    int SourceChanged = 0;
    bool event(QEvent* e) override
    {
        // Counts deliveries, so a message that was only posted shows up once the event queue has
        // been run.
        if (AsWOCMessage(e, kPictureSourceChangedMessage) != nullptr) {
            ++SourceChanged;
            return true;
        }
        return QWidget::event(e);
    }
};

class TFakeView : public IExternalPictureView {
public:
    QStringList Selected;
    // Starts filled, so a test can tell a view that was given an empty list from one that was
    // never touched.
    QStringList Shown{QStringLiteral("old")};
    int Regrouped = 0;
    QStringList SelectedPictureFiles() const override { return Selected; }
    void SetPictureFiles(const QStringList& files) override { Shown = files; }
    void Regroup() override { ++Regrouped; }
};

// Notes every call the command line makes; the actions all run.
class TRecordingHost final : public ICommandLineHost {
public:
    bool ExecuteActionText(const QString& callText) override
    {
        // The "text " and "action " prefixes keep both kinds of call apart in one list that also
        // preserves their order. A test that needs the bare call text cuts off these five
        // characters again.
        Calls.append(QStringLiteral("text ") + callText);
        return true;
    }
    bool ExecuteAction(int32_t action, const QString& arguments) override
    {
        // The space before the arguments is written even when there are none, hence expectations
        // such as "action 43 " with a trailing blank.
        Calls.append(QStringLiteral("action %1 %2").arg(action).arg(arguments));
        return true;
    }
    void RefreshFolderTree() override { ++TreeRefreshed; }

    QStringList Calls;
    int TreeRefreshed = 0;
};

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The external picture list is global, and several tests depend on there being none at the
        // start.
        FreeExternalPictureList();
        SetCommandLineHost(&m_host);
        m_app.CurrentPage = nullptr;
        // Stands in for the message box: it notes what would have been shown and returns m_answer
        // as it is at that moment, so a test can change the answer between two imports.
        m_app.DialogCallbackW = [this](const QString& text, const TMessageDialogParams& params) {
            m_dialogs.append(text);
            m_dialogKeys.append(QString::fromLatin1(params.DontShowKey));
            m_dialogTitles.append(QString::fromLatin1(params.Title));
            m_dialogSizes.append(QStringLiteral("%1x%2 kind %3 layout %4")
                                     .arg(params.Width).arg(params.Height).arg(params.Kind).arg(params.Layout));
            return m_answer;
        };
    }
    void TearDown() override
    {
        // The host is a member of this fixture, so the global pointer to it must be gone before
        // the fixture is destroyed.
        SetCommandLineHost(nullptr);
        FreeExternalPictureList();
    }

    QString Write(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        // Creates missing folders first, so a name such as "one/deep/b.TIF" can be written
        // directly.
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(test::WriteText(path, content));
        return path;
    }
    bool Run(QStringList arguments)
    {
        // The first argument is taken as the program's name, so the real arguments begin at index
        // 1.
        arguments.prepend(QStringLiteral("photo-order"));
        return ProcessCommandLine(m_app, arguments);
    }

    QTemporaryDir m_dir;
    TWOCApp m_app;
    TRecordingHost m_host;
    // Binds to the host's list, so m_host has to be declared before it.
    QStringList& m_calls = m_host.Calls;
    QStringList m_dialogs;
    QStringList m_dialogKeys;
    QStringList m_dialogTitles;
    QStringList m_dialogSizes;
    int m_answer = kMrYes;
    int& m_treeRefreshed = m_host.TreeRefreshed;
};

TEST_F(CommandLineTest, SwitchesAndDocumentFilesBecomeActionCalls)
{
    struct Row {
        const char* name;
        QStringList arguments;
        bool result;
        QStringList calls;
    };
    // Documents and group switches set one pending call, which a later one replaces and which runs
    // at the end. -DEVDET, -GenerateBook and -JumpTo run their action at once; in these rows the
    // result is true only when a pending call was carried out. Names stand between bars, and a bar
    // inside a name is doubled: "/p/a|b;c).pbf" is written as "|/p/a||b;c).pbf|".
    const std::vector<Row> rows{
        {"the last document wins, empty marker", {"/p/book.pbf", "/p/cart.psc"}, true, {"text LoadCartFile(|/p/cart.psc| )"}},
        {"a switch after a file wins", {"/p/book.pbf", "-photobook", "/p/x.ppd"}, true, {"text OpenPhotoProduct(|/p/x.ppd|)"}},
        {"-F alone", {"-F"}, false, {}},
        {"-D keeps looking at its argument", {"-D", "7"}, true, {"text ViewGroup(Prints;|7|)"}},
        {"-D last", {"-d"}, true, {"text ViewGroup(Prints;)"}},
        {"-GenerateBook", {"-GenerateBook", "/p/def.xml"}, false, {"action 75 |/p/def.xml|"}},
        {"-JumpTo", {"-jumpto", "Start"}, false, {"action 76 Start"}},
        {"-DEVDET at once", {"-DEVDET", "-prints"}, true, {"action 43 ", "text ViewGroup(Prints)"}},
        {"extension in capitals", {"/p/BOOK.PBF"}, true, {"text OpenPhotobook(|/p/BOOK.PBF| )"}},
        {"collage and product", {"/p/a.pcf"}, true, {"text OpenPhotoCollage(|/p/a.pcf| )"}},
        {"unknown extension", {"/p/a.jpg"}, false, {}},
        {"-SOURCE skips", {"-SOURCE", "/p/a.pbf"}, false, {}},
        {"teaser switches", {"-producTteaser"}, true, {"text Browse({Data}\\Mirelune.html)"}},
        {"a name with quote, semicolon and bracket stays one argument",
         {"/p/a|b;c).pbf"}, true, {"text OpenPhotobook(|/p/a||b;c).pbf| )"}},
        {"-PHOTOBOOK with a quote", {"-PHOTOBOOK", "/p/x|y.ppd"}, true, {"text OpenPhotoProduct(|/p/x||y.ppd|)"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The host is shared by the rows, so calls of the previous row would be counted again.
        m_calls.clear();
        EXPECT_EQ(Run(row.arguments), row.result);
        EXPECT_EQ(m_calls, row.calls);
    }
}

TEST_F(CommandLineTest, FileNamesComeBackWholeFromTheActionTable)
{
    const TActionTable table = MakeStandardActionTable();
    struct Row {
        QStringList arguments;
        int32_t number;
        QStringList items;
    };
    // The round trip of the quoting: whatever the command line doubled or enclosed must be undone
    // by the parser. "/p/||.ppd" is written with four bars and has to come back with two. The
    // blank left by an empty marker must not turn into a second item.
    const std::vector<Row> rows{
        {{"/p/a|b;c).pbf"}, 6, {"/p/a|b;c).pbf"}},
        {{"/p/my book;2.psc"}, 69, {"/p/my book;2.psc"}},
        {{"-D", "x;y|z"}, 4, {"Prints", "x;y|z"}},
        {{"-PHOTOBOOK", "/p/||.ppd"}, 68, {"/p/||.ppd"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.join(u' ').toStdString());
        m_calls.clear();
        Run(row.arguments);
        ASSERT_EQ(m_calls.size(), 1);
        int32_t number = 0;
        QString arguments;
        // Skips the five characters of "text " that the recording host put in front.
        ASSERT_TRUE(ParseActionText(table, m_calls[0].mid(5), number, arguments));
        EXPECT_EQ(number, row.number);
        EXPECT_EQ(SplitActionArguments(arguments), row.items);
    }
    // A second start's call carries the marker as a second item.
    QString text;
    FileToActionText(QStringLiteral("/p/a b|c.pbf"), true, text);
    int32_t number = 0;
    QString arguments;
    ASSERT_TRUE(ParseActionText(table, text, number, arguments));
    EXPECT_EQ(SplitActionArguments(arguments), (QStringList{"/p/a b|c.pbf", "CmdLineCall"}));
}

TEST_F(CommandLineTest, NothingHappensWhenCommandLineItemsAreNotAllowed)
{
    m_app.Settings.SetValue("allow_add_cmdline_items", "false");
    // The setting also holds back -DEVDET and -GenerateBook, which otherwise act as soon as they
    // are met.
    EXPECT_FALSE(Run({"-DEVDET", "/p/a.pbf", "-GenerateBook", "x"}));
    EXPECT_TRUE(m_calls.isEmpty());
}

TEST_F(CommandLineTest, APrintsListGoesToThePrintsPageAsOneText)
{
    TRecordingPage page;
    m_app.CurrentPage = &page;
    const QString list = Write(QStringLiteral("list.txt"), "/pics/a.jpg\r\n/pics/b.jpg\r\n");
    EXPECT_TRUE(Run({"-prints", "-f", list}));
    EXPECT_EQ(m_calls, QStringList{"action 4 Prints"}); // the group call itself is not run
    // The page gets one text holding the whole list, with the line break after the last name
    // removed.
    EXPECT_EQ(page.Received, QStringList{"/pics/a.jpg\r\n/pics/b.jpg"});
    EXPECT_TRUE(m_dialogs.isEmpty());
    // The page is a local of this test while the application object lives on, so the pointer is
    // taken back here. The run below therefore also has no page to send to.
    m_app.CurrentPage = nullptr;

    // A missing list file: swallowed, still true.
    m_calls.clear();
    EXPECT_TRUE(Run({"-f", m_dir.filePath("none.txt")}));
    EXPECT_TRUE(m_calls.isEmpty());
}

TEST_F(CommandLineTest, EveryLineOfAProductListBecomesAProduct)
{
    auto document = TXMLDocument::Parse(R"(<productsdef version="1.0">
      <group id="Mirelune"><subgroup name="Kind" defchild="Canvas"/>
        <product id="Canvas"><subgroup name="Size" defchild="40x60"/><item id="30x40"/><item id="40x60"/></product>
      </group></productsdef>)");
    SetAppCatalogue(m_app, ReadProductsDocument(*document, QStringLiteral("Products.dat")));
    // Covers an empty line, which gives no product, a semicolon inside a name, which the bars
    // protect, and a bar, which is doubled.
    const QString list = Write(QStringLiteral("products.txt"), "/p/a.jpg\n/p/b;c.jpg\n\n/p/d|e.jpg");
    EXPECT_TRUE(Run({"-PRODUCTS", "-F", list}));
    // The id is completed through the default children: Mirelune leads to Canvas and Canvas to
    // 40x60, although 30x40 is listed first.
    EXPECT_EQ(m_calls, (QStringList{"action 3 Mirelune.Canvas.40x60;|/p/a.jpg|;", "action 3 Mirelune.Canvas.40x60;|/p/b;c.jpg|;",
                                    "action 3 Mirelune.Canvas.40x60;|/p/d||e.jpg|;"}));

    SetAppCatalogue(m_app, nullptr); // no such group: swallowed
    m_calls.clear();
    EXPECT_TRUE(Run({"-PRODUCTS", "-F", list}));
    EXPECT_TRUE(m_calls.isEmpty());
}

TEST_F(CommandLineTest, ImportedMissingFilesAreAddedAndTheNoticeIsShown)
{
    TRecordingWindow window;
    const QString list = Write(QStringLiteral("import.txt"), "/gone/a.jpg\n/gone/b.png\n");
    const QString before = QDir::currentPath();
    EXPECT_TRUE(Run({"-import", "-F", list, "/p/x.pbf"}));
    // An import must leave the working folder of the process as it was.
    EXPECT_EQ(QDir::currentPath(), before);
    ASSERT_NE(GetExternalPictureList(), nullptr);
    // The files do not exist, yet their names are taken over; the import does not check for them.
    EXPECT_EQ(*GetExternalPictureList(), (QStringList{"/gone/a.jpg", "/gone/b.png"}));
    ASSERT_EQ(m_dialogs.size(), 1);
    EXPECT_EQ(m_dialogKeys[0], QStringLiteral("ExternalPictureImport"));
    EXPECT_EQ(m_dialogSizes[0], QStringLiteral("600x310 kind 4 layout 3"));
    EXPECT_TRUE(m_dialogs[0].contains(QStringLiteral("Import.jpg")));
    EXPECT_TRUE(m_dialogs[0].contains(QStringLiteral("The clipboard is located in the picture selection.")));
    EXPECT_EQ(m_treeRefreshed, 1);
    // The notification is posted and not sent, so the window has not seen it until its queue is
    // delivered here.
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_EQ(window.SourceChanged, 1);

    // A new import replaces the list.
    const QString second = Write(QStringLiteral("second.txt"), "/gone/c.jpg\n");
    EXPECT_TRUE(Run({"-IMPORT", "-f", second}));
    EXPECT_EQ(*GetExternalPictureList(), QStringList{"/gone/c.jpg"});
}

TEST_F(CommandLineTest, YesToAllIsAskedOnceAndReadsEveryFolderWithSubfolders)
{
    Write(QStringLiteral("one/a.jpg"), "x");
    Write(QStringLiteral("one/deep/b.TIF"), "x");
    Write(QStringLiteral("one/notes.txt"), "x");
    Write(QStringLiteral("two/deep/c.png"), "x");
    // One answer covers both folders, so there is a single question, and it names the first of
    // them.
    m_answer = 10; // Yes to all
    ImportPictureList(m_app, {m_dir.filePath("one"), m_dir.filePath("two"), QStringLiteral("/gone/z.jpg")});
    EXPECT_EQ(m_dialogs.size(), 1);
    EXPECT_TRUE(m_dialogs[0].contains(m_dir.filePath("one")));
    EXPECT_EQ(m_dialogTitles, QStringList{QStringLiteral("Confirm")});
    // Folders are read in the order given, with a folder's own files before those of its
    // subfolders. The extension counts in any case, "b.TIF" included, notes.txt is left out, and a
    // path that does not exist is added as it stands.
    QStringList expected{m_dir.filePath("one/a.jpg"), m_dir.filePath("one/deep/b.TIF"), m_dir.filePath("two/deep/c.png"),
                         QStringLiteral("/gone/z.jpg")};
    QStringList got = *GetExternalPictureList();
    for (QString& path : got)
        path = QDir::cleanPath(path);
    EXPECT_EQ(got, expected);

    // No: this folder only, and the next folder asks again.
    FreeExternalPictureList();
    m_dialogs.clear();
    m_answer = kMrNo;
    ImportPictureList(m_app, {m_dir.filePath("one"), m_dir.filePath("two")});
    EXPECT_EQ(m_dialogs.size(), 2);
    // The folder "two" has its only picture in a subfolder, so without subfolders it adds nothing
    // and just one/a.jpg remains.
    ASSERT_EQ(GetExternalPictureList()->size(), 1);
    EXPECT_EQ(QDir::cleanPath(GetExternalPictureList()->at(0)), m_dir.filePath("one/a.jpg"));
}

TEST_F(CommandLineTest, OnlyAStartNamingPictureFilesAloneHandsThemOver)
{
    const QString a = Write(QStringLiteral("a.jpg"), "x");
    const QString b = Write(QStringLiteral("b.PNG"), "x");
    Write(QStringLiteral("book.pbf"), "x");
    Write(QStringLiteral("notes.txt"), "x");
    // All or nothing: a single argument that is not an existing picture file with an absolute path
    // empties the result, even when a valid picture stands beside it. Capital extensions count, as
    // b.PNG shows.
    const struct {
        QStringList arguments;
        QStringList handed;
    } cases[] = {
        {{a, b}, {a, b}},
        {{a, m_dir.filePath("book.pbf")}, {}}, // a document: the second start's command line
        {{a, m_dir.filePath("notes.txt")}, {}},
        {{a, m_dir.path()}, {}}, // a folder asks what to read: not handed blindly
        {{m_dir.filePath("gone.jpg")}, {}},
        {{QStringLiteral("-PRICEUPDATE")}, {}},
        {{QStringLiteral("a.jpg")}, {}}, // relative: the gate makes existing ones absolute
        {{}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        EXPECT_EQ(PictureFileArguments(c.arguments), c.handed);
    }
}

TEST_F(CommandLineTest, AnXmlImageListFillsTheExternalList)
{
    const QString list = Write(QStringLiteral("images.xml"), R"(<?xml version="1.0"?>
<anything><Imagelist><Other>/skip/me.jpg</Other><Image>/p/a.jpg</Image>
  <Image>/p/b.jpg</Image><Note>/p/c.jpg</Note><Image/></Imagelist></anything>)");
    EXPECT_TRUE(Run({"-DISEimport", "-F", list}));
    // Collecting begins at the first Image element, so Other before it is skipped. From there on
    // the name no longer matters, and Note is taken as well. The empty Image adds no entry.
    EXPECT_EQ(*GetExternalPictureList(), (QStringList{"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}));
    EXPECT_EQ(m_dialogs.size(), 1);

    // Not XML: swallowed, the list stays empty and no notice is shown.
    m_dialogs.clear();
    const QString broken = Write(QStringLiteral("broken.xml"), "<Imagelist");
    EXPECT_TRUE(Run({"-DISEimport", "-F", broken}));
    // The list exists but is empty: the failed import has still replaced the three pictures of the
    // first one.
    EXPECT_TRUE(GetExternalPictureList()->isEmpty());
    EXPECT_TRUE(m_dialogs.isEmpty());
}

TEST_F(CommandLineTest, TheClipboardSourceShowsAndForgetsExternalPictures)
{
    EXPECT_FALSE(IsImageClipboardAvailable(m_app));
    m_app.Settings.SetValue("support_picture_import_from_external", "1");
    // The setting alone is not enough; a list must exist too. "image_clipboard_activated", set at
    // the end of this test, works without a list.
    EXPECT_FALSE(IsImageClipboardAvailable(m_app)); // no list yet
    ImportPictureList(m_app, {QStringLiteral("/p/a.jpg"), QStringLiteral("/p/b.jpg")});
    EXPECT_TRUE(IsImageClipboardAvailable(m_app));
    TFakeView view;
    view.Selected = {QStringLiteral("/p/a.jpg"), QStringLiteral("/p/other.jpg")};
    // Takes the selected names out of the external list and shows what is left. "/p/other.jpg" is
    // not in the list and has no effect.
    RemoveSelectedAndShowExternalPictures(view);
    EXPECT_EQ(view.Shown, QStringList{"/p/b.jpg"});
    EXPECT_EQ(view.Regrouped, 1);
    // Dropped pictures join at the end, each once, whatever the list held already.
    AddToExternalPictureList({QStringLiteral("/p/c.jpg"), QStringLiteral("/p/b.jpg"), QStringLiteral("/p/c.jpg")});
    EXPECT_EQ(*GetExternalPictureList(), (QStringList{"/p/b.jpg", "/p/c.jpg"}));
    FreeExternalPictureList();
    // Without a list the view is cleared, so it does not go on showing the earlier pictures.
    ShowExternalPictures(view);
    EXPECT_TRUE(view.Shown.isEmpty());
    // A drop before any hand-over starts the list.
    AddToExternalPictureList({QStringLiteral("/p/d.jpg")});
    ASSERT_NE(GetExternalPictureList(), nullptr);
    EXPECT_EQ(*GetExternalPictureList(), QStringList{"/p/d.jpg"});
    FreeExternalPictureList();
    m_app.Settings.SetValue("image_clipboard_activated", "true");
    EXPECT_TRUE(IsImageClipboardAvailable(m_app));
}

TEST_F(CommandLineTest, FileToActionTextMarksSecondStartsAndLeavesTheCurrentFolder)
{
    const QString before = QDir::currentPath();
    QString text = QStringLiteral("kept");
    // The extension is recognised in capitals, and the name goes into the call in its own
    // spelling. The marker tells a second start's call from one of the first start, where only a
    // blank follows the name.
    FileToActionText(m_dir.filePath("my book.PBF"), true, text);
    EXPECT_EQ(text, QStringLiteral("OpenPhotobook(|%1| CmdLineCall)").arg(m_dir.filePath("my book.PBF")));
    EXPECT_EQ(QDir::currentPath(), before);
    text = QStringLiteral("kept");
    FileToActionText(QStringLiteral("/p/noext"), true, text);
    // For an extension it does not know, the function leaves the caller's text untouched, so a
    // caller can detect this only by what it put in beforehand.
    EXPECT_EQ(text, QStringLiteral("kept"));
    FileToActionText(QStringLiteral("/p/c.psc"), true, text);
    EXPECT_EQ(text, QStringLiteral("LoadCartFile(|/p/c.psc| CmdLineCall)"));
}

// The main window's side of the gate: answers the transfer message and hands each record on.
class THandOffWindow : public QObject {
public:
    explicit THandOffWindow(TWOCApp& app) : m_app(app) {}
    QList<uint32_t> Kinds;
    bool event(QEvent* e) override
    {
        if (TWOCMessage* m = AsWOCMessage(e, CmdLineTransferMessage())) {
            // The answer 1 tells the sender that a window is there to take records.
            m->Result = 1;
            return true;
        }
        if (TWOCMessage* m = AsWOCMessage(e, CopyDataMessage())) {
            const auto* data = reinterpret_cast<const TCopyDataStruct*>(m->LParam);
            Kinds.append(data->dwData);
            // The kind in dwData decides how the text is treated: picture lists join the external
            // list, command lines become action calls.
            HandleHandOff(m_app, data->dwData, CopyDataText(*data));
            return true;
        }
        return QObject::event(e);
    }

private:
    TWOCApp& m_app;
};

TEST_F(CommandLineTest, PicturesFromOtherProgramsAndSecondStartsArriveThroughTheGate)
{
    QDir(m_dir.path()).mkpath(QStringLiteral("prog"));
    QDir(m_dir.path()).mkpath(QStringLiteral("run"));
    test::LoadDebugConfigText(m_dir.filePath(QStringLiteral("prog")), "DebugMode=1\n");
    Write(QStringLiteral("prog/Debug.cfg"), "DebugMode=1\n");
    TStartupGate::TOptions options;
    options.ProgramFile = m_dir.filePath(QStringLiteral("prog/photoorder"));
    options.ArgumentsGiven = true;
    options.StartFolder = m_dir.path();
    options.RuntimeFolder = m_dir.filePath(QStringLiteral("run")) + u'/';
    // Reports success without starting a program.
    options.Launcher = [](const QString&, const QStringList&) { return true; };
    const QString before = QDir::currentPath();
    TStartupGate gate(options);
    ASSERT_TRUE(gate.ConfirmLoaderStart(QStringLiteral("Loader"), kUpdaterToken));
    // Puts the working folder back to what it was before the gate was set up, so it cannot be left
    // inside the temporary folder.
    QDir::setCurrent(before);
    THandOffWindow window(m_app);
    // The gate finds its receiver by this name, so the window has to be registered before the
    // first record is sent.
    SetNamedReceiver(kMainWindowReceiverName, &window);

    const auto send = [&](const QByteArray& record) {
        std::atomic<bool> done{false};
        bool taken = false;
        // The sender waits for an answer that this thread has to give, so sending from here would
        // block for good. The thread sets taken before done, and taken is read only after the
        // join, so a plain bool is enough.
        std::thread thread([&] {
            taken = SendHandOffRecord(gate.ServerName(), record, 20000);
            done = true;
        });
        EXPECT_TRUE(test::WaitUntil([&] { return done.load(); }, 30000));
        test::JoinServing(thread, [&] { return done.load(); });
        return taken;
    };
    std::atomic<bool> done{false};
    bool taken = false;
    std::thread thread([&] {
        taken = HandPicturesToRunningInstance(gate.ServerName(), {QStringLiteral("/p/a.jpg"), QStringLiteral("/p/b c.jpg")});
        done = true;
    });
    EXPECT_TRUE(test::WaitUntil([&] { return done.load(); }, 30000));
    test::JoinServing(thread, [&] { return done.load(); });
    EXPECT_TRUE(taken);
    ASSERT_NE(GetExternalPictureList(), nullptr);
    // Both names travel in one record, and the one with a blank in it arrives whole.
    EXPECT_EQ(*GetExternalPictureList(), (QStringList{"/p/a.jpg", "/p/b c.jpg"}));
    // A second hand-over appends.
    EXPECT_TRUE(send(BuildHandOffRecord(QStringLiteral("/p/c.jpg"), kHandOffPictureList)));
    // Unlike an import by switch, which replaces the list, a hand-over adds to it: two names and
    // one more make three.
    EXPECT_EQ(GetExternalPictureList()->size(), 3);
    // A second start's document becomes a command-line call.
    EXPECT_TRUE(send(BuildHandOffRecord(QStringLiteral(" /p/my book.pbf "))));
    // The blanks around the record's text are trimmed while the one inside the name stays. A
    // record built without a kind counts as a command line, as the last entry of Kinds confirms.
    EXPECT_EQ(m_calls, QStringList{"text OpenPhotobook(|/p/my book.pbf| CmdLineCall)"});
    EXPECT_EQ(window.Kinds, (QList<uint32_t>{kHandOffPictureList, kHandOffPictureList, kHandOffCommandLine}));
    // The window is a local of this test and must no longer be reachable by name once it is gone.
    SetNamedReceiver(kMainWindowReceiverName, nullptr);
    ResetDebugConfig();
}

} // namespace
} // namespace woc
