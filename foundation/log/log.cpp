#include "foundation/log/log.h"

namespace woc {

void LogMessage(const QByteArray&, const QByteArray&) {}
void LogWide(const QString&, const QString&) {}
void LogProtocol(const QByteArray&) {}
void LogProtocolWide(const QString&) {}

} // namespace woc
