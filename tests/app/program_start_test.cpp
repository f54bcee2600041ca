// The built program on the demo data under the offscreen platform: in its short-lived modes it
// runs its start-up and ends by itself; started as the updater starts it, its start-up reaches the
// message loop. Neither crashes nor gives a sanitizer report.
#include "app/core/loader_token.h"
#include "app/main/app_startup.h"
#include "common/test_util.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef WOC_PHOTOORDER

namespace woc {
namespace {

struct TRunResult {
    QProcess::ExitStatus Status = QProcess::CrashExit;
    int Code = -1;
    QByteArray Errors;
};

// The program with a home, configuration, data and temporary folder of the test's own, so
// nothing of the user's is read or written.
void PrepareProgram(QProcess& program, const QTemporaryDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("TMPDIR"), home.path());
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home.path());
}

// The program's report log, somewhere in its private temporary folder; empty while there is none.
QByteArray ReportLog(const QTemporaryDir& home)
{
    QDirIterator it(home.path(), {QStringLiteral("Reports.log")}, QDir::Files, QDirIterator::Subdirectories);
    if (!it.hasNext())
        return {};
    QFile log(it.next());
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

// Lines of the report log that tell of a start that could not go on.
const char* const kStartFailureLines[] = {"The product data could not be read", "The protocols could not be initialized",
                                          "The start failed"};

TRunResult RunProgram(const QTemporaryDir& home, const QStringList& arguments)
{
    QProcess program;
    PrepareProgram(program, home);
    program.start(QStringLiteral(WOC_PHOTOORDER), arguments);
    TRunResult result;
    if (!program.waitForStarted(-1))
        return result;
    program.waitForFinished(-1); // the hang guard ends a program that never stops
    result.Status = program.exitStatus();
    result.Code = program.exitCode();
    result.Errors = program.readAllStandardError();
    return result;
}

TEST(ProgramStartTest, ShortLivedModesStartOnTheDemoDataAndEndCleanly)
{
    const struct {
        const char* name;
        QStringList arguments;
        bool codeZero;
        const char* madeFolder; // a folder of the home that then holds files, or null
    } cases[] = {
        // Updates the price data without a window; its exit code is the last error's.
        {"price update", {QStringLiteral("-PRICEUPDATE")}, false, nullptr},
        // Removes the per-user folder and ends.
        {"cleanup", {QStringLiteral("-CLEANUP_FOR_DEINSTALL")}, true, nullptr},
        // Registers the document types with the desktop and ends.
        {"associations", {QStringLiteral("-SET_EXT_ASSOC")}, true, "data/applications"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const TRunResult result = RunProgram(home, c.arguments);
        EXPECT_EQ(result.Status, QProcess::NormalExit) << result.Errors.toStdString();
        EXPECT_FALSE(result.Errors.contains("Sanitizer")) << result.Errors.toStdString();
        EXPECT_FALSE(result.Errors.contains("runtime error")) << result.Errors.toStdString();
        EXPECT_LT(result.Code, 128);
        if (c.codeZero) {
            EXPECT_EQ(result.Code, 0);
        }
        if (c.madeFolder != nullptr) {
            EXPECT_FALSE(QDir(home.filePath(QString::fromLatin1(c.madeFolder))).isEmpty());
        }
        // The price update reads the demo lab's product and price data before it asks the lab.
        const QByteArray log = ReportLog(home);
        for (const char* line : kStartFailureLines)
            EXPECT_FALSE(log.contains(line)) << log.toStdString();
    }
}

// A normal start reaches the message loop with what the protocols and the picture modules
// reach installed, and a request to end takes the program apart in order: the metadata database
// is saved on the way out and nothing is used after it went.
TEST(ProgramStartTest, ANormalStartOnTheDemoDataReachesTheMessageLoop)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The demo lab asks before the start-up update and offers its tour at a first start; this
    // customer chose never to be asked and not to see the tour again (the registry store under the
    // demo lab's key).
    QDir().mkpath(home.filePath(QStringLiteral("config/photoorder")));
    QFile registry(home.filePath(QStringLiteral("config/photoorder/registry.ini")));
    ASSERT_TRUE(registry.open(QIODevice::WriteOnly));
    registry.write("[Software]\nDemoLab\\PhotoOrder\\CustomUpdateAtStartupMode=0\n"
                   "DemoLab\\PhotoOrder\\ShowTour=0\n");
    registry.close();

    QProcess program;
    PrepareProgram(program, home);
    // Started the way the updater program starts it.
    program.start(QStringLiteral(WOC_PHOTOORDER), {QString::fromLatin1(kUpdaterToken)});
    ASSERT_TRUE(program.waitForStarted(-1));
    // The start-up ends in the report log when it hands over to the message loop; a dialog on the
    // way would hold it, a failure end it.
    const bool reached = test::WaitUntil(
        [&] { return ReportLog(home).contains(kStartupCompleteLogLine) || program.state() == QProcess::NotRunning; },
        120000);
    const bool running = program.state() == QProcess::Running;
    program.terminate();
    program.waitForFinished(-1); // the hang guard ends a program that never stops
    const QByteArray errors = program.readAllStandardError();
    const QByteArray log = ReportLog(home);
    EXPECT_TRUE(reached) << log.toStdString();
    EXPECT_TRUE(running) << errors.toStdString();
    EXPECT_TRUE(log.contains(kStartupCompleteLogLine)) << log.toStdString();
    // The demo lab's design was read whole: styles, and no error on the way.
    const int designLine = log.indexOf(kDesignStylesLogLine);
    ASSERT_GE(designLine, 0) << log.toStdString();
    const QByteArray count = log.mid(designLine + int(qstrlen(kDesignStylesLogLine))).split('\n').first().trimmed();
    EXPECT_GT(count.toInt(), 0) << count.toStdString();
    EXPECT_FALSE(log.contains("Design error")) << log.toStdString();
    // The demo lab names no required registration field: the protocols see the default mask.
    const QByteArray installed[] = {QByteArray(kRegistrationFieldsLogLine) + "63", kRotationModuleLogLine,
                                    kPictureEditorLogLine};
    for (const QByteArray& line : installed)
        EXPECT_TRUE(log.contains(line)) << line.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(log.contains("Saving the MetaDB-File")) << log.toStdString();
    for (const char* line : kStartFailureLines)
        EXPECT_FALSE(log.contains(line)) << log.toStdString();
    EXPECT_FALSE(errors.contains("Sanitizer")) << errors.toStdString();
    EXPECT_FALSE(errors.contains("runtime error")) << errors.toStdString();
}

} // namespace
} // namespace woc

#endif
