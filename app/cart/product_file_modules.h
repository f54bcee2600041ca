#pragma once
// Where a saved single product file goes to be edited (TCart::OpenProductFile): a print product
// to the prints data module, any other product to the product panel data module. Both modules
// live in the product pages; they install themselves here when they are made and remove
// themselves when they go. Tests install fakes.
//
// Main thread.

#include <QString>

#include <memory>

namespace woc {

class TMultiPageDef;
class TProductItem;

// The prints data module: a new print item of the product in the cart, holding the document
// of the file, opened in the editor.
class IPrintsDocumentEditor {
public:
    virtual ~IPrintsDocumentEditor() = default;
    virtual void EditPrintProductDocument(TProductItem* product, const QString& fileName,
                                          std::unique_ptr<TMultiPageDef> document) = 0;
};

// The product panel data module: a new product item of the product holding the document of the
// file, opened in the editor with its options shown.
class IProductPanelDocumentEditor {
public:
    virtual ~IProductPanelDocumentEditor() = default;
    virtual void OpenProductDocument(TProductItem* product, const QString& fileName,
                                     std::unique_ptr<TMultiPageDef> document) = 0;
};

// Not owned; nullptr removes.
void SetPrintsDocumentEditor(IPrintsDocumentEditor* editor);
void SetProductPanelDocumentEditor(IProductPanelDocumentEditor* editor);
IPrintsDocumentEditor* GetPrintsDocumentEditor();
IProductPanelDocumentEditor* GetProductPanelDocumentEditor();

} // namespace woc
