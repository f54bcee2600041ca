/*
 * Checks a window whose construction completes a TWOCApp and whose destruction undoes that. The
 * fixture owns the application and an answerer that clicks every box away, so calls that would
 * wait for a user return at once with a known result. The tests reach the window through the
 * application's callbacks, through the process-wide message window and through the receiver name a
 * second start looks up.
 */
#include "app/main/stand_in_main_window.h"

#include "app/core/action_table.h"
#include "app/core/app_message_box.h"
#include "app/core/startup_gate.h"
#include "app/core/woc_app.h"
#include "app/main/command_line.h"
#include "app/main/order_workflow_host.h"
#include "app/order/order_workflow.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/errors/woc_error.h"
#include "common/modal_answerer.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTextBrowser>

#include <memory>

namespace woc {
namespace {

class StandInMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.BuildActionTable();
    }
    void TearDown() override
    {
        // This pointer is process-wide and would outlive the test's window, so it is cleared here
        // whatever the body did.
        SetAppMessageWindow(nullptr);
    }

    TWOCApp app;
    QStringList shown;
    // Every box shows its text and is answered with its last button.
    test::TMessageBoxAnswerer answerer{[this](TAppMessageBox& box) {
        shown.push_back(box.TextView->toPlainText());
        box.Buttons.back()->click();
    }};
};

TEST_F(StandInMainWindowTest, CompletesTheApplicationAndTakesItsCallbacksAlong)
{
    app.AppTitle = "Demo Lab";
    TOrderWorkflowHost host(app, {});
    TOrderWorkflow workflow(app, host);
    app.OrderWorkflow = &workflow;
    auto window = std::make_unique<TStandInMainWindow>(app);
    EXPECT_TRUE(app.MainWindowReady);
    // After the order data the workflow goes on by itself.
    EXPECT_EQ(workflow.DefaultNextStep, osAfterOrderData);
    // The workflow is a local of this test while the application belongs to the fixture, so the
    // pointer is dropped before the workflow dies.
    app.OrderWorkflow = nullptr;
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Demo Lab"));
    EXPECT_TRUE(app.ActionCallback && app.DialogCallback && app.DialogCallbackW && app.TextCallback);

    // Messages go through the plain box; the stand-in knows no pages.
    EXPECT_EQ(app.ShowMessageDialog("Hello", mlLeft, mkInformation, {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 0, 0),
              kMrNo);
    // The answerer clicked the last button, bNo, which gave kMrNo above.
    EXPECT_EQ(shown, QStringList{"Hello"});
    EXPECT_FALSE(app.ExecuteActionText(QStringLiteral("Help(topic)")));

    // Error messages of worker code reach it as message 1398.
    SetAppMessageWindow(window.get());
    EXPECT_EQ(ShowAppMessageDlg(MakeWOCError(8888, "Test.Stand.In", "Disk full"), "Disk full",
                                {TAppMsgDlgBtn::bRetry, TAppMsgDlgBtn::bCancel}),
              kMrCancel);
    // The box holds the message text alone, without the number 8888 or the place name.
    EXPECT_EQ(shown.back(), QStringLiteral("Disk full"));
    SetAppMessageWindow(nullptr);

    window->show();
    EXPECT_TRUE(app.ExecuteActionText(QStringLiteral("Close")));
    EXPECT_FALSE(window->isVisible());

    // From here on the application must survive calls without a window: the dialog returns 0 and
    // the action reports false.
    window.reset();
    EXPECT_FALSE(app.MainWindowReady);
    EXPECT_EQ(app.ShowMessageDialog("after", mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0), 0);
    EXPECT_FALSE(app.ExecuteAction(kActHelp, QString()));
}

TEST_F(StandInMainWindowTest, IsFoundByASecondStartAndTakesPicturesHandedOver)
{
    // Starts from a known list, so the path found below can only come from the message.
    ResetExternalPictureList();
    auto window = std::make_unique<TStandInMainWindow>(app);
    ASSERT_EQ(GetNamedReceiver(kMainWindowReceiverName), window.get());
    const int transfer = RegisterWOCMessage(kCmdLineTransferMessageName);
    ASSERT_NE(transfer, 0);
    EXPECT_EQ(SendWOCMessage(window.get(), transfer, 0, 0), 1);

    const std::u16string text = QStringLiteral("/pictures/one.jpg").toStdU16String();
    TCopyDataStruct data;
    data.dwData = kHandOffPictureList;
    // The count is in bytes and includes the closing null: 17 characters give 2 * (17 + 1) = 36.
    // The record only points into text, which therefore has to live until the send returns.
    data.cbData = uint32_t(2 * (text.size() + 1));
    data.lpData = text.c_str();
    SendWOCMessage(window.get(), CopyDataMessage(), 0, reinterpret_cast<intptr_t>(&data));
    ASSERT_NE(GetExternalPictureList(), nullptr);
    EXPECT_TRUE(GetExternalPictureList()->contains(QStringLiteral("/pictures/one.jpg")));

    // The name must go with the window, or a later lookup would get a dangling pointer.
    window.reset();
    EXPECT_EQ(GetNamedReceiver(kMainWindowReceiverName), nullptr);
    FreeExternalPictureList();
}

} // namespace
} // namespace woc
