// The modal-dialog stack, page frames and the route of application messages.

#include "app/core/modal_dialogs.h"
#include "app/core/woc_app.h"
#include "foundation/errors/woc_error.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QTimer>

#include <memory>
#include <stdexcept>
#include <vector>

namespace woc {
namespace {

// A page that records the messages it gets and answers 1398 as told.
class TRecordingPage : public QWidget {
public:
    // The log is kept as a plain pointer, so it must outlive the page. Without one the page still
    // answers and counts messages but records nothing.
    explicit TRecordingPage(QWidget* parent, std::vector<int>* log = nullptr) : QWidget(parent), m_log(log)
    {
        setObjectName(QStringLiteral("RecordingPage"));
    }
    // Copied into the Result of a kAppMessageDlgMessage. Other messages keep the Result they came
    // with, so this page never refuses to be left.
    intptr_t AppMessageAnswer = 0;
    int AppMessages = 0;
    // Entered, the page makes itself the application's current page (as the order overview does).
    TWOCApp* CurrentOnEntry = nullptr;

protected:
    bool event(QEvent* e) override
    {
        // AsWOCMessage gives null for ordinary Qt events, which go on to QWidget below.
        if (TWOCMessage* m = AsWOCMessage(e)) {
            if (m_log)
                m_log->push_back(m->Msg());
            // This runs while ShowPage is still at work, so CurrentPage changes under it before it
            // returns.
            if (m->Msg() == kPageRefreshMessage && CurrentOnEntry != nullptr)
                CurrentOnEntry->CurrentPage = this;
            if (m->Msg() == kAppMessageDlgMessage) {
                ++AppMessages;
                m->Result = AppMessageAnswer;
            }
            return true;
        }
        return QWidget::event(e);
    }

private:
    std::vector<int>* m_log;
};

// Each test gets its own application object, and its message dialogs are recorded instead of
// shown. The modal stack, the preparer and the layout applier are reached through free functions
// outside that object, so a test that installs a hook must also take it out.
class ModalDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stands in for the real message box. It answers 1 at once, so a result of 1 may come from
        // here, while a result such as 6 can only come from the page.
        app.DialogCallback = [this](const QByteArray& text, const TMessageDialogParams& params) {
            dialogs.push_back(text);
            lastKind = params.Kind;
            return 1;
        };
    }

    int SendAppMessage(const QByteArray& text)
    {
        const TErrorMsgParams params{{TAppMsgDlgBtn::bOK}, text};
        // The message carries just the address of params, so params has to live until
        // HandleAppMessage returns. Handling is direct, and Result can be read right after it.
        TWOCMessage message(kAppMessageDlgMessage, 7, reinterpret_cast<intptr_t>(&params));
        app.HandleAppMessage(message);
        return static_cast<int>(message.Result);
    }

    TWOCApp app;
    std::vector<QByteArray> dialogs;
    // Stays 255 until the callback has run, so a kind that was never reported does not pass for a
    // real one.
    uint8_t lastKind = 255;
};

// Two nested loops driven by zero timers. The outer loop fires the first timer, whose handler runs
// the inner dialog; the inner loop fires the second timer, which closes it with 5. Control then
// returns to the outer handler, which sends a message and closes the outer dialog with 3.
TEST_F(ModalDialogsTest, InnerDialogIsOnTopAndMessagesGoToTheDialogWhileTheOuterIsOpen)
{
    TRecordingPage page(nullptr);
    app.CurrentPage = &page;
    EXPECT_FALSE(IsModalDialogOpen());
    // With nothing on the stack there is nothing to raise, and the call still reports true.
    EXPECT_TRUE(BringModalDialogToFront(true));

    QDialog outer;
    QDialog inner;
    QWidget* topInside = nullptr;
    QWidget* topAfterInner = nullptr;
    int answerWhileOuterOpen = 0;
    QTimer::singleShot(0, &outer, [&] {
        QTimer::singleShot(0, &inner, [&] {
            topInside = TopModalDialog();
            inner.done(5);
        });
        EXPECT_EQ(ShowModalDialog(&inner, false), 5);
        topAfterInner = TopModalDialog();
        // The inner dialog has gone but the outer one is still open, so the message must pass over
        // the current page and reach the dialog callback.
        answerWhileOuterOpen = SendAppMessage("while open");
        outer.done(3);
    });
    EXPECT_EQ(ShowModalDialog(&outer, false), 3);

    EXPECT_EQ(topInside, &inner);
    EXPECT_EQ(topAfterInner, &outer);
    EXPECT_EQ(page.AppMessages, 0);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0], "while open");
    EXPECT_EQ(lastKind, mkError);
    EXPECT_EQ(answerWhileOuterOpen, 1);
    EXPECT_EQ(TopModalDialog(), nullptr);
    // The page dies with this test body while app lives until the fixture goes, so the pointer is
    // cleared first.
    app.CurrentPage = nullptr;
}

TEST_F(ModalDialogsTest, PageAnswerAboveZeroSuppressesTheDialog)
{
    struct Case {
        intptr_t pageAnswer;
        int result;
        size_t dialogsShown;
    };
    // An answer above zero is the result itself: 6 gives 6 and no dialog. 0 and -1 bring up the
    // dialog, whose callback gives 1. The first two rows both end in 1, so only the number of
    // dialogs tells them apart.
    const Case cases[] = {{1, 1, 0}, {0, 1, 1}, {-1, 1, 1}, {6, 6, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageAnswer);
        dialogs.clear();
        // A new page for each case starts its message count at 0 again.
        TRecordingPage page(nullptr);
        page.AppMessageAnswer = c.pageAnswer;
        app.CurrentPage = &page;
        EXPECT_EQ(SendAppMessage("text"), c.result);
        EXPECT_EQ(page.AppMessages, 1);
        EXPECT_EQ(dialogs.size(), c.dialogsShown);
        app.CurrentPage = nullptr;
    }
}

TEST_F(ModalDialogsTest, DialogThrowingInItsLoopLeavesTheStackEmpty)
{
    // A dialog whose exec fails: the entry still goes.
    class TFailingDialog : public QDialog {
    public:
        // QDialog::exec is virtual, so the exception comes out of the very call on which
        // ShowModalDialog waits, after the dialog was entered in the stack.
        int exec() override { throw std::runtime_error("loop failed"); }
    };
    TFailingDialog dialog;
    EXPECT_THROW(ShowModalDialog(&dialog, false), std::runtime_error);
    EXPECT_EQ(ModalDialogCount(), 0);
    EXPECT_FALSE(IsModalDialogOpen());
}

TEST_F(ModalDialogsTest, FreedFormDropsOutOfTheStack)
{
    auto* form = new QWidget;
    // Pushed by hand and never popped: deleting the form is the only thing that can remove its
    // entry. The count is checked too, since an entry that merely turned null would also give no
    // top dialog.
    PushModalDialog(form);
    EXPECT_EQ(TopModalDialog(), form);
    delete form;
    EXPECT_EQ(TopModalDialog(), nullptr);
    EXPECT_EQ(ModalDialogCount(), 0);
}

// Every dialog the modal loop runs is prepared once, before it shows.
TEST_F(ModalDialogsTest, EachModalDialogIsPreparedBeforeItShows)
{
    QDialog dialog;
    std::vector<std::pair<QDialog*, bool>> prepared;
    // Visibility is noted at the moment of the call, so the single pair with false proves both
    // that the preparer ran once and that it ran before the show.
    SetModalDialogPreparer([&](QDialog* form) { prepared.emplace_back(form, form->isVisible()); });
    QTimer::singleShot(0, &dialog, [&] { dialog.done(4); });
    EXPECT_EQ(ShowModalDialog(&dialog, false), 4);
    // The hook refers to the local vector and must not stay installed after the test body ends.
    SetModalDialogPreparer({});
    EXPECT_EQ(prepared, (std::vector<std::pair<QDialog*, bool>>{{&dialog, false}}));
}

// A dialog that comes while "Please wait..." shows (the question of a loading document, the
// update's choice) is shown alone, not over the other one half hidden; the progress comes back
// after it, unless it ended meanwhile.
TEST_F(ModalDialogsTest, AProgressWindowStepsAsideWhileADialogRuns)
{
    QWidget progress;
    progress.setProperty(kStepsAsideForDialogsProperty, true);
    progress.resize(300, 200);
    progress.show();
    QWidget other;
    other.show();
    QDialog dialog;
    // Both flags start with the opposite of what is expected, so the test fails if the timer never
    // fires.
    bool progressShownMeanwhile = true, otherShownMeanwhile = false;
    QTimer::singleShot(0, &dialog, [&] {
        progressShownMeanwhile = progress.isVisible();
        otherShownMeanwhile = other.isVisible();
        dialog.done(1);
    });
    ShowModalDialog(&dialog, false);
    EXPECT_FALSE(progressShownMeanwhile);
    EXPECT_TRUE(otherShownMeanwhile);
    EXPECT_TRUE(progress.isVisible());

    // Deleted while it is hidden for the dialog. Bringing windows back afterwards must skip it,
    // and the first progress window, hidden a second time, must still return.
    auto* ended = new QWidget;
    ended->setProperty(kStepsAsideForDialogsProperty, true);
    ended->show();
    QTimer::singleShot(0, &dialog, [&] {
        delete ended;
        dialog.done(1);
    });
    ShowModalDialog(&dialog, false);
    EXPECT_TRUE(progress.isVisible());
}

TEST_F(ModalDialogsTest, CreateDialogFormMakesTheFormOnce)
{
    int applied = 0;
    // Counts the layout runs: a second CreateDialogForm on a form that exists must neither replace
    // it nor lay it out again.
    SetFormLayoutApplier([&](QWidget*, int mode) {
        EXPECT_EQ(mode, 1);
        ++applied;
    });
    QPointer<QDialog> form;
    CreateDialogForm(form);
    ASSERT_TRUE(form);
    QDialog* first = form;
    CreateDialogForm(form);
    EXPECT_EQ(form.data(), first);
    EXPECT_EQ(applied, 1);
    SetFormLayoutApplier({});
    // The form has no other owner here, so the test frees it.
    delete form;
}

TEST_F(ModalDialogsTest, ShowPageSendsItsMessagesInOrder)
{
    std::vector<int> newLog;
    std::vector<int> oldLog;
    QWidget host;
    host.resize(200, 100);
    TRecordingPage oldPage(&host, &oldLog);
    app.CurrentPage = &oldPage;

    QPointer<QWidget> page;
    // Called only while the page pointer is null. The second ShowPage below finds the page there
    // and reuses it.
    const auto make = [&](QWidget* parent) { return new TRecordingPage(parent, &newLog); };
    QWidget* shown = app.ShowPage(&host, page, 4, true, make);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(app.CurrentPage, shown);
    EXPECT_EQ(app.PreviousPage, &oldPage);
    // Sent at once: refresh with the reason, then created; the old page was asked and left.
    EXPECT_EQ(newLog, (std::vector<int>{kPageRefreshMessage, kPageCreatedMessage}));
    EXPECT_EQ(oldLog, (std::vector<int>{kCanLeavePageMessage, kLeavePageMessage}));
    // The shown message is posted rather than sent, so it arrives only when the events waiting for
    // this page are delivered.
    QCoreApplication::sendPostedEvents(shown);
    EXPECT_EQ(newLog, (std::vector<int>{kPageRefreshMessage, kPageCreatedMessage, kPageShownMessage}));

    // Shown again: no second creation message, and the current page is not left.
    newLog.clear();
    app.ShowPage(&host, page, 4, true, make);
    QCoreApplication::sendPostedEvents(shown);
    EXPECT_EQ(newLog, (std::vector<int>{kPageRefreshMessage, kPageShownMessage}));
    app.CurrentPage = nullptr;
    app.PreviousPage = nullptr;
}

// The new page sets CurrentPage to itself on the refresh message. ShowPage must therefore remember
// the page that was current when it was called; otherwise it would leave the new page and record
// it as the previous one.
TEST_F(ModalDialogsTest, ShowPageLeavesAndHidesThePageBeforeAPageThatMakesItselfCurrent)
{
    std::vector<int> oldLog;
    QWidget host;
    host.resize(200, 100);
    TRecordingPage oldPage(&host, &oldLog);
    // Clears the page's own hidden flag, so isHidden() below can only be true because ShowPage hid
    // it. isVisible() would not do, as it also depends on the host being shown.
    oldPage.show();
    app.CurrentPage = &oldPage;

    QPointer<QWidget> page;
    app.ShowPage(&host, page, 0, true, [&](QWidget* parent) {
        auto* made = new TRecordingPage(parent);
        made->CurrentOnEntry = &app;
        return made;
    });
    ASSERT_TRUE(page);
    EXPECT_EQ(app.CurrentPage, page.data());
    EXPECT_EQ(app.PreviousPage, &oldPage);
    EXPECT_EQ(oldLog, (std::vector<int>{kCanLeavePageMessage, kLeavePageMessage}));
    EXPECT_TRUE(oldPage.isHidden());
    app.CurrentPage = nullptr;
    app.PreviousPage = nullptr;
}

TEST_F(ModalDialogsTest, ShowPageStopsWhenTheCurrentPageRefuses)
{
    class TRefusingPage : public QWidget {
    protected:
        bool event(QEvent* e) override
        {
            if (TWOCMessage* m = AsWOCMessage(e, kCanLeavePageMessage)) {
                // A Result of 1 to the can-leave question means no. ShowPage then returns null,
                // sets the refused flag and keeps both the current page and the empty page pointer
                // as they were.
                m->Result = 1;
                return true;
            }
            return QWidget::event(e);
        }
    };
    QWidget host;
    TRefusingPage current;
    current.setObjectName(QStringLiteral("Busy"));
    app.CurrentPage = &current;
    QPointer<QWidget> page;
    bool refused = false;
    EXPECT_EQ(app.ShowPage(&host, page, 0, true, [](QWidget* p) { return new QWidget(p); }, &refused), nullptr);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(app.CurrentPage, &current);
    app.CurrentPage = nullptr;
}

TEST_F(ModalDialogsTest, ASelfSizingDialogTakesTheFramesSizeAndKeepsIt)
{
    // The stored layout (mode 3) gives the frame its size; the dialog takes it, also later on.
    std::vector<int> modes;
    // Resizes whatever it is given to 180 by 110, so the 120 by 80 set by the frame's factory must
    // lose.
    SetFormLayoutApplier([&](QWidget* control, int mode) {
        modes.push_back(mode);
        control->resize(180, 110);
    });
    QDialog* dialog = nullptr;
    QPointer<QWidget> frame;
    // Not modal: the call returns with the dialog still open and hands it out through the last
    // argument.
    ShowFrameInDialog([] { return new QDialog; },
                      [&](QWidget* parent) {
                          frame = new QWidget(parent);
                          frame->resize(120, 80);
                          return frame.data();
                      },
                      false, 3, false, &dialog);
    // Removed before the first assertion that can end the test, because the applier refers to the
    // local modes.
    SetFormLayoutApplier({});
    ASSERT_NE(dialog, nullptr);
    // A dialog shown without a loop stays alive after the call, so the test takes ownership here.
    const std::unique_ptr<QDialog> owned(dialog);
    EXPECT_EQ(modes, std::vector<int>{3});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->size(), QSize(180, 110));
    EXPECT_EQ(frame->geometry(), QRect(0, 0, 180, 110));
    EXPECT_TRUE(frame->isVisible());
    frame->resize(200, 130);
    EXPECT_EQ(dialog->size(), QSize(200, 130));
    dialog->resize(400, 400); // only the frame sizes it
    EXPECT_EQ(dialog->size(), QSize(200, 130));
}

TEST_F(ModalDialogsTest, FrameInModalDialogIsFreedWithTheDialog)
{
    QPointer<QWidget> frame;
    QPointer<QDialog> dialog;
    std::vector<int> log;
    // In the modal form the dialog is freed before the call returns, and the frame goes with it as
    // its child. The timer closes the loop with 9, which is the result. Unlike a page from
    // ShowPage, the frame gets a refresh message but no created message.
    const int result = ShowFrameInDialog(
        [&] {
            auto* d = new QDialog;
            dialog = d;
            QTimer::singleShot(0, d, [d] { d->done(9); });
            return d;
        },
        [&](QWidget* parent) {
            auto* f = new TRecordingPage(parent, &log);
            f->resize(120, 80);
            frame = f;
            return f;
        },
        true, 0, false);
    EXPECT_EQ(result, 9);
    EXPECT_EQ(log, std::vector<int>{kPageRefreshMessage});
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(frame.isNull());
}

} // namespace
} // namespace woc
