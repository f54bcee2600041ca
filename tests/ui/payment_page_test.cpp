/*
 * Presses the buttons of the payment window and checks what leaves it: addresses in Opened,
 * dialogs in Asked, order calls in Orders->Calls and a message to the main window. The first test
 * makes the whole dialog through the registry of shell dialogs and hands it addresses with
 * PrepareShow; the others build the frame alone and give its address to the constructor. The
 * address decides what the cancel button does: with one the order is cancelled and the frame
 * waits, without one the main window is asked to close the page.
 */
#include "ui/pages/payment_page.h"

#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_text_controls.h"
#include "foundation/ui/url_opener.h"
#include "order_road_fixture.h"
#include "ui/pages/shell_pages.h"
#include "ui/shell/page_registry.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMovie>

namespace woc::test {
namespace {

class PaymentPageTest : public OrderRoadTest {
protected:
    // The dialog is destroyed first, so that the cursor check sees what it leaves behind. The
    // override cursor belongs to the whole application and would carry over into the next test.
    // Frames made inside a test body are already gone here.
    void TearDown() override
    {
        dialog.reset();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor outlived the page";
        OrderRoadTest::TearDown();
    }
    std::unique_ptr<QDialog> dialog;
};

TEST_F(PaymentPageTest, ReportsKeepOneWindowWithTheNewestAddressAndOpenOnlyWebAddresses)
{
    InstallShellPages(App);
    const auto maker = ShellDialogClasses().Find("TFormBasedPaymentDialog");
    ASSERT_TRUE(maker);
    // The maker returns a plain pointer; the fixture's dialog takes ownership, so TearDown
    // destroys the window even when an assertion ends the test early.
    dialog.reset((*maker)(nullptr));
    auto* payment = dynamic_cast<TFormBasedPaymentDialog*>(dialog.get());
    ASSERT_NE(payment, nullptr);
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(dialog->isModal());

    // The main window hands every pending report to the one window it keeps.
    ASSERT_TRUE(payment->PrepareShow(nullptr, {QStringLiteral("https://pay.example.com/a")}));
    dialog->show();
    ASSERT_TRUE(payment->PrepareShow(nullptr, {QStringLiteral("https://pay.example.com/b")}));
    TFormBasedPaymentFrame* frame = payment->Frame();
    // The second report replaced address a in the window already on show. Neither report opened
    // anything by itself: after the click below, Opened holds b alone.
    EXPECT_EQ(frame->PaymentAddress(), QByteArray("https://pay.example.com/b"));
    EXPECT_EQ(frame->DescriptionLabel->Caption(), QByteArray(kPaymentFirstText));

    frame->OpenURLButtonClick();
    EXPECT_EQ(Opened, QStringList{QStringLiteral("https://pay.example.com/b")});
    EXPECT_TRUE(frame->AnimationPanel->isVisibleTo(frame));
    EXPECT_FALSE(frame->WebsitePicture->isVisibleTo(frame));
    ASSERT_NE(frame->AnimationPanel->movie(), nullptr);
    EXPECT_TRUE(frame->AnimationPanel->movie()->isValid()) << "the demo animation must be a readable GIF";
    EXPECT_EQ(frame->DescriptionLabel->Caption(), QByteArray(kPaymentWaitingText));

    // A server-given local address never reaches a handler.
    Opened.clear();
    payment->PrepareShow(nullptr, {QStringLiteral("file:///etc/passwd")});
    frame->OpenURLButtonClick();
    EXPECT_TRUE(Opened.isEmpty());
}

// No browser opens the payment page (none installed, none configured): the order would wait
// for a payment nobody can make. The customer is told, and the window shows the address to copy.
TEST_F(PaymentPageTest, WithoutABrowserTheCustomerIsToldAndGetsTheAddress)
{
    TFormBasedPaymentFrame frame(App, nullptr, "https://pay.example.com/order?id=7&sum=8.19");
    frame.show();
    // An opener that returns false stands for a computer without a browser.
    SetUrlOpener([](const QUrl&) { return false; });
    frame.OpenURLButtonClick();
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Params.Kind, mkWarning);
    EXPECT_TRUE(Asked[0].Shown().contains(QStringLiteral("No web browser could be opened for the payment page.")))
        << Asked[0].Shown().toStdString();
    EXPECT_TRUE(Asked[0].Shown().endsWith(QStringLiteral("https://pay.example.com/order?id=7&sum=8.19")))
        << Asked[0].Shown().toStdString();
    EXPECT_TRUE(frame.AddressEdit->isVisibleTo(&frame));
    EXPECT_TRUE(frame.AddressEdit->isReadOnly());
    EXPECT_EQ(frame.AddressEdit->text(), QStringLiteral("https://pay.example.com/order?id=7&sum=8.19"));
    EXPECT_EQ(frame.DescriptionLabel->WideCaption(), QString::fromLatin1(kPaymentNoBrowserText));
    EXPECT_TRUE(frame.Waiting()); // the order still waits for the payment

    // A browser found on the next try: the usual waiting text, the address put away.
    SetUrlOpener([this](const QUrl& url) {
        Opened << url.toString(QUrl::FullyEncoded);
        return true;
    });
    // The warning of the failed try is cleared, so the empty list below speaks for the second
    // click only.
    Asked.clear();
    frame.OpenURLButtonClick();
    EXPECT_TRUE(Asked.empty());
    EXPECT_FALSE(frame.AddressEdit->isVisibleTo(&frame));
    EXPECT_EQ(frame.DescriptionLabel->Caption(), QByteArray(kPaymentWaitingText));
}

TEST_F(PaymentPageTest, CancelWithAnAddressCancelsTheOrderAndWaitsWithoutButtons)
{
    TFormBasedPaymentFrame frame(App, nullptr, "https://pay.example.com/a");
    frame.show();
    frame.CancelButtonClick();
    EXPECT_EQ(Orders->Calls, QStringList{QStringLiteral("CancelAll")});
    for (TECButton* button : {frame.OpenURLButton, frame.CancelButton, frame.HelpButton})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Hiding ends the wait; showing again gives the buttons back.
    frame.RestoreCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    frame.hide();
    frame.show();
    EXPECT_TRUE(frame.OpenURLButton->isEnabled());
}

TEST_F(PaymentPageTest, CancelWithoutAnAddressAsksTheMainWindowToCloseThePage)
{
    // The expected WParam is 0, so -1 marks that no message has arrived.
    int closed = -1;
    struct TCatcher : QObject {
        int* Closed;
        // Takes only the payment page message and reports it as handled; other events keep
        // QObject's treatment.
        bool event(QEvent* e) override
        {
            if (TWOCMessage* m = AsWOCMessage(e); m && m->Msg() == kPaymentPageMessage) {
                *Closed = int(m->WParam);
                return true;
            }
            return QObject::event(e);
        }
    } catcher;
    catcher.Closed = &closed;
    App.MainWindowHandle = &catcher;
    TFormBasedPaymentFrame frame(App, nullptr, {});
    frame.CancelButtonClick();
    // The message is posted, not sent, so it waits in the queue until it is delivered here. No
    // event loop runs in this test.
    QCoreApplication::sendPostedEvents(&catcher);
    // The catcher lives on the stack, so the application must let go of its address before the
    // test returns.
    App.MainWindowHandle = nullptr;
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(Orders->Calls.isEmpty());
}

} // namespace
} // namespace woc::test
