#pragma once
// A photo book in the cart: the item refers to the saved photo book file and stores only its
// name, page count, quantity and display name. The product follows from the page count (the
// variant of the book family whose page range holds it). The preview is the front cover of the
// saved book; before an order the book is checked against the family's current definition
// ("Default.pbd" in the top group's resource folder), since the lab may have changed sizes or
// cover rules since the book was designed.
//
// Main thread.

#include "app/cart/cart_item_data.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace woc {

class TPhotoBookDef;
class TXMLNode;

// The photo book model's check of a book against a definition, and its problem listing. The
// cover-background flag is set when the family offers no cover backgrounds ("CoverBkgnds.pbc").
struct TPhotoBookDefinitionChecks {
    std::function<bool(TPhotoBookDef& book, TPhotoBookDef& definition, bool coverBackgroundsMissing)> Check;
    std::function<bool(TPhotoBookDef& book, TPhotoBookDef& definition, bool coverBackgroundsMissing, bool flag,
                       QStringList& problems)>
        ListProblems;
};
// Both answer true when the book conforms; a listing that answers false has appended the
// problems. Without installed checks a book conforms and lists nothing.
void SetPhotoBookDefinitionChecks(TPhotoBookDefinitionChecks checks);
// The photo book model's own pair, which start-up installs: both documents take the cover mode
// (1 without cover backgrounds), the check adapts the book to the definition's sizes and the
// listing names a page count outside the definition's range.
TPhotoBookDefinitionChecks PhotoBookModelChecks();

// True when the folder (placeholders expanded) holds no cover backgrounds file
// "CoverBkgnds.pbc"; the name is matched in any letter case, as the lab's data come from
// systems that ignore it. An empty folder name holds none.
bool IsCoverBackgroundsFileMissing(const QString& folder);

class TPhotoBookRefCartItemData : public TCartItemData {
public:
    QImage* GetPreviewBitmap() override;
    int32_t GetPageCount() override { return PageCount; }
    bool IsAreaTransferredWhole(const TAreaDef&) override { return false; }
    // Error 3005 when the book holds no photo at all; load failures go to the caller.
    void Validate() override;

    // Writes the item's attributes; true.
    bool SaveTo(const TXMLNode& node);
    // Reads them; the product becomes the family's variant for the page count. True with a product.
    bool LoadFrom(const TXMLNode& node);

    // The folder of the family's definition files, with a trailing '/'; empty without product.
    QString GetDefinitionFolder() const;
    bool CheckDefinition();
    bool ListDefinitionProblems(bool flag, QStringList& problems);

    int32_t BookPageCount = 0;
};

} // namespace woc
