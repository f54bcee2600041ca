// The update's cache file of the last file list (it lies in the user's folder and may be
// damaged): its "dir" elements taken into a request.
#include "fuzz/fuzz_target.h"

#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_doc.h"
#include "ordering/shared/update_exchange.h"

#include <QFile>

#include <stdexcept>

WOC_FUZZ_TARGET(update_cache)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const QString path = woc::fuzz::ScratchFolder() + QStringLiteral("/update_cache.xml");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(woc::fuzz::InputBytes(data, size));
    }
    woc::TXMLDocument request;
    woc::TXMLNode root = request.AddChild("update_request");
    try {
        (void)woc::ReadUpdateCache(root, path);
        (void)request.SaveAs("ISO-8859-1", true);
    } catch (const woc::EWOCException&) {
        // a file that does not read as XML
    } catch (const std::runtime_error&) {
        // a file that cannot be opened
    }
    return 0;
}
