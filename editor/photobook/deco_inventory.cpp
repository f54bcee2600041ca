/*
 * Fetches the inventory as a stream, parses it and builds the mask list from the XML and the
 * product's data.
 */
#include "editor/photobook/deco_inventory.h"

#include "foundation/resources/ec_resource_manager.h"
#include "foundation/xml/xml_doc.h"
#include "model/elements/picture_mask.h"

#include <QBuffer>

namespace woc {

std::unique_ptr<TPictureMaskList> LoadDecoInventory(TECResourceManager& resources, const QStringList& productKeywords,
                                                    const QString& productId)
{
    const QString name = QStringLiteral("DecoInventory\\DecoInventory.dat");
    if (!resources.ResourceExists(name))
        return nullptr;
    const std::unique_ptr<QBuffer> stream = resources.GetResourceStream(name);
    // Stream and parsed document both end with this function, while the returned list lives on
    // with the caller.
    const std::unique_ptr<TXMLDocument> inventory = ReadXMLDocument(stream.get());
    return std::make_unique<TPictureMaskList>(inventory.get(), productKeywords, productId);
}

} // namespace woc
