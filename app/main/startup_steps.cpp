#include "app/main/startup_steps.h"

#include "app/core/reg_configuration.h"
#include "foundation/files/file_utils.h"
#include "foundation/files/path_macros.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QUuid>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace woc {

namespace {

int64_t SystemMilliseconds()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

QString WithSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

TStartupStepDisplay::TStartupStepDisplay(QWidget* splash, bool debugMode, TClock clock, TSleep sleep)
    : m_splash(splash), m_debugMode(debugMode), m_clock(std::move(clock)), m_sleep(std::move(sleep))
{
    if (!m_clock)
        m_clock = SystemMilliseconds;
    if (!m_sleep)
        m_sleep = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
}

void TStartupStepDisplay::ShowStartupStep(const QString& text)
{
    if (m_splash == nullptr)
        return;
    if (!m_labelSearched) {
        m_labelSearched = true;
        m_label = m_splash->findChild<QWidget*>(QStringLiteral("StepLabel"));
    }
    if (m_label == nullptr)
        return;
    if (m_debugMode)
        m_label->setVisible(true);
    if (m_label->isHidden())
        return;
    m_label->setProperty("text", text);
    m_splash->repaint();
    QCoreApplication::processEvents();
    if (!m_debugMode) {
        while (m_clock() - m_lastStep < kMinStepTime)
            m_sleep(kSleepStep);
    }
    m_lastStep = m_clock();
}

int64_t SplashEndTime(int64_t startTime, int64_t now, bool debugMode, int32_t minSplashTime,
                      int32_t minSplashOverlap)
{
    if (debugMode)
        return startTime;
    return std::max(now + minSplashOverlap, startTime + minSplashTime);
}

QString LocateDataFolder(const QString& dataFolderRegKey, const QString& programFolder)
{
    QString folder;
    if (!dataFolderRegKey.isEmpty()) {
        const QString named = GetDataFolder(dataFolderRegKey, QStringLiteral("Data"));
        if (!named.isEmpty() && QFileInfo(named).isDir())
            folder = named;
    }
    if (folder.isEmpty()) {
        folder = WithSlash(programFolder) + QStringLiteral("Data");
        if (!QFileInfo(folder).isDir())
            throw EStartupFailure(kDataFolderNotFoundText);
    }
    QString registered;
    RegisterPathMacro(registered, QStringLiteral("{Data}"), QDir::cleanPath(folder));
    return registered;
}

QString RegisterLanguageDataFolder(const QString& dataFolder, const QByteArray& languageExt)
{
    QString folder = QDir::cleanPath(dataFolder);
    if (!languageExt.isEmpty())
        folder += QLatin1Char('.') + QString::fromLatin1(languageExt);
    QString registered;
    RegisterPathMacro(registered, QStringLiteral("{DataLng}"), folder);
    return registered;
}

bool CleanupForDeinstall()
{
    const QString folder = GetAppDataSubFolder(QStringLiteral("Vantilo"), false);
    // Without a known application-data folder the name would be relative: delete nothing.
    if (!QDir::isAbsolutePath(folder))
        return false;
    DeleteFolderTree(folder, true, true);
    return !QFileInfo::exists(folder) && !QFileInfo(QDir::cleanPath(folder)).isSymLink();
}

QByteArray EnsureClientID(TRegConfiguration& config)
{
    QByteArray id = config.GetElement("clientid", QByteArray());
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toLatin1();
        config.WriteElement("clientid", id);
    }
    return id;
}

} // namespace woc
