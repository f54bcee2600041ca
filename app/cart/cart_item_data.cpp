/*
 * Keeps the state and default behaviour shared by cart entries, with virtual methods a subclass
 * can replace. The threshold checks feed EvaluateErrors, which compares the worst entry in Errors
 * with a blocking and a message limit. A document marked temporary stays on disk until it is
 * discarded or saved elsewhere; if the mark is still set at destruction, the application's
 * virtual-save mode decides between the two. Deletion goes through DiscardTemporaryFile, which
 * first checks that the file lies in a temporary folder. The save dialog is one process-wide
 * function that must be installed before a temporary document can be saved permanently.
 */
#include "app/cart/cart_item_data.h"

#include "app/cart/area_renderer.h"
#include "app/cart/document_files.h"
#include "app/catalogue/product_item.h"
#include "app/catalogue/xchg.h"
#include "app/core/app_settings.h"
#include "app/core/current_settings.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/log/log.h"
#include "foundation/log/program_folders.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "model/documents/multi_page_def.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

TProductSaveDialog& SaveDialog()
{
    // Created on first use, so installing a dialog does not depend on the order in which static
    // objects are initialised. While it is empty, callers treat the dialog as cancelled.
    static TProductSaveDialog dialog;
    return dialog;
}

// The folder's canonical path with a trailing '/'; empty when it does not exist.
QString CanonicalFolder(const QString& folder)
{
    // The canonical form resolves links and "..", so two spellings of one folder compare equal.
    // The trailing slash keeps a sibling such as "VirtualSaveOld" from passing as "VirtualSave" in
    // a prefix test.
    const QString path = QFileInfo(folder).canonicalFilePath();
    return IncludeTrailingSlash(path);
}

// The file lies (at any depth) inside one of the folders where temporary documents are kept.
bool IsInTemporaryDocumentFolder(const QString& fileName)
{
    // The parent folder is resolved rather than the file, so the test still works when the file
    // itself is already gone. A missing parent folder counts as outside.
    const QString parent = CanonicalFolder(QFileInfo(BackslashToSlash(fileName)).absolutePath());
    if (parent.isEmpty())
        return false;
    QStringList roots;
    roots << CanonicalFolder(GetCartVirtualSaveFolder());
    try {
        roots << CanonicalFolder(GetTempFolder());
    } catch (const std::exception&) {
        // No private temporary folder: nothing can lie in it.
    }
    for (const QString& root : roots) {
        // Every string starts with the empty string, so without the empty check a root that does
        // not exist would match any path and allow deletion there.
        if (!root.isEmpty() && parent.startsWith(root))
            return true;
    }
    return false;
}

// The application's virtual-save mode: 0 none, 1 session, 2 option.
uint8_t VirtualSaveMode()
{
    const TWOCApp* app = GetWOCApp();
    return app ? app->VirtualSaveMode : 0;
}

} // namespace

void SetProductSaveDialog(TProductSaveDialog dialog)
{
    SaveDialog() = std::move(dialog);
}

bool RunProductSaveDialog(const TProductItem* product, bool firstFlag, bool secondFlag, QString& fileName)
{
    const TProductSaveDialog& dialog = SaveDialog();
    return dialog && dialog(product, firstFlag, secondFlag, fileName);
}

// Only builds the path; the folder may not exist yet. It depends on AppTitle, so after a title
// change files under the former folder no longer count as lying in this one.
QString GetCartVirtualSaveFolder()
{
    const TWOCApp* app = GetWOCApp();
    const QByteArray title = app ? app->AppTitle : QByteArray("Vantilo");
    return GetSpecialFolderPath(kCSIDL_LOCAL_APPDATA) + CleanFileName(QString::fromUtf8(title))
           + QStringLiteral("/VirtualSave/");
}

TCartItemData::TCartItemData() : Errors(std::make_unique<TCartItemErrors>())
{
    TCartItemData::SetDefaultQuantity();
}

// Subclass parts are already destroyed here, so virtual calls reach this class's versions. Product
// is not owned, yet saving reads it, so the product must outlive an item whose document is still
// temporary.
TCartItemData::~TCartItemData()
{
    if (TemporaryDocument)
        EndTemporaryDocument();
}

QImage* TCartItemData::GetPreviewBitmap()
{
    return &PreviewBitmap;
}

int32_t TCartItemData::GetPreviewMarginX() const
{
    return 0;
}

int32_t TCartItemData::GetPreviewMarginY() const
{
    return 0;
}

float TCartItemData::GetTotal() const
{
    return float(Quantity) * UnitPrice;
}

int32_t TCartItemData::GetPageCount()
{
    return 0;
}

void TCartItemData::SetDefaultQuantity()
{
    Quantity = 1;
}

bool TCartItemData::HasIncompletePicture()
{
    return false;
}

bool TCartItemData::RenderPreview()
{
    return RenderFirstPagePreview();
}

bool TCartItemData::IsAreaTransferredWhole(const TAreaDef& area)
{
    return Product && Product->UsesPartialDefTransfer() && area.IsTransferredWhole();
}

// With the default limits 0 and 1, a worst level of 1 shows the message but still passes (1 >= 1),
// while level 2 shows it and blocks.
bool TCartItemData::CheckAddToCartThreshold(bool revalidate)
{
    const int32_t message = AppIntSetting("add_item_to_cart_message_threshold", 0);
    const int32_t blocking = AppIntSetting("add_item_to_cart_blocking_threshold", 1);
    return EvaluateErrors(revalidate, blocking, true, message);
}

// No dialog appears here, so the message limit has no effect. The caller gets the error list in
// `text`, which is overwritten even when the check passes.
bool TCartItemData::CheckOrderThreshold(QString& text, bool revalidate)
{
    const int32_t message = AppIntSetting("order_item_message_threshold", 0);
    const int32_t blocking = AppIntSetting("order_item_blocking_threshold", 1);
    const bool result = EvaluateErrors(revalidate, blocking, false, message);
    text = QStringLiteral("<b>%1</b><br/>%2<br/>").arg(TopGroupDisplayName(), Errors->GetHtmlList());
    return result;
}

void TCartItemData::Validate()
{
    Errors->Clear();
}

bool TCartItemData::EvaluateErrors(bool revalidate, int32_t blockingThreshold, bool showMessage,
                                   int32_t messageThreshold)
{
    // Without revalidation the verdict rests on whatever the last Validate left in Errors.
    if (revalidate)
        Validate();
    const int32_t worst = Errors->GetWorstKind();
    const bool result = blockingThreshold >= worst;
    if (showMessage && messageThreshold < worst) {
        if (TWOCApp* app = GetWOCApp()) {
            const QString text =
                LanguageTextOrKey("One or more errors occured on your product. Please correct them before ordering.")
                + QStringLiteral("<br/>") + Errors->GetHtmlList();
            app->ShowMessageDialogW(text, mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 0, 0);
        }
    }
    return result;
}

// Null only clears the pointer: the ids, name and quantity of the former product stay.
// TCart::RefreshProducts later finds the product again through ProductFullId.
void TCartItemData::SetProduct(TProductItem* product)
{
    Product = product;
    if (!product)
        return;
    const TProductItem* root = RootOf(product);
    OrderSequenceKey = root->GetFullId();
    ProductFullId = product->GetFullId();
    DisplayName = product->FindXchgOwner()->DisplayName;
    // Only ever raises the quantity: with a minimum of 10, a quantity of 1 becomes 10 and 25 stays
    // 25.
    Quantity = std::max(Quantity, product->GetMinCount());
}

int32_t TCartItemData::GetArticleNumber() const
{
    if (!Product)
        return -1;
    const TProductItem* owner = Product->FindXchgOwner();
    return owner && owner->Xchg ? owner->Xchg->GetArticleNumber() : -1;
}

QString TCartItemData::TopGroupDisplayName() const
{
    return Product ? Product->GetTopGroupName() : QString();
}

bool TCartItemData::RenderFirstPagePreview()
{
    if (!Document || Document->Pages.Count() == 0)
        return false;
    TPageDef* page = Document->Pages.GetItem(0);
    TAreaDef* area = page;
    // A page with two or more print areas is represented by the first of them; otherwise the page
    // itself is drawn.
    if (page->PrintDefs.Count() >= 2)
        area = page->PrintDefs.GetItem(0);
    const int32_t mx = GetPreviewMarginX();
    const int32_t my = GetPreviewMarginY();
    const double w = area->GetHSize();
    const double h = area->GetVSize();
    if (w <= 0 || h <= 0)
        return false;
    // The smaller ratio keeps the proportions within both limits. Without margins, a 210 x 297
    // area gives min(2.381, 0.269), so the image becomes 57 x 80 pixels.
    const double scale = std::min((500.0 - 2 * mx) / w, (80.0 - 2 * my) / h);
    const int pw = int(std::nearbyint(w * scale));
    const int ph = int(std::nearbyint(h * scale));
    // A later rendering keeps the pixel format of the existing preview; only the first one falls
    // back to RGB32.
    const QImage::Format format = PreviewBitmap.isNull() ? QImage::Format_RGB32 : PreviewBitmap.format();
    PreviewBitmap = QImage(pw + 2 * mx, ph + 2 * my, format);
    PreviewBitmap.fill(Qt::white);
    QPainter painter(&PreviewBitmap);
    painter.translate(mx, my);
    // The zoom comes from the rounded width, so the drawing spans the pixel width exactly: 57 /
    // 210 in the example above, not the unrounded scale.
    RenderAreaAtZoom(painter, *area, pw / w);
    return true;
}

// ---- Temporary documents ----

void TCartItemData::SetTemporaryDocument(bool flag)
{
    if (flag)
        TemporaryDocument = true;
    else if (TemporaryDocument)
        DiscardTemporaryFile();
}

void TCartItemData::DiscardTemporaryFile()
{
    if (!TemporaryDocument)
        return;
    // Cleared before anything is deleted, so a refused or failed deletion is not tried again by
    // the destructor; the file then simply stays on disk.
    TemporaryDocument = false;
    const QString file = !OriginalFileName.isEmpty() ? OriginalFileName : DocumentFileName;
    if (file.isEmpty())
        return;
    try {
        if (!IsInTemporaryDocumentFolder(file)) {
            LogWide(QStringLiteral("temporary document outside the temporary folders left in place: ") + file);
            return;
        }
        const QString folder = GetDocumentFilesFolder(file, false);
        QFile::remove(BackslashToSlash(file));
        if (QFileInfo(folder).isDir())
            DeleteFolderTree(folder, true, true);
    } catch (const std::exception& e) {
        LogMessage(QByteArray("DiscardTemporaryFile: ") + e.what());
    }
}

// Works from the file on disk, not from Document: the temporary file is loaded, written to the
// chosen place and then discarded. When loading or writing fails, the mark and the temporary file
// remain, so the customer can try again.
int TCartItemData::SaveTemporaryPermanently()
{
    if (!TemporaryDocument)
        return 2;
    TWOCApp* app = GetWOCApp();
    if (!app)
        return 3;
    const QString name = TopGroupDisplayName();
    const int answer = app->ShowMessageDialogW(
        LanguageTextOrKey("Save %s permanently?").replace(QLatin1String("%s"), name), mlLeft, mkConfirmation,
        {TAppMsgDlgBtn::bSave, TAppMsgDlgBtn::bNotSave, TAppMsgDlgBtn::bCancel}, 0, 0);
    if (answer == kMrCancel)
        return 4;
    if (answer == kMrDontSave)
        return 1;
    if (answer != kMrSave)
        return 3;

    QString target;
    const TProductSaveDialog& dialog = SaveDialog();
    // A missing dialog, a cancelled one and an empty name all end the same way, with the document
    // still temporary.
    if (!dialog || !dialog(Product, false, true, target) || target.isEmpty())
        return 3;
    try {
        const QString source = !OriginalFileName.isEmpty() ? OriginalFileName : DocumentFileName;
        const TDocumentClass cls = Product ? Product->GetDocumentClass() : TDocumentClass::MultiPageDef;
        std::unique_ptr<TMultiPageDef> document = LoadMultiPageDef(source, TXMLNode(), cls, 0, 0.8f, false);
        if (!document)
            throw EWOCException::CreateCode(kErrorReadDocument, "CartItemData.SaveTemporaryPermanently", {}, source);
        const uint8_t defaultMode = Product && Product->GetDocumentClass() == TDocumentClass::PhotoBookDef ? 1 : 2;
        SaveMultiPageDef(document.get(), target, TXMLNode(), Product ? Product->GetDotsPerMM() : 0, {}, 0, 1, false,
                         false, true, true, 0, 0, Product ? Product->DimensionCalculationMode : 0, defaultMode);
        // Saved over the temporary file itself: that file is the permanent one now.
        const QString savedPath = QFileInfo(BackslashToSlash(target)).canonicalFilePath();
        // Canonical paths recognise the same file under another spelling or through a link;
        // discarding it then would delete what was just saved. The empty check is needed because
        // two unresolvable paths would also compare equal.
        if (!savedPath.isEmpty() && savedPath == QFileInfo(BackslashToSlash(source)).canonicalFilePath())
            TemporaryDocument = false;
        else
            DiscardTemporaryFile();
        // Set only after the discard, which falls back to DocumentFileName when OriginalFileName
        // is empty and would otherwise aim at the newly saved file.
        DocumentFileName = target;
        return 0;
    } catch (const std::exception& e) {
        LogMessage(QByteArray("SaveTemporaryPermanently: ") + e.what());
        app->ShowMessageDialogW(
            LanguageTextOrKey("Temporary file for %s could not be saved permanently.").replace(QLatin1String("%s"), name),
            mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 0, 0);
        return 3;
    }
}

// Called from the destructor, where an escaping exception would end the program, hence the catch.
// Mode 0 leaves the file alone, mode 1 deletes it and mode 2 asks the customer.
void TCartItemData::EndTemporaryDocument()
{
    try {
        const uint8_t mode = VirtualSaveMode();
        if (mode == 2) {
            // No question can be shown once the application object is being destroyed, so the file
            // stays on disk.
            if (QCoreApplication::closingDown())
                return;
            // Only an explicit "do not save" deletes here. After a successful save nothing is left
            // to do, and after a cancel or failure the file is kept.
            if (SaveTemporaryPermanently() == 1)
                DiscardTemporaryFile();
        } else if (mode == 1) {
            DiscardTemporaryFile();
        }
    } catch (const std::exception& e) {
        LogMessage(QByteArray("end of temporary document: ") + e.what());
    }
}

// ---- Cart file version ----

int32_t TCartItemData::ReadCartFileVersion(const TXMLNode& node)
{
    try {
        const std::optional<QString> text = node.Attribute("psc_version");
        if (!text)
            return 10000;
        QString value = text->trimmed();
        value.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double version = value.toDouble(&ok);
        if (!ok || !std::isfinite(version) || std::fabs(version) > 1e5)
            throw std::runtime_error("'" + text->toStdString() + "' is not a valid floating point value");
        return int32_t(std::nearbyint(version * 10000));
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "CartItemData.ReadXMLCartFileVersion");
    }
}

void TCartItemData::WriteDocumentNode(TXMLNode& item, const QString& pictureFolder, uint8_t saveFlags,
                                      int64_t& sizeTotal)
{
    WriteCartFileVersion(item);
    // File names take precedence: a document that has its own file is only referenced, and its
    // content is embedded only without one. `sizeTotal` is handed on only in the embedded case,
    // and an item with neither gets no document data.
    if (!DocumentFileName.isEmpty()) {
        item.SetAttribute("filename", DocumentFileName);
        item.SetAttribute("original_filename", OriginalFileName);
    } else if (Document) {
        TSaveParams params;
        params.PictureFolder = pictureFolder;
        params.TransferFlags = saveFlags;
        params.DimensionCalculationMode = 0;
        params.SizeTotal = &sizeTotal;
        Document->SaveTo(item.AddChild("multi_page_def"), params);
    }
    // Written only when set, so a missing attribute stands for false.
    if (ExtendedEditingMode)
        SetAttrBool(item, "extended_editing_mode", true);
}

void TCartItemData::WriteCartFileVersion(const TXMLNode& node)
{
    try {
        // ReadCartFileVersion turns this into 11000, which tells such nodes from those without the
        // attribute, read as 10000.
        TXMLNode(node).SetAttribute("psc_version", QStringLiteral("1.1"));
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "CartItemData.WriteXMLCartFileVersion");
    }
}

} // namespace woc
