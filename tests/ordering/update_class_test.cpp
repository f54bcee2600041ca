// The update controller without a server: when orders may be placed, what refuses a start, the
// server texts shown once, and the closing message of a run.
#include "ordering/update/update_class.h"

#include "foundation/errors/woc_error.h"
#include "foundation/log/debug_config.h"
#include "common/test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

// Replaces everything outside the controller with callbacks that record their calls: dialogs,
// registry, page messages and product updates. Tests finish their changes to m_env before they
// build a controller, and new tests should keep that order.
class UpdateClassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no test runs with paths into a folder
        // that does not exist.
        ASSERT_TRUE(m_temp.isValid());
        QDir().mkpath(m_temp.filePath("app"));
        QDir().mkpath(m_temp.filePath("data"));
        m_env.ProgramFolder = m_temp.filePath("app");
        m_env.DataFolder = m_temp.filePath("data");
        // Only the path is given here. The program and data folders are created above, this one is
        // not.
        m_env.TempFolder = m_temp.filePath("temp");
        m_env.ProductVersion = "3.2.0";
        m_env.IsAdmin = true;
        // Returning true answers every dialog with consent. Tests then judge by the recorded texts
        // alone.
        m_env.ShowDialog = [this](const TUpdateDialog& dialog) {
            m_dialogs << dialog.Text;
            return true;
        };
        // A name that was never written yields an empty value. The real registry is not touched,
        // and what one test writes is gone in the next.
        m_env.ReadRegistryText = [this](const QByteArray& name) { return m_registry.value(name); };
        m_env.WriteRegistryText = [this](const QByteArray& name, const QByteArray& value) { m_registry[name] = value; };
        m_env.PostToCurrentPage = [this](int message, intptr_t) { m_pageMessages << message; };
        m_env.StartProductUpdate = [this](int step, bool) { m_productUpdates << step; };
        // The last error outlives a single controller and decides what UpdateDone reports, so each
        // test has to start without one.
        ClearLastWOCError();
    }
    // One test switches debug mode on. Without the reset, that setting would carry over into the
    // tests after it.
    void TearDown() override { ResetDebugConfig(); }

    QTemporaryDir m_temp;
    TUpdateEnvironment m_env;
    QStringList m_dialogs;
    QHash<QByteArray, QByteArray> m_registry;
    QList<int> m_pageMessages;
    QList<int> m_productUpdates;
};

// Runs through all states from 0 to 6. A refusal has two effects, one dialog and one message to
// the current page, while an allowed order has neither.
TEST_F(UpdateClassTest, OrdersAreRefusedOnlyInStatesFiveAndSix)
{
    for (uint8_t state = 0; state <= 6; ++state) {
        SCOPED_TRACE(int(state));
        // The lists belong to the fixture and would otherwise keep the entries of the previous
        // state, which would break the counts below.
        m_dialogs.clear();
        m_pageMessages.clear();
        TUpdateClass controller(m_env);
        controller.State = state;
        const bool refused = state == 5 || state == 6;
        EXPECT_EQ(controller.CanPlaceOrder(), !refused);
        EXPECT_EQ(m_dialogs.size(), refused ? 1 : 0);
        EXPECT_EQ(m_pageMessages.size(), refused ? 1 : 0);
        if (state == 6) {
            // State 6 has a text of its own that asks for a restart, so it can be told apart from
            // state 5.
            EXPECT_TRUE(m_dialogs[0].startsWith("Please restart the application"));
        }
    }
}

TEST_F(UpdateClassTest, AStartWithAProductPageActiveIsRefusedWithTheEditorText)
{
    bool broughtToFront = false;
    m_env.IsProductPageActive = [] { return true; };
    m_env.BringModalDialogToFront = [&] { broughtToFront = true; };
    TUpdateClass controller(m_env);
    // The normal start and the price list start must both be refused. Each shows its own dialog,
    // which gives the count of two below.
    controller.StartUpdate(1, false);
    controller.StartPriceListUpdate({});
    EXPECT_FALSE(controller.IsRunning());
    EXPECT_EQ(controller.State, 0); // flags were not taken
    ASSERT_EQ(m_dialogs.size(), 2);
    EXPECT_TRUE(m_dialogs[0].startsWith("The update cannot be performed because an article"));
    EXPECT_TRUE(broughtToFront);
}

TEST_F(UpdateClassTest, ABackgroundStartInDebugModeShowsItsMessageAndStartsNothing)
{
    // The setting is loaded before the controller is built and the start is requested. TearDown
    // removes it again.
    test::LoadDebugConfigText(m_temp.path(), "DebugMode=1\n");
    TUpdateClass controller(m_env);
    controller.StartUpdate(8, true);
    EXPECT_FALSE(controller.IsRunning());
    // Compares the whole list, so a second dialog would fail the test as well.
    EXPECT_EQ(m_dialogs, QStringList{"The automatic background-update will not be executed in debug-mode!"});
}

TEST_F(UpdateClassTest, ANamedServerTextIsShownOnceAndDeleted)
{
    TUpdateClass controller(m_env);
    // SetUp creates only the program and data folders. The folder for this file must therefore
    // exist once the controller has been built and asked for it, or the file could not be opened
    // for writing.
    const QString file = controller.Folders().at("info") + "update.txt";
    const QByteArray text = "New version!<!-- InfoWndWidth=420 InfoWndHeight=250 -->";
    // Both rounds write the same file again. The second call must stay silent because the text was
    // already shown under this name, not because the file is missing.
    for (int round = 0; round < 2; ++round) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        // Closing writes out the buffered text, so the controller finds the complete file.
        out.close();
        QByteArray shown;
        int height = 0;
        int width = 0;
        // Height comes before width in the parameters, while the comment inside the text gives the
        // width first. Both are plain integers, so the compiler would not notice a swap; the
        // different values 420 and 250 do.
        const bool first = controller.ShowServerTextFile(file, "MD5Update", shown, height, width);
        SCOPED_TRACE(round);
        EXPECT_EQ(first, round == 0);
        if (round == 0) {
            // The sizes are taken from the comment in the text, but the comment itself stays in
            // what is shown.
            EXPECT_EQ(shown, text);
            EXPECT_EQ(width, 420);
            EXPECT_EQ(height, 250);
            EXPECT_FALSE(QFileInfo::exists(file));
        }
    }
    // Without a name the text is shown every time it exists.
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("plain");
    out.close();
    QByteArray shown;
    int height = 0;
    int width = 0;
    EXPECT_TRUE(controller.ShowServerTextFile(file, {}, shown, height, width));
    // The second call works on the same file without writing it again. So without a name, the file
    // is neither deleted nor remembered as shown.
    EXPECT_TRUE(controller.ShowServerTextFile(file, {}, shown, height, width));
    // The text "plain" carries no sizes, so the defaults of 350 by 300 replace the zeros set
    // above.
    EXPECT_EQ(width, 350);
    EXPECT_EQ(height, 300);
}

TEST_F(UpdateClassTest, BlockingOrdersWritesTheMarkerOnlyWhenTheStateAsksForIt)
{
    // State and restart behaviour are tested in pairs. States 0 and 3 do not block under
    // "critical", state 2 does. State 1 blocks under "always", and state 4 blocks even under
    // "never".
    const struct {
        uint8_t state;
        const char* behaviour;
        bool blocks;
    } cases[] = {{0, "critical", false}, {2, "critical", true}, {4, "never", true}, {1, "always", true}, {3, "critical", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + c.behaviour);
        m_env.RestartBehaviour = c.behaviour;
        TUpdateClass controller(m_env);
        // All rows share one data folder. Without this step, the last row would find the marker of
        // the row before it and appear to block.
        QFile::remove(controller.MarkerFile());
        // Set after construction, so the row's state counts whatever the constructor started with.
        controller.State = c.state;
        controller.BlockOrdering();
        EXPECT_EQ(QFileInfo::exists(controller.MarkerFile()), c.blocks);
        // Blocking moves the controller to state 5, one of the two states in which CanPlaceOrder
        // refuses. Otherwise the state stays as it was.
        EXPECT_EQ(controller.State, c.blocks ? 5 : c.state);
    }
}

TEST_F(UpdateClassTest, TheClosingMessageFollowsStateAndFlags)
{
    // Each row describes the controller at the end of a run. UpdateDone is called directly, so no
    // worker or server is needed to reach these situations.
    const struct {
        const char* name;
        uint8_t state;
        bool staged;
        bool declined;
        bool removed;
        bool priceList;
        const char* text; // start of the only message; empty for none
    } cases[] = {
        {"nothing new", 0, false, false, false, false, "The update process was completed. Prices and products updated. No program-update found."},
        {"items removed", 0, false, false, true, false, "The update process was completed. Prices and products updated. No program-update found.<br/><br/><b>"},
        {"declined", 0, false, true, false, false, "Prices and products updated. Available program-update was not installed."},
        {"blocked", 5, false, false, false, false, "Please update your software before you place a new order."},
        {"staged", 6, true, false, false, false, "The process is completed. The update will be installed at the next start"},
        {"critical pending", 2, false, false, false, false, "A critical update is available."},
        {"offered", 3, false, false, false, false, ""},
        {"price list", 0, false, false, false, true, "The Pricelist update was successfully completed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs.clear();
        // A cart refresh that returns true means items were removed. It adds a bold paragraph to
        // the closing text, as the second row expects.
        m_env.RefreshCart = [&] { return c.removed; };
        TUpdateClass controller(m_env);
        controller.State = c.state;
        controller.Staged = c.staged;
        controller.ProgramUpdateDeclined = c.declined;
        controller.PriceListMode = c.priceList;
        controller.UpdateDone(false, true);
        // In state 3 the run ends without a closing message, so the list must stay empty.
        if (QByteArray(c.text).isEmpty()) {
            EXPECT_TRUE(m_dialogs.isEmpty());
        } else {
            ASSERT_EQ(m_dialogs.size(), 1);
            // Only the start is compared, which leaves the rest of a longer message free. The row
            // for removed items differs from the first one by the line breaks at the end of its
            // expected start.
            EXPECT_TRUE(m_dialogs[0].startsWith(QString::fromUtf8(c.text))) << m_dialogs[0].toStdString();
        }
    }
}

TEST_F(UpdateClassTest, AFailedProductUpdateShowsTheErrorAndJapaneseShowsItsFirstTextAlone)
{
    for (const char* language : {"en", "JA"}) {
        SCOPED_TRACE(language);
        m_dialogs.clear();
        m_env.Language = language;
        TUpdateClass controller(m_env);
        // Set anew in every round, right before UpdateDone turns it into the message.
        SetLastWOCError(kErrorUpdateServer, "test", {}, "down");
        controller.UpdateDone(false, true);
        ASSERT_EQ(m_dialogs.size(), 1);
        const QString first = "There was an error during the update process. Error message: ";
        EXPECT_TRUE(m_dialogs[0].startsWith(first));
        // One comparison covers both languages. For "JA" the message must equal the first text
        // exactly; for "en" it must not, so something has to follow the first text.
        EXPECT_EQ(m_dialogs[0] == first, QByteArray(language) == "JA");
    }
}

// A refused update archive leads with the reason it was refused, not with the general advice
// of its code about disk space.
TEST_F(UpdateClassTest, ARefusedArchiveLeadsWithItsReason)
{
    TUpdateClass controller(m_env);
    const QString reason = QStringLiteral("The update was refused: its file \"../evil\" would be written outside the "
                                          "program's folders.");
    SetLastWOCError(kErrorUpdateUnzip, "OnlineUpdate.TUpdateThread.OnUnzipError", "outside", reason);
    controller.UpdateDone(false, true);
    ASSERT_EQ(m_dialogs.size(), 1);
    // Compared as a whole: the general opening, then the reason, and nothing after it.
    EXPECT_EQ(m_dialogs[0], QStringLiteral("There was an error during the update process. Error message: ") + reason);
    EXPECT_FALSE(m_dialogs[0].contains(QStringLiteral("disk space")));
}

TEST_F(UpdateClassTest, AStartAfterStagingRunsNoWorker)
{
    TUpdateClass controller(m_env);
    controller.Staged = true;
    controller.StartUpdate(0, true);
    // With an update already staged, step 0 leads only to the request for a restart.
    EXPECT_EQ(m_dialogs, QStringList{"The update process is already completed. Please restart the application."});
    controller.StartUpdate(2, true);
    // Step 2 is passed on as step 106. The list covers both starts, so its single entry also shows
    // that step 0 triggered no product update.
    EXPECT_EQ(m_productUpdates, QList<int>{106});
    EXPECT_FALSE(controller.IsRunning());
}

} // namespace
} // namespace woc
