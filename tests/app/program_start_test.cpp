// The built program in its short-lived modes on the demo data: it starts, runs its start-up
// under the offscreen platform and ends by itself, without a crash or a sanitizer report.
#include "common/test_util.h"

#include <QDir>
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
TRunResult RunProgram(const QTemporaryDir& home, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("TMPDIR"), home.path());
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home.path());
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
    } cases[] = {
        // Updates the price data without a window; its exit code is the last error's.
        {"price update", {QStringLiteral("-PRICEUPDATE")}, false},
        // Removes the per-user folder and ends.
        {"cleanup", {QStringLiteral("-CLEANUP_FOR_DEINSTALL")}, true},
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
    }
}

} // namespace
} // namespace woc

#endif
