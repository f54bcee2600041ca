/*
 * Checks the notices TWOCApp raises by itself: their text, size and buttons, and how the answer
 * steers what the app does next. Mostly a scripted dialog takes the place of the box, noting each
 * question in asked and answering from a list, while fakes play the disc recorder and the
 * services. A test sets the fakes, settings and script first, calls the app, and then reads asked.
 * Further tests cover the shipped help page and image, the rule for fixed drives, and a question
 * raised in a worker thread.
 */
#include "app/core/drive_kind.h"
#include "app/core/app_services.h"
#include "app/core/woc_app.h"

#include "app_services_fake.h"
#include "common/test_util.h"
#include "foundation/resources/ec_resource_manager.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QThread>

#include <atomic>
#include <thread>

#include <vector>

namespace woc {
namespace {

using B = TAppMsgDlgBtn;
using test::TAskedDialog;
using test::TFakeAppServices;

class TFakeRecorder : public IDiscRecorderState {
public:
    bool HasUsableWriter() override { return Writer; }
    // True with either kind of writer, so Writer off and ImageWriter on stands for a machine that
    // can write an image but has no usable drive.
    bool HasWriteTarget() override { return Writer || ImageWriter; }
    // Reads Blank anew on each call, so a dialog callback can insert a disc between two checks.
    bool HasBlankMedium() override
    {
        ++MediumChecks;
        return Blank;
    }
    bool Writer = true;
    bool ImageWriter = false;
    bool Blank = false;
    int MediumChecks = 0;
};

class AppNoticesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The app gets pointers to fakes the fixture owns, so a change a test makes to services or
        // recorder shows at the app's next call.
        app.Services = &services;
        app.GetDiscRecorder = [this] { return &recorder; };
    }

    TWOCApp app;
    TFakeAppServices services;
    TFakeRecorder recorder;
    std::vector<TAskedDialog> asked;
};

TEST_F(AppNoticesTest, WithoutAnInstalledDialogEveryQuestionAnswersZero)
{
    EXPECT_EQ(app.ShowMessageDialog("text", mlLeft, mkWarning, {B::bOK}, 300, 200), 0);
    EXPECT_EQ(app.ShowMessageDialogW(QStringLiteral("text"), mlLeft, mkWarning, {B::bYes, B::bNo}, 0, 0), 0);
    // Questions built on it take 0 as no known button.
    int answer = -1;
    // answer starts at -1, so the 0 shows that the call wrote it and did not just leave it alone.
    app.ReportMissingFile(QStringLiteral("/home/me/a.jpg"), answer);
    EXPECT_EQ(answer, 0);
    // An answer of 0 has to end the wait. If it counted as OK, an app without a dialog would ask
    // for ever, since no disc ever appears.
    EXPECT_FALSE(app.WaitForBlankCD());
}

TEST_F(AppNoticesTest, ReversedButtonsKeepASingleButton)
{
    struct Case {
        bool reverse;
        std::vector<B> buttons;
        std::vector<B> arranged;
    };
    // Lists of one or no button come out unchanged, and with the flag off the order stays as
    // given.
    const Case cases[] = {
        {true, {B::bSave, B::bNotSave, B::bCancel}, {B::bCancel, B::bNotSave, B::bSave}},
        {true, {B::bYes, B::bNo}, {B::bNo, B::bYes}},
        {true, {B::bOK}, {B::bOK}},
        {true, {}, {}},
        {false, {B::bSave, B::bNotSave, B::bCancel}, {B::bSave, B::bNotSave, B::bCancel}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reverse << " " << c.buttons.size());
        app.ReverseDialogButtons = c.reverse;
        // ArrangeDialogButtons works in place, so it gets a copy and the table stays as it is.
        std::vector<B> buttons = c.buttons;
        app.ArrangeDialogButtons(buttons);
        EXPECT_EQ(buttons, c.arranged);
    }
}

TEST_F(AppNoticesTest, WaitingForABlankDisc)
{
    struct Case {
        const char* name;
        // A reported missing file forces one question even when a blank disc is already in, so the
        // customer can still cancel.
        bool missingFileReported;
        bool blank;
        std::vector<int> answers;
        bool result;
        size_t questions;
    };
    // Answers are used up one per question. With {1, 1, 2} and no disc, OK finds the drive still
    // empty and asks again, the second OK does the same, and cancel ends the wait with false after
    // three questions.
    const Case cases[] = {
        {"blank disc, nothing reported: no question", false, true, {}, true, 0},
        {"reported, OK with a blank disc", true, true, {1}, true, 1},
        {"reported, cancel first even with a blank disc", true, true, {2}, false, 1},
        {"no blank disc, cancel", false, false, {2}, false, 1},
        {"no blank disc, OK twice, then cancel", false, false, {1, 1, 2}, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        // Installed again for each case, so every case starts with its own list of answers.
        test::InstallScriptedDialogs(app, asked, c.answers);
        app.SetMissingFileReported(c.missingFileReported);
        recorder.Blank = c.blank;
        EXPECT_EQ(app.WaitForBlankCD(), c.result);
        ASSERT_EQ(asked.size(), c.questions);
        for (const TAskedDialog& a : asked) {
            EXPECT_EQ(a.Text, QStringLiteral("Please insert a blank CD to finally burn the order to CD."));
            EXPECT_EQ(a.Params.Buttons, (std::vector<B>{B::bOK, B::bCancel}));
            EXPECT_EQ(a.Params.Width, 350);
            EXPECT_EQ(a.Params.Height, 260);
        }
    }
}

TEST_F(AppNoticesTest, TheDiscInsertedWhileAskingEndsTheWait)
{
    test::InstallScriptedDialogs(app, asked, {1});
    recorder.Blank = false;
    // The disc turns up during the question, which shows that the medium is checked again after
    // OK. With the earlier state reused the wait would not end, as this callback answers OK each
    // time.
    app.DialogCallback = [this](const QByteArray&, const TMessageDialogParams&) {
        recorder.Blank = true; // the customer inserts a disc, then presses OK
        return 1;
    };
    EXPECT_TRUE(app.WaitForBlankCD());
}

TEST_F(AppNoticesTest, SavingTheCartWhenThePrintsPageIsLeft)
{
    struct Case {
        const char* name;
        bool modified;
        const char* setting;
        int answer;
        bool result;
        bool asks;
        bool saves;
    };
    // A question needs both a changed cart and the setting turned on, for which "true", "True" and
    // "1" all count. Of the answers only 2 keeps the customer on the page. 101 and 0 let them
    // leave without saving, so a missing dialog does not trap anyone.
    const Case cases[] = {
        {"unchanged", false, "true", 100, true, false, false},
        {"changed, setting absent", true, nullptr, 100, true, false, false},
        {"changed, setting off", true, "false", 100, true, false, false},
        {"save", true, "true", 100, true, true, true},
        {"don't save", true, "True", 101, true, true, false},
        {"cancel", true, "1", 2, false, true, false},
        {"no dialog", true, "true", 0, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        services.Calls.clear();
        test::InstallScriptedDialogs(app, asked, {c.answer});
        app.CartModified = c.modified;
        // A null entry becomes an empty value, which must act like the setting being off.
        app.Settings.SetValue("query_save_products_on_exit", c.setting ? QByteArray(c.setting) : QByteArray());
        EXPECT_EQ(app.QuerySaveOnExit(), c.result);
        ASSERT_EQ(asked.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(asked[0].Text, QStringLiteral("The shopping cart has changed. Do you want to save your changes?"));
            EXPECT_EQ(asked[0].Params.Title, "Information");
            EXPECT_EQ(asked[0].Params.Buttons, (std::vector<B>{B::bSave, B::bNotSave, B::bCancel}));
            EXPECT_EQ(asked[0].Params.Width, 320);
            EXPECT_EQ(asked[0].Params.Height, 275);
        }
        // The whole list of calls is compared, so an extra call to the services fails the case
        // just as a missing save does.
        EXPECT_EQ(services.Calls, c.saves ? std::vector<QByteArray>{"CartHandling 3"} : std::vector<QByteArray>{});
    }
}

TEST_F(AppNoticesTest, MissingFileTextDependsOnTheDrive)
{
    std::vector<QString> queried;
    bool fixed = true;
    TWOCApp::TOptions options;
    // Replaces the look at the real drive, so the outcome does not depend on the machine, and
    // notes which path was asked about.
    options.FixedDriveQuery = [&](const QString& path) {
        queried.push_back(path);
        return fixed;
    };
    // The drive query comes in through the constructor's options, so the fixture's app cannot be
    // used here. The lambda refers to queried and fixed, which are declared earlier and so outlive
    // this app.
    TWOCApp drives(std::move(options));
    // The notice is laid out as HTML, so markup characters in a file name must be escaped or they
    // would change the text. The name here has both tags and an ampersand.
    const QString file = QStringLiteral("/home/me/<b>Holiday</b> & more.jpg");
    const QString escaped = QStringLiteral("/home/me/&lt;b&gt;Holiday&lt;/b&gt; &amp; more.jpg");
    struct Case {
        bool fixed;
        int answer;
        QString text;
    };
    const Case cases[] = {
        {true, 4,
         QStringLiteral("The file %1 was not found. Please make sure that the file is available before continuing.")
             .arg(escaped)},
        {false, 2,
         QStringLiteral("The file %1 was not found. The file might have been moved or is on a removable medium "
                        "(USB-Stick, CD, Kamera etc.), that already has been removed or been disconnected. <br />"
                        "Please make the file available again  (for example by inserting/connecting the removable "
                        "medium again or remove the respective image from the order.")
             .arg(escaped)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixed);
        asked.clear();
        queried.clear();
        test::InstallScriptedDialogs(drives, asked, {c.answer});
        fixed = c.fixed;
        // Cleared for each case, so the flag checked below was set by this very call.
        drives.SetMissingFileReported(false);
        int answer = 0;
        drives.ReportMissingFile(file, answer);
        EXPECT_EQ(answer, c.answer);
        EXPECT_TRUE(drives.MissingFileReported);
        // The drive is asked about once, and with the real path, not the escaped one used in the
        // text.
        EXPECT_EQ(queried, std::vector<QString>{file});
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].Text, c.text);
        EXPECT_EQ(asked[0].Params.Layout, mlLeft);
        EXPECT_EQ(asked[0].Params.Kind, mkInformation);
        EXPECT_EQ(asked[0].Params.Buttons, (std::vector<B>{B::bRetry, B::bCancel}));
        EXPECT_EQ(asked[0].Params.Width, 350);
        EXPECT_EQ(asked[0].Params.Height, 260);
    }
}

TEST_F(AppNoticesTest, MissingDiscRecorderTexts)
{
    struct Case {
        bool shortForm;
        const char* onlineOrders;
        const char* text;
    };
    // With the setting absent, online orders count as supported and the text offers them; only the
    // "false" case leaves that advice out. The short form stops after the first sentence.
    const Case cases[] = {
        {true, nullptr, "A compatible copy device was not found."},
        {false, nullptr,
         "A compatible copy device was not found. You cannot copy your order to CD.<br><br>Connect a Recorder or "
         "order online to transfer your pictures."},
        {false, "false",
         "A compatible copy device was not found. You cannot copy your order to CD.<br><br>Please connect a "
         "Recorder."},
    };
    // ImageWriter is off by default, so from here on there is nothing at all to write to.
    recorder.Writer = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        asked.clear();
        test::InstallScriptedDialogs(app, asked, {1});
        app.Settings.SetValue("support_online_order", c.onlineOrders ? QByteArray(c.onlineOrders) : QByteArray());
        // The result is false although the message is answered with OK: the notice only informs
        // and does not change the outcome.
        EXPECT_FALSE(app.CheckCDRecorder(c.shortForm));
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].Text, QString::fromLatin1(c.text));
        EXPECT_EQ(asked[0].Params.Width, 390);
        EXPECT_EQ(asked[0].Params.Height, 250);
        EXPECT_EQ(asked[0].Params.Buttons, std::vector<B>{B::bOK});
    }
    // A usable writer, or the ISO image writer without one: no message; no recorder at all
    // counts as none.
    asked.clear();
    recorder.ImageWriter = true;
    EXPECT_TRUE(app.CheckCDRecorder(true));
    recorder.ImageWriter = false;
    recorder.Writer = true;
    EXPECT_TRUE(app.CheckCDRecorder(false));
    EXPECT_TRUE(asked.empty());
    // With no getter set the app must not try to call it, but show the same kind of notice as for
    // a missing writer.
    app.GetDiscRecorder = nullptr;
    EXPECT_FALSE(app.CheckCDRecorder(true));
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(AppNoticesTest, AMissingHelpPageShowsNothing)
{
    // The script is there to catch a question: if an empty page were shown after all, it would be
    // noted in asked.
    test::InstallScriptedDialogs(app, asked, {1});
    app.ShowJpeg2000Help(); // the test process's resource manager has no roots
    EXPECT_TRUE(asked.empty());
}

TEST_F(AppNoticesTest, TheJpeg2000HelpIsTheShippedPage)
{
    // The process-wide resources, pointed at the demo data for this test only.
    TECResourceManager& resources = GetResourceManager();
    resources.SetProjectDirectory(test::SourcePath(QStringLiteral(".")));
    resources.SetDataFolder(QStringLiteral("Data"));
    test::InstallScriptedDialogs(app, asked, {11});
    app.ShowJpeg2000Help();
    // Put back before the first ASSERT, which would leave the function on failure. The resource
    // manager is shared by the whole process, and the test for a missing help page relies on it
    // having no roots.
    resources.SetDataFolder(QString());
    resources.SetProjectDirectory(QString());
    ASSERT_EQ(asked.size(), 1u);
    // Text holds the page itself and not its path, which is why the layout below is mlHtml and not
    // mlHtmlFile.
    EXPECT_TRUE(asked[0].Text.contains(QStringLiteral("JPEG 2000")));
    EXPECT_EQ(asked[0].Params.Title, "Information");
    EXPECT_EQ(asked[0].Params.Layout, mlHtml);
    EXPECT_EQ(asked[0].Params.Kind, mkInformation);
    EXPECT_EQ(asked[0].Params.Buttons, std::vector<B>{B::bClose});
    EXPECT_EQ(asked[0].Params.Width, 540);
    EXPECT_EQ(asked[0].Params.Height, 530);
}

TEST(ShippedNoticeDataTest, TheHelpPageAndTheCartMarkAreShipped)
{
    QFile help(test::DemoDataPath(QStringLiteral("Help/JPG2000.htm")));
    ASSERT_TRUE(help.open(QIODevice::ReadOnly));
    const QByteArray page = help.readAll();
    // Looks for both the opening and the closing tag, so a page that was cut short fails too.
    EXPECT_TRUE(page.contains("<html>") && page.contains("</html>"));
    const QImage mark(test::DemoDataPath(QStringLiteral("Images/picture_added.png")));
    ASSERT_FALSE(mark.isNull());
    EXPECT_TRUE(mark.hasAlphaChannel());
}

TEST(DriveKindTest, FixedDrivesAreTheLocalNonRemovableOnes)
{
    struct Case {
        const char* path;
        // The mount the path lies on. For an unplugged stick that is the root file system, so only
        // the path still tells that the file was on a removable medium.
        const char* mountRoot;
        // Network and optical file systems rule a drive out wherever it is mounted, and UDF has to
        // be recognised in capitals.
        const char* fs;
        // Decides alone for /data/a.jpg, whose path and ext4 file system would otherwise pass as
        // fixed.
        bool removable;
        bool fixed;
    };
    // One sign against it is enough to make a drive not fixed. Places are matched by whole
    // directory names: /mnt itself counts as a mount place, while /mntdata is an ordinary local
    // directory.
    const Case cases[] = {
        {"/home/me/Pictures/a.jpg", "/", "ext4", false, true},
        {"/home/me/Pictures/a.jpg", "/home", "btrfs", false, true},
        {"/media/me/USB/a.jpg", "/media/me/USB", "vfat", true, false},
        {"/media/me/USB/a.jpg", "/", "ext4", false, false}, // unplugged: judged by its place
        {"/run/media/me/CARD/DCIM/a.jpg", "/run/media/me/CARD", "exfat", false, false},
        {"/mnt/photos/a.jpg", "/mnt/photos", "ext4", false, false},
        {"/mnt", "/", "ext4", false, false},
        {"/mntdata/a.jpg", "/", "ext4", false, true},
        {"/srv/share/a.jpg", "/srv/share", "nfs4", false, false},
        {"/srv/share/a.jpg", "/srv/share", "cifs", false, false},
        {"/home/me/disc/a.jpg", "/home/me/disc", "iso9660", false, false},
        {"/home/me/disc/a.jpg", "/home/me/disc", "UDF", false, false},
        {"/data/a.jpg", "/data", "ext4", true, false},
        {"\\\\server\\share\\a.jpg", "", "", false, false},
        {"//server/share/a.jpg", "", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Filled in by hand, so the rule is checked without the mounts of the machine running the
        // test.
        TMountFacts facts;
        facts.Path = QString::fromLatin1(c.path);
        facts.MountRoot = QString::fromLatin1(c.mountRoot);
        facts.FileSystem = c.fs;
        facts.DeviceRemovable = c.removable;
        EXPECT_EQ(IsFixedDrive(facts), c.fixed);
    }
    // The running system: the network names are no fixed drive whatever the machine has.
    EXPECT_FALSE(IsFixedDrivePath(QStringLiteral("\\\\server\\share\\a.jpg")));
}

} // namespace
} // namespace woc

namespace woc {
namespace {

TEST(WorkerThreadNoticeTest, AWorkerWaitingForABlankDiscIsAskedInTheMainThread)
{
    TWOCApp app;
    TFakeRecorder recorder;
    app.GetDiscRecorder = [&recorder] { return &recorder; };
    QThread* dialogThread = nullptr;
    app.DialogCallback = [&](const QByteArray&, const TMessageDialogParams&) {
        dialogThread = QThread::currentThread();
        recorder.Blank = true; // inserted, then OK
        return 1;
    };
    // -1 means the worker has not finished. It is atomic because the worker writes it while this
    // thread polls it.
    std::atomic<int> result{-1};
    std::thread worker([&] { result = app.WaitForBlankCD() ? 1 : 0; });
    // The question has to run in this thread while the worker waits for it, so a plain join here
    // would leave both waiting for each other. This is an EXPECT because returning early would
    // destroy a thread that is still joinable, which ends the process.
    EXPECT_TRUE(test::WaitUntil([&] { return result.load() != -1; }));
    test::JoinServing(worker, [&] { return result.load() != -1; });
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(dialogThread, QThread::currentThread());
}

} // namespace
} // namespace woc
