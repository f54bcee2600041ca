/*
 * Checks how an order is written to a disc, an ISO image or a memory card, first through the plain
 * rule functions and then on the page itself. A page test sends the created and refresh messages,
 * brings the page into the busy state and lets a recorder signal or an application message end the
 * wait. Then it reads the state, captions and buttons. The recorder is shared through
 * GetDiscRecorder, so the page is destroyed before the recorder is freed. Dialogs are answered by
 * a script and their texts collect in Asked.
 */
#include "ui/pages/cd_burn_page.h"

#include "app/cart/cart.h"
#include "app/core/reg_configuration.h"
#include "browser/disc/disc_recorder.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_html.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_text_controls.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/install_config.h"
#include "foundation/messages/message_numbers.h"
#include "order_road_fixture.h"

#include <QTemporaryDir>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QTextDocument>

namespace woc::test {
namespace {

TEST(CDBurnRules, TheStateTableDecidesWhatIsEnabled)
{
    // The inputs are the page's state, the chosen target, whether the ISO entry is selected,
    // whether an order number is to be shown and whether the medium allows deleting.
    struct Case {
        const char* what;
        int state;
        bool cd, card, iso, orderNumber, medium;
        TCDBurnControls want;
    };
    // Builds the expected controls from flags by position, so the order here has to stay that of
    // the members of TCDBurnControls.
    const auto c = [](bool lock, bool target, bool disc, bool back, bool card, bool finish, bool del, bool number) {
        return TCDBurnControls{lock, target, disc, back, card, finish, del, number};
    };
    // Busy beats every other input. When ready, deleting needs a disc target, a medium that
    // permits it and an entry other than ISO. Without a target only the choice of target stays
    // open, and when done only finishing does, with the order number if it is wanted.
    const Case cases[] = {
        {"busy locks everything", cbsBusy, true, false, false, true, true, c(true, false, false, false, false, false, false, false)},
        {"ready with a disc target", cbsReady, true, false, false, false, true, c(false, true, true, true, false, false, true, false)},
        {"ready, ISO entry: no deleting", cbsReady, true, false, true, false, true, c(false, true, true, true, false, false, false, false)},
        {"ready, medium refuses deleting", cbsReady, true, false, false, false, false, c(false, true, true, true, false, false, false, false)},
        {"ready with the card target", cbsReady, false, true, false, false, true, c(false, true, false, true, true, false, false, false)},
        {"ready without a target", cbsReady, false, false, false, false, true, c(false, true, false, false, false, false, false, false)},
        {"done shows the order number", cbsDone, true, false, false, true, true, c(false, false, false, false, false, true, false, true)},
        {"done without the number workflow", cbsDone, true, false, false, false, true, c(false, false, false, false, false, true, false, false)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(CDBurnStateControls(k.state, k.cd, k.card, k.iso, k.orderNumber, k.medium), k.want);
    }
}

TEST(CDBurnRules, ResultCodesAndOrderMessages)
{
    // Only code 0 leads to done; every other code here returns to ready so that the customer can
    // try again. Of those, 112, 203 and 204 are passed on as errors, while -1, -5 and 51 give
    // error 0.
    const struct {
        int32_t code;
        int state;
        int32_t error;
    } results[] = {{0, cbsDone, 0}, {-1, cbsReady, 0}, {-5, cbsReady, 0}, {112, cbsReady, 112},
                   {203, cbsReady, 203}, {204, cbsReady, 204}, {51, cbsReady, 0}};
    for (const auto& r : results) {
        // No row expects -7, so the function must set the error in each case, also when there is
        // none.
        int32_t error = -7;
        EXPECT_EQ(CDBurnResultState(r.code, error), r.state) << r.code;
        EXPECT_EQ(error, r.error) << r.code;
    }
    // Neighbouring codes do not behave alike: 600, 601 and 604 are failed sends, but 602 and 603
    // between them have kinds of their own.
    const struct {
        int32_t code;
        TCDOrderMessage kind;
    } messages[] = {{4, TCDOrderMessage::KeepDiscTerms}, {40, TCDOrderMessage::AskBox},   {41, TCDOrderMessage::AskBox},
                    {48, TCDOrderMessage::AskBox},       {216, TCDOrderMessage::ErrorBox}, {600, TCDOrderMessage::SendFailed},
                    {601, TCDOrderMessage::SendFailed},  {604, TCDOrderMessage::SendFailed}, {602, TCDOrderMessage::Other},
                    {603, TCDOrderMessage::TextOnly},    {0, TCDOrderMessage::Done},       {5, TCDOrderMessage::Other}};
    for (const auto& m : messages)
        EXPECT_EQ(CDOrderMessageKind(m.code), m.kind) << m.code;
}

// Opens the page without installing a recorder first, so the tests work with the ISO entry. SetUp
// sends created before refresh and shows the page last.
class CDBurnPageTest : public OrderRoadTest {
protected:
    void SetUp() override
    {
        // Used coupon codes are kept scrambled.
        SetInstallConfigValueForTests(QStringLiteral("RegistryScrambleKey"), QStringLiteral("CD page test words"));
        page = std::make_unique<TFrameCDBurn>(App);
        page->resize(960, 640);
        Send(page.get(), kPageCreatedMessage);
        Send(page.get(), kPageRefreshMessage);
        page->show();
    }
    void TearDown() override
    {
        // The page goes first, since it listens to the recorder that is freed next. The base
        // fixture comes last because it owns the application the page was made with.
        page.reset();
        FreeDiscRecorder();
        SetInstallConfigValueForTests(QStringLiteral("RegistryScrambleKey"), {});
        OrderRoadTest::TearDown();
    }
    std::unique_ptr<TFrameCDBurn> page;
};

TEST_F(CDBurnPageTest, WithoutARecorderOnlyTheIsoEntryIsOfferedAndNothingCanBeDeleted)
{
    // Fatal, because without exactly this one entry the captions checked below would belong to
    // another target.
    ASSERT_EQ(page->RecorderCombo->count(), 1);
    EXPECT_EQ(page->RecorderCombo->currentText(), QString::fromLatin1(kIsoImageEntry));
    // Nothing is written yet: the button says what it will do, the medium line that no disc is
    // asked for, and the hand-in line that the image still has to become a disc.
    EXPECT_EQ(page->CDBurnButton->Caption(), QByteArray(kIsoProduceCaption));
    EXPECT_EQ(page->MediumInfoLabel->WideCaption(), QString::fromLatin1(kIsoMediumText));
    EXPECT_EQ(page->Label8->Caption(), QByteArray(kDropOffImageText));
    // The image's longer hand-in text is read whole, not cut at the order number's column.
    EXPECT_LE(QFontMetrics(page->Label8->TextFont()).horizontalAdvance(page->Label8->WideCaption()),
              page->Label8->width());
    // The label must also end inside its parent; a label widened enough for the text could still
    // be cut off there.
    EXPECT_LE(page->Label8->geometry().right(), page->Label8->parentWidget()->width());
    EXPECT_FALSE(page->CDDeleteButton->isEnabled());
    EXPECT_TRUE(page->CDBurnButton->isEnabled());
    // Finishing opens only in the done state.
    EXPECT_FALSE(page->CDBurnFinishedButton->isEnabled());
}

TEST_F(CDBurnPageTest, ANewPageRefreshedBeforeItsCreationIsReadyToWrite)
{
    // The application's order for a page made on first use.
    page = std::make_unique<TFrameCDBurn>(App);
    page->resize(960, 640);
    // The refresh comes before the created message here, the reverse of SetUp. The page must end
    // up ready either way, with a target chosen and its controls open.
    Send(page.get(), kPageRefreshMessage);
    Send(page.get(), kPageCreatedMessage);
    page->show();
    EXPECT_TRUE(page->BurnToCDRadio->isChecked());
    EXPECT_TRUE(page->CDBurnButton->isEnabled());
    EXPECT_TRUE(page->RecorderCombo->isEnabled());
    EXPECT_TRUE(page->CDBurnBackButton->isEnabled());
}

TEST_F(CDBurnPageTest, AFailureReturnsToReadyWithItsTextSuccessRegistersTheCouponAndEnds)
{
    // The coupon shows whether the order counted as written: its code may be used up by a success
    // only.
    Workflow->Order.Coupon.Code = "GIFT-1";
    TDiscRecorder* recorder = GetDiscRecorder();
    // Nothing is saved yet: the ISO entry's medium line does not say so.
    EXPECT_EQ(page->MediumInfoLabel->WideCaption(), QString::fromLatin1(kIsoMediumText));
    // Stands in for the start of a write. The test emits the recorder's end signal itself, so
    // nothing is really written.
    page->SetState(cbsBusy);
    Q_EMIT recorder->Finished(QStringLiteral("There is not enough storage space."), kDiscNoSpace);
    // Delivers the events waiting for the page at once; without this the state checked next could
    // still be busy.
    QCoreApplication::sendPostedEvents(page.get());
    EXPECT_EQ(page->State(), cbsReady);
    EXPECT_EQ(page->MediumInfoLabel->WideCaption(), QString::fromLatin1(kIsoMediumText));
    EXPECT_EQ(page->CDBurnButton->Caption(), QByteArray(kIsoProduceCaption));
    EXPECT_EQ(page->BurnStatusLabel->WideCaption(), QStringLiteral("There is not enough storage space."));
    EXPECT_TRUE(App.RegConfig->IsCouponUnused("GIFT-1")) << "a failed write does not use up the coupon";

    page->SetState(cbsBusy);
    Q_EMIT recorder->Finished(QStringLiteral("The copying of the ISO-data was completed successfully."), kDiscDone);
    QCoreApplication::sendPostedEvents(page.get());
    EXPECT_EQ(page->State(), cbsDone);
    EXPECT_TRUE(page->CDBurnFinishedButton->isEnabled());
    EXPECT_FALSE(App.RegConfig->IsCouponUnused("GIFT-1"));
    // Only the success asks for a dialog here, and its text must be the last one recorded.
    ASSERT_FALSE(Asked.empty());
    EXPECT_EQ(Asked.back().Text, QString::fromLatin1(kIsoSavedText));
    // The medium line and the button change from what will happen to what has happened only now,
    // not after the failure above.
    EXPECT_EQ(page->MediumInfoLabel->WideCaption(), QStringLiteral("The order has been saved as an ISO-Image."));
    EXPECT_EQ(page->CDBurnButton->Caption(), QByteArray(kIsoProducedCaption));
}

// The order workflow frees the recorder when an order ends, failed or not; the customer then
// writes again on the same visit through a new one. Its end reached the page no more: the page
// stayed busy for ever (the image was written all the same).
TEST_F(CDBurnPageTest, AWriteAfterAFinishedOrderStillEndsOnThePage)
{
    // Ends a first write with an error, so that the recorder freed below is one the page has
    // already listened to.
    Q_EMIT GetDiscRecorder()->Finished(QStringLiteral("An error was encountered when writing to CD."), kDiscWriteError);
    QCoreApplication::sendPostedEvents(page.get());
    FreeDiscRecorder();
    // The look at the medium comes after the old recorder is gone, so it already has to work with
    // a new one.
    page->UpdateInfoButton->OnClick(page->UpdateInfoButton); // the customer looks at the medium again
    page->SetState(cbsBusy);
    // GetDiscRecorder now returns the new recorder. If the page were still tied only to the old
    // one, this signal would not reach it and the state would stay busy.
    Q_EMIT GetDiscRecorder()->Finished(QStringLiteral("The copying of the ISO-data was completed successfully."), kDiscDone);
    QCoreApplication::sendPostedEvents(page.get());
    EXPECT_EQ(page->State(), cbsDone);
    EXPECT_TRUE(page->CDBurnFinishedButton->isEnabled());
}

TEST_F(CDBurnPageTest, OrderMessagesShowInTheLabelAndEndTheWait)
{
    page->SetState(cbsBusy);
    TErrorMsgParams params;
    params.Text = "The order file could not be written.";
    // The message carries the address of the parameters as a number, so they have to live until
    // Send returns. The result 1 says that the page has dealt with the message itself.
    EXPECT_EQ(Send(page.get(), kAppMessageDlgMessage, 603, reinterpret_cast<intptr_t>(&params)), 1);
    EXPECT_EQ(page->ErrorLabel->WideCaption(), QStringLiteral("The order file could not be written."));
    EXPECT_EQ(page->State(), cbsReady);
    // Code 4 comes without parameters: its text is the page's own, and it replaces the one shown
    // before.
    EXPECT_EQ(Send(page.get(), kAppMessageDlgMessage, 4, 0), 1);
    EXPECT_EQ(page->ErrorLabel->WideCaption(), QString::fromLatin1(kKeepDiscTermsText));
    // Both texts belong in the label; a dialog for either of them would have been recorded here.
    EXPECT_TRUE(Asked.empty());
}

// A burner kit with one drive whose medium the test sets.
class TPageKit : public IDiscBurnerKit {
public:
    // Kept outside the kit because the recorder takes ownership of the kit. Through this the test
    // can still change the medium and count the erases later on.
    struct State {
        TDiscMediumInfo medium;
        bool eraseOk = true;
        int erases = 0;
    };
    explicit TPageKit(State& state) : s(state) {}
    QStringList WritableDrives() override { return {QStringLiteral("Lab Writer (/dev/sr0)")}; }
    bool SelectDrive(int) override { return true; }
    TDiscMediumInfo Medium() override { return s.medium; }
    void Reload() override {}
    // Reports success without reading the image.
    TBurnOutcome WriteImage(burn_source*, bool, const TBurnPlacement&, const TBurnProgress&) override { return {true, 0, {}}; }
    bool ReadBlocks(int64_t, int, unsigned char*) override { return false; }
    // A successful erase leaves no sessions, so the next look at the medium finds a blank disc. A
    // failed one is counted too but leaves the medium as it was.
    TBurnOutcome Erase() override
    {
        ++s.erases;
        if (s.eraseOk)
            s.medium.Sessions = 0;
        return {s.eraseOk, 0, {}};
    }
    // Only a reference: the fixture's state must outlive the recorder that owns this kit.
    State& s;
};

// Works with one fake drive. The page is made in SetUp but gets its messages only in Enter, which
// leaves a test room to change settings or hide targets before the page looks at them.
class CDBurnDrivePageTest : public OrderRoadTest {
protected:
    void SetUp() override
    {
        SetInstallConfigValueForTests(QStringLiteral("RegistryScrambleKey"), QStringLiteral("CD page test words"));
        kit.medium.Ready = true;
        kit.medium.Writable = true;
        kit.medium.Erasable = true;
        // One session means there is data on the disc; together with the erasable flag it gives a
        // medium that can be deleted but not simply overwritten.
        kit.medium.Sessions = 1;
        kit.medium.Type = 3;
        kit.medium.FreeBlocks = 300000;
        // Installed before the page exists, so that the page finds this drive and not the real
        // recorder.
        InstallDiscRecorder(std::make_unique<TDiscRecorder>(std::make_unique<TPageKit>(kit)));
        page = std::make_unique<TFrameCDBurn>(App);
        page->resize(960, 640);
    }
    void Enter()
    {
        Send(page.get(), kPageCreatedMessage);
        Send(page.get(), kPageRefreshMessage);
        page->show();
    }
    void TearDown() override
    {
        page.reset();
        FreeDiscRecorder();
        SetInstallConfigValueForTests(QStringLiteral("RegistryScrambleKey"), {});
        OrderRoadTest::TearDown();
    }
    TPageKit::State kit;
    std::unique_ptr<TFrameCDBurn> page;
};

TEST_F(CDBurnDrivePageTest, TheMediumCheckDecidesWritingAndDeleting)
{
    // Has to come before Enter, because the check of the medium on entering already depends on it.
    Set("cd_burn_allow_multisession", "0");
    Enter();
    // The drive is entry 0 and the ISO image follows it as entry 1, which is selected by that
    // index below.
    ASSERT_EQ(page->RecorderCombo->count(), 2);
    EXPECT_EQ(page->RecorderCombo->currentText(), QStringLiteral("Lab Writer (/dev/sr0)"));
    EXPECT_EQ(page->CDBurnButton->Caption(), QByteArray(kCopyToCDCaption));
    EXPECT_FALSE(page->CDBurnButton->isEnabled()) << "data on the medium and multisession off";
    EXPECT_EQ(page->MediumInfoLabel->WideCaption(),
              QStringLiteral("WARNING: There is currently data on the selected medium. It cannot be overwritten. "));
    EXPECT_TRUE(page->CDDeleteButton->isEnabled());

    // Changing the state alone does nothing to the page; it is the update on the next line that
    // reads the medium again.
    kit.medium.Sessions = 0;
    page->UpdateMediumInfo();
    EXPECT_TRUE(page->CDBurnButton->isEnabled());
    EXPECT_EQ(page->MediumInfoLabel->WideCaption(), QStringLiteral("The inserted blank CD can be used."));

    EXPECT_EQ(page->Label8->Caption(), QByteArray(kDropOffDiscText));
    page->RecorderCombo->setCurrentIndex(1);
    EXPECT_EQ(page->CDBurnButton->Caption(), QByteArray(kIsoProduceCaption));
    EXPECT_EQ(page->Label8->Caption(), QByteArray(kDropOffImageText));
    // The medium in the drive has not changed; the selected entry alone switches deleting off.
    EXPECT_FALSE(page->CDDeleteButton->isEnabled()) << "nothing to delete in an image";
}

TEST_F(CDBurnDrivePageTest, DeletingAsksThenErasesAndReturnsToReady)
{
    Workflow->Order.Coupon.Code = "GIFT-1";
    Enter();
    // Drops whatever entering the page may have recorded, so that the count below is that of the
    // delete question.
    Asked.clear();
    // Answers the question with Cancel. The text must be recorded, but the kit's erase must not be
    // called.
    InstallScriptedDialogs(App, Asked, {kMrCancel});
    page->CDDeleteButtonClick();
    EXPECT_EQ(kit.erases, 0);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Text, QString::fromLatin1(kDeleteDiscQuestion));

    InstallScriptedDialogs(App, Asked, {kMrYes});
    page->CDDeleteButtonClick();
    // The click returns while the erase is still running; its end reaches the page through the
    // event loop, which the loop below keeps going.
    EXPECT_EQ(page->State(), cbsBusy);
    while (page->State() == cbsBusy)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(kit.erases, 1);
    EXPECT_EQ(page->State(), cbsReady);
    EXPECT_EQ(page->BurnStatusLabel->WideCaption(), QStringLiteral("The CD has been successfully deleted. "));
    // The page has looked at the medium again by itself: the erase set the sessions to 0, and no
    // update is called here.
    EXPECT_EQ(page->MediumInfoLabel->WideCaption(), QStringLiteral("The inserted blank CD can be used."));
    EXPECT_TRUE(App.RegConfig->IsCouponUnused("GIFT-1")) << "an erase is no written order";
}

TEST_F(CDBurnDrivePageTest, TheMemoryCardRouteWritesIntoTheChosenFolderOrReturns)
{
    // Done before Enter, because the page picks its default target from the ones on show. A widget
    // hidden explicitly stays hidden when its parent is shown.
    page->BurnToCDRadio->hide();
    page->WriteToMemoryCardRadio->show();
    page->WriteToMemoryCardButton->show();
    Enter();
    EXPECT_TRUE(page->WriteToMemoryCardRadio->isChecked()) << "the only target shown is the default";
    EXPECT_TRUE(page->WriteToMemoryCardButton->isEnabled());
    EXPECT_FALSE(page->CDBurnButton->isEnabled());

    // Replaces the folder dialog; an empty path means that the customer cancelled, and the page
    // must not become busy.
    page->ChooseFolder = [] { return QString(); };
    page->WriteToMemoryCardButtonClick();
    EXPECT_EQ(page->State(), cbsReady) << "no folder chosen";

    Workflow->Order.Coupon.Code = "CARD-1";
    QTemporaryDir card;
    page->ChooseFolder = [&card] { return card.path(); };
    page->WriteToMemoryCardButtonClick();
    EXPECT_EQ(page->State(), cbsBusy);
    // Choosing the folder only starts the order. The coupon must stay unused until the result
    // arrives.
    EXPECT_TRUE(App.RegConfig->IsCouponUnused("CARD-1")) << "registered only when the order is written";
    // Takes the place of the order workflow's answer. Code 0 is the Done kind, which ends the wait
    // and uses up the coupon.
    EXPECT_EQ(Send(page.get(), kAppMessageDlgMessage, 0, 0), 1);
    EXPECT_EQ(page->State(), cbsDone);
    EXPECT_FALSE(App.RegConfig->IsCouponUnused("CARD-1"));
}

TEST_F(CDBurnDrivePageTest, PrintingTakesTheOrderOverviewAndTheFinisherAddress)
{
    Enter();
    QStringList printed;
    // Replaces the printer: each document's text is copied at once, since the document itself is
    // only lent for the call. Returning true reports it as printed.
    page->PrintFirstPage = [&printed](QTextDocument& document) {
        printed << document.toPlainText();
        return true;
    };
    // Filled by hand so that the printed text can be recognised.
    page->AddressHtmlViewer->setHtml(QStringLiteral("<p>Demo Lab, Sample Street 1</p>"));
    page->PrintButtonClick();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].contains(QStringLiteral("Demo Lab, Sample Street 1")));

    // Without a cart there is no overview: the failure is reported, nothing printed.
    page->PrintOrderConfirmationButtonClick();
    // Still the address page from before, so the failed overview did not reach the printer.
    EXPECT_EQ(printed.size(), 1);

    // An empty cart is enough for the overview. The pointer is given its own deleter, which frees
    // the cart at the reset below.
    App.Cart = TOwnedPtr<TCart>(new TCart(nullptr, 1, 0, false), [](TCart* c) { delete c; });
    Workflow->Order.OrderId = "CD-4711";
    page->PrintOrderConfirmationButtonClick();
    App.Cart.reset();
    // Fatal, because the second text is read next. Its wording is left open; it must only contain
    // something other than blanks.
    ASSERT_EQ(printed.size(), 2);
    EXPECT_FALSE(printed[1].trimmed().isEmpty());
}

// The group is appended to the configured address as it is, so the address has to end with
// "group=" itself.
TEST(CDBurnRules, TheWeblinkEndsWithTheProductGroup)
{
    EXPECT_EQ(CDBurnWeblinkUrl(QStringLiteral("https://lab.example/packaging?group="), QStringLiteral("PRINTS")),
              QStringLiteral("https://lab.example/packaging?group=PRINTS"));
}

} // namespace
} // namespace woc::test
