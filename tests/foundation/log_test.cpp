/*
 * Exercises the logging code through its visible results: switch values, file contents and file
 * names. A typical test writes Debug.cfg text into its own folder, loads it, calls the log
 * functions and reads the log back from disk as raw bytes. The switches, the first-line state and
 * the temporary folder outlive a single call, so the fixture sets them up again around each test,
 * and the order of loads and messages inside a test matters. The last test works without the
 * fixture, because it checks how the temporary folder itself is chosen.
 */
#include "foundation/errors/woc_error.h"
#include "foundation/log/program_folders.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/text/date_format.h"
#include "foundation/text/utf8_text.h"

#include "common/test_util.h"

#include <gtest/gtest.h>

#include <memory>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <future>
#include <thread>

namespace woc {
namespace {

// The length is given explicitly so that the array holds exactly these three bytes; the tests skip
// them with mid(3).
const QByteArray kBom("\xEF\xBB\xBF", 3);

// Each test gets its own temporary folder (so its own _WOC and logs), the switches as before
// reading Debug.cfg, and fixed date settings.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp also keeps the test body from running, so no test logs without
        // a folder of its own.
        ASSERT_TRUE(m_dir.isValid());
        m_temp = std::make_unique<test::TTempFolderOverride>(m_dir.path());
        ResetDebugConfig();
        TFormatSettings fs;
        fs.DateSeparator = '.';
        fs.TimeSeparator = ':';
        // The slash is a placeholder for DateSeparator, so dates come out as 00.00.0000 with dots,
        // which is the shape the line patterns below expect.
        fs.ShortDateFormat = "dd/mm/yyyy";
        fs.LongTimeFormat = "hh:nn:ss";
        SetDefaultFormatSettings(fs);
    }

    void TearDown() override
    {
        // The override goes first, while m_dir still exists. After a failed SetUp the pointer is
        // null and reset does nothing.
        m_temp.reset();
        ResetDebugConfig();
    }

    // May be called again in the middle of a test to change the switches; this does not bring the
    // first log line back.
    void LoadConfig(const QByteArray& content) { test::LoadDebugConfigText(m_dir.path(), content); }

    // A file that is missing or cannot be opened reads as empty. Checks for expected text then
    // fail, but a check that text is absent passes, so tests that need the file itself to be
    // absent ask QFile::exists.
    static QByteArray ReadFile(const QString& name)
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Declared before m_temp so that it is destroyed after it: the override never outlives the
    // folder it points to.
    QTemporaryDir m_dir;
    std::unique_ptr<test::TTempFolderOverride> m_temp;
};

// One row of the switch table. The rows are filled by position and six bools stand side by side,
// so a swapped or inserted field can still compile and check the wrong switch.
struct SwitchCase {
    const char* name;
    const char* content; // nullptr: no Debug.cfg
    bool debugMode, reportMsg, reportLog, protocolLog, encryptingOff, orderFinishOff;
    int raisePoint;
    int32_t maxReport;
};

TEST_F(LogTest, DebugConfigSwitches)
{
    // Any non-zero number counts as true, hence -3 switches the report log on. GDIP_Raises=258 is
    // expected as 2, that is 258 - 256.
    const SwitchCase cases[] = {
        {"no file", nullptr, false, false, false, false, false, false, 0, 1000000000},
        {"numbers and words",
         "DebugMode=1\r\nEnableReportMsg=True\r\nEnableReportLog=-3\r\nEnableProtocolLog=false\r\n"
         "DisableEncrypting=0\r\nDisableOrderFinish=TRUE\r\nGDIP_Raises=258\r\nMaxReportLogSize=5000\r\n",
         true, true, true, false, false, true, 2, 5000},
        {"garbage is false, bad size keeps its value",
         "DebugMode=yes\nEnableReportLog=1x\nMaxReportLogSize=abc\nGDIP_Raises=x\n", false, false, false, false,
         false, false, 0, 1000000000},
        {"names ignore case and blanks, the first line wins",
         "debugmode = 1\n# comment\nDEBUGMODE=0\nenablereportlog= true \n", true, false, true, false, false, false,
         0, 1000000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed between rows because an unusable size leaves the old one in place: without the
        // reset, the 5000 of the second row would still be there in the third, which expects
        // 1000000000.
        ResetDebugConfig();
        if (c.content)
            LoadConfig(c.content);
        else
            LoadDebugConfig(m_dir.filePath(QStringLiteral("missing/Debug.cfg")));
        EXPECT_EQ(IsDebugMode(), c.debugMode);
        EXPECT_EQ(IsReportMsgEnabled(), c.reportMsg);
        EXPECT_EQ(IsReportLogEnabled(), c.reportLog);
        EXPECT_EQ(IsProtocolLogEnabled(), c.protocolLog);
        EXPECT_EQ(IsEncryptingDisabled(), c.encryptingOff);
        EXPECT_EQ(IsOrderFinishDisabled(), c.orderFinishOff);
        EXPECT_EQ(GetDebugRaisePoint(), c.raisePoint);
        // The GUI tests' socket is opened only when a Debug.cfg asks for it.
        EXPECT_FALSE(IsGuiTestSocketEnabled());
        EXPECT_FALSE(IsDisable3DPreview());
        EXPECT_EQ(GetMaxReportLogSize(), c.maxReport);
        EXPECT_EQ(GetMaxProtocolLogSize(), 1000000000);
    }
}

TEST_F(LogTest, SwitchesBeforeReadingAndAfterAnUnreadableFile)
{
    // These are the values before any Debug.cfg is read: reporting is on, so early messages are
    // not lost.
    EXPECT_TRUE(IsReportLogEnabled());
    EXPECT_TRUE(IsReportMsgEnabled());
    EXPECT_TRUE(IsOrderFinishDisabled());
    EXPECT_FALSE(IsDebugMode());
    LoadConfig("MaxReportLogSize=700\n");
    EXPECT_EQ(GetMaxReportLogSize(), 700);
    // A Debug.cfg that exists but cannot be read: everything off, the sizes kept.
    const QString dirAsFile = m_dir.filePath(QStringLiteral("cfgdir"));
    ASSERT_TRUE(QDir().mkdir(dirAsFile));
    // Drops the 700 loaded above, so the size expected below is the default again.
    ResetDebugConfig();
    LoadDebugConfig(dirAsFile);
    EXPECT_FALSE(IsReportLogEnabled());
    EXPECT_FALSE(IsReportMsgEnabled());
    EXPECT_FALSE(IsOrderFinishDisabled());
    EXPECT_EQ(GetMaxReportLogSize(), 1000000000);
}

TEST_F(LogTest, OtherSwitchesAndTheOneShotFlag)
{
    LoadConfig("ReadAppDirIni=1\nGDIP_ShowTmpFolderNoUpload=1\nGDIP_ClientInfoLogTest=1\nDisableOnlineUpdate=1\n"
               "AllowStartupUpdate=1\nMaxProtocolLogSize=1234\nGuiTestSocket=1\nDisable3DPreview=1\n");
    EXPECT_TRUE(IsReadAppDirIni());
    EXPECT_TRUE(IsShowTmpFolderNoUpload());
    EXPECT_TRUE(IsOnlineUpdateDisabled());
    EXPECT_TRUE(IsStartupUpdateAllowed());
    EXPECT_TRUE(IsGuiTestSocketEnabled());
    EXPECT_TRUE(IsDisable3DPreview());
    EXPECT_EQ(GetMaxProtocolLogSize(), 1234);
    // Not named in the text above, so reading turned it off although it is on before reading. The
    // setter can still change it afterwards.
    EXPECT_FALSE(IsOrderFinishDisabled());
    SetOrderFinishDisabled(true);
    EXPECT_TRUE(IsOrderFinishDisabled());

    // Passing false only looks at the switch. Passing true takes it: the switch goes off and the
    // separate flag is armed, which TakeClientInfoLogFlag then reports exactly once.
    EXPECT_TRUE(TakeClientInfoLogTest(false));
    EXPECT_FALSE(TakeClientInfoLogFlag());
    EXPECT_TRUE(TakeClientInfoLogTest(true));
    EXPECT_FALSE(TakeClientInfoLogTest(false));
    EXPECT_TRUE(TakeClientInfoLogFlag());
    EXPECT_FALSE(TakeClientInfoLogFlag());
    // Taking the switch while it is off (every picture extraction does) arms nothing.
    EXPECT_FALSE(TakeClientInfoLogTest(true));
    EXPECT_FALSE(TakeClientInfoLogFlag());
}

TEST_F(LogTest, ReportLineFormat)
{
    LoadConfig("EnableReportLog=1\n");
    LogMessage("x");
    const QString logName = GetTempFolder() + QStringLiteral("_WOC/Reports.log");
    EXPECT_EQ(GetReportLogFileName(), logName);
    QByteArray data = ReadFile(logName);
    ASSERT_TRUE(data.startsWith(kBom));
    data = data.mid(3);
    EXPECT_FALSE(data.contains(kBom));
    ASSERT_TRUE(data.endsWith("\r\n"));
    // The final break is cut off before splitting at the line feed, so "A\r\nB\r\n" gives "A\r"
    // and "B". That is why only the first pattern ends in a carriage return.
    const QList<QByteArray> lines = data.left(data.size() - 2).split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QString id = QString::number(CurrentThreadNumber());
    const QRegularExpression first(QStringLiteral("^\\[\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\\]: Thread: ")
                                   + id + QStringLiteral("  First app log ----------------------------\r$"));
    const QRegularExpression second(QStringLiteral("^\\[\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\\]: Thread: ")
                                    + id + QStringLiteral("  x$"));
    EXPECT_TRUE(first.match(QString::fromLatin1(lines[0])).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(second.match(QString::fromLatin1(lines[1])).hasMatch()) << lines[1].toStdString();

    // Later lines: no second mark, no second first line; a category writes nothing.
    LogMessage("y");
    LogMessage("z", "cat");
    LogWide(QStringLiteral("ä"));
    LogWide(QStringLiteral("w"), QStringLiteral("source"));
    data = ReadFile(logName);
    EXPECT_EQ(data.count(kBom), 1);
    EXPECT_EQ(data.count("First app log"), 1);
    EXPECT_TRUE(data.contains("  y\r\n"));
    EXPECT_FALSE(data.contains("  z\r\n"));
    EXPECT_FALSE(data.contains("  w\r\n"));
    EXPECT_TRUE(data.endsWith(QByteArray("Thread: " + id.toLatin1() + "  \xC3\xA4\r\n"))); // UTF-8, mark dropped
}

TEST_F(LogTest, LinesBeforeReadingAreWrittenAndNotAfterwardsWithoutDebugCfg)
{
    LogMessage("early");
    EXPECT_TRUE(ReadFile(GetReportLogFileName()).contains("  early\r\n"));
    // This file is never created. Trying to read it still ends the early state in which "early"
    // was written.
    LoadDebugConfig(m_dir.filePath(QStringLiteral("none.cfg")));
    LogMessage("late");
    EXPECT_FALSE(ReadFile(GetReportLogFileName()).contains("late"));
}

TEST_F(LogTest, FirstLineIsConsumedEvenWhenOnlyTheDebuggerListens)
{
    LoadConfig("EnableReportMsg=1\n");
    // The first message uses up the first line even though no file is written, so switching the
    // file on later does not produce it.
    LogMessage("a");
    EXPECT_FALSE(QFile::exists(GetReportLogFileName()));
    LoadConfig("EnableReportLog=1\n");
    LogMessage("b");
    const QByteArray data = ReadFile(GetReportLogFileName());
    EXPECT_FALSE(data.contains("First app log"));
    EXPECT_TRUE(data.contains("  b\r\n"));
}

TEST_F(LogTest, LinesOfOtherThreadsCarryTheirId)
{
    LoadConfig("EnableReportLog=1\n");
    // The async policy forces a real second thread. A deferred call would run on the waiting
    // thread, and both ids would be equal.
    auto worker = std::async(std::launch::async, [] {
        LogMessage("from worker");
        return CurrentThreadNumber();
    });
    ASSERT_EQ(worker.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const int64_t id = worker.get();
    EXPECT_NE(id, CurrentThreadNumber());
    EXPECT_TRUE(ReadFile(GetReportLogFileName()).contains(QByteArray("Thread: " + QByteArray::number(id) + "  from worker")));
    // 77 is only text within the message, after the usual prefix; no thread with that number has
    // to exist.
    LogThreadMessage(77, "done");
    EXPECT_TRUE(ReadFile(GetReportLogFileName()).contains("  Thread ID: 77 is reporting: done\r\n"));
    LogIntegers("sizes", {1, -2, 3});
    EXPECT_TRUE(ReadFile(GetReportLogFileName()).contains("  sizes 1 -2 3\r\n"));
}

TEST_F(LogTest, ProtocolLogOnlyWhenEnabled)
{
    // The report switch alone must not create the protocol log.
    LoadConfig("EnableReportLog=1\n");
    LogProtocol("<request/>");
    EXPECT_FALSE(QFile::exists(GetProtocolLogFileName()));
    LoadConfig("EnableProtocolLog=1\n");
    LogProtocol("<request/>");
    LogProtocolWide(QStringLiteral("<ä/>"));
    const QByteArray data = ReadFile(GetProtocolLogFileName());
    ASSERT_TRUE(data.startsWith(kBom));
    // Anchored at both ends, so the file holds just these two lines: no first line as in the
    // report log, and no thread number.
    const QRegularExpression line(QStringLiteral("^\\[[0-9. :]+\\]: <request/>\r\n\\[[0-9. :]+\\]: <ä/>\r\n$"));
    EXPECT_TRUE(line.match(QString::fromUtf8(data.mid(3))).hasMatch()) << data.toStdString();
}

TEST_F(LogTest, CutKeepsTheLinesAfterTheDroppedQuarter)
{
    // 13 lines of 98 characters: 1300 bytes with their breaks.
    const QString name = m_dir.filePath(QStringLiteral("cut.log"));
    QByteArray content;
    for (int i = 0; i < 13; ++i)
        content += QByteArray(1, char('a' + i)).repeated(98) + "\r\n";
    ASSERT_EQ(content.size(), 1300);
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    LimitTextFileSize(name, 1300); // not above the limit: untouched
    EXPECT_EQ(ReadFile(name), content);
    // 1300 - 750 = 550 bytes are dropped at least: six lines (600 bytes).
    LimitTextFileSize(name, 1000);
    // Byte 550 lies inside the sixth line (bytes 500 to 599), so that line goes as a whole. The
    // file now starts with the line of g and keeps 700 bytes.
    EXPECT_EQ(ReadFile(name), content.mid(600));
    EXPECT_FALSE(QFile::exists(name + QStringLiteral(".rewritten")));
    LimitTextFileSize(m_dir.filePath(QStringLiteral("absent.log")), 10); // nothing to cut
}

TEST_F(LogTest, LoggerCutsTheReportLogAtItsLimit)
{
    LoadConfig("EnableReportLog=1\nMaxReportLogSize=1000\n");
    // Each line takes at least 42 bytes, so 60 of them make 2520 or more and the limit of 1000 is
    // passed more than once.
    for (int i = 0; i < 60; ++i)
        LogMessage("line " + QByteArray::number(i));
    const QByteArray data = ReadFile(GetReportLogFileName());
    EXPECT_LE(data.size(), 1000);
    // A cut leaves up to three quarters of the limit, less the rest of a line that was cut into,
    // so 500 is a loose lower bound.
    EXPECT_GE(data.size(), 500);
    EXPECT_FALSE(data.startsWith(kBom)); // a cut file has no mark
    EXPECT_TRUE(data.endsWith("  line 59\r\n"));
    EXPECT_FALSE(data.contains("First app log"));
}

TEST_F(LogTest, UnwritableLogNeverFailsTheCaller)
{
    LoadConfig("EnableReportLog=1\n");
    // The log file's place is taken by a folder.
    ASSERT_TRUE(QDir().mkpath(GetReportLogFileName()));
    EXPECT_NO_THROW(LogMessage("lost"));
    TLogger logger(GetReportLogFileName(), 1000);
    // Called directly, the logger reports the failure by its return value, while LogMessage hides
    // it from the caller.
    EXPECT_FALSE(logger.WriteLine("lost too"));
    // An error keeps its own message.
    try {
        throw EWOCException::CreateCode(211, "LogTest.Unwritable", "detail");
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), 211);
        EXPECT_TRUE(e.Message().contains("(detail) @LogTest.Unwritable"));
    }
    // The _WOC folder's place is taken by a file: nothing is logged, nothing raised.
    ASSERT_TRUE(QDir(GetLogFolder()).removeRecursively());
    {
        QFile blocker(GetTempFolder() + QStringLiteral("_WOC"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_NO_THROW(LogMessage("lost again"));
    // No private temporary folder at all.
    qputenv("TMPDIR", QFile::encodeName(m_dir.filePath(QStringLiteral("no/such/dir"))));
    // Makes the next lookup start from the changed TMPDIR instead of the folder already chosen.
    ResetTempFolder();
    EXPECT_NO_THROW(LogMessage("nowhere"));
}

TEST_F(LogTest, Stopwatch)
{
    StartStopwatch();
    const double s = GetStopwatchSeconds();
    // Zero is allowed, as the two calls may fall within one clock step.
    EXPECT_GE(s, 0.0);
    bool ok = false;
    GetStopwatchText().toDouble(&ok);
    EXPECT_TRUE(ok) << GetStopwatchText().toStdString();
}

// A TMPDIR naming a folder that does not exist must not put the private temporary folder into
// the working directory, where parallel runs would share it.
TEST(TempFolder, AMissingSystemTemporaryFolderFallsBackToTmpNotTheWorkingDirectory)
{
    QTemporaryDir dir;
    // Checked before TMPDIR is changed, so leaving early here cannot affect later tests.
    ASSERT_TRUE(dir.isValid());
    const QByteArray old = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(dir.filePath(QStringLiteral("absent"))));
    ResetTempFolder();
    const QString folder = GetTempFolder();
    // The folder name is already held in a local, so the environment is put back before the
    // checks.
    qputenv("TMPDIR", old);
    ResetTempFolder();
    EXPECT_TRUE(QDir::isAbsolutePath(folder)) << folder.toStdString();
    EXPECT_TRUE(folder.startsWith(QStringLiteral("/tmp/photoorder-"))) << folder.toStdString();
}

} // namespace
} // namespace woc
