#include "ordering/xtci/order_txt_generator.h"

#include "app/order/order_records.h"
#include "foundation/errors/woc_error.h"
#include "foundation/text/utf8_text.h"
#include "ordering/base/protocol.h"

#include <QFile>

namespace woc {

class TOrderTXTGenerator::TPrivate {
public:
    explicit TPrivate(TProtocol& protocol) : Protocol(protocol) {}
    TProtocol& Protocol;
};

TOrderTXTGenerator::TOrderTXTGenerator(TProtocol& protocol) : d(std::make_unique<TPrivate>(protocol)) {}

TOrderTXTGenerator::~TOrderTXTGenerator() = default;

void TOrderTXTGenerator::GenerateOrderTXT(TWOCOrder& order, int32_t& progressCounter, bool utf8, bool reportProgress,
                                          float total)
{
    (void)order;
    (void)progressCounter;
    (void)utf8;
    (void)reportProgress;
    Total = total;
    throw EWOCException::CreateCode(kErrorNotSupported, "XTCI.TOrderTXTGenerator.GenerateOrderTXT");
}

void TOrderTXTGenerator::CancelCallback(QObject*)
{
    d->Protocol.SetCancelled(true);
}

QByteArray EncodeOrderText(const QStringList& lines, bool utf8)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return utf8 ? text.toUtf8() : WideToAnsi(text);
}

void SaveOrderTextFile(const QString& fileName, const QStringList& lines, bool utf8)
{
    QFile file(fileName);
    const QByteArray bytes = EncodeOrderText(lines, utf8);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw EWOCException::CreateCode(kErrorGeneral, "XTCI.SaveOrderTextFile", {},
                                        QStringLiteral("Can't write \"%1\"").arg(fileName));
}

} // namespace woc
