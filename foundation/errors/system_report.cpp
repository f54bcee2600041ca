#include "foundation/errors/system_report.h"

#include "foundation/text/utf8_text.h"

#include <QFile>
#include <QSysInfo>

#include <mutex>
#include <utility>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace woc {

namespace {

std::mutex g_reportLock;
QString g_reportText;

// "key : value" lines of /proc/cpuinfo, first processor only.
QString CpuInfoValue(const QByteArray& cpuinfo, const QByteArray& key)
{
    for (const QByteArray& line : cpuinfo.split('\n')) {
        if (line.trimmed().isEmpty())
            break; // end of the first processor's block
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed() == key)
            return QString::fromLatin1(line.mid(colon + 1).trimmed());
    }
    return {};
}

int ParseNumber(const QString& text)
{
    bool ok = false;
    const int v = text.startsWith(QStringLiteral("0x")) ? text.mid(2).toInt(&ok, 16) : text.toInt(&ok);
    return ok ? v : 0;
}

// kB values of /proc/meminfo.
uint64_t MemInfoBytes(const QByteArray& meminfo, const QByteArray& key)
{
    for (const QByteArray& line : meminfo.split('\n')) {
        if (!line.startsWith(QByteArray(key + ':')))
            continue;
        QByteArray value = line.mid(key.size() + 1).trimmed();
        if (value.endsWith(" kB"))
            value.chop(3);
        return value.trimmed().toULongLong() * 1024;
    }
    return 0;
}

QByteArray ReadProcFile(const QString& name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll(); // proc files report no size: read to the end
}

} // namespace

TSystemReportData GetSystemReportData()
{
    TSystemReportData d;
    const QString arch = QSysInfo::currentCpuArchitecture();
    const QByteArray cpuinfo = ReadProcFile(QStringLiteral("/proc/cpuinfo"));
    if (arch == u"x86_64") {
        d.ProcessorArchitecture = 9;
        d.ProcessorType = 8664;
    } else if (arch == u"i386") {
        d.ProcessorArchitecture = 0;
        d.ProcessorType = 586;
    } else if (arch == u"arm64") {
        d.ProcessorArchitecture = 12;
    } else if (arch == u"arm") {
        d.ProcessorArchitecture = 5;
    } else if (arch == u"ia64") {
        d.ProcessorArchitecture = 6;
        d.ProcessorType = 2200;
    } else {
        d.ProcessorArchitecture = 0xFFFF;
    }
    if (arch == u"x86_64" || arch == u"i386") {
        d.ProcessorLevel = ParseNumber(CpuInfoValue(cpuinfo, "cpu family"));
        d.ProcessorRevision = (ParseNumber(CpuInfoValue(cpuinfo, "model")) << 8)
                              | ParseNumber(CpuInfoValue(cpuinfo, "stepping"));
    } else {
        d.ProcessorLevel = ParseNumber(CpuInfoValue(cpuinfo, "CPU architecture"));
        d.ProcessorRevision = ParseNumber(CpuInfoValue(cpuinfo, "CPU revision"));
    }
    d.OemId = d.ProcessorArchitecture;
    d.NumberOfProcessors = static_cast<int>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));

    struct sysinfo si {};
    if (::sysinfo(&si) == 0) {
        const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
        d.TotalPhys = static_cast<uint64_t>(si.totalram) * unit;
        d.AvailPhys = static_cast<uint64_t>(si.freeram + si.bufferram) * unit;
        d.TotalPageFile = static_cast<uint64_t>(si.totalswap) * unit;
        d.AvailPageFile = static_cast<uint64_t>(si.freeswap) * unit;
    }
    // The kernel's own estimate of what is available, when it gives one.
    const QByteArray meminfo = ReadProcFile(QStringLiteral("/proc/meminfo"));
    if (const uint64_t avail = MemInfoBytes(meminfo, "MemAvailable"))
        d.AvailPhys = avail;
    if (d.TotalPhys > 0 && d.AvailPhys <= d.TotalPhys)
        d.MemoryLoad = static_cast<int>((d.TotalPhys - d.AvailPhys) * 100 / d.TotalPhys);
    return d;
}

QByteArray GetWindowsVersionText()
{
    QString name = QSysInfo::prettyProductName();
    if (name.isEmpty())
        name = QSysInfo::kernelType();
    return WideToUtf8(name + QStringLiteral(" (Build ") + QSysInfo::kernelVersion() + u')');
}

QByteArray FormatWindowsVersionText(TOSPlatform platform, uint32_t major, uint32_t minor, uint32_t build,
                                    const QByteArray& servicePack)
{
    QByteArray name = "unknown";
    if (major == 3) {
        name = "Windows NT 3.51";
    } else if (major == 4) {
        if (minor == 0)
            name = "Windows 95";
        else if (minor == 10)
            name = "Windows 98";
        else if (minor == 90)
            name = "Windows ME";
        else if (platform == TOSPlatform::Win32NT)
            name = "Windows NT 4.0";
    } else if (major == 5) {
        if (minor == 0)
            name = "Windows 2000";
        else if (minor == 1)
            name = "Windows XP or .NET server";
    }
    uint32_t number;
    if (platform == TOSPlatform::Win32Windows)
        number = build & 0xFFFF;
    else if (platform == TOSPlatform::Win32NT)
        number = build;
    else
        return name;
    if (!servicePack.isEmpty())
        return FormatUtf8("%s (Build %d: %s)", {name, static_cast<int64_t>(number), servicePack});
    return FormatUtf8("%s (Build %d)", {name, static_cast<int64_t>(number)});
}

int CountGDIObjects()
{
    // Without the process-status library the total is 0, and this system has none.
    return 0;
}

bool LoadProcessStatusLibrary()
{
    return false;
}

void SetGDIErrorInfoText(const QString& text)
{
    std::lock_guard guard(g_reportLock);
    g_reportText = text;
}

QString GetGDIErrorInfoText()
{
    std::lock_guard guard(g_reportLock);
    return g_reportText;
}

namespace {

TErrorReportWindowHandler& ReportWindowHandler()
{
    static TErrorReportWindowHandler handler;
    return handler;
}

} // namespace

void SetErrorReportWindowHandler(TErrorReportWindowHandler handler)
{
    ReportWindowHandler() = std::move(handler);
}

bool ShowErrorReportWindow(QWidget* parent)
{
    const TErrorReportWindowHandler& handler = ReportWindowHandler();
    if (!handler)
        return false;
    handler(parent);
    return true;
}

} // namespace woc
