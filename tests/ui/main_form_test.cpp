#include "ui/shell/main_form.h"

#include "app/cart/base_cart.h"
#include "app/core/action_table.h"
#include "app/core/modal_dialogs.h"
#include "app/core/reg_configuration.h"
#include "app/core/shell_classes.h"
#include "app/core/startup_gate.h"
#include "app/core/woc_app.h"
#include "app/core/xnf_viewer_port.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/registry.h"
#include "foundation/files/shell_operations.h"
#include "foundation/ui/unicode_menus.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "foundation/threads/woc_thread.h"
#include "common/scripted_dialogs.h"
#include "ui/shell/dialog_form.h"
#include "ui/shell/page_registry.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QThread>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace woc {
namespace {

// A page that records its entries and answers the questions a page is asked.
class TFakePage : public QWidget, public IShellPage {
public:
    explicit TFakePage(QWidget* parent) : QWidget(parent) {}
    std::vector<intptr_t> Entries;
    intptr_t LeaveAnswer = 0;
    intptr_t AppMessageAnswer = 0;
    int Shown = 0; // told its dialog is shown
    int Left = 0;

protected:
    bool event(QEvent* event) override
    {
        if (TWOCMessage* message = AsWOCMessage(event)) {
            switch (message->Msg()) {
            case kPageRefreshMessage:
                Entries.push_back(message->WParam);
                return true;
            case kCanLeavePageMessage:
                message->Result = LeaveAnswer;
                return true;
            case kLeavePageMessage:
                ++Left;
                return true;
            case kDialogShownMessage:
                ++Shown;
                return true;
            case kAppMessageDlgMessage:
                message->Result = AppMessageAnswer;
                return true;
            default:
                break;
            }
        }
        return QWidget::event(event);
    }
};

// Records the application operations the dispatcher asks for.
class TRecordingHost : public TMainFormHost {
public:
    using TMainFormHost::TMainFormHost;
    QStringList Calls;
    QString EditedFile;
    QString ChosenFile;

    // The group limit of pieces reached: the application refuses new pieces of every product.
    bool AtPieceLimit = false;
    QByteArrayList CompatibleKeys; // what the cart's compatibility check alone lets through
    TShellProductType Type = ptPrints;
    bool CheckProductAllowed(const QByteArray& key) override { return !key.isEmpty() && !AtPieceLimit; }
    bool IsProductAllowed(const QByteArray& key) override { return CompatibleKeys.contains(key); }
    TShellProductType ProductType(const QByteArray&) override { return Type; }
    void OpenProductPage(int32_t, const QByteArray& key) override { Calls << "OpenProductPage " + QString::fromUtf8(key); }
    // Reads the file as the program does when ReadDocuments is set.
    bool ReadDocuments = false;
    QByteArray DocumentProductId(const QString& file) override
    {
        return ReadDocuments ? TMainFormHost::DocumentProductId(file) : QByteArray("Book_A4");
    }
    bool CatalogueHolds(const QByteArray&) override { return true; }
    QString EditedDocumentFile() override { return EditedFile; }
    void AddAndEditPhotobookRef(const QString& file) override { Calls << "AddAndEditPhotobookRef " + file; }
    void OpenPhotobookFile(const QString& file, bool) override { Calls << "OpenPhotobookFile " + file; }
    void OpenCollageFile(const QString& file) override { Calls << "OpenCollageFile " + file; }
    void OpenPhotoProductFile(const QString& file) override { Calls << "OpenPhotoProductFile " + file; }
    bool EditCartItemOfFile(const QString&) override { return false; }
    // The customer's answer to the save question of the edited document: keep it (cancel) or not.
    bool KeepEdited = false;
    bool SaveAndCloseEditedDocument() override
    {
        Calls << "SaveAndCloseEditedDocument";
        return !KeepEdited;
    }
    bool IsCartEmpty() override { return true; }
    void RemoveMarkedCartItems() override { Calls << "RemoveMarkedCartItems"; }
    void ClearCartRemovalMarks() override { Calls << "ClearCartRemovalMarks"; }
    bool QueryCloseCart() override { return true; }
    QString ChooseFile(QWidget*, const QString&) override { return ChosenFile; }
};

const QByteArrayList kPageNames = {"TImportXNFFileFrame", "TFrameBrowser",   "TFrameOrderMain", "TFrameCDBurn",
                                   "TFramePhotoBook",     "TFrameSetupPrints", "TUploadFrame"};

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.BuildActionTable();
        for (const QByteArray& name : kPageNames)
            RegisterPage(name);
        TMainForm::TOptions options;
        auto recording = std::make_unique<TRecordingHost>(app);
        host = recording.get();
        options.Host = std::move(recording);
        options.NoNavigation = true;
        form.reset();
        form = std::make_unique<TMainForm>(app, std::move(options));
        test::InstallScriptedDialogs(app, asked, {kMrCancel});
    }
    void TearDown() override
    {
        form.reset();
        for (const QByteArray& name : ShellPageClasses().Names())
            ShellPageClasses().Remove(name);
        while (QApplication::overrideCursor() != nullptr)
            QApplication::restoreOverrideCursor();
    }

    void RegisterPage(const QByteArray& name)
    {
        ShellPageClasses().Set(name, [this, name](QWidget* parent) {
            if (name == throwingPage)
                throw std::runtime_error("the page could not be built");
            auto* page = new TFakePage(parent);
            pages[name] = page;
            return page;
        });
    }
    TFakePage* PageOf(const QByteArray& name) { return pages[name].data(); }
    bool Dispatch(int32_t action, const QStringList& arguments) { return form->DispatchAction(action, arguments); }
    // Runs the call inside a message loop, as the user's requests come.
    static bool InLoop(const std::function<bool()>& call)
    {
        bool result = false;
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            result = call();
            loop.quit();
        });
        loop.exec();
        return result;
    }

    // The window again, as the settings now say.
    void Rebuild()
    {
        form.reset();
        TMainForm::TOptions options;
        auto recording = std::make_unique<TRecordingHost>(app);
        host = recording.get();
        options.Host = std::move(recording);
        options.NoNavigation = true;
        form = std::make_unique<TMainForm>(app, std::move(options));
        test::InstallScriptedDialogs(app, asked, answers);
    }

    TWOCApp app;
    std::vector<int> answers{kMrCancel};
    std::vector<test::TAskedDialog> asked;
    TRecordingHost* host = nullptr;
    std::unique_ptr<TMainForm> form;
    std::map<QByteArray, QPointer<TFakePage>> pages;
    QByteArray throwingPage;
    QTemporaryDir folder;
    QDialog modalDialog;
};

TEST_F(MainFormTest, CompletesTheApplicationAndShowsTheStartPage)
{
    EXPECT_TRUE(app.MainWindowReady);
    EXPECT_TRUE(app.ActionCallback);
    ASSERT_NE(PageOf("TImportXNFFileFrame"), nullptr);
    EXPECT_EQ(app.CurrentPage, PageOf("TImportXNFFileFrame"));
    EXPECT_EQ(ShellValues().XNFFile, QStringLiteral("{Data}\\Overview.xnf"));
    EXPECT_EQ(GetNamedReceiver(kMainWindowReceiverName), form.get());
    // The pages sit in MainFrame on the geometry layer.
    EXPECT_EQ(PageOf("TImportXNFFileFrame")->parentWidget(), form->MainFrame);
    EXPECT_EQ(form->MainFrame->layout(), nullptr);
    form.reset();
    EXPECT_FALSE(app.MainWindowReady);
    EXPECT_FALSE(app.ActionCallback);
}

// The window fills only what its panels leave open: a strip between them (a stored layout or a
// slide may leave one) shows the window's colour, and under the panels each panel's own paint.
TEST_F(MainFormTest, TheWindowsColourShowsOnlyWhereNoPanelLies)
{
    form->resize(1000, 700);
    form->show();
    SetAlign(form->MainFrame, alNone);
    form->MainFrame->setGeometry(0, 120, 1000, 580);
    const QImage panelOwn = form->MainFrame->grab().toImage();
    const int stripTop = form->ButtonPanel->geometry().bottom() + 1;
    const int stripBottom = form->MainFrame->geometry().top() - 1;
    ASSERT_LT(stripTop, stripBottom);
    const QColor window = form->palette().color(form->backgroundRole());
    const QImage shot = form->grab().toImage();
    for (const int y : {stripTop, (stripTop + stripBottom) / 2, stripBottom}) {
        for (const int x : {0, 500, 999}) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(shot.pixelColor(x, y).rgb(), window.rgb());
        }
    }
    const QPoint inside = form->MainFrame->geometry().center();
    EXPECT_EQ(shot.pixelColor(inside).rgb(), panelOwn.pixelColor(inside - form->MainFrame->pos()).rgb());
    form->hide();
}

TEST_F(MainFormTest, DispatcherEdgeCases)
{
    const QString edited = folder.filePath(QStringLiteral("Holiday.pcf"));
    {
        QFile file(edited);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<x/>");
    }
    struct TCase {
        const char* Name;
        std::function<void()> Before;
        int32_t Action;
        QStringList Arguments;
        std::function<void()> Check;
    };
    const std::vector<TCase> cases = {
        {"an XNF file in capitals shows the XNF page", {}, kActBrowse, {QStringLiteral("/demo/Page.XNF")},
         [&] {
             EXPECT_EQ(app.CurrentPage, PageOf("TImportXNFFileFrame"));
             EXPECT_EQ(ShellValues().XNFFile, QStringLiteral("/demo/Page.XNF"));
             EXPECT_EQ(form->CurrentPageFile(), QStringLiteral("/demo/Page.XNF"));
         }},
        {"an HTML file with a help context", {}, kActBrowse, {QStringLiteral("/demo/info.htm"), QStringLiteral("12")},
         [&] {
             EXPECT_EQ(app.CurrentPage, PageOf("TFrameBrowser"));
             EXPECT_EQ(ShellValues().HtmlHelpContext, 12);
             EXPECT_EQ(ShellValues().HtmlFile, QStringLiteral("/demo/info.htm"));
         }},
        {"the cart without its refresh enters with mode 8", {}, kActOrderMain,
         {QStringLiteral("NoCartRefreshDueToUpdate")},
         [&] {
             ASSERT_NE(PageOf("TFrameOrderMain"), nullptr);
             EXPECT_EQ(PageOf("TFrameOrderMain")->Entries.back(), 8);
         }},
        {"the CD page shown again neither re-enters nor releases the book page",
         [&] {
             Dispatch(kActEditPhotobook, {});
             Dispatch(kActCDOrder, {});
             Dispatch(kActEditPhotobook, {});
             app.CurrentPage = PageOf("TFrameCDBurn");
             app.PreviousPage = PageOf("TFramePhotoBook");
             PageOf("TFrameCDBurn")->Entries.clear();
         },
         kActCDOrder, {},
         [&] {
             EXPECT_NE(PageOf("TFramePhotoBook"), nullptr);
             EXPECT_TRUE(PageOf("TFrameCDBurn")->Entries.empty());
         }},
        {"leaving the book page releases it", [&] { Dispatch(kActEditPhotobook, {}); }, kActCDOrder, {},
         [&] {
             EXPECT_EQ(PageOf("TFramePhotoBook"), nullptr);
             EXPECT_EQ(app.PreviousPage, nullptr);
         }},
        {"the import under a modal dialog only waits",
         [&] { PushModalDialog(&modalDialog); },
         kActDeviceImport, {},
         [&] {
             EXPECT_TRUE(form->PendingImport());
             EXPECT_TRUE(asked.empty()); // the import frame was not asked for
             PopModalDialog();
         }},
        {"showing the bar while it slides out does nothing", [&] { Dispatch(kActButtonPanelAnimation, {"Hide"}); },
         kActButtonPanelAnimation, {QStringLiteral("Show")},
         [&] {
             EXPECT_EQ(form->ButtonPanelState(), 2);
             EXPECT_TRUE(form->SlideRunning());
         }},
        {"a collage handed over while it is edited is named",
         [&] {
             Dispatch(kActEditPhotobook, {});
             host->EditedFile = edited;
         },
         kActOpenPhotoCollage, {edited, QStringLiteral("CmdLineCall")},
         [&] {
             ASSERT_EQ(asked.size(), 1u);
             EXPECT_EQ(asked[0].Text, QStringLiteral("The product Holiday.pcf is already open and currently edited."));
             EXPECT_FALSE(host->Calls.contains("OpenCollageFile " + edited));
         }},
        {"a cancelled product file clears the removal marks", [&] { host->ChosenFile.clear(); }, kActOpenPhotoProduct,
         {},
         [&] {
             EXPECT_TRUE(host->Calls.contains("ClearCartRemovalMarks"));
             EXPECT_TRUE(asked.empty());
         }},
        {"a number without a case runs the frame steps only", {}, 99, {},
         [&] {
             EXPECT_EQ(host->Calls, QStringList{"RemoveMarkedCartItems"});
             EXPECT_TRUE(asked.empty());
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        if (c.Before)
            c.Before();
        asked.clear();
        host->Calls.clear();
        Dispatch(c.Action, c.Arguments);
        EXPECT_FALSE(form->NavigationFrozen());
        c.Check();
        TearDown();
    }
}

TEST_F(MainFormTest, AnUnregisteredPageIsNotAvailableAndARegisteredOneShows)
{
    // While the program starts (no message loop yet) it is only logged.
    form->show();
    EXPECT_TRUE(Dispatch(kActAppTour, {}));
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(InLoop([&] { return Dispatch(kActLogin, {}); }));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].Text.contains(QStringLiteral("not available")));
    EXPECT_EQ(app.CurrentPage, PageOf("TImportXNFFileFrame"));

    asked.clear();
    RegisterPage("TFrameLogin");
    Dispatch(kActLogin, {});
    EXPECT_TRUE(asked.empty());
    ASSERT_NE(PageOf("TFrameLogin"), nullptr);
    EXPECT_EQ(app.CurrentPage, PageOf("TFrameLogin"));
}

TEST_F(MainFormTest, AFailingActionGivesTheCursorAndTheNavigationBack)
{
    throwingPage = "TFramePhotoBook";
    QWidget* bar = form->XNFNavigation->Widget();
    ASSERT_NE(bar, nullptr);
    Dispatch(kActEditPhotobook, {});
    EXPECT_FALSE(form->NavigationFrozen());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(bar->isEnabled());
    // The dispatcher is still there for the next action.
    Dispatch(kActOrderMain, {});
    EXPECT_EQ(app.CurrentPage, PageOf("TFrameOrderMain"));
}

TEST_F(MainFormTest, CloseIsRefusedWhileAnUploadRuns)
{
    form->show();
    SendWOCMessage(form.get(), kUploadProgressMessage, kUploadProgressStart);
    EXPECT_TRUE(form->UploadRunning());
    EXPECT_EQ(app.CurrentPage, PageOf("TUploadFrame"));
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());

    SendWOCMessage(form.get(), kUploadProgressMessage, kUploadProgressEnd);
    EXPECT_FALSE(form->UploadRunning());
    // The freed upload page is not shown again.
    EXPECT_EQ(PageOf("TUploadFrame"), nullptr);
    EXPECT_NE(app.CurrentPage, nullptr);
    EXPECT_TRUE(form->close());
}

// The program ends when its main window closes, even while another window of it is still
// counted as open (a page's question or progress left behind kept the process alive, hidden).
TEST_F(MainFormTest, ClosingTheMainWindowEndsTheMessageLoop)
{
    form->show();
    QWidget leftBehind;
    leftBehind.show();
    int code = -1;
    QTimer::singleShot(0, form.get(), [&] { EXPECT_TRUE(form->close()); });
    // Without the end the loop would run on: a generous bound ends it as a failure.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    bound.start(120000);
    code = QCoreApplication::exec();
    EXPECT_EQ(code, 0) << "the loop did not end with the main window";
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainFormTest, ApplicationMessagesGoToThePageOrTheBox)
{
    TErrorMsgParams params;
    params.Text = "The disc is full";
    params.Buttons = {TAppMsgDlgBtn::bRetry, TAppMsgDlgBtn::bCancel};
    PageOf("TImportXNFFileFrame")->AppMessageAnswer = kMrRetry;
    EXPECT_EQ(SendWOCMessage(form.get(), kAppMessageDlgMessage, 8888, reinterpret_cast<intptr_t>(&params)), kMrRetry);
    EXPECT_TRUE(asked.empty());

    // A page that does not answer, or an open modal dialog, leaves it to the box.
    PageOf("TImportXNFFileFrame")->AppMessageAnswer = 0;
    EXPECT_EQ(SendWOCMessage(form.get(), kAppMessageDlgMessage, 8888, reinterpret_cast<intptr_t>(&params)), kMrCancel);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text, QStringLiteral("The disc is full"));

    PageOf("TImportXNFFileFrame")->AppMessageAnswer = kMrRetry;
    QDialog dialog;
    PushModalDialog(&dialog);
    EXPECT_EQ(SendWOCMessage(form.get(), kAppMessageDlgMessage, 8888, reinterpret_cast<intptr_t>(&params)), kMrCancel);
    PopModalDialog();
    EXPECT_EQ(asked.size(), 2u);
}

// Cart > Empty and Cart > Load tell the main window; the page on show must show the cart anew
// (and a loaded cart's menu), or its rows, total and Next stay those of the old cart.
TEST_F(MainFormTest, TheCartMenusEmptyAndLoadRefreshThePageOnShow)
{
    ASSERT_TRUE(Dispatch(kActOrderMain, {}));
    TFakePage* page = PageOf("TFrameOrderMain");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(app.CurrentPage, page);
    SetCartHandlingHandler([](int32_t) { return true; });
    TBaseCart menu;
    struct Case {
        QAction* action;
        intptr_t mode;
    };
    for (const Case& c : {Case{menu.ActionEmptyCart, 1}, Case{menu.ActionLoadCart, 2}}) {
        SCOPED_TRACE(c.mode);
        page->Entries.clear();
        c.action->trigger();
        EXPECT_EQ(page->Entries, std::vector<intptr_t>{c.mode});
    }
    // A refresh after a closed dialog (entry mode 0) is the main window's own.
    page->Entries.clear();
    SendWOCMessage(form.get(), kPageRefreshMessage, 0);
    EXPECT_TRUE(page->Entries.empty());
    SetCartHandlingHandler({});
}

// A group at the lab's limit of pieces: a new product of it is refused, but the prints page,
// which holds the prints already ordered, opens so that they can be changed or taken out.
TEST_F(MainFormTest, ThePrintsPageOpensAtTheGroupsPieceLimit)
{
    host->AtPieceLimit = true;
    host->CompatibleKeys = {"Prints", "Calendars"};
    struct Case {
        TShellProductType type;
        const char* key;
        bool shown;
    };
    const Case cases[] = {
        {ptPrints, "Prints", true},
        {ptPrints, "Incompatible", false}, // the cart's own refusal still holds
        {ptProduct, "Calendars", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(Dispatch(kActBrowse, {}));
        host->Calls.clear();
        host->Type = c.type;
        Dispatch(kActViewGroup, {QString::fromLatin1(c.key)});
        EXPECT_EQ(app.CurrentPage == PageOf("TFrameSetupPrints") && PageOf("TFrameSetupPrints"), c.shown);
        EXPECT_FALSE(host->Calls.contains("OpenProductPage " + QString::fromLatin1(c.key)));
    }
    host->AtPieceLimit = false;
    Dispatch(kActViewGroup, {QStringLiteral("Calendars")});
    EXPECT_TRUE(host->Calls.contains(QStringLiteral("OpenProductPage Calendars")));
}

TEST_F(MainFormTest, ASecondStartWithAPhotoBookOpensItInTheRunningInstance)
{
    const QString book = folder.filePath(QStringLiteral("My Book.pbf"));
    {
        QFile file(book);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<x/>");
    }
    const int transfer = RegisterWOCMessage(kCmdLineTransferMessageName);
    EXPECT_EQ(SendWOCMessage(form.get(), transfer), 1);

    QStringList received;
    const TActionCallback dispatcher = app.ActionCallback;
    app.ActionCallback = [&](int32_t action, const QStringList& arguments) {
        received = arguments;
        received.prepend(QString::number(action));
        return dispatcher(action, arguments);
    };
    const std::u16string text = QString(QStringLiteral("  ") + book + QStringLiteral(" ")).toStdU16String();
    TCopyDataStruct data;
    data.dwData = kHandOffCommandLine;
    data.cbData = uint32_t(2 * (text.size() + 1));
    data.lpData = text.c_str();
    EXPECT_EQ(SendWOCMessage(form.get(), CopyDataMessage(), 0, reinterpret_cast<intptr_t>(&data)), 1);
    EXPECT_EQ(received, (QStringList{QString::number(kActOpenPhotobook), book, QStringLiteral("CmdLineCall")}));
    EXPECT_TRUE(host->Calls.contains("AddAndEditPhotobookRef " + book));
}

// A document handed over by a second start while the photo book page edits another: the edited
// one is offered for saving first, and a cancel keeps it in the page.
TEST_F(MainFormTest, ADocumentHandedOverOnTheBookPageOffersTheEditedOneForSavingFirst)
{
    struct TCase {
        const char* name;
        int32_t action;
        const char* file;
        const char* opened;
    };
    const TCase cases[] = {
        {"photo product", kActOpenPhotoProduct, "Show.ppd", "OpenPhotoProductFile "},
        {"collage", kActOpenPhotoCollage, "Poster.pcf", "OpenCollageFile "},
    };
    for (const TCase& c : cases) {
        const QString file = folder.filePath(QString::fromLatin1(c.file));
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("<x/>");
        }
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (keep ? ", cancelled" : ", answered"));
            Dispatch(kActEditPhotobook, {});
            host->EditedFile = folder.filePath(QStringLiteral("Edited.pbf"));
            host->KeepEdited = keep;
            host->Calls.clear();
            Dispatch(c.action, {file, QStringLiteral("CmdLineCall")});
            const QStringList expected = keep ? QStringList{"SaveAndCloseEditedDocument"}
                                              : QStringList{"SaveAndCloseEditedDocument", c.opened + file};
            EXPECT_EQ(host->Calls.filter(QRegularExpression("^(SaveAndClose|Open)")), expected);
        }
    }
}

TEST_F(MainFormTest, ACutOffDocumentIsToldInsteadOfNothing)
{
    struct Case {
        const char* name;
        int32_t action;
        const char* file;
        const char* content;
        const char* text;  // the message's beginning
        const char* opened; // the host call a readable file would have made
    };
    const Case cases[] = {
        {"photo book", kActOpenPhotobook, "Damaged.pbf", "<?xml version=\"1.0\"?><photobook_def><page",
         "The photo book \"%1\" could not be loaded (", "OpenPhotobookFile "},
        {"collage", kActOpenPhotoCollage, "Cut.pcf", "<?xml version=\"1.0\"?><multi_page_def product_id=\"Poster\"><pa",
         "The collage file is not valid and could not be loaded.", "OpenCollageFile "},
        {"photo product", kActOpenPhotoProduct, "Cut.ppd", "<?xml version=\"1.0\"?><multi_page_def product_",
         "The photo product file is not valid and could not be loaded.", "OpenPhotoProductFile "},
    };
    host->ReadDocuments = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = folder.filePath(QString::fromLatin1(c.file));
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.content);
        }
        for (const QStringList& arguments : {QStringList{file}, QStringList{file, QStringLiteral("CmdLineCall")}}) {
            asked.clear();
            host->Calls.clear();
            Dispatch(c.action, arguments);
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_TRUE(asked[0].Shown().startsWith(QString::fromLatin1(c.text).replace(QStringLiteral("%1"), file)))
                << asked[0].Shown().toStdString();
            EXPECT_EQ(asked[0].Params.Kind, mkError);
            EXPECT_FALSE(host->Calls.contains(QString::fromLatin1(c.opened) + file));
        }
        // Chosen in the open dialog (the photo book's dialog belongs to the host).
        if (c.action != kActOpenPhotobook) {
            asked.clear();
            host->ChosenFile = file;
            Dispatch(c.action, {});
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].Text, QString::fromLatin1(c.text));
        }
    }
    // The photo book's report offers a copy aside; the answer was Cancel.
    const QString book = folder.filePath(QStringLiteral("Damaged.pbf"));
    asked.clear();
    Dispatch(kActOpenPhotobook, {book});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].Shown().contains(QStringLiteral("Keep a copy of the damaged file as \"Damaged.pbf.damaged\"?")));
    EXPECT_FALSE(QFileInfo::exists(book + QStringLiteral(".damaged")));
}

TEST_F(MainFormTest, UpdateNoticesAnswerTheWaitingWorker)
{
    const QString detail = QStringLiteral("disk full");
    struct TCase {
        intptr_t Code;
        int Answer;
        intptr_t Result;
        QString Text;
    };
    const std::vector<TCase> cases = {
        {0, kMrYes, 1, QStringLiteral("A Software-Update is available.")},
        {0, kMrNo, 0, QStringLiteral("A Software-Update is available.")},
        {1, kMrYes, 1, detail},
        {3, 1, 0, QStringLiteral("There was an error during the update process. Error message: disk full")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Code);
        asked.clear();
        test::InstallScriptedDialogs(app, asked, {c.Answer});
        EXPECT_EQ(SendWOCMessage(form.get(), kUpdateNoticeMessage, c.Code, reinterpret_cast<intptr_t>(&detail)),
                  c.Result);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].Text, c.Text);
    }
}

TEST_F(MainFormTest, TheNavigationLockFollowsMessage1133)
{
    QWidget* bar = form->XNFNavigation->Widget();
    SendWOCMessage(form.get(), kNavigationLockMessage, 1);
    EXPECT_TRUE(form->NavigationLocked());
    EXPECT_FALSE(bar->isEnabled());
    // A frozen action ending does not undo the lock.
    Dispatch(kActEditPhotobook, {});
    EXPECT_FALSE(bar->isEnabled());
    SendWOCMessage(form.get(), kNavigationLockMessage, 0);
    EXPECT_FALSE(form->NavigationLocked());
    EXPECT_TRUE(bar->isEnabled());
}

// A progress locks the main window or, above it, the open modal dialog; its end gives both back
// whatever is open then, so no window stays disabled once the dialog closes.
TEST_F(MainFormTest, AProgressEndingLeavesNoWindowDisabled)
{
    constexpr uint8_t kOrderProgress = 5;
    const auto progress = [this](uint8_t kind) {
        SendWOCMessage(form.get(), kAppProgressMessage, AppProgressValueToWParam(0.5f), kind);
    };
    struct Case {
        const char* name;
        bool modalAtStart; // the dialog is open when the progress starts
        bool modalAtEnd;   // ... when it ends
    };
    for (const Case& c : {Case{"no dialog", false, false}, Case{"a dialog opened during the progress", false, true},
                          Case{"a dialog closed during the progress", true, false}, Case{"a dialog throughout", true, true}}) {
        SCOPED_TRACE(c.name);
        if (c.modalAtStart)
            PushModalDialog(&modalDialog);
        progress(kOrderProgress);
        EXPECT_EQ(form->isEnabled(), c.modalAtStart);
        if (c.modalAtStart && !c.modalAtEnd)
            PopModalDialog();
        if (!c.modalAtStart && c.modalAtEnd)
            PushModalDialog(&modalDialog);
        progress(kAppProgressHide);
        if (c.modalAtEnd)
            PopModalDialog();
        EXPECT_TRUE(form->isEnabled());
        EXPECT_TRUE(modalDialog.isEnabled());
        EXPECT_EQ(ModalDialogCount(), 0);
    }
}

TEST_F(MainFormTest, TheWizardVersionAndTheWindowClassesItPublishes)
{
    struct Case {
        const char* setting; // nullptr: not set
        int32_t version;
        bool wizard;
    };
    const Case cases[] = {{nullptr, 3, true}, {"1", 3, true}, {"2", 3, true}, {"3", 3, true}, {"4", 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "unset");
        if (c.setting)
            app.Settings.SetValue("pb_wizard_version", c.setting);
        Rebuild();
        EXPECT_EQ(form->WizardVersion(), c.version);
        EXPECT_EQ(HasShellClass(TShellClass::PhotobookWizardDialog), c.wizard);
    }
    EXPECT_EQ(MainPanel(), form->MainFrame);
    // The classes are found by name when used, so a page registered after the window counts.
    QWidget parent;
    EXPECT_EQ(MakeShellClass(TShellClass::OrganizingPage, &parent), nullptr);
    RegisterPage("TFrameOrganizing");
    QWidget* organizing = MakeShellClass(TShellClass::OrganizingPage, &parent);
    ASSERT_NE(organizing, nullptr);
    EXPECT_EQ(organizing, PageOf("TFrameOrganizing"));
    EXPECT_EQ(organizing->parentWidget(), &parent);
    // Gone with the window: nothing made afterwards reaches its panel.
    form.reset();
    EXPECT_EQ(MainPanel(), nullptr);
    EXPECT_FALSE(HasShellClass(TShellClass::OrganizingPage));
}

TEST_F(MainFormTest, TheTourFollowsOnlyTheFirstImportOfTheRun)
{
    QTemporaryDir registryFolder;
    SetRegistryFileNameForTests(registryFolder.filePath(QStringLiteral("registry.ini")));
    app.RegConfig = std::make_unique<TRegConfiguration>("Software\\DemoLab\\PhotoOrder\\", "Software\\DemoLab\\Account\\", "");
    int tours = 0;
    ShellDialogClasses().Set("TAppTourForm", [&tours](QWidget* owner) {
        ++tours;
        auto* dialog = new QDialog(owner);
        QTimer::singleShot(0, dialog, &QDialog::reject);
        return dialog;
    });
    // The import dialog closes as soon as it runs.
    ShellFrameClasses().Set("TImageImportFrame", [](QWidget* parent) {
        auto* frame = new QWidget(parent);
        QTimer::singleShot(0, frame, [frame] {
            if (auto* dialog = qobject_cast<QDialog*>(frame->window()))
                dialog->reject();
        });
        return frame;
    });
    struct Case {
        bool showTour;
        const char* setting;
        int tours;
    };
    const Case cases[] = {{true, "1", 1}, {false, "1", 0}, {true, "0", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.showTour << " " << c.setting);
        tours = 0;
        app.RegConfig->WriteElementBool("ShowTour", c.showTour);
        app.Settings.SetValue("show_tour", c.setting);
        Rebuild();
        InLoop([this] { return Dispatch(kActDeviceImport, {}); });
        EXPECT_FALSE(form->FirstImport());
        // Later imports, and the import page reporting the same import, bring no second tour.
        form->ImageImportFinished();
        EXPECT_EQ(tours, c.tours);
    }
    ShellDialogClasses().Remove("TAppTourForm");
    ShellFrameClasses().Remove("TImageImportFrame");
    form.reset();
    app.RegConfig.reset();
    SetRegistryFileNameForTests({});
}

TEST_F(MainFormTest, CloseEndsTheDialogThatHoldsItsPage)
{
    // The workflow asks for "Close" when the lab has answered: the new password is on its way,
    // the changed account data are taken. Only that dialog: the main window, a dialog owning
    // it, stays.
    form->show();
    const struct {
        const char* Class;
        const char* Name;
        int32_t Action;
    } cases[] = {
        {"TForgotPwdFrame", "ForgotPwdFrame", kActForgottenPassword},
        {"TEditUserDataFrame", "EditUserDataFrame", kActEditUserData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Class);
        bool closedByAction = false;
        bool opened = false;
        bool mainKept = false;
        ShellFrameClasses().Set(c.Class, [&](QWidget* parent) {
            auto* frame = new QWidget(parent);
            frame->setObjectName(QString::fromLatin1(c.Name));
            QTimer::singleShot(0, frame, [&, frame] {
                auto* dialog = qobject_cast<QDialog*>(frame->window());
                opened = dialog != nullptr && dialog->isVisible();
                Dispatch(c.Action, {QStringLiteral("close")});
                closedByAction = dialog != nullptr && !dialog->isVisible();
                mainKept = form->isVisible();
                if (dialog != nullptr && dialog->isVisible())
                    dialog->reject(); // the test goes on either way
            });
            return frame;
        });
        InLoop([&] { return Dispatch(c.Action, {QStringLiteral("Open")}); });
        EXPECT_TRUE(opened);
        EXPECT_TRUE(closedByAction);
        EXPECT_TRUE(mainKept);
        ShellFrameClasses().Remove(c.Class);
    }
}

// The dispatcher's dialogs are dialog forms: the frame is told its dialog is shown (the
// forgotten-password page sets its focus then), and a frame that refuses keeps its dialog open
// against the close button and a button's result alike.
TEST_F(MainFormTest, AFrameInADialogIsToldItIsShownAndMayKeepItsDialogOpen)
{
    ShellDialogClasses().Set("TDialogForm", [](QWidget* owner) -> QDialog* { return new TDialogForm(owner); });
    QPointer<TFakePage> frame;
    bool inDialogForm = false;
    int shown = -1;
    bool openAfterRefusal = false;
    int leftAfterRefusal = -1;
    int left = -1;
    ShellFrameClasses().Set("TForgotPwdFrame", [&](QWidget* parent) {
        frame = new TFakePage(parent);
        MarkAsFrame(frame, QStringLiteral("TForgotPwdFrame"));
        frame->LeaveAnswer = 1;
        // Once the dialog's loop runs what its showing posted.
        QTimer::singleShot(0, frame, [&] {
            QTimer::singleShot(0, frame, [&] {
                auto* dialog = qobject_cast<TDialogForm*>(frame->window());
                inDialogForm = dialog != nullptr && dialog->isVisible();
                if (!inDialogForm) {
                    frame->window()->close();
                    return;
                }
                shown = frame->Shown;
                dialog->close(); // the window's close button
                dialog->done(1); // a button's modal result
                openAfterRefusal = dialog->isVisible();
                leftAfterRefusal = frame->Left;
                frame->LeaveAnswer = 0;
                dialog->done(1);
                left = frame->Left;
            });
        });
        return frame.data();
    });
    InLoop([&] { return Dispatch(kActForgottenPassword, {QStringLiteral("Open")}); });
    ShellFrameClasses().Remove("TForgotPwdFrame");
    ShellDialogClasses().Remove("TDialogForm");
    EXPECT_TRUE(inDialogForm);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(leftAfterRefusal, 0);
    EXPECT_EQ(left, 1);
    EXPECT_TRUE(frame.isNull()) << "freed with its dialog";
    EXPECT_EQ(ModalDialogCount(), 0);
}

TEST_F(MainFormTest, HelpWithoutATopicShowsTheContextOfTheOpenDialogOrOfThePageShown)
{
    int shownTopic = -2;
    ShellFrameClasses().Set("THelpFrame", [&](QWidget* parent) {
        shownTopic = ShellValues().HelpTopic;
        return new QWidget(parent);
    });
    QWidget* page = PageOf("TImportXNFFileFrame");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(app.CurrentPage, page);
    const struct {
        const char* Name;
        QVariant PageContext; // invalid: the page declares none
        QStringList Arguments;
        int Topic;
    } cases[] = {
        {"the page's context", 12, {}, 12},
        {"a topic given wins", 12, {QStringLiteral("7")}, 7},
        {"a page without context: the start of the help", QVariant(), {}, -1},
        // A topic that is no number (a "showhelp:" link with a word) opens no help at all.
        {"a topic that is no number", 12, {QStringLiteral("terms")}, -2},
        {"a topic with a number after a word", 12, {QStringLiteral("topic7")}, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        page->setProperty("HelpContext", c.PageContext);
        shownTopic = -2;
        Dispatch(kActHelp, c.Arguments);
        EXPECT_EQ(shownTopic, c.Topic);
    }
    // A page shown inside the page (a preview over the photo book) answers; closed, it does not.
    page->setProperty("HelpContext", QVariant());
    auto preview = std::make_unique<QWidget>(page);
    preview->setProperty("HelpContext", 102);
    preview->show();
    Dispatch(kActHelp, {});
    EXPECT_EQ(shownTopic, 102);
    preview->hide();
    Dispatch(kActHelp, {});
    EXPECT_EQ(shownTopic, -1);
    preview.reset();
    // F1 in a dialog: the context of the page the dialog holds.
    page->setProperty("HelpContext", 12);
    QDialog dialog(form.get());
    auto* inner = new QWidget(&dialog);
    inner->setProperty("HelpContext", 8);
    shownTopic = -2;
    QTimer::singleShot(0, &dialog, [&] {
        Dispatch(kActHelp, {});
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(shownTopic, 8);
    ShellFrameClasses().Remove("THelpFrame");
}

// Help asked from a modal dialog must take input above it: beside it, it would show but stay
// blocked, neither readable nor closable, until that dialog closes.
TEST_F(MainFormTest, HelpAskedFromAModalDialogTakesInputAboveIt)
{
    int made = 0;
    Qt::WindowModality modality = Qt::NonModal;
    ShellFrameClasses().Set("THelpFrame", [&](QWidget* parent) {
        ++made;
        modality = parent->window()->windowModality();
        return new QWidget(parent);
    });
    Dispatch(kActHelp, {QStringLiteral("29")});
    EXPECT_EQ(made, 1);
    EXPECT_EQ(modality, Qt::NonModal);
    QDialog dialog(form.get());
    QTimer::singleShot(0, &dialog, [&] {
        Dispatch(kActHelp, {QStringLiteral("29")});
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(made, 2);
    EXPECT_EQ(modality, Qt::ApplicationModal);
    ShellFrameClasses().Remove("THelpFrame");
}

TEST_F(MainFormTest, ShellQuestionsAndMenuHintsGoThroughTheMainWindow)
{
    answers = {kMrYes, kMrNo};
    Rebuild();
    EXPECT_TRUE(ConfirmShellOperation(TShellConfirm::ReplaceEntry, {QStringLiteral("/pictures/a.jpg")}));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].Text.contains(QLatin1String("/pictures/a.jpg")));
    EXPECT_FALSE(ConfirmShellOperation(TShellConfirm::DeletePermanently, {QStringLiteral("<b>x</b>.jpg")}));
    // Names are shown as text in the HTML question, never as markup.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[1].Text.contains(QLatin1String("&lt;b&gt;x&lt;/b&gt;.jpg")));

    // A worker's question is asked on the main thread while the worker waits.
    bool workerAnswer = true;
    Qt::HANDLE askedOn = nullptr;
    test::InstallScriptedDialogs(app, asked, {kMrNo});
    auto recorded = app.DialogCallbackW;
    app.DialogCallbackW = [&](const QString& text, const TMessageDialogParams& params) {
        askedOn = QThread::currentThreadId();
        return recorded(text, params);
    };
    QThread* worker = CreateJoinableThread([&] {
        workerAnswer = ConfirmShellOperation(TShellConfirm::DeleteEntries, {QStringLiteral("a"), QStringLiteral("b")});
    });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    JoinThread(worker);
    delete worker;
    EXPECT_FALSE(workerAnswer);
    EXPECT_EQ(askedOn, QThread::currentThreadId());

    // The hovered menu item's hint shows in the status line, which goes when the hint does.
    SetWideApplicationHint(QStringLiteral("Opens the shopping cart"));
    ASSERT_NE(form->StatusLine, nullptr);
    EXPECT_FALSE(form->StatusLine->isHidden());
    EXPECT_EQ(form->StatusLine->geometry().bottom(), form->height() - 1);
    SetWideApplicationHint(QString());
    EXPECT_TRUE(form->StatusLine->isHidden());
    // Without the window nobody is called.
    form.reset();
    SetWideApplicationHint(QStringLiteral("after"));
}

// A navigation bar that records what the main window marks.
class TMarkingBar : public QWidget, public IXNFViewer, public INavigationMarks {
public:
    explicit TMarkingBar(QWidget* parent) : QWidget(parent) {}
    QWidget* Widget() override { return this; }
    void SetXNFFile(const QString&) override {}
    QString XNFFile() const override { return {}; }
    QTextBrowser* GetHtmlViewer() override { return nullptr; }
    void SetHtmlStyle(const QString&) override {}
    void SetNavigateHandler(TNavigateHandler) override {}
    void SetTextHook(TTextHook) override {}
    void SetCurrentAction(const QString& action) override { Marked = action; }
    void SetButtonsEnabled(bool enabled) override { Enabled = enabled; }
    QString Marked;
    bool Enabled = true;
};

TEST_F(MainFormTest, TheLocationIsMarkedWhenTheProgramFallsIdle)
{
    TMarkingBar* bar = nullptr;
    SetXNFViewerMaker([&bar](QWidget* parent) -> IXNFViewer* {
        // The pages' viewers are plain; the first one made is the navigation bar.
        if (bar != nullptr)
            return new TMarkingBar(parent);
        bar = new TMarkingBar(parent);
        return bar;
    });
    Rebuild();
    SetXNFViewerMaker({});
    ASSERT_NE(bar, nullptr);
    const QString start = app.NormalizeActionText(QStringLiteral("Browse()"));
    const QString cart = app.NormalizeActionText(QStringLiteral("OrderMain()"));
    const auto idle = [] { Q_EMIT QAbstractEventDispatcher::instance()->aboutToBlock(); };
    EXPECT_EQ(bar->Marked, start);
    Dispatch(kActOrderMain, {});
    EXPECT_EQ(bar->Marked, cart);
    QWidget* orderMain = app.CurrentPage;
    ASSERT_EQ(orderMain, PageOf("TFrameOrderMain"));
    // A page shown without the dispatcher (the application object's own actions) is marked when
    // the program falls idle.
    app.CurrentPage = PageOf("TImportXNFFileFrame");
    idle();
    EXPECT_EQ(bar->Marked, start);
    // Locked by the order pages, the bar marks nothing; unlocked, the location again.
    SendWOCMessage(form.get(), kNavigationLockMessage, 1);
    EXPECT_FALSE(bar->Enabled);
    bar->Marked = QStringLiteral("untouched");
    app.CurrentPage = orderMain;
    idle();
    EXPECT_EQ(bar->Marked, QStringLiteral("untouched"));
    SendWOCMessage(form.get(), kNavigationLockMessage, 0);
    EXPECT_TRUE(bar->Enabled);
    EXPECT_EQ(bar->Marked, cart);
}

TEST(ActionExecuteWatcherTest, EveryTriggerReachesTheHandlerOnce)
{
    QByteArrayList executed;
    QObject owner;
    auto* watcher = new TActionExecuteWatcher([&](const QByteArray& name) { executed << name; }, &owner);
    // An action on two widgets (menu and tool button) is connected once.
    QMenu menu;
    QWidget bar;
    auto* save = new QAction(QStringLiteral("Save"), &menu);
    save->setObjectName(QStringLiteral("ActionSave"));
    menu.addAction(save);
    bar.addAction(save);
    // The data module's actions sit on no widget.
    QObject module;
    auto* sort = new QAction(&module);
    sort->setObjectName(QStringLiteral("ActionSortFileName"));
    watcher->WatchChildren(&module);
    watcher->WatchChildren(&module);
    save->trigger();
    sort->trigger();
    save->trigger();
    EXPECT_EQ(executed, (QByteArrayList{"ActionSave", "ActionSortFileName", "ActionSave"}));
    // An action made before the watcher and added after it counts as well.
    QAction late(QStringLiteral("Late"));
    late.setObjectName(QStringLiteral("ActionLate"));
    delete watcher;
    executed.clear();
    auto* second = new TActionExecuteWatcher([&](const QByteArray& name) { executed << name; }, &owner);
    menu.addAction(&late);
    late.trigger();
    EXPECT_EQ(executed, QByteArrayList{"ActionLate"});
    delete second;
}

TEST(MainFormRulesTest, LocationAndCloseDecisions)
{
    int32_t action = 0;
    QString argument;
    EXPECT_TRUE(LocationAction({"TImportXNFFileFrame", QStringLiteral("{Data}\\A.xnf"), {}}, action, argument));
    EXPECT_EQ(action, kActBrowse);
    EXPECT_EQ(argument, QStringLiteral("{Data}\\A.xnf"));
    EXPECT_TRUE(LocationAction({"TFrameSetupPrints", {}, QStringLiteral("Prints_10x15")}, action, argument));
    EXPECT_EQ(action, kActViewGroup);
    EXPECT_EQ(argument, QStringLiteral("Prints_10x15"));
    EXPECT_TRUE(LocationAction({"TFrameOrderMain", {}, {}}, action, argument));
    EXPECT_EQ(action, kActOrderMain);
    EXPECT_TRUE(argument.isEmpty());
    EXPECT_FALSE(LocationAction({"TFrameLogin", {}, {}}, action, argument));

    int cartAsked = 0;
    auto query = [&](bool page, bool cart, bool upload) {
        TCloseQuery q;
        q.CanLeavePage = [page] { return page; };
        q.QueryCloseCart = [&cartAsked, cart] {
            ++cartAsked;
            return cart;
        };
        q.UploadRunning = upload;
        return MayCloseMainWindow(q);
    };
    EXPECT_TRUE(query(true, true, false));
    EXPECT_FALSE(query(true, true, true));
    EXPECT_FALSE(query(true, false, false));
    cartAsked = 0;
    EXPECT_FALSE(query(false, true, false));
    EXPECT_EQ(cartAsked, 0); // a page that stays is not followed by the cart question
}

TEST(MainFormRulesTest, PaintRateCaption)
{
    const QString prefix = QStringLiteral("PaintPhoto-Aufrufe pro Sekunde f\u00fcr markiertes Bild: ");
    const std::pair<int64_t, const char*> cases[] = {{0, "0.0"}, {123456, "12.3"}, {99999, "10.0"}, {5, "0.0"}};
    for (const auto& [rate, shown] : cases)
        EXPECT_EQ(PaintRateCaption(rate), prefix + QLatin1String(shown)) << rate;
}

TEST(LiveObjectRegistryTest, NumbersFindLiveObjectsOnly)
{
    auto view = std::make_unique<QObject>();
    const int32_t number = RegisterLiveObject(view.get());
    EXPECT_GT(number, 0);
    EXPECT_EQ(RegisterLiveObject(view.get()), number);
    EXPECT_EQ(FindLiveObject(number), view.get());
    EXPECT_EQ(FindLiveObject(ParseLiveObjectNumber(QString::number(number))), view.get());
    for (const char* text : {"", "abc", "-1", "0x10", "12abc", "99999999999"})
        EXPECT_EQ(ParseLiveObjectNumber(QString::fromLatin1(text)), 0) << text;
    view.reset();
    EXPECT_EQ(FindLiveObject(number), nullptr);
}

} // namespace
} // namespace woc
