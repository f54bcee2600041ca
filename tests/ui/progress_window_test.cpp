#include "ui/shell/progress_control.h"
#include "ui/shell/progress_window.h"
#include "ui/shell/splash_window.h"
#include "ui/shell/upselling_window.h"

#include "app/core/modal_dialogs.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "foundation/messages/messages.h"
#include "foundation/ui/form_utils.h"
#include "ui_fixture.h"

#include <QLabel>
#include <QMovie>
#include <QDialog>
#include <QPointer>

namespace woc::test {
namespace {

TEST(ProgressSizes, TheSizesListGivesEachKindItsEntry)
{
    const QSize designed(380, 210);
    const struct {
        const char* list;
        int kind;
        std::optional<QSize> size;
    } cases[] = {
        {"5(w500,h320)", 5, QSize(500, 320)},
        {"5(w500,h320)", 3, designed},
        {"", 3, designed},
        // The entry of 13 is not that of 3, wherever it stands.
        {"13(w600,h400)", 3, designed},
        {"13(w600,h400);3(w400,h300)", 3, QSize(400, 300)},
        {"13(w600,h400);3(w400,h300)", 13, QSize(600, 400)},
        {"3(w400,h300);3(w1,h1)", 3, QSize(400, 300)}, // the first entry
        // Numbers that are none fall back to the design, each on its own.
        {"3(wwide,h300)", 3, QSize(380, 300)},
        {"3(w400,h)", 3, QSize(400, 210)},
        // A broken pattern leaves the size as it is.
        {"3(x400,h300)", 3, std::nullopt},
        {"3(w400;h300)", 3, std::nullopt},
        {"3(w400,x300)", 3, std::nullopt},
        {"3(w400,h300", 3, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " kind " + std::to_string(c.kind));
        EXPECT_EQ(ProgressSizeFromList(QString::fromLatin1(c.list), c.kind, designed), c.size);
    }
}

TEST(ProgressKinds, EachKindShowsItsControlsAndTexts)
{
    const TProgressKindView none;
    // Cancel is missing for 4, 5, 9 and 12 only.
    for (int kind : {2, 3, 4, 5, 6, 7, 9, 10, 12, 13, 15}) {
        SCOPED_TRACE(kind);
        const bool noCancel = kind == 4 || kind == 5 || kind == 9 || kind == 12;
        EXPECT_EQ(ProgressKindView(uint8_t(kind), "x", none).Cancel, !noCancel);
    }
    // A blank caption of kind 4 gives the layout text.
    const TProgressKindView layout = ProgressKindView(4, "   ", none);
    EXPECT_TRUE(layout.TextOnly && layout.Gauge);
    EXPECT_TRUE(layout.TextOnlyText.startsWith("The Assistant is optimizing"));
    // 13 after 3 keeps the server animation and changes the text only.
    const TProgressKindView server = ProgressKindView(3, "", none);
    EXPECT_TRUE(server.NetPanel && server.Animated && !server.Gauge);
    EXPECT_EQ(server.AnimatedText, "Data is being exchanged with the server. Please be patient...");
    const TProgressKindView transform = ProgressKindView(13, "Rotating", server);
    EXPECT_TRUE(transform.NetPanel && transform.Animated && transform.Gauge);
    EXPECT_EQ(transform.AnimatedText, "Rotating");
    // 13 after 5 drops the multi-order line.
    EXPECT_FALSE(ProgressKindView(13, "", ProgressKindView(5, "", none)).MultiOrder);
    // Copying shows no gauge; an unknown kind shows its caption when it has one.
    EXPECT_FALSE(ProgressKindView(7, "", none).Gauge);
    EXPECT_TRUE(ProgressKindView(15, "Sorting", none).TextOnly);
    EXPECT_FALSE(ProgressKindView(15, "", none).TextOnly);
}

class ProgressWindowTest : public UiTest {
protected:
    ~ProgressWindowTest() override { PostAppProgress(kAppProgressHide, {}, {}, -1); }
};

// The progress forms as the main window drives them: through an arbiter (no delays, nothing to
// lock) that makes its windows with the installed maker.
class ProgressFormTest : public ProgressWindowTest {
protected:
    ProgressFormTest()
    {
        InstallProgressForms(App);
        TProgressArbiter::THooks hooks;
        hooks.Clock = [] { return int64_t(0); };
        hooks.StartTimer = [](int) {};
        hooks.StopTimer = [] {};
        hooks.Lock = [] {};
        hooks.Unlock = [] {};
        hooks.DisableMainWindow = [] {};
        hooks.MakeWindow = [] { return MakeProgressWindow(nullptr); };
        Arbiter = std::make_unique<TProgressArbiter>(std::move(hooks));
    }
    ~ProgressFormTest() override
    {
        Arbiter.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetProgressWindowMaker({});
    }
    // A progress message as the main window hands it on.
    TProgressForm& Progress(uint8_t kind, float value)
    {
        Arbiter->OnProgress(kind, value);
        return Form();
    }
    TProgressForm& Form() const
    {
        auto* form = Arbiter->Window() ? dynamic_cast<TProgressForm*>(Arbiter->Window()->Widget()) : nullptr;
        EXPECT_NE(form, nullptr);
        return *form;
    }

    std::unique_ptr<TProgressArbiter> Arbiter;
};

TEST_F(ProgressWindowTest, TheWindowStaysUsableWhileItsOwnerIsLocked)
{
    // The main window is disabled while a progress runs; the progress window's Cancel must not be.
    InstallProgressForms(App);
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    std::unique_ptr<IProgressWindow> window = MakeProgressWindow(&owner);
    ASSERT_NE(window->Widget(), nullptr);
    PostAppProgress(5, "Preparing", {}, 0.2f);
    window->SetKind(5);
    owner.setEnabled(false);
    window->ShowWindow(false);
    EXPECT_TRUE(window->IsShown());
    EXPECT_TRUE(window->Widget()->isEnabled());
    window.reset();
    // The window is a top-level of its own: it goes with the next deferred deletions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetProgressWindowMaker({});
}

TEST_F(ProgressFormTest, ATransferOnlyMovesTheGaugeOfAShownWindow)
{
    PostAppProgress(5, "Preparing", {}, 0.2f);
    // None shown: a transfer shows none.
    Arbiter->OnProgress(kAppProgressTransfer, 0.7f);
    EXPECT_EQ(Arbiter->Window(), nullptr);

    TProgressForm& form = Progress(5, 0.2f);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Gauge->Progress(), 20);
    EXPECT_EQ(form.DescriptionLabelTextOnly->WideCaption(), "Preparing");
    PostAppProgress(kAppProgressTransfer, "Transfer", {}, 0.5f);
    Progress(kAppProgressTransfer, 0.5f);
    EXPECT_EQ(form.Kind(), 5);
    EXPECT_EQ(form.Gauge->Progress(), 50);
    EXPECT_EQ(form.DescriptionLabelTextOnly->WideCaption(), "Preparing");
    EXPECT_FALSE(form.CancelButton->isVisible());
    QApplication::processEvents();
    Snapshot(form, "progress_kind5");
}

TEST_F(ProgressFormTest, TheServerKindAnimatesAndSizesFromTheList)
{
    App.Settings.SetValue("progress_dialog_sizes_list", "13(w600,h400);3(w420,h230)");
    PostAppProgress(3, "", {}, -1);
    TProgressForm& form = Progress(3, -1);
    EXPECT_EQ(form.size(), QSize(420, 230));
    EXPECT_TRUE(form.NetProgressPanel->isVisible());
    ASSERT_NE(form.Animation->movie(), nullptr); // the demo animation, read through the resources
    EXPECT_GT(form.Animation->movie()->frameCount(), 1);
    EXPECT_TRUE(form.CancelButton->isVisible());
    QApplication::processEvents();
    Snapshot(form, "progress_kind3");
    // Once it ended, the next kind's window has its designed size and no server animation.
    Arbiter->OnProgress(kAppProgressHide, -1);
    PostAppProgress(4, "", {}, -1);
    TProgressForm& next = Progress(4, -1);
    EXPECT_EQ(next.size(), QSize(TProgressForm::kDesignWidth, TProgressForm::kDesignHeight));
    EXPECT_FALSE(next.NetProgressPanel->isVisible());
}

TEST_F(ProgressWindowTest, CancelRunsTheProgressCallbackElseTheApplicationsCancel)
{
    int called = 0;
    TProgressForm form(App);
    PostAppProgress(3, "Sending", [&](QObject*) { ++called; }, 0);
    form.SetKind(3);
    form.SetPosition(0);
    form.show();
    form.CancelButton->Click();
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(App.AbortRequest);

    // Without a callback: the mark, the window hidden and the page told (entry mode 5).
    struct TPage : QWidget {
        intptr_t Mode = -1;
        bool event(QEvent* e) override
        {
            if (auto* m = AsWOCMessage(e, kPageRefreshMessage)) {
                Mode = m->WParam;
                return true;
            }
            return QWidget::event(e);
        }
    } page;
    App.CurrentPage = &page;
    PostAppProgress(3, "Sending", {}, 0);
    form.SetKind(3);
    form.SetPosition(0);
    form.CancelButton->Click();
    QApplication::processEvents();
    EXPECT_TRUE(App.AbortRequest);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(page.Mode, 5);
    App.CurrentPage = nullptr;
    App.AbortRequest = false;
}

TEST_F(ProgressWindowTest, TheUserCannotCloseTheProgressWindow)
{
    TProgressForm form(App);
    form.show();
    form.close();
    form.reject();
    EXPECT_TRUE(form.isVisible());
}

TEST_F(ProgressWindowTest, TheSplashShowsItsPictureAndGoesAtTheTimeInItsTag)
{
    int64_t now = 500;
    QWidget main;
    main.setEnabled(false);
    App.MainForm = &main;
    QPointer<TSplashForm> splash = new TSplashForm(App, [&] { return now; });
    EXPECT_EQ(splash->size(), QSize(406, 226));
    // The start-up writes its steps into the line's "text".
    splash->StepLabel->show();
    splash->StepLabel->setProperty("text", QStringLiteral("Reading the catalogue"));
    EXPECT_EQ(splash->StepLabel->WideCaption(), "Reading the catalogue");
    splash->show();
    QApplication::processEvents();
    Snapshot(*splash, "splash");
    splash->close();
    EXPECT_TRUE(splash->isVisible());

    splash->SplashTimerTimer(); // no tag yet
    SetControlTag(splash, 1000);
    now = 999;
    splash->SplashTimerTimer();
    EXPECT_TRUE(splash->isVisible());
    EXPECT_FALSE(main.isEnabled());
    now = 1000;
    splash->SplashTimerTimer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());
    EXPECT_TRUE(main.isEnabled());
    App.MainForm = nullptr;
}

TEST_F(ProgressWindowTest, TheSplashGivesWayToAQuestionOnceTheStartUpIsThrough)
{
    int64_t now = 500;
    QWidget main;
    main.setEnabled(false);
    App.MainForm = &main;
    QPointer<TSplashForm> splash = new TSplashForm(App, [&] { return now; });
    splash->show();
    QDialog question;
    question.setModal(true);
    question.show();
    // Still starting: a question then (a crucial update, say) leaves the splash as it is.
    splash->SplashTimerTimer();
    EXPECT_TRUE(splash->isVisible());
    // Through, with time to stay: the question of the resumed order comes first.
    SetControlTag(splash, 2000);
    splash->SplashTimerTimer();
    EXPECT_FALSE(splash->isVisible());
    EXPECT_TRUE(main.isEnabled());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());
    question.hide();
    App.MainForm = nullptr;
}

TEST_F(ProgressWindowTest, ASplashWithoutItsPictureHasNoSize)
{
    QTemporaryDir empty;
    TECResourceManager manager;
    manager.SetProjectDirectory(empty.path());
    manager.SetDataFolder(QStringLiteral("Data"));
    App.Resources = &manager;
    {
        TSplashForm splash(App);
        EXPECT_EQ(splash.width(), 0);
    }
    App.Resources = &Manager;
    // The missing picture is told once; it is what this test is about.
    ASSERT_EQ(Warnings.size(), 1u);
    EXPECT_TRUE(Warnings.front().contains(QLatin1String("splashscreen.png")));
    Warnings.clear();
}

TEST_F(ProgressWindowTest, TheUpsellingChoiceIsStoredWhenTheWindowCloses)
{
    App.RegConfig->WriteElementBool("ShowUpselling", true);
    TUpsellingForm form(App);
    form.SetSavingsText("Order 10 more prints of the same size and save 2.50.");
    OnNextModal([&](QWidget*) {
        EXPECT_TRUE(form.UpsellingCheckbox->isChecked());
        form.UpsellingCheckbox->setChecked(false);
        QApplication::processEvents();
        Snapshot(form, "upselling");
        form.ContinueButton->Click();
    });
    EXPECT_EQ(ShowModalDialog(&form, false), TUpsellingForm::kContinueOrder);
    EXPECT_FALSE(App.RegConfig->GetElementBool("ShowUpselling", true));
}

// Before the customer has chosen, the tip shows because it is on by default: its box says so, and
// closing it unchanged keeps the tips on.
TEST_F(ProgressWindowTest, TheUpsellingBoxShowsTheDefaultThatMadeTheTipAppear)
{
    ASSERT_EQ(App.RegConfig->GetElement("ShowUpselling", "unset"), QByteArray("unset")); // nothing chosen yet
    App.RegConfig->ReadRegistry();
    ASSERT_TRUE(App.RegConfig->GetBoolValue("ShowUpselling", false));
    TUpsellingForm form(App);
    form.SetSavingsText("Order 10 more prints of the same size and save 2.50.");
    bool shownChecked = false;
    OnNextModal([&](QWidget*) {
        shownChecked = form.UpsellingCheckbox->isChecked();
        form.ContinueButton->Click();
    });
    EXPECT_EQ(ShowModalDialog(&form, false), TUpsellingForm::kContinueOrder);
    EXPECT_TRUE(shownChecked);
    EXPECT_TRUE(App.RegConfig->GetElementBool("ShowUpselling", false));
}

TEST_F(ProgressWindowTest, TheSavingsTipShowsTheTextItsActionHands)
{
    TUpsellingForm form(App);
    IShellDialog& dialog = form;
    EXPECT_TRUE(dialog.PrepareShow(nullptr, {QStringLiteral("Order 2 more posters and save 4.00.")}));
    EXPECT_EQ(form.InfoLabel->WideCaption(), QStringLiteral("Order 2 more posters and save 4.00."));
    EXPECT_TRUE(dialog.PrepareShow(nullptr, {}));
    EXPECT_TRUE(form.InfoLabel->WideCaption().isEmpty());
}

TEST_F(ProgressWindowTest, TheUpsellingWindowIsAsTallAsItsTip)
{
    TUpsellingForm form(App);
    const QString shortTip = QStringLiteral("Order 2 more posters and save 4.00.");
    QString longTip;
    for (int i = 0; i < 12; ++i)
        longTip += QStringLiteral("Order 10 more prints of the same size and save 2.50 on each of them. ");
    int shortHeight = 0;
    for (const QString& tip : {shortTip, longTip, shortTip}) {
        SCOPED_TRACE(tip.size());
        form.SetSavingsText(tip);
        form.show();
        QApplication::processEvents();
        const QFontMetrics metrics(form.InfoLabel->font());
        const int textHeight =
            metrics.boundingRect(QRect(0, 0, form.InfoLabel->width(), 10000), Qt::TextWordWrap, tip).height();
        // The whole tip shows, with less than two lines to spare below it, above the check box.
        EXPECT_GE(form.InfoLabel->height(), textHeight);
        EXPECT_LT(form.InfoLabel->height() - textHeight, 2 * metrics.lineSpacing() + 4);
        EXPECT_LE(form.InfoLabel->geometry().bottom(), form.UpsellingCheckbox->y());
        EXPECT_LE(form.UpsellingCheckbox->geometry().bottom(), form.ContinueButton->y());
        EXPECT_EQ(form.ContinueButton->geometry().bottom(), form.AbortButton->geometry().bottom());
        if (tip == shortTip) {
            EXPECT_LT(form.height(), 280);
            shortHeight = form.height();
        } else {
            EXPECT_GT(form.height(), shortHeight);
        }
    }
}

} // namespace
} // namespace woc::test
