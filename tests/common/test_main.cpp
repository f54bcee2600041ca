// Test entry of every test executable: a QApplication on the offscreen platform, so widget
// tests run without a display, and a hang guard around every test.
#include "common/hang_guard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#include <memory>

// Qt and the libraries under the process-wide services keep some allocations until the process
// ends; leak reports of those say nothing about our code.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

namespace {

// Arms a guard for each test, so any test that deadlocks fails with its name, not a ctest
// time-out. Tests that wait on threads keep a tighter guard of their own; a long test that
// reports its progress gets the limit again with each report.
class THangGuardListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        m_guard = std::make_unique<woc::test::TWatchdog>(std::chrono::seconds(240),
                                                           woc::test::TWatchdog::TProgress::Extends);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { m_guard.reset(); }

private:
    std::unique_ptr<woc::test::TWatchdog> m_guard;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Each test process gets its own per-user folders (application data, settings, caches):
    // ctest runs tests side by side, and one must not read what another wrote there, nor touch
    // the user's own.
    // Removed at exit after the handlers the tests register later (the picture database saves
    // itself into the data folder then): removed with main's end, the folder came back and stayed.
    static QString s_home;
    QTemporaryDir home;
    home.setAutoRemove(false);
    if (home.isValid()) {
        s_home = home.path();
        std::atexit([] { QDir(s_home).removeRecursively(); });
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            const QString folder = home.filePath(QString::fromLatin1(name));
            QDir().mkpath(folder);
            qputenv(name, QFile::encodeName(folder));
        }
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new THangGuardListener);
    return RUN_ALL_TESTS();
}
