#pragma once
// The decorations (picture masks) the photo book editor offers for the active product, read from
// the lab's inventory "DecoInventory\DecoInventory.dat".

#include <QString>
#include <QStringList>

#include <memory>

namespace woc {

class TECResourceManager;
class TPictureMaskList;

// The masks of the inventory that suit the product (its keywords and full id); none when no place
// of the resource manager holds the inventory. A damaged inventory raises, as the reading does.
std::unique_ptr<TPictureMaskList> LoadDecoInventory(TECResourceManager& resources, const QStringList& productKeywords,
                                                    const QString& productId);

} // namespace woc
