#include "common/test_util.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace woc::test {

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

QString FixturePath(const QString& name)
{
    return QStringLiteral(WOC_TEST_FIXTURES) + u'/' + name;
}

} // namespace woc::test
