// An answer of the Merlo login service, read as a login answer (error element, cart page and
// session), and the first line of the input as a file name a WIPE server lists for the upload.
#include "fuzz/fuzz_target.h"

#include "foundation/errors/woc_error.h"
#include "ordering/wipe/merlo_messages.h"
#include "ordering/shared/upload_name.h"

#include <QDir>

#include <exception>

WOC_FUZZ_TARGET(merlo_answer)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const QByteArray input = woc::fuzz::InputBytes(data, size);
    try {
        woc::TMerloLoginResponse answer(input);
        answer.Parse();
    } catch (const woc::EWOCException&) {
        // no answer of the service
    }
    const QString name = QString::fromUtf8(input.left(input.indexOf('\n')));
    QString local;
    const QString folder = QStringLiteral("/nonexistent/order");
    if (woc::ResolveUploadName(folder, name, local) && !local.startsWith(folder + QLatin1Char('/')))
        std::terminate(); // a listed name left the order folder
    return 0;
}
