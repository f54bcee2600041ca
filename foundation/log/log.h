#pragma once
// The program's report and protocol logs. Logging never fails its caller.

#include <QByteArray>
#include <QString>

namespace woc {

// Writes one report line; a non-empty category writes nothing.
void LogMessage(const QByteArray& message, const QByteArray& category = {});
void LogWide(const QString& message, const QString& source = {});
void LogProtocol(const QByteArray& line);
void LogProtocolWide(const QString& line);

} // namespace woc
