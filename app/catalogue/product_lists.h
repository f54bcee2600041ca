#pragma once
// The catalogue's small services for pages and editors: the document class of a product, the
// save dialog of a designed product's document, and the lists of choice boxes.
//
// Main thread.

#include "app/catalogue/product_item.h"

#include <QString>

#include <memory>

class QComboBox;
class QFileDialog;
class QWidget;

namespace woc {

struct TProductNameList;
class TWOCApp;

// The product's document class; a photo book definition without a product or a class.
TDocumentClass GetProductDocumentClass(const TProductItem* product);

// What the save dialog of a designed product starts with.
struct TProductSaveProposal {
    QString FileName;
    QString Filter;           // Qt's form: "Photo album file (*.pbf);;All files (*)"
    QString DefaultExtension; // without the point
};
// A photo book (the class is or derives from the photo book definition) proposes "Photoalbum.pbf"
// when either flag is set; any other product ".pcf" files, and with either flag set or no file
// name its top group's name without trailing blanks + ".pcf" (else "Photocollage.pcf").
TProductSaveProposal ProposeProductSave(const TProductItem* product, const QString& fileName, bool flag1, bool flag2);
// The dialog for the proposal (overwrite prompt on, first filter). The caller shows and frees it.
std::unique_ptr<QFileDialog> CreateProductSaveDialog(const TProductItem* product, const QString& fileName,
                                                     bool flag1, bool flag2, QWidget* owner = nullptr);

// The children of the application's catalogue node, appended with their names.
void FillChildProductList(const TWOCApp& app, const QByteArray& fullId, TProductNameList& list);
// Selects the entry (its object a catalogue node) that resolves to the item's product, else the
// one named as the standard print format ("StdFormat"), else the first.
void SelectPrintFormat(const TWOCApp& app, const TProductItem* itemProduct, QComboBox* comboBox);

} // namespace woc
