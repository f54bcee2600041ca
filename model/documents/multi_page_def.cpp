// The document base: its attributes, its product file and the page-wide queries.

#include "model/documents/multi_page_def.h"

#include "foundation/errors/woc_error.h"
#include "foundation/log/debug_config.h"
#include "foundation/messages/progress.h"
#include "foundation/xml/app_info.h"
#include "foundation/xml/xml_doc.h"
#include "model/documents/product_documents.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/picture_transfer.h"
#include "model/elements/picture_mask.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

// The part after the last folder separator (backslash, slash or colon).
QString LastPathComponent(const QString& path)
{
    // lastIndexOf gives -1 where a separator is absent, so a plain name comes back whole; a path
    // that ends in a separator gives an empty text. "D:/shows/a" gives "a".
    const qsizetype cut = std::max({path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'), path.lastIndexOf(u':')});
    return path.mid(cut + 1);
}

// The folder part up to and including the last separator; empty when there is none.
QString FolderPart(const QString& path)
{
    const qsizetype cut = std::max({path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'), path.lastIndexOf(u':')});
    return path.left(cut + 1);
}

} // namespace

TMultiPageDef::TMultiPageDef() : ParamDeclarations(std::make_unique<TParamDeclarationList>())
{
    SetMaskList(nullptr);
    ReadDirection = QGuiApplication::layoutDirection() == Qt::LeftToRight ? 0 : 1;
}

// Fixes the order by hand instead of leaving it to the order of the members: the pages with their
// frames go while the linked pictures, the reference list and the parameter declarations still
// exist.
TMultiPageDef::~TMultiPageDef()
{
    PhotoProductProperties.reset();
    DocumentElements.reset();
    Pages.Clear();
    LinkedPicture1.reset();
    LinkedPicture2.reset();
    PictureReferences.clear();
    PageSources.reset();
    ParamDeclarations.reset();
}

// ---- Virtual operations ----

bool TMultiPageDef::HasCoverTexts() const { return false; }
int TMultiPageDef::GetMinPageCount() const { return 1; }
int TMultiPageDef::GetMaxPageCount() const { return 1; }
QByteArray TMultiPageDef::GetDocumentClass() const { return "TMultiPageDef"; }
int TMultiPageDef::IndexOfPageCountChoice(int, const QStringList&) const { return -1; }
std::unique_ptr<QStringList> TMultiPageDef::GetPageCountChoices() { return nullptr; }
std::unique_ptr<QStringList> TMultiPageDef::GetPageCountChoicesWithDefault(int& defaultIndex)
{
    defaultIndex = -1;
    return nullptr;
}

int TMultiPageDef::CountPictureFiles()
{
    int count = 0;
    for (int i = 0; i < Pages.Count(); ++i)
        count += Pages.GetItem(i)->CountPictureFiles();
    return count;
}

QByteArray TMultiPageDef::GetRootNodeName() const { return "product_def"; }

// The product's own name goes first and "multi_page_def" is the fallback. The node may be null,
// which LoadFromFile turns into false.
TXMLNode TMultiPageDef::FindRootNode(const TXMLDocument& document) const
{
    const TXMLNode top = document.DocumentNode();
    TXMLNode root = top.FindChild(GetRootNodeName());
    if (root.IsNull())
        root = top.FindChild("multi_page_def");
    return root;
}

bool TMultiPageDef::IsBookDocument() const { return false; }
bool TMultiPageDef::AdaptFrom(TMultiPageDef*, const TPhotobookSizeList*, int) { return true; }
bool TMultiPageDef::PrepareConversionFrom(TMultiPageDef*, QStringList*, QStringList*) { return true; }
void TMultiPageDef::WriteParamValues(const TXMLNode&) {}
void TMultiPageDef::ReadParamValues(const TXMLNode&) {}
void TMultiPageDef::SetParamValue(int, const QString&) {}
std::unique_ptr<TParamChoiceList> TMultiPageDef::GetParamChoices(const QString&) { return nullptr; }
void TMultiPageDef::GetParamDefault(const QString&, QString& text) { text.clear(); }
void TMultiPageDef::GetParamValue(const QString&, QString& text) { text.clear(); }

// version goes in as the caller's value and comes out changed only when the node has the
// attribute, so the caller must set it beforehand. Values read before a failure stay in the
// document.
void TMultiPageDef::ReadXML(const TXMLNode& node, int64_t& version)
{
    try {
        ProductId = GetAttrStrDef(node, "product_id", {});
        HasPageNumbers = GetAttrBoolDef(node, "has_page_numbers", false);
        // Fixed point x 10000: "1.1" gives 11000. The current value, scaled back, is the fallback
        // for the parsing.
        if (const auto text = node.Attribute("version"))
            version = std::llround(ParseFloatDotOrComma(*text, version / 10000.0) * 10000.0);
        CreatedByVersion = GetAttrStrDef(node, "created_by_version", {});
        PrintReady = GetAttrBoolDef(node, "print_ready", false);
        PictureFolderName = GetAttrWideStrDef(node, "picture_foldername", {});
        // The folder is looked up beside the document: a path would let a file point anywhere.
        if (PictureFolderName.contains(u'/') || PictureFolderName.contains(u'\\') || PictureFolderName.contains(u':')
            || PictureFolderName == u"." || PictureFolderName == u"..")
            throw EWOCException::CreateCode(kErrorGeneral, "TMultiPageDef.ReadXML",
                                            "Invalid picture folder name " + PictureFolderName.toUtf8());
        ContentId = GetAttrStrDef(node, "content_id", {});
        RendererVersion = GetAttrIntDef(node, "renderer_version", 1);
        if (node.HasChildNodes()) {
            const TXMLNode params = node.FindChild("param_declarations");
            if (!params.IsNull())
                ParamDeclarations->ReadFrom(params);
        }
        // Any text other than RightToLeft, in whatever case, means left to right; without the
        // attribute the direction set earlier stays.
        if (const auto direction = node.Attribute("read_direction"))
            ReadDirection = direction->compare(u"RightToLeft", Qt::CaseInsensitive) == 0 ? 1 : 0;
        if (node.HasAttribute("screenWidth"))
            ScreenWidth = GetAttrIntDef(node, "screenWidth", 0);
        if (node.HasAttribute("screenHeight"))
            ScreenHeight = GetAttrIntDef(node, "screenHeight", 0);
        if (node.HasChildNodes()) {
            TXMLNode child = node.FindChild("cut_area");
            for (; !child.IsNull(); child = child.NextSibling()) {
                if (!child.IsElement())
                    continue;
                const QByteArray name = GetAttrStrDef(child, "type", {});
                if (name.isEmpty())
                    continue;
                uint8_t type = 0;
                if (!ParseCutType(name, type))
                    throw EWOCException::CreateCode(kErrorGeneral, "TPhotoBookDef.ReadXML", "Unknown Cuttype " + name);
                // A second element of the same type is read into the same rectangle instead of
                // replacing the object, so pointers handed out by GetCutRect stay good.
                if (!CutRects[type])
                    CutRects[type] = std::make_unique<TCutRect>(type);
                CutRects[type]->FromXML(child);
                CutRects[type]->Document = this;
            }
        }
    } catch (const std::exception& e) {
        throw EWOCException::CreateCode(kErrorReadDocument, "ProductDef.TMultiPageDef.ReadXML", QByteArray(e.what()));
    }
}

// Writes the document's own attributes, cuts and parameter declarations; InternalSaveTo adds the
// pages and the document elements.
void TMultiPageDef::WriteXML(const TXMLNode& node, bool writeVersion)
{
    try {
        SetAttrStr(node, "read_direction", ReadDirection == 1 ? "RightToLeft" : "LeftToRight");
        SetAttrStr(node, "product_id", ProductId, true);
        SetAttrBool(node, "has_page_numbers", HasPageNumbers, true);
        SetAttrInt(node, "renderer_version", RendererVersion, true);
        // Written as the constant 1.1, not as the version the document was read with; ReadXML
        // turns it into 11000.
        if (writeVersion)
            SetAttrFloat(node, "version", 1.1, 1);
        SetAttrStr(node, "created_by_version", CreatedByVersion, true);
        SetAttrBool(node, "print_ready", PrintReady, true);
        SetAttrWideStr(node, "picture_foldername", PictureFolderName, true);
        SetAttrStr(node, "content_id", ContentId, true);
        SetAttrStr(node, "document_class", GetDocumentClass(), true);
        SetAttrInt(node, "screenWidth", ScreenWidth, true);
        SetAttrInt(node, "screenHeight", ScreenHeight, true);
        for (const auto& rect : CutRects) {
            if (rect)
                rect->ToXML(node);
        }
        ParamDeclarations->WriteTo(TXMLNode(node).AddChild("param_declarations"));
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TMultiPageDef.WriteXML");
    }
}

void TMultiPageDef::ReportProgress(const std::function<void(float)>& callback, float value)
{
    PostAppProgress(0, {}, {}, value);
    if (callback)
        callback(value);
}

// Writes attributes, document elements and pages, in that order. A stop through QueryAbort is no
// error: the method returns normally with only part of the pages written, so a caller has to look
// at SaveAborted before using the node.
void TMultiPageDef::InternalSaveTo(const TXMLNode& node, const TSaveParams& params)
{
    // Just the last part of the path is stored, as ReadXML refuses a name with separators:
    // "D:/shows/pics" becomes "pics".
    PictureFolderName = LastPathComponent(params.PictureFolder);
    const bool progress = params.ProgressFrom >= 0 && params.ProgressTo > 0;
    if (progress)
        ReportProgress(params.OnProgress, params.ProgressFrom);
    PrintReady = params.TransferFlags & 0x4;
    SaveAborted = false;
    try {
        WriteXML(node, m_writeVersion);
        if (DocumentElements) {
            TSaveParams own = ChildSaveParams(params);
            own.PictureFolder.clear();
            own.TempPicturesOnly = true;
            DocumentElements->InternalSaveTo(TXMLNode(node).AddChild("document_elements"), own);
        }
        const TSaveParams pageParams = ChildSaveParams(params);
        const int n = Pages.Count();
        for (int i = 0; i < n; ++i) {
            // Sent before the page is written. From 0 to 100 with 4 pages, the first page reports
            // 25 and the last one 100.
            if (progress)
                ReportProgress(params.OnProgress,
                               params.ProgressFrom + (i + 1) * (params.ProgressTo - params.ProgressFrom) / n);
            if (QueryAbort())
                break;
            Pages.GetItem(i)->InternalSaveTo(TXMLNode(node).AddChild("page_def"), pageParams);
        }
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TMultiPageDef.InternalSaveTo");
    }
    // Reached after a stop as well, so the end value does not mean that the save is complete.
    if (progress)
        ReportProgress(params.OnProgress, params.ProgressTo);
}

// m_writeVersion carries the wish for a version to WriteXML through InternalSaveTo, which has no
// parameter for it. It is cleared on both ways out, or a later direct InternalSaveTo would write
// the version too.
void TMultiPageDef::SaveTo(const TXMLNode& node, const TSaveParams& params)
{
    try {
        m_writeVersion = true;
        InternalSaveTo(node, params);
        m_writeVersion = false;
    } catch (const std::exception& e) {
        m_writeVersion = false;
        throw EWOCException::CreateFromException(e, "ProductDef.TMultiPageDef.SaveTo");
    }
}

// Answers false for a stopped save and raises for a failed one. An empty name counts as done:
// true, with nothing written.
bool TMultiPageDef::SaveTo(const QString& fileName, const TSaveParams& params, bool strongProtection)
{
    if (fileName.isEmpty())
        return true;
    try {
        // The pictures the pages copy are synced together, before the file that names them.
        TPictureTransferScope transfer;
        // The whole document is built in memory first; the target file is not touched until
        // SaveXMLDocument, so a stop or an error before that leaves it as it was.
        TXMLDocument document;
        const TXMLNode root = document.AddChild(GetRootNodeName());
        WriteAppInfoNode(root, true);
        SaveTo(root, params);
        // A stopped save would leave a document without its later pages: the previous file stays.
        if (SaveAborted)
            return false;
        if (!transfer.Flush())
            throw EWOCException::CreateCode(kErrorSaveImage, "ProductDef.TMultiPageDef.SaveTo",
                                            "pictures not on the disk", fileName);
        RemoveEmptyXMLNodes(root);
        // With encryption disabled the strong variant is off too, whatever the caller asked for.
        const bool protect = !IsEncryptingDisabled();
        SaveXMLDocument(document, fileName, protect, true, protect && strongProtection);
        return true;
    } catch (const std::exception& e) {
        // Stopped inside a print area: the same answer as when stopped between pages.
        if (SaveAborted)
            return false;
        throw EWOCException::CreateFromException(e, "ProductDef.TMultiPageDef.SaveTo");
    }
}

// With the base "D:/shows/a.xml" and the name "a_pics" the answer is "D:/shows/a_pics" if that
// folder exists, else the base path itself. A relative base is taken from the current directory.
QString TMultiPageDef::ResolvePictureFolder(const QString& basePath) const
{
    if (PictureFolderName.isEmpty())
        return basePath;
    const QString folder = QDir::current().absoluteFilePath(FolderPart(basePath) + PictureFolderName);
    return QFileInfo(folder).isDir() ? folder : basePath;
}

// Three cases give false instead of an error: no such file, no document from the reader, and no
// root node known to FindRootNode. An exception from the reader is passed on as an error.
bool TMultiPageDef::LoadFromFile(const QString& fileName, const QString& picturePath, int64_t& version,
                                 float progressFrom, float progressTo, const TFileCheck& check)
{
    if (!QFileInfo(fileName).isFile())
        return false;
    std::unique_ptr<TXMLDocument> document;
    try {
        document = ReadXMLDocumentFromFile(fileName);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TMultiPageDef.LoadFrom");
    }
    if (!document)
        return false;
    const TXMLNode root = FindRootNode(*document);
    if (root.IsNull())
        return false;
    return LoadFrom(root, picturePath, version, progressFrom, progressTo, check);
}

// Replaces the pages and document elements the object had. A failure in a later page raises with
// the earlier ones already in place, so the document should not be used as complete then.
bool TMultiPageDef::LoadFrom(const TXMLNode& node, const QString& picturePath, int64_t& version, float progressFrom,
                             float progressTo, const TFileCheck& check)
{
    const bool progress = progressFrom >= 0 && progressTo > 0;
    if (progress)
        ReportProgress({}, progressFrom);
    try {
        // Has to be first: it supplies the picture folder name for the next line and the version
        // that the elements and pages are loaded with.
        ReadXML(node, version);
        const QString folder = ResolvePictureFolder(picturePath);
        DocumentElements.reset();
        const TXMLNode elements = node.FindChild("document_elements");
        if (!elements.IsNull()) {
            DocumentElements = std::make_unique<TPrintDef>(nullptr);
            DocumentElements->LoadFrom(elements, folder, version, check);
        }
        Pages.Clear();
        const int n = node.ChildCount();
        for (int i = 0; i < n; ++i) {
            const TXMLNode child = node.Child(i);
            if (child.NodeName() != "page_def")
                continue;
            if (progress)
                ReportProgress({}, progressFrom + (i + 1) * (progressTo - progressFrom) / n);
            auto page = std::make_unique<TProductPageDef>(this);
            if (Pages.Count() == 0)
                page->IsCover = true;
            // The plain pointer outlives the move of ownership into Pages. The page is loaded only
            // after it has its place there, since lookups such as ResolveDefaultPosAlign compare
            // it with Pages.GetItem(0).
            TPageDef* added = page.get();
            InsertPage(std::move(page), -1);
            added->LoadFrom(child, folder, version, check);
        }
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TMultiPageDef.LoadFrom");
    }
    if (progress)
        ReportProgress({}, progressTo);
    return true;
}

// Flag 16 leaves pages, page sources and document elements alone, 1 keeps the product id, 2 calls
// OnChange at the end. With 16 set the id is taken even if 1 is set: 17 copies it, 1 does not. Cut
// rectangles, parameter declarations and the content id are not copied. The source must be another
// document, as the pages are cleared before the source's are read.
void TMultiPageDef::Assign(const TMultiPageDef* source, uint32_t flags)
{
    if (!source)
        return;
    if (!(flags & 16)) {
        Pages.Clear();
        for (int i = 0; i < source->Pages.Count(); ++i)
            InsertPage(source->Pages.GetItem(i)->CreateCopy(this), -1);
        PageSources.reset();
        if (source->PageSources)
            PageSources = std::make_unique<QStringList>(*source->PageSources);
        DocumentElements.reset();
        if (source->DocumentElements) {
            DocumentElements = std::make_unique<TPrintDef>(nullptr);
            DocumentElements->Assign(source->DocumentElements.get(), 3);
        }
    }
    ReadDirection = source->ReadDirection;
    SinglePrintDef = source->SinglePrintDef;
    RendererVersion = source->RendererVersion;
    HasPageNumbers = source->HasPageNumbers;
    if (!(flags & 1) || (flags & 16))
        ProductId = source->ProductId;
    // A source without properties leaves the present ones, unlike PageSources and
    // DocumentElements, which are then emptied.
    if (source->PhotoProductProperties)
        PhotoProductProperties = TPhotoProductProperties::CopyNew(*source->PhotoProductProperties);
    if ((flags & 2) && OnChange)
        OnChange(this);
}

// ---- Non-virtual operations ----

TCutRect* TMultiPageDef::GetCutRect(uint8_t type) const
{
    // The document keeps ownership. Null stands for an unset rectangle and for a type out of
    // range.
    return type < kCutTypeCount ? CutRects[type].get() : nullptr;
}

// Takes ownership and frees the rectangle it replaces; null empties the slot. For a type out of
// range the one passed in is simply destroyed.
void TMultiPageDef::SetCutRect(uint8_t type, std::unique_ptr<TCutRect> rect)
{
    if (type >= kCutTypeCount)
        return;
    if (rect)
        rect->Document = this;
    CutRects[type] = std::move(rect);
}

// Null is ignored and does not clear. The existing object is overwritten rather than exchanged, so
// pointers to it stay valid.
void TMultiPageDef::SetPhotoProductProperties(std::unique_ptr<TPhotoProductProperties> properties)
{
    if (!properties)
        return;
    if (!PhotoProductProperties)
        PhotoProductProperties = std::make_unique<TPhotoProductProperties>();
    PhotoProductProperties->Copy(*properties);
}

void TMultiPageDef::SetMaskList(TPictureMaskList* maskList)
{
    MaskList = maskList;
    // A frame's mask is a copy that looks for its variants in the list; masks read from a file
    // come without one, and a list that goes must not stay named by them.
    for (int p = 0; p < Pages.Count(); ++p) {
        const TPageDef* page = Pages.GetItem(p);
        for (int a = 0; a < page->PrintDefs.Count(); ++a) {
            const TPrintDef* area = page->PrintDefs.GetItem(a);
            for (int f = 0; f < area->PictureDefs.Count(); ++f) {
                TPictureDef* frame = area->PictureDefs.GetItem(f);
                if (!frame->PictureMask)
                    continue;
                frame->PictureMask->SetOwnerList(maskList);
                frame->UpdateMaskAreas();
            }
        }
    }
}

// The list does not own its entries: the reference is struck off, not deleted.
void TMultiPageDef::RemovePictureReference(TPictureReference* reference)
{
    std::erase(PictureReferences, reference);
}

// Without a handler the answer is false. A true answer is kept in SaveAborted until the next
// InternalSaveTo clears it, so a stop inside a print area also reaches SaveTo.
bool TMultiPageDef::QueryAbort()
{
    bool abort = false;
    if (OnQueryAbort)
        OnQueryAbort(this, abort);
    // The save in progress (between pages or inside a print area) ends without its file.
    if (abort)
        SaveAborted = true;
    return abort;
}

bool TMultiPageDef::CheckFile(const QByteArray& fileName)
{
    return OnCheckFile ? OnCheckFile(this, QString::fromUtf8(fileName)) : false;
}

TPhotoDef* TMultiPageDef::FindPhotoByFileName(const QString& fileName) const
{
    for (int i = 0; i < Pages.Count(); ++i) {
        if (TPhotoDef* photo = Pages.GetItem(i)->FindPhotoByFileName(fileName))
            return photo;
    }
    return nullptr;
}

bool TMultiPageDef::CollectMissingFiles(QStringList* files)
{
    bool missing = false;
    // The page is asked before missing is tested; the other way round || would skip the later
    // pages after the first find and the list would be incomplete.
    for (int i = 0; i < Pages.Count(); ++i)
        missing = Pages.GetItem(i)->CollectMissingFiles(files) || missing;
    return missing;
}

void TMultiPageDef::SetBackendImageOptimizationForAll(bool value)
{
    for (int i = 0; i < Pages.Count(); ++i)
        Pages.GetItem(i)->SetSharedImageOptimization(value);
}

void TMultiPageDef::RemovePagesSkippedOnTransfer()
{
    // Noted before the loop, which may delete the page it is about.
    FirstPageSkipped = Pages.Count() > 0 && Pages.GetItem(0)->SkipOnTransfer;
    // Backwards, because Delete moves the later pages down: going forwards with pages 1 and 2
    // marked, deleting 1 would move 2 to its place and the loop would step past it.
    for (int i = Pages.Count() - 1; i >= 0; --i) {
        TPageDef* page = Pages.GetItem(i);
        if (page->SkipOnTransfer)
            Pages.Delete(i);
        else
            page->RemoveTransferSkipped();
    }
}

// Both parameters concern just the photos of the print areas themselves; a photo in a frame counts
// on every page. With true and false, an area photo on page 0 is passed over, but a frame there
// with content still gives false.
bool TMultiPageDef::HasNoPhotos(bool considerPrintAreaPhotos, bool includingFirstPage) const
{
    for (int i = 0; i < Pages.Count(); ++i) {
        const TPageDef* page = Pages.GetItem(i);
        for (int a = 0; a < page->PrintDefs.Count(); ++a) {
            const TPrintDef* area = page->PrintDefs.GetItem(a);
            if (considerPrintAreaPhotos && (includingFirstPage || i > 0) && area->Photo && area->Photo->HasContent())
                return false;
            for (int f = 0; f < area->PictureDefs.Count(); ++f) {
                const TPictureDef* frame = area->PictureDefs.GetItem(f);
                if (frame->Photo && frame->Photo->HasContent())
                    return false;
            }
        }
    }
    return true;
}

int TMultiPageDef::CountTaggedPictureDefs() const
{
    int count = 0;
    for (int i = 0; i < Pages.Count(); ++i) {
        const TPageDef* page = Pages.GetItem(i);
        for (int a = 0; a < page->PrintDefs.Count(); ++a) {
            const TPrintDef* area = page->PrintDefs.GetItem(a);
            // Tests for equality, not for a bit: a tag of 513 is not counted.
            for (int f = 0; f < area->PictureDefs.Count(); ++f)
                count += area->PictureDefs.GetItem(f)->Tag == 512 ? 1 : 0;
        }
    }
    return count;
}

} // namespace woc
