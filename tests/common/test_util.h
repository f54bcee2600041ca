#pragma once
// Small helpers shared by the tests.

#include <QByteArray>
#include <QString>

#include <functional>
#include <thread>

namespace woc::test {

// Serves the event loop until `done` holds or `timeoutMs` passed; returns whether it holds.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000); // times WOC_TEST_TIME_SCALE
// Serves the event loop until `done` holds, however long that takes: work on another thread of a
// loaded machine has no upper bound worth guessing, so only the test's hang guard ends a wait
// for something that never comes.
void ServeEventsUntil(const std::function<bool()>& done);
// Joins `thread` once `ended` holds, serving this thread's events until then: a worker waiting
// for a blocking call into this thread (a queued call, a local socket this thread answers) would
// never end while this thread sat in a plain join. A real hang is ended by the hang guard.
void JoinServing(std::thread& thread, const std::function<bool()>& ended);

// Path of a file in tests/fixtures (the small fixtures the tests share).
QString FixturePath(const QString& name);
// Path of a file in the demo lab's data folder (data/ of the source tree); without a name the
// folder itself (no trailing '/'). Every test reaches the demo data through this.
QString DemoDataPath(const QString& name = {});
// Path of a file in the source tree, cleaned.
QString SourcePath(const QString& relative);

// Points the program's temporary folder into a test folder for the lifetime of the object, and
// restores the one before afterwards.
class TTempFolderOverride {
public:
    explicit TTempFolderOverride(const QString& folder);
    ~TTempFolderOverride();
    TTempFolderOverride(const TTempFolderOverride&) = delete;
    TTempFolderOverride& operator=(const TTempFolderOverride&) = delete;

private:
    bool m_wasSet = false;
    QByteArray m_old;
};

// Writes `content` as Debug.cfg into `folder` and reads it as the debug switches.
void LoadDebugConfigText(const QString& folder, const QByteArray& content);

// Writes `content` to `path`, making its folder; a file that cannot be opened fails the test.
void WriteFile(const QString& path, const QByteArray& content);
// The file's bytes, or "(missing)" when it cannot be read.
QByteArray ReadFile(const QString& path);

} // namespace woc::test
