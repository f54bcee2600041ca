/*
 * Lets a test wait for other threads while its own event loop keeps running, builds paths from
 * folders fixed at compile time, and swaps the temporary folder and the debug switches. The waits
 * poll: the condition runs on the calling thread, again and again between rounds of events, so it
 * should be cheap and free of side effects.
 */
#include "common/test_util.h"

#include "common/hang_guard.h"

#include "foundation/log/program_folders.h"
#include "foundation/log/debug_config.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

namespace woc::test {

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    // An upper bound for work that takes milliseconds: slow builds get longer, as the hang guard.
    QDeadlineTimer deadline(qint64(timeoutMs) * TWatchdog::TimeScale());
    while (!done()) {
        // Looked at only after `done` failed, so a condition that already holds succeeds even with
        // a timeout of 0.
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void ServeEventsUntil(const std::function<bool()>& done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Leaves the processor to the worker when nothing was queued (one core under load).
        QThread::msleep(1);
    }
}

void JoinServing(std::thread& thread, const std::function<bool()>& ended)
{
    // `ended` may hold only once the worker needs nothing more from this thread: the join below
    // serves no events.
    while (!ended())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    thread.join();
}

QString FixturePath(const QString& name)
{
    return QStringLiteral(WOC_TEST_FIXTURES) + u'/' + name;
}

QString SourcePath(const QString& relative)
{
    return QDir::cleanPath(QStringLiteral(WOC_SOURCE_DIR) + u'/' + relative);
}

QString DemoDataPath(const QString& name)
{
    return SourcePath(name.isEmpty() ? QStringLiteral("data") : QStringLiteral("data/") + name);
}

// Overrides that overlap must end in reverse order, since each puts back the value it found. An
// unset variable and an empty one read the same through qgetenv, hence the separate flag.
TTempFolderOverride::TTempFolderOverride(const QString& folder)
    : m_wasSet(qEnvironmentVariableIsSet("TMPDIR")), m_old(qgetenv("TMPDIR"))
{
    QDir().mkpath(folder); // the system's temporary folder exists
    qputenv("TMPDIR", QFile::encodeName(folder));
    ResetTempFolder();
}

TTempFolderOverride::~TTempFolderOverride()
{
    if (m_wasSet)
        qputenv("TMPDIR", m_old);
    else
        qunsetenv("TMPDIR");
    ResetTempFolder();
}

void LoadDebugConfigText(const QString& folder, const QByteArray& content)
{
    const QString path = QDir(folder).filePath(QStringLiteral("Debug.cfg"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    // Closing writes out the buffered bytes before the loader opens the same path.
    file.close();
    LoadDebugConfig(path);
}

void WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed ASSERT leaves only this function; the calling test runs on unless it checks for the
    // failure.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace woc::test
