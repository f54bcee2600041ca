/*
 * Tests the gate that decides at program start whether this process goes on, hands its command
 * line to a running instance, or starts the Loader and ends. The fixture gives a gate a temporary
 * program folder, its own lock folder and a launcher that merely records what it was asked to
 * start. ConfirmLoaderStart takes the decision, and the gate's other getters then tell how it came
 * out. Where two instances have to talk, the second gate runs in its own thread while the test
 * thread serves events for the first. The main window's name, the debug configuration and the
 * maintenance switch are process-wide and are reset after each fixture test.
 */
#include "app/core/startup_gate.h"

#include "foundation/messages/message_numbers.h"
#include "app/core/loader_token.h"
#include "common/test_util.h"
#include "foundation/log/debug_config.h"
#include "foundation/messages/messages.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <unistd.h>

namespace woc {
namespace {

// A program folder with Debug.cfg and a private runtime folder; restores the current folder.
class StartupGateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The gate makes the program folder the current one, so the old folder is remembered for
        // TearDown.
        m_oldCurrent = QDir::currentPath();
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("prog"));
        QDir(m_dir.path()).mkpath(QStringLiteral("run"));
        WriteDebugCfg(false);
    }
    void TearDown() override
    {
        // Leaves the temporary folder before it is deleted together with the fixture.
        QDir::setCurrent(m_oldCurrent);
        // The windows registered by the tests are locals and gone by now, so the name must not
        // lead to them any longer.
        SetNamedReceiver(kMainWindowReceiverName, nullptr);
        ResetDebugConfig();
        DetectMaintenanceSwitch({});
    }

    // Ends with a slash, so callers append a file name directly.
    QString ProgramFolder() const { return m_dir.path() + QStringLiteral("/prog/"); }

    // Replaces Debug.cfg completely. The tests call it before they construct the gate that is to
    // see the new mode.
    void WriteDebugCfg(bool debugMode)
    {
        QFile file(ProgramFolder() + QStringLiteral("Debug.cfg"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(debugMode ? "DebugMode=1\n" : "DebugMode=0\n");
    }

    // Describes a start from m_dir of a program that lies in m_dir/prog, so that the start folder
    // and the program folder can be told apart. The options refer to the fixture through the
    // launcher and must not outlive it.
    TStartupGate::TOptions Options(const QStringList& arguments, const QString& programName = QStringLiteral("photoorder"))
    {
        TStartupGate::TOptions options;
        options.ProgramFile = ProgramFolder() + programName;
        options.Arguments = arguments;
        options.ArgumentsGiven = true;
        options.StartFolder = m_dir.path();
        options.RuntimeFolder = m_dir.path() + QStringLiteral("/run");
        // Kept short, because in most tests nobody answers and the gate waits this time out.
        options.HandOffTimeoutMs = 300;
        // Reports success without starting anything; the tests read afterwards what would have
        // been started.
        options.Launcher = [this](const QString& program, const QStringList& args) {
            m_launchedProgram = program;
            m_launchedArguments = args;
            return true;
        };
        return options;
    }

    QTemporaryDir m_dir;
    QString m_oldCurrent;
    QString m_launchedProgram;
    QStringList m_launchedArguments;
};

// The main window as far as the gate needs it: answers the transfer message, takes the record.
class FakeMainWindow : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (TWOCMessage* m = AsWOCMessage(e, CmdLineTransferMessage())) {
            // The 1 tells the asking side that a main window is there; without a window the second
            // start sees 0.
            m->Result = 1;
            return true;
        }
        if (TWOCMessage* m = AsWOCMessage(e, CopyDataMessage())) {
            // LParam carries the address of a record that belongs to the sender, so its text and
            // byte count are taken out now and the address is not kept.
            const auto* data = reinterpret_cast<const TCopyDataStruct*>(m->LParam);
            Received.append(CopyDataText(*data));
            ByteCounts.append(int(data->cbData));
            return true;
        }
        return QObject::event(e);
    }
    QStringList Received;
    QList<int> ByteCounts;
};

TEST(JoinCommandLineTest, PrecedesEachArgumentWithABlankAndQuotesOnlyWhenAsked)
{
    struct Case {
        QStringList args;
        bool quote;
        QString expected;
    };
    // Quotes go only around an argument that contains a blank: with quoting on, "a" stays bare and
    // "c d" is wrapped. An empty argument adds nothing but its leading blank, while an empty list
    // gives an empty text.
    const Case cases[] = {
        {{"a", "c d"}, false, " a c d"},
        {{"a", "c d"}, true, " a \"c d\""},
        {{}, false, ""},
        {{"say \"hi\""}, true, " \"say \"hi\"\""}, // nothing is escaped
        {{""}, true, " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u'|').toStdString());
        QString text;
        JoinCommandLine(c.quote, text, c.args);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(HandOffRecordTest, CarriesUtf16TextWithItsNullAndByteCount)
{
    const QByteArray empty = BuildHandOffRecord(QString());
    // A header of 8 bytes plus the closing null of 2 bytes. The count in bytes 4 to 7 is
    // little-endian and covers text and null, here 2.
    ASSERT_EQ(empty.size(), 10);
    EXPECT_EQ(empty.mid(0, 8), QByteArray("\0\0\0\0\x02\0\0\0", 8));

    // The last two characters lie outside ASCII but take one 16-bit unit each: 9 characters make a
    // record of 8 + 2 * 10 = 28 bytes.
    const QString text = QStringLiteral(" a c d \u00e9\u20ac");
    const QByteArray record = BuildHandOffRecord(text);
    EXPECT_EQ(record.size(), 8 + 2 * (text.size() + 1));
    QString back;
    ASSERT_TRUE(ParseHandOffRecord(record.constData(), size_t(record.size()), back));
    EXPECT_EQ(back, text);
}

TEST(HandOffRecordTest, RefusesMalformedRecords)
{
    // The good record has 12 bytes: the header with count 4, "x" in bytes 8 and 9, the null in
    // bytes 10 and 11. The variants below give it an odd count, a last character that is not null,
    // and a count of about 2 GB.
    const QByteArray good = BuildHandOffRecord(QStringLiteral("x"));
    QByteArray oddCount = good;
    oddCount[4] = 3;
    QByteArray noNull = good;
    noNull[10] = 'z';
    QByteArray huge = good;
    huge[7] = 0x7f;
    const QByteArray cases[] = {QByteArray(), good.left(7), good.left(good.size() - 1), good + "xx", oddCount,
                                noNull, huge};
    for (const QByteArray& c : cases) {
        SCOPED_TRACE(c.toHex().toStdString());
        // Filled beforehand to show that a refused record also empties the output.
        QString text = QStringLiteral("left over");
        EXPECT_FALSE(ParseHandOffRecord(c.constData(), size_t(c.size()), text));
        EXPECT_TRUE(text.isEmpty());
    }
}

TEST(MaintenanceSwitchTest, OnlyTheFirstArgumentCountsInAnyLetterCase)
{
    struct Case {
        QStringList args;
        bool expected;
    };
    // The whole word has to match, so a trailing X is refused. The last entry starts with the long
    // s (U+017F), which Unicode case rules turn into S; it is refused, so only plain letters are
    // matched regardless of case.
    const Case cases[] = {
        {{"-shopupdate"}, true}, {{"-PRICEUPDATE", "x"}, true}, {{"-Set_Ext_Assoc"}, true},
        {{"-REMOVE_EXT_ASSOC"}, true}, {{"-cleanup_for_deinstall"}, true}, {{"x", "-SHOPUPDATE"}, false},
        {{"-SHOPUPDATEX"}, false}, {{}, false}, {{"-\u017fhopupdate"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u'|').toStdString());
        DetectMaintenanceSwitch(c.args);
        EXPECT_EQ(MaintenanceMode(), c.expected);
    }
    // The detected mode is process-wide and would otherwise leak into later tests.
    DetectMaintenanceSwitch({});
}

TEST_F(StartupGateTest, DecidesByDebugModeMaintenanceSwitchAndToken)
{
    struct Case {
        const char* name;
        QStringList args;
        bool debug;
        bool goOn;
    };
    const QString token = QString::fromLatin1(kUpdaterToken);
    // Without debug mode a start goes on only with the exact token, or a maintenance switch, as
    // its first argument. Debug mode needs neither.
    const Case cases[] = {
        {"token first", {token, "a"}, false, true},
        {"token in other case", {token.toUpper(), "a"}, false, false},
        {"token second", {"a", token}, false, false},
        {"no arguments", {}, false, false},
        {"debug mode", {"a", "c d"}, true, true},
        {"maintenance switch", {"-shopupdate", "42"}, false, true},
        {"maintenance switch second", {"a", "-SHOPUPDATE"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDebugCfg(c.debug);
        // Made anew for each case, because a start that goes on removes this file and a start
        // passed to the Loader leaves it in place.
        QFile package(ProgramFolder() + QStringLiteral("vizedaziziz.pak"));
        ASSERT_TRUE(package.open(QIODevice::WriteOnly));
        package.close();
        m_launchedProgram.clear();
        m_launchedArguments.clear();

        // The gate dies at the end of each round and gives up its lock, which is why every case
        // can expect to be the first instance.
        TStartupGate gate(Options(c.args));
        EXPECT_EQ(gate.ConfirmLoaderStart(QString::fromLatin1(kUpdaterProgramName), kUpdaterToken), c.goOn);
        EXPECT_TRUE(gate.IsFirstInstance());
        EXPECT_EQ(QDir::currentPath() + u'/', QDir(ProgramFolder()).absolutePath() + u'/');
        if (c.goOn) {
            EXPECT_TRUE(gate.EndNotice().isEmpty());
            EXPECT_TRUE(m_launchedProgram.isEmpty());
            EXPECT_FALSE(QFile::exists(ProgramFolder() + QStringLiteral("vizedaziziz.pak")));
        } else {
            EXPECT_EQ(m_launchedProgram, ProgramFolder() + QStringLiteral("Loader"));
            // The token is put in front of the unchanged arguments, even if they hold one already:
            // "a" and token become token, "a", token.
            EXPECT_EQ(m_launchedArguments, QStringList{token} + c.args);
            // What a start from a terminal prints before it ends.
            EXPECT_EQ(gate.EndNotice(), QStringLiteral("photoorder: handed over to the Loader (%1), which starts the "
                                                       "program.")
                                            .arg(m_launchedProgram));
            EXPECT_TRUE(QFile::exists(ProgramFolder() + QStringLiteral("vizedaziziz.pak")));
        }
    }
}

TEST_F(StartupGateTest, ALoaderThatCannotBeStartedIsSaidSo)
{
    WriteDebugCfg(false);
    TStartupGate::TOptions options = Options({});
    options.Launcher = [](const QString&, const QStringList&) { return false; };
    TStartupGate gate(options);
    // The start ends although no Loader runs; only the notice differs from a successful handover.
    EXPECT_FALSE(gate.ConfirmLoaderStart(QString::fromLatin1(kUpdaterProgramName), kUpdaterToken));
    EXPECT_EQ(gate.EndNotice(), QStringLiteral("photoorder: the Loader (%1) could not be started.")
                                    .arg(ProgramFolder() + QString::fromLatin1(kUpdaterProgramName)));
}

TEST_F(StartupGateTest, ArgumentNamingAFileInTheStartFolderBecomesAbsolute)
{
    QFile photo(m_dir.path() + QStringLiteral("/holiday.pbf"));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.close();
    // The file lies in the start folder, not in the program folder, so the relative name would
    // lose its meaning once the gate changes the current folder. The constructor alone does the
    // conversion; a name without a file and a switch stay as given.
    TStartupGate gate(Options({QStringLiteral("holiday.pbf"), QStringLiteral("missing.pbf"), QStringLiteral("-dd")}));
    EXPECT_EQ(gate.Arguments(), (QStringList{QFileInfo(photo).absoluteFilePath(), "missing.pbf", "-dd"}));
}

TEST_F(StartupGateTest, SecondStartWithTheLockHeldHandsOffAndEnds)
{
    WriteDebugCfg(true);
    // Stays alive to the end of the test and holds the lock all that time.
    TStartupGate first(Options({}));
    ASSERT_TRUE(first.ConfirmLoaderStart(QStringLiteral("Loader"), kUpdaterToken));
    m_launchedProgram.clear();

    // Same thread: nobody answers in time, but the gate still ends without starting anything.
    TStartupGate second(Options({QStringLiteral("a"), QStringLiteral("c d")}));
    EXPECT_FALSE(second.ConfirmLoaderStart(QStringLiteral("Loader"), kUpdaterToken));
    EXPECT_FALSE(second.IsFirstInstance());
    EXPECT_EQ(second.HandOffText(), QStringLiteral(" a c d"));
    // A second instance ends without asking for the Loader, even if its command line was not
    // taken.
    EXPECT_TRUE(m_launchedProgram.isEmpty());
    EXPECT_EQ(second.EndNotice(),
              QStringLiteral("photoorder: another instance is running but did not take the command line."));

    // Another program file name is another instance.
    TStartupGate other(Options({}, QStringLiteral("photoorder-lab2")));
    // The lock file is named after the program file, so this gate finds its own lock free in the
    // same runtime folder.
    EXPECT_TRUE(other.ConfirmLoaderStart(QStringLiteral("Loader"), kUpdaterToken));
    EXPECT_TRUE(other.IsFirstInstance());
}

TEST_F(StartupGateTest, TwoGatesExchangeTheRecordOnlyWhileAMainWindowAnswers)
{
    WriteDebugCfg(true);
    TStartupGate first(Options({}));
    ASSERT_TRUE(first.ConfirmLoaderStart(QStringLiteral("Loader"), kUpdaterToken));

    QString notice;
    // Runs a complete second start in a thread while this thread keeps serving events, without
    // which the first gate could not answer. The results are plain variables, read only after the
    // thread has been joined. The join must also come before the return, since the thread uses
    // locals of this function.
    auto secondStart = [this, &notice](const QStringList& args, int& answer, QString& text) {
        std::atomic<bool> done{false};
        TStartupGate::TOptions options = Options(args);
        // Generous, so that a slow machine does not look like a missing answer, yet below the 30
        // seconds this test waits.
        options.HandOffTimeoutMs = 20000;
        std::thread thread([&] {
            TStartupGate second(options);
            EXPECT_FALSE(second.ConfirmLoaderStart(QStringLiteral("Loader"), kUpdaterToken));
            answer = second.HandOffAnswer();
            text = second.HandOffText();
            notice = second.EndNotice();
            done = true;
        });
        EXPECT_TRUE(test::WaitUntil([&] { return done.load(); }, 30000));
        test::JoinServing(thread, [&] { return done.load(); });
    };

    // No main window yet: the record is lost, the answer is 0.
    int answer = -1;
    QString text;
    secondStart({QStringLiteral("early")}, answer, text);
    EXPECT_EQ(answer, 0);

    FakeMainWindow window;
    SetNamedReceiver(kMainWindowReceiverName, &window);
    secondStart({QStringLiteral("a"), QStringLiteral("c d")}, answer, text);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(notice, QStringLiteral("photoorder: handed the command line over to the running instance."));
    ASSERT_EQ(window.Received, QStringList{QStringLiteral(" a c d")});
    // " a c d" has 6 characters, and with the null 2 * 7 = 14 bytes.
    EXPECT_EQ(window.ByteCounts, QList<int>{14});

    // A start without arguments is handed over as well: an empty text whose 2 bytes are the null.
    secondStart({}, answer, text);
    EXPECT_EQ(answer, 1);
    ASSERT_EQ(window.Received.size(), 2);
    EXPECT_EQ(window.Received[1], QString());
    EXPECT_EQ(window.ByteCounts[1], 2);
}

// Opening what a second start handed over can take long and runs nested event loops; the second
// start gives up meanwhile and its connection ends. The answer then goes nowhere, and nothing
// touches the connection's freed socket.
TEST_F(StartupGateTest, APeerThatGaveUpDuringTheWindowsWorkGetsNoAnswerAndNothingBreaks)
{
    WriteDebugCfg(true);
    TStartupGate first(Options({}));
    ASSERT_TRUE(first.ConfirmLoaderStart(QStringLiteral("Loader"), kUpdaterToken));

    // Set by the peer's thread and read by the window in the test thread, hence atomic.
    std::atomic<bool> peerDone{false};
    class SlowWindow : public FakeMainWindow {
    public:
        explicit SlowWindow(std::atomic<bool>& done) : m_done(done) {}
        bool event(QEvent* e) override
        {
            if (AsWOCMessage(e, CopyDataMessage()) != nullptr) {
                // The window is busy until the peer has given up, and a while after.
                EXPECT_TRUE(test::WaitUntil([this] { return m_done.load(); }, 30000));
                // Another half second of event handling, so that the end of the peer's connection
                // is dealt with while this handler is still on the stack.
                QEventLoop loop;
                QTimer::singleShot(500, &loop, &QEventLoop::quit);
                loop.exec();
            }
            // The record is taken even though its sender has gone.
            return FakeMainWindow::event(e);
        }
    private:
        std::atomic<bool>& m_done;
    } window(peerDone);
    SetNamedReceiver(kMainWindowReceiverName, &window);

    int answer = -1;
    std::thread thread([&] {
        TStartupGate::TOptions options = Options({QStringLiteral("book.pbf")});
        // The window holds its answer back until the peer is done, so this time is certain to run
        // out.
        options.HandOffTimeoutMs = 300;
        TStartupGate second(options);
        EXPECT_FALSE(second.ConfirmLoaderStart(QStringLiteral("Loader"), kUpdaterToken));
        answer = second.HandOffAnswer();
        // Set last, after the answer is stored, because the window and the join below wait for it.
        peerDone = true;
    });
    // Received is filled after the window's long wait, so this returns once the slow handler has
    // done its work.
    EXPECT_TRUE(test::WaitUntil([&] { return !window.Received.isEmpty(); }, 30000));
    test::JoinServing(thread, [&] { return peerDone.load(); });
    EXPECT_NE(answer, 1);
    EXPECT_EQ(window.Received, QStringList{QStringLiteral(" book.pbf")});
}

TEST_F(StartupGateTest, LockOfAProcessThatDiedDoesNotBlock)
{
    // A real lock file, rewritten to name a process that has ended.
    const QString lockName = m_dir.path() + QStringLiteral("/run/photoorder-") + QString::number(geteuid())
        + QStringLiteral(".lock");
    {
        // Taking a real lock yields a file in QLockFile's own format, which is copied before
        // unlocking removes it.
        QLockFile lock(lockName);
        ASSERT_TRUE(lock.tryLock(0));
        QFile file(lockName);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        file.close();
        lock.unlock();
        // A process that has ended: its id is free again.
        qint64 deadPid = 0;
        // A detached process is not a child of this one, so its /proc entry disappears without
        // being waited for here.
        ASSERT_TRUE(QProcess::startDetached(QStringLiteral("true"), {}, {}, &deadPid));
        ASSERT_TRUE(test::WaitUntil([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(deadPid)); }));
        QByteArray rewritten = content;
        // Replaces just the first line, which holds the process id; the other lines stay as
        // QLockFile wrote them.
        rewritten.replace(0, content.indexOf('\n'), QByteArray::number(deadPid));
        QFile stale(lockName);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stale.write(rewritten);
    }
    WriteDebugCfg(true);
    TStartupGate gate(Options({}));
    EXPECT_TRUE(gate.ConfirmLoaderStart(QStringLiteral("Loader"), kUpdaterToken));
    EXPECT_TRUE(gate.IsFirstInstance());
}

TEST_F(StartupGateTest, UpdaterReceivesQuotesAndBlanksUnchanged)
{
    // A stand-in updater that writes each argument it gets on a line of its own.
    const QString loader = ProgramFolder() + QStringLiteral("Loader");
    const QString out = ProgramFolder() + QStringLiteral("loader-args.txt");
    {
        QFile script(loader);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes under a temporary name and then renames the file, so once
        // loader-args.txt exists it is complete.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0-args.tmp\" && mv \"$0-args.tmp\" \"$(dirname \"$0\")/loader-args.txt\"\n");
        script.close();
        ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    TStartupGate::TOptions options = Options({QStringLiteral("say \"hi\""), QStringLiteral("c d"), QStringLiteral("$HOME")});
    // Without a launcher the gate starts the program itself, which is the path under test here.
    options.Launcher = nullptr;
    TStartupGate gate(options);
    EXPECT_FALSE(gate.ConfirmLoaderStart(QStringLiteral("Loader"), kUpdaterToken));
    ASSERT_TRUE(test::WaitUntil([&] { return QFile::exists(out); }, 20000));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Inner quotes, the blank and the literal $HOME arrive as they were given, one argument per
    // line, so no shell has interpreted them on the way.
    EXPECT_EQ(file.readAll(), QByteArray(kUpdaterToken) + "\nsay \"hi\"\nc d\n$HOME\n");
}

} // namespace
} // namespace woc
