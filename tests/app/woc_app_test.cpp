/*
 * Checks the application object: its registration as the process-wide instance, its defaults, its
 * ownership of later units' objects and its message dialogs. Each test creates its own instance in
 * a local scope, because construction registers it and destruction removes it again. Dialogs are
 * answered by callbacks that record the request, so no window is opened.
 */
#include "app/core/woc_app.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

// The pointer is null before and after the inner block, so a test that leaves an instance alive
// would break the first check.
TEST(WOCAppTest, IsTheProcessWideObjectForItsLifetime)
{
    EXPECT_EQ(GetWOCApp(), nullptr);
    {
        TWOCApp app;
        EXPECT_EQ(GetWOCApp(), &app);
        EXPECT_EQ(app.ProtocolNumber, 5);
        EXPECT_EQ(app.PricelistMode, 255);
        EXPECT_EQ(app.AutoSaveIntervals, (QStringList{"0", "5", "15", "30"}));
        EXPECT_EQ(app.Cart, nullptr);
    }
    EXPECT_EQ(GetWOCApp(), nullptr);
}

TEST(WOCAppTest, OwnedObjectsOfLaterUnitsAreFreedWithTheApplication)
{
    // Static, so the deleter can count without capturing anything. It is set to zero separately
    // because the initializer runs only once, even when the test is repeated in one process.
    static int freed = 0;
    freed = 0;
    {
        TWOCApp app;
        // Any class stands in for one the application only declares.
        app.Cart = TOwnedPtr<TCart>(reinterpret_cast<TCart*>(new int(1)),
                                    [](TCart* c) { delete reinterpret_cast<int*>(c); ++freed; });
    }
    EXPECT_EQ(freed, 1);
}

TEST(WOCAppTest, DialogsGoThroughTheInstalledCallbackOnly)
{
    TWOCApp app;
    app.AppTitle = "Demo Lab";
    // With no callback installed both forms return 0 at once instead of waiting for an answer.
    EXPECT_EQ(app.ShowMessageDialog("text", mlLeft, mkWarning, {TAppMsgDlgBtn::bOK}, 300, 200), 0);
    EXPECT_EQ(app.ShowMessageDialogW(QStringLiteral("text"), mlLeft, mkWarning, {TAppMsgDlgBtn::bOK}, 300, 200), 0);

    // A scripted dialog: records what it was asked and answers in turn.
    std::vector<int> answers = {kMrYes, kMrCancel};
    std::vector<std::pair<QString, TMessageDialogParams>> asked;
    // Takes the next scripted answer from the front. The list must hold one answer per narrow
    // call, since front() on an empty vector is undefined; here two calls meet two answers.
    app.DialogCallback = [&](const QByteArray& text, const TMessageDialogParams& p) {
        asked.emplace_back(QString::fromUtf8(text), p);
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    };
    // The wide form has its own callback and leaves the scripted answers untouched.
    app.DialogCallbackW = [&](const QString& text, const TMessageDialogParams& p) {
        asked.emplace_back(text, p);
        return kMrRetry;
    };
    EXPECT_EQ(app.ShowMessageDialog("Do you want to search for updates now?", mlLeft, mkConfirmation,
                                    {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 260, 400, {},
                                    "UpdateAtStartupConfirmation"),
              kMrYes);
    EXPECT_EQ(app.ShowMessageDialog("second", mlHtml, mkError, {TAppMsgDlgBtn::bCancel}, 50, 50), kMrCancel);
    EXPECT_EQ(app.ShowMessageDialogW(QStringLiteral("wide \u00e9"), mlCenter, mkInformation,
                                     {TAppMsgDlgBtn::bRetry, TAppMsgDlgBtn::bCancel}, 350, 260, "Keep",
                                     {}, {{"Later", 200}}),
              kMrRetry);
    // Fatal, because the checks below index all three entries.
    ASSERT_EQ(asked.size(), 3u);
    // The calls pass no title, so the one shown is the application's title.
    EXPECT_EQ(asked[0].second.Title, QByteArray("Demo Lab"));
    EXPECT_EQ(asked[0].second.Kind, mkConfirmation);
    EXPECT_EQ(asked[0].second.Width, 260);
    EXPECT_EQ(asked[0].second.Height, 400);
    EXPECT_EQ(asked[0].second.DontShowKey, QByteArray("UpdateAtStartupConfirmation"));
    EXPECT_EQ(asked[1].second.Layout, mlHtml);
    EXPECT_EQ(asked[2].first, QStringLiteral("wide \u00e9"));
    EXPECT_EQ(asked[2].second.CheckBoxCaption, QByteArray("Keep"));
    ASSERT_EQ(asked[2].second.CustomButtons.size(), 1u);
    EXPECT_EQ(asked[2].second.CustomButtons[0].Result, 200);
}

// Without the switch the order stays as given. With it the vector is reversed in place, so
// arranging the same vector a second time would bring the old order back.
TEST(WOCAppTest, ReversedButtonOrderKeepsASingleButton)
{
    TWOCApp app;
    std::vector<TAppMsgDlgBtn> buttons = {TAppMsgDlgBtn::bSave, TAppMsgDlgBtn::bNotSave, TAppMsgDlgBtn::bCancel};
    app.ArrangeDialogButtons(buttons);
    EXPECT_EQ(buttons.front(), TAppMsgDlgBtn::bSave);
    app.ReverseDialogButtons = true;
    app.ArrangeDialogButtons(buttons);
    EXPECT_EQ(buttons, (std::vector<TAppMsgDlgBtn>{TAppMsgDlgBtn::bCancel, TAppMsgDlgBtn::bNotSave,
                                                   TAppMsgDlgBtn::bSave}));
    std::vector<TAppMsgDlgBtn> single = {TAppMsgDlgBtn::bOK};
    app.ArrangeDialogButtons(single);
    EXPECT_EQ(single, std::vector<TAppMsgDlgBtn>{TAppMsgDlgBtn::bOK});
}

} // namespace
} // namespace woc
