/*
 * Opens the dialog forms, the tour window and the HTML page frame for real and checks what reaches
 * them and what they leave behind. Input arrives as toolkit messages, button clicks and mouse
 * clicks; results are read from widget state, from the stored configuration and from recording
 * callbacks. The configuration, the help context, the URL opener and the action callback are set
 * outside the windows, so a test sets them before the window that uses them. A modal dialog is
 * driven by a callback registered before it opens.
 */
#include "ui/shell/app_tour.h"
#include "ui/shell/dialog_form.h"
#include "ui/shell/html_page.h"

#include "app/core/action_table.h"
#include "app/core/modal_dialogs.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/messages/messages.h"
#include "foundation/ui/url_opener.h"
#include "ui_fixture.h"

#include <QCloseEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace woc::test {
namespace {

// A page frame that answers "may I be left" as told and counts what it is sent.
class TRecordingFrame : public QWidget {
public:
    explicit TRecordingFrame(QWidget* parent = nullptr) : QWidget(parent)
    {
        MarkAsFrame(this, QStringLiteral("TRecordingFrame"));
        // The dialog takes its first size from this one: the test below expects 300 x 200 before
        // any resize.
        resize(300, 200);
    }
    intptr_t LeaveAnswer = 0;
    int Asked = 0, Left = 0, Shown = 0;

protected:
    // Every toolkit message ends here, also one that is not counted, so QWidget::event sees
    // ordinary Qt events only.
    bool event(QEvent* e) override
    {
        if (auto* m = AsWOCMessage(e)) {
            if (m->Msg() == kCanLeavePageMessage) {
                ++Asked;
                m->Result = LeaveAnswer;
            } else if (m->Msg() == kLeavePageMessage) {
                ++Left;
            } else if (m->Msg() == kDialogShownMessage) {
                ++Shown;
            }
            return true;
        }
        return QWidget::event(e);
    }
};

class DialogFormTest : public UiTest {};

// The frame goes into the dialog form as the main window puts it there; the help dialog is the
// sizeable one, the others keep the frame's size.
TEST_F(DialogFormTest, ASizeableDialogsFrameFollowsResizesAFixedOneKeepsItsSize)
{
    for (bool sizeable : {true, false}) {
        SCOPED_TRACE(sizeable);
        QDialog* shown = nullptr;
        // The frame belongs to its Qt parent, so a guarded pointer is used: it turns null when the
        // frame is destroyed.
        QPointer<TRecordingFrame> frame;
        // The first callback makes the dialog, the second makes the frame inside the parent it is
        // given. The dialog comes back through the last argument.
        ShowFrameInDialog([] { return new TDialogForm; },
                          [&](QWidget* parent) {
                              frame = new TRecordingFrame(parent);
                              return frame.data();
                          },
                          false, 2, sizeable, &shown);
        ASSERT_NE(shown, nullptr);
        // The test owns the dialog from here, so each round deletes its own before the next
        // begins.
        const std::unique_ptr<QDialog> dialog(shown);
        EXPECT_NE(qobject_cast<TDialogForm*>(shown), nullptr);
        EXPECT_EQ(dialog->size(), QSize(300, 200));
        QApplication::processEvents();
        // Read only after the pending events have run, and exactly one is expected. The leave
        // count further down is read straight after done(), without another event round.
        EXPECT_EQ(frame->Shown, 1);
        dialog->resize(420, 330);
        QApplication::processEvents();
        EXPECT_EQ(frame->size(), sizeable ? QSize(420, 330) : QSize(300, 200));
        dialog->done(0);
        EXPECT_EQ(frame->Left, 1);
    }
}

// The message carries no wanted state: the same message disables the form the first time and
// enables it the second, so an odd number of them leaves it disabled.
TEST_F(DialogFormTest, Message1142TogglesTheDialog)
{
    TDialogForm dialog;
    SendWOCMessage(&dialog, kSettingsChangedMessage);
    EXPECT_FALSE(dialog.isEnabled());
    SendWOCMessage(&dialog, kSettingsChangedMessage);
    EXPECT_TRUE(dialog.isEnabled());
}

TEST_F(DialogFormTest, OnAFirstStartTheTourSaysItShowsAtStart)
{
    // Nothing stored yet: the tour shows at start (the configuration's default), and its box is
    // ticked, not unticked beside a tour that has just shown itself.
    {
        TAppTourForm tour(App);
        EXPECT_TRUE(tour.ShowIntroOnStartCheck->isChecked());
    }
    // The customer's stored choice decides from then on.
    App.RegConfig->WriteElementBool("ShowTour", false);
    // A new form is built because the box is expected to show the stored value right after
    // construction.
    TAppTourForm tour(App);
    EXPECT_FALSE(tour.ShowIntroOnStartCheck->isChecked());
}

// Two rounds start from a stored true and untick the box in both. Leaving by reject() must keep
// true; leaving by the button must store false.
TEST_F(DialogFormTest, OnlyTheTourCloseButtonStoresTheChoice)
{
    App.RegConfig->WriteElementBool("ShowTour", true);
    {
        TAppTourForm tour(App);
        EXPECT_TRUE(tour.ShowIntroOnStartCheck->isChecked());
        EXPECT_FALSE(tour.Browser->toPlainText().trimmed().isEmpty()); // the demo tour page
        // Registered first, because ShowModalDialog returns only when the dialog has closed, and
        // this callback is what closes it.
        OnNextModal([&](QWidget*) {
            tour.ShowIntroOnStartCheck->setChecked(false);
            tour.reject(); // the system menu
        });
        ShowModalDialog(&tour, false);
    }
    // The default passed is the opposite of the expected value, so a missing entry fails the check
    // instead of passing by luck. The read at the end does the same with true.
    EXPECT_TRUE(App.RegConfig->GetElementBool("ShowTour", false));
    {
        TAppTourForm tour(App);
        OnNextModal([&](QWidget*) {
            tour.ShowIntroOnStartCheck->setChecked(false);
            QApplication::processEvents();
            Snapshot(tour, "app_tour");
            tour.CloseButton->Click();
        });
        // The button also ends the dialog with the cancel result, so the result does not tell the
        // caller that a choice was stored.
        EXPECT_EQ(ShowModalDialog(&tour, false), kMrCancel);
    }
    EXPECT_FALSE(App.RegConfig->GetElementBool("ShowTour", true));
}

TEST_F(DialogFormTest, TheHtmlPageShowsTheTitleAndTheHelpContextOfTheAction)
{
    WriteFile(TempPath("gift.html"), "<html><head><title>Gift ideas</title></head><body><p>Mugs</p></body></html>");
    // Set before the page is built, which then reports this value as its own help context.
    SetHtmlHelpContext(12);
    TFrameBrowser page(App);
    page.ShowFile(TempPath("gift.html").toUtf8());
    EXPECT_EQ(page.TitleLabel->WideCaption(), "Gift ideas");
    EXPECT_EQ(page.HelpContext(), 12);
    EXPECT_TRUE(page.Browser->toPlainText().contains("Mugs"));
    page.show();
    QApplication::processEvents();
    Snapshot(page, "html_page");

    // The same page is used again: a file that is not there must clear the earlier text, not leave
    // it standing.
    page.ShowFile(TempPath("missing.html").toUtf8());
    EXPECT_TRUE(page.Browser->toPlainText().isEmpty());
    // The context is not held by the page, so it is put back for whatever runs next.
    SetHtmlHelpContext(0);
}

// Where the link to `href` stands in the browser's viewport; (-1, -1) when the page has none.
QPoint AnchorPoint(QTextBrowser& browser, const QString& href)
{
    // Qt keeps a link as the character format of a text fragment, so the search goes through the
    // fragments of each block.
    for (QTextBlock block = browser.document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() != href)
                continue;
            QTextCursor cursor(browser.document());
            // Aims at the middle of the link, away from its edges: for the four letters of "link"
            // the cursor stands after the second.
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            return browser.cursorRect(cursor).center();
        }
    return {-1, -1};
}

// A lab's page leads to the lab's own files by action texts with braces and backslashes, and to
// its service by mail: each click arrives as the page wrote it.
TEST_F(DialogFormTest, TheHtmlPagesLinksReachTheirActionsAsThePageWroteThem)
{
    std::vector<std::pair<int32_t, QStringList>> dispatched;
    std::vector<QString> opened;
    App.BuildActionTable();
    // Both recorders hold references to local vectors, so they are taken out again at the end of
    // the test.
    App.ActionCallback = [&](int32_t action, const QStringList& arguments) {
        dispatched.emplace_back(action, arguments);
        return true;
    };
    SetUrlOpener([&](const QUrl& url) {
        opened.push_back(url.toString());
        return true;
    });
    struct Case {
        const char* href;
        int32_t action;        // 0: no action
        const char* argument;  // the action's first argument
        const char* opened;    // what the desktop gets, or nothing
    };
    // In the second case the bars enclose the argument and the semicolon parts it from 12. The
    // argument must arrive without the bars, its blanks and percent sign unchanged.
    const Case cases[] = {
        {"Browse({Data}\\Details.xnf)", kActBrowse, "{Data}\\Details.xnf", nullptr},
        {"Browse(|{Data}\\My pages\\100% cotton.html|;12)", kActBrowse, "{Data}\\My pages\\100% cotton.html", nullptr},
        {"mailto:service@quelmo-lab.example", 0, nullptr, "mailto:service@quelmo-lab.example"},
    };
    QString html = QStringLiteral("<html><body>");
    for (const Case& c : cases)
        html += QStringLiteral("<p><a href=\"%1\">link</a></p>").arg(QString::fromLatin1(c.href).toHtmlEscaped());
    WriteFile(TempPath("lab.html"), (html + QStringLiteral("</body></html>")).toUtf8());

    TFrameBrowser page(App);
    page.resize(500, 400);
    page.ShowFile(TempPath("lab.html").toUtf8());
    page.show();
    // The page has to be laid out before the link positions are asked for.
    QApplication::processEvents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.href);
        dispatched.clear();
        opened.clear();
        const QPoint at = AnchorPoint(*page.Browser, QString::fromLatin1(c.href));
        ASSERT_GE(at.x(), 0);
        // The click goes to the viewport, since cursorRect() gives viewport coordinates.
        QTest::mouseClick(page.Browser->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
        if (c.action != 0) {
            ASSERT_EQ(dispatched.size(), 1u);
            EXPECT_EQ(dispatched[0].first, c.action);
            EXPECT_EQ(dispatched[0].second.value(0), QString::fromLatin1(c.argument));
        } else {
            EXPECT_TRUE(dispatched.empty());
        }
        // Checked for the action links too: they must not reach the desktop as well.
        EXPECT_EQ(opened, c.opened ? std::vector<QString>{QString::fromLatin1(c.opened)} : std::vector<QString>{});
    }
    SetUrlOpener({});
    App.ActionCallback = {};
}

} // namespace
} // namespace woc::test
