// The prices page, offscreen: what fills it, what "Refresh" starts and refuses, and a refresh
// through a real online update against the lab server (a process, over TLS), after which the new
// prices show, or, when the run fails, the window is usable again.
#include "ordering/pages/prices_frame.h"

#include "app/core/language_texts.h"
#include "app/core/update_controller.h"
#include "app/core/woc_app.h"
#include "app/core/xnf_viewer_port.h"
#include "app/main/app_services_impl.h"
#include "app/fake_order_interface.h"
#include "foundation/files/registry.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/net/ina.h"
#include "ordering/shared/price_list_texts.h"
#include "ordering/update/update_setup.h"
#include "common/test_util.h"
#include "controls/geometry/control_geometry.h"
#include "lab_server_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace woc {
namespace {

using test::WriteFile;

// The protocol's price list: the data folder's "Prices.dat" as it is now.
class TPriceListProtocol : public test::TFakeOrderInterface {
public:
    QString DataFolder;
    // Each call's width is kept, so a test can tell how often the protocol was asked for a list as
    // well as with which width.
    std::vector<int32_t> Widths;
    void GeneratePriceList(const TPriceListParams& params, QString& html) override
    {
        Widths.push_back(params.Width);
        QFile file(DataFolder + "/Prices.dat");
        html = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

// The main window's answer whether a product page is shown.
class TMainWindowQuery : public QObject {
public:
    bool ProductPageActive = false;
    bool event(QEvent* e) override
    {
        // AsWOCMessage gives null for events that are not this message, and these go on to
        // QObject. The answer travels back in the message itself, so the sender can read Result
        // once the send has returned.
        if (TWOCMessage* message = AsWOCMessage(e, kProductPageQueryMessage)) {
            message->Result = ProductPageActive ? 1 : 0;
            return true;
        }
        return QObject::event(e);
    }
};

// Notes the start of a price list update and does nothing else. As the run never ends, what the
// page did at the start, such as disabling its window, stays in place for the test to check.
// Running is set by the test to play a run already under way.
class TControllerSpy : public IUpdateController {
public:
    std::vector<QWidget*> PriceListStarts;
    bool Running = false;
    void StartUpdate(uint8_t, bool) override {}
    void StartPriceListUpdate(QPointer<QWidget> window) override { PriceListStarts.push_back(window.data()); }
    void StartPriceUpdateRun() override {}
    void LoginAndUpdate() override {}
    void UpdateDone(bool, bool) override {}
    bool CanPlaceOrder() override { return true; }
    bool IsRunning() const override { return Running; }
    int GetCustomUpdateAtStartupMode() const override { return -1; }
};

// The page viewer as the page drives it.
class TViewerSpy : public QWidget, public IXNFViewer {
public:
    // The text browser is a child of the viewer, and the viewer one of the parent the page passes
    // in, so Qt deletes both with the page. The handlers below are public for the tests to call
    // them as a click in the viewer would.
    explicit TViewerSpy(QWidget* parent) : QWidget(parent), Html(new QTextBrowser(this)) {}
    QWidget* Widget() override { return this; }
    void SetXNFFile(const QString& path) override { Files << path; }
    QString XNFFile() const override { return Files.isEmpty() ? QString() : Files.last(); }
    QTextBrowser* GetHtmlViewer() override { return Html; }
    void SetHtmlStyle(const QString& style) override { Style = style; }
    void SetNavigateHandler(TNavigateHandler handler) override { Navigate = std::move(handler); }
    void SetTextHook(TTextHook hook) override { TextHook = std::move(hook); }
    TNavigateHandler Navigate;
    TTextHook TextHook;
    QStringList Files;
    QString Style;
    QTextBrowser* Html;
};

class PricesFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        m_app.DataFolder = m_temp.filePath("data");
        WriteFile(m_app.DataFolder + "/Prices.dat", "<p>Print 10x15: 0,19 EUR</p>");
        m_protocol.DataFolder = m_app.DataFolder;
        // m_protocol is a member of the fixture, so the owning pointer gets a deleter that does
        // nothing; a real delete would hit an object that was not made with new.
        m_app.OrderInterface = TOwnedPtr<IOrderInterface>(&m_protocol, [](IOrderInterface*) {});
        m_app.MainWindowHandle = &m_mainWindow;
        m_app.DialogCallbackW = [this](const QString& text, const TMessageDialogParams&) {
            m_dialogs << text;
            return 1;
        };
        m_services.Hooks.CheckInternetConnection = [this](bool) { return m_online; };
        m_app.Services = &m_services;
        SetUpdateControllerGetter([this]() -> IUpdateController* { return &m_spy; });
        SetXNFViewerMaker([this](QWidget* parent) -> IXNFViewer* {
            m_viewer = new TViewerSpy(parent);
            return m_viewer;
        });
    }
    void TearDown() override
    {
        // The page goes first, while the viewer maker, the controller getter and the services it
        // was built with are still there. After that the process-wide functions are cleared,
        // because their lambdas hold the address of this fixture. Services is set to null since
        // m_services, declared later, is destroyed before m_app.
        delete m_holder;
        SetXNFViewerMaker({});
        SetUpdateControllerGetter({});
        ResetPriceListTexts();
        m_app.Services = nullptr;
        m_app.OrderInterface.reset();
    }

    TPricesFrame* MakePage()
    {
        // Deleting the old holder deletes the old page and its viewer with it. m_page and m_viewer
        // then point to the new ones, so pointers a test took before this call must not be used
        // any more.
        delete m_holder;
        m_holder = new QWidget;
        m_page = new TPricesFrame(m_holder);
        return m_page;
    }
    void Refresh() { SendWOCMessage(m_page, kPageRefreshMessage); }
    QString Shown() const { return m_viewer->Html->toPlainText(); }

    QTemporaryDir m_temp;
    TWOCApp m_app;
    TAppServices m_services{m_app};
    TPriceListProtocol m_protocol;
    TMainWindowQuery m_mainWindow;
    TControllerSpy m_spy;
    bool m_online = true;
    QStringList m_dialogs;
    QWidget* m_holder = nullptr;
    TPricesFrame* m_page = nullptr;
    TViewerSpy* m_viewer = nullptr;
};

TEST_F(PricesFrameTest, TheModeChoosesBetweenTheStaticPageAndTheProtocolsList)
{
    const struct {
        const char* mode;
        const char* star;
        bool staticPage;
    } cases[] = {{"2", "", true}, {"", "*", false}, {"0", "", false}, {"258", "", true}};
    // The mode 258 counts as 2, the static page: 258 is 256 + 2, and its low byte is 2. An empty
    // mode behaves like 0 and gives the protocol's list.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + "/" + c.star);
        m_app.Settings.SetValue("pricelist_mode", c.mode);
        m_app.Settings.SetValue("price_info_star", c.star);
        // Cleared before the page is made, so a request for the list during construction would
        // count too. The single width expected below therefore comes from Refresh.
        m_protocol.Widths.clear();
        MakePage();
        Refresh();
        if (c.staticPage) {
            EXPECT_TRUE(m_protocol.Widths.empty()) << "the protocol is never asked";
            EXPECT_EQ(m_viewer->Files, QStringList{"{Data}\\Details.xnf"});
            EXPECT_TRUE(m_page->ArticleLabel->isHidden());
        } else {
            EXPECT_EQ(m_protocol.Widths, std::vector<int32_t>{TPricesFrame::kDesignWidth - 50});
            EXPECT_EQ(Shown(), "Print 10x15: 0,19 EUR");
            EXPECT_FALSE(m_page->ArticleLabel->isHidden());
        }
        EXPECT_EQ(m_page->PriceConditionsLabel->isHidden(), QByteArray(c.star).isEmpty());
    }
}

TEST_F(PricesFrameTest, TheSizeSettingsReplaceTheDesignSizeUnlessZero)
{
    const struct {
        const char* width;
        const char* height;
        QSize size;
    } cases[] = {{"0", "", QSize(557, 562)}, {"700", "640", QSize(700, 640)}, {"", "0", QSize(557, 562)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.width) + "x" + c.height);
        m_app.Settings.SetValue("pricelist_width", c.width);
        m_app.Settings.SetValue("pricelist_height", c.height);
        // Zero and an empty setting both leave the design size. The size is right as soon as the
        // page is made, without a Refresh.
        EXPECT_EQ(MakePage()->size(), c.size);
    }
    EXPECT_EQ(m_viewer->Style, "Standard");
    QString header;
    QString bottom;
    ASSERT_TRUE(GetPriceListTexts(header, bottom));
    EXPECT_EQ(header, " ");
    EXPECT_EQ(bottom, " ");
}

// On the form geometry: the header on top, the buttons at the bottom right, the conditions line
// above them when shown, the list in the rest with the viewer below the article line (or filling
// the list when that line is hidden); all of it follows the page's size.
TEST_F(PricesFrameTest, TheControlsFollowThePageOnTheFormGeometry)
{
    TAlignWatch watch;
    m_app.Settings.SetValue("price_info_star", "*");
    TPricesFrame* page = MakePage();
    m_holder->show(); // a hidden widget hears of its new size only when shown
    QWidget* background = page->BackgroundPanel;
    auto* buttons = page->findChild<QWidget*>(QStringLiteral("ButtonPanel"));
    ASSERT_NE(buttons, nullptr);
    // Qt's QRect counts its last row and column as inside, so bottom is top + height - 1. This is
    // why a neighbour below starts at bottom + 1: a header from 0 with a height of 30 ends at 29,
    // and the list starts at 30.
    const auto check = [&](QSize size) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        EXPECT_EQ(background->geometry(), QRect(QPoint(0, 0), size));
        const QRect inner = background->contentsRect();
        EXPECT_EQ(page->HeaderButton->geometry().topLeft(), inner.topLeft());
        EXPECT_EQ(page->HeaderButton->width(), inner.width());
        EXPECT_EQ(buttons->geometry().bottomRight(), inner.bottomRight());
        // The button's right edge is mapped into the panel because x alone is relative to its own
        // parent, which need not be the panel. The last column is width - 1 on both sides of the
        // comparison.
        EXPECT_EQ(page->CloseButton->mapTo(buttons, QPoint(page->CloseButton->width() - 1, 0)).x(),
                  buttons->width() - 1);
        EXPECT_LT(page->UpdateButton->geometry().right(), page->CloseButton->x());
        EXPECT_GT(page->UpdateButton->width(), 0);
        EXPECT_EQ(page->UpdateButton->y(), page->CloseButton->y());
        const QRect list = page->LinkListPanel->geometry();
        EXPECT_EQ(list.top(), page->HeaderButton->geometry().bottom() + 1);
        const QWidget* below = page->PriceConditionsLabel->isHidden() ? buttons : page->PriceConditionsLabel;
        EXPECT_EQ(list.bottom() + 1, below->y());
        if (!page->PriceConditionsLabel->isHidden()) {
            EXPECT_EQ(page->PriceConditionsLabel->geometry().bottom() + 1, buttons->y());
        }
        EXPECT_EQ(list.width(), inner.width());
        const QRect viewer = page->XNFViewer->Widget()->geometry();
        const QRect listInner = page->LinkListPanel->contentsRect();
        EXPECT_EQ(viewer.top(), page->ArticleLabel->isHidden() ? listInner.top()
                                                               : page->ArticleLabel->geometry().bottom() + 1);
        EXPECT_EQ(viewer.bottomRight(), listInner.bottomRight());
        EXPECT_GT(viewer.height(), 0);
    };
    check(QSize(557, 562));
    Refresh(); // the conditions line shows
    ASSERT_FALSE(page->PriceConditionsLabel->isHidden());
    check(QSize(557, 562));
    page->resize(700, 640);
    check(QSize(700, 640));
    m_app.Settings.SetValue("pricelist_mode", "2");
    m_app.Settings.SetValue("price_info_star", "");
    Refresh(); // the static page: no article line, no conditions line
    ASSERT_TRUE(page->ArticleLabel->isHidden());
    check(QSize(700, 640));
}

// The look's maker builds the header and the buttons; what they do stays the page's.
TEST_F(PricesFrameTest, TheLooksMakerBuildsTheHeaderAndTheButtons)
{
    struct Made {
        TPricesControl Kind;
        QByteArray Picture;
        QString Caption;
        std::function<void()> OnClick;
        QWidget* Control;
    };
    std::vector<Made> made;
    SetPricesControlMaker([&made](QWidget* parent, const TPricesControlSpec& spec) {
        auto* control = new QWidget(parent);
        control->resize(90, 30);
        made.push_back({spec.Kind, spec.Picture, spec.Caption, spec.OnClick, control});
        return control;
    });
    TPricesFrame* page = MakePage();
    // The maker is removed as soon as the page is built: it writes to the local vector made, and
    // the plain page at the end needs it gone. The recorded controls and click functions keep
    // working.
    SetPricesControlMaker({});
    ASSERT_EQ(made.size(), 3u);
    const struct {
        QWidget* control;
        TPricesControl kind;
        const char* picture;
        const char* caption;
        bool clicks;
    } cases[] = {{page->HeaderButton, TPricesControl::Header, "Pricelist", "Price list", false},
                 {page->UpdateButton, TPricesControl::Button, "Update", "Refresh", true},
                 {page->CloseButton, TPricesControl::Button, "Close", "Close", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        // Matched by pointer, so the table does not depend on the order in which the page asks for
        // its controls. The click below does: made[2] is the Close button because it is made last.
        const auto it = std::find_if(made.begin(), made.end(), [&](const Made& m) { return m.Control == c.control; });
        ASSERT_NE(it, made.end());
        EXPECT_EQ(it->Kind, c.kind);
        EXPECT_EQ(it->Picture, QByteArray(c.picture));
        EXPECT_EQ(it->Caption, QString::fromLatin1(c.caption));
        EXPECT_EQ(bool(it->OnClick), c.clicks);
    }
    // The made Close button's click closes the page's window.
    m_holder->show();
    made[2].OnClick();
    EXPECT_FALSE(m_holder->isVisible());
    // Without a maker the page has plain buttons again, under the same names.
    TPricesFrame* plain = MakePage();
    EXPECT_NE(qobject_cast<QPushButton*>(plain->CloseButton), nullptr);
    EXPECT_EQ(plain->CloseButton->objectName(), QStringLiteral("CloseButton"));
}

TEST_F(PricesFrameTest, TheViewersLinksRunAsActionsAndItsTextsAreExpanded)
{
    // The table must exist before a link is followed: it turns the name Browse into the action
    // number 2. The argument arrives as written, with {Data} still in it.
    m_app.BuildActionTable();
    QStringList actions;
    m_app.ActionCallback = [&actions](int32_t action, const QStringList& arguments) {
        actions << QString::number(action) + "(" + arguments.join(';') + ")";
        return true;
    };
    SetTextOverride("PriceNote", QStringLiteral("Prices incl. VAT"));
    MakePage();
    ASSERT_TRUE(m_viewer->Navigate && m_viewer->TextHook);
    m_viewer->Navigate("Browse({Data}\\Overview.xnf)");
    EXPECT_EQ(actions, QStringList{"2({Data}\\Overview.xnf)"});
    EXPECT_EQ(m_viewer->TextHook("{[lang]PriceNote}"), "Prices incl. VAT");
    // The override lives outside the fixture, so it is undone here and does not reach later tests.
    SetTextOverride("PriceNote", QString());
}

TEST_F(PricesFrameTest, RefreshIsRefusedWithAProductPageOpenOrWithoutConnection)
{
    MakePage();
    m_mainWindow.ProductPageActive = true;
    m_page->UpdateButtonClick();
    EXPECT_EQ(m_dialogs, QStringList{QString::fromLatin1(kUpdateBlockedByEditorText)});
    EXPECT_TRUE(m_spy.PriceListStarts.empty());
    EXPECT_TRUE(m_holder->isEnabled());

    m_mainWindow.ProductPageActive = false;
    // Cleared here, the list stays empty to the end of the test, which shows that the refusals
    // without connection and during a run raise no dialog.
    m_dialogs.clear();
    m_online = false;
    m_page->UpdateButtonClick();
    EXPECT_TRUE(m_spy.PriceListStarts.empty());
    EXPECT_TRUE(m_holder->isEnabled());

    // A run already in progress would never tell this page its end.
    m_online = true;
    m_spy.Running = true;
    m_page->UpdateButtonClick();
    EXPECT_TRUE(m_spy.PriceListStarts.empty());
    EXPECT_TRUE(m_holder->isEnabled());

    m_spy.Running = false;
    m_page->UpdateButtonClick();
    EXPECT_EQ(m_spy.PriceListStarts, std::vector<QWidget*>{m_page});
    EXPECT_FALSE(m_holder->isEnabled()) << "disabled while the run goes";
    EXPECT_TRUE(m_dialogs.isEmpty());
}

TEST_F(PricesFrameTest, TheEndOfAnApplicationMessageEnablesThePageAndAfterAFailedRunItsWindow)
{
    MakePage();
    m_holder->setEnabled(false);
    m_page->setEnabled(false);
    SendWOCMessage(m_page, kAppMessageDlgMessage);
    // isEnabledTo asks whether the page is enabled apart from its holder. isEnabled would be false
    // here in any case, since a disabled parent disables its children.
    EXPECT_TRUE(m_page->isEnabledTo(m_holder));
    EXPECT_FALSE(m_holder->isEnabled()) << "a window the page did not disable stays as it is";

    m_holder->setEnabled(true);
    // This time the page itself disables the window, through a started run, and so the same
    // message enables it again. The page has to remember which of the two cases it is in.
    m_page->UpdateButtonClick();
    ASSERT_FALSE(m_holder->isEnabled());
    SendWOCMessage(m_page, kAppMessageDlgMessage);
    EXPECT_TRUE(m_holder->isEnabled());
}

// Refresh through the program's update controller against the lab server.
class PricesFrameUpdateTest : public PricesFrameTest {
protected:
    void SetUp() override
    {
        PricesFrameTest::SetUp();
        ASSERT_TRUE(m_server.Started());
        SetINATrustedCertificates(m_server.CertificatePem());
        m_tempFolder = std::make_unique<test::TTempFolderOverride>(m_temp.filePath("tmp"));
        SetRegistryFileNameForTests(m_temp.filePath("config/registry.ini"));
        m_app.Settings.SetValue("updateurl", m_server.Url("/update"));
        m_app.Settings.SetValue("updateoperator", "demo-lab");
        m_serverFolder = m_temp.filePath("server");
        // The server offers 0,15 while the local file says 0,19, so the price shown tells which
        // file the page has read.
        WriteFile(m_serverFolder + "/data/Prices.dat", "<p>Print 10x15: 0,15 EUR</p>");
        WriteFile(m_temp.filePath("app/photo-order"), "program 1");

        // The order workflow's product update ends in UpdateDone, later, as the workflow's does.
        TUpdateSetup::THooks hooks;
        // The zero timer lets StartProductUpdate return before UpdateDone runs from the event
        // loop. With m_mainWindow as context the call is dropped if that object is gone by then.
        // m_setup is looked up when the timer fires, as it is not yet assigned here.
        hooks.StartProductUpdate = [this](int, bool) {
            QTimer::singleShot(0, &m_mainWindow, [this] { m_setup->Controller().UpdateDone(false, true); });
        };
        m_setup = std::make_unique<TUpdateSetup>(m_app, m_temp.filePath("app"), hooks);
        // From here on the page finds the real controller instead of m_spy, whose getter the base
        // SetUp installed. It has to happen after that SetUp and before the page is used.
        m_setup->InstallGetter();
        m_app.Settings.SetValue("pricelist_mode", "0");
        MakePage();
        Refresh();
    }
    void TearDown() override
    {
        m_setup.reset();
        SetRegistryFileNameForTests({});
        PricesFrameTest::TearDown();
    }
    void SetSet(const QByteArray& packages)
    {
        const QString file = m_serverFolder + "/updates.txt";
        // Fields are separated by tabs, and the operator has to match the updateoperator setting,
        // demo-lab. What is posted next is the path of this file, not its text, so the server
        // process must be able to read it on the same machine.
        WriteFile(file, "operator\tdemo-lab\nroot\tdata\tdata\n" + packages);
        GetINA()->PostXML(m_server.Url("/control/update_set"), QFile::encodeName(file));
    }

    test::TLabServerProcess m_server{true};
    std::unique_ptr<test::TTempFolderOverride> m_tempFolder;
    QString m_serverFolder;
    std::unique_ptr<TUpdateSetup> m_setup;
};

TEST_F(PricesFrameUpdateTest, ARefreshShowsTheNewPrices)
{
    SetSet("package\tdirect\tprices.zip\tdata\tPrices.dat\n");
    ASSERT_EQ(Shown(), "Print 10x15: 0,19 EUR");
    m_page->UpdateButtonClick();
    EXPECT_FALSE(m_holder->isEnabled());
    // The click has returned long before the run is over. The window being enabled again is the
    // sign that the run has ended and that the page has heard of it, so the new price can be
    // checked straight after.
    ASSERT_TRUE(test::WaitUntil([&] { return m_holder->isEnabled(); }, 60000)) << m_server.Log().toStdString();
    EXPECT_FALSE(m_setup->Controller().Failed);
    EXPECT_EQ(Shown(), "Print 10x15: 0,15 EUR");
    EXPECT_TRUE(m_dialogs.contains("The Pricelist update was successfully completed.")) << m_dialogs.join('|').toStdString();
}

TEST_F(PricesFrameUpdateTest, AFailedRefreshLeavesTheWindowEnabledWithTheOldPrices)
{
    // The archive's file is not on the server: its download fails.
    SetSet("package\tdirect\tprices.zip\tdata\tMissing.dat\n");
    m_page->UpdateButtonClick();
    EXPECT_FALSE(m_holder->isEnabled());
    // Waiting for the controller and not for the window keeps the two apart: if the window stayed
    // disabled, the check below would report it, instead of a wait that runs out.
    ASSERT_TRUE(test::WaitUntil([&] { return !m_setup->Controller().IsRunning(); }, 60000));
    EXPECT_TRUE(m_setup->Controller().Failed);
    EXPECT_TRUE(m_holder->isEnabled());
    EXPECT_TRUE(m_page->isEnabled());
    EXPECT_EQ(Shown(), "Print 10x15: 0,19 EUR");
}

} // namespace
} // namespace woc
