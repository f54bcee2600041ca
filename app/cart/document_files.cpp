/*
 * Loads and saves product documents as XML, together with the companion folder that holds their
 * pictures. Loading reads the product id and class name from the root element, chooses a document
 * class, creates the object through a factory table and lets it read itself from its node. Saving
 * prepares the folder, lets the document write itself, adds a cover preview and then clears out
 * leftover files of earlier saves. That order matters, because the cleanup relies on marks and a
 * list made during the same save. The factory table and the stock background finder are shared by
 * all calls and can be replaced at run time.
 */
#include "app/cart/document_files.h"

#include "app/cart/area_renderer.h"
#include "app/catalogue/stock_background.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "model/calendar/calendar_document.h"
#include "model/documents/dvd_show_document.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <cmath>
#include <map>

namespace woc {

namespace {

constexpr char kSaveTag[] = "WOCProdCls_2_0.SaveMultiPageDef";
// Used both for writing the preview and for recognising it in IsWriterMadeName, so the two cannot
// drift apart.
constexpr char kCoverPreviewName[] = "CoverPreview.jpg";

TStockBackgroundFinder& StockBackgroundFinder()
{
    // Empty until SetStockBackgroundFinder is called; RelinkStockBackgroundPhoto then turns to the
    // application's own background list.
    static TStockBackgroundFinder finder;
    return finder;
}

std::map<TDocumentClass, TDocumentFactory> ModelDocumentFactories()
{
    // Built anew on each call, so it stays an unchanged reference from which
    // RegisterDocumentFactory can restore an entry.
    return {
        {TDocumentClass::MultiPageDef, [] { return std::make_unique<TMultiPageDef>(); }},
        {TDocumentClass::PhotoBookDef, [] { return std::make_unique<TPhotoBookDef>(); }},
        {TDocumentClass::CustomMultiPageDocument, [] { return std::make_unique<TCustomMultiPageDocument>(); }},
        {TDocumentClass::CalendarDocument, [] { return std::make_unique<TCalendarDocument>(); }},
        {TDocumentClass::DVDShowDocument, [] { return std::make_unique<TDVDShowDocument>(); }},
    };
}

std::map<TDocumentClass, TDocumentFactory>& DocumentFactories()
{
    // Starts as a copy of the model's table on first use; later registrations change this copy.
    static std::map<TDocumentClass, TDocumentFactory> factories = ModelDocumentFactories();
    return factories;
}

// The folder part of a file name, with its separator; empty when there is none. Stored names
// may use '\' and a drive's ':'.
QString FolderPartOf(const QString& fileName)
{
    // "C:\a\b.xml" gives "C:/a/", "C:b.xml" gives "C:" and "b.xml" gives an empty text. As the
    // separator is kept, callers can append a name directly.
    const QString name = BackslashToSlash(fileName);
    const int cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char(':')));
    return cut < 0 ? QString() : name.left(cut + 1);
}

// One plain folder name: the only form a preferred name may take, so that a name read from a
// file can never lead outside the document's folder.
bool IsPlainFolderName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QLatin1Char(':')) && name != QLatin1String(".") && name != QLatin1String("..");
}

// The names the document writer and the cover preview make in a companion folder.
bool IsWriterMadeName(const QString& name)
{
    // Matches "File_001", "File_001.png" and "File_001_tmb.jpg", but not "File_12.png", which has
    // too few digits. Only matching names can be deleted, so other files that a user puts in the
    // folder stay.
    static const QRegularExpression pattern(QStringLiteral("^File_\\d{3,}(_tmb\\.jpg|\\.[^./]*)?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return name.compare(QLatin1String(kCoverPreviewName), Qt::CaseInsensitive) == 0
           || pattern.match(name).hasMatch();
}

// Deletes the writer's files that carry no keep mark and are not listed as kept.
void DeleteUnkeptWriterFiles(const QString& folder, const QStringList& kept)
{
    QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (!IsWriterMadeName(entry.fileName()))
            continue;
        // The read-only attribute is the keep mark. SaveMultiPageDef takes it off the old files
        // before writing, so what still carries it here was marked during the current save.
        if (GetFileAttributesWide(entry.filePath()) & kFaReadOnly)
            continue;
        bool listed = false;
        // Compared as absolute paths, since the kept list and the directory listing may spell the
        // same file differently.
        for (const QString& file : kept)
            listed = listed || QFileInfo(file).absoluteFilePath() == entry.absoluteFilePath();
        if (!listed)
            QFile::remove(entry.filePath());
    }
}

// The document node below a node given by the caller: the node itself when it is one, else
// its child of the class's root name.
TXMLNode FindDocumentNodeBelow(const TMultiPageDef& document, const TXMLNode& node)
{
    // The general name "multi_page_def" is accepted next to the class's own name. Among the
    // children the class's name is tried first; without either the result is a null node.
    const QByteArray rootName = document.GetRootNodeName();
    if (node.NodeName() == rootName || node.NodeName() == "multi_page_def")
        return node;
    TXMLNode found = node.FindChild(rootName);
    if (found.IsNull())
        found = node.FindChild("multi_page_def");
    return found;
}

QString HtmlEscaped(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

QString GetDocumentFilesFolder(const QString& fileName, bool fixedForm, const QString& preferredName)
{
    const QString folder = FolderPartOf(fileName);
    QString pattern = QStringLiteral("%s-files");
    // The fixed form keeps the folder name independent of the user's language. SaveMultiPageDef
    // asks for it when saving for an order; otherwise a translated pattern is used if there is
    // one.
    if (!fixedForm) {
        const QString translated = TranslateText(QByteArrayLiteral("%s-files"));
        if (!translated.isEmpty())
            pattern = translated;
    }
    // Only the first place is filled: the pattern "%s-files" and the base name "trip" give
    // "trip-files". A translation without "%s" is taken as it stands.
    const int at = pattern.indexOf(QLatin1String("%s"));
    if (at >= 0)
        pattern.replace(at, 2, ExtractFileBaseName(BackslashToSlash(fileName)));
    QString result = folder + pattern;
    // The preferred name wins only if that folder already exists beside the document. The computed
    // name is returned without such a check, so callers have to test for the folder or create it.
    if (IsPlainFolderName(preferredName) && QFileInfo(folder + preferredName).isDir())
        result = folder + preferredName;
    return result;
}

TProductIdResult GetProductID(const QString& fileName, const TXMLNode& node)
{
    TProductIdResult result;
    if (!node.IsNull()) {
        // The document is only borrowed here and must outlive the result. When the file is read
        // below, OwnDocument keeps it alive, and Document points to the same object.
        result.Document = node.OwnerDocument();
    } else {
        // A file that does not exist gives an empty result, while one that cannot be read raises
        // an error. LoadMultiPageDef turns the empty result into null.
        if (!QFileInfo(fileName).isFile())
            return result;
        try {
            result.OwnDocument = ReadXMLDocumentFromFile(fileName);
        } catch (const std::exception& e) {
            throw EWOCException::CreateCode(kErrorReadDocument, "WOCProdCls_2_0.GetProductID", e.what());
        }
        result.Document = result.OwnDocument.get();
    }
    if (result.Document) {
        // The values come from the top element of the document, even if the given node lies
        // deeper.
        const TXMLNode root = result.Document->DocumentElement();
        if (!root.IsNull()) {
            result.Infos.ProductId = GetAttrStrDef(root, "product_id", {});
            result.Infos.DocumentClass = GetAttrStrDef(root, "document_class", {});
        }
    }
    return result;
}

void GetPhotobookProductID(const QString& fileName, QByteArray& productId, int32_t& pageCount)
{
    // Both outputs are reset first, so that every early return leaves an empty id and a count of
    // 0.
    productId.clear();
    pageCount = 0;
    if (!QFileInfo(fileName).isFile())
        return;
    std::unique_ptr<TXMLDocument> document;
    try {
        document = ReadXMLDocumentFromFile(fileName);
    } catch (const std::exception& e) {
        throw EWOCException::CreateCode(kErrorReadDocument, "GetPhotobookProductID", e.what());
    }
    if (!document)
        return;
    // An empty book that serves only to find the root node by the rules of its class.
    TPhotoBookDef probe;
    const TXMLNode book = probe.FindRootNode(*document);
    if (book.IsNull())
        return;
    productId = GetAttrStrDef(book, "product_id", {});
    try {
        // The page count needs a fully loaded book, so the file is read a second time. A failure
        // here does not touch the id found above.
        if (auto loaded = LoadPhotoBookDef(fileName, TXMLNode(), false, -1, -1))
            pageCount = loaded->GetPageCount();
    } catch (const std::exception& e) {
        // The count stays 0 for a book that cannot be loaded.
        LogMessage(QByteArray("GetPhotobookProductID: ") + e.what());
    }
}

std::unique_ptr<TMultiPageDef> NewDocumentOfClass(TDocumentClass documentClass)
{
    const auto& factories = DocumentFactories();
    const auto it = factories.find(documentClass);
    // Null for a class that is not in the table and also for one whose entry is empty, which
    // RegisterDocumentFactory can leave behind.
    if (it == factories.end() || !it->second)
        return nullptr;
    return it->second();
}

void RegisterDocumentFactory(TDocumentClass documentClass, TDocumentFactory factory)
{
    // An empty factory means going back to the model's own one. For a class the model does not
    // know, an empty entry is stored.
    if (!factory) {
        const auto model = ModelDocumentFactories();
        const auto it = model.find(documentClass);
        factory = it != model.end() ? it->second : TDocumentFactory();
    }
    DocumentFactories()[documentClass] = std::move(factory);
}

std::unique_ptr<TMultiPageDef> LoadMultiPageDef(const QString& fileName, const TXMLNode& node,
                                                TDocumentClass documentClass, float progressFrom,
                                                float progressTo, bool byDocumentClass)
{
    // Has to live until the end of the function, because the root node used for loading belongs to
    // the document held in it.
    TProductIdResult source = GetProductID(fileName, node);
    TWOCApp* app = GetWOCApp();

    TDocumentClass cls = documentClass;
    // The class comes from the name stored in the document, or else from the catalogue entry of
    // its product id. If the product is not found, the caller's class stays in force.
    if (byDocumentClass) {
        cls = FindDocumentClass(source.Infos.DocumentClass);
        if (cls == TDocumentClass::None)
            cls = TDocumentClass::PhotoBookDef;
    } else if (!source.Infos.ProductId.isEmpty() && app && app->Products) {
        TProductItem* product = nullptr;
        if (app->Products->FindByFullId(source.Infos.ProductId, product) && product)
            cls = product->GetDocumentClass();
    }
    // Document is null here when the file does not exist.
    if (cls == TDocumentClass::None || !source.Document)
        return nullptr;

    // An empty folder name tells the document that there is no companion folder, instead of
    // handing it a path that leads nowhere.
    QString pictureFolder = GetDocumentFilesFolder(fileName, false);
    if (!QFileInfo(pictureFolder).isDir())
        pictureFolder.clear();

    std::unique_ptr<TMultiPageDef> document = NewDocumentOfClass(cls);
    if (!document)
        return nullptr;
    // With a file the document searches for its own root; with a given node only that node and its
    // direct children are considered.
    const TXMLNode root = node.IsNull() ? document->FindRootNode(*source.Document)
                                        : FindDocumentNodeBelow(*document, node);
    if (root.IsNull())
        return nullptr;
    if (!byDocumentClass && app)
        document->LanguageCode = app->LanguageISO;

    // The names are collected during loading, so the user gets one message with the whole list and
    // not one per picture.
    QStringList missing;
    TFileCheck check;
    check.Mode = fcmCollect;
    check.Files = &missing;
    int64_t version = 10000;
    bool loaded = false;
    try {
        loaded = document->LoadFrom(root, pictureFolder, version, progressFrom, progressTo, check);
    } catch (...) {
        // Shown before the error goes on to the caller, since the list would otherwise be lost
        // with this function's variables.
        if (!missing.isEmpty())
            ShowMissingImageFiles(missing);
        throw;
    }
    if (!missing.isEmpty())
        ShowMissingImageFiles(missing);
    if (!loaded)
        return nullptr;
    // Has to follow loading, as it walks the finished pages and replaces photo files that do not
    // exist.
    if (!byDocumentClass)
        RelinkStockBackgrounds(*document);
    return document;
}

std::unique_ptr<TPhotoBookDef> LoadPhotoBookDef(const QString& fileName, const TXMLNode& node, bool byDocumentClass,
                                                float progressFrom, float progressTo)
{
    // The class passed here is only the fallback: the product in the catalogue or the stored class
    // name may lead to another one, which is why the cast below is checked.
    std::unique_ptr<TMultiPageDef> document =
        LoadMultiPageDef(fileName, node, TDocumentClass::PhotoBookDef, progressFrom, progressTo, byDocumentClass);
    if (!document)
        return nullptr;
    auto* book = dynamic_cast<TPhotoBookDef*>(document.get());
    if (!book)
        throw EWOCException::CreateCode(kErrorGeneral, "WOCProdCls_2_0.LoadPhotoBookDef",
                                        "Invalid class typecast: " + document->GetDocumentClass());
    // Given up only after the cast has succeeded. Until then the first pointer owns the document
    // and also frees it when the error is thrown.
    document.release();
    return std::unique_ptr<TPhotoBookDef>(book);
}

std::unique_ptr<TMultiPageDef> LoadDocumentDef(const QString& fileName, const TXMLNode& node, float progressFrom,
                                               float progressTo)
{
    // The general class applies only when the catalogue does not know the document's product.
    return LoadMultiPageDef(fileName, node, TDocumentClass::MultiPageDef, progressFrom, progressTo, false);
}

void SaveMultiPageDef(TMultiPageDef* document, const QString& fileName, const TXMLNode& node, float dotsPerMM,
                      const std::function<void(float)>& onProgress, float progressFrom, float progressTo,
                      bool forOrder, bool jpeg2000, bool encrypted, bool writePictures, double widthMM,
                      double heightMM, uint8_t dimensionMode, uint8_t defaultDimensionMode)
{
    // 0 means that the caller made no choice, and the default mode takes its place.
    uint8_t mode = dimensionMode != 0 ? dimensionMode : defaultDimensionMode;
    // Modes 2 and 3 need both extents. With mode 2, a width of 210 and a height of 0, mode 1 is
    // used.
    if ((std::fabs(widthMM) <= 1e-12 || std::fabs(heightMM) <= 1e-12) && (mode == 2 || mode == 3)) {
        mode = 1;
        if (IsDebugMode())
            LogMessage("data inconsistency error - print area extents are zero");
    }
    // Bits 1 and 2 exclude one another: pictures are written or they are not. 4 marks an order and
    // 8 stands for JPEG 2000, so an order with pictures in that format has 1 + 4 + 8 = 13.
    uint8_t flags = writePictures ? 1 : 2;
    if (forOrder)
        flags |= 4;
    if (jpeg2000)
        flags |= 8;
    // Checked before the folder is touched, so a call without a document changes nothing on disk.
    if (!document)
        throw EWOCException::CreateCode(kErrorGeneral, kSaveTag);

    const QString folder = GetDocumentFilesFolder(fileName, forOrder);
    if (QFileInfo(folder).isDir()) {
        // Marks left by the previous save have to go, or the cleanup at the end would spare
        // pictures the document no longer uses.
        ChangeFilesAttributes(folder, kFaReadOnly, 0);
    } else if (!QDir().mkdir(folder)) {
        // mkdir creates just the last level, so the folder of the document itself must already
        // exist.
        throw EWOCException::CreateCode(kErrorGeneral, kSaveTag, {}, folder);
    }

    // The parameters hold pointers to these two variables, which is why they are declared here and
    // stay alive until the save is done.
    int64_t total = 0;
    QStringList kept;
    TSaveParams params;
    params.PictureFolder = folder;
    params.DimensionCalculationMode = mode;
    params.ExtentH = widthMM;
    params.ExtentV = heightMM;
    params.TransferFlags = flags;
    params.ProgressFrom = progressFrom;
    params.ProgressTo = progressTo;
    params.OnProgress = onProgress;
    params.SizeTotal = &total;
    params.KeptFiles = &kept;
    Q_UNUSED(dotsPerMM); // the writer takes the resolution from the document's product properties

    // With a node the document becomes a child of the caller's XML, and writing that XML to disk
    // is left to the caller. Without one the document writes its own file, encrypted on request.
    if (!node.IsNull()) {
        try {
            TXMLNode child = TXMLNode(node).AddChild(document->GetRootNodeName());
            document->SaveTo(child, params);
            RemoveEmptyXMLNodes(child);
        } catch (const std::exception& e) {
            throw EWOCException::CreateCode(kErrorGeneral, kSaveTag, e.what());
        }
        // An aborted save leaves before the cleanup, so pictures of the previous state are not
        // deleted.
        if (document->SaveAborted)
            return;
    } else if (!document->SaveTo(fileName, params, encrypted)) {
        // Stopped by the user: the previous file still names the pictures it had.
        return;
    }

    // Must come before the cleanup: the preview has one of the names that can be deleted and is
    // not in the kept list, so only its read-only mark saves it.
    WriteCoverPreview(*document, 500, folder + QLatin1Char('/') + QLatin1String(kCoverPreviewName));
    DeleteUnkeptWriterFiles(folder, kept);
}

int64_t EstimateDocumentSaveSize(TMultiPageDef* document, const QString& folder, bool forOrder, float dotsPerMM,
                                 double widthMM, double heightMM, uint8_t dimensionMode)
{
    if (!document)
        return 0;
    Q_UNUSED(dotsPerMM);
    // A trial run: the document saves itself into XML held in memory with bit 2 set, so no
    // pictures are written while their sizes are added to the total.
    int64_t total = 0;
    TXMLDocument xml;
    const TXMLNode root = xml.AddChild(document->GetRootNodeName());
    TSaveParams params;
    params.PictureFolder = folder;
    params.DimensionCalculationMode = dimensionMode;
    params.ExtentH = widthMM;
    params.ExtentV = heightMM;
    params.TransferFlags = uint8_t(2 | (forOrder ? 4 : 0));
    params.SizeTotal = &total;
    document->SaveTo(root, params);
    // The XML text is added last, once SaveTo has filled it, and is rounded up as a block: a text
    // of 100 KB counts as 512 KB.
    total += RoundUpTo512KB(FormatXMLUtf8(xml.Save(false)).size());
    return total;
}

void ShowMissingImageFiles(const QStringList& files)
{
    QString text = QStringLiteral("<html><body>") + GetLanguageText("The following image files are missing: ");
    // Without a translation the message would begin with the list itself, so the English sentence
    // takes its place.
    if (GetLanguageText("The following image files are missing: ").isEmpty())
        text = QStringLiteral("<html><body>The following image files are missing: ");
    text += QStringLiteral("<ul>");
    // The message is shown as HTML, so a name such as "a&b.jpg" has to be escaped to appear
    // unchanged.
    for (const QString& name : files)
        text += QStringLiteral("<li>") + HtmlEscaped(name);
    text += QStringLiteral("</ul></body></html>");
    if (TWOCApp* app = GetWOCApp())
        app->ShowMessageDialogW(text, mlHtml, mkError, {TAppMsgDlgBtn::bOK}, 0, 0);
}

void SetStockBackgroundFinder(TStockBackgroundFinder finder)
{
    // Passing an empty finder brings back the search in the application's background list.
    StockBackgroundFinder() = std::move(finder);
}

bool BackgroundListContainsFile(const TBackgroundList& list, const QString& fileName)
{
    return list.FindByFile(fileName) != nullptr;
}

void RelinkStockBackgroundPhoto(TPhotoDef& photo)
{
    QString found;
    // A finder that is set has the last word: if it returns nothing, the application's list is not
    // searched as well.
    if (const TStockBackgroundFinder& finder = StockBackgroundFinder()) {
        found = finder(photo.File);
    } else if (const TWOCApp* app = GetWOCApp(); app && app->Backgrounds) {
        // Drops whatever a failed search may have left in the text, so that the test below sees it
        // as not found.
        if (!app->Backgrounds->FindByChildFile(photo.File, found))
            found.clear();
    }
    // Nothing suitable was found, and the photo keeps its old file name.
    if (found.isEmpty())
        return;
    // The found name may contain path macros and is expanded before use. The original name and the
    // temporary flag are carried over from the photo.
    photo.SetPhotoFile(ExpandPathMacros(found), photo.OriginalFileName, photo.IsTempFile, QString(),
                       paOutsideDefault, false);
}

void RelinkStockBackgrounds(TMultiPageDef& document)
{
    // Photos without a file name have nothing to search for, and those whose file exists stay
    // untouched. The test also covers null, which makes the dereferencing below valid.
    const auto needsRelink = [](const TPhotoDef* photo) {
        return photo && !photo->File.isEmpty() && !QFileInfo::exists(photo->File);
    };
    for (int i = 0; i < document.Pages.Count(); ++i) {
        TPageDef* page = document.Pages.GetItem(i);
        if (needsRelink(page->Photo.get()))
            RelinkStockBackgroundPhoto(*page->Photo);
        for (int j = 0; j < page->PrintDefs.Count(); ++j) {
            TPrintDef* area = page->PrintDefs.GetItem(j);
            if (needsRelink(area->Photo.get()))
                RelinkStockBackgroundPhoto(*area->Photo);
        }
    }
}

void WriteCoverPreview(TMultiPageDef& document, int size, const QString& fileName)
{
    TPageDef* page = document.Pages.GetItem(0);
    if (!page || size <= 0)
        return;
    const double w = page->GetHSize();
    const double h = page->GetVSize();
    if (w <= 0 || h <= 0)
        return;
    // The longer side gets the given size: a page of 300 x 200 at size 500 becomes 500 x 333
    // pixels. The lower bound of 1 below keeps a very narrow page from giving an empty image.
    const double scale = size / std::max(w, h);
    const QSize pixels(std::max(1, int(std::nearbyint(w * scale))), std::max(1, int(std::nearbyint(h * scale))));
    QImage picture(pixels, QImage::Format_RGB32);
    // A new QImage has undefined contents, so parts that the page does not paint would otherwise
    // show random pixels.
    picture.fill(Qt::white);
    {
        // The inner block ends the painter before the picture is saved; it must not be active on
        // the image any longer by then.
        QPainter painter(&picture);
        RenderAreaFitted(painter, *page, QRect(QPoint(0, 0), pixels));
    }
    // The old preview goes first, so a failed write does not leave a picture of an earlier state
    // behind.
    QFile::remove(fileName);
    // A preview that cannot be written is only logged, and the save of the document still counts
    // as done.
    if (!picture.save(fileName, "JPG", 95)) {
        LogWide(QStringLiteral("cover preview not written: ") + fileName);
        return;
    }
    // Sets the keep mark that DeleteUnkeptWriterFiles looks for and leaves the other attributes as
    // they are.
    SetFileAttributesWide(fileName, GetFileAttributesWide(fileName) | kFaReadOnly);
}

} // namespace woc
