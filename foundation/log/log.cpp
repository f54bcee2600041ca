/*
 * Builds log lines and appends them to text files that are kept below a size limit. Report lines
 * go from LogMessage through WriteReportLine, which picks the log file, the debugger output or
 * both; protocol lines join at AppendLogFile, which adds the time and hands the text to a TLogger.
 * The file is opened and closed for each line, and the writing and the cut that may follow happen
 * under one process-wide lock. The switches and limits come from the debug configuration and are
 * read afresh for each line. A separate stopwatch shares one start time among all threads.
 */
#include "foundation/log/log.h"

#include "foundation/log/program_folders.h"
#include "foundation/log/debug_config.h"
#include "foundation/text/date_format.h"
#include "foundation/text/utf8_text.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace woc {

namespace {

// The debugger output of the report lines: silent unless enabled with
// QT_LOGGING_RULES="woc.debugoutput.debug=true", as a debug string is unseen without a listener.
Q_LOGGING_CATEGORY(lcDebugOutput, "woc.debugoutput", QtWarningMsg)

constexpr char kFirstLine[] = "First app log ----------------------------";
// Plain arrays: threads stopped by static services at the program's end still log.
constexpr char kCrLf[] = "\r\n";
constexpr char kBom[] = "\xEF\xBB\xBF";
// Given apart because sizeof(kBom) would count the terminating zero as well, 4 instead of 3.
constexpr qint64 kBomSize = 3;

// True until the first report line; WriteReportLine then puts the heading in front of it.
std::atomic<bool> g_firstLine{true};

// Serialises every log write of the process, the size check and the cut included.
std::mutex& LogLock()
{
    // Not recursive: code that runs while it is held, such as LimitTextFileSize inside WriteLine,
    // must not write a log line, or the thread would wait for itself.
    static std::mutex lock;
    return lock;
}

void DebugOutput(const QByteArray& line)
{
    // The macro evaluates its arguments only when the category is enabled, so a silent category
    // costs no conversion.
    qCDebug(lcDebugOutput).noquote() << Utf8ToWide(line);
}

// An absolute name is used as it stands; any other is placed in the log folder.
QString LogFileName(const QString& name)
{
    return QFileInfo(name).isAbsolute() ? name : GetLogFolder() + name;
}

// Whole lines without their breaks (LF or CR LF).
bool ReadLine(QFile& file, QByteArray& line)
{
    // Returns false only at the end of the file. A last line without a break is still returned,
    // and an empty line comes back as true with empty text.
    if (file.atEnd())
        return false;
    line = file.readLine();
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return true;
}

// One monotonic clock that starts at its first use and is never restarted, so changes of the
// system time do not disturb the measurements.
QElapsedTimer& StopwatchClock()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock;
}

// The clock's reading at the last start, in nanoseconds. While it is 0, the time counts from the
// first use of the clock.
std::atomic<int64_t> g_stopwatchStart{0};

} // namespace

// ---------------------------------------------------------------------------------------------

QString GetLogFolder()
{
    return GetTempFolder() + QStringLiteral("_WOC/");
}

QString GetReportLogFileName()
{
    return GetLogFolder() + QStringLiteral("Reports.log");
}

QString GetProtocolLogFileName()
{
    return GetLogFolder() + QStringLiteral("Protocol.log");
}

int64_t CurrentThreadNumber()
{
    return static_cast<int64_t>(::gettid());
}

void ResetReportLogFirstLine()
{
    g_firstLine = true;
}

// The thread id and the time are always asked for; the two switches only choose where the line
// goes. With both off the line is written nowhere.
void LogMessage(const QByteArray& message, const QByteArray& category)
{
    uint32_t flags = lfThreadId | lfTimeStamp;
    if (IsReportMsgEnabled())
        flags |= lfDebugOutput;
    if (IsReportLogEnabled())
        flags |= lfReportLog;
    WriteReportLine(message, flags, category);
}

void LogWide(const QString& message, const QString& source)
{
    LogMessage(WideToUtf8(message), WideToUtf8(source));
}

void LogIntegers(const QByteArray& text, std::initializer_list<int64_t> numbers)
{
    // "Size" with 3 and -1 becomes "Size 3 -1".
    QByteArray line = text;
    for (int64_t n : numbers)
        line += ' ' + QByteArray::number(static_cast<qlonglong>(n));
    LogMessage(line);
}

void LogThreadMessage(int64_t number, const QByteArray& message)
{
    // Needs its own handler, since the text is put together before WriteReportLine and its handler
    // are reached.
    try {
        LogMessage(ConcatArgsToUtf8({"Thread ID: ", QByteArray::number(static_cast<qlonglong>(number)),
                                     " is reporting: ", message}));
    } catch (...) {
    }
}

void WriteReportLine(const QByteArray& message, uint32_t flags, const QByteArray& category)
{
    // Lines with a category are never written.
    if (!category.isEmpty())
        return;
    try {
        QByteArray line = message;
        if (flags & lfThreadId)
            line = ConcatArgsToUtf8(
                {"Thread: ", QByteArray::number(static_cast<qlonglong>(CurrentThreadNumber())), "  ", message});
        // The exchange clears the mark before the nested call, so the recursion stops after one
        // level, and only one of several threads writes the heading. This happens even when the
        // flags name no destination.
        if (g_firstLine.exchange(false))
            WriteReportLine(kFirstLine, flags, category);
        // The time stamp is added only on the way to the file; the debugger output gets the line
        // without it.
        if (flags & lfReportLog)
            AppendLogFile(QStringLiteral("Reports.log"), line, GetMaxReportLogSize(), flags & lfTimeStamp);
        if (flags & lfDebugOutput)
            DebugOutput(line);
    } catch (...) {
        // Logging never fails its caller.
    }
}

// Goes past WriteReportLine, so protocol lines carry a time but no thread id, and no heading is
// written for them.
void LogProtocol(const QByteArray& line)
{
    if (IsProtocolLogEnabled())
        AppendLogFile(QStringLiteral("Protocol.log"), line, GetMaxProtocolLogSize(), true);
}

void LogProtocolWide(const QString& line)
{
    LogProtocol(WideToUtf8(line));
}

void AppendLogFile(const QString& fileName, const QByteArray& line, int32_t sizeLimit, bool withTimeStamp)
{
    try {
        // Raises when the temporary folder cannot be had. That folder exists once this returns, so
        // a single mkdir is enough for the log folder below it.
        const QString folder = GetLogFolder();
        QDir dir(folder);
        if (!dir.exists() && !QDir().mkdir(folder))
            return;
        QByteArray text = line;
        if (withTimeStamp) {
            const TFormatSettings fs = GetDefaultFormatSettings();
            const QByteArray stamp =
                FormatDateTimeText(fs.ShortDateFormat + ' ' + fs.LongTimeFormat, QDateTime::currentDateTime());
            text = ConcatArgsToUtf8({"[", stamp, "]: ", line});
        }
        TLogger logger(LogFileName(fileName), sizeLimit);
        logger.WriteLine(text);
    } catch (...) {
        // No temporary folder, an undecodable line ...: the line is dropped.
    }
}

// ---------------------------------------------------------------------------------------------

TLogger::TLogger(const QString& fileName, int32_t sizeLimit) : m_fileName(fileName), m_sizeLimit(sizeLimit) {}

bool TLogger::WriteLine(const QByteArray& line)
{
    // Held from the check for the file to the end of the cut, so no other thread of the process
    // can append to a file that is being replaced.
    std::lock_guard guard(LogLock());
    try {
        // A mark is allowed only at the very start of the file, so one that comes with the line is
        // removed.
        const QByteArray bytes = StripUtf8Bom(line) + kCrLf;
        QFile file(m_fileName);
        bool ok;
        if (file.exists()) {
            ok = file.open(QIODevice::WriteOnly | QIODevice::Append);
            ok = ok && file.write(bytes) == bytes.size();
        } else {
            // NewOnly fails if another process made the file after the check above, so its content
            // is not truncated.
            ok = file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
            ok = ok && file.write(kBom, kBomSize) == kBomSize && file.write(bytes) == bytes.size();
        }
        if (file.isOpen()) {
            // Writes are buffered and an error may show only here. The flush stands first so that
            // it runs even when ok is already false.
            ok = file.flush() && ok;
            file.close();
        }
        // Runs after the close, because the file may be removed and replaced. Its outcome does not
        // change the result for the line.
        LimitTextFileSize(m_fileName, m_sizeLimit);
        return ok;
    } catch (...) {
        return false;
    }
}

void LimitTextFileSize(const QString& fileName, int32_t limit)
{
    const QFileInfo info(fileName);
    // A missing file counts as -1 and so lies within a limit of zero or more.
    const int64_t size = info.exists() ? info.size() : -1;
    if (size <= limit)
        return;

    const QString rewritten = fileName + QStringLiteral(".rewritten");
    {
        // The block closes both files, and so flushes the new one, before the remove and the
        // rename below.
        QFile in(fileName);
        QFile out(rewritten);
        if (!in.open(QIODevice::ReadOnly))
            return;
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        // Drop whole lines until about three quarters of the limit remain.
        const int64_t toDrop = size - static_cast<int64_t>(limit / 4) * 3;
        // With a limit of 1000 and a size of 1100, 1100 - 250 * 3 = 350 bytes have to go. Lines of
        // 100 bytes are dropped until 400 is reached, which leaves 700.
        int64_t dropped = 0;
        QByteArray line;
        while (dropped < toDrop && ReadLine(in, line))
            dropped += line.size() + 2;
        while (ReadLine(in, line))
            out.write(line + kCrLf);
    }
    // The old file has to go first, since QFile::rename does not replace an existing one. If it
    // cannot be removed, the copy is deleted and the log stays uncut.
    if (!QFile::remove(fileName)) {
        if (IsDebugMode())
            DebugOutput("LimitTextFileSize DeleteFile failed: " + QByteArray(std::strerror(errno)));
        QFile::remove(rewritten);
        return;
    }
    if (!QFile::rename(rewritten, fileName) && IsDebugMode())
        DebugOutput("LimitTextFileSize RenameFile failed: " + QByteArray(std::strerror(errno)));
}

// ---------------------------------------------------------------------------------------------

void StartStopwatch()
{
    // Restarts the measurement for every thread, as there is only one start value.
    g_stopwatchStart = StopwatchClock().nsecsElapsed();
}

double GetStopwatchSeconds()
{
    return static_cast<double>(StopwatchClock().nsecsElapsed() - g_stopwatchStart) / 1e9;
}

QString GetStopwatchText()
{
    return FloatToWideGeneral(GetStopwatchSeconds(), 4, 0);
}

} // namespace woc
