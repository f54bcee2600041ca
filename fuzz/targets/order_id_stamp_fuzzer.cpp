// Order files of an offline order read back to carry the order id: an order.xml in any stored
// form, read, stamped and saved again.
#include "fuzz/fuzz_target.h"

#include "app/cart/cart.h"
#include "app/order/order_records.h"
#include "ordering/wipe/wipe_protocol.h"

#include <QDir>
#include <QFile>

#include <exception>

WOC_FUZZ_TARGET(order_id_stamp)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const QString folder = QDir(woc::fuzz::ScratchFolder()).filePath(QStringLiteral("stamp"));
    QDir().mkpath(folder + QStringLiteral("/CD-order0"));
    {
        QFile file(folder + QStringLiteral("/CD-order0/order.xml"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    woc::TCart cart(nullptr, 0, 0, false);
    cart.SequenceCount = 1;
    woc::TWOCOrder order;
    order.Cart = &cart;
    order.OrderFolder = folder;
    woc::TWIPE protocol;
    try {
        protocol.StampOrderID("4711-1", order);
    } catch (const std::exception&) {
        // unreadable or unparsable order files and failed saves are documented errors
    }
    return 0;
}
