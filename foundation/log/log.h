#pragma once
// The program's report and protocol logs in <temp>/_WOC. Logging never fails its caller: a
// line that cannot be written is dropped.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>

namespace woc {

// Writes one report line; a non-empty category writes nothing.
void LogMessage(const QByteArray& message, const QByteArray& category = {});
// Both converted with WideToUtf8; a non-empty source counts as a category (nothing written).
void LogWide(const QString& message, const QString& source = {});
// The text followed by each number, each after one blank.
void LogIntegers(const QByteArray& text, std::initializer_list<int64_t> numbers);
// "Thread ID: <number> is reporting: <message>".
void LogThreadMessage(int64_t number, const QByteArray& message);
void LogProtocol(const QByteArray& line);
void LogProtocolWide(const QString& line);

// Flags of WriteReportLine.
enum : uint32_t {
    lfThreadId = 1,
    lfTimeStamp = 2,
    lfDebugOutput = 4,
    lfReportLog = 8,
};
// The worker of LogMessage.
void WriteReportLine(const QByteArray& message, uint32_t flags, const QByteArray& category = {});

// Appends one line (with "[date time]: " in front when asked) to a file of the _WOC folder.
void AppendLogFile(const QString& fileName, const QByteArray& line, int32_t sizeLimit, bool withTimeStamp);

// The log folder (<temp>/_WOC/) and the two logs in it.
QString GetLogFolder();
QString GetReportLogFileName();
QString GetProtocolLogFileName();

// Makes the next report line the first of the run again (for tests).
void ResetReportLogFirstLine();

// The id the log lines show for the calling thread (the system's thread id).
int64_t CurrentThreadNumber();

// Appends lines to one file, under the lock that serialises every log write of the process.
class TLogger {
public:
    TLogger(const QString& fileName, int32_t sizeLimit);
    // Drops a leading UTF-8 mark, appends CR LF, starts a new file with EF BB BF, then cuts the
    // file back when it grew past the limit. Returns false when the line could not be written.
    bool WriteLine(const QByteArray& line);

    const QString& FileName() const { return m_fileName; }
    int32_t SizeLimit() const { return m_sizeLimit; }

private:
    QString m_fileName;
    int32_t m_sizeLimit;
};

// Cuts a text file that is larger than the limit down to about three quarters of the limit,
// dropping whole lines from its start. The cut file has no UTF-8 mark.
void LimitTextFileSize(const QString& fileName, int32_t limit);

// A process-wide stopwatch for timing lines.
void StartStopwatch();
double GetStopwatchSeconds();
// The seconds in general format with 4 significant digits.
QString GetStopwatchText();

} // namespace woc
