#pragma once
// The base of every cart entry: a print, a designed product, a photo book file, a DVD show or an
// item the program keeps in the cart by itself. It holds what they share (the catalogue product,
// quantity and unit price, the document that describes what is printed, a small preview, the
// problems found in the item, the marks set by the cart and the editors, documents that exist
// only as temporary files) and declares the operations through which the cart, the order pages
// and the order protocols treat all items alike. It writes and reads the version attribute every
// item node carries in the cart file.
//
// Temporary documents live in the virtual-save folder or the program's private temporary folder;
// discarding one deletes it (and its companion folder) only there, so a temporary item can never
// delete a user's own document.
//
// Main thread.

#include "foundation/errors/cart_item_errors.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace woc {

class TAreaDef;
class TMultiPageDef;
class TProductItem;
class TXMLNode;

// One quantity price step of the order protocol's cart calculation.
struct TPriceStep {
    int32_t MinQuantity = 0;
    int32_t MaxQuantity = 0;
    float UnitPrice = 0;
};

// The save dialog of designed products: asks where to store the product's document. True with
// the chosen file name; false when the user cancels.
using TProductSaveDialog =
    std::function<bool(const TProductItem* product, bool firstFlag, bool secondFlag, QString& fileName)>;
// Installed by the user interface (a file chooser), by tests with a scripted one. Without one the
// dialog counts as cancelled.
void SetProductSaveDialog(TProductSaveDialog dialog);
// Runs the installed dialog; false (cancelled) without one.
bool RunProductSaveDialog(const TProductItem* product, bool firstFlag, bool secondFlag, QString& fileName);

// The folder in which temporary documents are kept: <local application data>/<AppTitle>/VirtualSave/.
QString GetCartVirtualSaveFolder();

class TCartItemData {
public:
    // Calls SetDefaultQuantity of this class; a subclass that overrides it calls its own in
    // its constructor.
    TCartItemData();
    // Runs the end-of-item handling of a temporary document.
    virtual ~TCartItemData();
    TCartItemData(const TCartItemData&) = delete;
    TCartItemData& operator=(const TCartItemData&) = delete;

    // ---- Virtual operations, in their order ----
    virtual QImage* GetPreviewBitmap();
    virtual int32_t GetPreviewMarginX() const;
    virtual int32_t GetPreviewMarginY() const;
    virtual float GetTotal() const;
    virtual int32_t GetPageCount();
    virtual void SetDefaultQuantity();
    virtual bool HasIncompletePicture();
    virtual bool RenderPreview();
    virtual bool IsAreaTransferredWhole(const TAreaDef& area);
    virtual bool CheckAddToCartThreshold(bool revalidate);
    virtual bool CheckOrderThreshold(QString& text, bool revalidate);
    virtual void Validate();

    // ---- Product, quantity, marks ----
    // The product, its top group's full id, its full id, the article owner's display name; the
    // quantity is raised to the product's minimum count.
    void SetProduct(TProductItem* product);
    TProductItem* GetProduct() const { return Product; }
    void SetPageCount(int32_t count) { PageCount = count; }
    void MarkForRemoval() { MarkedForRemoval = true; }
    void ClearRemovalMark() { MarkedForRemoval = false; }
    bool IsMarkedForRemoval() const { return MarkedForRemoval; }
    // The exchange article's number; -1 without product or article.
    int32_t GetArticleNumber() const;

    // ---- Temporary documents ----
    // True sets the mark; false, when it was set, discards the temporary file.
    void SetTemporaryDocument(bool flag);
    // 0 saved, 1 discard chosen, 2 not temporary, 3 not saved (failure, dialog cancelled or
    // question closed), 4 cancel chosen.
    int SaveTemporaryPermanently();
    // Deletes the temporary document and its companion folder (only inside the virtual-save
    // folder or the program's temporary folder) and clears the mark; failures are ignored.
    void DiscardTemporaryFile();

    // ---- Cart file version ----
    // `psc_version` times 10000, rounded; 10000 without one. A value that is no number raises
    // EWOCException tagged "CartItemData.ReadXMLCartFileVersion".
    static int32_t ReadCartFileVersion(const TXMLNode& node);
    static void WriteCartFileVersion(const TXMLNode& node);

    // Validates when asked; true when the blocking threshold is at least the worst error
    // level. With `showMessage`, the errors are shown when the message threshold is below it.
    bool EvaluateErrors(bool revalidate, int32_t blockingThreshold, bool showMessage, int32_t messageThreshold);

    // ---- Fields ----
    QImage PreviewBitmap;
    bool ExtendedEditingMode = false;
    bool MarkedForRemoval = false;
    QByteArray ProductFullId;
    int32_t PageCount = -1;
    std::unique_ptr<TCartItemErrors> Errors;
    bool TemporaryDocument = false;
    QString DisplayName;
    std::unique_ptr<TMultiPageDef> Document;
    QString DocumentFileName;
    QString OriginalFileName;
    bool SaveInAlbum = false;
    QByteArray OrderSequenceKey;
    int32_t OrderSequence = 0;
    int32_t Quantity = 0;
    float UnitPrice = 0;
    std::vector<TPriceStep> PriceSteps;
    bool PriceStepsApply = false;
    bool CheaperStepAvailable = false;
    TProductItem* Product = nullptr;

protected:
    // The preview of the first page scaled into 500 x 80 pixels less the margins.
    bool RenderFirstPagePreview();
    // The top group's display name, empty without product.
    QString TopGroupDisplayName() const;
    // The head of a document item's cart node: the version, then the document's file names or
    // the document itself with its pictures, then the editing mode.
    void WriteDocumentNode(TXMLNode& item, const QString& pictureFolder, uint8_t saveFlags, int64_t& sizeTotal);

private:
    void EndTemporaryDocument();
};

} // namespace woc
