/*
 * Runs the real message box through TWOCApp and checks its caption, buttons, size and text and the
 * answer that comes back. The fixture's answerer gets each box as it runs, copies what it shows
 * into seen and then presses the button chosen by press. A test therefore sets press and tick
 * first, asks, and reads seen afterwards. The guard test goes another way: it builds boxes
 * directly and never runs them.
 */
#include "app/core/app_message_box.h"

#include "app/core/reg_configuration.h"
#include "foundation/files/registry.h"
#include "common/modal_answerer.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>

#include <functional>
#include <memory>
#include <vector>

namespace woc {
namespace {

using B = TAppMsgDlgBtn;

// What the box looked like when it was run.
struct TSeenBox {
    QString Caption;
    QStringList Buttons;      // captions in order
    QStringList ButtonNames;  // object names in order
    bool HasCheckBox = false;
    QString CheckBoxCaption;
    QSize Size;
    // Taken with toPlainText, so it holds the text without markup: a line break tag arrives here
    // as a newline.
    QString Html;
};

class AppMessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a directory path() is empty and the registry file would land in the file system
        // root. A fatal failure in SetUp keeps gtest from running the test body.
        ASSERT_TRUE(m_dir.isValid());
        SetRegistryFileNameForTests(m_dir.path() + QStringLiteral("/registry.ini"));
        // The answerer records the box and presses the chosen button (ticking the box first).
        m_answerer = std::make_unique<test::TMessageBoxAnswerer>([this](TAppMessageBox& box) {
            TSeenBox s;
            s.Caption = box.windowTitle();
            for (QPushButton* b : box.Buttons) {
                s.Buttons << b->text();
                s.ButtonNames << b->objectName();
            }
            s.HasCheckBox = box.DontShowBox != nullptr;
            if (box.DontShowBox != nullptr) {
                s.CheckBoxCaption = box.DontShowBox->text();
                box.DontShowBox->setChecked(tick);
            }
            s.Size = box.size();
            s.Html = box.TextView->toPlainText();
            seen.push_back(s);
            // press counts along box.Buttons as shown: with reversed buttons 0 is the one asked
            // for last, and custom buttons follow the standard ones.
            if (press < 0)
                box.reject(); // Escape or the window's close button
            else
                box.Buttons.at(static_cast<size_t>(press))->click();
        });
        InstallAppMessageBox(app, nullptr);
    }
    void TearDown() override
    {
        // The callback uses seen, press and tick, which are declared after m_answerer and so
        // destroyed before it. Dropping the answerer here means no callback outlives them.
        m_answerer.reset();
        SetRegistryFileNameForTests({});
    }

    QTemporaryDir m_dir;
    std::unique_ptr<test::TMessageBoxAnswerer> m_answerer;
    TWOCApp app;
    std::vector<TSeenBox> seen;
    int press = 0; // the button to press; below 0 the box is closed without one
    bool tick = false;
};

TEST_F(AppMessageBoxTest, CaptionFollowsTheKindAndButtonsGiveTheirResults)
{
    struct Case {
        uint8_t kind;
        std::vector<B> buttons;
        int press;
        const char* caption;
        int result;
    };
    // mkAdvice shares the caption of mkInformation. The result belongs to the button and not to
    // its place: press 1 gives 7 for bNo but 101 for bNotSave.
    const Case cases[] = {
        {mkWarning, {B::bOK}, 0, "Warning", 1},
        {mkError, {B::bUpdate, B::bClose}, 0, "Error", 6},
        {mkInformation, {B::bRetry, B::bCancel}, 0, "Information", 4},
        {mkConfirmation, {B::bYes, B::bNo}, 1, "Confirm", 7},
        {mkAdvice, {B::bSave, B::bNotSave, B::bCancel}, 1, "Information", 101},
        {mkAdvice, {B::bSave, B::bNotSave, B::bCancel}, 2, "Information", 2},
        {mkInformation, {B::bSave}, 0, "Information", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        seen.clear();
        press = c.press;
        EXPECT_EQ(app.ShowMessageDialog("text", mlLeft, c.kind, c.buttons, 0, 0), c.result);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].Caption, QString::fromLatin1(c.caption));
        // No storage key is passed, so there is no answer to remember and no check box.
        EXPECT_FALSE(seen[0].HasCheckBox);
    }
}

TEST_F(AppMessageBoxTest, ReversedButtonsAndCustomButtons)
{
    app.ReverseDialogButtons = true;
    // Only the three standard buttons are reversed, in places 0 to 2. Place 3 is the custom
    // button, which answers with its own value, 200.
    press = 3;
    EXPECT_EQ(app.ShowMessageDialogW(QStringLiteral("text"), mlCenter, mkInformation, {B::bSave, B::bNotSave, B::bCancel},
                                     0, 0, {}, {}, {{"Later", 200}}),
              200);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Buttons, (QStringList{"Cancel", "Don't save", "Save", "Later"}));
    EXPECT_EQ(seen[0].ButtonNames.back(), QStringLiteral("CustomButton_0"));
}

TEST_F(AppMessageBoxTest, SizesApplyAboveOneHundredOnly)
{
    struct Case {
        int width;
        int height;
        bool widthApplied;
        bool heightApplied;
    };
    // The limit is strict, so exactly 100 is ignored, and each axis is judged alone: 100 by 250
    // keeps the box's own width but takes the height.
    const Case cases[] = {{390, 250, true, true}, {100, 250, false, true}, {390, 100, true, false}, {0, 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        seen.clear();
        app.ShowMessageDialog("text", mlLeft, mkInformation, {B::bOK}, c.width, c.height);
        ASSERT_EQ(seen.size(), 1u);
        if (c.widthApplied)
            EXPECT_EQ(seen[0].Size.width(), c.width);
        else
            EXPECT_NE(seen[0].Size.width(), c.width);
        if (c.heightApplied)
            EXPECT_EQ(seen[0].Size.height(), c.height);
        else
            EXPECT_NE(seen[0].Size.height(), c.height);
    }
}

TEST_F(AppMessageBoxTest, LayoutsWrapTheTextOrShowItAsItIs)
{
    // The text goes in as markup and is not escaped, so a caller that inserts a file name has to
    // escape it first.
    EXPECT_EQ(AppMsgDlgHtml(QStringLiteral("a<br>b"), mlLeft),
              QStringLiteral("<html><body><div align=\"left\">a<br>b</div></body></html>"));
    EXPECT_EQ(AppMsgDlgHtml(QStringLiteral("x"), mlRight),
              QStringLiteral("<html><body><div align=\"right\">x</div></body></html>"));
    EXPECT_EQ(AppMsgDlgHtml(QStringLiteral("<html>as is</html>"), mlHtml), QStringLiteral("<html>as is</html>"));
    // For mlHtmlFile the text is a path, and a file that cannot be found gives an empty page
    // instead of an error text.
    EXPECT_TRUE(AppMsgDlgHtml(m_dir.path() + QStringLiteral("/missing.htm"), mlHtmlFile).isEmpty());
    app.ShowMessageDialog("first<br>second", mlLeft, mkInformation, {B::bOK}, 0, 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Html, QStringLiteral("first\nsecond"));
}

// A lab's fault text goes through the guard before the layout, and names no file the box would
// never finish reading: both texts froze the program before the box was drawn.
TEST_F(AppMessageBoxTest, AHostileTextIsShownAsANoticeAndNamesNoEndlessFile)
{
    // In the first text the end tag stands inside a quoted attribute and closes nothing, so 30
    // repeats really open 30 nested tables.
    struct Case {
        const char* name;
        QString text;
        uint8_t layout;
        // U+FFFC is what Qt's plain text holds in place of an image, so the second case keeps the
        // picture's place without its data. The empty string in the third means that the device
        // gave no text.
        QString shown;
    } cases[] = {
        {"tables nested behind end tags in attribute values",
         QStringLiteral("<table title=\"</table>\"><tr><td>").repeated(30) + QStringLiteral("Login failed"), mlHtml,
         QStringLiteral("This page cannot be shown: it is nested too deeply.")},
        {"a picture from a device", QStringLiteral("Login failed<img src=\"/dev/zero\">"), mlLeft,
         QStringLiteral("Login failed\uFFFC")},
        {"a page file that is a device", QStringLiteral("/dev/zero"), mlHtmlFile, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMessageDialogParams params;
        params.Layout = c.layout;
        TAppMessageBox box(c.text, params, {B::bOK});
        // Setting a width and asking for the size lays the document out here, without showing the
        // box.
        box.TextView->document()->setTextWidth(300);
        EXPECT_GT(box.TextView->document()->size().height(), 0);
        EXPECT_EQ(box.TextView->toPlainText(), c.shown);
    }
}

TEST_F(AppMessageBoxTest, StoredAnswersSkipTheBoxAndTickedAnswersAreStored)
{
    app.RegConfig = std::make_unique<TRegConfiguration>("Software\\DemoLab\\PhotoOrder\\", "Software\\DemoLab\\Account\\",
                                                        QByteArray(), &app.Settings);
    const QByteArray key = "UpdateAtStartupConfirmation";
    // Each call uses the same key, so the order of the steps matters: once an answer is stored, no
    // later call can show a box.
    auto ask = [&] {
        return app.ShowMessageDialog("Do you want to search for updates now?", mlLeft, mkConfirmation,
                                     {B::bYes, B::bNo, B::bCancel}, 260, 400, {}, key);
    };

    // Cancel is never stored, even when ticked.
    tick = true;
    press = 2;
    EXPECT_EQ(ask(), kMrCancel);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].HasCheckBox);
    EXPECT_EQ(seen[0].CheckBoxCaption, QStringLiteral("Do not show this message anymore."));
    EXPECT_FALSE(app.RegConfig->HasMessageAnswer(key));

    // Not ticked: not stored.
    tick = false;
    press = 0;
    EXPECT_EQ(ask(), kMrYes);
    EXPECT_FALSE(app.RegConfig->HasMessageAnswer(key));

    // Ticked: stored, and from then on answered without a box.
    tick = true;
    press = 1;
    EXPECT_EQ(ask(), kMrNo);
    // Three boxes so far: cancel, yes without a tick, no with a tick. The next ask must leave the
    // count at 3.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(ask(), kMrNo);
    EXPECT_EQ(seen.size(), 3u);

    // Closed without a button, the box answers cancel, which is never stored: a later ask
    // shows the question again instead of answering "no button" for ever.
    const QByteArray other = "MsgClosedBox";
    seen.clear();
    // tick is still true from above, so it is the cancel result that keeps the answer from being
    // stored. The first button set has no bCancel, yet closing it must answer cancel too.
    press = -1;
    for (const std::vector<B>& buttons : {std::vector<B>{B::bOK}, std::vector<B>{B::bSave, B::bNotSave, B::bCancel}}) {
        SCOPED_TRACE(buttons.size());
        EXPECT_EQ(app.ShowMessageDialog("text", mlLeft, mkInformation, buttons, 0, 0, {}, other), kMrCancel);
        EXPECT_FALSE(app.RegConfig->HasMessageAnswer(other));
    }
    EXPECT_EQ(seen.size(), 2u);

    // A caption of its own.
    seen.clear();
    press = 0;
    app.ShowMessageDialog("text", mlLeft, mkConfirmation, {B::bYes}, 0, 0, "Never ask again", "OtherKey");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].CheckBoxCaption, QStringLiteral("Never ask again"));
}

} // namespace
} // namespace woc
